// The real program against the simulated unit: a serial port made a Modbus
// slave, its register map filled through the trees' menu entries, uploaded,
// and read again in the same row order.
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "../views/zemProgramFixture.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemStatusBits.h"
#include "pages/hardware/zemIOPage.h"
#include "pages/hardware/zemModbusList.h"
#include "pages/hardware/zemModbusListPage.h"
#include "pages/hardware/zemModbusSlavePage.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "setup/zemModbusSlaveBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/zemIDTree.h"
#include "ui/zemPageList.h"
#include "ui/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"

namespace
{
using zemModbusSlaveEndToEnd = zemProgramEndToEnd;

// The plug-in's objects carry the plug-in's type records: they are reached
// by static casts, accessors and events, never by dynamic casts.
zemSetupTabWnd* SetupTab(zemConnectedDialog* window)
{
    for (zemTabPageRecord* record : window->GetRecords())
        if (record->title == "Setup")
            return static_cast<zemSetupTabWnd*>(record->page);
    return nullptr;
}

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
    if (tab < 0)
        return nullptr;
    const int from = book->GetSelection();
    wxBookCtrlEvent changing(wxEVT_NOTEBOOK_PAGE_CHANGING, book->GetId(), tab, from);
    changing.SetEventObject(book);
    book->GetEventHandler()->ProcessEvent(changing);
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
    return port ? static_cast<zemModbusSlavePage*>(port->GetConfigurationPage()) : nullptr;
}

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
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    Press(menu, zemID_OPS_READ_SETUP);
    zemSetupTabWnd* setupWnd = SetupTab(window);
    ASSERT_NE(nullptr, setupWnd);
    Idle();

    zemSerialPortSetupPage* port = ShowSerialPort2(setupWnd);
    ASSERT_NE(nullptr, port);
    wxComboBox* type = port->GetTypeChoice();
    ASSERT_TRUE(type->SetStringSelection("Modbus Slave"));
    wxCommandEvent chosen(wxEVT_COMBOBOX, zemSerialPortSetupPage::ID_TYPE);
    chosen.SetEventObject(type);
    type->GetEventHandler()->ProcessEvent(chosen);
    Idle();
    zemModbusSlavePage* slave = SlavePage(port);
    ASSERT_NE(nullptr, slave);
    slave->GetSettingsPage()->GetModbusIdText()->ChangeValue("17");
    slave->GetSettingsPage()->GetSetupNameText()->ChangeValue("North");

    // Three ids through the id tree's "Modbus list" entry, then a status bit.
    zemModbusListPage* addresses = slave->GetAddressesPage();
    zemFCIdManager* ids = setupWnd->GetUnit()->GetIdManager();
    ASSERT_EQ(addresses->GetIdTree()->GetRecievers().size(), 1u);
    zemIdReciever* entry = addresses->GetIdTree()->GetRecievers()[0]->target;
    entry->ReceiveIds({ids->FindById(44, 0), ids->FindById(41, 0)});
    entry->ReceiveIds({ids->FindById(45, 0)});
    zemStatusMask bit(ids->FindById(2518, 0), 0x1, 0, 3);
    addresses->GetList()->ReceiveStatusBits({&bit}, nullptr);
    const std::vector<Row> expected = {{0, 44, 0, 0}, {1, 41, 0, 0}, {2, 45, 0, 0}, {3, 2518, 8, 1}};
    EXPECT_EQ(Rows(addresses->GetList()->GetMap().GetRecords(), true), expected);

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();

    // The unit holds the slave block with the map at 0 and the addresses after it.
    {
        zemFlowComputer* check = new zemFlowComputer();
        ASSERT_TRUE(check->NewOffline(zemVersionNumber(0x00090000)));
        const std::vector<uint8_t> image = setup->StoredImage();
        check->GetSetupData()->ReadTheSetup(image.data(), image.size(), false);
        zemModbusSlaveBlock* stored = nullptr;
        for (zemSetupBlock* block : check->GetSetupData()->FindBlocks({zemMakeTag("MBSL")}))
            stored = static_cast<zemModbusSlaveBlock*>(block);
        ASSERT_NE(nullptr, stored);
        EXPECT_EQ(stored->GetPort(), 1);
        EXPECT_EQ(stored->GetModbusId(), 17);
        EXPECT_EQ(stored->GetSetupName(), "North");
        EXPECT_EQ(Rows(stored->GetRecords(), false), expected);
        check->Release();
    }

    // Read again: the same rows in the same order.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    ASSERT_EQ(nullptr, SetupTab(window));
    Press(menu, zemID_OPS_READ_SETUP);
    setupWnd = SetupTab(window);
    ASSERT_NE(nullptr, setupWnd);
    Idle();
    port = ShowSerialPort2(setupWnd);
    ASSERT_NE(nullptr, port);
    EXPECT_EQ(port->GetTypeChoice()->GetStringSelection(), "Modbus Slave");
    slave = SlavePage(port);
    ASSERT_NE(nullptr, slave);
    EXPECT_EQ(slave->GetSettingsPage()->GetModbusIdText()->GetValue(), "17");
    zemModbusList* list = slave->GetAddressesPage()->GetList();
    EXPECT_EQ(Rows(list->GetMap().GetRecords(), false), expected);
    EXPECT_EQ(list->GetItemText(list->GetRow(3), 3), "Bit");
    EXPECT_TRUE(Texts().empty());
}
