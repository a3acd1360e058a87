#include <memory>
#include <random>
#include <string>

#include <wx/menu.h>

#include "common/widgets/zemMenu.h"
#include "ids/zemIdLists.h"
#include "ui/idwidgets/zemIDTree.h"
#include "zemIdWidgetFixture.h"
#include "zemPageTestSupport.h"

namespace
{
// Keeps the menu a right click would pop up.
class MenuTree : public zemIDTree
{
public:
    MenuTree(wxWindow* parent, long style) : zemIDTree(parent, wxID_ANY, wxDefaultPosition, wxSize(300, 400), style) {}
    struct Line
    {
        int id;
        wxString text;
        bool enabled;
    };
    std::vector<Line> lines;
    int popups = 0;

protected:
    void ShowPopup(wxMenu& menu) override
    {
        ++popups;
        lines.clear();
        for (wxMenuItem* item : menu.GetMenuItems())
            lines.push_back({item->IsSeparator() ? wxID_SEPARATOR : item->GetId(),
                             static_cast<zemMenuItem*>(item)->GetMarkupLabel(), item->IsEnabled()});
    }
};

class Receiver : public zemIdReciever
{
public:
    bool ReceiveIds(std::vector<zemIdType*> ids) override
    {
        got.push_back(ids);
        return true;
    }
    std::vector<std::vector<zemIdType*>> got;
};

class IdTreeTest : public zemIdWidgetFixture
{
protected:
    void Make()
    {
        MakeFrame();
        tree = new MenuTree(frame, wxTR_HIDE_ROOT | wxTR_MULTIPLE | zemTR_SPAN_COLUMN);
        sizer->Add(tree, 1, wxEXPAND);
        ShowFrame();
    }
    void RightClick(zemIdType* id)
    {
        wxTreeEvent event(wxEVT_TREE_ITEM_RIGHT_CLICK, tree->GetId());
        event.SetEventObject(tree);
        event.SetItem(tree->FindItem(id));
        tree->GetEventHandler()->ProcessEvent(event);
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        tree->GetEventHandler()->ProcessEvent(event);
    }
    // Text, image and data of every row, depth first.
    std::vector<wxString> Snapshot()
    {
        std::vector<wxString> out;
        for (wxTreeItemId i = tree->GetNext(tree->GetRootItem()); i.IsOk(); i = tree->GetNext(i))
        {
            auto* data = dynamic_cast<zemIdTreeData*>(tree->GetItemData(i));
            const bool group = data && data->GetPtr()->IsGroup();
            out.push_back(wxString::Format("%d %s %d %p", (int)tree->GetChildrenCount(i, false),
                                           tree->GetItemText(i, 0), tree->GetItemImage(i),
                                           group ? nullptr : (void*)(data ? data->GetPtr() : nullptr)));
        }
        return out;
    }

    MenuTree* tree = nullptr;
};
} // namespace

TEST_F(IdTreeTest, Fill_EmptyGroupsLeaveNoFolderAndReplayGivesIdenticalRows)
{
    ZEM_REQUIRE_GUI();
    Make();
    tree->Fill(m, SHOWN, 0, 0x1);
    const std::vector<wxString> expected = {"&lt; None &gt;", "Flow",    "  Flow rate",     "  Pressure",
                                            "Station",        "  Inner", "    Temperature", "  Level"};
    EXPECT_EQ(Rows(tree), expected);
    EXPECT_EQ(tree->GetItemImage(tree->FindItem(Id("id_press"))), zemIDTree::IMAGE_ID_WRITE);
    EXPECT_EQ(tree->GetItemImage(tree->FindItem(Id("id_flow"))), zemIDTree::IMAGE_ID);
    EXPECT_EQ(tree->GetColumnText(0), "Select Id");
    EXPECT_FALSE(tree->FindItem(Id("id_hidden")).IsOk());
    const std::vector<wxString> first = Snapshot();
    EXPECT_EQ(m.GetIdLists().GetCachedFillCount(), 1u);

    // Owners refill after deleting every row; the map then holds the new rows only.
    const wxTreeItemId oldRow = tree->FindItem(Id("id_temp"));
    tree->DeleteRoot();
    EXPECT_FALSE(tree->FindItem(Id("id_temp")).IsOk());
    tree->Fill(m, SHOWN, 0, 0x1);
    EXPECT_EQ(m.GetIdLists().GetCachedFillCount(), 1u); // replayed, not walked again
    EXPECT_EQ(Snapshot(), first);
    EXPECT_TRUE(tree->FindItem(Id("id_temp")).IsOk());
    EXPECT_NE(tree->FindItem(Id("id_temp")), oldRow);

    // Other masks walk again; a data area is never cached.
    tree->DeleteRoot();
    tree->Fill(m, 0x4, 0);
    EXPECT_EQ(Rows(tree), (std::vector<wxString>{"Hidden", "  Hidden", "Station", "  Level"}));
    tree->DeleteRoot();
    tree->Fill(m, SHOWN, 0, 0, 0, "battery_data");
    EXPECT_TRUE(Rows(tree).empty());
    EXPECT_EQ(m.GetIdLists().GetCachedFillCount(), 2u);
}

TEST_F(IdTreeTest, Fill_NestedEmptyGroupsLeaveNoFolderAndKeepTheOrder)
{
    ZEM_REQUIRE_GUI();
    // Outer: Empty (hidden only), Deep: Deeper: Bottom, Nothing: Inner (hidden only), Tail; Vanish: Also (hidden only)
    unit.texts[6] = "Bottom";
    unit.texts[7] = "Tail";
    m.AddGroup("Outer");
    m.AddGroup("Empty");
    Add(8, "id_empty", 0x4);
    m.EndGroup();
    m.AddGroup("Deep");
    m.AddGroup("Deeper");
    Add(6, "id_bottom", SHOWN);
    m.EndGroup();
    m.EndGroup();
    m.AddGroup("Nothing");
    m.AddGroup("Inner");
    Add(9, "id_nothing", 0x4);
    m.EndGroup();
    m.EndGroup();
    Add(7, "id_tail", SHOWN);
    m.EndGroup();
    m.AddGroup("Vanish");
    m.AddGroup("Also");
    Add(10, "id_also", 0x4);
    m.EndGroup();
    m.EndGroup();
    Make();

    tree->Fill(m, SHOWN, 0);
    const std::vector<wxString> expected = {"Flow",    "  Flow rate",     "  Pressure",   "Station",
                                            "  Inner", "    Temperature", "  Level",      "Outer",
                                            "  Deep",  "    Deeper",      "      Bottom", "  Tail"};
    EXPECT_EQ(Rows(tree), expected);
    const std::vector<wxString> walked = Snapshot();
    // The cached fill holds the same folders: its replay gives the same rows.
    tree->DeleteRoot();
    tree->Fill(m, SHOWN, 0);
    EXPECT_EQ(m.GetIdLists().GetCachedFillCount(), 1u);
    EXPECT_EQ(Snapshot(), walked);
    EXPECT_TRUE(tree->FindItem(Id("id_bottom")).IsOk());

    // The groups' own ids under other masks.
    tree->DeleteRoot();
    tree->Fill(m, 0x4, 0);
    EXPECT_EQ(Rows(tree),
              (std::vector<wxString>{"Hidden", "  Hidden", "Station", "  Level", "Outer", "  Empty", "    T8",
                                     "  Nothing", "    Inner", "      T9", "Vanish", "  Also", "    T10"}));
}

TEST_F(IdTreeTest, Fill_ShowAllIdsListsEveryIdWhateverTheMasks)
{
    ZEM_REQUIRE_GUI();
    host.config["Debug/ShowAllIds"] = "1";
    Make();
    const std::vector<zemIdType*> none;
    tree->Fill(m, 0x40, SHOWN, 0, 0, "battery_data", &none);
    EXPECT_EQ(Rows(tree), (std::vector<wxString>{"Flow", "  Flow rate", "  Pressure", "Hidden", "  Hidden", "Station",
                                                 "  Inner", "    Temperature", "  Level"}));
}

namespace
{
// The unit's own dictionary (a flow computer offline, so it has a stream) with
// a group of the test's ids: one every fill shows, one only "Show all IDs"
// shows, and one element of the first stream of each unit class.
class IdTreeCacheTest : public ::testing::Test
{
protected:
    static constexpr uint64_t SHOWN = 0x2, HIDDEN = 0x4;
    static constexpr uint64_t METRIC = uint64_t(1) << 32, IMPERIAL = uint64_t(1) << 33;

    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        t = std::make_unique<zemPageTestUnit>();
        t->unit->NewOffline(zemVersionNumber(0x00090000, 0));
        ASSERT_GE(t->unit->GetStreamCount(), 1);
        zemFCIdManager& ids = t->Ids();
        ids.AddGroup("Cache test");
        shown = Add(7101, "id_cache_shown", SHOWN, false);
        hidden = Add(7102, "id_cache_hidden", HIDDEN, false);
        metric = Add(7103, "id_cache_metric", SHOWN | METRIC, true);
        imperial = Add(7104, "id_cache_imperial", SHOWN | IMPERIAL, true);
        ids.EndGroup();
        ids.ClearIdListCache();
    }
    void TearDown() override { t.reset(); }
    zemIdType* Add(uint32_t number, const std::string& name, uint64_t flags, bool stream)
    {
        zemIdDefinition d = t->rows.Row(number, name, ZEM_TYPE_DOUBLE, 0, stream ? 8 : 0);
        d.flagsLow = uint32_t(flags);
        d.flagsHigh = uint32_t(flags >> 32);
        if (stream)
            t->Ids().AddElementId(0, d);
        else
            t->Ids().AddId(d);
        return t->Ids().FindById(uint16_t(number), 0);
    }

    // How a tree is set up before its fill.
    struct Setting
    {
        const char* what;
        bool showAll;
        uint64_t require, condition; // stream 0's unit class filter
    };
    // The rows of a new tree so set up, filled as a page fills it.
    std::vector<wxString> Fill(const Setting& s)
    {
        t->host.config["Debug/ShowAllIds"] = s.showAll ? "1" : "0";
        auto* tree = new zemIDTree(t->frame, wxID_ANY, wxDefaultPosition, wxSize(300, 400), wxTR_HIDE_ROOT);
        tree->SetIdFilter(0, s.require, s.condition);
        tree->Fill(t->Ids(), SHOWN, 0, 0x1);
        std::vector<wxString> rows = RowTexts(tree);
        listed = {tree->FindItem(shown).IsOk(), tree->FindItem(hidden).IsOk(), tree->FindItem(metric).IsOk(),
                  tree->FindItem(imperial).IsOk()};
        tree->Destroy();
        return rows;
    }
    static std::vector<wxString> RowTexts(zemTreeListCtrl* ctrl)
    {
        std::vector<wxString> out;
        for (wxTreeItemId i = ctrl->GetNext(ctrl->GetRootItem()); i.IsOk(); i = ctrl->GetNext(i))
        {
            wxString indent;
            for (wxTreeItemId p = ctrl->GetItemParent(i); p != ctrl->GetRootItem(); p = ctrl->GetItemParent(p))
                indent += "  ";
            out.push_back(indent + ctrl->GetItemText(i, 0));
        }
        return out;
    }

    std::unique_ptr<zemPageTestUnit> t;
    zemIdType *shown = nullptr, *hidden = nullptr, *metric = nullptr, *imperial = nullptr;
    std::vector<bool> listed; // shown, hidden, metric, imperial in the last fill
};
} // namespace

TEST_F(IdTreeCacheTest, Fill_ReplaysOnlyWhatTheSameSettingsWouldList)
{
    // Regression: the replay was keyed on the masks alone, so a tree showing
    // all ids after a filtered fill hid the hidden ids, a filtered one after
    // it listed them, and one stream class's tree listed the other's ids.
    const uint64_t ALL = ~uint64_t(0), CLASSES = METRIC | IMPERIAL;
    struct Step
    {
        Setting setting;
        std::vector<bool> listed; // shown, hidden, metric, imperial
    } steps[] = {
        {{"filtered", false, ALL, ALL}, {true, false, true, true}},
        {{"show all", true, ALL, ALL}, {true, true, true, true}},
        {{"filtered again", false, ALL, ALL}, {true, false, true, true}},
        {{"metric stream", false, METRIC, CLASSES}, {true, false, true, false}},
        {{"imperial stream", false, IMPERIAL, CLASSES}, {true, false, false, true}},
        {{"metric stream again", false, METRIC, CLASSES}, {true, false, true, false}},
        {{"show all with a class", true, IMPERIAL, CLASSES}, {true, true, true, true}},
        {{"imperial stream again", false, IMPERIAL, CLASSES}, {true, false, false, true}},
        {{"filtered, third", false, ALL, ALL}, {true, false, true, true}},
    };
    // The sequence shares the dictionary's recorded fills...
    std::vector<std::vector<wxString>> filled;
    for (const Step& step : steps)
    {
        filled.push_back(Fill(step.setting));
        EXPECT_EQ(step.listed, listed) << step.setting.what;
    }
    // A setting seen before is replayed: one recorded fill for each of the five.
    EXPECT_EQ(t->Ids().GetIdLists().GetCachedFillCount(), 5u);
    // ...and each step's rows are those of a fill with nothing recorded.
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        t->Ids().ClearIdListCache();
        const std::vector<wxString> fresh = Fill(steps[i].setting);
        EXPECT_TRUE(fresh == filled[i]) << steps[i].setting.what << ": " << filled[i].size()
                                        << " rows where a fresh fill has " << fresh.size();
        EXPECT_EQ(t->Ids().GetIdLists().GetCachedFillCount(), 1u);
    }
}

TEST_F(IdTreeTest, ItemMenu_OneIdShowsItsLinesAndAtMostHundredReceivers)
{
    ZEM_REQUIRE_GUI();
    Make();
    tree->Fill(m, SHOWN, 0);
    Receiver receiver;
    for (int i = 0; i < 101; ++i)
        tree->AddReciever(wxString::Format("R%d", i), &receiver, false, i == 1 ? 0x4 : SHOWN, 0);
    RightClick(Id("id_press"));
    ASSERT_EQ(tree->popups, 1);
    const auto& lines = tree->lines;
    ASSERT_EQ(lines.size(), 8u + 1 + 1 + 99);
    const zemIdType* press = Id("id_press");
    const wxString info[] = {
        "Name: Pressure", "Info: Display id_press", "Units: bar", "Type: " + press->GetTypeName(), "Size: 4",
        "Number: 2",      "Unique ID: id_press",    "Offset 24"};
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(lines[i].text, info[i]);
        EXPECT_FALSE(lines[i].enabled) << i;
    }
    EXPECT_EQ(lines[8].id, zemIDTree::ID_COPY_UNIQUE_NAME);
    EXPECT_EQ(lines[8].text, "Copy Unique ID Name");
    EXPECT_EQ(lines[9].id, wxID_SEPARATOR);
    EXPECT_EQ(lines[10].text, "Place in \"R0\"");
    EXPECT_EQ(lines[10].id, 6000);
    EXPECT_EQ(lines[11].id, 6002); // R1 does not take the id
    EXPECT_EQ(lines.back().id, 6099);

    // An id without units, and an element of an array id.
    std::unique_ptr<wxMenu> flow(tree->CreateItemMenu({Id("id_flow")}));
    EXPECT_EQ(static_cast<zemMenuItem*>(flow->FindItemByPosition(2))->GetMarkupLabel(), "Units: (none)");
    zemIdRows more;
    m.AddGroup("Stream");
    m.AddId(more.Row(9, "id_stream", ZEM_TYPE_DOUBLE, 0, 8));
    m.RepeatGroup(2);
    std::unique_ptr<wxMenu> element(tree->CreateItemMenu({Id("id_stream[1]")}));
    EXPECT_EQ(static_cast<zemMenuItem*>(element->FindItemByPosition(5))->GetMarkupLabel(), "Number: 9  [1]");
}

TEST_F(IdTreeTest, ItemMenu_MultipleIdsAndReceiverCommands)
{
    ZEM_REQUIRE_GUI();
    Make();
    tree->Fill(m, SHOWN, 0);
    Receiver many, single, other;
    tree->AddReciever("Many", &many, false, SHOWN, 0);
    tree->AddReciever("Single", &single, true, SHOWN, 0);
    tree->AddReciever("Other", &other, false, 0x4, 0);

    std::unique_ptr<wxMenu> menu(tree->CreateItemMenu({Id("id_flow"), Id("id_level")}));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->GetMenuItemCount(), 2u); // single-id receivers stay away
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 6000);
    EXPECT_EQ(menu->FindItemByPosition(1)->GetId(), 6002); // takes id_level only
    EXPECT_FALSE(tree->CreateItemMenu({}));

    // A right click on one row of a multiple selection leaves that row alone.
    tree->SelectItem(tree->FindItem(Id("id_flow")));
    tree->SelectItem(tree->FindItem(Id("id_level")), wxTreeItemId(), false);
    ASSERT_EQ(tree->GetSelectedIds().size(), 2u);
    RightClick(Id("id_level"));
    EXPECT_EQ(tree->GetSelectedIds(), (std::vector<zemIdType*>{Id("id_level")}));

    tree->SelectItem(tree->FindItem(Id("id_flow")));
    tree->SelectItem(tree->FindItem(Id("id_level")), wxTreeItemId(), false);
    tree->SelectItem(tree->FindItem(Id("id_press")), wxTreeItemId(), false);
    Command(6000);
    Command(6001);
    Command(6002);
    Command(6050); // no such receiver
    ASSERT_EQ(many.got.size(), 1u);
    EXPECT_EQ(many.got[0], (std::vector<zemIdType*>{Id("id_flow"), Id("id_press"), Id("id_level")}));
    ASSERT_EQ(single.got.size(), 1u);
    EXPECT_EQ(single.got[0], (std::vector<zemIdType*>{Id("id_flow")}));
    ASSERT_EQ(other.got.size(), 1u);
    EXPECT_EQ(other.got[0], (std::vector<zemIdType*>{Id("id_level")}));
}

TEST_F(IdTreeTest, Selection_FoldersGiveNoIdAndSelectIdShowsTheRow)
{
    ZEM_REQUIRE_GUI();
    Make();
    tree->Fill(m, SHOWN, 0);
    EXPECT_EQ(tree->GetSelectedId(), nullptr);
    tree->Collapse(tree->FindItem(Id("id_temp")));
    tree->SelectId(Id("id_temp"));
    EXPECT_EQ(tree->GetSelectedId(), Id("id_temp"));
    EXPECT_TRUE(tree->IsVisible(tree->FindItem(Id("id_temp"))));
    tree->SelectItem(tree->GetItemParent(tree->FindItem(Id("id_temp"))));
    EXPECT_EQ(tree->GetSelectedId(), nullptr);
    EXPECT_TRUE(tree->GetSelectedIds().empty());
    tree->SetSingleSelection(true);
    EXPECT_FALSE(tree->HasFlag(wxTR_MULTIPLE));
    tree->SetSingleSelection(false);
    EXPECT_TRUE(tree->HasFlag(wxTR_MULTIPLE));
}

// A record list written out: '(' a group start, ')' its group end, a letter an
// id. The top folder holds the whole shape; each row's index must be the place
// of its own record.
TEST_F(IdTreeTest, ItemIndex_CountsOneGroupEndForEveryFolderLeft)
{
    ZEM_REQUIRE_GUI();
    Make();
    // Used to count one group end per step, so an id after two nested folders
    // that end together took the place of a group-end record.
    std::vector<std::string> shapes = {"a",       "((a))b",      "(((a)))b",     "((a)b)c",      "((a))(b)", "()a",
                                       "(()())a", "a(b(c(d)))e", "((((a))))(b)", "(a)(b)((c)d)", "(())"};
    std::mt19937 random(121);
    for (int n = 0; n < 40; ++n)
    {
        std::string shape;
        int depth = 0;
        for (int step = 0; step < 14; ++step)
        {
            const unsigned pick = random() % 3;
            if (pick == 0 && depth < 4)
                ++depth, shape += '(';
            else if (pick == 1 && depth > 0)
                --depth, shape += ')';
            else
                shape += char('a' + step);
        }
        shape.append(size_t(depth), ')');
        shapes.push_back(shape);
    }
    zemIdType* const ids[] = {Id("id_flow"), Id("id_press"), Id("id_temp"), Id("id_level")};
    for (const std::string& shape : shapes)
    {
        SCOPED_TRACE(shape);
        tree->DeleteRoot();
        const wxTreeItemId top = tree->AddFolder("Custom IDs");
        std::vector<wxTreeItemId> open{top};
        std::vector<std::pair<wxTreeItemId, int>> rows;
        for (size_t at = 0; at < shape.size(); ++at)
        {
            if (shape[at] == ')')
            {
                open.pop_back();
                continue;
            }
            const wxTreeItemId item =
                shape[at] == '(' ? tree->AddFolder("group", open.back()) : tree->AddId(ids[at % 4], 0, open.back());
            rows.emplace_back(item, int(at));
            if (shape[at] == '(')
                open.push_back(item);
        }
        for (const auto& [item, record] : rows)
            EXPECT_EQ(tree->GetItemIndex(item), record) << "row " << tree->GetItemText(item, 0) << " at " << record;
        EXPECT_EQ(tree->GetItemIndex(top), 0);
    }
}
