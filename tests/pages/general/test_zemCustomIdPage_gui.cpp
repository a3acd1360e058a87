/*
 * Drives the custom ids page through its own controls, tree events and commands, then checks the
 * tree, the working copy, the stored blocks and the registered ids. The fixture's helpers imitate
 * user input: they put a control or the tree into a state and then send the page the event that
 * goes with it. Tests build rows with tree commands, where each command acts on the page's target
 * and some also depend on the selection, so both are set before a command runs. Where a test
 * stores, Validate comes before Store, and the results are read back from the current setup or
 * from the unit's ids. Message boxes are collected in one recorder for the whole test, so box
 * counts add up from step to step.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "ids/zemFCIdManager.h"
#include "pages/general/zemCustomIdPage.h"
#include "setup/zemCustomIdModel.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "zemGeneralPagesFixture.h"
#include "zemTestSupport.h"

namespace
{
// Adds input helpers, tree readers and a row builder to the general pages fixture. The helpers
// that only need a page are static and reach it through public calls and events, so they work on
// whichever page the test opened last.
class zemCustomIdPageTest : public zemGeneralPagesFixture
{
protected:
    zemCustomIdPage* Open() { return Host<zemCustomIdPage>(85, "zemCustomIdPage", "Custom IDs"); }
    // Gives null both when the page has no window of this id and when the window is of another
    // class, so a wrong control type shows up as a null pointer instead of a bad cast.
    template <class T> static T* Control(zemCustomIdPage* page, int id)
    {
        return dynamic_cast<T*>(page->FindWindow(id));
    }
    // Selects in the tree and then calls the page's handler directly with the matching event. With
    // alone set to false the item joins the rows already selected, which is how the tests make
    // multiple selections.
    static void Select(zemCustomIdPage* page, const wxTreeItemId& item, bool alone = true)
    {
        page->GetTree()->SelectItem(item, wxTreeItemId(), alone);
        wxTreeEvent event(wxEVT_TREE_SEL_CHANGED, zemCustomIdPage::ID_TREE);
        event.SetItem(item);
        page->OnTreeSelChanged(event);
    }
    // Nothing selected, and the page told so.
    static void Deselect(zemCustomIdPage* page)
    {
        page->GetTree()->UnselectAll();
        wxTreeEvent event(wxEVT_TREE_SEL_CHANGED, zemCustomIdPage::ID_TREE);
        page->OnTreeSelChanged(event);
    }
    // SetValue on a wxCheckBox sends no event, so the click is built by hand. Without it the box
    // would look checked while the page's handler never ran.
    static void Check(zemCustomIdPage* page, int id, bool on)
    {
        auto* box = Control<wxCheckBox>(page, id);
        box->SetValue(on);
        wxCommandEvent click(wxEVT_CHECKBOX, id);
        click.SetEventObject(box);
        click.SetInt(on);
        box->GetEventHandler()->ProcessEvent(click);
    }
    // Sends the button event straight to the control's handler. It does not look at whether the
    // button is enabled, and an id without a window would be dereferenced as null, so pass only
    // ids of existing buttons.
    static void Press(zemCustomIdPage* page, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(page->FindWindow(id));
        page->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
    }
    // A key in the tree as wxGTK delivers it: the letter's code with Ctrl.
    static void Key(zemCustomIdPage* page, int code, bool ctrl, bool shift = false)
    {
        // The key event is wrapped in a tree event because the page reads the key and its
        // modifiers from what the tree passes on.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        key.m_controlDown = ctrl;
        key.m_shiftDown = shift;
        wxTreeEvent event(wxEVT_TREE_KEY_DOWN, zemCustomIdPage::ID_TREE);
        event.SetKeyEvent(key);
        page->OnTreeKeyDown(event);
    }
    // A new offline unit whose setup holds neither the ids block nor their texts.
    void NewUnitWithoutCustomIds()
    {
        t.reset(); // the host services of one unit at a time
        // A reset with the new object alone would construct the second unit before destroying the
        // first, which is why the pointer is emptied in a step of its own.
        t.reset(new zemPageTestUnit());
        t->unit->NewOffline(zemVersionNumber(0x00090000, 0));
        for (uint32_t tag : {zemMakeTag("IDS "), zemMakeTag("TEXT")})
        {
            zemSetupBlock* block = Current().FindBlock(tag);
            ASSERT_NE(block, nullptr) << tag;
            // RemoveBlock only takes the block out of the setup; it then belongs to the caller,
            // hence the delete that follows.
            Current().RemoveBlock(block);
            delete block;
        }
    }
    zemCustomIdsBlock* Ids() { return Find<zemCustomIdsBlock>("IDS "); }
    // Reads element 0, so for an array the name comes back with its index, as in
    // "cust_id_flows[0]". The number must be registered, because the result of FindById is used
    // without a check.
    wxString UniqueAt(uint16_t number) { return t->Ids().FindById(number, 0)->GetUniqueName(); }
    // Direct children only, in the order the tree shows them. The tests rely on that order when
    // they take back() as the last row or use the index as a place.
    static std::vector<wxTreeItemId> Children(zemIDTree* tree, const wxTreeItemId& parent)
    {
        std::vector<wxTreeItemId> items;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk(); c = tree->GetNextChild(parent, cookie))
            items.push_back(c);
        return items;
    }

    // Rows made in order, each "name" or "name/" (a group), at the end of the
    // named group ("" the top folder); the rows are named as they are made.
    struct Row
    {
        const char* name;
        const char* parent;
    };
    // Returns the rows by name, with "" for the top folder. A parent must come before its children
    // in the list, since made.at throws for an unknown name, and names must be unique or a later
    // row replaces the earlier one in the map. Nothing is stored; the rows exist only in the page.
    static std::map<wxString, wxTreeItemId> Build(zemCustomIdPage* page, const std::vector<Row>& rows)
    {
        zemIDTree* tree = page->GetTree();
        std::map<wxString, wxTreeItemId> made{{"", page->GetTopFolder()}};
        for (const Row& row : rows)
        {
            wxString name = row.name;
            // EndsWith writes the text without the slash back into name when it matches and leaves
            // name alone otherwise, so "G1/" becomes the group "G1" and "A" stays the id "A".
            const bool group = name.EndsWith("/", &name);
            const wxTreeItemId parent = made.at(row.parent);
            const std::vector<wxTreeItemId> siblings = Children(tree, parent);
            // An INTO command places the new row in front of the existing children, so only the
            // first child is made that way. Later ones go after the last sibling, which keeps the
            // rows in list order.
            page->SetTarget(siblings.empty() ? parent : siblings.back());
            if (siblings.empty())
                page->DoTreeCommand(group ? zemCustomIdPage::ID_NEW_GROUP_INTO : zemCustomIdPage::ID_NEW_ID_INTO);
            else
                page->DoTreeCommand(group ? zemCustomIdPage::ID_NEW_GROUP_AFTER : zemCustomIdPage::ID_NEW_ID_AFTER);
            // The command leaves the new row as the page's target, so the target is the row to
            // name. An id also gets the name as its label, to agree with the tree text; a group
            // has no id and needs only the text.
            tree->SetItemText(page->GetTarget(), name);
            if (zemIdEditType* id = page->IdOf(page->GetTarget()))
                id->SetLabel(name);
            made[name] = page->GetTarget();
        }
        return made;
    }
    // Where a row stands: its parent's name and its place there; "" for none.
    static wxString Place(zemCustomIdPage* page, const wxTreeItemId& item)
    {
        if (!item.IsOk())
            return wxString();
        zemIDTree* tree = page->GetTree();
        const wxTreeItemId parent = tree->GetItemParent(item);
        const std::vector<wxTreeItemId> siblings = Children(tree, parent);
        const size_t at = size_t(std::find(siblings.begin(), siblings.end(), item) - siblings.begin());
        return wxString::Format("%s/%zu", parent == page->GetTopFolder() ? wxString() : tree->GetItemText(parent), at);
    }
    // The page's menu entry of this shortcut, as a right click on the target builds it; 0 for none.
    static int MenuEntry(zemCustomIdPage* page, const wxString& name, const wxString& keys)
    {
        std::unique_ptr<wxMenu> menu(page->BuildMenu());
        // A std::function rather than auto, because the lambda has to call itself by name for
        // submenus.
        std::function<int(wxMenu*)> find = [&](wxMenu* m) {
            for (wxMenuItem* item : m->GetMenuItems())
            {
                if (item->GetSubMenu())
                {
                    if (const int id = find(item->GetSubMenu()))
                        return id;
                }
                else if (item->GetItemLabel() == name + "\t" + keys)
                    return item->GetId();
            }
            return 0;
        };
        return find(menu.get());
    }

    // Keeps message and caption of each box in order of appearance. Tests that expect no message
    // check at the end that it is still empty.
    zemMessageRecorder boxes;
};

TEST_F(zemCustomIdPageTest, GroupArrayAndAlarmIds_AreStoredAndRegistered)
{
    auto* page = Open();
    zemIDTree* tree = page->GetTree();
    ASSERT_TRUE(page->GetTopFolder().IsOk());
    EXPECT_EQ(tree->GetItemText(page->GetTopFolder()), "Custom IDs");
    EXPECT_TRUE(Children(tree, page->GetTopFolder()).empty());

    // Ctrl+G on the top folder adds a group into it; Ctrl+I on the group an id into it.
    page->SetTarget(page->GetTopFolder());
    // Control keys are sent with the capital letter's code, whereas plain typing further down uses
    // the character itself.
    Key(page, 'G', true);
    const wxTreeItemId group = page->GetTarget();
    ASSERT_EQ(Children(tree, page->GetTopFolder()).size(), 1u);
    EXPECT_EQ(tree->GetItemText(group), "New Group");
    Select(page, group);
    EXPECT_EQ(page->GetSelectionKind(), zemCustomIdPage::GROUP);
    Key(page, 'I', true);
    const wxTreeItemId array = page->GetTarget();
    ASSERT_EQ(tree->GetItemParent(array), group);
    Select(page, array);
    ASSERT_EQ(page->GetSelectionKind(), zemCustomIdPage::SINGLE_ID);
    // SetValue on a wxTextCtrl sends a text event by itself, so unlike the check and combo boxes
    // the text fields need no event made by hand. The field holds the name without its prefix; the
    // id's own name gets "cust_id_" in front.
    Control<wxTextCtrl>(page, zemCustomIdPage::ID_UNIQUE_NAME)->SetValue("flows");
    Control<wxTextCtrl>(page, zemCustomIdPage::ID_DISPLAY_NAME)->SetValue("Flows");
    Check(page, zemCustomIdPage::ID_ARRAY, true);
    Control<wxTextCtrl>(page, zemCustomIdPage::ID_ELEMENTS)->SetValue("4");
    EXPECT_EQ(tree->GetItemText(array), "Flows");
    EXPECT_EQ(page->IdOf(array)->GetUniqueName(), "cust_id_flows");
    EXPECT_EQ(page->IdOf(array)->GetElementCount(), 4u);

    // A second id after the first, made an alarm id with two bits.
    Key(page, 'I', true);
    const wxTreeItemId alarm = page->GetTarget();
    Select(page, alarm);
    Control<wxTextCtrl>(page, zemCustomIdPage::ID_UNIQUE_NAME)->SetValue("alarms");
    auto* type = Control<wxComboBox>(page, zemCustomIdPage::ID_TYPE);
    type->SetSelection(1); // Float
    // SetSelection on a combo box sends no event, so the page learns of the choice only through
    // this one.
    wxCommandEvent chosen(wxEVT_COMBOBOX, zemCustomIdPage::ID_TYPE);
    chosen.SetEventObject(type);
    type->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(page->IdOf(alarm)->GetType(), 2);
    // Checking the alarm box overrides the Float chosen just before (type 2 becomes 5), locks the
    // type field and creates the first bit, with alarm type 2.
    Check(page, zemCustomIdPage::ID_ALARM, true);
    EXPECT_EQ(page->IdOf(alarm)->GetType(), 5) << "an alarm id is a UINT32";
    EXPECT_FALSE(type->IsEnabled());
    ASSERT_EQ(page->AlarmOf(alarm)->bits.size(), 1u);
    EXPECT_EQ(page->AlarmOf(alarm)->bits[0].alarmType, 2u);
    // The bits are an id list in alarm mode: a row per bit, with the icon of
    // its alarm type (used to be a plain list without icons).
    auto* bits = Control<zemIDList>(page, zemCustomIdPage::ID_BIT_LIST);
    ASSERT_NE(bits, nullptr);
    // Reads the icons from the tree rows themselves and not from the page's alarm data, so it
    // proves what the list displays after each change.
    auto icons = [&]() {
        std::vector<int> shown;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId row = bits->GetFirstChild(bits->GetRootItem(), cookie); row.IsOk();
             row = bits->GetNextChild(bits->GetRootItem(), cookie))
            shown.push_back(bits->GetItemImage(row));
        return shown;
    };
    ASSERT_EQ(bits->GetEntryCount(), 1u);
    EXPECT_EQ(bits->GetEntry(0).name, "Alarm Bit");
    EXPECT_EQ(icons(), (std::vector<int>{2})) << "Non Accountable";
    Press(page, zemCustomIdPage::ID_BIT_ADD);
    EXPECT_EQ(page->AlarmOf(alarm)->bits.size(), 2u);
    EXPECT_EQ(bits->GetSelectedIndex(), 1);
    auto* bitType = Control<wxComboBox>(page, zemCustomIdPage::ID_BIT_TYPE);
    bitType->SetSelection(0); // Fault
    wxCommandEvent typed(wxEVT_COMBOBOX, zemCustomIdPage::ID_BIT_TYPE);
    typed.SetEventObject(bitType);
    bitType->GetEventHandler()->ProcessEvent(typed);
    // Only the selected second bit changes its icon. The selection must survive the update,
    // because the name typed next goes to the selected bit.
    EXPECT_EQ(icons(), (std::vector<int>{2, 0}));
    EXPECT_EQ(bits->GetSelectedIndex(), 1);
    auto* bitName = Control<wxTextCtrl>(page, zemCustomIdPage::ID_BIT_NAME);
    bitName->SetValue("Overrange");
    EXPECT_EQ(bits->GetItemText(bits->GetSelection()), "Overrange");
    // A bit keeps only a text id; the name itself is in the model's text block, so both the row
    // and the block have to follow the typing.
    EXPECT_EQ(page->GetModel()->Texts()->GetText(page->AlarmOf(alarm)->bits[1].textId), "Overrange");
    // Two bits exist already, so 30 of the 40 presses add one, up to the 32 bits of a UINT32, and
    // the other 10 change nothing. No message box may appear for them, which is checked below.
    for (int i = 0; i < 40; ++i)
        Press(page, zemCustomIdPage::ID_BIT_ADD);
    EXPECT_EQ(page->AlarmOf(alarm)->bits.size(), 32u) << "a 33rd bit is not added";
    // Each press has to shrink the list, or this loop would not end.
    while (page->AlarmOf(alarm)->bits.size() > 2)
        Press(page, zemCustomIdPage::ID_BIT_DELETE);
    EXPECT_TRUE(boxes.Boxes().empty());

    ASSERT_TRUE(page->Validate());
    page->Store();
    ASSERT_NE(Ids(), nullptr);
    // An array takes one number however many elements it has: the four flows share 6102 and differ
    // in the element index, so the alarm id gets 6103 and not 6106.
    EXPECT_EQ(UniqueAt(6102), "cust_id_flows[0]");
    EXPECT_EQ(t->Ids().FindById(6102, 3)->GetUniqueName(), "cust_id_flows[3]");
    EXPECT_EQ(UniqueAt(6103), "cust_id_alarms");
    ASSERT_EQ(Ids()->Alarms().size(), 1u);
    // A bit's mask follows its position: position 1 gives 1 << 1, which is 0x2.
    EXPECT_EQ(Ids()->Alarms()[0].bits[1].mask, 0x2u);

    const auto rows = PrintedRows(page);
    ASSERT_GE(rows.size(), 3u);
    // The type reads Double because the first id's type was never touched, and the size is the 4
    // typed above.
    EXPECT_EQ(rows[1], (std::vector<wxString>{"Flows", "cust_id_flows", "#6102, Double, Array Size 4"}));
}

TEST_F(zemCustomIdPageTest, CutAndPaste_MovesAnIdAndKeepsItsNumber)
{
    auto* page = Open();
    zemIDTree* tree = page->GetTree();
    page->SetTarget(page->GetTopFolder());
    page->DoTreeCommand(zemCustomIdPage::ID_NEW_ID_INTO);
    const wxTreeItemId first = page->GetTarget();
    page->DoTreeCommand(zemCustomIdPage::ID_NEW_ID_AFTER);
    const wxTreeItemId second = page->GetTarget();
    // Slot n of this index stands for number 6102 + n, and its value is the place of that id's
    // record in tree order, counted from 0.
    EXPECT_EQ(page->GetModel()->WorkingCopy().Entries(), (std::vector<uint16_t>{0, 1}));
    // Read before the cut, because afterwards the row can no longer be asked for its id.
    const wxString firstName = page->IdOf(first)->GetUniqueName();

    Select(page, first);
    Key(page, 'X', true);
    // Slot 0 keeps its position but is marked 0xFFFF, as its id has no record now. The second id
    // keeps slot 1 and moves up to record 0.
    EXPECT_EQ(page->GetModel()->WorkingCopy().Entries(), (std::vector<uint16_t>{0xFFFF, 0}));
    page->SetTarget(Children(tree, page->GetTopFolder()).back());
    Select(page, Children(tree, page->GetTopFolder()).back());
    Key(page, 'V', true);
    // The pasted id stands after the other one, so it has record 1, and it refills the empty slot
    // 0. Its number is therefore unchanged although its place in the tree is not.
    EXPECT_EQ(page->GetModel()->WorkingCopy().Entries(), (std::vector<uint16_t>{1, 0})) << "the old number comes back";
    const auto items = Children(tree, page->GetTopFolder());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(page->IdOf(items[1])->GetUniqueName(), firstName);
    (void)second;

    // A second paste of the same entries takes a new number.
    Key(page, 'V', true);
    // Slot 0 is in use again, so the next copy is appended as slot 2 with record 2.
    EXPECT_EQ(page->GetModel()->WorkingCopy().Entries(), (std::vector<uint16_t>{1, 0, 2}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemCustomIdPageTest, NestedGroups_EveryGroupEndCountsInTheIndexAndTheNumbers)
{
    // An id added after two nested groups that end together used to take the
    // place of a group-end record: index {2, 4}, and it was numbered like the id before it.
    using P = zemCustomIdPage;
    // Beside the page's commands: the target alone selected, or added to the selection.
    constexpr int SELECT = -1, SELECT_TOO = -2;
    // One action of a case. The command is a page command or one of the two selection markers
    // above.
    struct Step
    {
        int command;
        int target; // the item of an earlier step, -1 for the top folder
    };
    // One tree shape, the steps that make it, and the index expected afterwards, with one value
    // per id in the order the ids were made.
    struct Case
    {
        const char* shape;
        std::vector<Step> steps;
        std::vector<uint16_t> index;
    };
    // The steps that build G1{G2{A}} (items 0, 1 and 2), then `more`.
    const auto nested = [](std::vector<Step> more) {
        std::vector<Step> steps = {{P::ID_NEW_GROUP_INTO, -1}, {P::ID_NEW_GROUP_INTO, 0}, {P::ID_NEW_ID_INTO, 1}};
        steps.insert(steps.end(), more.begin(), more.end());
        return steps;
    };
    // A group takes two records, a start and an end. For "G1{G2{A}} B" the records are G1 0, G2 1,
    // A 2, end of G2 3, end of G1 4 and B 5, which gives {2, 5}. In "G1{G2{B}} A" the id A is made
    // first, so its slot comes first: {5, 2}.
    const std::vector<Case> cases = {
        {"G1{G2{A}} B", nested({{P::ID_NEW_ID_AFTER, 0}}), {2, 5}},
        {"G1{G2{G3{A}}} B",
         {{P::ID_NEW_GROUP_INTO, -1},
          {P::ID_NEW_GROUP_INTO, 0},
          {P::ID_NEW_GROUP_INTO, 1},
          {P::ID_NEW_ID_INTO, 2},
          {P::ID_NEW_ID_AFTER, 0}},
         {3, 7}},
        {"G1{G2{A}} G3{B}", nested({{P::ID_NEW_GROUP_AFTER, 0}, {P::ID_NEW_ID_INTO, 3}}), {2, 6}},
        {"G1{G2{A} C} D", nested({{P::ID_NEW_ID_AFTER, 1}, {P::ID_NEW_ID_AFTER, 0}}), {2, 4, 6}},
        // Groups made in front of an id move its record.
        {"G1{G2{B}} A",
         {{P::ID_NEW_ID_INTO, -1}, {P::ID_NEW_GROUP_INTO, -1}, {P::ID_NEW_GROUP_INTO, 1}, {P::ID_NEW_ID_INTO, 2}},
         {5, 2}},
        // The other road to an id after the groups: a copy pasted there.
        {"G1{G2{A}} A'", nested({{SELECT, 2}, {P::ID_COPY, 2}, {P::ID_PASTE_AFTER, 0}}), {2, 5}},
        {"G1{G2{A}} G1'{G2'{A'}}",
         nested({{SELECT, 0}, {SELECT_TOO, 1}, {SELECT_TOO, 2}, {P::ID_COPY, 0}, {P::ID_PASTE_AFTER, 0}}),
         {2, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        ASSERT_NO_FATAL_FAILURE(NewUnitWithoutCustomIds());
        auto* page = Open();
        std::vector<wxTreeItemId> made;
        std::vector<wxString> names; // in the order the ids were made
        for (const Step& step : c.steps)
        {
            const wxTreeItemId target = step.target < 0 ? page->GetTopFolder() : made[size_t(step.target)];
            // Every step adds one entry here, also those that make no row, so that a step's
            // position always equals the item number later steps refer to.
            made.push_back(target);
            if (step.command == SELECT || step.command == SELECT_TOO)
            {
                Select(page, target, step.command == SELECT);
                continue;
            }
            page->SetTarget(target);
            page->DoTreeCommand(step.command);
            if (step.command == P::ID_COPY)
                continue;
            // The command moved the target to the new row, which replaces the placeholder added
            // above.
            made.back() = page->GetTarget();
            if (zemIdEditType* id = page->IdOf(made.back()))
            {
                // Distinct names let Validate pass, also for a pasted copy, and they tell below
                // which id received which number.
                names.push_back(wxString::Format("cust_id_n%zu", names.size()));
                id->SetUniqueName(names.back());
            }
        }
        EXPECT_EQ(page->GetModel()->WorkingCopy().Entries(), c.index);
        ASSERT_TRUE(page->Validate());
        page->Store();
        ASSERT_NE(Ids(), nullptr);
        // The first store writes the index as the page held it, in creation order, so even {5, 2}
        // is kept unsorted.
        EXPECT_EQ(Ids()->IndexList(), c.index);
        // Numbers follow the order of creation here: names[0] is at 6102 and names[1] at 6103,
        // wherever their rows stand in the tree.
        for (size_t n = 0; n < names.size(); ++n)
            EXPECT_EQ(UniqueAt(uint16_t(6102 + n)), names[n]) << n;

        // The second store, over the ids block the first one added, numbers
        // the ids in tree order, the one added last at the end.
        page->Extract();
        EXPECT_EQ(page->GetModel()->WorkingCopy().Entries(), c.index);
        page->SetTarget(Children(page->GetTree(), page->GetTopFolder()).back());
        page->DoTreeCommand(P::ID_NEW_ID_AFTER);
        page->IdOf(page->GetTarget())->SetUniqueName("cust_id_last");
        // Copied before Store, since the store puts the index into tree order and the unsorted
        // state is compared as well.
        const std::vector<uint16_t> edited = page->GetModel()->WorkingCopy().Entries();
        ASSERT_TRUE(page->Validate());
        page->Store();
        // The new id is the last record: the groups that end before it count.
        const uint16_t last = uint16_t(Ids()->Entries().size() - 1);
        std::vector<uint16_t> expected = c.index;
        expected.push_back(last);
        EXPECT_EQ(edited, expected);
        // Sorting the record places gives tree order. For "G1{G2{B}} A" the edited index is {5, 2,
        // 6} and the stored one {2, 5, 6}, so B and A exchange their numbers while the last id
        // stays last.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Ids()->IndexList(), expected);
        EXPECT_EQ(UniqueAt(uint16_t(6102 + names.size())), "cust_id_last");
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(zemCustomIdPageTest, Validate_RefusesEqualNamesAndMixedTypesShow)
{
    auto* page = Open();
    page->SetTarget(page->GetTopFolder());
    page->DoTreeCommand(zemCustomIdPage::ID_NEW_ID_INTO);
    const wxTreeItemId a = page->GetTarget();
    page->DoTreeCommand(zemCustomIdPage::ID_NEW_ID_AFTER);
    const wxTreeItemId b = page->GetTarget();
    page->IdOf(a)->SetUniqueName("cust_id_Flow");
    page->IdOf(b)->SetUniqueName("cust_id_flow");
    // The names differ only in the case of one letter, so they count as different. The next step
    // makes them equal and is refused with a single box.
    EXPECT_TRUE(page->Validate());
    page->IdOf(b)->SetUniqueName("cust_id_Flow");
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Error duplicate unique names found.");

    // The other id keeps the type it was created with, so the two selected ids no longer agree on
    // one.
    page->IdOf(b)->SetType(7);
    Select(page, a);
    Select(page, b, false);
    EXPECT_EQ(page->GetSelectionKind(), zemCustomIdPage::MULTIPLE_IDS);
    EXPECT_EQ(Control<wxComboBox>(page, zemCustomIdPage::ID_TYPE)->GetStringSelection(), "Mixed Types");

    // With the top folder among the selected items nothing valid is selected.
    Select(page, page->GetTopFolder(), false);
    EXPECT_EQ(page->GetSelectionKind(), zemCustomIdPage::NO_SELECTION);
}

TEST_F(zemCustomIdPageTest, Typing_ALetterRenamesAndLongTextsAreCut)
{
    auto* page = Open();
    page->SetTarget(page->GetTopFolder());
    page->DoTreeCommand(zemCustomIdPage::ID_NEW_ID_INTO);
    const wxTreeItemId id = page->GetTarget();
    Select(page, id);
    auto* name = Control<wxTextCtrl>(page, zemCustomIdPage::ID_DISPLAY_NAME);
    EXPECT_EQ(name->GetValue(), "New ID");

    // Without Ctrl the key is text: it is appended to the selected row's name instead of running a
    // command.
    Key(page, 'x', false);
    EXPECT_EQ(page->GetTree()->GetItemText(id), "New IDx") << "a letter in the tree goes to the display name";

    // This wxString constructor takes the character first and the count second. 40 characters are
    // one more than allowed, so 39 remain in the row and in the id's label.
    name->SetValue(wxString('d', 40));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Display name is too long, truncating to 39 characters.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Too long");
    EXPECT_EQ(page->GetTree()->GetItemText(id), wxString('d', 39));
    EXPECT_EQ(page->IdOf(id)->GetLabel(), wxString('d', 39));

    auto* unique = Control<wxTextCtrl>(page, zemCustomIdPage::ID_UNIQUE_NAME);
    unique->SetValue("ab-cd");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].caption, "Illegal character");
    // The hyphen is replaced by a 0 in the field as well. Writing the corrected text back must not
    // raise another box, or the count above would be off.
    EXPECT_EQ(unique->GetValue(), "ab0cd");
    EXPECT_EQ(page->IdOf(id)->GetUniqueName(), "cust_id_ab0cd");

    Check(page, zemCustomIdPage::ID_ARRAY, true);
    Control<wxTextCtrl>(page, zemCustomIdPage::ID_ELEMENTS)->SetValue("70000");
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[2].message, "Maximum array size is 65535.");
    // 70000 is brought down to the maximum in the id and in the field alike, so the page does not
    // show a size other than the one it holds.
    EXPECT_EQ(page->IdOf(id)->GetElementCount(), 65535u);
    EXPECT_EQ(Control<wxTextCtrl>(page, zemCustomIdPage::ID_ELEMENTS)->GetValue(), "65535");
}

TEST_F(zemCustomIdPageTest, KeysAndMenu_AnIdNeverTakesChildrenAndTheOtherTargetsKeepTheKeyRule)
{
    // Regression: with a group selected and an id as target, Ctrl+I, Ctrl+G
    // and Ctrl+V put the new item into the id, where the menu entry of the
    // same shortcut puts it after the id.
    struct Case
    {
        const char* target;
        std::vector<const char*> selected;
        bool shift;
        const char* key;  // where the key's new item lands: its parent's name and place
        const char* menu; // and the menu entry's of that shortcut; null: the menu has none
    } const cases[] = {
        {"", {}, false, "/0", "/0"},
        {"", {}, true, "/0", nullptr},
        {"G", {"G"}, false, "G/0", "G/0"},
        {"G", {"G"}, true, "/1", "/1"},
        // A folder that is not the group selection: the key goes after it, the menu into it.
        {"G", {"B"}, false, "/1", "G/0"},
        {"G", {}, false, "/1", "G/0"},
        {"A", {"A"}, false, "G/1", "G/1"},
        {"A", {"A"}, true, "G/1", nullptr},
        {"A", {}, false, "G/1", "G/1"},
        {"A", {"G"}, false, "G/1", "G/1"},
        {"A", {"G", "B"}, false, "G/1", "G/1"},
        {"B", {"G"}, false, "/2", "/2"},
        {"B", {"G"}, true, "/2", nullptr},
    };
    const struct
    {
        int letter;
        const char* entry; // null: the paste entry the target's menu offers
    } commands[] = {{'I', "New Custom ID"}, {'G', "New Group"}, {'V', nullptr}};
    auto* page = Open();
    // The tree is G{A}, B, X. A new row after A is therefore "G/1", after G "/1" and after B "/2".
    // X is last, so it moves none of these places.
    auto rows = Build(page, {{"G/", ""}, {"A", "G"}, {"B", ""}, {"X", ""}});
    Select(page, rows["X"]);
    // Fills the clipboard with a single id, so a paste adds exactly one row, just as the other two
    // commands do.
    page->DoTreeCommand(zemCustomIdPage::ID_COPY);
    for (const auto& command : commands)
        for (const Case& c : cases)
            for (bool menu : {false, true})
            {
                if (menu && !c.menu)
                    continue;
                SCOPED_TRACE(testing::Message() << "Ctrl+" << (c.shift ? "Shift+" : "") << char(command.letter)
                                                << ", target \"" << c.target << "\"" << (menu ? ", menu" : ", key"));
                Deselect(page);
                for (const char* name : c.selected)
                    Select(page, rows[name], false);
                // Set after the selection, so that nothing the selection events do can change the
                // target the case asks for.
                page->SetTarget(rows[c.target]);
                const size_t before = page->GetTree()->GetCount();
                if (!menu)
                    Key(page, command.letter, true, c.shift);
                else
                {
                    // Only a named group counts here. The top folder has no id either, but its
                    // paste entry is plain "Paste", so an empty name has to give false.
                    const bool folder = *c.target && !page->IdOf(rows[c.target]);
                    const wxString name = command.entry ? command.entry
                                          : !folder     ? "Paste"
                                          : c.shift     ? "Paste After"
                                                        : "Paste Into";
                    const int entry =
                        MenuEntry(page, name, (c.shift ? "Ctrl+Shift+" : "Ctrl+") + wxString(char(command.letter)));
                    ASSERT_NE(0, entry) << name;
                    // Sent as a menu command with the id that was found, so the entry's real route
                    // through the page's event table is tested and not only its label.
                    wxCommandEvent click(wxEVT_MENU, entry);
                    page->GetEventHandler()->ProcessEvent(click);
                }
                ASSERT_EQ(before + 1, page->GetTree()->GetCount());
                EXPECT_EQ(menu ? c.menu : c.key, Place(page, page->GetTarget()));
                // The tree as it was for the next case.
                page->GetTree()->Delete(page->GetTarget());
            }
}

TEST_F(zemCustomIdPageTest, TreeEvents_TheTargetFollowsItsRowAndEveryHolderReadsWhatIsThere)
{
    // Regression: a target below a deleted folder stayed the page's target,
    // and the next Ctrl+I, Ctrl+G or Ctrl+V read the freed row.
    using P = zemCustomIdPage;
    using Rows = std::map<wxString, wxTreeItemId>;
    using Act = std::function<void(zemCustomIdPage*, Rows&)>;
    // Makes an action that selects the named rows together and then sets the target. Names and
    // target are captured by value, because the action runs long after this call has returned.
    auto select = [this](std::vector<const char*> names, const char* target) -> Act {
        return [this, names, target](zemCustomIdPage* page, Rows& rows) {
            Deselect(page);
            for (const char* name : names)
                Select(page, rows[name], false);
            page->SetTarget(rows[target]);
        };
    };
    // Runs another action first and then the given commands on the state it left, so a case can be
    // put together from parts.
    auto then = [](Act first, std::vector<int> commands) -> Act {
        return [first, commands](zemCustomIdPage* page, Rows& rows) {
            first(page, rows);
            for (int command : commands)
                page->DoTreeCommand(command);
        };
    };
    // An action together with the state expected after it: target, selection kind, displayed name
    // and the place of the next new id.
    struct Case
    {
        const char* event;
        Act act;
        const char* target; // the target's name afterwards, "" none
        P::Kind kind;
        const char* shown; // the display-name field
        const char* next;  // where Ctrl+I then puts its id, "" nowhere
    };
    const char* const none = "(No Valid Selection)";
    const Case cases[] = {
        {"nothing", select({"A"}, "A"), "A", P::SINGLE_ID, "A", "G2/1"},
        {"the target deleted", then(select({"A"}, "A"), {P::ID_DELETE}), "G2", P::NO_SELECTION, none, "G1/1"},
        {"a right click on a subfolder of the selected folder, Delete", then(select({"G1"}, "G2"), {P::ID_DELETE}),
         "Custom IDs", P::NO_SELECTION, none, "/0"},
        {"the same, Cut", then(select({"G1"}, "G2"), {P::ID_CUT}), "Custom IDs", P::NO_SELECTION, none, "/0"},
        {"an id Ctrl+clicked out of the selected folder, Delete",
         then(
             [this](zemCustomIdPage* page, Rows& rows) {
                 Deselect(page);
                 Select(page, rows["G2"]);
                 // The toolkit's selection change for the row the click took out.
                 wxTreeEvent event(wxEVT_TREE_SEL_CHANGED, P::ID_TREE);
                 event.SetItem(rows["B"]);
                 page->OnTreeSelChanged(event);
             },
             {P::ID_DELETE}),
         "G1", P::NO_SELECTION, none, "/1"},
        {"nested folders both selected, the target deep inside", then(select({"G1", "G2"}, "A"), {P::ID_DELETE}),
         "Custom IDs", P::NO_SELECTION, none, "/0"},
        {"several selected, the target between them kept", then(select({"A", "C"}, "B"), {P::ID_DELETE}), "B",
         P::NO_SELECTION, none, "G2/1"},
        {"cut, then pasted after D",
         then(
             [&](zemCustomIdPage* page, Rows& rows) {
                 select({"A"}, "A")(page, rows);
                 page->DoTreeCommand(P::ID_CUT);
                 page->SetTarget(rows["D"]);
             },
             {P::ID_PASTE_AFTER}),
         "A", P::SINGLE_ID, "A", "/3"},
        {"shown again (after an Upload)", [](zemCustomIdPage* page, Rows&) { page->Extract(); }, "", P::NO_SELECTION,
         none, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        ASSERT_NO_FATAL_FAILURE(NewUnitWithoutCustomIds());
        auto* page = Open();
        Rows rows = Build(page, {{"G1/", ""}, {"G2/", "G1"}, {"A", "G2"}, {"B", "G2"}, {"C", "G1"}, {"D", ""}});
        c.act(page, rows);
        zemIDTree* tree = page->GetTree();
        // The target may be invalid, as after the reload, and an invalid item must not be asked
        // for its text.
        EXPECT_EQ(c.target, page->GetTarget().IsOk() ? tree->GetItemText(page->GetTarget()) : wxString());
        EXPECT_EQ(c.kind, page->GetSelectionKind());
        EXPECT_EQ(c.shown, Control<wxTextCtrl>(page, P::ID_DISPLAY_NAME)->GetValue());
        // Every id the tree still shows is found at its row.
        for (wxTreeItemId item = tree->GetNext(page->GetTopFolder()); item.IsOk(); item = tree->GetNext(item))
            if (zemIdEditType* id = page->IdOf(item))
                EXPECT_EQ(item, tree->FindItem(id)) << tree->GetItemText(item);
        const size_t before = tree->GetCount();
        Key(page, 'I', true);
        // An unchanged row count means the key added nothing. The expected place is then "", not
        // the place of the old target.
        EXPECT_EQ(c.next, tree->GetCount() > before ? Place(page, page->GetTarget()) : wxString());
    }
}

TEST_F(zemCustomIdPageTest, Sweep_EveryTargetSelectionAndCommand_TheTargetIsALiveRowAndNoIdTakesChildren)
{
    using P = zemCustomIdPage;
    const std::vector<Row> shape = {{"G1/", ""}, {"G2/", "G1"}, {"A", "G2"}, {"B", "G2"}, {"C", "G1"}, {"D", ""}};
    const std::vector<wxString> names = {"", "G1", "G2", "A", "B", "C", "D"};
    // The rows of the shape above a row, nearest first, the top folder last.
    const std::map<wxString, std::vector<wxString>> above = {
        {"", {}},          {"G1", {""}}, {"G2", {"G1", ""}}, {"A", {"G2", "G1", ""}}, {"B", {"G2", "G1", ""}},
        {"C", {"G1", ""}}, {"D", {""}}};
    const struct
    {
        int letter;
        bool shift;
    } adds[] = {{'I', false}, {'I', true}, {'G', false}, {'G', true}, {'V', false}, {'V', true}};
    auto* page = Open();
    zemIDTree* tree = page->GetTree();
    // Turns an item back into the name used in the tables. The top folder displays "Custom IDs"
    // but is "" there.
    auto name = [&](const wxTreeItemId& item) {
        return item == page->GetTopFolder() ? wxString() : tree->GetItemText(item);
    };
    // Nothing is stored in this test, so Extract brings back the empty tree of the setup and Build
    // fills it anew. Items from an earlier build are gone after that, so the returned map has to
    // replace the old one.
    auto rebuild = [&] {
        page->Extract();
        return Build(page, shape);
    };
    auto rows = rebuild();
    Select(page, rows["D"]);
    page->DoTreeCommand(P::ID_COPY);
    // Every command on the rows as they are: nothing goes into an id (with
    // Shift nothing goes into any row but the top folder).
    for (const wxString& target : names)
        for (const wxString& selected : names)
            for (const auto& add : adds)
            {
                if (add.shift)
                    continue;
                SCOPED_TRACE(testing::Message() << "target \"" << target << "\", selected \"" << selected << "\", Ctrl+"
                                                << (add.shift ? "Shift+" : "") << char(add.letter));
                Deselect(page);
                Select(page, rows[selected]);
                page->SetTarget(rows[target]);
                const size_t before = tree->GetCount();
                Key(page, add.letter, true, add.shift);
                ASSERT_EQ(before + 1, tree->GetCount());
                // IdOf gives null for folders, so this says that the new row's parent is a folder
                // and not an id.
                EXPECT_EQ(nullptr, page->IdOf(tree->GetItemParent(page->GetTarget())));
                tree->Delete(page->GetTarget());
            }
    // Delete or Cut the target, a row above it or a row beside it, then a
    // command on the target: it is the target's row, or the nearest row
    // above it the command left.
    size_t turn = 0;
    for (const wxString& target : names)
    {
        // The target followed by the rows above it, nearest first. For A this is A, G2, G1 and the
        // top folder.
        std::vector<wxString> chain = {target};
        chain.insert(chain.end(), above.at(target).begin(), above.at(target).end());
        std::vector<wxString> selections = chain;
        // One more row that is not in the chain, so removing it must leave the target alone. C
        // serves for all targets but itself, where B takes over.
        selections.push_back(target == "C" ? "B" : "C");
        for (const wxString& selected : selections)
            for (int remove : {P::ID_DELETE, P::ID_CUT})
            {
                SCOPED_TRACE(testing::Message() << (remove == P::ID_CUT ? "Cut" : "Delete") << " \"" << selected
                                                << "\" with the target \"" << target << "\"");
                rows = rebuild();
                // Copied again on each turn, because a Cut in the turn before has replaced the
                // clipboard.
                Select(page, rows["D"]);
                page->DoTreeCommand(P::ID_COPY);
                Deselect(page);
                Select(page, rows[selected]);
                page->SetTarget(rows[target]);
                page->DoTreeCommand(remove);
                const auto gone = std::find(chain.begin(), chain.end(), selected);
                // Removing a row of the chain moves the target to the next one in it: with target
                // A, deleting G2 gives G1. The top folder cannot be removed, and it is the last
                // entry of the chain, so testing for it first also keeps gone + 1 inside the
                // vector.
                const wxString expected = selected.empty() || gone == chain.end() ? target : *(gone + 1);
                ASSERT_TRUE(page->GetTarget().IsOk());
                EXPECT_EQ(expected, name(page->GetTarget()));
                const auto& add = adds[turn++ % std::size(adds)];
                const size_t before = tree->GetCount();
                Key(page, add.letter, true, add.shift);
                // Cutting the top folder alone copies nothing to paste.
                const bool nothing = add.letter == 'V' && remove == P::ID_CUT && selected.empty();
                // One row is added even after a group with children was cut: the clipboard takes
                // the selected rows, and only the group itself was selected.
                ASSERT_EQ(before + (nothing ? 0 : 1), tree->GetCount()) << "Ctrl+" << char(add.letter);
                EXPECT_EQ(nullptr, page->IdOf(tree->GetItemParent(page->GetTarget())));
            }
    }
}

TEST_F(zemCustomIdPageTest, Menu_OffersThePartsEntriesForTheTarget)
{
    auto* page = Open();
    page->SetTarget(page->GetTopFolder());
    // BuildMenu hands the menu over to the caller. It is built for the target of that moment, so
    // the target has to be set first.
    std::unique_ptr<wxMenu> menu(page->BuildMenu());
    ASSERT_NE(menu->FindItem(zemCustomIdPage::ID_NEW_GROUP_INTO), nullptr);
    EXPECT_EQ(menu->FindItem(zemCustomIdPage::ID_NEW_GROUP_INTO)->GetItemLabel(), "New Group\tCtrl+G");
    EXPECT_EQ(menu->FindItem(zemCustomIdPage::ID_PASTE_INTO), nullptr) << "no paste with an empty clipboard";
    EXPECT_NE(menu->FindItem(zemCustomIdPage::ID_DELETE), nullptr);
}
} // namespace

namespace
{
TEST_F(zemCustomIdPageTest, Visit_ToASetupWithoutItsBlocks_IsNoEdit)
{
    // Leaving an unedited page used to add both blocks after the setup window
    // had taken the shown setup as unedited, so closing it asked to discard.
    enum Mode
    {
        EDITABLE,
        READ_ONLY,
        PRINTING
    };
    for (Mode mode : {EDITABLE, READ_ONLY, PRINTING})
    {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(NewUnitWithoutCustomIds());
        // Done by hand instead of through Open, because the printing flag has to be set before the
        // page is hosted and the host has to be told about read-only. The record stays in the
        // fixture's list, as the host receives only a raw pointer to it.
        records.emplace_back(CPageClassInfo::Create(85, &zemCustomIdPage::Create, "zemCustomIdPage", "Custom IDs",
                                                    wxBitmap(), wxString(), 0, false));
        auto* page = static_cast<zemCustomIdPage*>(zemCustomIdPage::Create());
        if (mode == PRINTING)
            page->SetPrinting();
        zemHostPage(page, *t, records.back().get(), mode == READ_ONLY);
        if (mode != EDITABLE)
        {
            EXPECT_EQ(Ids(), nullptr) << "a page that may not store adds nothing";
            EXPECT_EQ(Find<zemCustomIdTextBlock>("TEXT"), nullptr);
            continue;
        }
        // Taken once the page is shown and before it stores, so anything that Validate or Store
        // changed in the counted content would make the second digest differ.
        const wxString shown = Current().GetContentDigest();
        ASSERT_FALSE(shown.empty());
        ASSERT_TRUE(page->Validate());
        page->Store();
        EXPECT_EQ(Current().GetContentDigest().utf8_string(), shown.utf8_string());
        // Both blocks exist now although the digest is the same, so the ids block without entries
        // and the text block with only its initial text do not count as an edit.
        ASSERT_NE(Ids(), nullptr);
        EXPECT_TRUE(Ids()->Entries().empty());
        auto* texts = Find<zemCustomIdTextBlock>("TEXT");
        ASSERT_NE(texts, nullptr);
        EXPECT_EQ(texts->GetTextCount(), 1u);
        EXPECT_EQ(texts->GetText(6717), "dummy");
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}
} // namespace
