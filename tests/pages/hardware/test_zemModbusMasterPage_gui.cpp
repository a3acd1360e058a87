/*
 * Checks the Modbus master page and its type windows against setup blocks: which master types a
 * port offers, how values pass between fields and block, and what a change of type carries over.
 * Most tests make a block with NewBlock(), let it create its page in Open() and read the block
 * back after SaveSettings(). Those blocks stay outside the setup and belong to the fixture, so
 * teardown destroys the pages first. Two tests go through the serial port page with a block added
 * to the setup, to cover read-only use and a setup that is read again under a shown page.
 */
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/stc/stc.h>

#include "pages/hardware/zemChromatWindows.h"
#include "pages/hardware/zemModbusMasterPage.h"
#include "pages/hardware/zemModbusMasterWindows.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "setup/zemModbusMasterBlock.h"
#include "zemHardwarePagesFixture.h"

namespace
{
class zemModbusMasterPageTest : public zemHardwarePagesFixture
{
protected:
    void SetUp() override
    {
        zemHardwarePagesFixture::SetUp();
        zemInstallModbusMasterWindows();
    }
    void TearDown() override
    {
        // The page is a child of the frame and is deleted by the next call, so the pointer is
        // dropped first.
        m_page = nullptr;
        t->frame->DestroyChildren(); // the pages go before their blocks
        m_blocks.clear();
        zemHardwarePagesFixture::TearDown();
    }
    // A block of the unit's setup, outside it, on `port`.
    zemModbusMasterBlock* NewBlock(uint8_t port)
    {
        // The tag decides which class is created, so this cast holds only for MBMA.
        auto* block = static_cast<zemModbusMasterBlock*>(Current().CreateBlock(zemMakeTag("MBMA")));
        block->SetPort(port);
        block->SetDefaults();
        // The fixture owns the block from here on; the pointer returned stays good until
        // TearDown() clears the list.
        m_blocks.emplace_back(block);
        return block;
    }
    // Loading can change the block as well as fill the fields: a block without a type takes the
    // first type on offer, and on port 1 the port option is cleared.
    zemModbusMasterPage* Open(zemModbusMasterBlock* block)
    {
        m_page = static_cast<zemModbusMasterPage*>(block->CreatePage(t->frame));
        m_page->LoadSettings();
        return m_page;
    }
    static std::vector<wxString> Entries(wxComboBox* combo)
    {
        std::vector<wxString> entries;
        for (unsigned i = 0; i < combo->GetCount(); ++i)
            entries.push_back(combo->GetString(i));
        return entries;
    }
    // SetStringSelection() sends no event, so the handler is called by hand once the new entry is
    // selected. If the entry is not offered, the ASSERT returns before the handler runs.
    static void Choose(zemModbusMasterMainPage* page, const wxString& entry)
    {
        ASSERT_TRUE(page->GetTypeChoice()->SetStringSelection(entry)) << entry;
        wxCommandEvent event(wxEVT_COMBOBOX, zemModbusMasterMainPage::ID_TYPE);
        page->OnMasterTypeChanged(event);
    }

    std::vector<std::unique_ptr<zemModbusMasterBlock>> m_blocks;
    zemModbusMasterPage* m_page = nullptr;
};
} // namespace

TEST_F(zemModbusMasterPageTest, Tabs_ThePortDecidesTheTypesAndTheRS485Box)
{
    t->host.rights = 0x2000; // the offline unit's first stream is gas ultrasonic
    zemModbusMasterBlock* meter = NewBlock(0);
    meter->SetPortOption(1);
    zemModbusMasterPage* page = Open(meter);
    EXPECT_EQ(page->GetNotebook()->GetPageText(0), "Settings");
    EXPECT_EQ(page->GetNotebook()->GetPageText(1), "Master Type");
    ASSERT_NE(page->GetSettingsPage()->GetRS485Box(), nullptr);
    EXPECT_TRUE(page->GetSettingsPage()->GetRS485Box()->GetValue());
    EXPECT_EQ(Entries(page->GetMainPage()->GetTypeChoice()),
              (std::vector<wxString>{"Gas Ultrasonic (Single)", "Custom..."}));
    EXPECT_EQ(meter->GetTypeKey(), "ULTRASONIC_SINGLE") << "a new master takes the first entry";
    EXPECT_NE(dynamic_cast<zemModbusMasterUltrasonicSingleWindow*>(page->GetMainPage()->GetTypeWindow()), nullptr);
    EXPECT_EQ(Entries(page->GetSettingsPage()->GetProtocolChoice()), (std::vector<wxString>{"ASCII", "RTU"}));

    zemModbusMasterBlock* second = NewBlock(1);
    second->SetPortOption(1);
    // The first page stays in the frame beside its block until TearDown(); only m_page moves on to
    // the new one.
    page = Open(second);
    EXPECT_EQ(page->GetSettingsPage()->GetRS485Box(), nullptr);
    EXPECT_EQ(second->GetPortOption(), 0) << "loading another port clears the option";
    // List index and stored number differ: index 1, "RTU", is saved as protocol 2.
    page->GetSettingsPage()->GetProtocolChoice()->SetSelection(1);
    page->GetSettingsPage()->GetBaudChoice()->SetStringSelection("9600 bps");
    page->SaveSettings();
    EXPECT_EQ(second->GetProtocol(), 2);
    EXPECT_EQ(second->GetBaudRate(), 9600u);
}

// With nothing to offer the page used to select a missing entry and set its type.
TEST_F(zemModbusMasterPageTest, EmptyChoice_TheMasterIsKept)
{
    // Both sources of entries are shut off: without rights there is no "Custom...", and without a
    // machine type no ultrasonic master.
    t->host.rights = 0;
    // The unit's type is put back at the end. Only EXPECT checks stand in between, because a
    // failed ASSERT would return with the unit still lacking its type.
    zemMachineType* kept = t->unit->GetMachineType();
    t->unit->SetMachineType(nullptr); // no streams, so no ultrasonic master
    zemModbusMasterBlock* meter = NewBlock(0);
    zemModbusMasterPage* page = Open(meter);
    EXPECT_EQ(page->GetMainPage()->GetTypeChoice()->GetCount(), 0u);
    EXPECT_FALSE(meter->HasType());
    page->SaveSettings();
    EXPECT_FALSE(meter->HasType());
    t->unit->SetMachineType(kept);
}

TEST_F(zemModbusMasterPageTest, UnknownKey_ShownAsUnknownAndTheCustomMasterStartsFromItsScript)
{
    t->host.rights = 0x2000;
    zemModbusMasterBlock* block = NewBlock(2);
    // This type is not on offer for port 2, so the page adds "Unknown" after the regular entries
    // instead of replacing the key with the first one.
    block->SetMasterType("ULTRASONIC_MULTI");
    block->SetUserCode("-- held\nfunction run() end\n");
    block->SetParameter("P", "1");
    zemModbusMasterPage* page = Open(block);
    wxComboBox* choice = page->GetMainPage()->GetTypeChoice();
    EXPECT_EQ(Entries(choice),
              (std::vector<wxString>{"Chromat (Daniels 2251)", "Chromat (Daniels 2350)", "Chromat (Daniels 2551)",
                                     "Chromat (ABB 82000)", "Chromat (Siemens Maxum II)", "Custom...", "Unknown"}));
    EXPECT_EQ(choice->GetStringSelection(), "Unknown");
    page->SaveSettings();
    EXPECT_EQ(block->GetTypeKey(), "ULTRASONIC_MULTI");
    EXPECT_EQ(block->GetUserCode(), "-- held\nfunction run() end\n");
    EXPECT_EQ(block->GetParameter("P", ""), "1") << "a save keeps what the unknown type's window cannot show";

    Choose(page->GetMainPage(), "Unknown"); // already current: nothing happens
    EXPECT_TRUE(block->HasParameter("P")) << "the current entry clears nothing";
    Choose(page->GetMainPage(), "Custom...");
    EXPECT_EQ(block->GetTypeKey(), "CUSTOM");
    auto* editor = dynamic_cast<zemCustomMasterWindow*>(page->GetMainPage()->GetTypeWindow());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetEditor()->GetText(), "-- held\nfunction run() end\n");
    // The second line is no valid Lua statement, so validation has to refuse the script. The check
    // below asks only for a message that starts with "Line ", not for a certain number.
    editor->GetEditor()->SetText("function run()\n\tx y\nend\n");
    std::vector<wxString> shown;
    // The handler holds a reference to the local list, so the previous one must be back before the
    // test can return. That is why the ASSERT comes only after the handler is restored.
    zemMessageHandler previous = zemSetMessageHandler([&](const wxString& message, const wxString&, long) {
        shown.push_back(message);
        return wxOK;
    });
    EXPECT_FALSE(page->Validate());
    zemSetMessageHandler(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].StartsWith("Line ")) << shown[0];
}

TEST_F(zemModbusMasterPageTest, ReadOnly_LoadAndSaveChangeNothing)
{
    t->host.rights = 0x2000;
    // NewBlock() is not used here: the setup takes the block over in AddBlock(), and m_blocks
    // would delete it a second time.
    auto* block = static_cast<zemModbusMasterBlock*>(Current().CreateBlock(zemMakeTag("MBMA")));
    block->SetPort(1);
    // A writable page would clear this option on port 1 and give the block a type while loading,
    // so both values show whether read-only loading leaves the block alone.
    block->SetPortOption(1);
    block->SetProtocol(2);
    ASSERT_TRUE(Current().AddBlock(block));
    // The fixture's records own the page info; the page gets only the bare pointer, so the entry
    // has to outlive it.
    records.emplace_back(CPageClassInfo::Create(32, &zemSerialPortSetupPage::Create, "zemSerialPortSetupPage",
                                                "Serial Port 2", wxBitmap(), wxString(), 1, false));
    auto* page = static_cast<zemSerialPortSetupPage*>(zemSerialPortSetupPage::Create());
    zemHostPage(page, *t, records.back().get(), true);
    auto* master = dynamic_cast<zemModbusMasterPage*>(page->GetConfigurationPage());
    ASSERT_NE(master, nullptr);
    master->GetSettingsPage()->GetProtocolChoice()->SetSelection(0);
    master->SaveSettings();
    EXPECT_EQ(block->GetPortOption(), 1);
    EXPECT_EQ(block->GetProtocol(), 2);
    EXPECT_FALSE(block->HasType());
}

TEST_F(zemModbusMasterPageTest, UltrasonicWindow_LoadValidateSave)
{
    zemModbusMasterBlock* block = NewBlock(0);
    block->SetMasterType("ULTRASONIC_SINGLE");
    block->SetParameterInt("MODBUS_ID", 17);
    zemValidatedPage* window = block->CreateConfigWindow(t->frame);
    auto* ultrasonic = dynamic_cast<zemModbusMasterUltrasonicSingleWindow*>(window);
    ASSERT_NE(ultrasonic, nullptr);
    ultrasonic->LoadSettings();
    // No delay was set on the block, so 100 is a default, while the 17 below was read from the
    // block.
    EXPECT_EQ(ultrasonic->GetDelayField()->GetValue(), "100");
    EXPECT_EQ(ultrasonic->GetModbusIdField()->GetValue(), "17");
    // 256 is one above the upper limit.
    ultrasonic->GetModbusIdField()->ChangeValue("256");
    std::vector<wxString> shown;
    zemMessageHandler previous = zemSetMessageHandler([&](const wxString& message, const wxString&, long) {
        shown.push_back(message);
        return wxOK;
    });
    EXPECT_FALSE(ultrasonic->Validate());
    zemSetMessageHandler(previous);
    EXPECT_EQ(shown, std::vector<wxString>{"Modbus ID must be between 1 and 255!"});
    ultrasonic->GetModbusIdField()->ChangeValue("9");
    // With the parameters emptied, whatever is found afterwards was written by the save. TIMEOUT
    // returns as 2000 although the test never typed it, so untouched values are written too.
    block->ClearParameters();
    ultrasonic->SaveSettings();
    EXPECT_EQ(block->GetParameter("MODBUS_ID", ""), "9");
    EXPECT_EQ(block->GetParameter("TIMEOUT", ""), "2000");
}

TEST_F(zemModbusMasterPageTest, TypeChange_CarriesSharedValuesAndCustomStartsFromTheGeneratedScript)
{
    t->host.rights = 0x2000;
    zemModbusMasterBlock* block = NewBlock(1);
    zemModbusMasterPage* page = Open(block);
    EXPECT_EQ(block->GetTypeKey(), "Daniels2251");
    auto* generic = dynamic_cast<zemChromatWindow*>(page->GetMainPage()->GetTypeWindow());
    ASSERT_NE(generic, nullptr);
    // Typed but not saved: the change of type has to carry the value over from the old window.
    // After Choose() the window is fetched again, since each type has its own.
    generic->GetChromatIdField()->ChangeValue("9");
    Choose(page->GetMainPage(), "Chromat (Siemens Maxum II)");
    auto* maxum = dynamic_cast<zemChromatWindow*>(page->GetMainPage()->GetTypeWindow());
    ASSERT_NE(maxum, nullptr);
    EXPECT_EQ(maxum->GetChromatIdField()->GetValue(), "9");

    page->SaveSettings();
    // Script and parameters are copied after the first save, so the second save is compared with a
    // fixed state. The script copy also serves after the type has become "CUSTOM".
    const wxString script = block->GetScript();
    const auto parameters = block->GetParameters();
    page->SaveSettings();
    EXPECT_EQ(block->GetScript(), script) << "saving twice changes nothing";
    EXPECT_EQ(block->GetParameters().size(), parameters.size());
    EXPECT_EQ(block->GetParameter("CHROMAT_ID", ""), "9");
    EXPECT_NE(script.find("NUM_STREAMS = "), wxString::npos);

    Choose(page->GetMainPage(), "Custom...");
    EXPECT_EQ(block->GetTypeKey(), "CUSTOM");
    auto* editor = dynamic_cast<zemCustomMasterWindow*>(page->GetMainPage()->GetTypeWindow());
    ASSERT_NE(editor, nullptr);
    // The editor starts with the user code cut out of the generated script, not with the whole
    // script.
    EXPECT_EQ(editor->GetEditor()->GetText(), zemLuaBase::ExtractUserCode(script));
}

namespace
{
// Regression: after a new read of the setup replaced the port's master while
// the port page was shown, the page deleted the freed block a second time when
// it was loaded again (or closed, as the Hardware tab does after an upload).
TEST_F(zemModbusMasterPageTest, SetupReadAgain_ThePortPageLoadsTheNewMasterWhole)
{
    auto* block = static_cast<zemModbusMasterBlock*>(Current().CreateBlock(zemMakeTag("MBMA")));
    block->SetPort(1);
    block->SetDefaults();
    // Supplies what the checks below expect: type SiemensMaxumII, chromat ID 9 and delay 42.
    MakeChromatMaster(*block);
    ASSERT_TRUE(Current().AddBlock(block));
    ReadSetupBack();
    records.emplace_back(CPageClassInfo::Create(32, &zemSerialPortSetupPage::Create, "zemSerialPortSetupPage",
                                                "Serial Port 2", wxBitmap(), wxString(), 1, false));
    auto* page = static_cast<zemSerialPortSetupPage*>(zemSerialPortSetupPage::Create());
    zemHostPage(page, *t, records.back().get());
    // Looks the window up anew on each call, because loading the port page again replaces it. The
    // result is null when the port shows no master page or its type window is no chromat window.
    auto shownWindow = [page] {
        auto* master = dynamic_cast<zemModbusMasterPage*>(page->GetConfigurationPage());
        return master ? dynamic_cast<zemChromatWindow*>(master->GetMainPage()->GetTypeWindow()) : nullptr;
    };
    ASSERT_NE(shownWindow(), nullptr);
    EXPECT_EQ(shownWindow()->GetChromatIdField()->GetValue(), "9");
    shownWindow()->GetChromatIdField()->ChangeValue("10");

    // The page is checked and stored, the setup read again, the page loaded again.
    const zemCommsBlock* before = zemCommsBlock::FindForPort(Current(), 1);
    ASSERT_TRUE(page->Validate());
    page->Store();
    ReadSetupBack();
    auto* master = dynamic_cast<zemModbusMasterBlock*>(zemCommsBlock::FindForPort(Current(), 1));
    ASSERT_NE(master, nullptr);
    ASSERT_NE(master, before) << "the changed block is replaced";
    // Until this call the page still shows the window made for the old master, so the window is
    // looked up only afterwards. The 10 typed earlier has by then gone through Store(), the setup
    // and the new block.
    page->Extract();
    ASSERT_NE(shownWindow(), nullptr);
    EXPECT_EQ(shownWindow()->GetChromatIdField()->GetValue(), "10");
    const wxString script = master->GetScript();
    EXPECT_NE(script.find("CHROMAT_ID = 10\n"), wxString::npos) << script;

    ASSERT_TRUE(page->Validate());
    page->Store();
    // A store without edits keeps the block: the address, the script and the delay of 42, which
    // the test never typed, all stay the same.
    EXPECT_EQ(zemCommsBlock::FindForPort(Current(), 1), master);
    EXPECT_EQ(master->GetTypeKey(), "SiemensMaxumII");
    EXPECT_EQ(master->GetParameter("CHROMAT_ID", ""), "10");
    EXPECT_EQ(master->GetParameter("CHROMAT_DELAY", ""), "42");
    EXPECT_EQ(master->GetScript(), script);
}
} // namespace
