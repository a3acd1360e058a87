#include <memory>

#include <wx/menu.h>

#include "common/widgets/zemMenu.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "zemIdWidgetFixture.h"

namespace
{
// Records the drag events that reach a window and lets them go on.
class DragLog : public wxEvtHandler
{
public:
    DragLog()
    {
        const std::pair<wxEventTypeTag<zemIdDragEvent>, const char*> types[] = {{zemEVT_ID_DRAG_BEGIN, "begin"},
                                                                                {zemEVT_ID_DRAG_OVER, "over"},
                                                                                {zemEVT_ID_DROP, "drop"},
                                                                                {zemEVT_ID_DRAG_CANCEL, "cancel"},
                                                                                {zemEVT_ID_DRAG_OUTSIDE, "outside"}};
        for (const auto& t : types)
        {
            const wxString name = t.second;
            Bind(t.first, [this, name](zemIdDragEvent& e) {
                // Consecutive moves count once.
                if (names.empty() || names.back() != name || (name != "over" && name != "outside"))
                    names.push_back(name);
                e.Skip();
            });
        }
    }
    std::vector<wxString> names;
};

// A drop target that looks at the begin event but never allows it.
class Refuser : public wxWindow
{
public:
    explicit Refuser(wxWindow* parent) : wxWindow(parent, wxID_ANY)
    {
        Bind(zemEVT_ID_DRAG_BEGIN, [this](zemIdDragEvent&) { ++begins; });
    }
    int begins = 0;
};

class IdListTest : public zemIdWidgetFixture
{
protected:
    void Make(bool tick = false)
    {
        MakeFrame();
        tree = new zemIDTree(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 400),
                             wxTR_HIDE_ROOT | wxTR_MULTIPLE | zemTR_SPAN_COLUMN);
        list = new zemIDList(frame, 77, wxDefaultPosition, wxSize(300, 400),
                             0x8804 | wxTR_MULTIPLE | (tick ? 0x2000 : 0), tick, false, false);
        sizer->Add(tree, 1, wxEXPAND);
        sizer->Add(list, 1, wxEXPAND);
        tree->Fill(m, SHOWN, 0);
        tree->ExpandAll(tree->GetRootItem());
        tree->SetDropTarget(list);
        list->Bind(zemEVT_ID_LIST_CHANGED, [this](wxCommandEvent& e) {
            ++changes;
            e.Skip();
        });
        ShowFrame();
    }
    void TearDown() override
    {
        if (log)
            list->PopEventHandler();
        if (tree && tree->GetMainWindow()->HasCapture())
            tree->GetMainWindow()->ReleaseMouse();
        zemIdWidgetFixture::TearDown();
    }
    void Watch()
    {
        log = std::make_unique<DragLog>();
        list->PushEventHandler(log.get());
    }
    // Presses on a tree row, drags past the control's threshold, then moves
    // to and releases at a point given in the tree's client coordinates.
    void Drag(const wxTreeItemId& from, const wxPoint& to)
    {
        const wxPoint start = RowPoint(tree, from);
        Mouse(tree, wxEVT_LEFT_DOWN, start, true);
        Mouse(tree, wxEVT_MOTION, start + wxPoint(8, 8), true);
        Mouse(tree, wxEVT_MOTION, to, true);
        Mouse(tree, wxEVT_LEFT_UP, to, false);
    }
    // A point of the list in the tree's coordinates.
    wxPoint OnList(const wxPoint& listPoint) { return tree->ScreenToClient(list->ClientToScreen(listPoint)); }
    wxPoint OnListRow(zemIdType* id) { return OnList(RowPoint(list, list->GetIdRow(id))); }

    zemIDTree* tree = nullptr;
    zemIDList* list = nullptr;
    std::unique_ptr<DragLog> log;
    int changes = 0;
};
} // namespace

TEST_F(IdListTest, Drop_OnFirstRowInsertsBeforeIt)
{
    ZEM_REQUIRE_GUI();
    Make();
    list->SetIdTypes({Id("id_flow"), Id("id_level")});
    EXPECT_EQ(Rows(list), (std::vector<wxString>{"Flow rate", "Level"}));
    Watch();
    Drag(tree->FindItem(Id("id_press")), OnListRow(Id("id_flow")));
    EXPECT_FALSE(tree->IsDragging());
    // The begin is followed at once by a move at the start point, on the tree.
    EXPECT_EQ(log->names, (std::vector<wxString>{"begin", "outside", "over", "drop"}));
    EXPECT_EQ(list->GetIdTypes(), (std::vector<zemIdType*>{Id("id_press"), Id("id_flow"), Id("id_level")}));
    EXPECT_EQ(Rows(list), (std::vector<wxString>{"Pressure (bar)", "Flow rate", "Level"}));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(list->GetMarkedRow().IsOk());

    // Below the last row appends; ids already listed add nothing and announce nothing.
    Drag(tree->FindItem(Id("id_temp")), OnList(wxPoint(60, list->GetClientSize().y - 5)));
    EXPECT_EQ(list->GetIdTypes().back(), Id("id_temp"));
    EXPECT_EQ(changes, 2);
    Drag(tree->FindItem(Id("id_flow")), OnListRow(Id("id_press")));
    EXPECT_EQ(list->GetIdTypes().size(), 4u);
    EXPECT_EQ(changes, 2);
}

TEST_F(IdListTest, DropMark_ReadsGoneOnceItsRowGoesWhateverTheListHolds)
{
    // The drop mark is a row held across the drag's events: whatever changes
    // the list's rows meanwhile, the drag goes on and ends on rows that are there.
    ZEM_REQUIRE_GUI();
    Make();
    auto* entries = new zemIDList(frame, 78, wxDefaultPosition, wxSize(300, 200), 0x8804, false, false, true);
    sizer->Add(entries, 1, wxEXPAND);
    ShowFrame();
    auto over = [](zemIDList* target, const wxTreeItemId& row) {
        zemIdDragEvent event(zemEVT_ID_DRAG_OVER, target->GetId());
        event.SetEventObject(target);
        event.SetPosition(target->ClientToScreen(RowPoint(target, row)));
        target->GetEventHandler()->ProcessEvent(event);
    };
    auto cancel = [](zemIDList* target) {
        zemIdDragEvent event(zemEVT_ID_DRAG_CANCEL, target->GetId());
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
    };
    struct Case
    {
        const char* what;
        zemIDList* target;
        std::function<void()> change; // what happens to the list during the drag
        bool kept;                    // the marked row is still there
    } const cases[] = {
        {"ids, nothing", list, [] {}, true},
        {"ids, another id received", list, [&] { list->ReceiveIds({Id("id_temp")}); }, true},
        {"ids, the marked id taken out", list, [&] { list->SetIdTypes({Id("id_level")}); }, false},
        {"ids, cleared", list, [&] { list->ClearAll(); }, false},
        {"entries, nothing", entries, [] {}, true},
        {"entries, replaced", entries,
         [&] {
             entries->SetEntriesWithData({{7, "g"}}, {0});
         },
         false},
        {"entries, cleared", entries, [&] { entries->ClearAll(); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        list->SetIdTypes({Id("id_flow"), Id("id_level")});
        entries->SetEntriesWithData({{1, "a"}, {2, "b"}}, {0, 1});
        const wxTreeItemId first = c.target->GetFirstVisibleItem();
        ASSERT_TRUE(first.IsOk());
        over(c.target, first);
        ASSERT_EQ(first, c.target->GetMarkedRow());
        c.change();
        EXPECT_EQ(c.kept, c.target->GetMarkedRow().IsOk());
        // The drag goes on over the rows there are now, and ends.
        if (const wxTreeItemId now = c.target->GetFirstVisibleItem(); now.IsOk())
            over(c.target, now);
        cancel(c.target);
        EXPECT_FALSE(c.target->GetMarkedRow().IsOk());
    }
}

TEST_F(IdListTest, Drop_OutsideTheTargetSendsOutsideThenCancel)
{
    ZEM_REQUIRE_GUI();
    Make();
    Watch();
    Drag(tree->FindItem(Id("id_flow")), RowPoint(tree, tree->FindItem(Id("id_level"))));
    EXPECT_EQ(log->names, (std::vector<wxString>{"begin", "outside", "cancel"}));
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(changes, 0);
}

TEST_F(IdListTest, Drag_EndAtDefaultPointCancelsWithoutAskingTheTarget)
{
    ZEM_REQUIRE_GUI();
    Make();
    Watch();
    const wxPoint start = RowPoint(tree, tree->FindItem(Id("id_flow")));
    Mouse(tree, wxEVT_LEFT_DOWN, start, true);
    Mouse(tree, wxEVT_MOTION, start + wxPoint(8, 8), true);
    Mouse(tree, wxEVT_MOTION, OnList(wxPoint(60, 30)), true);
    ASSERT_TRUE(tree->IsDragging());
    const size_t before = log->names.size();
    // Escape ends the control's drag at (-1, -1).
    wxKeyEvent escape(wxEVT_KEY_DOWN);
    escape.m_keyCode = WXK_ESCAPE;
    tree->GetMainWindow()->GetEventHandler()->ProcessEvent(escape);
    EXPECT_FALSE(tree->IsDragging());
    ASSERT_EQ(log->names.size(), before + 1);
    EXPECT_EQ(log->names.back(), "cancel");
    EXPECT_TRUE(list->IsEmpty());
}

TEST_F(IdListTest, Drag_BeginRefusedByFolderOrTarget)
{
    ZEM_REQUIRE_GUI();
    Make();
    Watch();
    // A single-selection tree with a folder selected has no id to drag.
    tree->SetSingleSelection(true);
    const wxTreeItemId folder = tree->GetItemParent(tree->FindItem(Id("id_flow")));
    Drag(folder, OnList(wxPoint(60, 30)));
    EXPECT_TRUE(log->names.empty());
    EXPECT_FALSE(tree->IsDragging());

    Refuser* refuser = new Refuser(frame);
    tree->SetDropTarget(refuser);
    Drag(tree->FindItem(Id("id_flow")), OnList(wxPoint(60, 30)));
    EXPECT_EQ(refuser->begins, 1);
    EXPECT_FALSE(tree->IsDragging());
    EXPECT_TRUE(list->IsEmpty());
}

TEST_F(IdListTest, Drag_CarriesTheIdsSelectedAtBegin)
{
    ZEM_REQUIRE_GUI();
    Make();
    tree->SelectItem(tree->FindItem(Id("id_flow")));
    tree->SelectItem(tree->FindItem(Id("id_press")), wxTreeItemId(), false);
    const wxPoint start = RowPoint(tree, tree->FindItem(Id("id_press")));
    Mouse(tree, wxEVT_LEFT_DOWN, start, true);
    // A plain press on a selected row of a multiple selection keeps one row only.
    tree->SelectItem(tree->FindItem(Id("id_flow")), wxTreeItemId(), false);
    Mouse(tree, wxEVT_MOTION, start + wxPoint(8, 8), true);
    ASSERT_TRUE(tree->IsDragging());
    tree->SelectItem(tree->FindItem(Id("id_level")));
    const wxPoint to = OnList(wxPoint(60, 30));
    Mouse(tree, wxEVT_MOTION, to, true);
    Mouse(tree, wxEVT_LEFT_UP, to, false);
    EXPECT_EQ(list->GetIdTypes(), (std::vector<zemIdType*>{Id("id_flow"), Id("id_press")}));
}

TEST_F(IdListTest, Limits_ExactByteLimitFitsAndOneByteLessRefuses)
{
    ZEM_REQUIRE_GUI();
    Make();
    zemMessageRecorder boxes;
    // Flow rate 8 bytes, Pressure 4, Level 8.
    list->SetMaxBytes(20);
    EXPECT_TRUE(list->ReceiveIds({Id("id_flow"), Id("id_press"), Id("id_level")}));
    EXPECT_EQ(list->GetIdTypes().size(), 3u);
    EXPECT_TRUE(boxes.Boxes().empty());

    list->SetIdTypes({});
    list->SetMaxBytes(19);
    changes = 0;
    EXPECT_TRUE(list->ReceiveIds({Id("id_flow"), Id("id_press"), Id("id_level"), Id("id_temp")}));
    EXPECT_EQ(list->GetIdTypes(), (std::vector<zemIdType*>{Id("id_flow"), Id("id_press")}));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u); // the batch ends at the first refusal
    EXPECT_EQ(boxes.Boxes()[0].message, "The maximum of 19 bytes has been reached. No more variables can be added.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Limit Reached");

    list->SetMaxBytes(-1);
    list->SetMaxItems(3);
    EXPECT_TRUE(list->ReceiveIds({Id("id_level"), Id("id_temp")}));
    EXPECT_EQ(list->GetIdTypes().size(), 3u);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].message, "The maximum of 3 variables has been reached. No more variables can be added.");
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(list->ReceiveIds({Id("id_flow")})); // listed already: no message, no event
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(changes, 2);
}

TEST_F(IdListTest, Delete_SelectedRowsGoWhateverTheSelectionOrder)
{
    ZEM_REQUIRE_GUI();
    Make();
    list->SetIdTypes({Id("id_flow"), Id("id_press"), Id("id_temp"), Id("id_level")});
    // Regression: removing rows in selection order shifted the later rows, so other ids went.
    list->SelectItem(list->GetIdRow(Id("id_level")));
    list->SelectItem(list->GetIdRow(Id("id_press")), wxTreeItemId(), false);
    list->DeleteSelectedIds();
    EXPECT_EQ(list->GetIdTypes(), (std::vector<zemIdType*>{Id("id_flow"), Id("id_temp")}));
    EXPECT_EQ(Rows(list), (std::vector<wxString>{"Flow rate", "Temperature"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list->GetSelectedIndex(), -1);
    list->SelectItem(list->GetIdRow(Id("id_temp")));
    EXPECT_EQ(list->GetSelectedIndex(), 1);
}

TEST_F(IdListTest, Ticks_InsertedIdIsUntickedAndDeleteKeyDeletesNothing)
{
    ZEM_REQUIRE_GUI();
    Make(true);
    list->SetIdReferences({Id("id_flow")->GetReference(), Id("id_press")->GetReference()}, {false, true}, m);
    EXPECT_EQ(list->GetItemImage(list->GetIdRow(Id("id_press"))), 1);
    // Regression: the insertion added no tick, so every later row took its predecessor's tick.
    EXPECT_TRUE(list->InsertId(0, Id("id_level")));
    list->Rebuild();
    EXPECT_EQ(list->GetCheckedMask(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(list->GetItemImage(list->GetIdRow(Id("id_level"))), 0);

    list->SelectItem(list->GetIdRow(Id("id_flow")));
    wxTreeEvent key(wxEVT_TREE_KEY_DOWN, list->GetId());
    wxKeyEvent del(wxEVT_KEY_DOWN);
    del.m_keyCode = WXK_DELETE;
    key.SetKeyEvent(del);
    list->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(list->GetIdTypes().size(), 3u);

    // A click on a row's tick flips it and tells the owner.
    int told = 0;
    frame->Bind(wxEVT_TREE_STATE_IMAGE_CLICK, [&](wxTreeEvent&) { ++told; });
    wxRect rect;
    list->GetBoundingRect(list->GetIdRow(Id("id_flow")), rect);
    wxPoint tickPoint;
    for (int x = rect.x; x < rect.x + 60 && tickPoint == wxPoint(); ++x)
    {
        int flags = 0;
        list->HitTest(wxPoint(x, rect.y + rect.height / 2), flags);
        if (flags & wxTREE_HITTEST_ONITEMICON)
            tickPoint = wxPoint(x, rect.y + rect.height / 2);
    }
    ASSERT_NE(tickPoint, wxPoint());
    Mouse(list, wxEVT_LEFT_DOWN, tickPoint, true);
    EXPECT_EQ(list->GetCheckedMask(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(list->GetItemImage(list->GetIdRow(Id("id_flow"))), 1);
    EXPECT_EQ(told, 1);

    list->SetIdTypes({Id("id_flow")});
    EXPECT_TRUE(list->GetCheckedMask().empty());
    EXPECT_EQ(list->GetItemImage(list->GetIdRow(Id("id_flow"))), 0);
}

TEST_F(IdListTest, ItemMenu_OneRowAndSeveralRows)
{
    ZEM_REQUIRE_GUI();
    Make();
    list->SetIdTypes({Id("id_flow"), Id("id_press")});
    list->SelectItem(list->GetIdRow(Id("id_press")));
    std::unique_ptr<wxMenu> one(list->CreateItemMenu());
    ASSERT_EQ(one->GetMenuItemCount(), 4u);
    wxMenu* info = one->FindItemByPosition(0)->GetSubMenu();
    ASSERT_TRUE(info);
    EXPECT_EQ(static_cast<zemMenuItem*>(one->FindItemByPosition(0))->GetMarkupLabel(), "Pressure");
    EXPECT_EQ(info->GetMenuItemCount(), 7u);
    EXPECT_EQ(static_cast<zemMenuItem*>(info->FindItemByPosition(2))->GetMarkupLabel(), "Units: bar");
    EXPECT_EQ(one->FindItemByPosition(2)->GetId(), zemIDList::ID_DELETE);
    EXPECT_EQ(one->FindItemByPosition(3)->GetId(), zemIDList::ID_CLEAR);

    list->SelectItem(list->GetIdRow(Id("id_flow")), wxTreeItemId(), false);
    std::unique_ptr<wxMenu> two(list->CreateItemMenu());
    EXPECT_EQ(static_cast<zemMenuItem*>(two->FindItemByPosition(0))->GetMarkupLabel(), "Multiple Selection");
    wxMenu* counts = two->FindItemByPosition(0)->GetSubMenu();
    EXPECT_EQ(static_cast<zemMenuItem*>(counts->FindItemByPosition(0))->GetMarkupLabel(), "Count: 2");
    EXPECT_EQ(static_cast<zemMenuItem*>(counts->FindItemByPosition(1))->GetMarkupLabel(), "Size: 12");

    wxCommandEvent clear(wxEVT_MENU, zemIDList::ID_CLEAR);
    list->GetEventHandler()->ProcessEvent(clear);
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(changes, 1);
}

// What used to go wrong: a stored reference was turned into an id and back,
// so an element the dictionary does not register came back as element 0 and
// an id it does not hold as none, and a page only shown changed its block.
TEST_F(IdListTest, References_GivenBackAsGivenAndShownByTheirNumbersThroughMovesAndDeletes)
{
    ZEM_REQUIRE_GUI();
    Make();
    const zemIdReference flow(1, 0), level(5, 0), element(1, 2), unknown(9, 0), other(9, 7);
    list->SetIds({flow, unknown, element, level, other}, m);
    EXPECT_EQ(list->GetIdReferences(), (std::vector<zemIdReference>{flow, unknown, element, level, other}));
    EXPECT_EQ(Rows(list), (std::vector<wxString>{"Flow rate", "ID 9, element 0", "Flow rate (ID 1, element 2)", "Level",
                                                 "ID 9, element 7"}));
    EXPECT_EQ(list->GetIdText(1), "ID 9, element 0");

    // A row deleted: each other row keeps its own numbers.
    list->SelectItem(list->GetIdRow(Id("id_level")));
    list->DeleteSelectedIds();
    EXPECT_EQ(list->GetIdReferences(), (std::vector<zemIdReference>{flow, unknown, element, other}));
    EXPECT_EQ(Rows(list), (std::vector<wxString>{"Flow rate", "ID 9, element 0", "Flow rate (ID 1, element 2)",
                                                 "ID 9, element 7"}));

    // The plain id beside its kept element is a row of its own; listed once.
    EXPECT_EQ(list->AddIdIfNew(Id("id_press"), 4), 1);
    EXPECT_EQ(list->AddIdIfNew(Id("id_flow"), 5), 0);
    // A tick list keeps them the same way.
    auto* ticks =
        new zemIDList(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 200), 0x8804 | 0x2000, true, false, false);
    ticks->SetIdReferences({unknown, element, level}, {true, false, true}, m);
    EXPECT_EQ(ticks->GetIdReferences(), (std::vector<zemIdReference>{unknown, element, level}));
    // Moved below a known id, still its own numbers and its tick.
    ticks->SelectIndex(0);
    ticks->MoveSelectionDown();
    ticks->MoveSelectionDown();
    EXPECT_EQ(ticks->GetIdReferences(), (std::vector<zemIdReference>{element, level, unknown}));
    EXPECT_EQ(ticks->GetCheckedMask(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(Rows(ticks), (std::vector<wxString>{"Flow rate (ID 1, element 2)", "Level", "ID 9, element 0"}));
}

TEST_F(IdListTest, References_KeptOnesStayWhenTheDictionaryChanges)
{
    ZEM_REQUIRE_GUI();
    Make();
    const zemIdReference flow(1, 0), unknown(9, 0), element(1, 2);
    list->SetIds({flow, unknown, element}, m);
    {
        // The dictionary gains the id the kept reference numbers.
        zemIdChangeScope change(&m);
        Add(9, "id_nine", SHOWN);
    }
    EXPECT_EQ(list->GetIdReferences(), (std::vector<zemIdReference>{flow, unknown, element}));
    EXPECT_EQ(list->GetIdTypes()[1], Id("id_nine")) << "the reference names an id now";
}
