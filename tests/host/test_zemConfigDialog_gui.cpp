#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>

#include "common/zemUserRights.h"
#include "host/zemConfigDialog.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
struct Enabled
{
    bool editOffline, connect, loadSetup, settings;
};

Enabled ButtonsFor(unsigned int rights)
{
    zemFakeMainCallback host;
    host.rights = rights;
    zemScopedMainCallback scope(&host);
    auto* frame = new zemConfigDialog(nullptr, wxID_ANY, "VELTRANOX T36 Diagnostics");
    Enabled e{frame->FindWindow(zemConfigDialog::ID_EDIT_OFFLINE)->IsEnabled(),
              frame->FindWindow(zemConfigDialog::ID_CONNECT)->IsEnabled(),
              frame->FindWindow(zemConfigDialog::ID_LOAD_SETUP)->IsEnabled(),
              frame->FindWindow(zemConfigDialog::ID_SETTINGS)->IsEnabled()};
    for (int id : {zemConfigDialog::ID_READ_SD, zemConfigDialog::ID_HELP, zemConfigDialog::ID_ABOUT,
                   zemConfigDialog::ID_EXIT})
        EXPECT_TRUE(frame->FindWindow(id)->IsEnabled()) << id;
    frame->Destroy();
    return e;
}
} // namespace

TEST(zemConfigDialog, ButtonsFollowTheRightsWord)
{
    ZEM_REQUIRE_GUI();
    struct Case
    {
        unsigned int rights;
        Enabled expected;
    } cases[] = {
        {ZEM_RIGHT_CONNECT, {false, true, false, false}},
        {ZEM_RIGHT_EDIT_OFFLINE, {false, false, true, false}},  // "Edit Offline" guards Load setup
        {ZEM_RIGHT_LOAD_SETUPS, {true, false, false, false}},   // "Load Setups" guards Edit offline
        {ZEM_RIGHT_EDIT_USERS, {false, false, false, true}},
        {ZEM_RIGHT_EDIT_PROGRAM_SETTINGS, {false, false, false, true}},
        {ZEM_ROLE_SUPER_USER, {true, true, true, true}},
        {0, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        const Enabled got = ButtonsFor(c.rights);
        EXPECT_EQ(c.expected.editOffline, got.editOffline) << std::hex << c.rights;
        EXPECT_EQ(c.expected.connect, got.connect) << std::hex << c.rights;
        EXPECT_EQ(c.expected.loadSetup, got.loadSetup) << std::hex << c.rights;
        EXPECT_EQ(c.expected.settings, got.settings) << std::hex << c.rights;
    }
}

TEST(zemConfigDialog, SizeIsFixedAndLabelsAreTheSystemsOwn)
{
    ZEM_REQUIRE_GUI();
    auto* frame = new zemConfigDialog(nullptr, wxID_ANY, "t", wxDefaultPosition, wxSize(800, 800));
    EXPECT_EQ(wxSize(240, 340), frame->GetSize());
    EXPECT_EQ("  Read data from SD card",
              static_cast<wxButton*>(frame->FindWindow(zemConfigDialog::ID_READ_SD))->GetLabel());
    EXPECT_EQ("Edit offline",
              static_cast<wxButton*>(frame->FindWindow(zemConfigDialog::ID_EDIT_OFFLINE))->GetLabel());
    EXPECT_EQ(wxString("zemConfigDialog"), wxString(frame->GetClassInfo()->GetClassName()));
    frame->Destroy();
}

TEST(zemConfigDialog, ExitAsksAndOnlyYesCloses)
{
    ZEM_REQUIRE_GUI();
    zemMessageRecorder recorder(wxNO);
    auto* frame = new zemConfigDialog(nullptr, wxID_ANY, "t");
    frame->Show();
    bool closed = false;
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
        closed = true;
        e.Skip();
    });
    wxCommandEvent exit(wxEVT_BUTTON, zemConfigDialog::ID_EXIT);
    frame->GetEventHandler()->ProcessEvent(exit);
    EXPECT_FALSE(closed);
    ASSERT_EQ(1u, recorder.Boxes().size());
    EXPECT_EQ("Are you sure you want to exit?", recorder.Boxes()[0].message);
    EXPECT_EQ("Confirm Exit", recorder.Boxes()[0].caption);

    recorder.SetAnswer(wxYES);
    frame->GetEventHandler()->ProcessEvent(exit);
    EXPECT_TRUE(closed);
    wxTheApp->ProcessIdle(); // lets the frame be destroyed
}
