/*
 * Drives the tree list control through its public calls and through mouse and key events sent to
 * its inner item window, then checks selection, layout, painting, editing and deletion. Most tests
 * share a fixture that swaps in stub renderers, which take their size from the text and log what
 * they draw, so pixel positions can be worked out by hand. Painting goes to a bitmap on request
 * and does not depend on the display. Columns must be added before rows are measured or drawn.
 * Positions in the item window and in the control differ by the header above the rows, and several
 * tests convert between them.
 */
#include <functional>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stdpaths.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "common/html/zemHtmlCellRenderer.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "zemStubCellRenderer.h"
#include "zemTestSupport.h"

namespace
{
class TreeFixture : public ::testing::Test
{
protected:
    // Builds the frame and the tree, either directly or through `create` for a derived class; in
    // that case `style` is not used. Tests call it after their display check, so a skipped test
    // leaves both pointers null.
    void Make(long style, std::function<zemTreeListCtrl*(wxWindow*)> create = {})
    {
        frame = new wxFrame(nullptr, wxID_ANY, "tree", wxDefaultPosition, wxSize(420, 320));
        tree = create ? create(frame) : new zemTreeListCtrl(frame, 6001, wxDefaultPosition, wxDefaultSize, style);
        tree->SetRendererFactory(zemStubCellRenderer::Factory());
        frame->Show();
        frame->SendSizeEvent();
        // Showing the frame may already have painted. Clearing the log leaves only the draws a
        // test causes itself.
        zemStubCellRenderer::Log().clear();
    }
    void TearDown() override
    {
        // Null when the test was skipped before Make, or when it destroyed the frame itself.
        if (frame)
            frame->Destroy();
    }
    // Renders the item area as a paint would and returns the picture.
    wxBitmap RenderMain()
    {
        const wxSize size = tree->GetMainWindow()->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        wxMemoryDC dc(bitmap);
        tree->GetMainWindow()->Render(dc);
        // The bitmap must be released from the DC before others read it or select it again.
        dc.SelectObject(wxNullBitmap);
        return bitmap;
    }
    std::vector<zemStubDraw> DrawsOf(const wxString& text) const
    {
        std::vector<zemStubDraw> out;
        // Matches the whole text, so "w20h13" does not also find "w20h13 c".
        for (const auto& d : zemStubCellRenderer::Log())
            if (d.text == text)
                out.push_back(d);
        return out;
    }

    wxFrame* frame = nullptr;
    zemTreeListCtrl* tree = nullptr;
};

bool IsRed(const wxImage& image, int x, int y)
{
    // The margins allow for slight colour differences in the bitmap while still telling red from
    // white, grey and the selection colour.
    return image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80;
}

const long kListStyle = wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxTR_NO_LINES;
} // namespace

TEST_F(TreeFixture, RowHeightFollowsTheTallestCell)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 100);
    tree->AddColumn("Value", 100);
    wxImageList* images = new wxImageList(16, 16);
    images->Add(wxBitmap(16, 16));
    // Assigning hands the list over to the tree, so the test must not delete it.
    tree->AssignImageList(images);
    wxTreeItemId root = tree->AddRoot("ROOT");
    // (height of the tallest cell, row height)
    const int cases[][2] = {{30, 33}, {29, 31}, {40, 44}, {13, 18}, {16, 18}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        wxTreeItemId item = tree->AppendItem(root, "w10h10", 0);
        tree->SetItemText(item, 1, wxString::Format("w20h%d", c[0]));
        // 13 and 16: the 16-pixel image decides.
        EXPECT_EQ(c[1], tree->GetItemHeight(item));
    }
    EXPECT_EQ(44, tree->GetLineHeight()); // every row is drawn at the tallest height
}

TEST_F(TreeFixture, EmptyTextsShareOneRendererAndMakeNoCacheEntry)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name");
    tree->AddColumn("Value");
    wxTreeItemId root = tree->AddRoot("ROOT");
    // Column titles may already have entries, so the checks count from here and not from zero.
    const int before = tree->GetRendererCache().GetEntryCount();
    wxTreeItemId a = tree->AppendItem(root, "");
    wxTreeItemId b = tree->AppendItem(root, "");
    EXPECT_EQ(before, tree->GetRendererCache().GetEntryCount());
    EXPECT_EQ(tree->GetHtmlHelper(a, 0), tree->GetHtmlHelper(b, 1));
    // Asking for a column that does not exist must give the shared empty renderer as well, not
    // read past the item's texts.
    EXPECT_EQ(tree->GetHtmlHelper(a, 0), tree->GetHtmlHelper(a, 5)); // beyond the stored texts
    tree->SetItemText(a, 1, "x");
    EXPECT_EQ(before + 1, tree->GetRendererCache().GetEntryCount());
    tree->SetItemBold(a);
    // Boldness is part of the cache key, so making the row bold has to fetch its texts again under
    // the bold key.
    EXPECT_TRUE(tree->GetRendererCache().Contains("x", true));
}

TEST_F(TreeFixture, AutomaticColumnWidths)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("w55h13 Name", 120);
    tree->AddColumn("w33h13 Value", 80);
    tree->AddColumn("Unit", 80);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId folder = tree->AppendItem(root, "");
    wxTreeItemId leaf = tree->AppendItem(folder, ""); // collapsed branches count too
    tree->SetItemText(leaf, 2, "w70h13");
    tree->SetItemText(folder, 2, "w20h13");

    tree->SetColumnWidth(1, -1);
    // A column without any text falls back to the smallest width of ten pixels.
    EXPECT_EQ(10, tree->GetColumnWidth(1)); // all empty, not the main column

    tree->SetColumnWidth(2, -1);
    // The widest text is 70, in the leaf of a folder that was never expanded, so 70 + 8 = 78.
    // Measuring only the rows shown would give 28.
    EXPECT_EQ(78, tree->GetColumnWidth(2)); // widest text + 8

    // Main column, all empty: deepest item position + 8.
    tree->SetColumnWidth(0, -1);
    const int indent = tree->GetIndent();
    // The leaf is one level below the top rows. That is one indent for its level, one for the
    // expander's place and 8 as margin: an indent of 15 would give 38.
    EXPECT_EQ(std::max(10, indent * 1 + indent + 8), tree->GetColumnWidth(0));

    // The width -2 asks for the title's own size, where -1 asks for that of the contents.
    tree->SetColumnWidth(0, -2);
    EXPECT_EQ(55, tree->GetColumnWidth(0)); // the title's best width, no margin
    tree->SetColumnWidth(1, 77);
    EXPECT_EQ(77, tree->GetColumnWidth(1));
}

TEST_F(TreeFixture, MaxCellHeightLaysCellsOutAtTheirColumnWidths)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("A", 100);
    tree->AddColumn("B", 50);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId item = tree->AppendItem(root, "w80h13");
    tree->SetItemText(item, 1, "w120h10"); // three lines at 50 px
    // 120 pixels of text in a 50-pixel column need three lines of 10, so 30. The first cell fits
    // its 100 pixels and stays at 13, and the larger one counts.
    EXPECT_EQ(30, tree->GetMaxCellHeight(item));
}

TEST_F(TreeFixture, SelectionChangeCanBeVetoedAndTheOldSelectionStays)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle | wxTR_MULTIPLE);
    tree->AddColumn("Name");
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId a = tree->AppendItem(root, "a");
    wxTreeItemId b = tree->AppendItem(root, "b");
    wxTreeItemId c = tree->AppendItem(root, "c");

    std::vector<std::string> seen;
    bool vetoChanging = false, vetoChanged = false;
    tree->Bind(wxEVT_TREE_SEL_CHANGING, [&](wxTreeEvent& e) {
        seen.push_back("changing " + tree->GetItemText(e.GetItem()).ToStdString());
        if (vetoChanging)
            e.Veto();
    });
    tree->Bind(wxEVT_TREE_SEL_CHANGED, [&](wxTreeEvent& e) {
        seen.push_back("changed " + tree->GetItemText(e.GetItem()).ToStdString() + " from " +
                       (e.GetOldItem().IsOk() ? tree->GetItemText(e.GetOldItem()).ToStdString() : "-"));
        if (vetoChanged)
            e.Veto();
    });

    tree->SelectItem(a);
    // The last argument says whether the others are unselected first; false adds to the selection.
    tree->SelectItem(b, wxTreeItemId(), false); // add to the selection
    EXPECT_EQ((std::vector<std::string>{"changing a", "changed a from -", "changing b", "changed b from a"}), seen);

    struct
    {
        bool changing, changed;
    } vetoes[] = {{true, false}, {false, true}};
    // The first round refuses the change before it happens, the second after it was made, so the
    // tree has to put the earlier state back.
    for (const auto& v : vetoes)
    {
        SCOPED_TRACE(v.changing);
        vetoChanging = v.changing;
        vetoChanged = v.changed;
        // This call would normally drop a and b. A veto has to bring back the whole selection and
        // the current item, not just leave c out.
        tree->SelectItem(c);
        wxArrayTreeItemIds sel;
        ASSERT_EQ(2u, tree->GetSelections(sel));
        EXPECT_EQ(a, sel[0]);
        EXPECT_EQ(b, sel[1]);
        EXPECT_FALSE(tree->IsSelected(c));
        EXPECT_EQ(b, tree->GetCurrentItem());
    }
}

TEST_F(TreeFixture, SingleBranchSelectionDropsOtherBranches)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle | wxTR_MULTIPLE);
    tree->AddColumn("Name");
    tree->SetSingleBranchSelection(true);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId g1 = tree->AppendItem(root, "g1");
    wxTreeItemId a = tree->AppendItem(g1, "a");
    wxTreeItemId b = tree->AppendItem(g1, "b");
    wxTreeItemId g2 = tree->AppendItem(root, "g2");
    wxTreeItemId c = tree->AppendItem(g2, "c");
    tree->SelectItem(a);
    tree->SelectItem(b, wxTreeItemId(), false);
    EXPECT_TRUE(tree->IsSelected(a));
    // c sits under g2 while a and b sit under g1, so adding it drops both, although the call asked
    // to keep the selection.
    tree->SelectItem(c, wxTreeItemId(), false);
    EXPECT_FALSE(tree->IsSelected(a));
    EXPECT_FALSE(tree->IsSelected(b));
    EXPECT_TRUE(tree->IsSelected(c));
    tree->SelectItem(g2, wxTreeItemId(), false); // a folder is its own children's branch
    EXPECT_TRUE(tree->IsSelected(c));
    EXPECT_TRUE(tree->IsSelected(g2));
    // g1 lies outside the branch of g2, so selecting it drops the folder g2 and its child c
    // together.
    tree->SelectItem(g1, wxTreeItemId(), false);
    EXPECT_FALSE(tree->IsSelected(c));
    EXPECT_FALSE(tree->IsSelected(g2));
}

TEST_F(TreeFixture, ExpandCollapseAndVisibleRows)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name");
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId g = tree->AppendItem(root, "g");
    tree->AppendItem(g, "x");
    wxTreeItemId y = tree->AppendItem(g, "y");
    tree->AppendItem(root, "h");
    auto visible = [&] {
        std::string s;
        // Joins the names of the rows from the top one down, so one string shows both which rows
        // are there and their order.
        for (wxTreeItemId i = tree->GetFirstVisibleItem(); i.IsOk(); i = tree->GetNextVisible(i))
            s += tree->GetItemText(i).ToStdString();
        return s;
    };
    EXPECT_EQ("gh", visible()); // hidden root, collapsed g
    tree->Expand(g);
    EXPECT_EQ("gxyh", visible());
    int flags = 0;
    wxRect rect;
    ASSERT_TRUE(tree->GetBoundingRect(y, rect));
    // y is on the second level, so its label starts beyond two indents. The height comes from the
    // bounding rectangle, which uses the same control coordinates as the hit test.
    EXPECT_EQ(y, tree->HitTest(wxPoint(tree->GetIndent() * 2 + 6, rect.y + 1), flags));
    EXPECT_TRUE(flags & wxTREE_HITTEST_ONITEMLABEL);

    bool veto = true;
    tree->Bind(wxEVT_TREE_ITEM_COLLAPSING, [&](wxTreeEvent& e) {
        if (veto)
            e.Veto();
    });
    tree->Collapse(g);
    // A veto of the collapsing event must leave the folder open. With the veto lifted, the toggle
    // below closes it.
    EXPECT_TRUE(tree->IsExpanded(g));
    veto = false;
    tree->Toggle(g);
    EXPECT_EQ("gh", visible());
    // y lies in a closed folder again, so making it visible has to open its parent too.
    tree->EnsureVisible(y);
    EXPECT_EQ("gxyh", visible());
    // Counts g, x, y and h at every depth; the call below, with false, counts only g and h.
    EXPECT_EQ(4u, tree->GetChildrenCount(root));
    EXPECT_EQ(2u, tree->GetChildrenCount(root, false));
}

namespace
{
struct CountedData : wxTreeItemData
{
    explicit CountedData(int& n) : count(n) {}
    ~CountedData() override { ++count; }
    // Only a reference, so the counter must outlive every row carrying such data. Tests with a
    // local counter empty the tree before it goes out of scope.
    int& count;
};
} // namespace

TEST_F(TreeFixture, DeletingAnItemAnnouncesItAndEveryDescendant)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name");
    int freed = 0;
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId g = tree->AppendItem(root, "g", -1, -1, new CountedData(freed));
    wxTreeItemId s = tree->AppendItem(g, "s", -1, -1, new CountedData(freed));
    tree->AppendItem(s, "t", -1, -1, new CountedData(freed));
    tree->AppendItem(g, "u");
    wxTreeItemId keep = tree->AppendItem(root, "keep");
    // The selected row lies inside the branch to be deleted, so the tree must also drop its
    // selection and not keep a dead item.
    tree->SelectItem(s);

    std::vector<std::string> deleted;
    std::vector<int> freedBefore;
    tree->Bind(wxEVT_TREE_DELETE_ITEM, [&](wxTreeEvent& e) {
        // Reading the text here also checks that the item is still whole while its deletion is
        // announced.
        deleted.push_back(tree->GetItemText(e.GetItem()).ToStdString());
        freedBefore.push_back(freed);
    });
    tree->Delete(g);
    // Children go before their parent and the last child goes first: u, then t and s from the
    // other branch, then g itself.
    EXPECT_EQ((std::vector<std::string>{"u", "t", "s", "g"}), deleted);
    // Each record is freed after its own event.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 2}), freedBefore);
    // u carries no data, so the count is still 0 when t is announced; t, s and g then add one
    // each.
    EXPECT_EQ(3, freed);
    EXPECT_FALSE(tree->GetSelection().IsOk());
    EXPECT_EQ(1u, tree->GetChildrenCount(root));
    EXPECT_EQ(keep, tree->GetLastChild(root));

    deleted.clear();
    tree->DeleteAllItems();
    EXPECT_EQ((std::vector<std::string>{"keep", "ROOT"}), deleted);
    EXPECT_FALSE(tree->GetRootItem().IsOk());
}

TEST_F(TreeFixture, ItemRef_ReadsGoneOrTheNearestAncestorStillThereOnceItsRowGoes)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name");
    using Gone = zemTreeItemRef::Gone;
    struct Rows
    {
        wxTreeItemId root, a, a1, a11, a2, b;
    };
    // Builds the same small tree for each case: root holds a and b, a holds a1 and a2, and a1
    // holds a11, the row the references point to.
    auto fill = [&] {
        tree->DeleteAllItems();
        Rows r;
        r.root = tree->AddRoot("root");
        r.a = tree->AppendItem(r.root, "a");
        r.a1 = tree->AppendItem(r.a, "a1");
        r.a11 = tree->AppendItem(r.a1, "a11");
        r.a2 = tree->AppendItem(r.a, "a2");
        r.b = tree->AppendItem(r.root, "b");
        return r;
    };
    auto name = [&](const zemTreeItemRef& ref) { return ref.IsOk() ? tree->GetItemText(ref) : wxString("(gone)"); };
    struct Case
    {
        const char* event;
        std::function<void(const Rows&)> act;
        const char* forget;     // what a reference to a11 reads afterwards
        const char* toAncestor; // and one made with ToAncestor
    } const cases[] = {
        {"nothing", [](const Rows&) {}, "a11", "a11"},
        {"a sibling's branch deleted", [&](const Rows& r) { tree->Delete(r.b); }, "a11", "a11"},
        {"the row deleted", [&](const Rows& r) { tree->Delete(r.a11); }, "(gone)", "a1"},
        {"its folder deleted", [&](const Rows& r) { tree->Delete(r.a1); }, "(gone)", "a"},
        {"its folder's folder deleted", [&](const Rows& r) { tree->Delete(r.a); }, "(gone)", "root"},
        {"its folder emptied", [&](const Rows& r) { tree->DeleteChildren(r.a); }, "(gone)", "a"},
        {"everything deleted", [&](const Rows&) { tree->DeleteAllItems(); }, "(gone)", "(gone)"},
        {"the row deleted and a new row made",
         [&](const Rows& r) {
             tree->Delete(r.a11);
             // A new row might be placed where the deleted one was. The old reference must still
             // read as gone and not as this row.
             tree->AppendItem(r.b, "new");
         },
         "(gone)", "a1"},
        {"sorted", [&](const Rows& r) { tree->SortChildren(r.a); }, "a11", "a11"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        const Rows rows = fill();
        // Two references to one row that differ only in what they do when it goes: the first
        // becomes invalid, the second moves up to the nearest ancestor left.
        zemTreeItemRef forget(rows.a11), up(rows.a11, Gone::ToAncestor);
        // Copies, assigned ones and ones moved by a growing vector are told alike.
        zemTreeItemRef assigned(Gone::ToAncestor);
        // Assignment takes over the row but not the mode, so `assigned` still moves up to an
        // ancestor although `forget` does not.
        assigned = forget;
        std::vector<zemTreeItemRef> held;
        for (int i = 0; i < 9; ++i)
            held.push_back(forget);
        c.act(rows);
        EXPECT_EQ(c.forget, name(forget));
        EXPECT_EQ(c.toAncestor, name(up));
        EXPECT_EQ(c.toAncestor, name(assigned)) << "the holder's choice stays its own";
        for (const zemTreeItemRef& ref : held)
            EXPECT_EQ(c.forget, name(ref));
    }

    // The control goes before its holders.
    const Rows rows = fill();
    zemTreeItemRef forget(rows.a11), up(rows.a11, Gone::ToAncestor);
    frame->Destroy();
    // Stops TearDown from destroying the frame a second time.
    frame = nullptr;
    // The frame is deleted only in idle time, and the references have to be told when that
    // happens.
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(forget.IsOk());
    EXPECT_FALSE(up.IsOk());
}

TEST_F(TreeFixture, ThousandsOfRowsSurviveDeletesAndRefills)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name");
    tree->AddColumn("Value");
    tree->AddColumn("Unit");
    int freed = 0;
    auto fill = [&](int count) {
        const wxTreeItemId root = tree->AddRoot("ROOT");
        for (int i = 0; i < count; ++i)
        {
            // The first column's image is i % 4. Odd rows get 100 + i in the second column, and
            // the third is never set, so values mixed up between rows or columns show.
            const wxTreeItemId item =
                tree->AppendItem(root, wxString::Format("r%d", i), i % 4, -1, new CountedData(freed));
            if (i % 2)
                tree->SetItemImage(item, 1, 100 + i);
        }
        return root;
    };
    const wxTreeItemId root = fill(700);
    // Every third row goes, from the back so the indices stay put.
    std::vector<wxTreeItemId> rows;
    // The ids are gathered first, so deleting does not disturb a walk through the children. Those
    // of the remaining rows stay valid.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId i = tree->GetFirstChild(root, cookie); i.IsOk(); i = tree->GetNextChild(root, cookie))
        rows.push_back(i);
    for (int i = 699; i >= 0; i -= 3)
        tree->Delete(rows[i]);
    // 699, 696 and so on down to 0 makes 699 / 3 + 1 = 234 rows.
    EXPECT_EQ(234, freed);
    std::vector<int> kept;
    for (int i = 0; i < 700; ++i)
        if (i % 3)
            kept.push_back(i);
    size_t n = 0;
    for (wxTreeItemId i = tree->GetFirstChild(root, cookie); i.IsOk(); i = tree->GetNextChild(root, cookie), ++n)
    {
        // Stops before reading beyond the expected list if too many rows are left.
        ASSERT_LT(n, kept.size());
        const int k = kept[n];
        SCOPED_TRACE(k);
        ASSERT_EQ(wxString::Format("r%d", k), tree->GetItemText(i, 0));
        EXPECT_EQ(k % 4, tree->GetItemImage(i, 0));
        // Row 5 has 105 here, while row 4 was never given an image in this column and reads -1.
        EXPECT_EQ(k % 2 ? 100 + k : -1, tree->GetItemImage(i, 1));
        EXPECT_EQ(-1, tree->GetItemImage(i, 2));
    }
    EXPECT_EQ(kept.size(), n);

    tree->DeleteAllItems();
    // The 234 freed before and the 466 rows left make 700, so no record is lost or freed twice.
    EXPECT_EQ(700, freed);
    const wxTreeItemId again = fill(300);
    EXPECT_EQ(300u, tree->GetChildrenCount(again));
    EXPECT_EQ("r299", tree->GetItemText(tree->GetLastChild(again), 0));
    // The rows filled in after the clearing must not show images from earlier ones in a column
    // never set.
    EXPECT_EQ(-1, tree->GetItemImage(tree->GetLastChild(again), 2));
    // The records count into this test's counter: they go before it does.
    tree->DeleteAllItems();
    EXPECT_EQ(1000, freed);
}

namespace
{
class VirtualTree : public zemTreeListCtrl
{
public:
    using zemTreeListCtrl::zemTreeListCtrl;
    wxString OnGetItemText(wxTreeItemData* data, int column) const override
    {
        // The cast is unchecked, so every item with data in this tree must carry exactly this
        // type. The root has none, and gets an empty text.
        auto* d = static_cast<zemTreeDataPtr<int*>*>(data);
        return d ? wxString::Format("row%d col%d", *d->GetPtr(), column) : wxString();
    }
};
} // namespace

TEST_F(TreeFixture, VirtualItemsTakeTheirTextsFromTheOwner)
{
    ZEM_REQUIRE_GUI();
    // The style passed here is not used, as the function gives the control its own.
    Make(0, [](wxWindow* parent) {
        return new VirtualTree(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kListStyle | zemTR_VIRTUAL);
    });
    tree->AddColumn("A");
    tree->AddColumn("B");
    // The items hold only pointers to these numbers, so the array must stay in place while the
    // tree asks for texts.
    int numbers[] = {4, 5};
    wxTreeItemId root = tree->AddRoot("");
    wxTreeItemId a = tree->AppendItem(root, "", -1, -1, new zemTreeDataPtr<int*>(&numbers[0]));
    wxTreeItemId b = tree->AppendItem(root, "", -1, -1, new zemTreeDataPtr<int*>(&numbers[1]));
    EXPECT_EQ("row4 col1", tree->GetItemText(a, 1));
    EXPECT_EQ("row5 col0", static_cast<zemStubCellRenderer*>(tree->GetHtmlHelper(b, 0))->m_text);
    // A stored text takes precedence in its column; the other columns still
    // come from the owner. Regression: a value set in one column of a
    // virtual row blanked the row's name in the others.
    tree->SetItemText(b, 0, "own");
    tree->SetItemText(a, 1, "value");
    EXPECT_EQ("own", tree->GetItemText(b, 0));
    EXPECT_EQ("row4 col0", tree->GetItemText(a, 0));
    // Painting has to follow the same precedence as GetItemText: "value" is drawn in place of
    // "row4 col1", and each other cell once.
    RenderMain();
    EXPECT_EQ(1u, DrawsOf("row4 col0").size());
    EXPECT_EQ(1u, DrawsOf("value").size());
    EXPECT_TRUE(DrawsOf("row4 col1").empty());
    EXPECT_EQ(1u, DrawsOf("own").size());
    EXPECT_EQ(1u, DrawsOf("row5 col1").size());
}

TEST_F(TreeFixture, SpanningColumnPaintsOnlyTheFirstShownColumn)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle | zemTR_SPAN_COLUMN);
    // The fifth argument hides this column, so the spanning text must come from column 1, the
    // first one shown.
    tree->AddColumn("hidden", 50, wxALIGN_LEFT, -1, false);
    tree->AddColumn("first", 60, wxALIGN_RIGHT);
    tree->AddColumn("second", 60);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId item = tree->AppendItem(root, "zero");
    tree->SetItemText(item, 1, "w300h13 one");
    tree->SetItemText(item, 2, "two");
    const wxBitmap picture = RenderMain();
    ASSERT_EQ(1u, DrawsOf("w300h13 one").size());
    EXPECT_EQ(4, DrawsOf("w300h13 one")[0].x); // no right alignment, no shift
    EXPECT_TRUE(DrawsOf("two").empty());
    EXPECT_TRUE(DrawsOf("zero").empty());
    // No overflow mark although the text is wider than the column.
    wxImage image = picture.ConvertToImage();
    const int bottom = tree->GetLineHeight() - 1;
    // The shown column ends at 60, so this point is where the red mark would be if the text
    // counted as cut off.
    EXPECT_FALSE(IsRed(image, 58, bottom - 1));
}

TEST_F(TreeFixture, RightAlignedTextThatDoesNotFitIsMarked)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 100);
    tree->AddColumn("Value", 60, wxALIGN_RIGHT);
    tree->AddColumn("Centre", 60, wxALIGN_CENTRE);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId wide = tree->AppendItem(root, "a");
    tree->SetItemText(wide, 1, "w90h13");
    wxTreeItemId narrow = tree->AppendItem(root, "b");
    tree->SetItemText(narrow, 1, "w20h13");
    tree->SetItemText(narrow, 2, "w20h13 c");
    const wxImage image = RenderMain().ConvertToImage();

    const auto wideDraw = DrawsOf("w90h13");
    ASSERT_EQ(1u, wideDraw.size());
    // The first column is 100 wide and the text starts four pixels into the cell, so at 104. A
    // text too wide is not pushed left over its neighbour.
    EXPECT_EQ(100 + 2 + 2, wideDraw[0].x); // starts at the cell's text position
    EXPECT_EQ(wxALIGN_RIGHT, wideDraw[0].align);
    const int line = tree->GetLineHeight();
    // Red corner at the cell's bottom right, and none on the row that fits.
    EXPECT_TRUE(IsRed(image, 158, line - 2));
    EXPECT_FALSE(IsRed(image, 158, 2 * line - 2));
    const auto narrowDraw = DrawsOf("w20h13");
    ASSERT_EQ(1u, narrowDraw.size());
    // The 20-pixel text leaves 60 - 20 - 2 = 38 free, all of it put on the left: 100 + 2 + 38 + 2
    // = 142.
    EXPECT_EQ(100 + 2 + (60 - 20 - 2) + 2, narrowDraw[0].x);
    const auto centred = DrawsOf("w20h13 c");
    ASSERT_EQ(1u, centred.size());
    // Centring puts half of the 38 free pixels on the left: 160 + 2 + 19 + 2 = 183.
    EXPECT_EQ(160 + 2 + (60 - 20 - 2) / 2 + 2, centred[0].x);
}

TEST_F(TreeFixture, MouseEventsReachHandlersOnTheControlFirst)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 200);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId a = tree->AppendItem(root, "a");
    bool consume = true;
    wxPoint seenAt;
    tree->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& e) {
        seenAt = e.GetPosition();
        // The event starts in the item window, but handlers must see the control as its source.
        EXPECT_EQ(tree, e.GetEventObject());
        if (!consume)
            e.Skip();
    });
    int rightClicks = 0;
    tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [&](wxTreeEvent& e) {
        ++rightClicks;
        EXPECT_EQ(a, e.GetItem());
    });
    auto click = [&](wxEventType type) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(tree->GetIndent() + 8, 2));
        e.SetEventObject(tree->GetMainWindow());
        // Sent straight to the item window, so no real pointer is needed. The position is relative
        // to that window.
        tree->GetMainWindow()->GetEventHandler()->ProcessEvent(e);
    };
    click(wxEVT_LEFT_DOWN);
    // The handler gets the position in the control's coordinates, which adds the place of the item
    // window below the header.
    EXPECT_EQ(wxPoint(tree->GetIndent() + 8, 2) + tree->GetMainWindow()->GetPosition(), seenAt);
    EXPECT_FALSE(tree->IsSelected(a)); // the handler kept it
    consume = false;
    click(wxEVT_LEFT_DOWN);
    // Once the handler skips the event, the tree's own handling runs and selects the row.
    EXPECT_TRUE(tree->IsSelected(a));
    click(wxEVT_RIGHT_DOWN);
    EXPECT_EQ(1, rightClicks);
}

TEST_F(TreeFixture, StateImageHitAndKeyDown)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 200);
    wxImageList* states = new wxImageList(13, 13);
    states->Add(wxBitmap(13, 13));
    tree->AssignStateImageList(states);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId a = tree->AppendItem(root, "a");
    tree->SetItemState(a, 0);
    int flags = 0;
    // Just past the indent is where the row's state image begins. The hit test takes control
    // coordinates, so the header's height is added.
    EXPECT_EQ(a, tree->HitTest(wxPoint(tree->GetIndent() + 3, tree->GetMainWindow()->GetPosition().y + 2), flags));
    // Compared as a whole, so the hit must not report the label or another part as well.
    EXPECT_EQ(0x100, flags);

    tree->SelectItem(a);
    int code = 0;
    wxTreeItemId keyItem;
    tree->Bind(wxEVT_TREE_KEY_DOWN, [&](wxTreeEvent& e) {
        code = e.GetKeyCode();
        keyItem = e.GetItem();
    });
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    // The key goes to the item window, but the event must arrive at the control and name the
    // current item.
    tree->GetMainWindow()->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(WXK_DELETE, code);
    EXPECT_EQ(a, keyItem);
}

TEST_F(TreeFixture, OnlyRowsInViewArePainted)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 150);
    tree->AddColumn("Value", 100);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId last;
    for (int i = 0; i < 10000; ++i)
    {
        last = tree->AppendItem(root, wxString::Format("item %d", i));
        tree->SetItemText(last, 1, wxString::Format("%d", i * 3));
    }
    // The rows hold far more than 500 different texts, so the cache must reuse entries while the
    // tree is being filled.
    EXPECT_LE(tree->GetRendererCache().GetEntryCount(), 500);
    // The extra one is for a row cut off at the bottom: 280 pixels at 18 a row give 15 + 1 = 16
    // rows, so at most 32 draws over the two columns.
    const int rowsInView = tree->GetMainWindow()->GetClientSize().y / tree->GetLineHeight() + 1;
    RenderMain();
    EXPECT_LE((int)zemStubCellRenderer::Log().size(), 2 * rowsInView);
    EXPECT_FALSE(DrawsOf("item 0").empty());

    // Without this the earlier drawing of "item 0" would still be found after scrolling.
    zemStubCellRenderer::Log().clear();
    tree->EnsureVisible(last);
    EXPECT_TRUE(tree->IsVisible(last));
    RenderMain();
    EXPECT_EQ(1u, DrawsOf("item 9999").size());
    EXPECT_TRUE(DrawsOf("item 0").empty());
}

TEST_F(TreeFixture, HeaderBufferIsReplacedOnlyWhenTheHeaderGrows)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 150);
    auto* header = tree->GetHeaderWindow();
    auto paint = [&] {
        header->Refresh();
        // Update paints at once what Refresh only marked, so the buffer's size can be read
        // straight afterwards.
        header->Update();
        wxYield();
    };
    paint();
    const wxSize first = tree->GetHeaderBufferSize();
    // An empty buffer means no paint has come yet, and there is nothing to compare.
    if (first == wxSize(0, 0))
        GTEST_SKIP() << "the display delivered no paint";
    EXPECT_EQ(header->GetClientSize(), first);
    tree->SetSize(0, 0, first.x - 100, 200);
    paint();
    // The header is now narrower, but the larger buffer is kept, so making a window smaller costs
    // no new bitmap.
    EXPECT_EQ(first, tree->GetHeaderBufferSize());
    tree->SetSize(0, 0, first.x + 100, 200);
    paint();
    EXPECT_EQ(header->GetClientSize().x, tree->GetHeaderBufferSize().x);
}

// Draws a small tree with the control's own renderers, saves the picture and reads it back. The
// header and the rows are separate windows, so each is rendered by itself and the rows are copied
// in below the header. Only the picture's size is checked; its look is left to the eye.
TEST(zemTreeListCtrlPicture, TwoColumnTreeIsSavedAsPicture)
{
    ZEM_REQUIRE_GUI();
    // Saving as PNG and loading it again both need the image handler to be registered.
    wxInitAllImageHandlers();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tree", wxDefaultPosition, wxSize(420, 260));
    auto* tree = new zemTreeListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                     wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT);
    tree->AddColumn("Method / Name", 240);
    tree->AddColumn("Type", 100);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId usb = tree->AppendItem(root, "USB");
    tree->SetItemBold(usb);
    wxTreeItemId unit = tree->AppendItem(usb, "Unit 1");
    tree->SetItemText(unit, 1, "flow computer");
    wxTreeItemId eth = tree->AppendItem(root, "Ethernet");
    wxTreeItemId far = tree->AppendItem(eth, "A very long unit name that does not fit");
    tree->SetItemText(far, 1, "flow computer, remote");
    tree->SetItemTextColour(far, *wxBLUE);
    tree->ExpandAll(root);
    tree->SelectItem(unit);
    frame->Show();
    frame->SendSizeEvent();

    const wxSize size = tree->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        // The block ends the DCs before the bitmap is saved, which releases it from them.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        auto* header = static_cast<zemTreeListHeaderWindow*>(tree->GetHeaderWindow());
        header->Render(dc);
        const wxSize mainSize = tree->GetMainWindow()->GetClientSize();
        wxBitmap rows(mainSize.x, mainSize.y, 24);
        wxMemoryDC rowsDc(rows);
        tree->GetMainWindow()->Render(rowsDc);
        dc.Blit(0, tree->GetMainWindow()->GetPosition().y, mainSize.x, mainSize.y, &rowsDc, 0, 0);
    }
    wxFileName dir(wxStandardPaths::Get().GetExecutablePath());
    // The pictures go to a folder beside the program's own: a program in /build/bin writes to
    // /build/artifacts.
    dir.RemoveLastDir();
    dir.AppendDir("artifacts");
    dir.SetFullName("treelist_two_columns.png");
    ASSERT_TRUE(wxFileName::Mkdir(dir.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(bitmap.SaveFile(dir.GetFullPath(), wxBITMAP_TYPE_PNG));
    wxImage back(dir.GetFullPath());
    EXPECT_EQ(size, back.GetSize());
    frame->Destroy();
}

namespace
{
// Records the calls an HTML helper receives.
struct FakeHtmlHelper
{
    void SetText(const wxString& t) { calls += "text:" + t + ";"; }
    void SetBold(bool b) { calls += b ? "bold;" : "plain;"; }
    void SetColour(const wxColour&) { calls += "colour;"; }
    void SetAlignment(int a) { calls += wxString::Format("align:%d;", a); }
    void InvalidateSize() { calls += "invalidate;"; }
    // Imitates text that wraps: 50 by 13 until laid out, and two lines of 13, so 26, at any width
    // below 50.
    wxSize GetBestSize() { return wxSize(laidOut > 0 ? laidOut : 50, laidOut > 0 && laidOut < 50 ? 26 : 13); }
    void Layout(int width) { laidOut = width; }
    void Draw(wxDC&, int x, int, int width) { calls += wxString::Format("draw:%d,%d;", x, width); }
    wxString calls;
    int laidOut = -1;
};
} // namespace

TEST(zemHtmlCellRenderer, PassesEveryOperationToTheHelper)
{
    ZEM_REQUIRE_GUI();
    zemTreeListRendererCache cache(zemMakeHtmlCellRendererFactory<FakeHtmlHelper>());
    auto* r = static_cast<zemHtmlCellRenderer<FakeHtmlHelper>*>(cache.Get("m<sup>3</sup>", true));
    // Fetching from the cache passes on text and boldness once each and then discards the old
    // size. The markup must arrive unchanged.
    EXPECT_EQ("text:m<sup>3</sup>;bold;invalidate;", r->GetHelper().calls);
    EXPECT_EQ(wxSize(50, 13), r->GetBestSize());
    EXPECT_EQ(26, r->Layout(25)); // height at that width
    r->SetAlignment(0x200);
    wxBitmap bitmap(4, 4);
    wxMemoryDC dc(bitmap);
    r->Draw(dc, 3, 0, 40);
    // 0x200 is 512 in the log. Only the end is compared, so calls made earlier do not matter.
    EXPECT_TRUE(r->GetHelper().calls.EndsWith("align:512;draw:3,40;"));
}

TEST_F(TreeFixture, DragIsReportedOnlyWhenAllowed)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 200);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId a = tree->AppendItem(root, "a");
    wxTreeItemId b = tree->AppendItem(root, "b");
    bool allow = false;
    int begins = 0;
    std::vector<wxTreeItemId> ends;
    std::vector<wxPoint> endPoints;
    tree->Bind(wxEVT_TREE_BEGIN_DRAG, [&](wxTreeEvent& e) {
        ++begins;
        EXPECT_EQ(a, e.GetItem());
        // Starting a drag has to be allowed explicitly; a handler that does nothing refuses it.
        if (allow)
            e.Allow();
    });
    tree->Bind(wxEVT_TREE_END_DRAG, [&](wxTreeEvent& e) {
        ends.push_back(e.GetItem());
        endPoints.push_back(e.GetPoint());
    });
    const int x = tree->GetIndent() + 8, line = tree->GetLineHeight();
    auto mouse = [&](wxEventType type, int y, bool leftDown) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        // Motion counts as dragging only while the button is held, so the made-up events must
        // carry its state.
        e.SetLeftDown(leftDown);
        e.SetEventObject(tree->GetMainWindow());
        tree->GetMainWindow()->GetEventHandler()->ProcessEvent(e);
    };
    // Presses on the first row, moves into the second, since line + 3 lies three pixels into it,
    // and releases there.
    auto drag = [&] {
        mouse(wxEVT_LEFT_DOWN, 2, true);
        mouse(wxEVT_MOTION, line + 3, true);
        mouse(wxEVT_LEFT_UP, line + 3, false);
    };
    drag();
    EXPECT_EQ(1, begins);
    EXPECT_TRUE(ends.empty());
    allow = true;
    drag();
    EXPECT_EQ(2, begins);
    ASSERT_EQ(1u, ends.size());
    // The end event names the row under the pointer, not the one being dragged.
    EXPECT_EQ(b, ends[0]);
    EXPECT_EQ(wxPoint(x, line + 3) + tree->GetMainWindow()->GetPosition(), endPoints[0]);
    // A capture left behind after the drag would send all further mouse input to this window.
    EXPECT_FALSE(tree->GetMainWindow()->HasCapture());
}

TEST_F(TreeFixture, InPlaceEditingCanBeVetoed)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 150);
    tree->AddColumn("Value", 100, wxALIGN_LEFT, -1, true, true);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId a = tree->AppendItem(root, "a");
    tree->SetItemText(a, 1, "w150h10 old"); // two lines at the column's width
    bool vetoBegin = true, vetoEnd = false;
    wxString endLabel;
    int endColumn = -1;
    tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [&](wxTreeEvent& e) {
        if (vetoBegin)
            e.Veto();
    });
    tree->Bind(wxEVT_TREE_END_LABEL_EDIT, [&](wxTreeEvent& e) {
        endLabel = e.GetLabel();
        endColumn = e.GetInt();
        if (vetoEnd)
            e.Veto();
    });
    auto editor = [&]() -> wxTextCtrl* {
        for (wxWindow* child : tree->GetMainWindow()->GetChildren())
            if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                if (!text->IsBeingDeleted())
                    return text;
        return nullptr;
    };
    tree->EditLabel(a, 1);
    EXPECT_EQ(nullptr, editor());

    vetoBegin = false;
    tree->EditLabel(a, 1);
    ASSERT_NE(nullptr, editor());
    EXPECT_EQ("w150h10 old", editor()->GetValue());
    // The text is 150 wide in a 100-pixel column, so it takes two lines of 10 and the editor must
    // be at least 20 high.
    EXPECT_GE(editor()->GetSize().y, 20); // as tall as the tallest cell
    editor()->ChangeValue("new");
    // False means the edit is kept, not cancelled, so the end event is sent with the typed text.
    tree->EndEdit(false);
    EXPECT_EQ("new", endLabel);
    EXPECT_EQ(1, endColumn);
    EXPECT_EQ("new", tree->GetItemText(a, 1));

    vetoEnd = true;
    tree->EditLabel(a, 1);
    ASSERT_NE(nullptr, editor());
    editor()->ChangeValue("refused");
    tree->EndEdit(false);
    EXPECT_EQ("refused", endLabel);
    // The handler saw "refused", but its veto leaves the stored text as it was.
    EXPECT_EQ("new", tree->GetItemText(a, 1));
}

TEST_F(TreeFixture, F2_EditsTheMainColumnOnlyWhereItTakesEdits)
{
    // Regression: F2 opened an editor on every list's main column (page trees,
    // id lists, the connection list), whose text changed only the row shown.
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 150);
    const wxTreeItemId root = tree->AddRoot("ROOT");
    const wxTreeItemId a = tree->AppendItem(root, "a");
    tree->SelectItem(a);
    auto editorOpen = [&] {
        for (wxWindow* child : tree->GetMainWindow()->GetChildren())
            if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                if (!text->IsBeingDeleted() && text->IsShown())
                    return true;
        return false;
    };
    // The same key is tried with the column locked and then editable, so the flag alone makes the
    // difference.
    for (bool editable : {false, true})
    {
        tree->SetColumnEditable(0, editable);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = WXK_F2;
        tree->GetMainWindow()->GetEventHandler()->ProcessEvent(key);
        EXPECT_EQ(editable, editorOpen()) << editable;
        // Closes any editor without keeping its text, so the next round starts with none open.
        tree->EndEdit(true);
    }
}

TEST_F(TreeFixture, MeasureVisibleOnly_RowsAreMeasuredWhenInView)
{
    ZEM_REQUIRE_GUI();
    Make(wxTR_HIDE_ROOT);
    tree->SetMeasureVisibleOnly(true);
    tree->AddColumn("Name", 200);
    const wxTreeItemId root = tree->AddRoot("ROOT");
    for (int i = 0; i < 300; ++i)
        tree->AppendItem(root, wxString::Format("Row %d", i));
    const zemTreeListRendererCache& cache = tree->GetRendererCache();
    // Appending must not measure in this mode. The cache shows it, as a row's text gets an entry
    // only once its renderer is asked for.
    EXPECT_FALSE(cache.Contains("Row 1", false));
    EXPECT_FALSE(cache.Contains("Row 299", false));
    RenderMain();
    EXPECT_TRUE(cache.Contains("Row 1", false));
    EXPECT_FALSE(cache.Contains("Row 299", false));
    tree->ScrollTo(tree->GetLastChild(root));
    RenderMain();
    EXPECT_TRUE(cache.Contains("Row 299", false));
    // Row 150 was neither in the first view nor in the last. Jumping to the end must not measure
    // the rows passed over.
    EXPECT_FALSE(cache.Contains("Row 150", false));
    EXPECT_GT(tree->GetItemHeight(tree->GetFirstVisibleItem()), 0);
}

TEST_F(TreeFixture, FittedWidthsLineBelowAndTheColumnOfAClick)
{
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("w55h13 Name", 120);
    tree->AddColumn("w20h13 Value", 80);
    tree->AddColumn("w60h13 Unit", 80);
    wxTreeItemId root = tree->AddRoot("ROOT");
    wxTreeItemId a = tree->AppendItem(root, "");
    wxTreeItemId b = tree->AppendItem(root, "");
    tree->SetItemText(a, 1, "w90h13");
    tree->SetItemText(b, 2, "w10h13");

    // The larger of the widest text (+8) and the title.
    tree->FitColumnWidth(1);
    // The text needs 90 + 8 = 98, more than the title's 20.
    EXPECT_EQ(98, tree->GetColumnWidth(1));
    tree->FitColumnWidth(2);
    // The text needs only 10 + 8 = 18, so the title's 60 decides.
    EXPECT_EQ(60, tree->GetColumnWidth(2));
    // Regression: under a hidden root only the first row was measured.
    tree->SetItemText(b, 2, "w75h13");
    tree->FitColumnWidth(2);
    // The widest text is in the second row: 75 + 8 = 83, now more than the title.
    EXPECT_EQ(83, tree->GetColumnWidth(2));

    tree->SetItemLineBelow(a, true, *wxRED, 1);
    wxColour colour;
    int width = 0;
    EXPECT_TRUE(tree->GetItemLineBelow(a, &colour, &width));
    EXPECT_EQ(*wxRED, colour);
    EXPECT_EQ(1, width);
    EXPECT_FALSE(tree->GetItemLineBelow(b));
    wxImage image = RenderMain().ConvertToImage();
    const int line = tree->GetLineHeight();
    // The line is drawn on the row's last pixel line. The names are empty, so nothing else covers
    // this point.
    EXPECT_TRUE(IsRed(image, 30, line - 1));
    EXPECT_FALSE(IsRed(image, 30, 2 * line - 1));
    tree->SetItemLineBelow(a, false);
    EXPECT_FALSE(IsRed(RenderMain().ConvertToImage(), 30, line - 1));

    std::vector<int> columns;
    tree->Bind(wxEVT_TREE_ITEM_ACTIVATED,
               [&](wxTreeEvent& e) { columns.push_back(zemTreeListCtrl::GetEventColumn(e)); });
    tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK,
               [&](wxTreeEvent& e) { columns.push_back(100 + zemTreeListCtrl::GetEventColumn(e)); });
    auto click = [&](wxEventType type, int x) {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, 2));
        e.SetEventObject(tree->GetMainWindow());
        tree->GetMainWindow()->GetEventHandler()->ProcessEvent(e);
    };
    // The columns now start at 0, 120 and 218, so 125 falls in column 1, 223 in column 2 and 30 in
    // column 0.
    click(wxEVT_LEFT_DCLICK, 120 + 5);
    click(wxEVT_RIGHT_DOWN, 120 + 98 + 5);
    click(wxEVT_LEFT_DCLICK, 30);
    EXPECT_EQ((std::vector<int>{1, 102, 0}), columns);
}

TEST_F(TreeFixture, RealClickOnTheDrawnExpanderOpensAndClosesTheFolder)
{
    // A click on a folder's expander was said to open nothing (the Right key did):
    // the pointer goes where the expander is drawn, through the display server.
    ZEM_REQUIRE_GUI();
    Make(kListStyle);
    tree->AddColumn("Name", 300);
    const wxTreeItemId root = tree->AddRoot("ROOT");
    tree->AppendItem(root, "first");
    const wxTreeItemId folder = tree->AppendItem(root, "folder");
    tree->AppendItem(tree->AppendItem(folder, "inner"), "leaf");
    tree->AppendItem(root, "last");
    frame->Raise();
    wxYield();

    wxRect row;
    ASSERT_TRUE(tree->GetBoundingRect(folder, row));
    const wxImage picture = RenderMain().ConvertToImage();
    const wxPoint mainAt = tree->GetMainWindow()->GetPosition();
    // The bounding rectangle counts from the control's top, the picture from the item window's, so
    // the header's height is taken off.
    const int top = row.y - mainAt.y;
    // The expander is what differs from the row's background left of the label.
    const wxColour background(picture.GetRed(picture.GetWidth() - 2, top + 1),
                              picture.GetGreen(picture.GetWidth() - 2, top + 1),
                              picture.GetBlue(picture.GetWidth() - 2, top + 1));
    // Grows to enclose every differing pixel in the indent, so its centre is the middle of the
    // expander as painted.
    wxRect drawn;
    for (int y = top; y < top + row.height && y < picture.GetHeight(); ++y)
        for (int x = 0; x < tree->GetIndent(); ++x)
            if (wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)) != background)
                drawn = drawn.IsEmpty() ? wxRect(x, y, 1, 1) : drawn.Union(wxRect(x, y, 1, 1));
    ASSERT_FALSE(drawn.IsEmpty()) << "no expander drawn left of the label";

    const wxPoint onScreen = tree->GetMainWindow()->ClientToScreen(drawn.GetPosition() + drawn.GetSize() / 2);
    wxUIActionSimulator pointer;
    auto clickAndWait = [&](bool expanded) {
        pointer.MouseMove(onScreen);
        wxYield();
        pointer.MouseClick();
        // Real clicks arrive through the display server after a delay, so this waits up to 100
        // times 20 ms, two seconds, and stops as soon as the folder changes.
        for (int i = 0; i < 100 && tree->IsExpanded(folder) != expanded; ++i)
        {
            wxMilliSleep(20);
            wxYield();
        }
        return tree->IsExpanded(folder) == expanded;
    };
    EXPECT_TRUE(clickAndWait(true));
    // The second click lands on the same spot, so the expander must not have moved when the folder
    // opened.
    EXPECT_TRUE(clickAndWait(false));
}
