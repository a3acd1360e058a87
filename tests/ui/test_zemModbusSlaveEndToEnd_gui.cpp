// The real program against the simulated unit: a serial port made a Modbus
// slave, its register map filled through the trees' menu entries, uploaded,
// and read again in the same row order.
#include <map>

#include <wx/combobox.h>
#include <wx/listbase.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemStatusBits.h"
#include "pages/hardware/zemIOPage.h"
#include "pages/hardware/zemModbusList.h"
#include "pages/hardware/zemModbusListPage.h"
#include "pages/hardware/zemModbusSlavePage.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusSlaveBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"
#include "zemReadSetupEndToEnd.h"

namespace
{
// The plug-in's objects carry the plug-in's type records: they are reached
// by static casts, accessors and events, never by dynamic casts.
using zemModbusSlaveEndToEnd = zemReadSetupEndToEnd;

// One pass of wxYield handles what is pending, and those handlers can post further events, so
// three passes let short chains of posted work finish before a caller looks at the windows.
void Idle()
{
    for (int i = 0; i < 3; ++i)
        wxYield();
}

// The "Hardware" tab as a click selects it, then its "Serial Port 2" page.
zemSerialPortSetupPage* ShowSerialPort2(zemSetupTabWnd* setup)
{
    wxNotebook* book = setup->GetNotebook();
    int tab = -1;
    for (size_t i = 0; book && i < book->GetPageCount(); ++i)
        if (book->GetPageText(i) == "Hardware")
            tab = int(i);
    // A null book skips the loop above and leaves tab at -1, so a missing notebook and a missing
    // tab both end here with null, which the callers assert on.
    if (tab < 0)
        return nullptr;
    // The old selection is taken before the change, because both events must report it and
    // GetSelection returns the new tab afterwards.
    const int from = book->GetSelection();
    wxBookCtrlEvent changing(wxEVT_NOTEBOOK_PAGE_CHANGING, book->GetId(), tab, from);
    changing.SetEventObject(book);
    book->GetEventHandler()->ProcessEvent(changing);
    // ChangeSelection switches the tab without sending events, unlike a user's click. The changing
    // and changed events are therefore sent by hand around it, in the order a click gives, so that
    // the window's own handlers run.
    book->ChangeSelection(size_t(tab));
    wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, book->GetId(), tab, from);
    changed.SetEventObject(book);
    book->GetEventHandler()->ProcessEvent(changed);
    for (zemPageClassInfo* info : setup->GetPageInfos())
        if (info->GetTitle() == "Serial Port 2")
            setup->SelectPage(info);
    auto* folder = static_cast<zemIOPage*>(setup->GetCurrentPage());
    return folder ? static_cast<zemSerialPortSetupPage*>(folder->GetChildPage()) : nullptr;
}

zemModbusSlavePage* SlavePage(zemSerialPortSetupPage* port)
{
    // The static cast relies on the port's type being "Modbus Slave" already: ChooseSlave sets it
    // first, and after a second read the test checks the type list before calling this.
    return port ? static_cast<zemModbusSlavePage*>(port->GetConfigurationPage()) : nullptr;
}

// "Modbus Slave" chosen as a user picks it from the port's type list.
zemModbusSlavePage* ChooseSlave(zemSerialPortSetupPage* port)
{
    wxComboBox* type = port ? port->GetTypeChoice() : nullptr;
    // SetStringSelection returns false when the list has no such entry. It also sends no event, so
    // the combo box event below is what tells the page about the choice.
    if (!type || !type->SetStringSelection("Modbus Slave"))
        return nullptr;
    wxCommandEvent chosen(wxEVT_COMBOBOX, zemSerialPortSetupPage::ID_TYPE);
    chosen.SetEventObject(type);
    type->GetEventHandler()->ProcessEvent(chosen);
    // Anything the type handler has posted runs here, before the configuration page is looked up.
    Idle();
    return SlavePage(port);
}

// ProcessEvent runs the handler before it returns, so when Tool comes back from an upload command
// the test can look at the messages shown at once.
void Tool(wxWindow* frame, int id)
{
    wxCommandEvent tool(wxEVT_TOOL, id);
    tool.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(tool);
}

struct Row
{
    uint16_t addr, id;
    uint32_t flags, mask;
    bool operator==(const Row& o) const { return addr == o.addr && id == o.id && flags == o.flags && mask == o.mask; }
};

// Copies the compared fields out of the records, so that a whole map can be checked with one
// comparison. With positions false, bits 15 to 30 of the flags are cleared and the rest kept:
// 0x00018008 becomes 8, the value expected for the status-bit row.
std::vector<Row> Rows(const std::vector<zemModbusEntry*>& records, bool positions)
{
    std::vector<Row> rows;
    for (const zemModbusEntry* r : records)
        rows.push_back({r->addr, r->id.GetIdNumber(), positions ? r->flags : r->flags & ~0x7FFF8000u, r->mask});
    return rows;
}
} // namespace

TEST_F(zemModbusSlaveEndToEnd, SerialSlave_MapFromTheTreesUploadedAndReadBackInRowOrder)
{
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd);

    zemModbusSlavePage* slave = ChooseSlave(ShowSerialPort2(setupWnd));
    ASSERT_NE(nullptr, slave);
    // ChangeValue sends no text event, so the 17 and "North" checked in the stored block have to
    // get there without one.
    slave->GetSettingsPage()->GetModbusIdText()->ChangeValue("17");
    slave->GetSettingsPage()->GetSetupNameText()->ChangeValue("North");

    // Three ids through the id tree's "Modbus list" entry, then a status bit.
    zemModbusListPage* addresses = slave->GetAddressesPage();
    zemFCIdManager* ids = setupWnd->GetUnit()->GetIdManager();
    ASSERT_EQ(addresses->GetIdTree()->GetRecievers().size(), 1u);
    zemIdReciever* entry = addresses->GetIdTree()->GetRecievers()[0]->target;
    // The order given is the row order: 44 comes before 41 and must stay there, which would show
    // up any sorting by id. The second call must append, putting 45 at address 2 after the rows at
    // 0 and 1.
    entry->ReceiveIds({ids->FindById(44, 0), ids->FindById(41, 0)});
    entry->ReceiveIds({ids->FindById(45, 0)});
    zemStatusMask bit(ids->FindById(2518, 0), 0x1, 0, 3);
    addresses->GetList()->ReceiveStatusBits({&bit}, nullptr);
    const std::vector<Row> expected = {{0, 44, 0, 0}, {1, 41, 0, 0}, {2, 45, 0, 0}, {3, 2518, 8, 1}};
    // The flags are compared whole here, so rows that have not been uploaded yet must have none of
    // bits 15 to 30 set. The checks after the upload leave those bits out.
    EXPECT_EQ(Rows(addresses->GetList()->GetMap().GetRecords(), true), expected);

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    // The streamed part is evaluated only when the expectation fails, so Texts()[0] is not read
    // from an empty list.
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();

    // The unit holds the slave block with the map at 0 and the addresses after it.
    {
        // A second, offline unit object parses the image that the simulated unit stored. The
        // checks thus look at what was really uploaded and not at the data the window still holds.
        zemFlowComputer* check = new zemFlowComputer();
        ASSERT_TRUE(check->NewOffline(zemVersionNumber(0x00090000)));
        const std::vector<uint8_t> image = setup->StoredImage();
        check->GetSetupData()->ReadTheSetup(image.data(), image.size(), false);
        zemModbusSlaveBlock* stored = nullptr;
        for (zemSetupBlock* block : check->GetSetupData()->FindBlocks({zemMakeTag("MBSL")}))
            stored = static_cast<zemModbusSlaveBlock*>(block);
        ASSERT_NE(nullptr, stored);
        // The page titled "Serial Port 2" is stored as port 1.
        EXPECT_EQ(stored->GetPort(), 1);
        EXPECT_EQ(stored->GetModbusId(), 17);
        EXPECT_EQ(stored->GetSetupName(), "North");
        EXPECT_EQ(Rows(stored->GetRecords(), false), expected);
        // The stored block was found in this unit's setup data, so it is not used after the
        // release.
        check->Release();
    }

    // Read again: the same rows in the same order.
    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    zemSerialPortSetupPage* port = ShowSerialPort2(setupWnd);
    ASSERT_NE(nullptr, port);
    EXPECT_EQ(port->GetTypeChoice()->GetStringSelection(), "Modbus Slave");
    // No type is chosen this time: the slave page must already be there because the setup read
    // from the unit says so.
    slave = SlavePage(port);
    ASSERT_NE(nullptr, slave);
    EXPECT_EQ(slave->GetSettingsPage()->GetModbusIdText()->GetValue(), "17");
    zemModbusList* list = slave->GetAddressesPage()->GetList();
    EXPECT_EQ(Rows(list->GetMap().GetRecords(), false), expected);
    EXPECT_EQ(list->GetItemText(list->GetRow(3), 3), "Bit");
    EXPECT_TRUE(Texts().empty());
}

namespace
{
// Answers the register-map list's number prompts by title, as a user types
// the number and presses OK; the plug-in's dialog is reached as a wxDialog.
class PromptAnswer : public wxModalDialogHook
{
public:
    // The hook is in force for exactly as long as the object lives, so it has to be created before
    // the click that opens a prompt.
    PromptAnswer() { Register(); }
    ~PromptAnswer() override { Unregister(); }
    std::map<wxString, wxString> numbers;
    std::vector<wxString> titles;

protected:
    int Enter(wxDialog* dialog) override
    {
        const auto it = numbers.find(dialog->GetTitle());
        // wxID_NONE leaves the dialog alone, and it goes on to other hooks or is shown as usual.
        // Any other value is returned from ShowModal without the dialog appearing.
        if (it == numbers.end())
            return wxID_NONE;
        titles.push_back(dialog->GetTitle());
        for (wxWindow* child : dialog->GetChildren())
            if (auto* field = dynamic_cast<wxTextCtrl*>(child))
                field->ChangeValue(it->second);
        // The dialog's validators run as they would for OK, so a number they refuse comes back as
        // Cancel and the command under test is not carried out.
        return dialog->Validate() ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// Sends the command of a pop-up menu the list would show.
void PickFrom(zemModbusList* list, int command)
{
    list->SetPopupHandler([list, command](wxMenu& menu, const wxPoint&) {
        if (!menu.FindItem(command))
            return;
        wxCommandEvent event(wxEVT_MENU, command);
        event.SetEventObject(list);
        list->GetEventHandler()->ProcessEvent(event);
    });
}

// The row is counted from zero in the list's order and turned into a tree item, while the column
// travels in the event's integer.
void ClickCell(zemModbusList* list, wxEventType type, size_t row, int column)
{
    wxTreeEvent event(type, list->GetId());
    event.SetEventObject(list);
    event.SetItem(list->GetRow(row));
    event.SetInt(column);
    list->GetEventHandler()->ProcessEvent(event);
}

// Like Row, but with the value type and the log record in place of flags and mask, since these are
// what the cast and the duplication change.
struct LogRow
{
    uint16_t addr, id;
    uint8_t type;
    uint32_t logRec;
    bool operator==(const LogRow& o) const
    {
        return addr == o.addr && id == o.id && type == o.type && logRec == o.logRec;
    }
};

std::vector<LogRow> LogRows(const std::vector<zemModbusEntry*>& records)
{
    std::vector<LogRow> rows;
    for (const zemModbusEntry* r : records)
        rows.push_back({r->addr, r->id.GetIdNumber(), r->type, r->logRec});
    return rows;
}
} // namespace

TEST_F(zemModbusSlaveEndToEnd, SerialSlave_StartAddressCastAndDuplicatedLogRowsUploadedAndReadBack)
{
    {
        // A unit with a data log of ten records.
        zemFlowComputer* maker = new zemFlowComputer();
        ASSERT_TRUE(maker->NewOffline(zemVersionNumber(0x00090000)));
        auto* log = static_cast<zemLogBlock*>(maker->GetSetupData()->CreateBlock(zemMakeTag("LOGS")));
        // This reference is what ties the log rows to the log: the end of the test expects logRef
        // 2 in each of them.
        log->reference = 2;
        log->setupName = "Hourly";
        log->numberOfRecords = 10;
        log->ids.push_back(zemIdReference(44, 0));
        ASSERT_TRUE(maker->GetSetupData()->AddBlock(log));
        uint32_t size = 0;
        uint8_t* image = maker->GetSetupData()->BuildImage(&size);
        ASSERT_NE(nullptr, image);
        // The image is copied into a vector, so the built buffer can be freed below. It must be
        // stored before ReadSetup, or the program would read a setup without the log.
        setup->StoreImage(std::vector<uint8_t>(image, image + size));
        EXPECT_EQ(setup->StoredImage().size(), size);
        free(image);
        maker->Release();
    }
    zemSetupTabWnd* setupWnd = ReadSetup();
    ASSERT_NE(nullptr, setupWnd);
    zemModbusSlavePage* slave = ChooseSlave(ShowSerialPort2(setupWnd));
    ASSERT_NE(nullptr, slave);
    slave->GetSettingsPage()->GetSetupNameText()->ChangeValue("Logs");

    zemModbusListPage* addresses = slave->GetAddressesPage();
    zemModbusList* list = addresses->GetList();
    zemFCIdManager* ids = setupWnd->GetUnit()->GetIdManager();
    addresses->GetIdTree()->GetRecievers()[0]->target->ReceiveIds({ids->FindById(44, 0), ids->FindById(41, 0)});
    zemLogTree* logs = addresses->GetLogTree();
    // The receiver gets an empty list of ids, so the item selected in the log tree just before is
    // what decides the row added. Each pseudo id needs its own selection and its own call.
    for (zemIdType* pseudo : {logs->GetPseudoIds()[0], logs->GetPseudoIds()[1]})
    {
        const wxTreeItemId item = logs->FindItem(pseudo);
        ASSERT_TRUE(item.IsOk());
        logs->SelectItem(item);
        logs->GetRecievers()[0]->target->ReceiveIds({});
    }
    ASSERT_EQ(list->GetMap().GetCount(), 4u);

    // The short cast to "Unsigned Long" takes two registers of two bytes...
    PickFrom(list, zemModbusCommands::ID_TYPE + 4 * 3 + zemModbusCommands::OFFSET_ROW);
    ClickCell(list, wxEVT_TREE_ITEM_ACTIVATED, 1, 3);
    EXPECT_EQ(list->GetItemText(list->GetRow(1), 3), "(Unsigned Long)");
    // ...and "Change Start Address" 40, filled down, moves the rows after it.
    PromptAnswer prompts;
    prompts.numbers["Enter an address..."] = "40";
    prompts.numbers["Enter number of records..."] = "2";
    boxes->SetAnswer(wxYES);
    answers.messageAnswer = wxID_YES;
    PickFrom(list, zemModbusCommands::ID_START_ADDRESS);
    wxListEvent header(wxEVT_LIST_COL_CLICK, list->GetId());
    header.SetEventObject(list);
    header.SetColumn(1);
    list->GetEventHandler()->ProcessEvent(header);
    boxes->SetAnswer(wxOK);
    answers.messageAnswer = wxID_OK;

    // Two copies of the two log rows, for records 1 and 2.
    list->SelectItem(list->GetRow(2));
    // The last argument false keeps row 2 selected while row 3 is added, so the command works on
    // both rows.
    list->SelectItem(list->GetRow(3), wxTreeItemId(), false);
    PickFrom(list, zemModbusCommands::ID_DUPLICATE);
    ClickCell(list, wxEVT_TREE_ITEM_RIGHT_CLICK, 3, 8);
    // Each prompt must have come exactly once and in this order. A prompt with another title would
    // not be recorded here.
    EXPECT_EQ(prompts.titles, (std::vector<wxString>{"Enter an address...", "Enter number of records..."}));
    // Row 0 sits at 40 and the cast row takes 41 and 42, so the first log row starts at 43 and the
    // second at 44. The copies follow in pairs: 45 and 46 for record 1, 47 and 48 for record 2,
    // with the originals staying at record 0.
    const std::vector<LogRow> expected = {{40, 44, 1, 0},    {41, 41, 5, 0},   {43, 5146, 10, 0}, {44, 5145, 5, 0},
                                          {45, 5146, 10, 1}, {46, 5145, 5, 1}, {47, 5146, 10, 2}, {48, 5145, 5, 2}};
    EXPECT_EQ(LogRows(list->GetMap().GetRecords()), expected);

    const std::vector<uint8_t> before = setup->StoredImage();
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    // The one question asked, and nothing else said.
    std::vector<wxString> texts = Texts();
    texts.insert(texts.end(), answers.messagesShown.begin(), answers.messagesShown.end());
    EXPECT_EQ(texts, std::vector<wxString>{"Automatically fill down all addresses?"});
    EXPECT_NE(before, setup->StoredImage()) << "the unit stored the uploaded image";

    setupWnd = CloseAndReadAgain();
    ASSERT_NE(nullptr, setupWnd);
    // The block as read from the unit holds the rows sorted by address, with
    // their logs and records; the page shows them in row order.
    const std::vector<zemSetupBlock*> read = setupWnd->GetUnit()->GetSetupData()->FindBlocks({zemMakeTag("MBSL")});
    ASSERT_EQ(read.size(), 1u);
    const auto* stored = static_cast<zemModbusSlaveBlock*>(read[0]);
    EXPECT_EQ(LogRows(stored->GetRecords()), expected);
    // Rows 0 and 1 came from the id tree and belong to no log, so the check starts at row 2.
    for (size_t i = 2; i < stored->GetRecords().size(); ++i)
        EXPECT_EQ(stored->GetRecords()[i]->logRef, 2);
    slave = SlavePage(ShowSerialPort2(setupWnd));
    ASSERT_NE(nullptr, slave);
    EXPECT_EQ(LogRows(slave->GetAddressesPage()->GetList()->GetMap().GetRecords()), expected);
    // The fill-down question from before is still counted, so a total of one means that the upload
    // and the second read added no message.
    EXPECT_EQ(Texts().size() + answers.messagesShown.size(), 1u);
}
