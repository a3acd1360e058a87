/*
 * Drives the network connection dialog with a real GUI, both directly and through the Ethernet
 * connection method that opens it. The fixture empties the shared unit type registry around each
 * test, so a test registers the types it needs before the dialog is built. Fields are then filled
 * through setters or a scripted answer, and the results are read back from the choices, the stored
 * connections and the recorded message boxes. Selecting a type comes before selecting a version,
 * because the type decides which versions are listed.
 */
#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "common/plugin/zemUnitType.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "comms/zemNewNetworkConnDlg.h"
#include "comms/zemUnitManager.h"
#include "zemConnectionFixtures.h"
#include "zemDialogAnswer.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
class zemNewNetworkConnDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { zemUnitManager::Shutdown(); }
    void TearDown() override
    {
        // Stays null in tests that never call Make(), such as the Ethernet one, where the dialog
        // is opened by the method under test. wxWidgets top-level windows are closed with
        // Destroy() rather than delete, so pending events do not reach a freed window.
        if (dialog)
            dialog->Destroy();
        zemUnitManager::Shutdown();
    }
    zemNewNetworkConnDlg* Make()
    {
        dialog = new zemNewNetworkConnDlg(nullptr);
        return dialog;
    }
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> texts;
        for (const zemMessageRecorder::Box& box : recorder.Boxes())
            texts.push_back(box.message);
        return texts;
    }
    zemNewNetworkConnDlg* dialog = nullptr;
    // Built anew with the fixture for each test, so its list starts empty. Within one test the
    // boxes pile up, and checks must allow for earlier ones.
    zemMessageRecorder recorder;
};

// Leaves three entries in this order: 0 "Flow computer" (0x10), 1 "Gas meter" (0x20), 2 "Bare"
// (0x30). Tests rely on these indexes and on the version order 2.0, 2.1, 1.5 of the second entry.
void RegisterTwoTypes()
{
    zemUnitType* first = zemUnitManager::RegisterUnitType("Flow computer", "zemFC", 0x10);
    first->AddVersion("1.0", zemVersionNumber(0x01000000), new zemFixtureCreator);
    zemUnitType* second = zemUnitManager::RegisterUnitType("Gas meter", "zemGas", 0x20);
    second->AddVersion("2.0", zemVersionNumber(0x02000000), new zemFixtureCreator);
    second->AddVersion("2.1", zemVersionNumber(0x02010000), new zemFixtureCreator);
    // Same name and id under another class name: one entry, versions joined.
    zemUnitType* again = zemUnitManager::RegisterUnitType("Gas meter", "zemGasOld", 0x20);
    again->AddVersion("1.5", zemVersionNumber(0x01050000), new zemFixtureCreator);
    zemUnitManager::RegisterUnitType("Bare", "zemBare", 0x30); // no versions
}
} // namespace

TEST_F(zemNewNetworkConnDlgTest, EthernetMethod_AddsAndEditsThroughTheDialog)
{
    ZEM_REQUIRE_GUI();
    RegisterTwoTypes();
    zemFakeMainCallback callback;
    // Out of range for a port on purpose: 70000 - 65536 = 4464, the value expected in the port
    // field and in the stored record.
    callback.config["communications/tcp_port"] = "70000";
    zemScopedMainCallback scoped(&callback);
    // The counter is static and outlives a single method object, so without the reset the first id
    // would depend on tests run earlier.
    zemEthernetConnectionMethod::ResetConnectionCounterForTests();
    zemEthernetConnectionMethod ethernet;
    {
        // The player answers dialogs while it is in scope. Its block ends before the next player
        // is created, so each count of titles covers one step only.
        zemDialogAnswer<zemNewNetworkConnDlg> player([](zemNewNetworkConnDlg& d) {
            EXPECT_EQ(d.GetPortField()->GetValue(), "4464"); // the configured port's low 16 bits
            EXPECT_EQ(d.GetNameField()->GetValue(), "");
            d.SetName("Plant");
            d.SetAddress("10.0.0.9");
            d.SelectUnitType(0x20);
            d.SelectVersion(zemVersionNumber(0x02010000));
            return wxID_OK;
        });
        EXPECT_TRUE(ethernet.AddConnection(nullptr));
        EXPECT_EQ(player.titles.size(), 1u);
    }
    ASSERT_EQ(ethernet.GetConnections().size(), 1u);
    zemNetworkConnection added = ethernet.GetConnections()[0];
    EXPECT_EQ(added.id, 1u);
    EXPECT_EQ(added.unitTypeId, 0x20u);
    EXPECT_EQ(added.version, 0x02010000u);
    EXPECT_EQ(added.port, 4464);

    {
        zemDialogAnswer<zemNewNetworkConnDlg> player([](zemNewNetworkConnDlg& d) {
            // Filled from the record.
            EXPECT_EQ(d.GetNameField()->GetValue(), "Plant");
            EXPECT_EQ(d.GetAddressField()->GetValue(), "10.0.0.9");
            EXPECT_EQ(d.GetVersionChoice()->GetValue(), "2.1");
            d.GetPortField()->SetValue("81");
            return wxID_OK;
        });
        EXPECT_TRUE(ethernet.EditConnection(nullptr, 1));
        EXPECT_FALSE(ethernet.EditConnection(nullptr, 2)); // no such id: no dialog
        EXPECT_EQ(player.titles.size(), 1u);
    }
    // Editing replaces the values in place: the port goes from 4464 to 81 while the id stays 1.
    EXPECT_EQ(ethernet.GetConnections()[0].id, 1u);
    EXPECT_EQ(ethernet.GetConnections()[0].port, 81);

    // A refused dialog (empty name) changes nothing.
    zemDialogAnswer<zemNewNetworkConnDlg> refuse([](zemNewNetworkConnDlg& d) {
        d.SetName("");
        return wxID_OK;
    });
    EXPECT_FALSE(ethernet.EditConnection(nullptr, 1));
    EXPECT_FALSE(ethernet.AddConnection(nullptr));
    EXPECT_EQ(ethernet.GetConnections().size(), 1u);
    EXPECT_EQ(ethernet.GetConnections()[0].name, "Plant");
    // Still 1 after the refused add, so a refusal uses up no id.
    EXPECT_EQ(zemEthernetConnectionMethod::ConnectionCounter(), 1u);
}

TEST_F(zemNewNetworkConnDlgTest, NoUnitTypes_ChoicesDisabledAndOkRefused)
{
    ZEM_REQUIRE_GUI();
    Make();
    EXPECT_EQ(dialog->GetTitle(), "New Network Connection...");
    EXPECT_EQ(dialog->GetUnitTypeChoice()->GetValue(), "No unit types available!");
    EXPECT_FALSE(dialog->GetUnitTypeChoice()->IsEnabled());
    EXPECT_EQ(dialog->GetVersionChoice()->GetValue(), "No Versions Available");
    EXPECT_FALSE(dialog->GetVersionChoice()->IsEnabled());

    // Validation stops at the first problem and shows one box per call. Filling one field between
    // calls therefore walks through the order name, address, unit type.
    EXPECT_FALSE(dialog->Validate());
    dialog->SetName("Unit");
    EXPECT_FALSE(dialog->Validate());
    dialog->SetAddress("10.0.0.1");
    EXPECT_FALSE(dialog->Validate());
    EXPECT_EQ(Messages(), (std::vector<wxString>{"Please enter a unit name!", "Please enter an ip address!",
                                                 "Please select a unit type!"}));
}

TEST_F(zemNewNetworkConnDlgTest, Validate_ChecksThePortText)
{
    ZEM_REQUIRE_GUI();
    RegisterTwoTypes();
    Make();
    dialog->SetName(" Plant 1 ");
    dialog->SetAddress("plant.example");
    // Covers both sides of the 16-bit limit, 65535 and 65536. A leading blank and plus sign are
    // accepted but a trailing blank is not, and "-1" is refused rather than wrapped to 65535. The
    // port column is not read for refused rows.
    const struct
    {
        const char* text;
        bool ok;
        uint16_t port;
    } cases[] = {{"65535", true, 65535}, {"0", true, 0},    {" +80", true, 80}, {"65536", false, 0},
                 {"-1", false, 0},       {"12a", false, 0}, {"12 ", false, 0},  {"", false, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Boxes accumulate over the loop, so each case compares against the count taken just
        // before it.
        const size_t before = recorder.Boxes().size();
        dialog->GetPortField()->SetValue(c.text);
        ASSERT_EQ(dialog->Validate(), c.ok);
        if (c.ok)
        {
            EXPECT_EQ(recorder.Boxes().size(), before);
            EXPECT_EQ(dialog->GetPort(), c.port);
        }
        else
        {
            ASSERT_EQ(recorder.Boxes().size(), before + 1);
            EXPECT_EQ(recorder.Boxes().back().message, "Please enter a valid port!");
        }
    }
    zemNetworkConnection record;
    dialog->GetValues(record);
    EXPECT_EQ(record.name, " Plant 1 "); // taken as typed
    EXPECT_EQ(record.address, "plant.example");
    // Nothing was selected in this test: the dialog starts on the first type and that type's first
    // version.
    EXPECT_EQ(record.unitTypeId, 0x10u);
    EXPECT_EQ(record.version, 0x01000000u);
}

TEST_F(zemNewNetworkConnDlgTest, SelectUnitType_ShowsThatTypesVersions)
{
    ZEM_REQUIRE_GUI();
    RegisterTwoTypes();
    Make();
    wxComboBox* types = dialog->GetUnitTypeChoice();
    wxComboBox* versions = dialog->GetVersionChoice();
    ASSERT_EQ(types->GetCount(), 3u); // "Gas meter" once
    EXPECT_EQ(types->GetString(1), "Gas meter");

    // Editing a connection of the second type, stored version selected.
    dialog->SelectUnitType(0x20);
    dialog->SelectVersion(zemVersionNumber(0x02010000));
    EXPECT_EQ(types->GetSelection(), 1);
    // The versions joined from the second registration come after the earlier ones, unsorted,
    // which puts "1.5" at index 2.
    ASSERT_EQ(versions->GetCount(), 3u);
    EXPECT_EQ(versions->GetString(2), "1.5");
    EXPECT_EQ(versions->GetValue(), "2.1");
    EXPECT_TRUE(versions->IsEnabled());

    // A version no longer supported: the first one stays.
    dialog->SelectUnitType(0x20);
    dialog->SelectVersion(zemVersionNumber(0x09000000));
    // "2.1" was selected just before, so this also shows that the earlier pick does not linger.
    EXPECT_EQ(versions->GetValue(), "2.0");
    // A type no longer registered: the first type and its versions.
    dialog->SelectUnitType(0x77);
    EXPECT_EQ(types->GetSelection(), 0);
    EXPECT_EQ(versions->GetValue(), "1.0");

    // A type without versions cannot be accepted.
    dialog->SelectUnitType(0x30);
    EXPECT_EQ(versions->GetValue(), "No Versions Available");
    EXPECT_FALSE(versions->IsEnabled());
    dialog->SetName("n");
    dialog->SetAddress("a");
    // Above 32767, so a port treated as signed 16-bit would show up as a negative number in the
    // field.
    dialog->SetPort(50000);
    EXPECT_EQ(dialog->GetPortField()->GetValue(), "50000");
    EXPECT_FALSE(dialog->Validate());
    EXPECT_EQ(Messages(), std::vector<wxString>{"Please select a version!"});

    // The user's pick in the type choice refills the versions.
    types->SetSelection(1);
    wxCommandEvent picked(wxEVT_COMBOBOX, zemNewNetworkConnDlg::ID_UNIT_TYPE);
    picked.SetEventObject(types);
    types->GetEventHandler()->ProcessEvent(picked);
    EXPECT_EQ(versions->GetCount(), 3u);
    // Name, address and port are still those entered above; only the missing version had blocked
    // acceptance, and the refill selects 2.0.
    EXPECT_TRUE(dialog->Validate());
    EXPECT_EQ(dialog->GetVersion(), zemVersionNumber(0x02000000));
}
