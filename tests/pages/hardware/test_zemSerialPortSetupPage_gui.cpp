/*
 * Drives the serial port setup page with both Modbus block types swapped for counted subclasses,
 * whose configuration page is a single baud rate field. A test opens the page for a port, switches
 * the protocol through the type list, stores, and then looks in the setup for the block that ended
 * up in the slot. Two globals tie the fakes to the tests: g_valid is the fake page's answer to
 * Validate, and g_live is the number of counted blocks alive. SetUp swaps the block creators
 * before the test body makes a block, and TearDown puts the former ones back once the blocks are
 * gone.
 */
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "common/widgets/zemValidatedPage.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "setup/zemModbusMasterBlock.h"
#include "setup/zemModbusSlaveBlock.h"
#include "zemHardwarePagesFixture.h"

namespace
{
int g_live = 0;
bool g_valid = true;

// A protocol's configuration page reduced to its baud rate.
class FakeConfigPage : public wxPanel, public zemValidatedPage
{
public:
    // The field stays empty until LoadSettings runs. The block is borrowed, so it has to outlive
    // the calls that load or save.
    FakeConfigPage(wxWindow* parent, zemCommsBlock* block) : wxPanel(parent), m_block(block)
    {
        baud = new wxTextCtrl(this, wxID_ANY);
    }
    void LoadSettings() override { baud->SetValue(wxString::Format("%u", unsigned(Baud()))); }
    void SaveSettings() override
    {
        unsigned long rate = 0;
        // A field without a number in it saves the starting value 0.
        baud->GetValue().ToULong(&rate);
        // The block is a master or a slave, so one of the two casts gives null and its branch is
        // skipped.
        if (auto* master = dynamic_cast<zemModbusMasterBlock*>(m_block))
            master->SetBaudRate(uint32_t(rate));
        if (auto* slave = dynamic_cast<zemModbusSlaveBlock*>(m_block))
            slave->SetBaudRate(uint32_t(rate));
    }
    bool Validate() override { return g_valid; }
    uint32_t Baud() const
    {
        if (auto* master = dynamic_cast<zemModbusMasterBlock*>(m_block))
            return master->GetBaudRate();
        // The cast is unchecked: it relies on CountedBlock being used with the master and the
        // slave types alone.
        return static_cast<zemModbusSlaveBlock*>(m_block)->GetBaudRate();
    }
    wxTextCtrl* baud;

private:
    zemCommsBlock* m_block;
};

// The protocol blocks with a configuration page and a count of the living ones.
template <class Base> class CountedBlock : public Base
{
public:
    explicit CountedBlock(zemSetupData* owner) : Base(owner) { ++g_live; }
    // The override compiles only when Base has a virtual destructor, so a delete through a Base
    // pointer lowers the count too.
    ~CountedBlock() override { --g_live; }
    // The page works directly on this block, so whatever SaveSettings writes lands in the block
    // that created the page.
    zemValidatedPage* CreatePage(wxWindow* parent) override { return new FakeConfigPage(parent, this); }
    static zemSetupBlock* Make(zemSetupData* owner) { return new CountedBlock(owner); }
};

const uint32_t kMaster = zemMakeTag("MBMA");
const uint32_t kSlave = zemMakeTag("MBSL");

class zemSerialPortSetupPageTest : public zemHardwarePagesFixture
{
protected:
    void SetUp() override
    {
        zemHardwarePagesFixture::SetUp();
        // Registering returns the creator that was there before. It is kept because the registry
        // outlives the test.
        m_master = zemRegisterSetupBlock(kMaster, &CountedBlock<zemModbusMasterBlock>::Make);
        m_slave = zemRegisterSetupBlock(kSlave, &CountedBlock<zemModbusSlaveBlock>::Make);
        // Both globals outlive a test. The validation test leaves g_valid false, which would make
        // the next one fail without this reset.
        g_live = 0;
        g_valid = true;
    }
    void TearDown() override
    {
        // The order matters: the count can reach 0 only after the fixture has let go of the unit,
        // and the former creators return after that.
        zemHardwarePagesFixture::TearDown(); // the unit's blocks go with it
        EXPECT_EQ(g_live, 0) << "every block deleted once";
        zemRegisterSetupBlock(kMaster, m_master);
        zemRegisterSetupBlock(kSlave, m_slave);
    }
    // Ports count from 0 here but from 1 in the titles: port 1 is "Serial Port 2". The titles
    // array allows 0 to 2.
    zemSerialPortSetupPage* Open(int port, bool readOnly = false)
    {
        static const char* const titles[] = {"Meter", "Serial Port 2", "Serial Port 3"};
        // The page is hosted with a plain pointer to this record, so the record is kept in the
        // fixture's list and not in a local.
        records.emplace_back(CPageClassInfo::Create(32, &zemSerialPortSetupPage::Create, "zemSerialPortSetupPage",
                                                    titles[port], wxBitmap(), wxString(), port, false));
        auto* page = static_cast<zemSerialPortSetupPage*>(zemSerialPortSetupPage::Create());
        zemHostPage(page, *t, records.back().get(), readOnly);
        return page;
    }
    template <class Block> Block* AddPortBlock(uint32_t tag, uint8_t port, uint32_t baud)
    {
        // The tag has to match Block, since the cast is unchecked. With the creators from SetUp
        // the result is a CountedBlock.
        auto* block = static_cast<Block*>(Current().CreateBlock(tag));
        block->SetPort(port);
        block->SetBaudRate(baud);
        EXPECT_TRUE(Current().AddBlock(block));
        return block;
    }
    int SlotOf(zemSetupBlock* block)
    {
        // Compares addresses, so a block with equal settings in another slot does not match. The
        // result is -1 when the block is in no slot.
        for (int i = 0; i < Current().GetSlotCount(); ++i)
            if (Current().GetBlock(i) == block)
                return i;
        return -1;
    }
    zemCommsBlock* PortBlock(uint8_t port) { return zemCommsBlock::FindForPort(Current(), port); }
    static void Choose(zemSerialPortSetupPage* page, const wxString& type)
    {
        // Selecting in code sends no event, hence the direct call of the handler below. A failed
        // assertion leaves this helper but not the calling test.
        ASSERT_TRUE(page->GetTypeChoice()->SetStringSelection(type)) << type;
        wxCommandEvent event(wxEVT_COMBOBOX, zemSerialPortSetupPage::ID_TYPE);
        page->OnTypeSelected(event);
    }
    static wxTextCtrl* Baud(zemSerialPortSetupPage* page)
    {
        // Gives null when no configuration page is shown. Tests call this again after a type
        // switch, as the page behind the field may be another one.
        auto* config = dynamic_cast<FakeConfigPage*>(page->GetConfigurationPage());
        return config ? config->baud : nullptr;
    }

private:
    zemSetupBlockCreator m_master = nullptr;
    zemSetupBlockCreator m_slave = nullptr;
};

// Compares whole lists, so the order of the entries counts as well as their presence.
TEST_F(zemSerialPortSetupPageTest, Types_TheMeterPortHasNoSlave)
{
    const struct
    {
        int port;
        std::vector<wxString> types;
    } cases[] = {{0, {"None", "Modbus Master"}},
                 {1, {"None", "Modbus Slave", "Modbus Master"}},
                 {2, {"None", "Modbus Slave", "Modbus Master"}}};
    for (const auto& c : cases)
    {
        auto* page = Open(c.port);
        EXPECT_EQ(page->GetPort(), c.port);
        std::vector<wxString> types;
        for (unsigned i = 0; i < page->GetTypeChoice()->GetCount(); ++i)
            types.push_back(page->GetTypeChoice()->GetString(i));
        EXPECT_EQ(types, c.types) << c.port;
        EXPECT_EQ(page->GetTypeChoice()->GetStringSelection(), "None");
        EXPECT_EQ(page->GetConfigurationPage(), nullptr);
        page->Store(); // "None" on a port without a block changes nothing
        EXPECT_EQ(PortBlock(uint8_t(c.port)), nullptr);
        page->DestroyPage();
    }
}

TEST_F(zemSerialPortSetupPageTest, Types_TheListIsWideEnoughForEachType)
{
    // Regression: a fixed 120 pixels showed "Modbus M" and "Modbus Sl".
    auto* page = Open(1);
    wxComboBox* list = page->GetTypeChoice();
    for (unsigned i = 0; i < list->GetCount(); ++i)
    {
        // The extent covers the text alone; GetSizeFromTextSize adds what the control needs around
        // it, such as the drop button.
        const int text = list->GetTextExtent(list->GetString(i)).x;
        EXPECT_GE(list->GetSize().x, list->GetSizeFromTextSize(text).x) << list->GetString(i);
    }
    page->DestroyPage();
}

TEST_F(zemSerialPortSetupPageTest, OwnMaster_EditedInPlace)
{
    auto* master = AddPortBlock<zemModbusMasterBlock>(kMaster, 1, 9600);
    // Slot and slot count are noted before the page opens, to show that storing neither moves the
    // block nor adds a second one.
    const int slot = SlotOf(master);
    const int slots = Current().GetSlotCount();
    auto* page = Open(1);
    EXPECT_EQ(page->GetTypeChoice()->GetStringSelection(), "Modbus Master");
    // The page shows a copy of its own: a new read may free the setup's block.
    ASSERT_NE(page->GetCurrentBlock(), nullptr);
    EXPECT_NE(page->GetCurrentBlock(), master);
    ASSERT_NE(Baud(page), nullptr);
    EXPECT_EQ(Baud(page)->GetValue(), "9600");
    Baud(page)->SetValue("38400");
    EXPECT_TRUE(page->Validate());
    page->Store();
    // The same address in the slot means the edited values were written into the setup's own
    // block, not that the page's copy took its place.
    EXPECT_EQ(Current().GetBlock(slot), master);
    EXPECT_EQ(master->GetBaudRate(), 38400u);
    EXPECT_EQ(Current().GetSlotCount(), slots);
}

// Follows the rates through the switches: 9600 becomes 1200, the slave starts at 19200 and becomes
// 4800, and each type shows its own entry when chosen again.
TEST_F(zemSerialPortSetupPageTest, MasterToSlaveAndBack_SameSlotAndTheSettingsEntered)
{
    auto* master = AddPortBlock<zemModbusMasterBlock>(kMaster, 2, 9600);
    const int slot = SlotOf(master);
    auto* page = Open(2);
    Baud(page)->SetValue("1200");
    Choose(page, "Modbus Slave");
    EXPECT_EQ(Baud(page)->GetValue(), "19200"); // the slave's defaults
    Baud(page)->SetValue("4800");
    Choose(page, "Modbus Master");
    EXPECT_EQ(Baud(page)->GetValue(), "1200"); // kept across the switch
    Choose(page, "Modbus Slave");
    EXPECT_EQ(Baud(page)->GetValue(), "4800");
    page->Store();
    // Looked up by slot, because storing another type replaces the block and the master pointer
    // from above must not be used any more.
    auto* slave = dynamic_cast<zemModbusSlaveBlock*>(Current().GetBlock(slot));
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(PortBlock(2), slave);
    EXPECT_EQ(slave->GetPort(), 2);
    EXPECT_EQ(slave->GetBaudRate(), 4800u);
    page->DestroyPage();

    // A fresh page does not know the 1200 typed earlier: entries for a type not stored last only
    // as long as the page.
    page = Open(2);
    EXPECT_EQ(page->GetTypeChoice()->GetStringSelection(), "Modbus Slave");
    Choose(page, "Modbus Master");
    page->Store();
    auto* again = dynamic_cast<zemModbusMasterBlock*>(Current().GetBlock(slot));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetBaudRate(), 19200u); // a new master starts from the defaults
    EXPECT_EQ(again->GetPort(), 2);
    // The new master also comes with a user script that holds a run function.
    EXPECT_NE(again->GetUserCode().Find("function run()"), wxNOT_FOUND);
    page->DestroyPage();
    EXPECT_EQ(g_live, 1); // the scratch and replaced blocks are gone
}

// The meter port's list has no slave entry, so a slave found there is shown as "None", and storing
// that removes it.
TEST_F(zemSerialPortSetupPageTest, None_RemovesThePortsBlockAndAMeterSlaveOpensAsNone)
{
    auto* slave = AddPortBlock<zemModbusSlaveBlock>(kSlave, 0, 9600);
    const int slot = SlotOf(slave);
    auto* page = Open(0);
    EXPECT_EQ(page->GetTypeChoice()->GetStringSelection(), "None");
    page->Store();
    EXPECT_EQ(PortBlock(0), nullptr);
    EXPECT_EQ(Current().GetBlock(slot), nullptr);
    page->DestroyPage();

    AddPortBlock<zemModbusMasterBlock>(kMaster, 1, 9600);
    page = Open(1);
    Choose(page, "None");
    page->Store();
    EXPECT_EQ(PortBlock(1), nullptr);
}

// Switching to "None" works even while the shown configuration page refuses its values.
TEST_F(zemSerialPortSetupPageTest, Validate_TheConfigurationPageDecides)
{
    AddPortBlock<zemModbusMasterBlock>(kMaster, 1, 9600);
    auto* page = Open(1);
    g_valid = false;
    EXPECT_FALSE(page->Validate());
    Choose(page, "None");
    EXPECT_TRUE(page->Validate()); // nothing shown, nothing to refuse
}

// Tries both ways to change a block, a typed rate and a type switch. The same block with 9600 must
// remain.
TEST_F(zemSerialPortSetupPageTest, ReadOnly_TypeSwitchesChangeNothing)
{
    auto* master = AddPortBlock<zemModbusMasterBlock>(kMaster, 1, 9600);
    const int slot = SlotOf(master);
    auto* page = Open(1, true);
    Baud(page)->SetValue("1200");
    Choose(page, "Modbus Slave");
    Choose(page, "None");
    page->Store();
    EXPECT_EQ(Current().GetBlock(slot), master);
    EXPECT_EQ(master->GetBaudRate(), 9600u);
}

TEST_F(zemSerialPortSetupPageTest, Print_AnEmptyPortIsNotConfigured)
{
    auto* page = Open(1);
    // The printed number counts from 1, so port index 1 prints as "Port 2".
    EXPECT_EQ(Printed(page), (std::vector<std::vector<wxString>>{{"Port 2: Not Configured"}}));
    page->DestroyPage();
    AddPortBlock<zemModbusMasterBlock>(kMaster, 1, 9600);
    page = Open(1);
    const auto rows = Printed(page);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[0], (std::vector<wxString>{"Port 2: Not Configured"}));
}
} // namespace

namespace
{
// Regression: when a read of the setup (a tool's reads it too) replaced the
// port's block while the page was shown, the page stored into the freed block
// and, on a type switch, saved its page into it.
TEST_F(zemSerialPortSetupPageTest, SetupReadAgain_TheShownPageTakesTheNewBlock)
{
    AddPortBlock<zemModbusMasterBlock>(kMaster, 1, 9600);
    // Reads once before opening, so the page starts on a block that came from a read. The pointer
    // from AddPortBlock is not kept for that reason.
    ReadSetupBack();
    auto* page = Open(1);
    ASSERT_EQ(Baud(page)->GetValue(), "9600");
    // The unit's copy of the block changes; a read brings it in.
    auto readChanged = [this](uint32_t baud) {
        static_cast<zemModbusMasterBlock*>(PortBlock(1))->SetBaudRate(baud);
        // Serves for comparing addresses only; the read may free the block it points to.
        const zemCommsBlock* before = PortBlock(1);
        ReadSetupBack();
        EXPECT_NE(PortBlock(1), before) << "the changed block is replaced";
    };

    // The field still shows 9600 while the setup now holds 38400. Storing has to bring the page up
    // to the new block instead of writing the old rate over it.
    readChanged(38400);
    EXPECT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Baud(page)->GetValue(), "38400");
    auto* master = dynamic_cast<zemModbusMasterBlock*>(PortBlock(1));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetBaudRate(), 38400u) << "the shown 9600 of the old block is not written";

    // The same with a type switch in place of a store: going to the slave and back must show 1200
    // from the new block, not the 38400 shown before.
    readChanged(1200);
    Choose(page, "Modbus Slave");
    Choose(page, "Modbus Master");
    EXPECT_EQ(Baud(page)->GetValue(), "1200");
    page->Store();
    master = dynamic_cast<zemModbusMasterBlock*>(PortBlock(1));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->GetBaudRate(), 1200u);
}
} // namespace
