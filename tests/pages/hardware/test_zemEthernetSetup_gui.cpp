/*
 * Tests the Ethernet port page from its tree down to the setup: a click asks the shown panel
 * whether it may be left, saves it, and shows the panel of the new item. The fixture opens the
 * page for a port, finds the port's block and its inner blocks in the current setup, and clicks
 * tree items as a user would. Validate saves as well as checks, so many tests read the blocks
 * right after it without a Store. Block pointers die when a port is dropped or the setup is read
 * again, and several tests do just that while a panel is shown, to prove that it looks its block
 * up anew.
 */
#include <algorithm>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "modbus/zemUltrasonicForm.h"
#include "pages/hardware/zemChromatWindows.h"
#include "pages/hardware/zemEthernetModbusListPage.h"
#include "pages/hardware/zemEthernetModbusPanels.h"
#include "pages/hardware/zemEthernetPanels.h"
#include "pages/hardware/zemEthernetSetup.h"
#include "pages/hardware/zemModbusList.h"
#include "pages/hardware/zemModbusMasterPage.h"
#include "pages/hardware/zemModbusMasterWindows.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetHttpBlock.h"
#include "setup/zemEthernetMbmaBlock.h"
#include "setup/zemEthernetMbslBlock.h"
#include "setup/zemEthernetPortRules.h"
#include "setup/zemEthernetTcpIpBlocks.h"
#include "setup/zemModbusMasterBlock.h"
#include "ui/controls/zemIPAddressCtrl.h"
#include "ui/idwidgets/zemIDTree.h"
#include "zemHardwarePagesFixture.h"

namespace
{
const uint32_t kNet1 = zemMakeTag("NET1");

// Takes texts rather than numbers so that a test can enter a field such as "256". ChangeValue
// sends no text event.
void SetAddressText(zemIPAddressCtrl* control, const char* a, const char* b, const char* c, const char* d)
{
    const char* parts[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i)
        control->GetField(i)->ChangeValue(parts[i]);
}

// A second tab that records what it was asked, in order.
struct TabLog
{
    std::vector<wxString> calls;
    bool valid = true;
    zemEthernetBlock::zemEthernetInternalBlock* inner = nullptr;
    // The state of the slave block at the moment Validate was called, which tells whether the tab
    // before it had been saved by then.
    bool enabledWhenValidated = false;
};
// The tab maker is a plain function without access to the test, so the tabs find their log here.
// It must be set before a page creates a tab, and it points to a local of the test, so TearDown
// clears it.
TabLog* g_log = nullptr;

class RecordingTab : public wxPanel, public zemEthernetModbusPanelPage
{
public:
    explicit RecordingTab(wxWindow* parent) : wxPanel(parent) {}
    void SetBlocks(zemEthernetBlock*, zemEthernetBlock::zemEthernetInternalBlock* inner) override
    {
        g_log->inner = inner;
    }
    void LoadSettings() override { g_log->calls.push_back("load"); }
    void SaveSettings() override { g_log->calls.push_back("save"); }
    bool Validate() override
    {
        g_log->calls.push_back("validate");
        // A null or different inner block fails the cast and leaves the flag as it was.
        if (auto* slave = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(g_log->inner))
            g_log->enabledWhenValidated = slave->IsEnabled();
        return g_log->valid;
    }
    static wxWindow* Make(wxWindow* notebook, zemFlowComputer*, int, int) { return new RecordingTab(notebook); }
};

class zemEthernetSetupTest : public zemHardwarePagesFixture
{
protected:
    void SetUp() override
    {
        zemHardwarePagesFixture::SetUp();
        // The type windows, as the plug-in installs them at its start.
        zemInstallModbusMasterWindows();
        // Taken out so that a slave panel has just its Settings tab unless a test installs a
        // second one.
        m_slaveList = zemSetEthernetSlaveListMaker(nullptr);
        // Setting a maker returns the one before, so the current one is read by setting null and
        // put straight back.
        m_masterType = zemSetEthernetMasterTypeMaker(nullptr);
        zemSetEthernetMasterTypeMaker(m_masterType);
    }
    void TearDown() override
    {
        // A test may have installed a tab maker of its own; both go back to what was found at
        // set-up.
        zemSetEthernetSlaveListMaker(m_slaveList);
        zemSetEthernetMasterTypeMaker(m_masterType);
        g_log = nullptr;
        zemHardwarePagesFixture::TearDown();
    }
    zemEthernetSetup* Open(int port, bool readOnly = false)
    {
        static const char* const titles[] = {"Ethernet Port 1", "Ethernet Port 2"};
        // The record is handed to the page by pointer, so it is kept in records and not in a
        // local. The port indexes the titles and must be 0 or 1.
        records.emplace_back(CPageClassInfo::Create(32, &zemEthernetSetup::Create, "zemEthernetSetup", titles[port],
                                                    wxBitmap(), wxString(), port, false));
        auto* page = static_cast<zemEthernetSetup*>(zemEthernetSetup::Create());
        zemHostPage(page, *t, records.back().get(), readOnly);
        return page;
    }
    // Null when the setup has no block for the port; asking does not add one.
    zemEthernetBlock* Port(uint8_t port) { return zemExistingEthernetPort(Current(), port); }
    // Afterwards a pointer to the port's block or to one of its inner blocks is dangling. A port
    // without a block is left as it is.
    void DropPort(uint8_t port)
    {
        if (zemEthernetBlock* block = Port(port))
        {
            Current().RemoveBlock(block);
            delete block;
        }
    }
    template <class T> T* Inner(uint8_t port, const char* type, int n = 0)
    {
        // Null when the port has no block or the inner block is not a T. The index counts from 0,
        // so "Setup 4" in the tree is n = 3.
        zemEthernetBlock* block = Port(port);
        return block ? dynamic_cast<T*>(block->FindInnerBlock(type, n)) : nullptr;
    }
    // Selects the item as a click does: first the vetoable change.
    static bool Click(zemEthernetSetup* page, const wxTreeItemId& item)
    {
        // A veto ends the click here, with the selection and the shown panel untouched. Otherwise
        // ShowItem is called directly, and it does nothing if the item is already shown.
        wxTreeEvent changing(wxEVT_TREE_SEL_CHANGING, page->GetTree(), item);
        page->OnSelectionChanging(changing);
        if (!changing.IsAllowed())
            return false;
        page->GetTree()->SelectItem(item);
        page->ShowItem(item);
        return true;
    }
    static wxTreeItemId Item(zemEthernetSetup* page, const char* folder, const char* label)
    {
        // The folder is needed for labels that occur twice: "Setup 2" is found under both Modbus
        // Slave and Modbus Master. Without a folder the search is not narrowed.
        return page->FindItem(label, folder ? page->FindItem(folder) : wxTreeItemId());
    }
    template <class Panel> static Panel* Shown(zemEthernetSetup* page)
    {
        // Null when another kind of panel is shown. It must be asked again after a click, as the
        // earlier pointer belongs to the panel of the item before.
        return dynamic_cast<Panel*>(page->GetCurrentPanel());
    }

    zemEthernetTabMaker m_slaveList = nullptr;
    zemEthernetTabMaker m_masterType = nullptr;
};

TEST_F(zemEthernetSetupTest, Open_SecondPortGetsABlockOfItsOwn)
{
    DropPort(1); // a setup read without the second port's block
    auto* first = Port(0);
    auto* page = Open(1);
    EXPECT_EQ(page->GetPort(), 1);
    ASSERT_NE(Port(1), nullptr);
    // The new block must not be the first port's, or both pages would edit the same settings.
    EXPECT_NE(Port(1), first);
    auto* general = Shown<zemEthernetGeneralPanel>(page);
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(page->GetTree()->GetItemText(page->GetTree()->GetSelection()), "General");
    // The defaults of the added block reach the fields without a store or a second load.
    EXPECT_EQ(general->GetAddress(0)->GetField(0)->GetValue(), "192");
    EXPECT_EQ(general->GetAddress(0)->GetField(3)->GetValue(), "101");
    EXPECT_EQ(general->GetWindowsPort()->GetValue(), "50000");
    EXPECT_TRUE(general->GetEnablePort()->GetValue());
    EXPECT_TRUE(general->GetAddress(1)->IsEnabled());
}

TEST_F(zemEthernetSetupTest, Tree_FolderShowsItsFirstChildAndTheShownItemStays)
{
    auto* page = Open(0);
    const struct
    {
        const char* folder;
        // Ethernet comes last so that the loop ends on the General panel, which the second half of
        // the test needs.
        const char* expectedParent;
    } cases[] = {{"Modbus Slave", "Modbus Slave"}, {"Modbus Master", "Modbus Master"}, {"Ethernet", "Ethernet"}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Click(page, Item(page, nullptr, c.folder))) << c.folder;
        const wxTreeItemId shown = page->GetCurrentItem();
        EXPECT_EQ(page->GetTree()->GetSelection(), shown) << c.folder;
        EXPECT_EQ(page->GetTree()->GetItemText(page->GetTree()->GetItemParent(shown)), c.expectedParent);
        wxTreeItemIdValue cookie;
        // A click on a folder moves on to its first child, so the folder itself is never the shown
        // item.
        EXPECT_EQ(shown, page->GetTree()->GetFirstChild(Item(page, nullptr, c.folder), cookie)) << c.folder;
    }
    // Showing the shown item again neither saves nor re-creates its panel.
    auto* general = Shown<zemEthernetGeneralPanel>(page);
    ASSERT_NE(general, nullptr);
    general->GetWindowsPort()->ChangeValue("1234");
    page->ShowItem(page->GetCurrentItem());
    EXPECT_EQ(Shown<zemEthernetGeneralPanel>(page), general);
    // The edit was not saved: the block still has 50000, while the same panel goes on holding the
    // typed 1234.
    EXPECT_EQ(Inner<zemEthernetServiceBlock>(0, "WND")->GetServicePort(), 50000);
}

TEST_F(zemEthernetSetupTest, General_BadNetmaskVetoesTheChange)
{
    zemMessageRecorder boxes;
    auto* page = Open(0);
    auto* general = Shown<zemEthernetGeneralPanel>(page);
    // 256 is one above the largest value an address byte can hold.
    SetAddressText(general->GetAddress(1), "255", "256", "255", "0");
    general->GetWindowsPort()->ChangeValue("0"); // a later bad field is not reported
    EXPECT_FALSE(Click(page, Item(page, "Ethernet", "Web Access")));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a valid Netmask");
    EXPECT_EQ(Shown<zemEthernetGeneralPanel>(page), general);
    // The page's own check meets the same bad field, so a store cannot get round the veto.
    EXPECT_FALSE(page->Validate());
}

TEST_F(zemEthernetSetupTest, General_SavedOnLeavingAndShownOnReturn)
{
    auto* page = Open(0);
    auto* general = Shown<zemEthernetGeneralPanel>(page);
    SetAddressText(general->GetAddress(0), "10", "1", "2", "3");
    general->GetWindowsPort()->ChangeValue("50001");
    ASSERT_TRUE(Click(page, Item(page, "Ethernet", "Web Access")));
    // The first field goes into the highest byte: 10, 1, 2, 3 become 0x0A, 0x01, 0x02, 0x03.
    // Leaving the item was enough to save, with no Store.
    EXPECT_EQ(Inner<zemEthernetBlock::zemTCPIPBlock>(0, "TCP")->GetIpAddress(), 0x0A010203u);
    EXPECT_EQ(Inner<zemEthernetServiceBlock>(0, "WND")->GetServicePort(), 50001);
    ASSERT_TRUE(Click(page, Item(page, "Ethernet", "General")));
    EXPECT_EQ(Shown<zemEthernetGeneralPanel>(page)->GetAddress(0)->GetField(0)->GetValue(), "10");
}

TEST_F(zemEthernetSetupTest, General_DisabledPortLoadsGreyedAndTheRuleFollowsTheBox)
{
    // Opened only so that the port has a block to disable; the page under test is the second one,
    // which loads the changed flag.
    Open(0);
    Inner<zemEthernetBlock::zemTCPIPBlock>(0, "TCP")->SetEnabled(0);
    auto* page = Open(0);
    auto* general = Shown<zemEthernetGeneralPanel>(page);
    EXPECT_FALSE(general->GetEnablePort()->GetValue());
    for (int row = 0; row < 3; ++row)
    {
        EXPECT_FALSE(general->GetAddress(row)->IsEnabled()) << row;
        EXPECT_FALSE(general->GetAddressLabel(row)->IsEnabled()) << row;
    }
    EXPECT_FALSE(general->GetEnableUdp()->IsEnabled());
    // This port field does not follow the enable box, unlike the addresses and the UDP box.
    EXPECT_TRUE(general->GetWindowsPort()->IsEnabled());
    // SetValue raises no click event, so the handler is called by hand.
    general->GetEnablePort()->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, zemEthernetGeneralPanel::ID_ENABLE_PORT);
    general->OnEnablePort(click);
    EXPECT_TRUE(general->GetAddress(2)->IsEnabled());
    EXPECT_TRUE(general->GetEnableUdp()->IsEnabled());
}

TEST_F(zemEthernetSetupTest, WebAccess_NineCharactersMaskedAndUnknownAuthentication)
{
    auto* page = Open(0);
    // Set before the Web Access panel exists, so the panel meets the unknown code when it loads.
    Inner<zemEthernetBlock::zemHttpBlock>(0, "HTTP")->SetAuthentication(5);
    ASSERT_TRUE(Click(page, Item(page, "Ethernet", "Web Access")));
    auto* http = Shown<zemEthernetHTTPPanel>(page);
    ASSERT_NE(http, nullptr);
    EXPECT_TRUE(http->GetPassword()->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(http->GetAuthentication()->GetStringSelection(), "5") << "a code no entry carries is shown as such";
    for (wxTextCtrl* text : {http->GetUserName(), http->GetPassword(), http->GetRealm()})
    {
        text->Clear();
        // Fed one character at a time, as typing would, so the limit is met at the tenth:
        // "abcdefghi" stays and "j" is dropped.
        for (char c : std::string("abcdefghij"))
            text->WriteText(wxString(c));
        EXPECT_EQ(text->GetValue(), "abcdefghi") << "a tenth character is refused";
    }
    EXPECT_TRUE(page->Validate());
    auto* block = Inner<zemEthernetBlock::zemHttpBlock>(0, "HTTP");
    // Validate has already saved the panel. The unlisted code must come back as the number 5 and
    // not as the first entry of the choice.
    EXPECT_EQ(block->GetAuthentication(), 5);
    EXPECT_EQ(block->GetUserName(), "abcdefghi");
    EXPECT_EQ(block->GetPassword(), "abcdefghi");
}

TEST_F(zemEthernetSetupTest, Slave_Setup4DefaultsAndChecksWhenEnabled)
{
    zemMessageRecorder boxes;
    auto* page = Open(1);
    ASSERT_TRUE(Click(page, Item(page, "Modbus Slave", "Setup 4")));
    auto* panel = Shown<zemEthernetModbusPanel>(page);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetTabPages().size(), 1u) << "no register-list tab installed";
    auto* settings = dynamic_cast<zemEthernetModbusSettingsPage*>(panel->GetTabPages()[0]);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->GetEnable()->GetValue());
    // These values come from the new slave's defaults, and both the port and the name end in the
    // number of the setup.
    EXPECT_EQ(settings->GetPortField()->GetValue(), "504");
    EXPECT_EQ(settings->GetIdField()->GetValue(), "255");
    EXPECT_EQ(settings->GetNameField()->GetValue(), "Modbus TCP/IP 4");

    // Disabled: the setup is still stored, so a text that is no number is refused
    // in its field, while 0 (out of use) passes.
    auto* slave = Inner<zemEthernetBlock::zemMbslBlock>(1, "MBSL", 3);
    settings->GetPortField()->ChangeValue("x");
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a valid modbus slave port");
    EXPECT_EQ(slave->GetPort(), 504) << "a refused text stores nothing";
    settings->GetPortField()->ChangeValue("504");
    settings->GetIdField()->ChangeValue("0");
    EXPECT_TRUE(page->Validate());
    // Validate saved the 0, which is allowed because the slave is disabled, and the count below
    // shows that no further message came.
    EXPECT_EQ(slave->GetModbusId(), 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    settings->GetEnable()->SetValue(true);
    settings->GetPortField()->ChangeValue("0");
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].message, "Please enter a valid modbus slave port");
    // The box is ticked in the window, but the refused port stops the save as a whole, so the
    // block still says disabled.
    EXPECT_FALSE(slave->IsEnabled()) << "a failed check stores nothing";
}

TEST_F(zemEthernetSetupTest, Slave_SecondTabCheckedAfterSettingsWereSaved)
{
    TabLog log;
    g_log = &log;
    // The tabs are made together with the slave panel, so the maker has to be in place before the
    // item is clicked.
    zemSetEthernetSlaveListMaker(&RecordingTab::Make);
    auto* page = Open(0);
    ASSERT_TRUE(Click(page, Item(page, "Modbus Slave", "Setup 2")));
    auto* panel = Shown<zemEthernetModbusPanel>(page);
    ASSERT_EQ(panel->GetTabPages().size(), 2u);
    EXPECT_EQ(panel->GetNotebook()->GetPageText(1), "Addresses");
    // The tab is handed the inner block of its own setup: "Setup 2" is index 1.
    EXPECT_EQ(log.inner, Port(0)->FindInnerBlock("MBSL", 1));
    auto* settings = dynamic_cast<zemEthernetModbusSettingsPage*>(panel->GetTabPages()[0]);
    settings->GetEnable()->SetValue(true);
    log.valid = false;
    // Drops the calls made while the panel loaded, so the list below holds only what Validate
    // caused.
    log.calls.clear();
    EXPECT_FALSE(page->Validate());
    // No "save" follows a refused check: the tab with the fault is not stored.
    EXPECT_EQ(log.calls, std::vector<wxString>({"validate"}));
    EXPECT_TRUE(log.enabledWhenValidated) << "Settings stored before the list is checked";
    // Leaving the item runs the same checks, so the refusal vetoes the click as well.
    EXPECT_FALSE(Click(page, Item(page, "Ethernet", "General")));
}

namespace
{
std::vector<int> IdsOf(const std::vector<zemModbusEntry*>& records)
{
    // Keeps the order of the records, so a comparison covers the order of the rows too.
    std::vector<int> ids;
    for (const zemModbusEntry* record : records)
        ids.push_back(record->id.GetIdNumber());
    return ids;
}
} // namespace

TEST_F(zemEthernetSetupTest, Slave_AddressesEditTheHandedInMapCheckedOnlyWhenEnabled)
{
    zemMessageRecorder boxes;
    zemSetEthernetSlaveListMaker(&zemEthernetModbusListPage::Make);
    auto* page = Open(0);
    ASSERT_TRUE(Click(page, Item(page, "Modbus Slave", "Setup 2")));
    auto* panel = Shown<zemEthernetModbusPanel>(page);
    ASSERT_EQ(panel->GetTabPages().size(), 2u);
    EXPECT_EQ(panel->GetNotebook()->GetPageText(1), "Addresses");
    auto* settings = dynamic_cast<zemEthernetModbusSettingsPage*>(panel->GetTabPages()[0]);
    auto* addresses = dynamic_cast<zemEthernetModbusListPage*>(panel->GetTabPages()[1]);
    ASSERT_NE(addresses, nullptr);

    // Disabled: an empty map passes; enabled, the list's own message.
    EXPECT_TRUE(page->Validate());
    EXPECT_TRUE(boxes.Boxes().empty());
    // Only the box changes: the map that passed a moment ago is now refused for being empty.
    settings->GetEnable()->SetValue(true);
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Modbus setup must have some records!");

    zemFCIdManager* ids = t->unit->GetIdManager();
    ASSERT_EQ(addresses->GetIdTree()->GetRecievers().size(), 1u);
    // Hands the ids straight to the tree's receiver in place of a drag. 44 comes before 41, so the
    // check below would notice if the rows were sorted by id.
    addresses->GetIdTree()->GetRecievers()[0]->target->ReceiveIds({ids->FindById(44, 0), ids->FindById(41, 0)});
    EXPECT_TRUE(page->Validate());
    EXPECT_EQ(IdsOf(Inner<zemEthernetBlock::zemMbslBlock>(0, "MBSL", 1)->GetRecords()), (std::vector<int>{44, 41}));

    // The setup read again: the next load and save use the new item only
    // (the old one is freed, so a kept pointer would be a use after free).
    DropPort(0);
    // No port number is set, and the page still finds this block for its first port. It stands for
    // the same port read anew, with default settings.
    auto* fresh = static_cast<zemEthernetBlock*>(Current().CreateBlock(kNet1));
    ASSERT_TRUE(Current().AddBlock(fresh));
    auto* slave = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(fresh->FindInnerBlock("MBSL", 1));
    zemModbusEntry row;
    row.addr = 7;
    row.id = zemIdReference(45, 0);
    row.type = 1;
    row.size = 8;
    // The local row is only a pattern; the list holds pointers, so it needs a copy on the heap.
    slave->GetRecords().push_back(new zemModbusEntry(row));
    panel->LoadSettings();
    // 45 alone proves that the rows 44 and 41 of the earlier setup did not stay in the list.
    EXPECT_EQ(IdsOf(addresses->GetList()->GetMap().GetRecords()), (std::vector<int>{45}));
    EXPECT_FALSE(settings->GetEnable()->GetValue());
    EXPECT_TRUE(page->Validate()) << "disabled in the new setup: the map is not checked";
    addresses->Clear();
    page->Store();
    // The slave is disabled, so the empty map passes the check and the store clears the new
    // block's row.
    EXPECT_TRUE(slave->GetRecords().empty());
}

TEST_F(zemEthernetSetupTest, Master_DefaultsAndMessages)
{
    zemMessageRecorder boxes;
    auto* page = Open(1);
    ASSERT_TRUE(Click(page, Item(page, "Modbus Master", "Setup 2")));
    auto* panel = Shown<zemEthernetModbusMasterPanel>(page);
    ASSERT_NE(panel, nullptr);
    auto* settings = dynamic_cast<zemEthernetModbusMasterSettingsPage*>(panel->GetTabPages()[0]);
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->GetEnable()->GetValue());
    // The defaults of a master never configured: disabled, and with a zero server address.
    EXPECT_EQ(settings->GetTimeout()->GetValue(), "5");
    EXPECT_EQ(settings->GetServerPort()->GetValue(), "502");
    EXPECT_EQ(settings->GetSourcePort()->GetValue(), "502");
    EXPECT_EQ(settings->GetServer()->GetField(0)->GetValue(), "0");

    settings->GetEnable()->SetValue(true);
    settings->GetTimeout()->ChangeValue("0");
    SetAddressText(settings->GetServer(), "10", "0", "0", "9");
    EXPECT_TRUE(page->Validate()) << "time-out 0 is accepted";
    auto* master = Inner<zemEthernetBlock::zemMbmaBlock>(1, "MBMA", 1);
    EXPECT_TRUE(master->IsEnabled());
    EXPECT_EQ(master->GetTimeout(), 0);
    EXPECT_EQ(master->GetServerAddress(), 0x0A000009u);

    const struct
    {
        // Each case has one bad value and one good one, so the message tells which check refused:
        // 256 is one over the limit for the time-out and for an address field.
        const char *timeout, *field;
        const char* message;
    } cases[] = {{"256", "9", "Please enter a valid modbus master timeout"},
                 {"5", "256", "Please enter a valid address (modbus master)"}};
    for (const auto& c : cases)
    {
        settings->GetTimeout()->ChangeValue(c.timeout);
        // Only the last field changes; the first three still hold 10, 0 and 0 from above.
        settings->GetServer()->GetField(3)->ChangeValue(c.field);
        const size_t before = boxes.Boxes().size();
        EXPECT_FALSE(page->Validate()) << c.message;
        ASSERT_EQ(boxes.Boxes().size(), before + 1);
        EXPECT_EQ(boxes.Boxes().back().message, c.message);
    }
}

TEST_F(zemEthernetSetupTest, ReadOnly_WritesNothing)
{
    auto* page = Open(0, true);
    auto* general = Shown<zemEthernetGeneralPanel>(page);
    EXPECT_FALSE(general->IsEnabled());
    // A disabled control still takes text from the program, so the page holds a changed value that
    // must not be stored.
    general->GetWindowsPort()->ChangeValue("1234");
    EXPECT_TRUE(page->Validate());
    page->Store();
    ASSERT_TRUE(Click(page, Item(page, "Ethernet", "Web Access")));
    // Validate, Store and leaving the item have all run by now, and the port is still the stored
    // one.
    EXPECT_EQ(Inner<zemEthernetServiceBlock>(0, "WND")->GetServicePort(), 50000);
}

TEST_F(zemEthernetSetupTest, FullSetup_SaysSoAndShowsThePageReadOnly)
{
    DropPort(1);
    while (true)
    {
        auto* filler = static_cast<zemEthernetBlock*>(Current().CreateBlock(kNet1));
        // The fillers get a number other than that of the second port, or Port(1) would find one
        // of them.
        filler->SetPortNumber(7);
        // A refused block was not taken over and still belongs to the caller. The refusal is also
        // what ends the loop.
        if (!Current().AddBlock(filler))
        {
            delete filler;
            break;
        }
    }
    // Created before the page, because the message comes while the page opens.
    zemMessageRecorder boxes;
    auto* page = Open(1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].message.Contains("full")) << boxes.Boxes()[0].message;
    EXPECT_TRUE(page->IsReadOnly());
    // The page could not add its block and shows its panels without one, which is why the checks
    // below visit a master panel as well.
    EXPECT_EQ(Port(1), nullptr);
    EXPECT_TRUE(page->Validate());
    ASSERT_TRUE(Click(page, Item(page, "Modbus Master", "Setup 1")));
    EXPECT_NE(Shown<zemEthernetModbusMasterPanel>(page), nullptr) << "nothing to edit, nothing dereferenced";
    EXPECT_EQ(Printed(page), (std::vector<std::vector<wxString>>{})) << "no tables";
    EXPECT_TRUE(PrintsText(page, "Ethernet Port 2: Not Configured"));
}

TEST_F(zemEthernetSetupTest, PrintAndHelp)
{
    auto* page = Open(1);
    // Written to the block after the General panel has loaded, so the printed address comes from
    // the setup and not from what that panel first showed.
    Inner<zemEthernetBlock::zemTCPIPBlock>(1, "TCP")->SetIpAddress(0x0A010203);
    bool address = false;
    for (const auto& row : Printed(page))
        for (const wxString& cell : row)
            address |= cell == "10.1.2.3";
    EXPECT_TRUE(address);
    EXPECT_TRUE(page->CanPrint());
    page->ShowHelp();
    EXPECT_EQ(t->host.help, std::vector<wxString>({"ethernet_port.htm"}));
}
} // namespace

namespace
{
// Regression: the tabs kept the inner block of the setup shown when they were
// loaded, and wrote into it after a new read of the setup had freed it.
TEST_F(zemEthernetSetupTest, Slave_SetupReadAgainWhileShownIsLookedUpAgain)
{
    auto* page = Open(0);
    ASSERT_TRUE(Click(page, Item(page, "Modbus Slave", "Setup 1")));
    auto* panel = Shown<zemEthernetModbusPanel>(page);
    ASSERT_NE(panel, nullptr);
    // Frees the inner block that the shown tab was loaded from; the panel itself stays.
    DropPort(0);
    auto* fresh = static_cast<zemEthernetBlock*>(Current().CreateBlock(kNet1));
    ASSERT_TRUE(Current().AddBlock(fresh));
    // No load comes between, so the save inside Validate has to find the new slave by itself and
    // set its flag there.
    dynamic_cast<zemEthernetModbusSettingsPage*>(panel->GetTabPages()[0])->GetEnable()->SetValue(true);
    EXPECT_TRUE(page->Validate());
    EXPECT_TRUE(dynamic_cast<zemEthernetBlock::zemMbslBlock*>(fresh->FindInnerBlock("MBSL", 0))->IsEnabled());
}
} // namespace

namespace
{
// Regression: a page built only for printing added the missing port's block
// to the setup, so the printout showed defaults that were never configured.
TEST_F(zemEthernetSetupTest, Printing_AddsNoBlockAndSaysNotConfigured)
{
    DropPort(1);
    auto* page = HostForPrinting<zemEthernetSetup>(32, "zemEthernetSetup", "Ethernet Port 2", 1);
    // Opening the page for editing adds the missing block; hosting it for printing must leave the
    // setup as it was.
    EXPECT_EQ(Port(1), nullptr);
    EXPECT_TRUE(PrintsText(page, "Ethernet Port 2: Not Configured"));
}
} // namespace

namespace
{
TEST_F(zemEthernetSetupTest, Master_TypesWithoutTheUltrasonicMasterAndANewMasterGetsTheFirst)
{
    const std::vector<wxString> chromatographs = {"Chromat (Daniels 2251)", "Chromat (Daniels 2350)",
                                                  "Chromat (Daniels 2551)", "Chromat (ABB 82000)",
                                                  "Chromat (Siemens Maxum II)"};
    const struct
    {
        uint32_t rights;
        int port;
        bool custom;
    } cases[] = {{0x2000, 0, true}, {0x2000, 1, true}};
    for (const auto& c : cases)
    {
        // Set before the page opens, since the type choice is filled when the Master tab is made.
        t->host.rights = c.rights;
        auto* page = Open(c.port);
        ASSERT_TRUE(Click(page, Item(page, "Modbus Master", "Setup 1")));
        auto* panel = Shown<zemEthernetModbusMasterPanel>(page);
        ASSERT_EQ(panel->GetTabPages().size(), 2u);
        EXPECT_EQ(panel->GetNotebook()->GetPageText(1), "Master");
        // The tab pages are known by an interface that is no window, so this casts across to the
        // window side of the same object. FindWindow then finds the type choice by its id below
        // it.
        auto* tab = dynamic_cast<wxWindow*>(panel->GetTabPages()[1]);
        auto* choice = dynamic_cast<wxComboBox*>(tab->FindWindow(zemModbusMasterMainPage::ID_TYPE));
        ASSERT_NE(choice, nullptr);
        std::vector<wxString> entries;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            entries.push_back(choice->GetString(i));
        std::vector<wxString> expected = chromatographs;
        if (c.custom)
            expected.push_back("Custom...");
        // Compares the whole list in order, so an ultrasonic entry on the Ethernet port would fail
        // here as an extra one.
        EXPECT_EQ(entries, expected) << c.port;
        EXPECT_EQ(choice->GetSelection(), 0);
        // The tab edits a copy: the setup's item gets the type when the page saves.
        EXPECT_TRUE(page->Validate());
        // The block had no say in the selection: the first entry, Daniels 2251, was preselected
        // and arrives as its key once Validate saves.
        EXPECT_EQ(Inner<zemEthernetBlock::zemMbmaBlock>(uint8_t(c.port), "MBMA", 0)->GetTypeKey(), "Daniels2251");
    }
}
} // namespace

namespace
{
// Regression: after a new read of the setup replaced the port's block while
// the master was shown, the Master tab built a type page for the new item and
// saved it unloaded, which cleared every parameter and regenerated the script.
TEST_F(zemEthernetSetupTest, Master_SetupReadAgainWhileShownKeepsParametersAndScript)
{
    MakeChromatMaster(*Inner<zemEthernetBlock::zemMbmaBlock>(0, "MBMA", 1));
    // Puts the prepared master through a read, so the page opens on blocks made by reading and not
    // on those edited above.
    ReadSetupBack();

    auto* page = Open(0);
    ASSERT_TRUE(Click(page, Item(page, "Modbus Master", "Setup 2")));
    auto* panel = Shown<zemEthernetModbusMasterPanel>(page);
    ASSERT_NE(panel, nullptr);
    auto* choice = dynamic_cast<wxWindow*>(panel->GetTabPages()[1])->FindWindow(zemModbusMasterMainPage::ID_TYPE);
    // The choice sits directly on the type page, so its parent leads there; null stands for either
    // step failing.
    auto* type = choice ? dynamic_cast<zemModbusMasterMainPage*>(choice->GetParent()) : nullptr;
    ASSERT_NE(type, nullptr);
    auto* window = dynamic_cast<zemChromatWindow*>(type->GetTypeWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetChromatIdField()->GetValue(), "9");
    window->GetChromatIdField()->ChangeValue("10");

    // The page is checked and stored, and the setup read again with the
    // panel still shown.
    const zemEthernetBlock* before = Port(0);
    ASSERT_TRUE(page->Validate());
    page->Store();
    ReadSetupBack();
    ASSERT_NE(Port(0), before) << "the changed block is replaced";
    page->Extract();
    // Looked up after the read, as an earlier pointer would belong to the replaced block.
    auto* master = Inner<zemEthernetBlock::zemMbmaBlock>(0, "MBMA", 1);
    // Taken before the panel is left, to be compared with the script after that save.
    const wxString script = master->GetScript();
    EXPECT_NE(script.find("CHROMAT_ID = 10\n"), wxString::npos) << script;

    // The user goes on to another item: the shown panel is checked and saved.
    ASSERT_TRUE(Click(page, Item(page, "Ethernet", "General")));
    EXPECT_EQ(master->GetTypeKey(), "SiemensMaxumII");
    EXPECT_EQ(master->GetParameter("CHROMAT_ID", ""), "10");
    // The delay was not touched in the window, so 42 shows that the save did not clear the
    // parameters beside the edited one.
    EXPECT_EQ(master->GetParameter("CHROMAT_DELAY", ""), "42");
    EXPECT_EQ(master->GetScript(), script);
}
} // namespace

namespace
{
// Regression: a master of a type the page cannot edit lost every parameter
// when its page was only opened and left, and the Ethernet choice listed
// "Unknown" once for every load of its tab.
TEST_F(zemEthernetSetupTest, Master_ATypeThePageCannotEditComesThroughOpenAndLeaveOnEitherPort)
{
    t->host.rights = 0x2000;
    enum Road
    {
        SERIAL,
        ETHERNET
    };
    const struct
    {
        Road road;
        // The key is the type as stored in the master, which the choice on the page has no entry
        // for.
        const char* key;
    } cases[] = {{SERIAL, "ULTRASONIC_MULTI"},
                 {ETHERNET, "ULTRASONIC_MULTI"},
                 {SERIAL, "ULTRASONIC_SINGLE"}, // not offered on the second serial port
                 {ETHERNET, "ULTRASONIC_SINGLE"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%s on the %s port", c.key, c.road == SERIAL ? "serial" : "Ethernet"));
        // The pages of the round before go first, because they were given pointers to the records
        // cleared next.
        t->frame->DestroyChildren();
        records.clear();
        auto serial = [this]() -> zemModbusMasterBase* {
            // Goes through the master blocks for the one on serial port index 1, the second port;
            // null if there is none.
            for (zemSetupBlock* b : Current().FindBlocks({zemMakeTag("MBMA")}))
                if (auto* m = dynamic_cast<zemModbusMasterBlock*>(b); m && m->GetPort() == 1)
                    return m;
            return nullptr;
        };
        // Looks the master up on each use and keeps no pointer, so the checks after the store read
        // what the setup holds then.
        auto master = [&]() -> zemModbusMasterBase* {
            return c.road == SERIAL ? serial() : Inner<zemEthernetBlock::zemMbmaBlock>(0, "MBMA", 0);
        };
        // A serial master is a block of its own and may have to be added; an Ethernet master is an
        // inner block of its port.
        if (c.road == SERIAL && !serial())
        {
            auto* block = static_cast<zemModbusMasterBlock*>(Current().CreateBlock(zemMakeTag("MBMA")));
            block->SetPort(1);
            block->SetDefaults();
            ASSERT_TRUE(Current().AddBlock(block));
        }
        ASSERT_NE(master(), nullptr);
        // Removes what an earlier round or the defaults left, so the parameters compared later are
        // those set here.
        master()->ClearParameters();
        master()->SetMasterType(c.key);
        master()->SetUserCode("-- held\nfunction run() end\n");
        // An unknown type takes made-up parameters, one of each of three kinds. For a known type
        // the form is loaded and saved, which gives the master the parameters that form writes.
        if (master()->IsUnknownType())
            master()->RestoreParameters({{"NAME", 0, "pump"}, {"COUNT", 1, "7"}, {"RATE", 2, "2.5"}});
        else
        {
            zemUltrasonicForm form;
            form.Load(*master());
            form.Save(*master());
        }
        // Brings the script in line with the parameters before it is taken as the reference;
        // otherwise a later update could change it without a fault of the page.
        master()->UpdateScript();
        auto entries = [](const zemModbusMasterBase& m) {
            std::vector<wxString> out;
            for (const auto& p : m.GetParameters())
                out.push_back(wxString::Format("%s %d %s", p.name, int(p.kind), p.value));
            // Sorted, so a different order of the same parameters does not count as a change. An
            // entry reads like "COUNT 1 7": name, kind, value.
            std::sort(out.begin(), out.end());
            return out;
        };
        const std::vector<wxString> parameters = entries(*master());
        const wxString script = master()->GetScript();

        // Opened: the choice shows one "Unknown", however often the tab loads.
        wxComboBox* choice = nullptr;
        zemEthernetSetup* ethernet = nullptr;
        zemSerialPortSetupPage* port = nullptr;
        if (c.road == SERIAL)
        {
            records.emplace_back(CPageClassInfo::Create(32, &zemSerialPortSetupPage::Create, "zemSerialPortSetupPage",
                                                        "Serial Port 2", wxBitmap(), wxString(), 1, false));
            port = static_cast<zemSerialPortSetupPage*>(zemSerialPortSetupPage::Create());
            zemHostPage(port, *t, records.back().get(), false);
            auto* config = dynamic_cast<zemModbusMasterPage*>(port->GetConfigurationPage());
            ASSERT_NE(config, nullptr);
            // Loads the tab again on top of the load at opening, which would bring out a second
            // "Unknown" entry.
            config->GetMainPage()->LoadSettings();
            choice = config->GetMainPage()->GetTypeChoice();
        }
        else
        {
            ethernet = Open(0);
            ASSERT_TRUE(Click(ethernet, Item(ethernet, "Modbus Master", "Setup 1")));
            // Leaving the item and coming back makes the tab load again, and the leave already
            // saves the panel once.
            ASSERT_TRUE(Click(ethernet, Item(ethernet, "Ethernet", "General")));
            ASSERT_TRUE(Click(ethernet, Item(ethernet, "Modbus Master", "Setup 1")));
            auto* tab = dynamic_cast<wxWindow*>(Shown<zemEthernetModbusMasterPanel>(ethernet)->GetTabPages()[1]);
            choice = dynamic_cast<wxComboBox*>(tab->FindWindow(zemModbusMasterMainPage::ID_TYPE));
        }
        ASSERT_NE(choice, nullptr);
        int unknowns = 0;
        for (unsigned i = 0; i < choice->GetCount(); ++i)
            unknowns += choice->GetString(i) == "Unknown";
        EXPECT_EQ(unknowns, 1);
        EXPECT_EQ(choice->GetStringSelection(), "Unknown");

        // Left without an edit: the master is as it was.
        if (c.road == SERIAL)
        {
            ASSERT_TRUE(port->Validate());
            port->Store();
        }
        else
        {
            // The road of a user who just looks: leaving saves the master panel, then the page is
            // checked and stored.
            ASSERT_TRUE(Click(ethernet, Item(ethernet, "Ethernet", "General")));
            ASSERT_TRUE(ethernet->Validate());
            ethernet->Store();
        }
        ASSERT_NE(master(), nullptr);
        EXPECT_EQ(master()->GetTypeKey(), c.key);
        // Name, kind and value must all match, so a number that came back as a text would be
        // noticed.
        EXPECT_EQ(entries(*master()), parameters);
        EXPECT_EQ(master()->GetScript(), script);
    }
}
} // namespace

namespace
{
using Bytes = std::vector<uint8_t>;

// Reads four bytes with the highest first: 0, 0, 1, 2 give 258. The bytes are widened before the
// shift, so a first byte of 0x80 or more does not run into the sign bit of an int.
size_t BE32(const uint8_t* at)
{
    return size_t(at[0]) << 24 | size_t(at[1]) << 16 | size_t(at[2]) << 8 | size_t(at[3]);
}

// The HTTP item's bytes in the port block's image: user, password and realm,
// ten bytes each, behind the enable and authentication bytes.
Bytes HttpTexts(zemEthernetBlock* port)
{
    // The buffer below is sized from the cached size, so that has to be worked out anew or
    // WriteImage could write past the end.
    port->ResetCachedSize();
    Bytes image(port->GetCachedSize(), 0);
    port->WriteImage(image.data());
    // The entry lies behind 16 and 3 bytes and four entries of nine, at 16 + 3 + 36 = 55. Its
    // first four bytes are an offset counted from byte 16: an offset of 200 puts the item at 216
    // and its texts at 218 to 247.
    const size_t entry = 16 + 3 + 4 * 9, http = 16 + BE32(&image[entry]);
    return Bytes(image.begin() + http + 2, image.begin() + http + 32);
}

// Patches the texts in the written image and reads it back, which gets raw bytes into the block,
// such as those behind a terminator, without going through its setters. The texts must be the 30
// bytes of the three fields; more would overwrite what follows them.
void SetHttpTexts(zemEthernetBlock* port, const Bytes& texts)
{
    port->ResetCachedSize();
    Bytes image(port->GetCachedSize(), 0);
    port->WriteImage(image.data());
    const size_t entry = 16 + 3 + 4 * 9, http = 16 + BE32(&image[entry]);
    std::copy(texts.begin(), texts.end(), image.begin() + http + 2);
    port->ReadImage(image.data(), image.size());
}

Bytes TenBytes(const std::string& text)
{
    Bytes field(text.begin(), text.end());
    // Fills up with zero bytes, so a text of ten characters has no terminator at all; a longer one
    // would be cut to ten.
    field.resize(10, 0);
    return field;
}

// Regression: the fields' typing limit was set before the stored texts were
// shown, so ten bytes without a terminator showed empty and were stored as
// "", and every store cut a text to nine bytes and cleared the bytes behind
// a terminator.
TEST_F(zemEthernetSetupTest, WebAccess_RoadsGiveBackTheStoredBytesOfFieldsNotEdited)
{
    const struct
    {
        // The length is given where a text holds zero bytes, since a plain literal would end at
        // the first one. The cases are nine characters with a terminator, ten without one, and
        // bytes left behind an early terminator.
        std::string user, password, realm; // ten bytes each
        const char* shownUser;
        bool keptAfterLeaving, keptAfterStore;
    } cases[] = {
        {std::string("abcdefghi\0", 10), std::string("pw\0\0\0\0\0\0\0\0", 10), std::string("QUELMA\0\0\0\0", 10),
         "abcdefghi", true, true},
        {"ABCDEFGHIJ", "0123456789", "RealmRealm", "ABCDEFGHIJ", true, true},
        {std::string("pw\0xyz\0\0\0\0", 10), std::string("p\0q\0\0\0\0\0\0\0", 10), std::string("R\0xyz\0\0\0\0\0", 10),
         "pw", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.user);
        Bytes stored;
        for (const std::string* text : {&c.user, &c.password, &c.realm})
        {
            const Bytes field = TenBytes(*text);
            stored.insert(stored.end(), field.begin(), field.end());
        }
        auto* page = Open(0);
        // Written while the General panel is shown, so Web Access loads these bytes when it is
        // clicked below.
        SetHttpTexts(Port(0), stored);
        // Makes sure that the image round trip alone keeps the bytes, so a difference further down
        // comes from the page.
        ASSERT_EQ(HttpTexts(Port(0)), stored);
        ASSERT_TRUE(Click(page, Item(page, "Ethernet", "Web Access")));
        auto* http = Shown<zemEthernetHTTPPanel>(page);
        ASSERT_NE(http, nullptr);
        // The field shows the text up to the terminator: "pw" for the third case, though "xyz" is
        // stored behind it. The second case shows all ten characters, one more than can be typed.
        EXPECT_EQ(http->GetUserName()->GetValue(), c.shownUser);
        ASSERT_TRUE(Click(page, Item(page, "Ethernet", "General")));
        EXPECT_EQ(HttpTexts(Port(0)) == stored, c.keptAfterLeaving);
        // Written again so that the second road, check and store with the panel still shown,
        // starts from the same bytes whatever the first one did.
        SetHttpTexts(Port(0), stored);
        ASSERT_TRUE(Click(page, Item(page, "Ethernet", "Web Access")));
        EXPECT_TRUE(page->Validate());
        page->Store();
        EXPECT_EQ(HttpTexts(Port(0)) == stored, c.keptAfterStore);
        // The next round's Open then adds a new block with defaults, so no bytes carry over
        // between the cases.
        DropPort(0);
    }
}
} // namespace
