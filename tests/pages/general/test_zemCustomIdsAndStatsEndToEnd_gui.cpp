// The real program with the real plug-in against the simulated unit over
// TCP: custom ids made on the "Custom IDs" page and a statistics item on the
// "Custom Stats" page, uploaded and read again.
#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>

#include "zemCustomIdSeed.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSetupWindowDriver.h"
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "ids/zemIdFormat.h"
#include "pages/general/zemCustomIdPage.h"
#include "pages/general/zemCustomStatsPage.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemSetupData.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/idwidgets/zemIDFilterDlg.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"

namespace
{
constexpr uint32_t kCustomStatsPage = 104;
constexpr uint32_t kCustomIdPage = 85;
using zemCustomIdsAndStatsEndToEnd = zemReadSetupEndToEnd;
using namespace zemSetupWindowDriver;

// A page of the "General" tab, shown as a click in its page tree does.
template <class Page> Page* ShowGeneralPage(zemSetupTabWnd* setup, uint32_t number)
{
    // A missing notebook, or a control of another type under that id, gives null here and ends the
    // lookup. The tests assert on the returned page before they use it.
    auto* book = dynamic_cast<wxNotebook*>(setup->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !ClickTab(book, "General"))
        return nullptr;
    zemPageClassInfo* info = setup->FindPageInfo(number);
    if (!info)
        return nullptr;
    // SelectPage has to come first, because the page is then read back through GetCurrentPage and
    // its child. If that child is of another type than Page, the dynamic_cast gives null, so a
    // number that does not fit the template argument shows up as a null page.
    setup->SelectPage(info);
    auto* general = static_cast<zemSetupWindowPage*>(setup->GetCurrentPage());
    return general ? dynamic_cast<Page*>(general->GetChildPage()) : nullptr;
}

zemCustomStatsPage* ShowCustomStats(zemSetupTabWnd* setup)
{
    return ShowGeneralPage<zemCustomStatsPage>(setup, kCustomStatsPage);
}

// The page's own handlers run, in the plug-in, through its event table.
void SelectItem(zemCustomIdPage* page, const wxTreeItemId& item)
{
    // ProcessEvent runs the handler before it returns, so the page has dealt with the new
    // selection when this function ends.
    page->GetTree()->SelectItem(item);
    wxTreeEvent event(wxEVT_TREE_SEL_CHANGED, zemCustomIdPage::ID_TREE);
    event.SetItem(item);
    event.SetEventObject(page->GetTree());
    page->GetEventHandler()->ProcessEvent(event);
}

void Command(zemCustomIdPage* page, int id)
{
    // No menu is opened: the command event goes straight to the page and is handled before Command
    // returns. Callers set a target or select an item first, since the new group or id is placed
    // relative to it.
    wxCommandEvent menu(wxEVT_MENU, id);
    page->GetEventHandler()->ProcessEvent(menu);
}

void Click(wxWindow* page, int id, bool on)
{
    // SetValue changes a wxCheckBox without sending an event, so the click is built and sent by
    // hand. It starts at the box and, being a command event, moves up to the page.
    auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(id));
    box->SetValue(on);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(click);
}

std::vector<wxTreeItemId> Children(zemIDTree* tree, const wxTreeItemId& parent)
{
    std::vector<wxTreeItemId> items;
    // The cookie carries the position from GetFirstChild to GetNextChild. Direct children come
    // back in tree order without deeper levels, and an item with no children gives an empty list.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = tree->GetFirstChild(parent, cookie); c.IsOk(); c = tree->GetNextChild(parent, cookie))
        items.push_back(c);
    return items;
}

void Choose(zemCustomStatsPage* page, zemIDComboBox* chooser, zemIdType* id)
{
    // Setting the id is followed by the event a user's choice would cause. The event carries the
    // chooser's id and object, so one page handler can tell the choosers apart.
    chooser->SetSelectedId(id);
    wxCommandEvent event(wxEVT_COMBOBOX, chooser->GetId());
    event.SetEventObject(chooser);
    page->GetEventHandler()->ProcessEvent(event);
}

bool Holds(const std::vector<uint8_t>& image, const std::vector<uint8_t>& bytes)
{
    // The bytes match at whatever offset they occur, so a hit shows that the sequence is somewhere
    // in the image, not that it sits in a certain field.
    return std::search(image.begin(), image.end(), bytes.begin(), bytes.end()) != image.end();
}
} // namespace

// The item is compared after a second read, so it has to pass through the image held by the
// simulated unit. That image starts with the seeded ids and no statistics item.
TEST_F(zemCustomIdsAndStatsEndToEnd, Upload_AnItemWhoseHourlyMinimumGoesToACustomIdComesBackOnTheNextRead)
{
    // The unit's setup holds two custom ids, 6102 and 6103 "Hour min".
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        // The ids are numbered in list order from 6102 and their unique names get the prefix
        // "cust_id_": "spare" becomes 6102 and "hour_min" becomes 6103.
        zemSeedCustomIds(*unit.GetSetupData(), *unit.GetIdManager(), {"spare", "hour_min"});
    });
    ASSERT_FALSE(image.empty());
    // The high byte comes first: 0x17D7 is 23 * 256 + 215 = 6103. The two zero bytes after it are
    // the element.
    const std::vector<uint8_t> output{0x17, 0xD7, 0x00, 0x00}; // 6103, element 0
    // The image must be in the unit before ReadSetup, which fetches what the unit holds at that
    // moment.
    setup->StoreImage(image);

    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();

    zemCustomStatsPage* page = ShowCustomStats(setupWnd);
    ASSERT_NE(nullptr, page);
    Settle();
    zemFCIdManager& ids = *page->GetUnit()->GetIdManager();
    ASSERT_EQ(ids.FindById(6103, 0)->GetUniqueName(), "cust_id_hour_min") << "the read registered the custom ids";
    EXPECT_TRUE(page->GetItems().empty());
    wxCommandEvent add(wxEVT_BUTTON, zemCustomStatsPage::ID_ADD);
    // The item has to exist before the choices are made, because the choosers edit the selected
    // item.
    page->AddItem(add);
    Choose(page, page->GetInputChooser(), ids.FindById(64, 0));
    // Row 2 of the output choosers is the hourly one and column 0 the minimum; the same pair goes
    // into OutputIndex when the item is checked.
    Choose(page, page->GetOutputChooser(2, 0), ids.FindById(6103, 0));
    ASSERT_EQ(page->GetItems().size(), 1u);
    // This is a copy, since the page that holds the item is replaced by the second read.
    const zemIdReference input = page->GetItems()[0].input;
    // With a number of zero, the comparison after the second read could pass for an input that was
    // never set.
    ASSERT_NE(input.GetIdNumber(), 0);

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    // What follows << is evaluated only when the check fails, so Texts()[0] is not reached on an
    // empty list.
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    EXPECT_TRUE(Holds(setup->StoredImage(), output)) << "the unit stored the item's output";

    // The new window replaces the one from the first read, so the page is fetched again and the
    // earlier page pointer is not used any more.
    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    page = ShowCustomStats(setupWnd);
    ASSERT_NE(nullptr, page);
    ASSERT_EQ(page->GetItems().size(), 1u);
    EXPECT_EQ(page->GetItems()[0].input, input);
    EXPECT_EQ(page->GetItems()[0].outputs[size_t(zemCustomStatItem::OutputIndex(2, 0))], zemIdReference(6103, 0));
    // The chooser must also resolve the reference to a named id, which needs the custom ids in the
    // dictionary after the second read too.
    EXPECT_EQ(page->GetOutputChooser(2, 0)->GetSelectedId()->GetUniqueName(), "cust_id_hour_min");
    EXPECT_TRUE(Texts().empty());
}

TEST_F(zemCustomIdsAndStatsEndToEnd, Upload_CustomIdsAndAStatisticOnThemComeBackOnTheNextRead)
{
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();

    // A group holding an array id of 4 elements and an alarm id with two bits.
    auto* ids = ShowGeneralPage<zemCustomIdPage>(setupWnd, kCustomIdPage);
    ASSERT_NE(nullptr, ids);
    Settle();
    // The target decides where a new entry goes. After each command GetTarget gives the entry just
    // made, which is how the group and both ids are picked up below.
    ids->SetTarget(ids->GetTopFolder());
    Command(ids, zemCustomIdPage::ID_NEW_GROUP_INTO);
    const wxTreeItemId group = ids->GetTarget();
    SelectItem(ids, group);
    Command(ids, zemCustomIdPage::ID_NEW_ID_INTO);
    SelectItem(ids, ids->GetTarget());
    // Unlike the check box, a wxTextCtrl sends its text event from SetValue, so no event has to be
    // built for the name and element fields.
    dynamic_cast<wxTextCtrl*>(ids->FindWindow(zemCustomIdPage::ID_UNIQUE_NAME))->SetValue("flows");
    dynamic_cast<wxTextCtrl*>(ids->FindWindow(zemCustomIdPage::ID_DISPLAY_NAME))->SetValue("Flows");
    Click(ids, zemCustomIdPage::ID_ARRAY, true);
    dynamic_cast<wxTextCtrl*>(ids->FindWindow(zemCustomIdPage::ID_ELEMENTS))->SetValue("4");
    // "After" keeps the new id in the same group as the array, behind it; the second read finds
    // both inside that group.
    Command(ids, zemCustomIdPage::ID_NEW_ID_AFTER);
    SelectItem(ids, ids->GetTarget());
    dynamic_cast<wxTextCtrl*>(ids->FindWindow(zemCustomIdPage::ID_UNIQUE_NAME))->SetValue("trips");
    Click(ids, zemCustomIdPage::ID_ALARM, true);
    wxCommandEvent add(wxEVT_BUTTON, zemCustomIdPage::ID_BIT_ADD);
    add.SetEventObject(ids->FindWindow(zemCustomIdPage::ID_BIT_ADD));
    // This single Add is enough for the two bits that are counted after the second read.
    ids->FindWindow(zemCustomIdPage::ID_BIT_ADD)->GetEventHandler()->ProcessEvent(add);

    ASSERT_FALSE(ids->IsReadOnly());
    EXPECT_EQ(ids->GetModel()->WorkingCopy().Entries(), (std::vector<uint16_t>{1, 2}));
    // Leaving the page registers them under "Custom IDs" from 6102.
    zemCustomStatsPage* stats = ShowCustomStats(setupWnd);
    ASSERT_NE(nullptr, stats);
    zemFCIdManager& dictionary = *stats->GetUnit()->GetIdManager();
    // Tags have four characters, so "IDS " needs its trailing space.
    ASSERT_NE(nullptr, stats->GetUnit()->GetSetupData()->FindBlock(zemMakeTag("IDS ")));
    ASSERT_NE(nullptr, dictionary.GetCustomIdGroup());
    // Elements count from 0, so element 3 is the last of the 4. The whole array takes one id
    // number, which is why the alarm id follows directly as 6103.
    EXPECT_EQ(dictionary.FindById(6102, 3)->GetUniqueName(), "cust_id_flows[3]");
    EXPECT_EQ(dictionary.FindById(6103, 0)->GetUniqueName(), "cust_id_trips");

    // "ID Info" lists them under "Custom IDs".
    Tool(window, zemSetupTabWnd::ID_TOOL_ID_INFO);
    Settle();
    wxTopLevelWindow* info = nullptr;
    // The window is found by its title among the top-level windows. One that was already destroyed
    // can stay listed until its deferred deletion, so members of wxPendingDelete are skipped.
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* frame = wxDynamicCast(top, wxTopLevelWindow))
            if (frame->GetTitle() == "ID Information" && !wxPendingDelete.Member(frame))
                info = frame;
    ASSERT_NE(nullptr, info);
    zemIDTree* infoTree = static_cast<zemIDFilterDlg*>(info)->GetTree();
    std::vector<wxString> listed;
    // The flag is not cleared again, so the comparison also requires that no other row follows the
    // custom ids in the tree. The rows number array elements from 1: "Flows.1" is element 0.
    bool underCustom = false;
    for (wxTreeItemId item = infoTree->GetRootItem(); item.IsOk(); item = infoTree->GetNext(item))
    {
        const wxString text = infoTree->GetItemText(item);
        if (text == "Custom IDs")
            underCustom = true;
        else if (underCustom)
            listed.push_back(text);
    }
    // The array's elements each have a row; the alarm id kept its new label.
    EXPECT_EQ(listed, (std::vector<wxString>{"New Group", "Flows.1", "Flows.2", "Flows.3", "Flows.4", "New ID"}));
    // Destroy only schedules the deletion of a top-level window, and infoTree goes with it, so the
    // rows are collected before this point.
    info->Destroy();
    Settle();

    wxCommandEvent addItem(wxEVT_BUTTON, zemCustomStatsPage::ID_ADD);
    stats->AddItem(addItem);
    Choose(stats, stats->GetInputChooser(), dictionary.FindById(64, 0));
    Choose(stats, stats->GetOutputChooser(2, 0), dictionary.FindById(6102, 0));
    ASSERT_EQ(stats->GetItems().size(), 1u);

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    const std::vector<uint8_t>& stored = setup->StoredImage();
    // The range tag to tag + 4 takes the four tag characters without the terminating zero.
    for (const char* tag : {"IDS ", "TEXT", "STAT"})
        EXPECT_TRUE(Holds(stored, std::vector<uint8_t>(tag, tag + 4))) << tag;
    EXPECT_TRUE(ImageHoldsText(stored, "cust_id_trips"));

    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    ids = ShowGeneralPage<zemCustomIdPage>(setupWnd, kCustomIdPage);
    ASSERT_NE(nullptr, ids);
    const auto groups = Children(ids->GetTree(), ids->GetTopFolder());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(ids->GetTree()->GetItemText(groups[0]), "New Group");
    const auto inside = Children(ids->GetTree(), groups[0]);
    // On this page the array is one row, whereas "ID Info" gave it one row per element.
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(ids->GetTree()->GetItemText(inside[0]), "Flows");
    zemCustomIdsBlock* block = ids->GetModel()->Ids();
    // The three entries are the group, the array and the alarm id in that order, so indexes 1 and
    // 2 below are "flows" and "trips".
    ASSERT_EQ(block->Entries().size(), 3u) << "the last group has no end record";
    EXPECT_EQ(block->Entries()[1].id.GetElementCount(), 4u);
    // Comparing the whole value means that ALARM must be the sole flag set on this id.
    EXPECT_EQ(block->Entries()[2].flags, zemCustomIdEntry::ALARM);
    ASSERT_EQ(block->Alarms().size(), 1u);
    EXPECT_EQ(block->Alarms()[0].bits.size(), 2u);
    stats = ShowCustomStats(setupWnd);
    ASSERT_NE(nullptr, stats);
    ASSERT_EQ(stats->GetItems().size(), 1u);
    EXPECT_EQ(stats->GetItems()[0].outputs[size_t(zemCustomStatItem::OutputIndex(2, 0))], zemIdReference(6102, 0));
    EXPECT_TRUE(Texts().empty());
}

TEST_F(zemCustomIdsAndStatsEndToEnd, Upload_WhileTheCustomIdPageIsShown_OneTreeKeepsEveryEdit)
{
    // After an Upload the page showed a second "Custom IDs" folder and stored
    // only that copy: edits made in the first were dropped.
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemSeedCustomIds(*unit.GetSetupData(), *unit.GetIdManager(), {"first", "second"});
    });
    ASSERT_FALSE(image.empty());
    setup->StoreImage(image);
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << LastText();

    auto* ids = ShowGeneralPage<zemCustomIdPage>(setupWnd, kCustomIdPage);
    ASSERT_NE(nullptr, ids);
    // The tree pointer is kept across the Upload. That holds only while the page itself stays the
    // same object, which is asserted after the Upload.
    zemIDTree* tree = ids->GetTree();
    // The folders and ids as the user sees them, from the top of the tree.
    auto shown = [&] { return Children(tree, tree->GetRootItem()); };
    // Items are looked up anew on each call, so no tree item from before the Upload is reused
    // after it. A failed ASSERT in here leaves the lambda, not the test.
    auto rename = [&](size_t index, const char* label) {
        const auto items = Children(tree, shown().front());
        ASSERT_GT(items.size(), index);
        SelectItem(ids, items[index]);
        dynamic_cast<wxTextCtrl*>(ids->FindWindow(zemCustomIdPage::ID_DISPLAY_NAME))->SetValue(label);
    };
    ASSERT_EQ(shown().size(), 1u);
    rename(0, "First edit");

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    Settle();
    ASSERT_EQ(ids, dynamic_cast<zemCustomIdPage*>(
                       static_cast<zemSetupWindowPage*>(setupWnd->GetCurrentPage())->GetChildPage()));
    ASSERT_EQ(shown().size(), 1u) << "one \"Custom IDs\" folder after the Upload";
    // The folder the page works on must be the one the user sees; otherwise edits and storing
    // would go to different trees.
    EXPECT_EQ(ids->GetTopFolder(), shown().front());
    const auto items = Children(tree, shown().front());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(tree->GetItemText(items[0]), "First edit");
    // One edit lies before the Upload and one after it, so losing either side shows in the checks
    // below.
    rename(1, "Second edit");

    // Leaving stores the one tree: both edits are in the setup and the dictionary.
    ASSERT_NE(nullptr, ShowCustomStats(setupWnd));
    zemFlowComputer* unit = setupWnd->GetUnit();
    zemFCIdManager& dictionary = *unit->GetIdManager();
    EXPECT_EQ(zemIdFormat::GetFullName(*dictionary.FindById(6102, 0)), "First edit");
    EXPECT_EQ(zemIdFormat::GetFullName(*dictionary.FindById(6103, 0)), "Second edit");
    auto* texts = dynamic_cast<zemCustomIdTextBlock*>(unit->GetSetupData()->FindBlock(zemMakeTag("TEXT")));
    ASSERT_NE(nullptr, texts);
    std::vector<wxString> stored;
    // Text numbers start at 6717: with three texts the loop reads 6717 "dummy", 6718 "First edit"
    // and 6719 "Second edit". Comparing the full list also catches a leftover or doubled text.
    for (uint32_t t = 6717; t < 6717 + texts->GetTextCount(); ++t)
        stored.push_back(texts->GetText(t));
    EXPECT_EQ(stored, (std::vector<wxString>{"dummy", "First edit", "Second edit"}));
    EXPECT_TRUE(Texts().empty());
}
