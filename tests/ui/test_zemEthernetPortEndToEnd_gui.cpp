// The real program with the real plug-in against the simulated unit: the
// second Ethernet port, missing from the unit's setup, edited on its page,
// uploaded, read again and saved as PDF.
#include <algorithm>
#include <functional>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "common/files/zemTextCodec.h"
#include "common/plugin/zemPageClassInfo.h"
#include "ids/zemFCIdManager.h"
#include "pages/hardware/zemModbusList.h"
#include "pages/hardware/zemModbusListPage.h"
#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetMbmaBlock.h"
#include "setup/zemEthernetMbslBlock.h"
#include "setup/zemEthernetPortRules.h"
#include "setup/zemEthernetTcpIpBlocks.h"
#include "ui/idwidgets/zemIDTree.h"
#include "zemHardwareEndToEnd.h"
#include "zemTestPaths.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemProgramSearch;

// Every window below `root` of type T, in creation order.
template <class T> void Collect(wxWindow* root, std::vector<T*>& found)
{
    for (wxWindow* child : root->GetChildren())
    {
        if (auto* window = dynamic_cast<T*>(child))
            found.push_back(window);
        Collect(child, found);
    }
}
template <class T> std::vector<T*> All(wxWindow* root)
{
    std::vector<T*> found;
    Collect(root, found);
    return found;
}

wxTreeItemId FindItem(wxTreeCtrl* tree, const wxTreeItemId& from, const wxString& label)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(from, cookie); child.IsOk(); child = tree->GetNextChild(from, cookie))
    {
        if (tree->GetItemText(child) == label)
            return child;
        if (wxTreeItemId deeper = FindItem(tree, child, label); deeper.IsOk())
            return deeper;
    }
    return wxTreeItemId();
}

// Clicks the item under `folder`; the generic tree sends the changing and
// changed events the page handles.
bool ClickItem(wxTreeCtrl* tree, const wxString& folder, const wxString& label)
{
    const wxTreeItemId parent = FindItem(tree, tree->GetRootItem(), folder);
    const wxTreeItemId item = parent.IsOk() ? FindItem(tree, parent, label) : wxTreeItemId();
    if (!item.IsOk())
        return false;
    tree->SelectItem(item);
    Settle();
    return tree->GetSelection() == item;
}

void TypeAddress(const std::vector<wxTextCtrl*>& fields, size_t first, const std::vector<const char*>& parts)
{
    for (size_t i = 0; i < parts.size(); ++i)
        fields[first + i]->ChangeValue(parts[i]);
}

class SaveAnswers : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        return dialog->GetTitle() == "Select parts to save..." ? wxID_OK : wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class zemEthernetPortEndToEnd : public zemHardwareEndToEnd
{
protected:
    // The "Ethernet Port 2" page; the page's tree.
    wxTreeCtrl* ShowPort2(zemSetupTabWnd* setupWnd)
    {
        if (!ShowHardwarePage(setupWnd, "Ethernet Port 2"))
            return nullptr;
        std::vector<wxTreeCtrl*> trees = All<wxTreeCtrl>(setupWnd);
        for (wxTreeCtrl* tree : trees)
            if (tree->GetId() == 6000 && FindItem(tree, tree->GetRootItem(), "Web Access").IsOk())
                return tree;
        return nullptr;
    }
    // The panel's window: the tree's neighbour holding the shown panel.
    static wxWindow* Panel(wxTreeCtrl* tree) { return tree->GetParent(); }
    // The "Settings" tab of the shown Modbus panel.
    static wxWindow* SettingsTab(wxTreeCtrl* tree)
    {
        auto* book = FindChild<wxNotebook>(Panel(tree), [](wxNotebook* b) { return b->GetPageText(0) == "Settings"; });
        return book ? book->GetPage(0) : Panel(tree);
    }
    // The "Addresses" tab of the shown slave panel. The page comes from the
    // plug-in: reached by a static cast, never a dynamic one.
    static zemModbusListPage* AddressesTab(wxTreeCtrl* tree)
    {
        auto* book = FindChild<wxNotebook>(
            Panel(tree), [](wxNotebook* b) { return b->GetPageCount() == 2 && b->GetPageText(1) == "Addresses"; });
        return book ? static_cast<zemModbusListPage*>(book->GetPage(1)) : nullptr;
    }
};

std::vector<int> IdsOf(const std::vector<zemModbusEntry*>& records)
{
    std::vector<int> ids;
    for (const zemModbusEntry* record : records)
        ids.push_back(record->id.GetIdNumber());
    return ids;
}

// The ports of a stored image.
zemEthernetBlock* Port(StoredSetup& stored, uint8_t number)
{
    return zemExistingEthernetPort(stored.Setup(), number);
}
} // namespace

TEST_F(zemEthernetPortEndToEnd, SecondPort_EditedUploadedReadAgainAndPrinted)
{
    // The unit's setup has the first port only.
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemSetupData* data = unit.GetSetupData();
        if (zemEthernetBlock* second = zemExistingEthernetPort(*data, 1))
        {
            data->RemoveBlock(second);
            delete second;
        }
    });
    ASSERT_FALSE(image.empty());
    setup->StoreImage(image);
    {
        StoredSetup before(setup->StoredImage());
        ASSERT_EQ(Port(before, 1), nullptr);
        ASSERT_NE(Port(before, 0), nullptr);
    }

    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd) << (Texts().empty() ? "" : Texts().back().utf8_string());
    wxTreeCtrl* tree = ShowPort2(setupWnd);
    ASSERT_NE(nullptr, tree);

    // General: the address typed.
    std::vector<wxTextCtrl*> fields = All<wxTextCtrl>(Panel(tree));
    ASSERT_EQ(fields.size(), 13u) << "three addresses of four fields and the windows port";
    EXPECT_EQ(fields[0]->GetValue(), "192");
    TypeAddress(fields, 0, {"10", "1", "2", "3"});

    // Modbus slave setup 1 enabled, two ids sent to its Addresses list
    // through the id tree's "Modbus list" entry.
    ASSERT_TRUE(ClickItem(tree, "Modbus Slave", "Setup 1"));
    std::vector<wxCheckBox*> boxes = All<wxCheckBox>(SettingsTab(tree));
    ASSERT_EQ(boxes.size(), 1u);
    boxes[0]->SetValue(true);
    fields = All<wxTextCtrl>(SettingsTab(tree));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]->GetValue(), "501");
    fields[2]->ChangeValue("Line A");
    zemModbusListPage* addresses = AddressesTab(tree);
    ASSERT_NE(nullptr, addresses);
    zemFCIdManager* ids = setupWnd->GetUnit()->GetIdManager();
    ASSERT_EQ(addresses->GetIdTree()->GetRecievers().size(), 1u);
    addresses->GetIdTree()->GetRecievers()[0]->target->ReceiveIds({ids->FindById(44, 0), ids->FindById(41, 0)});
    const std::vector<int> registers = {44, 41};
    EXPECT_EQ(IdsOf(addresses->GetList()->GetMap().GetRecords()), registers);

    // Modbus master setup 2 enabled with a server and a chromatograph.
    ASSERT_TRUE(ClickItem(tree, "Modbus Master", "Setup 2"));
    boxes = All<wxCheckBox>(SettingsTab(tree));
    ASSERT_EQ(boxes.size(), 1u);
    boxes[0]->SetValue(true);
    auto* types = FindChild<wxComboBox>(
        Panel(tree), [](wxComboBox* c) { return c->FindString("Chromat (Siemens Maxum II)", true) != wxNOT_FOUND; });
    ASSERT_NE(nullptr, types);
    EXPECT_EQ(wxNOT_FOUND, types->FindString("Gas Ultrasonic (Single)"));
    types->SetStringSelection("Chromat (Siemens Maxum II)");
    wxCommandEvent chosen(wxEVT_COMBOBOX, types->GetId());
    chosen.SetEventObject(types);
    types->GetEventHandler()->ProcessEvent(chosen);
    Settle();
    fields = All<wxTextCtrl>(SettingsTab(tree));
    ASSERT_EQ(fields.size(), 7u) << "time-out, port, four address fields, source port";
    EXPECT_EQ(fields[1]->GetValue(), "502");
    TypeAddress(fields, 2, {"10", "9", "8", "7"});

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
    {
        StoredSetup stored(setup->StoredImage());
        zemEthernetBlock* second = Port(stored, 1);
        ASSERT_NE(second, nullptr) << "the page made the second port's block";
        EXPECT_NE(second, Port(stored, 0));
        auto* tcp = dynamic_cast<zemEthernetBlock::zemTCPIPBlock*>(second->FindInnerBlock("TCP", 0));
        ASSERT_NE(tcp, nullptr);
        EXPECT_EQ(tcp->GetIpAddress(), 0x0A010203u);
        auto* slave = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(second->FindInnerBlock("MBSL", 0));
        ASSERT_NE(slave, nullptr);
        EXPECT_TRUE(slave->IsEnabled());
        EXPECT_EQ(slave->GetName(), "Line A");
        EXPECT_EQ(IdsOf(slave->GetRecords()), registers);
        auto* master = dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(second->FindInnerBlock("MBMA", 1));
        ASSERT_NE(master, nullptr);
        EXPECT_TRUE(master->IsEnabled());
        EXPECT_EQ(master->GetServerAddress(), 0x0A090807u);
        EXPECT_EQ(master->GetServerPort(), 502);
        EXPECT_EQ(master->GetTypeKey(), "SiemensMaxumII");
        const wxString script = dir.Path() + "/master.lua";
        const std::string bytes = zemToCp1252(master->GetScript());
        ASSERT_FALSE(bytes.empty());
        zemWriteBytes(script, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        EXPECT_EQ("", zemRunOutput("luac5.1 -p '" + script + "' 2>&1"));
        auto* first = dynamic_cast<zemEthernetBlock::zemTCPIPBlock*>(Port(stored, 0)->FindInnerBlock("TCP", 0));
        EXPECT_EQ(first->GetIpAddress(), 0xC0A80065u) << "the first port is untouched";
    }

    // A new setup window reads the unit again.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    ASSERT_EQ(nullptr, SetupWindow(window));
    setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd);
    tree = ShowPort2(setupWnd);
    ASSERT_NE(nullptr, tree);
    fields = All<wxTextCtrl>(Panel(tree));
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(fields[0]->GetValue(), "10");
    EXPECT_EQ(fields[3]->GetValue(), "3");
    ASSERT_TRUE(ClickItem(tree, "Modbus Slave", "Setup 1"));
    addresses = AddressesTab(tree);
    ASSERT_NE(nullptr, addresses);
    EXPECT_EQ(IdsOf(addresses->GetList()->GetMap().GetRecords()), registers);
    ASSERT_TRUE(ClickItem(tree, "Modbus Master", "Setup 2"));
    fields = All<wxTextCtrl>(SettingsTab(tree));
    ASSERT_EQ(fields.size(), 7u);
    EXPECT_EQ(fields[2]->GetValue(), "10");
    EXPECT_EQ(fields[5]->GetValue(), "7");

    SaveAnswers save;
    const wxString path = dir.Path() + "/setup.pdf";
    save.Register();
    EXPECT_TRUE(setupWnd->SaveTo(path));
    save.Unregister();
    ASSERT_TRUE(wxFileExists(path));
    const std::string text = zemRunOutput("pdftotext '" + path + "' - 2>&1");
    EXPECT_NE(std::string::npos, text.find("10.1.2.3")) << text.substr(0, 3000);
    EXPECT_NE(std::string::npos, text.find("UDP Setup"));
    EXPECT_NE(std::string::npos, text.find("Configuration Software Setup"));
    // A slave prints once it has a register map.
    EXPECT_NE(std::string::npos, text.find("Modbus Slave Setup: Line A"));
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
}

TEST_F(zemEthernetPortEndToEnd, DisabledSetups_ANumberThatDoesNotFitIsRefusedInItsField)
{
    // Regression: a disabled slave's port 99999 was stored as 34463 and a
    // disabled master's time-out 256 as 0, without a word.
    const std::vector<uint8_t> image = DefaultSetupImage();
    ASSERT_FALSE(image.empty());
    setup->StoreImage(image);
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd);
    wxTreeCtrl* tree = ShowPort2(setupWnd);
    ASSERT_NE(nullptr, tree);
    const struct
    {
        const char* folder;
        size_t field; // among the Settings tab's text fields
        const char* typed;
        const char* message;
    } cases[] = {
        {"Modbus Slave", 0, "99999", "Please enter a valid modbus slave port"},
        {"Modbus Slave", 1, "256", "Please enter a valid modbus id"},
        {"Modbus Master", 0, "256", "Please enter a valid modbus master timeout"},
        {"Modbus Master", 6, "65536", "Please enter a valid modbus src port"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(ClickItem(tree, c.folder, "Setup 2")) << c.typed;
        std::vector<wxCheckBox*> checks = All<wxCheckBox>(SettingsTab(tree));
        ASSERT_EQ(checks.size(), 1u);
        ASSERT_FALSE(checks[0]->GetValue());
        std::vector<wxTextCtrl*> fields = All<wxTextCtrl>(SettingsTab(tree));
        ASSERT_GT(fields.size(), c.field);
        const wxString shown = fields[c.field]->GetValue();
        fields[c.field]->ChangeValue(c.typed);
        answers.messagesShown.clear();
        EXPECT_FALSE(ClickItem(tree, c.folder, "Setup 1")) << c.typed;
        EXPECT_EQ((std::vector<wxString>{c.message}), answers.messagesShown) << c.typed;
        EXPECT_EQ(wxWindow::FindFocus(), fields[c.field]) << c.typed;
        fields[c.field]->ChangeValue(shown);
    }
    // The largest numbers that fit are stored as shown.
    ASSERT_TRUE(ClickItem(tree, "Modbus Slave", "Setup 2"));
    std::vector<wxTextCtrl*> fields = All<wxTextCtrl>(SettingsTab(tree));
    fields[0]->ChangeValue("65535");
    ASSERT_TRUE(ClickItem(tree, "Modbus Master", "Setup 2"));
    fields = All<wxTextCtrl>(SettingsTab(tree));
    fields[0]->ChangeValue("255");
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    StoredSetup stored(setup->StoredImage());
    zemEthernetBlock* second = Port(stored, 1);
    ASSERT_NE(second, nullptr);
    auto* slave = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(second->FindInnerBlock("MBSL", 1));
    ASSERT_NE(slave, nullptr);
    EXPECT_FALSE(slave->IsEnabled());
    EXPECT_EQ(65535, slave->GetPort());
    auto* master = dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(second->FindInnerBlock("MBMA", 1));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(255, master->GetTimeout());
}

// Regression: when a read of the setup (here the one a tool makes) replaced
// the port's block while its master was shown, leaving the item saved a type
// page built for the new block and never loaded: the master's parameters were
// cleared and the next upload sent a script regenerated without them.
TEST_F(zemEthernetPortEndToEnd, Master_SetupReadAgainWhileShownKeepsTheUnitsParameters)
{
    // The plug-in reads its script templates from the archive beside it.
    ASSERT_TRUE(wxCopyFile(zemTestPluginDir() + "/zemConfig-varQ-FC.zip", dir.Path() + "/zemConfig-varQ-FC.zip"));
    auto withChromatograph = [](int chromatId) {
        return DefaultSetupImage([chromatId](zemFlowComputer& unit) {
            zemEthernetBlock* port = zemExistingEthernetPort(*unit.GetSetupData(), 1);
            auto* master =
                port ? dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(port->FindInnerBlock("MBMA", 1)) : nullptr;
            if (!master)
                return;
            master->SetMasterType("SiemensMaxumII");
            master->SetParameterInt("CHROMAT_ID", chromatId);
            master->SetParameterInt("CHROMAT_DELAY", 42);
        });
    };
    const std::vector<uint8_t> first = withChromatograph(9), changed = withChromatograph(5);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(changed.empty());
    setup->StoreImage(first);
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd);
    wxTreeCtrl* tree = ShowPort2(setupWnd);
    ASSERT_NE(nullptr, tree);
    ASSERT_TRUE(ClickItem(tree, "Modbus Master", "Setup 2"));
    wxTextCtrl* id = FieldAfter(Panel(tree), "Chromat ID:");
    ASSERT_NE(nullptr, id);
    EXPECT_EQ("9", id->GetValue());

    // Another PC changes the unit's master; a tool reads the setup again.
    setup->StoreImage(changed);
    ASSERT_TRUE(RunUnitTool(static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page), "Read Audit Log"));
    Settle();

    // The user goes on to another item and uploads.
    ASSERT_TRUE(ClickItem(tree, "Ethernet", "General"));
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
    StoredSetup stored(setup->StoredImage());
    zemEthernetBlock* port = Port(stored, 1);
    ASSERT_NE(port, nullptr);
    auto* master = dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(port->FindInnerBlock("MBMA", 1));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetTypeKey(), "SiemensMaxumII");
    EXPECT_EQ(master->GetParameter("CHROMAT_ID", ""), "5");
    EXPECT_EQ(master->GetParameter("CHROMAT_DELAY", ""), "42");
    // The script as sent, before any reader rebuilds it.
    const std::vector<uint8_t> image = setup->StoredImage();
    for (const std::string line : {"CHROMAT_ID = 5\n", "CHROMAT_DELAY = 42\n"})
        EXPECT_TRUE(std::search(image.begin(), image.end(), line.begin(), line.end()) != image.end()) << line;
}
