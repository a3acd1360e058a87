#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/listbase.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "common/widgets/zemValidatedPage.h"
#include "ids/zemStatusBits.h"
#include "pages/hardware/zemAddressPromptDlg.h"
#include "pages/hardware/zemModbusList.h"
#include "pages/hardware/zemModbusListPage.h"
#include "pages/hardware/zemModbusSlavePage.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusSlaveBlock.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemLogTree.h"
#include "zemDialogAnswer.h"
#include "zemHardwarePagesFixture.h"

namespace
{
constexpr uint16_t SHORT_ID = 41;  // id_Meter_Stats_Period, two bytes
constexpr uint16_t DOUBLE_ID = 44; // id_cpv_a_C2_percent

class zemModbusSlavePageTest : public zemHardwarePagesFixture
{
protected:
    void SetUp() override
    {
        zemHardwarePagesFixture::SetUp();
        zemModbusSlavePage::Register();
    }
    // Port 2 set to "Modbus Slave" with the records given.
    zemModbusSlavePage* Open(const std::vector<zemModbusEntry>& rows = {}, bool readOnly = false)
    {
        block = static_cast<zemModbusSlaveBlock*>(Current().CreateBlock(zemMakeTag("MBSL")));
        block->SetPort(1);
        block->SetDefaults();
        block->SetSetupName("North");
        for (const zemModbusEntry& r : rows)
            block->GetRecords().push_back(new zemModbusEntry(r));
        EXPECT_TRUE(Current().AddBlock(block));
        records.emplace_back(CPageClassInfo::Create(32, &zemSerialPortSetupPage::Create, "zemSerialPortSetupPage",
                                                    "Serial Port 2", wxBitmap(), wxString(), 1, false));
        host = static_cast<zemSerialPortSetupPage*>(zemSerialPortSetupPage::Create());
        zemHostPage(host, *t, records.back().get(), readOnly);
        // The port page edits a copy of its own until it stores.
        block = static_cast<zemModbusSlaveBlock*>(host->GetCurrentBlock());
        auto* page = dynamic_cast<zemModbusSlavePage*>(host->GetConfigurationPage());
        EXPECT_NE(page, nullptr);
        return page;
    }
    static zemModbusEntry Row(uint16_t addr, uint16_t id = DOUBLE_ID, uint8_t type = 1, uint8_t size = 8)
    {
        zemModbusEntry r;
        r.addr = addr;
        r.id = zemIdReference(id, 0);
        r.type = type;
        r.size = size;
        return r;
    }
    static std::vector<int> Addresses(const zemModbusList& list)
    {
        std::vector<int> out;
        for (const zemModbusEntry* r : list.GetMap().GetRecords())
            out.push_back(r->addr);
        return out;
    }
    std::vector<int> BlockAddresses() const
    {
        std::vector<int> out;
        for (const zemModbusEntry* r : block->GetRecords())
            out.push_back(r->addr);
        return out;
    }
    // A drag event of the kind from `source` at the middle of row `row`
    // (or below the rows for -1); true when the list accepted it.
    bool Drag(zemModbusList* list, wxEventType type, wxObject* source, int row, std::vector<zemIdType*> ids)
    {
        wxPoint client(60, 0);
        if (row >= 0)
        {
            wxRect rect;
            EXPECT_TRUE(list->GetBoundingRect(list->GetRow(size_t(row)), rect));
            client.y = rect.y + rect.height / 2;
        }
        else
            client.y = list->GetClientSize().y - 3;
        zemIdDragEvent event(type);
        event.SetEventObject(source);
        event.SetIds(ids);
        event.SetPosition(list->ClientToScreen(client));
        event.Veto();
        list->GetEventHandler()->ProcessEvent(event);
        return event.IsAllowed();
    }

    zemModbusSlaveBlock* block = nullptr;
    zemSerialPortSetupPage* host = nullptr;
    zemTempDir dir;
};
} // namespace

TEST_F(zemModbusSlavePageTest, Settings_ModbusIdAndNameChecks)
{
    zemModbusSlavePage* page = Open({Row(0)});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetNotebook()->GetPageText(0), "Settings");
    EXPECT_EQ(page->GetNotebook()->GetPageText(1), "Addresses");
    zemModbusSettingsPage* settings = page->GetSettingsPage();
    EXPECT_EQ(settings->GetModbusIdText()->GetValue(), "1");
    EXPECT_EQ(settings->GetSetupNameText()->GetValue(), "North");
    EXPECT_EQ(settings->GetProtocolChoice()->GetStringSelection(), "ASCII");

    const struct
    {
        const char* id;
        const char* name;
        const char* message;
    } cases[] = {
        {"0", "a", nullptr},
        {"255", "a", nullptr},
        {"256", "a", "Please enter a valid modbus id (0-255)"},
        {"-1", "a", "Please enter a valid modbus id (0-255)"},
        {"12a", "a", "Please enter a valid modbus id (0-255)"},
        {"", "a", "Please enter a valid modbus id (0-255)"},
        {" 12", "a", "Please enter a valid modbus id (0-255)"},
        {"12", "", "Please enter a setup name!"},
        // Both wrong: only the first is said.
        {"x", "", "Please enter a valid modbus id (0-255)"},
    };
    for (const auto& c : cases)
    {
        zemMessageRecorder boxes;
        settings->GetModbusIdText()->SetValue(c.id);
        settings->GetSetupNameText()->SetValue(c.name);
        EXPECT_EQ(page->Validate(), c.message == nullptr) << c.id;
        if (c.message)
        {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << c.id;
            EXPECT_EQ(boxes.Boxes()[0].message, c.message);
        }
    }

    // Stored as typed; a text that is no id keeps the stored one (a save
    // without validation when the port's kind changes).
    settings->GetModbusIdText()->SetValue("17");
    settings->GetSetupNameText()->SetValue("South");
    settings->GetProtocolChoice()->SetSelection(1);
    page->SaveSettings();
    EXPECT_EQ(block->GetModbusId(), 17);
    EXPECT_EQ(block->GetSetupName(), "South");
    EXPECT_EQ(block->GetProtocol(), 2);
    settings->GetModbusIdText()->SetValue("12a");
    page->SaveSettings();
    EXPECT_EQ(block->GetModbusId(), 17);
}

TEST_F(zemModbusSlavePageTest, Drops_AtTheRowUnderTheMouseOnlyFromTheListsTrees)
{
    zemModbusSlavePage* page = Open({Row(10), Row(11)});
    zemModbusList* list = page->GetAddressesPage()->GetList();
    zemIDTree* ids = page->GetAddressesPage()->GetIdTree();
    zemIdType* shortId = t->unit->GetIdManager()->FindById(SHORT_ID, 0);
    EXPECT_EQ(Addresses(*list), (std::vector<int>{10, 11}));

    // A foreign tree's drag is refused and adds nothing.
    zemIDTree foreign(t->frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    EXPECT_FALSE(Drag(list, zemEVT_ID_DRAG_BEGIN, &foreign, 0, {shortId}));
    EXPECT_FALSE(Drag(list, zemEVT_ID_DROP, &foreign, 0, {shortId}));
    EXPECT_EQ(list->GetMap().GetCount(), 2u);

    // Over the first row: a blue line above it; the drop puts the ids on top.
    EXPECT_TRUE(Drag(list, zemEVT_ID_DRAG_BEGIN, ids, 0, {shortId, shortId}));
    EXPECT_TRUE(Drag(list, zemEVT_ID_DRAG_OVER, ids, 0, {shortId, shortId}));
    bool below = true;
    EXPECT_EQ(list->GetDropMark(&below), list->GetRow(0));
    EXPECT_FALSE(below);
    wxColour colour;
    int width = 0;
    EXPECT_TRUE(list->GetItemLineAbove(list->GetRow(0), &colour, &width));
    EXPECT_EQ(colour, *wxBLUE);
    EXPECT_EQ(width, 2);
    EXPECT_TRUE(Drag(list, zemEVT_ID_DROP, ids, 0, {shortId, shortId}));
    EXPECT_FALSE(list->GetDropMark().IsOk());
    EXPECT_EQ(Addresses(*list), (std::vector<int>{0, 1, 10, 11}));
    EXPECT_EQ(list->GetItemText(list->GetRow(0), 1), "0");
    EXPECT_FALSE(list->GetItemLineAbove(list->GetRow(0)));

    // Below the last row: its line below turns blue, and back after the drag.
    EXPECT_TRUE(Drag(list, zemEVT_ID_DRAG_OVER, ids, -1, {shortId}));
    EXPECT_EQ(list->GetDropMark(&below), list->GetRow(3));
    EXPECT_TRUE(below);
    EXPECT_TRUE(list->GetItemLineBelow(list->GetRow(3), &colour));
    EXPECT_EQ(colour, *wxBLUE);
    Drag(list, zemEVT_ID_DRAG_CANCEL, ids, -1, {shortId});
    EXPECT_FALSE(list->GetItemLineBelow(list->GetRow(3)));

    // Delete takes the selection; the other rows keep their addresses.
    list->SelectItem(list->GetRow(0));
    list->SelectItem(list->GetRow(1), wxTreeItemId(), false);
    list->DeleteSelection();
    EXPECT_EQ(Addresses(*list), (std::vector<int>{10, 11}));

    // A double-click in "#" ends a block: a black line below the row.
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, list->GetId());
    activated.SetEventObject(list);
    activated.SetItem(list->GetRow(0));
    activated.SetInt(0);
    list->GetEventHandler()->ProcessEvent(activated);
    EXPECT_TRUE(list->GetItemLineBelow(list->GetRow(0), &colour, &width));
    EXPECT_EQ(colour, *wxBLACK);
    EXPECT_EQ(width, 1);
    EXPECT_TRUE(list->GetMap().GetRecord(0)->flags & zemModbusEntry::SEPARATOR);
}

TEST_F(zemModbusSlavePageTest, Receivers_IdTreeAndLogTreeEntries)
{
    auto* log = dynamic_cast<zemLogBlock*>(Current().CreateBlock(zemMakeTag("LOGS")));
    log->reference = 4;
    log->setupName = "Hourly";
    log->numberOfRecords = 10;
    log->ids.push_back(zemIdReference(SHORT_ID, 0));
    ASSERT_TRUE(Current().AddBlock(log));
    zemModbusSlavePage* page = Open();
    zemModbusListPage* addresses = page->GetAddressesPage();
    zemModbusList* list = addresses->GetList();

    ASSERT_EQ(addresses->GetIdTree()->GetRecievers().size(), 1u);
    EXPECT_EQ(addresses->GetIdTree()->GetRecievers()[0]->text, "Modbus list");
    // The style the ID Information window's tree shares.
    EXPECT_EQ(zemIDTree::PAGE_STYLE, addresses->GetIdTree()->GetWindowStyleFlag() & 0xFFFF & ~zemTR_VIRTUAL);
    EXPECT_EQ(0xC809, zemIDTree::PAGE_STYLE);
    zemIdType* shortId = t->unit->GetIdManager()->FindById(SHORT_ID, 0);
    addresses->GetIdTree()->GetRecievers()[0]->target->ReceiveIds({shortId});

    // The log tree's entry takes the tree's selected items, whatever it is given.
    zemLogTree* logs = addresses->GetLogTree();
    ASSERT_EQ(logs->GetRecievers().size(), 1u);
    for (zemIdType* pseudo : {logs->GetPseudoIds()[0], logs->GetPseudoIds()[1]})
    {
        const wxTreeItemId item = logs->FindItem(pseudo);
        ASSERT_TRUE(item.IsOk());
        logs->SelectItem(item);
        logs->GetRecievers()[0]->target->ReceiveIds({shortId});
    }
    const std::vector<zemModbusEntry*>& rows = list->GetMap().GetRecords();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->flags, 0u);
    EXPECT_EQ(rows[1]->id, zemIdReference(5146, 0));
    EXPECT_EQ(rows[2]->id, zemIdReference(5145, 0));
    for (int i : {1, 2})
    {
        EXPECT_EQ(rows[size_t(i)]->flags, zemModbusEntry::LOG_RECORD);
        EXPECT_EQ(rows[size_t(i)]->logRef, 4);
        EXPECT_TRUE(list->GetItemText(list->GetRow(size_t(i)), 2).EndsWith(" [Log: Hourly]"));
    }
    // Addresses follow one another: a short, then a time of 8 bytes in 8.
    EXPECT_EQ(Addresses(*list), (std::vector<int>{0, 1, 2}));

    // A status bit through the status tree's entry goes to the end.
    zemStatusMask bit(t->unit->GetIdManager()->FindById(2518, 0), 0x1, 0, 3);
    list->ReceiveStatusBits({&bit}, nullptr);
    EXPECT_EQ(list->GetItemText(list->GetRow(3), 3), "Bit");
}

TEST_F(zemModbusSlavePageTest, ImportExportAndClear)
{
    zemModbusSlavePage* page = Open({Row(0), Row(1)});
    zemModbusListPage* addresses = page->GetAddressesPage();
    zemModbusList* list = addresses->GetList();

    // A file that cannot be opened, and one cut inside a quoted field, leave
    // block and list as they were.
    {
        zemMessageRecorder boxes;
        EXPECT_FALSE(addresses->ImportFile(dir.File("none.mbsl")));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].message, "Error opening file!");
        const std::string cut =
            "MBREC2,\"40\",\"id_cpv_a_C2_percent\",\"0\",\"TP_DOUBLE\",\"8\",\"ORDER_12345678\",\"LATCH_NONE\","
            "\"0\",\"0\",\"0\"\nMBREC2,\"41\",\"id_cpv_a_C2_pe";
        zemWriteBytes(dir.File("cut.mbsl"), std::vector<uint8_t>(cut.begin(), cut.end()));
        EXPECT_FALSE(addresses->ImportFile(dir.File("cut.mbsl")));
        ASSERT_EQ(boxes.Boxes().size(), 2u);
        EXPECT_EQ(boxes.Boxes()[1].message, "cut.mbsl, line 2: Unexpected end of file");
        EXPECT_EQ(BlockAddresses(), (std::vector<int>{0, 1}));
        EXPECT_EQ(Addresses(*list), (std::vector<int>{0, 1}));
    }

    // Round trip: the list's rows go to the file and come back in the block
    // and the list at once.
    zemIdType* shortId = t->unit->GetIdManager()->FindById(SHORT_ID, 0);
    list->GetMap().InsertId(2, shortId);
    list->RefreshRows(zemModbusList::REFRESH_REBUILD);
    list->GetMap().GetRecord(2)->flags = 1;
    list->GetMap().GetRecord(2)->order = 2;
    const wxString path = dir.File("map.mbsl");
    ASSERT_TRUE(addresses->ExportFile(path));
    EXPECT_EQ(BlockAddresses(), (std::vector<int>{0, 1, 2}));
    list->SetEntries({});
    block->DeleteRecords();
    ASSERT_TRUE(addresses->ImportFile(path));
    EXPECT_EQ(BlockAddresses(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Addresses(*list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list->GetItemText(list->GetRow(2), 7), "Read/Write");
    EXPECT_EQ(list->GetItemText(list->GetRow(2), 5), "3412");
    EXPECT_EQ(block->GetRecords()[2]->id, zemIdReference(SHORT_ID, 0));

    // "Clear" empties the list at once; leaving is refused; the block keeps its rows.
    addresses->Clear();
    EXPECT_EQ(list->GetMap().GetCount(), 0u);
    zemMessageRecorder boxes;
    EXPECT_FALSE(host->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Modbus setup must have some records!");
    EXPECT_EQ(block->GetRecords().size(), 3u);
}

namespace
{
// Answers the page's file dialogs with a path and a filter as a user picks them.
struct FileAnswer
{
    wxString path;
    int filter = 0;
    int shown = 0;
    zemDialogAnswer<wxFileDialog> hook{[this](wxFileDialog& files) {
        ++shown;
        // The filter first: GTK may rename the typed file when it changes.
        files.SetFilterIndex(filter);
        files.SetPath(path);
        // GTK's chooser takes the path in a few turns of its loop.
        for (int i = 0; i < 50 && files.GetPath() != path; ++i)
        {
            wxYield();
            wxMilliSleep(10);
        }
        EXPECT_EQ(path, files.GetPath());
        EXPECT_EQ(filter, files.GetFilterIndex());
        return int(wxID_OK);
    }};
};

void Press(wxWindow* page, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(page);
    page->GetEventHandler()->ProcessEvent(click);
}
} // namespace

// Regression: a file that was no register map emptied the map without a
// word, and an export named without an extension was hidden by the import's
// filter.
TEST_F(zemModbusSlavePageTest, ImportAndExportButtons_RefuseWhatIsNoMapAndCompleteTheName)
{
    zemModbusSlavePage* page = Open({Row(0), Row(1)});
    zemModbusListPage* addresses = page->GetAddressesPage();
    zemModbusList* list = addresses->GetList();
    // A row added on the page and not stored yet.
    list->GetMap().InsertId(2, t->unit->GetIdManager()->FindById(SHORT_ID, 0));
    list->RefreshRows(zemModbusList::REFRESH_REBUILD);

    // Bytes of every value, quotes and separators among them, and a
    // spreadsheet's own CSV.
    std::vector<uint8_t> noise(20000);
    uint32_t seed = 99;
    for (uint8_t& b : noise)
    {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    ASSERT_NE(noise.end(), std::find(noise.begin(), noise.end(), '"'));
    zemWriteBytes(dir.File("random.mbsl"), noise);
    const std::string sheet = "\"Name\",\"Value\"\n\"Smith\",\"5\"\n";
    zemWriteBytes(dir.File("sheet.csv"), std::vector<uint8_t>(sheet.begin(), sheet.end()));
    for (const char* name : {"random.mbsl", "sheet.csv"})
    {
        SCOPED_TRACE(name);
        FileAnswer files;
        files.path = dir.File(name);
        files.filter = wxString(name).EndsWith(".mbsl") ? 0 : 1;
        zemMessageRecorder boxes;
        Press(addresses, zemModbusListPage::ID_IMPORT);
        EXPECT_EQ(1, files.shown);
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(wxString(name) + " is not a register map.", boxes.Boxes()[0].message);
        EXPECT_EQ(BlockAddresses(), (std::vector<int>{0, 1}));
        EXPECT_EQ(Addresses(*list), (std::vector<int>{0, 1, 2})) << "the page's own rows are kept";
    }

    // Export: the map filter completes a name typed without an extension,
    // "All Files" writes the name as typed.
    {
        FileAnswer files;
        files.path = dir.File("map1");
        zemMessageRecorder boxes;
        Press(addresses, zemModbusListPage::ID_EXPORT);
        EXPECT_EQ(1, files.shown);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_TRUE(wxFileExists(dir.File("map1.mbsl")));
        EXPECT_FALSE(wxFileExists(dir.File("map1")));
        files.path = dir.File("map2");
        files.filter = 1;
        Press(addresses, zemModbusListPage::ID_EXPORT);
        EXPECT_TRUE(wxFileExists(dir.File("map2")));
        EXPECT_FALSE(wxFileExists(dir.File("map2.mbsl")));
        EXPECT_EQ(zemReadBytes(dir.File("map1.mbsl")), zemReadBytes(dir.File("map2")));
    }
    EXPECT_EQ(BlockAddresses(), (std::vector<int>{0, 1, 2})) << "an export stores the page's rows";

    // The completed name was not the one the dialog asked about: the page asks.
    const std::vector<unsigned char> written = zemReadBytes(dir.File("map1.mbsl"));
    list->SetEntries({});
    list->GetMap().InsertId(0, t->unit->GetIdManager()->FindById(SHORT_ID, 0));
    list->RefreshRows(zemModbusList::REFRESH_REBUILD);
    for (int answer : {wxNO, wxYES})
    {
        FileAnswer files;
        files.path = dir.File("map1");
        zemMessageRecorder boxes(answer);
        Press(addresses, zemModbusListPage::ID_EXPORT);
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(dir.File("map1.mbsl") + " already exists.\nDo you want to replace it?", boxes.Boxes()[0].message);
        EXPECT_EQ(answer == wxNO, written == zemReadBytes(dir.File("map1.mbsl"))) << answer;
    }

    // The completed file is one the import's own filter shows.
    list->SetEntries({});
    FileAnswer files;
    files.path = dir.File("map1.mbsl");
    zemMessageRecorder boxes;
    Press(addresses, zemModbusListPage::ID_IMPORT);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(Addresses(*list), (std::vector<int>{0}));
}

TEST_F(zemModbusSlavePageTest, ReadOnly_NoDropImportOrClearAndNothingStored)
{
    zemModbusSlavePage* page = Open({Row(0)}, true);
    zemModbusListPage* addresses = page->GetAddressesPage();
    zemModbusList* list = addresses->GetList();
    zemIdType* shortId = t->unit->GetIdManager()->FindById(SHORT_ID, 0);
    EXPECT_FALSE(Drag(list, zemEVT_ID_DRAG_BEGIN, addresses->GetIdTree(), 0, {shortId}));
    EXPECT_FALSE(Drag(list, zemEVT_ID_DROP, addresses->GetIdTree(), 0, {shortId}));
    addresses->GetIdTree()->GetRecievers()[0]->target->ReceiveIds({shortId});
    addresses->Clear();
    EXPECT_EQ(list->GetMap().GetCount(), 1u);

    // A file exported from the block...
    const wxString path = dir.File("other.mbsl");
    ASSERT_TRUE(addresses->ExportFile(path));
    block->GetRecords()[0]->addr = 9;
    EXPECT_FALSE(addresses->ImportFile(path));
    EXPECT_EQ(BlockAddresses(), (std::vector<int>{9}));

    page->GetSettingsPage()->GetModbusIdText()->SetValue("99");
    list->SelectItem(list->GetRow(0));
    list->DeleteSelection();
    EXPECT_EQ(list->GetMap().GetCount(), 1u);
    host->Store();
    page->SaveSettings();
    EXPECT_EQ(block->GetModbusId(), 1);
    EXPECT_EQ(BlockAddresses(), (std::vector<int>{9}));
}

namespace
{
// Answers the list's pop-up menus: notes the labels and picks one command.
struct MenuAnswer
{
    explicit MenuAnswer(zemModbusList* list) : list(list)
    {
        list->SetPopupHandler([this](wxMenu& menu, const wxPoint&) {
            ++shown;
            labels.clear();
            for (wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator())
                    labels.push_back(item->GetItemLabelText());
            if (wxMenuItem* item = menu.FindItem(pick))
            {
                enabled = item->IsEnabled();
                wxCommandEvent command(wxEVT_MENU, pick);
                command.SetEventObject(this->list);
                this->list->GetEventHandler()->ProcessEvent(command);
            }
        });
    }
    void ClickHeader(int column)
    {
        wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
        click.SetEventObject(list);
        click.SetColumn(column);
        list->GetEventHandler()->ProcessEvent(click);
    }
    void DoubleClick(size_t row, int column)
    {
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, list->GetId());
        activated.SetEventObject(list);
        activated.SetItem(list->GetRow(row));
        activated.SetInt(column);
        list->GetEventHandler()->ProcessEvent(activated);
    }
    zemModbusList* list;
    int pick = 0;
    int shown = 0;
    bool enabled = false;
    std::vector<wxString> labels;
};
} // namespace

TEST_F(zemModbusSlavePageTest, Commands_HeaderAndCellMenusReachTheirCommands)
{
    zemModbusSlavePage* page = Open({Row(100, DOUBLE_ID, 1, 8), Row(0, DOUBLE_ID, 1, 2), Row(0, DOUBLE_ID, 1, 4)});
    zemModbusList* list = page->GetAddressesPage()->GetList();
    MenuAnswer menus(list);

    menus.pick = zemModbusCommands::ID_AUTO_FILL_ALL;
    menus.ClickHeader(1);
    EXPECT_EQ(menus.labels, (std::vector<wxString>{"Change Start Address", "Auto Fill Addresses"}));
    EXPECT_EQ(Addresses(*list), (std::vector<int>{100, 101, 105}));
    EXPECT_EQ(list->GetItemText(list->GetRow(2), 1), "105");

    // A cast from the type cell's own menu.
    menus.pick = zemModbusCommands::ID_TYPE + 4 * 3 + zemModbusCommands::OFFSET_ROW;
    menus.DoubleClick(1, 3);
    EXPECT_TRUE(menus.enabled);
    EXPECT_EQ(list->GetMap().GetRecord(1)->type, 5);
    EXPECT_EQ(list->GetItemText(list->GetRow(1), 3), "(Unsigned Long)");

    // "Change Start Address": the prompt answered 40, the question No, then Yes.
    zemDialogAnswer<zemAddressPromptDlg> prompt([](zemAddressPromptDlg& d) {
        d.GetNumberField()->SetValue("40");
        return wxID_OK;
    });
    menus.pick = zemModbusCommands::ID_START_ADDRESS;
    {
        zemMessageRecorder no(wxNO);
        menus.ClickHeader(1);
        ASSERT_EQ(no.Boxes().size(), 1u);
        EXPECT_EQ(no.Boxes()[0].message, "Automatically fill down all addresses?");
        EXPECT_EQ(Addresses(*list), (std::vector<int>{100, 101, 105}));
    }
    {
        zemMessageRecorder yes(wxYES);
        menus.ClickHeader(1);
        EXPECT_EQ(Addresses(*list), (std::vector<int>{40, 41, 43}));
    }
    EXPECT_EQ(prompt.titles, (std::vector<wxString>{"Enter an address...", "Enter an address..."}));

    // A refusal is said once in a message box.
    zemMessageRecorder boxes;
    menus.pick = zemModbusCommands::ID_ACCESS + 4 + zemModbusCommands::OFFSET_ALL;
    menus.ClickHeader(7);
    EXPECT_EQ(menus.labels, (std::vector<wxString>{"Set All", "Set Block", "Set Selection"}));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Some entries are not writable.");
    EXPECT_EQ(list->GetItemText(list->GetRow(0), 7), "Read only");
}

// A right click on a row, through the list's own hit test: in the "Address"
// column it makes the clicked row the only selected and the current one, so
// "Change Address" acts on the row clicked; in every other column it leaves
// the current row where it was.
TEST_F(zemModbusSlavePageTest, RightClick_InTheAddressColumnTheClickedRowBecomesCurrent)
{
    zemModbusSlavePage* page = Open({Row(100), Row(110), Row(120)});
    zemModbusList* list = page->GetAddressesPage()->GetList();
    MenuAnswer menus(list);
    auto rightClick = [&](size_t row, int column) {
        wxRect rect;
        ASSERT_TRUE(list->GetBoundingRect(list->GetRow(row), rect));
        int x = 0;
        for (int c = 0; c < column; ++c)
            x += list->GetColumnWidth(c);
        wxWindow* main = list->GetMainWindow();
        wxMouseEvent click(wxEVT_RIGHT_DOWN);
        click.SetEventObject(main);
        click.SetPosition(wxPoint(x + list->GetColumnWidth(column) / 2, rect.y + rect.height / 2) -
                          main->GetPosition());
        main->GetEventHandler()->ProcessEvent(click);
    };
    for (int column = 1; column < list->GetColumnCount(); ++column)
    {
        SCOPED_TRACE(list->GetColumnText(column));
        list->SelectItem(list->GetRow(0));
        menus.pick = 0;
        const int shown = menus.shown;
        rightClick(2, column);
        EXPECT_EQ(shown + 1, menus.shown) << "the row menu";
        EXPECT_EQ(list->GetRow(column == 1 ? 2 : 0), list->GetCurrentItem());
        wxArrayTreeItemIds selected;
        list->GetSelections(selected);
        ASSERT_EQ(1u, selected.size());
        EXPECT_EQ(list->GetRow(column == 1 ? 2 : 0), selected[0]);
    }

    // "Change Address" starts from the row clicked; No changes that row alone.
    std::vector<wxString> initial;
    zemDialogAnswer<zemAddressPromptDlg> prompt([&](zemAddressPromptDlg& d) {
        initial.push_back(d.GetNumberField()->GetValue());
        d.GetNumberField()->SetValue("70");
        return wxID_OK;
    });
    zemMessageRecorder no(wxNO);
    list->SelectItem(list->GetRow(0));
    menus.pick = zemModbusCommands::ID_CHANGE_ADDRESS;
    rightClick(2, 1);
    EXPECT_EQ(menus.labels.front(), "Change Address");
    EXPECT_EQ(initial, std::vector<wxString>{"120"});
    EXPECT_EQ(Addresses(*list), (std::vector<int>{100, 110, 70}));
}

TEST_F(zemModbusSlavePageTest, ReadOnly_NoMenuThatChangesTheMap)
{
    zemModbusSlavePage* page = Open({Row(0)}, true);
    zemModbusList* list = page->GetAddressesPage()->GetList();
    MenuAnswer menus(list);
    menus.pick = zemModbusCommands::ID_AUTO_FILL_ALL;
    menus.ClickHeader(1);
    menus.DoubleClick(0, 3);
    EXPECT_EQ(menus.shown, 0);
}
