/*
 * Checks the status bit tree through a real wxWidgets frame: the rows it builds, when they are
 * measured, its context menu, dragging to a target and the tick boxes. Each test builds its tree
 * from the fixture's two-stream unit, then acts on it with clicks at computed points or hand-made
 * events sent to the handlers. Results are read back from the rows and the tree's model, and in
 * the menu and drag tests also from small recording helpers. The frame owns the windows and must
 * be gone before the unit is released.
 */
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "ids/zemFCIdManager.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "unit/zemFlowComputer.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
// Keeps what a context-menu receiver was handed.
class Receiver : public zemStatusReciever
{
public:
    bool ReceiveStatusBits(std::vector<zemStatusMask*> bits, wxWindow* source) override
    {
        got = bits;
        from = source;
        ++calls;
        return false;
    }
    std::vector<zemStatusMask*> got;
    wxWindow* from = nullptr;
    // Tells a call with an empty list from no call at all, since `got` is empty in both cases.
    int calls = 0;
};

// A drop target that allows what it is asked, and counts the types.
class Target : public wxWindow
{
public:
    // Starts at x 300, clear of the tree that Make() lays out 290 wide from x 0.
    explicit Target(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxPoint(300, 0), wxSize(100, 100))
    {
        const wxEventTypeTag<zemStatusDragEvent> types[] = {zemEVT_STATUS_DRAG_BEGIN, zemEVT_STATUS_DRAG_OVER,
                                                            zemEVT_STATUS_DROP, zemEVT_STATUS_DRAG_CANCEL,
                                                            zemEVT_STATUS_DRAG_OUTSIDE};
        // One handler serves the five types, so `seen` holds them in order of arrival and a test
        // can compare whole sequences.
        for (const auto& type : types)
            Bind(type, [this](zemStatusDragEvent& e) {
                seen.push_back(e.GetEventType());
                // Holds the count of the latest event only; an earlier count is overwritten.
                bits = e.GetBits().size();
                e.Allow();
            });
    }
    std::vector<wxEventType> seen;
    size_t bits = 0;
};

// A two-stream unit (gas ultrasonic) and a frame for the trees.
class StatusBitTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        unit = new zemFlowComputer();
        unit->SetStreamConfiguration(0x0101, 0);
        ids = unit->GetIdManager();
        frame = new wxFrame(nullptr, wxID_ANY, "bits", wxPoint(0, 0), wxSize(500, 600));
    }
    // GoogleTest runs this even when SetUp() ended early, hence the null checks. Destroy() only
    // schedules the frame for deletion; the idle pass carries it out, so the trees that were given
    // the unit are gone before Release().
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        wxTheApp->ProcessIdle();
        if (unit)
            unit->Release();
    }
    // The unit and the hide flag are set before BuildGroups(), which makes the rows. The tree is a
    // child of the frame and is deleted with it, so callers must not delete it. wxTR_MULTIPLE lets
    // the menu test keep two bits selected at once.
    template <class Tree> Tree* Make(bool hide = false)
    {
        auto* tree = new Tree(frame, wxID_ANY, wxPoint(0, 0), wxSize(290, 580), wxTR_HAS_BUTTONS | wxTR_MULTIPLE);
        tree->SetUnit(unit);
        tree->SetHideFlag(hide);
        tree->BuildGroups();
        return tree;
    }
    void Show()
    {
        frame->Show();
        frame->SendSizeEvent();
        // Size and paint events arrive through the event loop, so a few rounds are run before a
        // test relies on the layout. Passing true makes a nested Yield() return quietly instead of
        // complaining.
        for (int i = 0; i < 5; ++i)
            wxTheApp->Yield(true);
    }
    // The root is hidden, so its direct children are the outermost rows a user sees.
    // GetNextChild() needs the cookie that GetFirstChild() filled.
    static std::vector<wxString> TopRows(zemStatusBitTree* tree)
    {
        std::vector<wxString> out;
        wxTreeItemIdValue cookie;
        const wxTreeItemId root = tree->GetRootItem();
        for (wxTreeItemId i = tree->GetFirstChild(root, cookie); i.IsOk(); i = tree->GetNextChild(root, cookie))
            out.push_back(tree->GetItemText(i, 0));
        return out;
    }
    static std::vector<wxString> Labels(wxMenu& menu)
    {
        std::vector<wxString> out;
        // Separators get a "--" entry of their own, which keeps an index in the result equal to
        // the position in the menu.
        for (wxMenuItem* item : menu.GetMenuItems())
            out.push_back(item->IsSeparator() ? wxString("--") : item->GetItemLabel());
        return out;
    }
    // Elements count from 0 while row texts count streams from 1: element 1 is the folder ending
    // in ".2".
    zemStatusGroup* Group(zemStatusBitTree* tree, uint16_t number, uint16_t element)
    {
        return tree->GetModel().FindGroup(zemIdReference(number, element));
    }
    // `point` is in the control's coordinates, but the main window handles the mouse, so its
    // offset is taken off: with the main window at (0, 20), (5, 30) would become (5, 10). The
    // handler runs before this returns, and the real pointer does not move.
    static void Mouse(zemTreeListCtrl* ctrl, wxEventType type, const wxPoint& point)
    {
        wxWindow* main = ctrl->GetMainWindow();
        wxMouseEvent event(type);
        event.SetPosition(point - main->GetPosition());
        event.m_leftDown = type == wxEVT_LEFT_DOWN;
        event.SetEventObject(main);
        main->GetEventHandler()->ProcessEvent(event);
    }
    static void Click(zemTreeListCtrl* ctrl, const wxPoint& point)
    {
        Mouse(ctrl, wxEVT_LEFT_DOWN, point);
        Mouse(ctrl, wxEVT_LEFT_UP, point);
    }
    // A point of the row for which the hit test gives `flag`.
    static wxPoint PointWith(zemTreeListCtrl* ctrl, const wxTreeItemId& item, int flag)
    {
        // Needs a row that is laid out and in view. The scan runs along the row's middle from the
        // left and returns the first matching x, in the coordinates Mouse() expects. A miss is
        // recorded as a non-fatal failure and gives (-1, -1), because a fatal assertion cannot be
        // used in a function that returns a value.
        wxRect rect;
        EXPECT_TRUE(ctrl->GetBoundingRect(item, rect));
        const int y = rect.y + rect.height / 2;
        for (int x = 0; x < ctrl->GetClientSize().x; ++x)
        {
            int flags = 0;
            if (ctrl->HitTest(wxPoint(x, y), flags) == item && (flags & flag))
                return wxPoint(x, y);
        }
        ADD_FAILURE() << "no point with flag " << flag;
        return wxPoint(-1, -1);
    }

    zemFakeMainCallback host;
    // Declared after `host` because it takes its address: members are destroyed in reverse order,
    // so `host` outlives it.
    zemScopedMainCallback scoped{&host};
    zemFlowComputer* unit = nullptr;
    zemFCIdManager* ids = nullptr;
    wxFrame* frame = nullptr;
};
} // namespace

TEST_F(StatusBitTreeTest, Rows_OutlineImagesAndTheHiddenRoot)
{
    auto* tree = Make<zemStatusBitTree>();
    EXPECT_TRUE(tree->HasFlag(wxTR_HIDE_ROOT));
    EXPECT_TRUE(tree->HasFlag(zemTR_HIDE_HEADER));
    EXPECT_TRUE(tree->HasFlag(zemTR_SPAN_COLUMN));
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem(), 0), "Hidden");
    EXPECT_EQ(tree->GetColumnText(0), "Select Id");
    EXPECT_EQ(tree->GetImageList()->GetImageCount(), 7);
    EXPECT_EQ(tree->GetStateImageList(), nullptr);
    EXPECT_EQ(TopRows(tree),
              (std::vector<wxString>{"Port Alarms", "SD Card Alarms", "Station", "Stream.1", "Stream.2"}));

    // SD card bits are warnings (image 5); a folder opens with image 3.
    zemStatusGroup* sd = Group(tree, 2523, 0);
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(tree->GetItemText(sd->item, 0), ids->FindById(2523, 0)->GetFullName());
    EXPECT_EQ(tree->GetItemImage(sd->bits[0]->row), 5);
    // The lookup works both ways: a bit knows its row, and the row leads back to the same bit. The
    // next line checks the same for a group.
    EXPECT_EQ(tree->GetBit(sd->bits[0]->row), sd->bits[0]);
    EXPECT_EQ(tree->GetGroup(sd->item), sd);
    EXPECT_EQ(tree->GetItemImage(sd->item), 2);
    tree->Expand(sd->item);
    EXPECT_EQ(tree->GetItemImage(sd->item), 3);
    EXPECT_EQ(tree->GetItemImage(sd->item, -1, wxTreeItemIcon_Selected), 3);
    tree->Collapse(sd->item);
    EXPECT_EQ(tree->GetItemImage(sd->item), 2);

    // Stream 2: the folder of a status id and its bits end in ".2".
    zemStatusGroup* pressure2 = Group(tree, 4455, 1);
    ASSERT_NE(pressure2, nullptr);
    // The name is looked up at element 0 and the suffix added here, so the folder text is the
    // plain full name plus the element + 1.
    EXPECT_EQ(tree->GetItemText(pressure2->item, 0), ids->FindById(4455, 0)->GetFullName() + ".2");
    EXPECT_TRUE(tree->GetItemText(pressure2->bits[0]->row, 0).EndsWith(".2"));
    EXPECT_EQ(tree->GetItemText(tree->GetItemParent(pressure2->item), 0), "Pressure.2");

    // Built again, the tree shows the same rows once.
    const size_t count = tree->GetCount();
    tree->BuildGroups();
    EXPECT_EQ(tree->GetCount(), count);
}

// A row for every bit of every status id: rows are measured as they come
// into view. Measuring each as it was added made the tree the slowest part
// of opening a page that shows it.
TEST_F(StatusBitTreeTest, Rows_MeasuredAsTheyComeIntoView)
{
    auto* tree = Make<zemStatusBitTree>();
    Show();
    // Follows the last child down to a row without children, the one furthest from the first view.
    wxTreeItemId last = tree->GetRootItem();
    while (tree->HasChildren(last))
        last = tree->GetLastChild(last);
    const wxString text = tree->GetItemText(last, 0);
    ASSERT_FALSE(text.empty());
    const zemTreeListRendererCache& cache = tree->GetRendererCache();
    // The cache is asked by text, so this holds only while no row already measured shows the same
    // text.
    EXPECT_FALSE(cache.Contains(text, false)) << "the last row, in a closed folder, is not measured yet";

    tree->EnsureVisible(last);
    tree->ScrollTo(last);
    const wxSize size = tree->GetMainWindow()->GetClientSize();
    // A bitmap needs at least one pixel each way, so an empty client size is raised to 1.
    wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y), 24);
    {
        wxMemoryDC dc(bitmap);
        // Drawing into a memory DC runs the painting code at once, without waiting for the system
        // to send a paint event.
        tree->GetMainWindow()->Render(dc);
    }
    EXPECT_TRUE(cache.Contains(text, false)) << "in view, it is measured";
    EXPECT_GT(tree->GetItemHeight(last), 0);
}

TEST_F(StatusBitTreeTest, Menu_BitAndIdLinesAndTheFirstHundredReceivers)
{
    auto* tree = Make<zemStatusBitTree>();
    Receiver receivers[101];
    for (int i = 0; i < 100; ++i)
        tree->AddReciever(wxString::Format("R%d", i), &receivers[i], i == 1, ~uint64_t(0), 0);
    // The 101st takes no bit at all.
    tree->AddReciever("Refused", &receivers[100], false, ~uint64_t(0), ~uint64_t(0));

    zemStatusGroup* sd = Group(tree, 2523, 0);
    std::unique_ptr<wxMenu> menu(tree->CreateItemMenu(sd->bits[1]->row));
    ASSERT_NE(menu, nullptr);
    const std::vector<wxString> labels = Labels(*menu);
    zemIdType* id = ids->FindById(2523, 0);
    // bits[1] has mask 0x2. These ten lines come before the receivers, so the first receiver sits
    // at position 10 and the menu has 110 entries; the 101st receiver gets no line.
    const std::vector<wxString> head = {"Mask: 0x00000002",
                                        "Alarm Type: 3",
                                        "--",
                                        "Name: " + id->GetFullName(),
                                        "Units: (none)",
                                        "Type: " + id->GetTypeName(),
                                        wxString::Format("Size: %d", int(id->GetSize())),
                                        "Number: 2523",
                                        "Unique ID: id_hardware_sdc_alarm",
                                        "--"};
    ASSERT_EQ(labels.size(), head.size() + 100);
    EXPECT_EQ(std::vector<wxString>(labels.begin(), labels.begin() + long(head.size())), head);
    EXPECT_EQ(labels[head.size()], "Place in \"R0\"");
    EXPECT_EQ(labels.back(), "Place in \"R99\"");
    EXPECT_EQ(menu->FindItemByPosition(head.size())->GetId(), zemStatusBitTree::ID_RECEIVER_FIRST);
    EXPECT_FALSE(menu->FindItemByPosition(0)->IsEnabled());

    // The folder of a stream-2 id: its element and key; a plain folder: none.
    std::unique_ptr<wxMenu> idMenu(tree->CreateItemMenu(Group(tree, 4455, 1)->item));
    ASSERT_NE(idMenu, nullptr);
    const std::vector<wxString> idLabels = Labels(*idMenu);
    // Six lines remain: the mask, the alarm type, the separators and the receivers belong to a
    // bit's menu only.
    ASSERT_EQ(idLabels.size(), 6u);
    EXPECT_EQ(idLabels[4], "Number: 4455  [1]");
    EXPECT_EQ(idLabels[5], "Unique ID: id_sav_ca_acc_pressure[1]");
    EXPECT_EQ(tree->CreateItemMenu(Group(tree, 4455, 1)->parent->item), nullptr);

    // The command hands the selected bits over; a receiver outside the list is ignored.
    tree->SelectItem(sd->bits[0]->row);
    // The false keeps the earlier selection, so bits 0 and 2 are both selected for the commands
    // below.
    tree->SelectItem(sd->bits[2]->row, wxTreeItemId(), false);
    wxCommandEvent command(wxEVT_MENU, zemStatusBitTree::ID_RECEIVER_FIRST + 3);
    tree->GetEventHandler()->ProcessEvent(command);
    EXPECT_EQ(receivers[3].got, (std::vector<zemStatusMask*>{sd->bits[0], sd->bits[2]}));
    EXPECT_EQ(receivers[3].from, tree);
    // This id reaches entry 100, which has no menu line. It is still called, and its mask leaves
    // it an empty list.
    wxCommandEvent refused(wxEVT_MENU, zemStatusBitTree::ID_RECEIVER_LAST);
    tree->GetEventHandler()->ProcessEvent(refused);
    EXPECT_EQ(receivers[100].calls, 1) << "called, also with nothing kept";
    EXPECT_TRUE(receivers[100].got.empty());
    wxCommandEvent single(wxEVT_MENU, zemStatusBitTree::ID_RECEIVER_FIRST + 1);
    tree->GetEventHandler()->ProcessEvent(single);
    EXPECT_EQ(receivers[1].got, (std::vector<zemStatusMask*>{sd->bits[0]})) << "a single-bit entry keeps the first";
}

TEST_F(StatusBitTreeTest, Drag_NeedsASelectedBitAndTheTargetsConsent)
{
    auto* tree = Make<zemStatusBitTree>();
    auto* target = new Target(frame);
    tree->SetDropTarget(target);
    tree->EnableDrag();
    Show();
    wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree->GetId());
    begin.SetEventObject(tree);
    // A new event counts as allowed, so it is vetoed first; it can then end up allowed only if a
    // handler says so. The same event is sent again below, still vetoed from the first round.
    begin.Veto();
    tree->UnselectAll();
    tree->GetEventHandler()->ProcessEvent(begin);
    EXPECT_FALSE(begin.IsAllowed());
    EXPECT_TRUE(target->seen.empty()) << "no selected bit: nothing is sent";

    zemStatusGroup* sd = Group(tree, 2523, 0);
    tree->SelectItem(sd->bits[0]->row);
    tree->GetEventHandler()->ProcessEvent(begin);
    EXPECT_TRUE(begin.IsAllowed());
    EXPECT_TRUE(tree->IsDragging());
    ASSERT_FALSE(target->seen.empty());
    // Only the first type is checked, as other drag events may follow it.
    EXPECT_EQ(target->seen.front(), zemEVT_STATUS_DRAG_BEGIN);
    EXPECT_EQ(target->bits, 1u);

    wxTreeEvent end(wxEVT_TREE_END_DRAG, tree->GetId());
    end.SetEventObject(tree);
    // (-1, -1) lies outside the target, so the drag ends in a cancel and not a drop. Clearing
    // `seen` first leaves just what this event causes.
    end.SetPoint(wxDefaultPosition);
    target->seen.clear();
    tree->GetEventHandler()->ProcessEvent(end);
    EXPECT_FALSE(tree->IsDragging());
    EXPECT_EQ(target->seen, (std::vector<wxEventType>{zemEVT_STATUS_DRAG_CANCEL}));
}

TEST_F(StatusBitTreeTest, Ticks_TheStateIconTicksTheTextOnlySelects)
{
    auto* tree = Make<zemCheckStatusBitTree>(true);
    Show();
    // The states are 0 for unticked, 1 for ticked and 2 for a folder that is partly ticked.
    EXPECT_EQ(tree->GetStateImageList()->GetImageCount(), 3);
    zemStatusGroup* sd = Group(tree, 2523, 0);
    // The bit's folder starts closed. It has to be open and laid out before PointWith() can find a
    // point on the row.
    tree->EnsureVisible(sd->bits[1]->row);
    for (int i = 0; i < 3; ++i)
        wxTheApp->Yield(true);
    EXPECT_EQ(tree->GetItemState(sd->bits[1]->row), 0);
    EXPECT_EQ(tree->GetItemState(sd->item), 0);

    Click(tree, PointWith(tree, sd->bits[1]->row, wxTREE_HITTEST_ONITEMLABEL));
    EXPECT_TRUE(tree->IsSelected(sd->bits[1]->row));
    EXPECT_EQ(sd->bits[1]->ticked, 0);

    Click(tree, PointWith(tree, sd->bits[1]->row, wxTREE_HITTEST_ONITEMSTATEICON));
    EXPECT_EQ(sd->bits[1]->ticked, 1);
    EXPECT_EQ(tree->GetItemState(sd->bits[1]->row), 1);
    // One ticked bit among several makes the folder partly ticked, and the state passes on to the
    // folder above.
    EXPECT_EQ(tree->GetItemState(sd->item), 2);
    EXPECT_EQ(tree->GetItemState(tree->GetItemParent(sd->item)), 2);

    // The folder's box: partly ticked goes to ticked, ticked to unticked.
    Click(tree, PointWith(tree, sd->item, wxTREE_HITTEST_ONITEMSTATEICON));
    EXPECT_EQ(tree->GetItemState(sd->item), 1);
    EXPECT_EQ(tree->GetItemState(sd->bits[7]->row), 1);
    EXPECT_EQ(tree->GetItemState(tree->GetItemParent(sd->item)), 1);
    std::vector<zemStatusBitSelection*> checked = tree->GetCheckedBits();
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0]->id, zemIdReference(2523, 0));
    // The ticked bits of one id come back merged in a single selection. 0x303F has eight bits set,
    // 0 to 5 and 12 to 13, so bits[7], ticked above, is not bit 7: an index in `bits` is no bit
    // number.
    EXPECT_EQ(checked[0]->mask, 0x303Fu);
    // The caller owns the returned selections and deletes them.
    for (zemStatusBitSelection* s : checked)
        delete s;
    Click(tree, PointWith(tree, sd->item, wxTREE_HITTEST_ONITEMSTATEICON));
    EXPECT_TRUE(tree->GetCheckedBits().empty());

    // A restore shows its ticks on the rows.
    zemStatusBitSelection stored(zemIdReference(4455, 1), 0x1);
    tree->SetStatusIds({&stored});
    zemStatusGroup* pressure2 = Group(tree, 4455, 1);
    EXPECT_EQ(tree->GetItemState(pressure2->bits[0]->row), 1);
    EXPECT_EQ(tree->GetItemState(pressure2->item), 2);
    // Ticks belong to one element: restoring stream 2's bit leaves the same bit of stream 1
    // unticked.
    EXPECT_EQ(tree->GetItemState(Group(tree, 4455, 0)->bits[0]->row), 0);
}
