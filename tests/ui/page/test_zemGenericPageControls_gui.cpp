/*
 * Drives the controls of a generic page as a user would and checks both what they show and what
 * their ids then hold. The fixture makes a fresh unit and record per test; a test adds ids, and
 * Host builds a page from a function that adds rows bound to them. Values travel from id to
 * control with Extract and back with Store, while some controls write to the id at once. Events
 * are made by hand and sent to the control's own handler, so no real mouse or keyboard is needed.
 */
#include <gtest/gtest.h>
#include <wx/gbsizer.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdLists.h"
#include "report/zemTabPageWnd.h"
#include "zemPageTestSupport.h"

namespace
{
using Page = zemGenericPage;
// An entry's position is the value its item stores. Position 0 gives an item for 0, the -1 leaves
// value 1 without an item, position 2 gives an item for 2, and the closing 0 ends the list. The
// second item therefore stores 2, not 1.
const uint32_t kChoices[] = {1, uint32_t(-1), 2, 0};

// A setup window that records what pages ask of its page tree.
class RecordingSetupWindow : public zemTabPageWnd, public zemSetupWindowCallback
{
public:
    RecordingSetupWindow(zemUnit* unit, wxWindow* parent) : zemTabPageWnd(unit, parent) {}
    zemPageClassInfo* FindPageInfo(uint32_t key) override
    {
        // The key is kept in the order asked and the same answer is given whatever it is, so a
        // test checks the key itself and not the result of a lookup.
        keys.push_back(key);
        return answer;
    }
    void SelectPage(zemPageClassInfo*) override {}
    std::vector<zemPageClassInfo*> GetPageInfos() override { return {}; }
    void RefreshPageTree() override { ++refreshes; }

    std::vector<uint32_t> keys;
    // Null until a test sets it. The window does not own it: the record it points into must
    // outlive the calls.
    zemPageClassInfo* answer = nullptr;
    int refreshes = 0;
};

// Holds the unit, the record and the hosted page that the tests below share. Ids must be added
// before Host, because the build function needs them while the page is being made.
class zemGenericPageControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        t.reset(new zemPageTestUnit());
        record.reset(new zemTestRecord(10));
    }

    // The build function is set before the page is hosted, since hosting runs it; row pointers it
    // assigns are valid once Host returns. The page keeps the function and runs it again on a
    // rebuild, so whatever it captures by reference must still live then.
    zemTestGenericPage* Host(std::function<void(zemTestGenericPage&)> build, bool readOnly = false)
    {
        page = new zemTestGenericPage();
        page->build = std::move(build);
        zemHostPage(page, *t, record->info, readOnly);
        return page;
    }
    // A test that hosts a second page drops the first.
    void DropPage()
    {
        // Nothing is hosted in the first round of a loop, so a null page is a normal case here.
        if (!page)
            return;
        // SetSizer deletes the sizer the frame had, so the next Host begins with a frame that has
        // none. The pointer is cleared below so that a second call does not destroy the same page
        // twice.
        t->frame->SetSizer(nullptr);
        page->Destroy();
        page = nullptr;
    }
    // Gives null if the row's control is of another type, which is why some tests assert on the
    // result before they go on.
    template <class Control> Control* Of(GenericPageRow* row) { return dynamic_cast<Control*>(row->valueControl); }

    // Members are destroyed in reverse order, so the record goes before the unit. The page is a
    // plain pointer because wx deletes a window together with its parent.
    std::unique_ptr<zemPageTestUnit> t;
    std::unique_ptr<zemTestRecord> record;
    zemTestGenericPage* page = nullptr;
};
} // namespace

TEST_F(zemGenericPageControlsTest, NumEdit_NotSetShowsDashesUntilClicked)
{
    zemIdType* x = t->AddId(7101, "id_ctl_x");
    // 1e38 is the stored number that stands for "not set": the field shows dashes for it instead
    // of the number.
    x->GetValue()->SetDouble(1e38);
    GenericPageRow* row = nullptr;
    Host([&](zemTestGenericPage& p) { row = p.AddNumEdit(0, 0, x, "", "", 7, 0, 100, "%.14g"); });
    auto* field = Of<Page::zemGenericNumEdit>(row);
    EXPECT_EQ(field->GetText(), "--------");
    EXPECT_TRUE(field->IsInvalid());
    // 1e38 lies far outside the limits 0 to 100, yet the page is valid: "not set" is exempt from
    // the range check. Store must then leave 1e38 in place and not try to read the dashes as a
    // number.
    EXPECT_TRUE(page->Validate());
    EXPECT_DOUBLE_EQ(page->GetValue(x), 1e38);
    page->Store();
    EXPECT_DOUBLE_EQ(x->GetValue()->GetDouble(), 1e38);

    // The click alone turns the dashes into 0 and writes 0 to the id; no Store comes between the
    // click and the last check.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(field->IsInvalid());
    EXPECT_EQ(field->GetText(), "0");
    EXPECT_DOUBLE_EQ(x->GetValue()->GetDouble(), 0);
}

// Regression: a field stored the number its format showed, so opening and
// leaving a page rounded every value the format shortens.
TEST_F(zemGenericPageControlsTest, NumEdit_AFieldNotTypedInStoresTheNumberExactly)
{
    zemIdType* x = t->AddId(7104, "id_ctl_rounded");
    // 0.125 is exact in binary and lies halfway between two texts of two decimals, so "%.2f" shows
    // 0.12. Storing that text would give 0.12, and the exact comparison below would catch it.
    x->GetValue()->SetDouble(0.125);
    GenericPageRow* row = nullptr;
    Host(
        [&](zemTestGenericPage& p) { row = p.AddNumEdit(0, 0, x, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.2f"); });
    auto* field = Of<Page::zemGenericNumEdit>(row);
    EXPECT_EQ(field->GetText(), "0.12");
    EXPECT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(x->GetValue()->GetDouble(), 0.125);
    // SetValue sends a text event, as typing does, and so marks the field as edited; from here
    // Store takes the number from the text.
    field->SetValue("0.5");
    page->Store();
    EXPECT_EQ(x->GetValue()->GetDouble(), 0.5);
}

TEST_F(zemGenericPageControlsTest, NumEdit_InvalidateThenSetToDefaultRestoresTheValue)
{
    // The 0x2 lets the user make this id "not set". The plain id below lacks it, and the two menus
    // differ for that reason.
    zemIdType* settable = t->AddId(7102, "id_ctl_settable", ZEM_TYPE_DOUBLE, true, nullptr, 0x2);
    zemIdType* plain = t->AddId(7103, "id_ctl_plain");
    settable->GetValue()->SetDouble(12.5);
    GenericPageRow *a = nullptr, *b = nullptr;
    Host([&](zemTestGenericPage& p) {
        a = p.AddNumEdit(0, 0, settable, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
        b = p.AddNumEdit(0, 1, plain, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
    });
    auto* field = Of<Page::zemGenericNumEdit>(a);
    // The entry that makes the id "not set" comes first where it is allowed. The plain id has the
    // eight ordinary edit entries, starting with undo.
    EXPECT_EQ(field->GetMenuEntries().front().first, int(Page::zemGenericNumEdit::ID_INVALIDATE));
    EXPECT_EQ(Of<Page::zemGenericNumEdit>(b)->GetMenuEntries().front().first, int(wxID_UNDO));
    EXPECT_EQ(Of<Page::zemGenericNumEdit>(b)->GetMenuEntries().size(), 8u);

    wxCommandEvent command;
    field->OnInvalidate(command);
    EXPECT_DOUBLE_EQ(settable->GetValue()->GetDouble(), 1e38);
    EXPECT_EQ(field->GetText(), "--------");
    // While the field shows dashes there is no text to edit, so the menu shrinks to the one entry
    // that leads back.
    ASSERT_EQ(field->GetMenuEntries().size(), 1u);
    EXPECT_EQ(field->GetMenuEntries()[0].second, "Set to default");
    // The "default" is the value the field held before it was made "not set", here 12.5, and not a
    // fixed number. It goes back to both the text and the id.
    field->OnSetToDefault(command);
    EXPECT_EQ(field->GetText(), "12.5");
    EXPECT_DOUBLE_EQ(settable->GetValue()->GetDouble(), 12.5);
}

TEST_F(zemGenericPageControlsTest, NumEdit_LightCyanWheneverTheIdMayBeNotSet)
{
    // An id the user may set "not set" (edit word bit 0x2) is painted light
    // cyan whatever it holds, unless its text is a wrong number; other ids
    // keep the default colour. This test pinned cyan only while "not set"
    // before.
    zemIdType* settable = t->AddId(7106, "id_ctl_cyan", ZEM_TYPE_DOUBLE, true, nullptr, 0x2);
    zemIdType* unset = t->AddId(7107, "id_ctl_unset", ZEM_TYPE_DOUBLE, true, nullptr, 0x2);
    zemIdType* plainId = t->AddId(7110, "id_ctl_plain_colour");
    settable->GetValue()->SetDouble(3);
    unset->GetValue()->SetDouble(1e38);
    plainId->GetValue()->SetDouble(3);
    GenericPageRow *a = nullptr, *b = nullptr, *c = nullptr;
    Host([&](zemTestGenericPage& p) {
        a = p.AddNumEdit(0, 0, settable, "", "", 7, 0, 10, "%.14g");
        b = p.AddNumEdit(0, 1, unset, "", "", 7, 0, 10, "%.14g");
        c = p.AddNumEdit(0, 2, plainId, "", "", 7, 0, 10, "%.14g");
    });
    // The frame must be on screen, as a hidden window is not painted.
    t->frame->Show();
    auto* field = Of<Page::zemGenericNumEdit>(a);
    auto* notSet = Of<Page::zemGenericNumEdit>(b);
    auto* plain = Of<Page::zemGenericNumEdit>(c);
    // Forces a repaint and lets waiting events run before the colour is read, so a colour chosen
    // during painting counts as well.
    auto painted = [&](Page::zemGenericNumEdit* edit) {
        edit->Refresh();
        edit->Update();
        wxYield();
        return edit->GetBackgroundColour();
    };
    const wxColour cyan = Page::zemGenericNumEdit::INVALID_COLOUR, red = Page::zemGenericNumEdit::WRONG_COLOUR;
    EXPECT_EQ(painted(field), cyan);
    EXPECT_EQ(painted(notSet), cyan);
    EXPECT_NE(painted(plain), cyan);
    wxCommandEvent command;
    // Going to "not set" and back must not change the colour, since it depends on what the id
    // allows and not on what it holds.
    field->OnInvalidate(command);
    EXPECT_EQ(painted(field), cyan);
    field->OnSetToDefault(command);
    EXPECT_EQ(painted(field), cyan);
    // 11 is above the limit 10, and red for a wrong number wins over cyan. 4 is back in range, so
    // cyan returns.
    field->SetValue("11");
    EXPECT_EQ(painted(field), red);
    field->SetValue("4");
    EXPECT_EQ(painted(field), cyan);
    // The same two numbers in an id that cannot be "not set": red for 11, then neither of the two
    // colours for 4.
    plain->SetValue("11");
    EXPECT_EQ(painted(plain), red);
    plain->SetValue("4");
    EXPECT_NE(painted(plain), cyan);
    EXPECT_NE(painted(plain), red);
}

TEST_F(zemGenericPageControlsTest, NumEdit_AReloadColoursTheFieldByTheValueItLoads)
{
    zemIdType* x = t->AddId(7108, "id_ctl_loaded", ZEM_TYPE_DOUBLE, true, nullptr, 0x2);
    x->GetValue()->SetDouble(5);
    GenericPageRow* row = nullptr;
    Host([&](zemTestGenericPage& p) { row = p.AddNumEdit(0, 0, x, "", "", 7, 0, 10, "%.14g"); });
    auto* field = Of<Page::zemGenericNumEdit>(row);
    const wxColour red = Page::zemGenericNumEdit::WRONG_COLOUR, cyan = Page::zemGenericNumEdit::INVALID_COLOUR;
    struct Case
    {
        double stored;
        const char* shown;
        wxColour colour;
    };
    // Each load starts from the colour the one before left.
    // The id may be set "not set": a right number is light cyan too.
    const Case cases[] = {{11, "11", red},  {1e38, "--------", cyan}, {4.5, "4.5", cyan},  {-0.25, "-0.25", red},
                          {10, "10", cyan}, {1e38, "--------", cyan}, {12.5, "12.5", red}, {0, "0", cyan}};
    // The limits themselves are right numbers, so 10 and 0 are cyan, while 11 and 12.5 lie above
    // 10 and -0.25 lies below 0. The order switches between red and cyan in both directions, so a
    // colour left over from the previous load would show.
    for (const Case& c : cases)
    {
        // Writing to the id does not touch the field. Extract is what loads the number, and it
        // must set text, colour and the "not set" state together.
        x->GetValue()->SetDouble(c.stored);
        page->Extract();
        EXPECT_EQ(field->GetText(), c.shown) << c.stored;
        EXPECT_EQ(field->GetBackgroundColour(), c.colour) << c.stored;
        EXPECT_EQ(field->IsInvalid(), c.stored == 1e38) << c.stored;
    }
}

TEST_F(zemGenericPageControlsTest, ComboBox_ChoicesWithGapsAndGivenItems)
{
    zemIdType* c = t->AddId(7104, "id_ctl_choice", ZEM_TYPE_ULONG, true, kChoices);
    zemIdType* d = t->AddId(7105, "id_ctl_items", ZEM_TYPE_ULONG);
    c->GetValue()->SetInt(1);
    d->GetValue()->SetInt(20);
    // Read in pairs, the second number being the value stored: {1, 10} and {2, 20} give two items,
    // the pair that starts with -1 gives none, and a 0 in first place ends the list. The stored 20
    // is therefore item 1.
    static const int32_t items[] = {1, 10, -1, 0, 2, 20, 0};
    GenericPageRow *rc = nullptr, *rd = nullptr;
    Host([&](zemTestGenericPage& p) {
        rc = p.AddComboBox(0, 0, c, "", 6, 2, nullptr, wxID_ANY);
        rd = p.AddComboBox(0, 1, d, "", 6, 2, items, wxID_ANY);
    });
    auto* combo = Of<Page::zemGenericComboBox>(rc);
    // Value 1 has no item: it is shown as an entry of its own and stored as it is.
    ASSERT_EQ(combo->GetCount(), 3u);
    // The value an item stores travels as its client data, because position and value differ once
    // there is a gap: item 1 stores 2. The extra entry for the value 1 comes after the regular
    // items, at position 2.
    EXPECT_EQ(intptr_t(combo->GetClientData(0)), 0);
    EXPECT_EQ(intptr_t(combo->GetClientData(1)), 2);
    EXPECT_EQ(combo->GetSelection(), 2);
    EXPECT_EQ(combo->GetText(), "1");
    page->Store();
    EXPECT_EQ(c->GetValue()->GetInt(), 1);
    // Loading again must reuse the extra entry; adding another one would make the count 4.
    page->Extract();
    EXPECT_EQ(combo->GetCount(), 3u);
    EXPECT_EQ(combo->GetSelection(), 2);

    auto* given = Of<Page::zemGenericComboBox>(rd);
    ASSERT_EQ(given->GetCount(), 2u);
    EXPECT_EQ(given->GetSelection(), 1);
    EXPECT_DOUBLE_EQ(page->GetValue(d), 20);
}

TEST_F(zemGenericPageControlsTest, Checkbox_OtherValuesShowUncheckedAndAClickStores)
{
    zemIdType* f = t->AddId(7106, "id_ctl_flag", ZEM_TYPE_ULONG);
    zemIdType* z = t->AddId(7107, "id_ctl_z");
    // 2 is neither the ticked value 1 nor the unticked value 0, so the box is drawn empty.
    f->GetValue()->SetUInt(2);
    GenericPageRow *box = nullptr, *dependent = nullptr;
    Host([&](zemTestGenericPage& p) {
        box = p.AddCheckbox(0, 0, f, "", 4, 1, 0);
        dependent =
            p.AddEnableCondition(p.AddNumEdit(0, 1, z, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g"), f, 1, 1, 0);
    });
    auto* check = Of<Page::zemGenericCheckbox>(box);
    // The qualified name calls the base class's GetValue, so this checks the tick as drawn.
    EXPECT_FALSE(check->zemHtmlCheckbox::GetValue());
    EXPECT_EQ(check->GetText(), "[ ]");
    // The row is enabled only while the flag equals 1, and 2 does not.
    EXPECT_FALSE(dependent->valueControl->IsEnabled());
    // ChangeValue sends no text event, so 33 stands in the field while the id knows nothing of it.
    // If the click loaded the row again, this text would be lost.
    Of<wxTextCtrl>(dependent)->ChangeValue("33");

    // The release of the button is what ticks the box, and the id gets 1 at once, without a Store.
    wxMouseEvent click(wxEVT_LEFT_UP);
    click.SetEventObject(check);
    check->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(f->GetValue()->GetUInt(), 1u);
    // The dependent row is enabled; its value is not read again.
    EXPECT_TRUE(dependent->valueControl->IsEnabled());
    EXPECT_EQ(Of<wxTextCtrl>(dependent)->GetValue(), "33");
}

TEST_F(zemGenericPageControlsTest, Conditions_ARowEnabledOrDisabledIsDrawnAgain)
{
    zemIdType* f = t->AddId(7111, "id_ctl_switch", ZEM_TYPE_ULONG);
    zemIdType* z = t->AddId(7112, "id_ctl_switched");
    f->GetValue()->SetUInt(0);
    GenericPageRow* row = nullptr;
    Host([&](zemTestGenericPage& p) {
        row = p.AddEnableCondition(
            p.AddNumEdit(0, 0, z, "Switched:", "bar", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g"), f, 1, 1, 0);
    });
    // Both labels exist because the row was given a caption and a units text; the loop below needs
    // the two of them.
    ASSERT_NE(row->firstWindow, nullptr);
    ASSERT_NE(row->unitsWindow, nullptr);
    t->frame->Show();
    // Lets the first showing be painted before the counting handlers are bound.
    wxYield();
    int painted = 0;
    for (wxWindow* label : {row->firstWindow, row->unitsWindow})
        label->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& e) {
            ++painted;
            // Skip hands the event on to the label's own paint handler; without it the label would
            // not be drawn.
            e.Skip();
        });
    // The labels draw greyed text themselves: a new state must reach the screen.
    for (uint32_t on : {1u, 0u})
    {
        painted = 0;
        // Changing the flag through the page makes it check the conditions that depend on it.
        // Expected are two paints per change, one for the caption and one for the units.
        page->SetValue(f, on);
        EXPECT_EQ(row->firstWindow->IsEnabled(), on == 1);
        wxYield();
        row->firstWindow->Update(); // paints what waits to be painted, nothing else
        row->unitsWindow->Update();
        EXPECT_EQ(painted, 2) << on;
    }
}

TEST_F(zemGenericPageControlsTest, Conditions_AllAndAnyListsOnOneRow)
{
    zemIdType* a = t->AddId(7108, "id_ctl_a");
    zemIdType* b = t->AddId(7109, "id_ctl_b");
    zemIdType* z = t->AddId(7110, "id_ctl_target");
    GenericPageRow *all = nullptr, *any = nullptr, *hidden = nullptr;
    Host([&](zemTestGenericPage& p) {
        all = p.AddNumEdit(0, 0, z, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
        // The fourth argument chooses how a row's conditions combine: with 1 they must all hold,
        // with 2 one is enough. The second id is reached by name here and by key below, where the
        // key carries the id number 7109 in its upper 16 bits.
        p.AddDisableConditionByName(p.AddDisableCondition(all, a, 1, 1, 0), "id_ctl_b", 1, 1, 0);
        any = p.AddLabel(0, 1, z, 1, 4, "");
        p.AddDisableConditionByKey(p.AddDisableCondition(any, a, 1, 2, 0), 7109u << 16, 1, 2, 0);
        hidden = p.AddHideCondition(p.AddLabel(0, 2, z, 1, 4, ""), a, 0, 1, 2);
        // A mode other than 1 or 2 keeps no condition.
        p.AddHideCondition(p.AddLabel(0, 3, z, 1, 4, ""), a, 0, 3, 0);
    });
    struct Case
    {
        double a, b;
        bool allDisabled, anyDisabled;
    };
    // With a = 1 and b = 0 the "all" row stays enabled while the "any" row is disabled; only a = b
    // = 1 disables both.
    const Case cases[] = {{0, 0, false, false}, {1, 0, false, true}, {0, 1, false, true}, {1, 1, true, true}};
    for (const Case& c : cases)
    {
        // b is written directly, which refreshes nothing, so it must come before the SetValue on a
        // that evaluates both conditions.
        b->GetValue()->SetDouble(c.b);
        page->SetValue(a, c.a); // refreshes the rows that depend on a
        EXPECT_EQ(!all->valueControl->IsEnabled(), c.allDisabled) << c.a << c.b;
        EXPECT_EQ(!any->unitsWindow->IsEnabled(), c.anyDisabled) << c.a << c.b;
        EXPECT_EQ(!hidden->unitsWindow->IsShown(), c.a > 0) << c.a;
    }
    EXPECT_TRUE(page->GetRows().back()->unitsWindow->IsShown());
    const size_t rows = page->GetRows().size();
    // An id that cannot be found, by key or by name, gives null and adds no row, so the row count
    // stays the same.
    EXPECT_EQ(page->AddNumEditByKey(0, 9, 9999u << 16, "", "", 7, 0, 0, "%g"), nullptr);
    EXPECT_EQ(page->AddNumEditByName(0, 9, "no_such_id", "", "", 7, 0, 0, "%g"), nullptr);
    EXPECT_EQ(page->GetRows().size(), rows);
}

TEST_F(zemGenericPageControlsTest, RolldownPanel_BoundStateAndRevealOfAFieldInside)
{
    zemIdType* state = t->AddId(7111, "id_ctl_state", ZEM_TYPE_ULONG);
    zemIdType* inside = t->AddId(7112, "id_ctl_inside");
    zemIdType* onTab = t->AddId(7113, "id_ctl_on_tab");
    state->GetValue()->SetUInt(1);
    GenericPageRow *panel = nullptr, *field = nullptr, *tabPanel = nullptr, *tabField = nullptr;
    Host([&](zemTestGenericPage& p) {
        panel = p.AddRolldownPanel(0, 0, 3, 1, "", state, 1, 0, 4);
        // Opened before the first panel is ended, so it sits inside it. Rows go to the innermost
        // open container, where the cell positions start again at 0, 0, and each panel needs its
        // own EndRolldownPanel.
        p.AddRolldownPanelByName(0, 0, 3, 1, "Inner", "", 1, 0, 4);
        field = p.AddNumEdit(0, 0, inside, "", "", 7, 0, 10, "%.14g");
        p.EndRolldownPanel();
        p.EndRolldownPanel();
        p.AddTabs(0, 1, 3, 1, 4);
        p.CreateTabPage("One");
        p.EndTabPage();
        p.CreateTabPage("Two");
        tabPanel = p.AddRolldownPanelByName(0, 0, 3, 1, "On tab", "", 1, 0, 4);
        tabField = p.AddNumEdit(0, 0, onTab, "", "", 7, 0, 10, "%.14g");
        p.EndRolldownPanel();
        p.EndTabPage();
        p.EndTabs();
    });
    auto* bound = Of<Page::zemGenericRolldownPanel>(panel);
    // The bound id holds 1, the value for open, so the panel starts expanded. A toggle writes 0 or
    // 1 back to the id at once.
    EXPECT_TRUE(bound->IsExpanded());
    wxCommandEvent toggle;
    bound->OnToggle(toggle);
    EXPECT_FALSE(bound->IsExpanded());
    EXPECT_EQ(state->GetValue()->GetUInt(), 0u);
    bound->OnToggle(toggle);
    EXPECT_EQ(state->GetValue()->GetUInt(), 1u);

    // Collects the messages a failed Validate would show, so that no box waits for a user.
    zemMessageRecorder boxes;
    Of<wxTextCtrl>(field)->ChangeValue("11");
    // The panel is three levels above the field in the window tree. A change in how panels nest
    // their windows makes the cast give null, and the assert below reports it.
    auto* inner =
        dynamic_cast<Page::zemGenericRolldownPanel*>(field->valueControl->GetParent()->GetParent()->GetParent());
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->IsExpanded());
    // 11 is above the limit 10. The failed check opens the collapsed panel so that the user can
    // see the field it complains about.
    EXPECT_FALSE(page->Validate());
    EXPECT_TRUE(inner->IsExpanded());
    // The first field must be right again, or the next Validate would stop here and not get to the
    // field on the tab.
    Of<wxTextCtrl>(field)->ChangeValue("1");

    // Inside a tab page the tab is selected and the panel stays as it was.
    Of<wxTextCtrl>(tabField)->ChangeValue("11");
    EXPECT_FALSE(page->Validate());
    // Rows are kept in the order they were added: the two panels are 0 and 1, the first field is 2
    // and the tabs are 3.
    auto* tabs = dynamic_cast<wxNotebook*>(page->GetRows()[3]->valueControl);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetSelection(), 1);
    EXPECT_FALSE(Of<Page::zemGenericRolldownPanel>(tabPanel)->IsExpanded());
    // One message for each of the two failed checks.
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(zemGenericPageControlsTest, Rebuild_ARebuildIdStoresAndBuildsThePageAgain)
{
    zemIdType* mode = t->AddId(7114, "id_ctl_mode", ZEM_TYPE_ULONG);
    zemIdType* x = t->AddId(7115, "id_ctl_value");
    zemIdType* extra = t->AddId(7116, "id_ctl_extra");
    Host([&](zemTestGenericPage& p) {
        // A change of an id named here makes the page build itself again. The build function then
        // reads the new mode and adds a second row when it is 1.
        p.RebuildIds() = {mode};
        p.AddNumEdit(0, 0, x, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
        if (mode->GetValue()->GetUInt() == 1)
            p.AddNumEdit(0, 1, extra, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
    });
    ASSERT_EQ(page->GetRows().size(), 1u);
    // The 8 exists only as text, since ChangeValue sends no event. It survives because the page
    // stores its fields before it drops them, and the new field loads 8 from the id.
    Of<wxTextCtrl>(page->GetRows()[0])->ChangeValue("8");
    page->SetValue(mode, 1);
    ASSERT_EQ(page->GetRows().size(), 2u);
    EXPECT_DOUBLE_EQ(x->GetValue()->GetDouble(), 8);
    EXPECT_EQ(Of<wxTextCtrl>(page->GetRows()[0])->GetValue(), "8");
}

TEST_F(zemGenericPageControlsTest, Rebuild_FromTheChoiceListsOwnSelectionEvent)
{
    // Regression: the rebuild deleted the choice list inside its own selection event, and the event went on reading it.
    zemIdType* mode = t->AddId(7120, "id_ctl_rb_choice", ZEM_TYPE_ULONG, true, kChoices);
    zemIdType* x = t->AddId(7121, "id_ctl_rb_value");
    GenericPageRow* row = nullptr;
    Host([&](zemTestGenericPage& p) {
        p.RebuildIds() = {mode};
        // Assigned again when the page is rebuilt, so afterwards the row points at the new list
        // while the local combo variable still holds the old one.
        row = p.AddComboBox(0, 0, mode, "", 6, 2, nullptr, wxID_ANY);
        if (mode->GetValue()->GetInt() == 2)
            p.AddNumEdit(0, 1, x, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
    });
    auto* combo = Of<Page::zemGenericComboBox>(row);
    ASSERT_NE(combo, nullptr);
    // A weak reference turns null when its window is deleted, so the test can ask about the old
    // list without touching freed memory.
    wxWeakRef<wxWindow> old(combo);
    // SetSelection sends no event, so the one a user's pick would cause is made by hand. Item 1
    // stores 2, because value 1 has no item in the choices.
    combo->SetSelection(1);
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(1);
    combo->GetEventHandler()->ProcessEvent(event);
    ASSERT_EQ(page->GetRows().size(), 2u);
    EXPECT_EQ(mode->GetValue()->GetInt(), 2);
    EXPECT_TRUE(old && !old->IsShownOnScreen()) << "the old list waits, hidden, until its event is over";
    EXPECT_NE(row->valueControl, combo);
    // The deletion was put off until the event had ended; these rounds of event handling give it
    // the chance to run.
    for (int i = 0; i < 3; ++i)
        wxYield();
    EXPECT_FALSE(old) << "and then goes";
    EXPECT_TRUE(row->valueControl->IsShown());
}

TEST_F(zemGenericPageControlsTest, SetPageState_AddressesThePageOfTheSameStream)
{
    zemTestRecord streamPage((2 << 24) | 5);
    zemTestRecord target((2 << 24) | 28);
    RecordingSetupWindow window(t->unit, t->frame);
    window.answer = target.info;
    // Replaces the record from SetUp and must come before Host, which gives the record's info to
    // the page.
    record.reset(new zemTestRecord((2 << 24) | 5));
    Host([](zemTestGenericPage&) {});
    // No setup window is registered with the unit yet, so there is nobody to ask and no key is
    // recorded.
    page->SetPageState(28, false); // before the window exists: nothing
    EXPECT_TRUE(window.keys.empty());
    t->unit->SetSetupWindow(&window);
    target.info->Apply();
    page->SetPageState(28, false);
    ASSERT_EQ(window.keys.size(), 1u);
    // The caller gives only the page number 28. The page adds the upper byte of its own record, 2,
    // which makes the key (2 << 24) | 28 and not plain 28.
    EXPECT_EQ(window.keys[0], uint32_t((2 << 24) | 28));
    target.info->Apply();
    EXPECT_FALSE(target.info->IsChecked());
    page->RefreshPageTree();
    EXPECT_EQ(window.refreshes, 1);
    // The window is local and is gone before the unit is, so the unit must not keep a pointer to
    // it.
    t->unit->SetSetupWindow(nullptr);
}

TEST_F(zemGenericPageControlsTest, TextEdit_WritesThroughWhileTypingUnlessReadOnly)
{
    zemIdType* s = t->AddId(7117, "id_ctl_text", ZEM_TYPE_STRING, false);
    for (bool readOnly : {false, true})
    {
        char16_t empty[ZEM_ID_STRING_UNITS] = {};
        s->GetValue()->SetString(empty);
        GenericPageRow* row = nullptr;
        DropPage();
        Host([&](zemTestGenericPage& p) { row = p.AddTextEdit(0, 0, s, "", "", 7, 0, 0, "%ls"); }, readOnly);
        auto* field = Of<wxTextCtrl>(row);
        // Typing is written through while the field has the focus. Where the display gives none,
        // the test is skipped and not failed.
        field->SetFocus();
        wxYield();
        if (!field->HasFocus())
            GTEST_SKIP() << "the display gives no focus";
        // Hosting may count changes of its own, so the number is taken just before the text is set
        // and only the increase is compared.
        const int before = page->valueChanged;
        field->SetValue("abc");
        char16_t text[ZEM_ID_STRING_UNITS];
        s->GetValue()->GetString(text);
        // The read-only round shows "abc" in the field but must leave the id as it was and report
        // no change.
        EXPECT_EQ(std::u16string(text), readOnly ? u"" : u"abc") << readOnly;
        EXPECT_EQ(page->valueChanged > before, !readOnly);
    }
}

TEST_F(zemGenericPageControlsTest, Rebuild_ReadOnlyPageStoresNothingAndKeepsItsBanner)
{
    zemIdType* mode = t->AddId(7118, "id_ctl_ro_mode", ZEM_TYPE_ULONG);
    zemIdType* x = t->AddId(7119, "id_ctl_ro_value");
    x->GetValue()->SetDouble(3);
    Host(
        [&](zemTestGenericPage& p) {
            p.RebuildIds() = {mode};
            p.AddNumEdit(0, 0, x, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
        },
        true);
    // The same steps as on a writable page, where the rebuild would store the 8. Here the id must
    // still hold 3, and the banner must be there again after the rebuild.
    Of<wxTextCtrl>(page->GetRows()[0])->ChangeValue("8");
    page->SetValue(mode, 1);
    EXPECT_DOUBLE_EQ(x->GetValue()->GetDouble(), 3);
    ASSERT_NE(page->GetReadOnlyBanner(), nullptr);
    EXPECT_TRUE(page->GetReadOnlyBanner()->IsShown());
}

TEST_F(zemGenericPageControlsTest, Layout_TitleSpanWidensTheGridAndPicturesKeepTheirSize)
{
    wxBitmap picture(24, 16);
    GenericPageRow *title = nullptr, *fixed = nullptr, *wide = nullptr;
    Host([&](zemTestGenericPage& p) {
        // A title that spans three columns makes the grid at least three columns wide but takes up
        // a single cell itself, so its text does not push the columns apart.
        title = p.AddTitle(0, 0, "<b>Title</b>", 3, 4);
        fixed = p.AddBitmap(1, 1, picture, 1, 1, 4);
        wide = p.AddBitmap(2, 2, picture, 1, 1, 4 | Page::FLAG_STRETCH_WIDTH);
    });
    auto* grid = dynamic_cast<wxGridBagSizer*>(title->firstWindow->GetParent()->GetSizer());
    ASSERT_NE(grid, nullptr);
    EXPECT_GE(grid->GetCols(), 3);
    EXPECT_EQ(grid->GetItemSpan(title->firstWindow), wxGBSpan(1, 1));
    EXPECT_TRUE(fixed->flags & Page::FLAG_PICTURE);
    // Without the stretch flag the picture's column and row take no share of spare room; with it,
    // column 2 grows.
    EXPECT_FALSE(grid->IsColGrowable(1));
    EXPECT_FALSE(grid->IsRowGrowable(1));
    EXPECT_TRUE(grid->IsColGrowable(2));
    // Makes the frame wider so that there is spare room to hand out; the fixed picture stays 24 by
    // 16 and the other one takes the growth.
    t->frame->SetSize(900, 500);
    page->Layout();
    EXPECT_EQ(fixed->firstWindow->GetSize(), wxSize(24, 16));
    EXPECT_GT(wide->firstWindow->GetSize().x, 24);
    wxYield();
    // Stretching the window is not enough: the bitmap it draws must have been scaled to the same
    // width.
    EXPECT_EQ(dynamic_cast<zemStaticBitmap*>(wide->firstWindow)->GetShownBitmap().GetWidth(),
              wide->firstWindow->GetClientSize().x);
}

TEST_F(zemGenericPageControlsTest, ComboBox_UnitSelectionStoresItsDependantsUnlessReadOnly)
{
    // Static, so that the definitions can point at them for as long as the ids exist and the
    // functions below can use them without a capture. The rule names id 7120, the selector, and
    // {0, 0} ends the list.
    static const uint32_t units[] = {1, 2, 0};
    static const zemUnitRule rules[] = {{1, 7120}, {0, 0}};
    zemIdType* selector = t->AddIdWith(7120, "id_ctl_unit", [](zemIdDefinition& d) {
        d.type = ZEM_TYPE_ULONG;
        d.elementSize = zemIdTypeSize(ZEM_TYPE_ULONG);
        d.displayFormat = 14;
        d.choiceTexts = units;
        d.flagsLow |= 0x1000000;
    });
    zemIdType* follows = t->AddIdWith(7121, "id_ctl_follows", [](zemIdDefinition& d) { d.unitRules = rules; });
    zemIdType* keeps = t->AddIdWith(7122, "id_ctl_keeps", [](zemIdDefinition& d) {
        d.unitRules = rules;
        d.flagsLow |= 0x80000000u;
    });
    zemIdType* other = t->AddId(7123, "id_ctl_other");
    for (bool readOnly : {false, true})
    {
        // The first round changes these ids, so they are set again for the read-only round to
        // start from the same values.
        follows->GetValue()->SetDouble(1);
        keeps->GetValue()->SetDouble(2);
        other->GetValue()->SetDouble(3);
        selector->GetValue()->SetInt(0);
        DropPage();
        GenericPageRow *combo = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
        Host(
            [&](zemTestGenericPage& p) {
                combo = p.AddComboBox(0, 0, selector, "", 6, 2, nullptr, wxID_ANY);
                a = p.AddNumEdit(0, 1, follows, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
                b = p.AddNumEdit(0, 2, keeps, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
                c = p.AddNumEdit(0, 3, other, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
            },
            readOnly);
        auto* choice = Of<Page::zemGenericComboBox>(combo);
        // Found through the rules: two ids name 7120 in theirs, the last one has no rule and is
        // left out.
        EXPECT_EQ(choice->GetUnitDependentIds(), (std::vector<zemIdType*>{follows, keeps})) << readOnly;
        // The three texts differ from the stored numbers and no event tells the page, so what the
        // ids hold afterwards was written by the unit selection.
        Of<wxTextCtrl>(a)->ChangeValue("12");
        Of<wxTextCtrl>(b)->ChangeValue("13");
        Of<wxTextCtrl>(c)->ChangeValue("14");
        choice->SetSelection(1);
        wxCommandEvent selected(wxEVT_COMBOBOX, choice->GetId());
        selected.SetEventObject(choice);
        choice->GetEventHandler()->ProcessEvent(selected);
        // The ids whose unit it selects hold what the screen shows; others wait for the page to store.
        EXPECT_DOUBLE_EQ(follows->GetValue()->GetDouble(), readOnly ? 1 : 12) << readOnly;
        EXPECT_DOUBLE_EQ(keeps->GetValue()->GetDouble(), readOnly ? 2 : 13) << readOnly;
        EXPECT_DOUBLE_EQ(other->GetValue()->GetDouble(), 3) << readOnly;
        EXPECT_EQ(selector->GetValue()->GetInt(), readOnly ? 0 : 1) << readOnly;
    }
}

// Where every window of a page sits, in window-tree order.
void CollectPlacement(wxWindow* window, std::vector<wxRect>& out)
{
    for (wxWindow* child : window->GetChildren())
    {
        // A hidden window gives an empty rectangle: it keeps its place in the list, so two lists
        // can be compared entry by entry, but its old position does not count.
        out.push_back(child->IsShown() ? child->GetRect() : wxRect());
        CollectPlacement(child, out);
    }
}

TEST_F(zemGenericPageControlsTest, Layout_AUnitChangeAroundOpenPanelsShowsEveryDependantAsAWholeLayoutPlacesIt)
{
    t->unit->NewOffline(zemVersionNumber(0x00090000, 0));
    zemFCIdManager& ids = *t->unit->GetIdManager();
    zemIdType* unit = ids.FindById(1162, 0); // pressure unit
    zemIdType* atmos = ids.FindById(1164, 0);
    zemIdFilter filter;
    filter.includeLow = 1;
    zemIdType* deeper = nullptr;
    // Takes the first id after the atmospheric one that depends on the unit, to have a second
    // dependant for the inner panel. The test stops if there is none.
    for (zemIdType* id : ids.GetIdLists().GetUnitDependants(filter, unit))
        if (id != atmos && !deeper)
            deeper = id;
    ASSERT_NE(deeper, nullptr);
    unit->GetValue()->SetUShort(0);
    atmos->GetValue()->SetDouble(1.01325);
    deeper->GetValue()->SetDouble(2.5);
    GenericPageRow *choice = nullptr, *outer = nullptr, *inner = nullptr, *after = nullptr, *a = nullptr, *d = nullptr;
    Host([&](zemTestGenericPage& p) {
        outer = p.AddRolldownPanelByName(0, 0, 3, 1, "Outer", "", 1, 0, 4);
        choice = p.AddComboBox(0, 0, unit, "", 6, 1, nullptr, wxID_ANY);
        p.AddComboBox(2, 0, ids.FindById(1163, 0), "", 4, 1, nullptr, wxID_ANY); // wider than any unit
        a = p.AddNumEdit(0, 1, atmos, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
        // Placed as it was when the unit's text changes beside it, laid out again when its own does.
        inner = p.AddRolldownPanelByName(0, 2, 3, 1, "Inner", "", 1, 0, 4);
        d = p.AddNumEdit(0, 0, deeper, "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
        p.EndRolldownPanel();
        p.EndRolldownPanel();
        after = p.AddRolldownPanelByName(0, 1, 3, 1, "After", "", 1, 0, 4);
        p.AddNumEdit(0, 0, ids.FindById(1154, 0), "", "", 7, Page::NO_LIMIT, Page::NO_LIMIT, "%.14g");
        p.EndRolldownPanel();
    });
    // The panels are opened so that the rows inside take part in the layout; the two Layout calls
    // then give a complete starting point.
    for (GenericPageRow* panel : {outer, inner, after})
        Of<Page::zemGenericRolldownPanel>(panel)->Expand();
    t->frame->Layout();
    page->Layout();
    // Every pressure unit (texts wider and narrower), then back.
    for (int item : {1, 2, 3, 4, 5, 0, 2})
    {
        // SetSelection sends no event, so the selection event follows by hand. It converts the
        // dependants and changes their unit texts, and with them the widths on the page.
        auto* list = Of<Page::zemGenericComboBox>(choice);
        list->SetSelection(item);
        wxCommandEvent selected(wxEVT_COMBOBOX, list->GetId());
        selected.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(selected);
        for (GenericPageRow* row : {a, d})
        {
            // The stored number may change with the unit, so the text is compared with what the id
            // holds now and not with a fixed number.
            EXPECT_EQ(Of<wxTextCtrl>(row)->GetValue(), zemNumberText::Format("%.14g", row->id->GetValue()->GetDouble()))
                << item;
            EXPECT_EQ(page->GetUnitsText(row->id), zemIdFormat::GetUnitText(*row->id)) << item;
        }
        // First the places the unit change itself left behind, then those after a full layout of
        // frame and page. Equal lists show that laying out only the affected part missed nothing;
        // the full layout is also the starting point for the next item.
        std::vector<wxRect> placed;
        CollectPlacement(page, placed);
        t->frame->Layout();
        page->Layout();
        std::vector<wxRect> whole;
        CollectPlacement(page, whole);
        EXPECT_EQ(placed, whole) << item;
    }
}

TEST_F(zemGenericPageControlsTest, Layout_ANestedContainerIsMeasuredAnewForEachOuterMinimum)
{
    auto* outer = new zemContainerWnd(t->frame);
    outer->SetSizer(zemContainerWnd::NewGrid());
    auto* inner = new zemContainerWnd(outer);
    inner->SetSizer(zemContainerWnd::NewGrid());
    auto* label = new wxStaticText(inner, wxID_ANY, "a");
    static_cast<wxGridBagSizer*>(inner->GetSizer())->Add(label, wxGBPosition(0, 0));
    auto* grid = static_cast<wxGridBagSizer*>(outer->GetSizer());
    grid->Add(inner, wxGBPosition(0, 0), wxGBSpan(1, 2)); // asked once more per column it spans
    grid->Add(new wxStaticText(outer, wxID_ANY, "b"), wxGBPosition(1, 1));
    // This first question lets the containers remember a size. The longer label must make both of
    // them measure again, as the inner size is part of the outer one.
    const wxSize before = outer->GetBestSize();
    label->SetLabel("a label wider than the one before");
    const wxSize after = outer->GetBestSize();
    EXPECT_GT(after.x, before.x);
    EXPECT_GE(after.x, label->GetBestSize().x);
    outer->Destroy();
}

TEST_F(zemGenericPageControlsTest, Layout_AroundAChangeAContainerPlacedElsewhereIsPlacedAndLaidOut)
{
    auto* container = new zemContainerWnd(t->frame);
    auto* touched = new zemContainerWnd(t->frame);
    std::vector<wxSize> sized;
    for (zemContainerWnd* window : {container, touched})
        window->Bind(wxEVT_SIZE, [&sized](wxSizeEvent& e) {
            sized.push_back(e.GetSize());
            // Skip lets the container handle the size event itself after it has been noted.
            e.Skip();
        });
    const wxRect first(4, 5, 60, 30), moved(4, 9, 70, 30), again(8, 9, 80, 40);
    container->SetSize(first);
    touched->SetSize(first);
    // Drops the sizes noted while the windows were first placed, so the list holds what happens
    // inside the block below.
    sized.clear();
    {
        // Declared before the guard and so destroyed after it; the special layout lasts exactly as
        // long as the guard.
        const std::vector<wxWindow*> touchedList{touched};
        zemKeptPlace::Around around(touchedList);
        // The container already sits at this place and is not in the touched list, so it is left
        // alone and no size is noted.
        container->SetSize(first);
        EXPECT_EQ(container->GetRect(), first);
        // A new place is followed even for a container not in the list: it moves from y = 5 to 9,
        // widens from 60 to 70 and gets a size event.
        container->SetSize(moved);
        EXPECT_EQ(container->GetRect(), moved);
        touched->SetSize(again);
        EXPECT_EQ(touched->GetRect(), again);
        // Three SetSize calls but two sizes, 70 by 30 and 80 by 40: the call that changed nothing
        // sent no event.
        EXPECT_EQ(sized, (std::vector<wxSize>{moved.GetSize(), again.GetSize()}));
    }
    container->SetSize(first); // outside such a layout as always
    EXPECT_EQ(container->GetRect(), first);
    container->Destroy();
    touched->Destroy();
}

namespace
{
// What a key, a click or a paste does to a "not set" field: whether it
// leaves "not set" (the id then holds the remembered 0).
TEST_F(zemGenericPageControlsTest, NumEdit_NotSetIsLeftOnlyByWhatChangesTheText)
{
    zemIdType* x = t->AddId(7109, "id_ctl_keys", ZEM_TYPE_DOUBLE, true, nullptr, 0x2);
    GenericPageRow* row = nullptr;
    Host([&](zemTestGenericPage& p) { row = p.AddNumEdit(0, 0, x, "", "", 7, 0, 100, "%.14g"); });
    auto* field = Of<Page::zemGenericNumEdit>(row);
    // Names for the last column of the table, so that a row reads as a statement.
    enum Leaves : bool
    {
        STAYS = false,
        LEAVES = true
    };
    const struct
    {
        const char* name;
        wxEventType type;
        int key;
        int modifiers;
        bool leaves;
        // Needed for the keypad, whose key code is not the character it types: the code is
        // WXK_NUMPAD5, the character '5'. With -1 the character is worked out from the key code.
        int character = -1; // the character the key gives, where not its code
    } roads[] = {
        {"left click", wxEVT_LEFT_DOWN, 0, 0, LEAVES},
        {"middle click paste", wxEVT_MIDDLE_DOWN, 0, 0, LEAVES},
        {"character", wxEVT_KEY_DOWN, '7', 0, LEAVES},
        {"shifted character", wxEVT_KEY_DOWN, 'A', wxMOD_SHIFT, LEAVES},
        {"keypad digit", wxEVT_KEY_DOWN, WXK_NUMPAD5, 0, LEAVES, '5'},
        {"Delete", wxEVT_KEY_DOWN, WXK_DELETE, 0, LEAVES},
        {"Backspace", wxEVT_KEY_DOWN, WXK_BACK, 0, LEAVES},
        {"Ctrl+X", wxEVT_KEY_DOWN, 'X', wxMOD_CONTROL, LEAVES},
        {"Ctrl+V", wxEVT_KEY_DOWN, 'V', wxMOD_CONTROL, LEAVES},
        {"Shift+Insert", wxEVT_KEY_DOWN, WXK_INSERT, wxMOD_SHIFT, LEAVES},
        {"Shift+Delete", wxEVT_KEY_DOWN, WXK_DELETE, wxMOD_SHIFT, LEAVES},
        // Regression: these changed a value the user never touched into 0.
        {"Tab", wxEVT_KEY_DOWN, WXK_TAB, 0, STAYS},
        {"Shift+Tab", wxEVT_KEY_DOWN, WXK_TAB, wxMOD_SHIFT, STAYS},
        {"Return", wxEVT_KEY_DOWN, WXK_RETURN, 0, STAYS},
        {"Shift", wxEVT_KEY_DOWN, WXK_SHIFT, wxMOD_SHIFT, STAYS},
        {"Ctrl", wxEVT_KEY_DOWN, WXK_CONTROL, wxMOD_CONTROL, STAYS},
        {"Alt", wxEVT_KEY_DOWN, WXK_ALT, wxMOD_ALT, STAYS},
        {"Left", wxEVT_KEY_DOWN, WXK_LEFT, 0, STAYS},
        {"Down", wxEVT_KEY_DOWN, WXK_DOWN, 0, STAYS},
        {"Home", wxEVT_KEY_DOWN, WXK_HOME, 0, STAYS},
        {"End", wxEVT_KEY_DOWN, WXK_END, 0, STAYS},
        {"Page Up", wxEVT_KEY_DOWN, WXK_PAGEUP, 0, STAYS},
        {"Page Down", wxEVT_KEY_DOWN, WXK_PAGEDOWN, 0, STAYS},
        {"Insert", wxEVT_KEY_DOWN, WXK_INSERT, 0, STAYS},
        {"Escape", wxEVT_KEY_DOWN, WXK_ESCAPE, 0, STAYS},
        {"Menu", wxEVT_KEY_DOWN, WXK_MENU, 0, STAYS},
        {"F1", wxEVT_KEY_DOWN, WXK_F1, 0, STAYS},
        {"F10", wxEVT_KEY_DOWN, WXK_F10, wxMOD_SHIFT, STAYS},
        {"Ctrl+C", wxEVT_KEY_DOWN, 'C', wxMOD_CONTROL, STAYS},
        {"Ctrl+A", wxEVT_KEY_DOWN, 'A', wxMOD_CONTROL, STAYS},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        // Each road starts from "not set" again, because the one before may have left 0 in the id.
        x->GetValue()->SetDouble(1e38);
        page->Extract();
        ASSERT_TRUE(field->IsInvalid());
        if (road.type == wxEVT_KEY_DOWN)
        {
            wxKeyEvent key(wxEVT_KEY_DOWN);
            key.m_keyCode = road.key;
            // A given character wins. Otherwise codes below WXK_START are characters themselves,
            // so '7' gives '7', and the special keys above it, such as WXK_LEFT, give none. A
            // field that looks at the character alone would otherwise take an arrow key for text.
            key.m_uniChar = road.character >= 0    ? wxChar(road.character)
                            : road.key < WXK_START ? wxChar(road.key)
                                                   : wxChar(WXK_NONE);
            key.SetControlDown((road.modifiers & wxMOD_CONTROL) != 0);
            key.SetShiftDown((road.modifiers & wxMOD_SHIFT) != 0);
            key.SetAltDown((road.modifiers & wxMOD_ALT) != 0);
            key.SetEventObject(field);
            field->GetEventHandler()->ProcessEvent(key);
        }
        else
        {
            wxMouseEvent click(road.type);
            click.SetEventObject(field);
            field->GetEventHandler()->ProcessEvent(click);
        }
        EXPECT_EQ(!field->IsInvalid(), road.leaves);
        // Store follows even where the field stays "not set": it must keep 1e38 and not turn the
        // dashes into 0.
        page->Store();
        EXPECT_EQ(x->GetValue()->GetDouble(), road.leaves ? 0 : 1e38);
    }
    // Text dropped into the field is the user's too: it is shown and stored.
    x->GetValue()->SetDouble(1e38);
    page->Extract();
    // No key or click comes first here; the text change alone has to end "not set", and Store then
    // takes 42.
    field->SetValue("42");
    EXPECT_FALSE(field->IsInvalid());
    page->Store();
    EXPECT_EQ(x->GetValue()->GetDouble(), 42);
}
} // namespace

namespace
{
// A chooser window of the test's own: it shows what it is given and the
// test picks.
class PickedChooser : public wxWindow, public zemIdChooser
{
public:
    explicit PickedChooser(wxWindow* parent) : wxWindow(parent, wxID_ANY) {}
    wxWindow* GetChooserWindow() override { return this; }
    // Only the id that stands for "none" is remembered; the filter arguments are ignored because
    // the test picks ids directly.
    void Fill(zemFCIdManager& ids, uint64_t, uint64_t, uint64_t, uint32_t) override { none = ids.GetNoneId(); }
    // A null id is shown as "none". No event is sent, so loading a value cannot be taken for a
    // pick.
    void SetSelectedId(zemIdType* id) override { chosen = id ? id : none; }
    zemIdType* GetSelectedId() override { return chosen ? chosen : none; }
    // Acts as the user: the choice is set first and then announced, because the page asks for the
    // selected id while it handles the event.
    void Pick(zemIdType* id)
    {
        chosen = id;
        wxCommandEvent picked(wxEVT_COMBOBOX, GetId());
        picked.SetEventObject(this);
        ProcessWindowEvent(picked);
    }
    zemIdType* none = nullptr;
    zemIdType* chosen = nullptr;
};
} // namespace

TEST_F(zemGenericPageControlsTest, IdChooser_GivesBackTheValueItWasGivenUntilTheUserPicks)
{
    // The maker is a global setting, so it must be in place before Host builds the row. It is
    // reset right after Host and before the first assert, so a failure here does not leave it
    // behind for other tests.
    zemSetIdChooserMaker([](wxWindow* parent, wxWindowID) { return new PickedChooser(parent); });
    zemIdType* row = t->AddId(7130, "id_ctl_names", ZEM_TYPE_ID);
    zemIdType* a = t->AddId(7131, "id_ctl_a");
    zemIdType* b = t->AddId(7132, "id_ctl_b");
    GenericPageRow* chooserRow = nullptr;
    Host([&](zemTestGenericPage& p) { chooserRow = p.AddIDComboBox(0, 0, row, "", 6, 2, 0, 0, 0, 0); });
    zemSetIdChooserMaker(nullptr);
    ASSERT_NE(chooserRow, nullptr);
    auto* chooser = dynamic_cast<PickedChooser*>(chooserRow->valueControl);
    ASSERT_NE(chooser, nullptr);
    // A value that names no id is shown as none and stays as it is.
    EXPECT_EQ(chooser->GetSelectedId(), t->Ids().GetNoneId());
    // The chooser answers with the "none" id, but the stored value was null and must stay null:
    // Store may not write back what is only shown in its place.
    page->Store();
    EXPECT_EQ(row->GetValue()->GetId(), nullptr);
    // A pick is written to the id at once, without a Store.
    chooser->Pick(b);
    EXPECT_EQ(row->GetValue()->GetId(), b);
    chooser->Pick(a);
    EXPECT_EQ(row->GetValue()->GetId(), a);
    // Loading and storing again must not lose the pick or bring back the value from before it.
    page->Extract();
    page->Store();
    EXPECT_EQ(row->GetValue()->GetId(), a);
}
