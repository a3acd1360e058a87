/*
 * Drives the main dialog as a user would and checks what it lets through, what it says and what it
 * does to a unit. The first tests build a bare frame and look at its buttons, size, help window
 * and exit question. The later ones share a fixture that lists one fake unit type and a log: the
 * dialog's roads (connect, edit offline, load a setup, read a card or backup) call the fake unit,
 * the unit writes each call into the log, and the test compares the log with the expected order.
 * Message boxes, choices and unit windows are answered by recorders that work for as long as they
 * are in scope. Several settings are process-wide, so they must be withdrawn before the objects
 * they point to go away.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>

#include <wx/config.h>
#include <wx/display.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>

#include "common/plugin/zemUserRights.h"
#include "host/zemAdmin.h"
#include "host/zemCallbackImplementation.h"
#include "host/zemConfigDialog.h"
#include "zemFakeMainCallback.h"
#include "zemRecordingUnit.h"
#include "zemTestSupport.h"
#include "zemZipFixture.h"

namespace
{
// The cases below fill this by position, so the order of the members is part of every expected
// value: {false, true, false, false} means that only Connect is enabled.
struct Enabled
{
    bool editOffline, connect, loadSetup, settings;
};

// Opens a dialog under a callback that reports the given rights and returns the state of the four
// buttons that depend on them. The callback must be in place before the frame is made.
Enabled ButtonsFor(unsigned int rights)
{
    zemFakeMainCallback host;
    host.rights = rights;
    // Declared after host, so it ends first and the callback is withdrawn while host still exists.
    zemScopedMainCallback scope(&host);
    auto* frame = new zemConfigDialog(nullptr, wxID_ANY, "VELTRANOX T36 Diagnostics");
    Enabled e{frame->FindWindow(zemConfigDialog::ID_EDIT_OFFLINE)->IsEnabled(),
              frame->FindWindow(zemConfigDialog::ID_CONNECT)->IsEnabled(),
              frame->FindWindow(zemConfigDialog::ID_LOAD_SETUP)->IsEnabled(),
              frame->FindWindow(zemConfigDialog::ID_SETTINGS)->IsEnabled()};
    // These four do not depend on the rights word: they must stay enabled even for rights 0, which
    // makes this check run once for each case of the caller.
    for (int id :
         {zemConfigDialog::ID_READ_SD, zemConfigDialog::ID_HELP, zemConfigDialog::ID_ABOUT, zemConfigDialog::ID_EXIT})
        EXPECT_TRUE(frame->FindWindow(id)->IsEnabled()) << id;
    // A top-level window is not deleted here but put on the pending list, and goes at a later idle
    // time.
    frame->Destroy();
    return e;
}
} // namespace

TEST(zemConfigDialog, ButtonsFollowTheRightsWord)
{
    ZEM_REQUIRE_GUI();
    // Single rights first, then the super user role, which enables all four, and the empty word,
    // which enables none. Two different rights open Settings, and either is enough by itself.
    struct Case
    {
        unsigned int rights;
        Enabled expected;
    } cases[] = {
        {ZEM_RIGHT_CONNECT, {false, true, false, false}},
        {ZEM_RIGHT_EDIT_OFFLINE, {false, false, true, false}}, // "Edit Offline" guards Load setup
        {ZEM_RIGHT_LOAD_SETUPS, {true, false, false, false}},  // "Load Setups" guards Edit offline
        {ZEM_RIGHT_EDIT_USERS, {false, false, false, true}},
        {ZEM_RIGHT_EDIT_PROGRAM_SETTINGS, {false, false, false, true}},
        {ZEM_ROLE_SUPER_USER, {true, true, true, true}},
        {0, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        const Enabled got = ButtonsFor(c.rights);
        // The rights are printed in hex so that a failure shows which bits were set. The stream
        // stays in hex only for that one message.
        EXPECT_EQ(c.expected.editOffline, got.editOffline) << std::hex << c.rights;
        EXPECT_EQ(c.expected.connect, got.connect) << std::hex << c.rights;
        EXPECT_EQ(c.expected.loadSetup, got.loadSetup) << std::hex << c.rights;
        EXPECT_EQ(c.expected.settings, got.settings) << std::hex << c.rights;
    }
}

TEST(zemConfigDialog, SizeIsFixedAndLabelsAreTheSystemsOwn)
{
    ZEM_REQUIRE_GUI();
    // The caller's 800 by 800 is deliberately not what comes out: the dialog settles its own size,
    // and with a title as short as "t" that is 240 by 340.
    auto* frame = new zemConfigDialog(nullptr, wxID_ANY, "t", wxDefaultPosition, wxSize(800, 800));
    EXPECT_EQ(wxSize(240, 340), frame->GetSize());
    EXPECT_EQ("  Read data from SD card",
              static_cast<wxButton*>(frame->FindWindow(zemConfigDialog::ID_READ_SD))->GetLabel());
    EXPECT_EQ("Edit offline", static_cast<wxButton*>(frame->FindWindow(zemConfigDialog::ID_EDIT_OFFLINE))->GetLabel());
    // The class name comes from the wxWidgets class information. Without the class's own
    // declaration there, the name of a base class would be reported.
    EXPECT_EQ(wxString("zemConfigDialog"), wxString(frame->GetClassInfo()->GetClassName()));
    frame->Destroy();
}

TEST(zemConfigDialog, ALongTitleWidensTheWindowSoThatItIsNotCut)
{
    // Regression: "VELTRANOX T36 Diagnostics" was cut at 238 pixels.
    ZEM_REQUIRE_GUI();
    const wxString title = "VELTRANOX T36 Diagnostics";
    auto* frame = new zemConfigDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(800, 800));
    // The width is measured with the bold form of the frame's own font, so the expected size
    // follows the fonts of the machine and no pixel width is written down here.
    const wxFont bold = frame->GetFont().Bold();
    int width = 0;
    frame->GetTextExtent(title, &width, nullptr, nullptr, nullptr, &bold);
    // A title 180 pixels wide needs a window of at least 280. Only the width may grow: the height
    // stays at the 340 of the short title.
    EXPECT_GE(frame->GetSize().x, width + 100);
    EXPECT_EQ(340, frame->GetSize().y);
    frame->Destroy();
}

TEST(zemConfigDialog, HelpCentresTheHelpWindowOnTheMousesDisplay)
{
    ZEM_REQUIRE_GUI();
    zemTempDir dir;
    // Writes exactly the characters of the text, with no closing zero byte.
    const auto writeText = [](const wxString& path, const std::string& text) {
        zemWriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    };
    // The smallest book the help controller takes: one page, a contents file that points to it,
    // and the project file that names both. The project file is the one handed to AddBook.
    writeText(dir.File("a.html"), "<html><body>Help</body></html>");
    writeText(dir.File("c.hhc"), "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"A\">"
                                 "<param name=\"Local\" value=\"a.html\"></object></ul>");
    writeText(dir.File("book.hhp"),
              "[OPTIONS]\nContents file=c.hhc\nTitle=Book\nDefault topic=a.html\n\n[FILES]\na.html\n");
    wxHtmlHelpController help(wxHF_DEFAULT_STYLE & ~wxHF_OPEN_FILES);
    ASSERT_TRUE(help.AddBook(wxFileName(dir.File("book.hhp")), false));
    zemSetHelpController(&help);
    // Passes the dialog's help request on to the real controller, so that a real help frame
    // appears which can be measured.
    struct Host : zemFakeMainCallback
    {
        explicit Host(wxHtmlHelpController& help) : help(help) {}
        bool HelpDisplayContents() override { return help.DisplayContents(); }
        wxHtmlHelpController& help;
    } host(help);
    zemScopedMainCallback scope(&host);
    auto* frame = new zemConfigDialog(nullptr, wxID_ANY, "t");
    // The event is handed straight to the frame, so no mouse has to move. The same object serves
    // for both clicks.
    wxCommandEvent click(wxEVT_BUTTON, zemConfigDialog::ID_HELP);
    frame->GetEventHandler()->ProcessEvent(click);
    // Stops the test here if the first click made no help frame, as the lines below use it without
    // asking again.
    ASSERT_NE(nullptr, help.GetFrame());
    help.GetFrame()->Move(0, 0); // wherever it was left
    // The second click finds the help frame already there and in the corner, so it proves that the
    // window is centred on each request and not only when it is created.
    frame->GetEventHandler()->ProcessEvent(click);
    const wxSize size = help.GetFrame()->GetSize();
    const wxRect display = wxDisplay(0u).GetGeometry(); // the one screen of the test display
    // Both halves are whole-number divisions, as in 1280 / 2 - 401 / 2 = 640 - 200 = 440. Written
    // as (1280 - 401) / 2 it would give 439, one pixel off, so the form of the sum matters.
    EXPECT_EQ(wxPoint(display.x + display.width / 2 - size.x / 2, display.y + display.height / 2 - size.y / 2),
              help.GetFrame()->GetPosition());
    help.Quit();
    // The help frame goes at the next idle time and then writes to its
    // controller: it must go while the controller still lives.
    wxTheApp->ProcessIdle();
    // The controller is a local of this test, so the program must let go of it before the test
    // returns.
    zemSetHelpController(nullptr);
    frame->Destroy();
}

TEST(zemConfigDialog, ExitAsksAndOnlyYesCloses)
{
    ZEM_REQUIRE_GUI();
    // Stands in for the message box: it answers No without showing anything and keeps the text and
    // caption.
    zemMessageRecorder recorder(wxNO);
    auto* frame = new zemConfigDialog(nullptr, wxID_ANY, "t");
    frame->Show();
    bool closed = false;
    // A handler added with Bind is called before those of the frame's event table. Skip lets the
    // event travel on to them; without it the frame would never be destroyed, and the test would
    // only see its own handler.
    frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& e) {
        closed = true;
        e.Skip();
    });
    wxCommandEvent exit(wxEVT_BUTTON, zemConfigDialog::ID_EXIT);
    frame->GetEventHandler()->ProcessEvent(exit);
    EXPECT_FALSE(closed);
    // An ASSERT and not an EXPECT, because the next lines read the first box and there must be
    // one.
    ASSERT_EQ(1u, recorder.Boxes().size());
    EXPECT_EQ("Are you sure you want to exit?", recorder.Boxes()[0].message);
    EXPECT_EQ("Confirm Exit", recorder.Boxes()[0].caption);

    // The same click again with the other answer: now the close event must arrive. The frame is
    // then destroyed by its own closing, so there is no Destroy call here.
    recorder.SetAnswer(wxYES);
    frame->GetEventHandler()->ProcessEvent(exit);
    EXPECT_TRUE(closed);
    wxTheApp->ProcessIdle(); // lets the frame be destroyed
}

namespace
{
// The main window over one test unit type with one version, 0.9.0.0.
class zemConfigDialogRoads : public testing::Test
{
protected:
    // Lists the unit type before the frame is made. The dialog is given the address of the types
    // vector, not its contents, so a test may change the vector later and the dialog sees the
    // change.
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        type.reset(new zemUnitType("Test unit", "zemTestUnit", 0x1234));
        type->AddVersion("Version 0.9", zemVersionNumber(0x00090000), new zemRecordingCreator(log));
        types = {type.get()};
        zemConfigDialog::SetUnitTypesForTests(&types);
        frame = new zemConfigDialog(nullptr, wxID_ANY, "t");
    }
    // Runs even when a test stopped at a failed ASSERT, so the process-wide settings are undone
    // here and not at the end of each test. The list of types is withdrawn before the type itself
    // is deleted.
    void TearDown() override
    {
        // The frame is still null if SetUp ended before making it.
        if (frame)
            frame->Destroy();
        zemConfigDialog::SetUnitTypesForTests(nullptr);
        zemWin32Drive::SetRootsForTests(wxString(), wxString());
        zemSetIdentityForTests(nullptr);
        type.reset();
        // Deletes the frame that Destroy only put on the pending list, so that it does not live on
        // into the next test.
        wxTheApp->ProcessIdle();
    }
    // The messages caught by the fixture's own recorder, oldest first. Tests that run many cases
    // often make a recorder of their own for each case, so that every case starts at zero boxes.
    std::vector<wxString> Texts() const
    {
        std::vector<wxString> texts;
        for (const auto& box : messages.Boxes())
            texts.push_back(box.message);
        return texts;
    }
    // Every unit and unit information made on the road is gone again.
    // Removable disks whose devices are image files, each filled with its own
    // letter, as the system lists them now; the folder of their devices.
    wxString DiskFolder()
    {
        // Only redirects the two roots. The folders come into being with the first call of Disks,
        // which must therefore follow before a drive is looked for.
        zemWin32Drive::SetRootsForTests(dir.Path() + "/sys", dir.Path() + "/dev");
        return dir.Path() + "/dev";
    }
    // Replaces the whole set of disks, it does not add to it. Calling it between filling the
    // options and reading the card plays a reader that was plugged in or pulled out in the
    // meantime.
    void Disks(const std::vector<std::pair<wxString, char>>& names)
    {
        const wxString sys = dir.Path() + "/sys", dev = dir.Path() + "/dev";
        // Both trees go first, so no disk of an earlier call is left over. With an empty list the
        // sys folder is not made again at all: a missing folder then has to count as no disks.
        wxFileName::Rmdir(sys, wxPATH_RMDIR_RECURSIVE);
        wxFileName::Rmdir(dev, wxPATH_RMDIR_RECURSIVE);
        wxFileName::Mkdir(dev, 0700, wxPATH_MKDIR_FULL);
        for (const auto& [name, fill] : names)
        {
            wxFileName::Mkdir(sys + "/" + name + "/queue", 0700, wxPATH_MKDIR_FULL);
            zemWriteBytes(sys + "/" + name + "/removable", {'1', '\n'});
            // The size is counted in blocks of 512 bytes: 8 blocks are the 4096 bytes written to
            // the image below.
            zemWriteBytes(sys + "/" + name + "/size", {'8', '\n'});
            // A file full of one letter shows later which device was read: "ZZZZ" can only come
            // from the disk filled with Z.
            zemWriteBytes(dev + "/" + name, std::vector<unsigned char>(4096, (unsigned char)fill));
        }
    }
    // Checks that the units and unit informations counted in the log have all been released. It is
    // called after each case, so a leak is reported at the case that caused it.
    void ExpectNothingLeft()
    {
        EXPECT_EQ(0, log.unitsAlive);
        EXPECT_EQ(0, log.infosAlive);
    }
    // Takes the connect road for a fake unit that reports the given version. The unit information
    // is not deleted here: the road takes it over and has to release it, also when no unit is made
    // for it.
    void Connect(uint32_t version)
    {
        frame->OpenConnectedUnit(new zemFakeUnitInfo(log, type.get(), zemVersionNumber(version), &method),
                                 wxRect(0, 0, 1280, 1024));
    }

    // Declared first and so destroyed last: the creator inside the unit type and the fakes are all
    // handed this log and must not outlive it.
    zemRoadLog log;
    zemFakeMethod method;
    std::unique_ptr<zemUnitType> type;
    std::vector<zemUnitType*> types;
    zemConfigDialog* frame = nullptr;
    zemMessageRecorder messages;
    zemTempDir dir;
};

using Calls = std::vector<std::string>;
} // namespace

TEST_F(zemConfigDialogRoads, EachRoadFillsTheUnitInOrderAndReleasesItOnFailure)
{
    // The file stores another revision: one entry is taken as it is, and the
    // unit reads the file for the entry's version.
    zemWriteSetupHeader(dir.File("unit.t36"), "zemTestUnit", 0x00090005);
    enum Road
    {
        CONNECT,
        OFFLINE,
        FILE
    };
    // The list of a failing road is that of the successful one without its window or frame line:
    // the unit must still be released, and on the connect road the unit information after it.
    struct Case
    {
        Road road;
        bool fails;
        Calls calls;
    } const cases[] = {
        {CONNECT,
         false,
         {"CreateUnit", "SetConnectionMethod Ethernet", "SetUnitInfo Unit 7", "SetUnitType Test unit", "Connect",
          "window Unit 7 (Ethernet: IP 127.0.0.1:50000)", "Release", "info.Release"}},
        {CONNECT,
         true,
         {"CreateUnit", "SetConnectionMethod Ethernet", "SetUnitInfo Unit 7", "SetUnitType Test unit", "Connect",
          "Release", "info.Release"}},
        {OFFLINE,
         false,
         {"CreateUnit", "SetConnectionMethod none", "SetUnitInfo none", "SetUnitType Test unit", "NewOffline 0.9.0.0",
          "frame Edit Offline 800x650 centred", "Release"}},
        {OFFLINE,
         true,
         {"CreateUnit", "SetConnectionMethod none", "SetUnitInfo none", "SetUnitType Test unit", "NewOffline 0.9.0.0",
          "Release"}},
        {FILE,
         false,
         {"CreateUnit", "SetUnitType Test unit", "LoadConfigFile 0.9.0.0 zemTestUnit", "frame Edit Offline 800x620",
          "Release"}},
        {FILE, true, {"CreateUnit", "SetUnitType Test unit", "LoadConfigFile 0.9.0.0 zemTestUnit", "Release"}},
    };
    // As long as this is in scope, the unit windows are written into the log instead of being
    // opened, which gives the "window" and "frame" lines of the lists.
    zemRecordingWindows windows(log);
    for (const Case& c : cases)
    {
        log.calls.clear();
        // Each road looks at its own flag. Setting all three together spares the loop from knowing
        // which one belongs to which road.
        log.connectOk = log.offlineOk = log.loadOk = !c.fails;
        if (c.road == CONNECT)
            Connect(0x00090000);
        else if (c.road == OFFLINE)
            frame->EditOffline();
        else
            frame->LoadSetupFile(dir.File("unit.t36"));
        EXPECT_EQ(c.calls, log.calls) << c.road << " " << c.fails;
        ExpectNothingLeft();
    }
    // Covers the three failing cases too: the dialog itself puts up no message when the unit
    // reports a failure.
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(zemConfigDialogRoads, ConnectNeedsACreatorForTheUnitsVersion)
{
    zemRecordingWindows windows(log);
    struct Case
    {
        uint32_t version;
        bool created;
    } const cases[] = {
        {0x00090000, true},
        {0x00090007, true},  // another revision is compatible
        {0x00090100, false}, // another build is not, and there is no fallback
        {0x01000000, false},
    };
    for (const Case& c : cases)
    {
        log.calls.clear();
        Connect(c.version);
        // For a version that is taken, the start of the road is enough, as the full order is
        // checked by the test above. For a refused one the whole log counts: the information is
        // released and nothing else happens.
        if (c.created)
            EXPECT_EQ("CreateUnit", log.calls.front()) << std::hex << c.version;
        else
            EXPECT_EQ(Calls{"info.Release"}, log.calls) << std::hex << c.version;
        ExpectNothingLeft();
    }
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(zemConfigDialogRoads, WithoutUnitWindowsTheUnitIsNamedAndReleased)
{
    // No window recorder is in scope here, so the road has no unit window to open and must report
    // with a message instead. With a single version listed there is also no choice to answer.
    frame->EditOffline();
    EXPECT_EQ("Release", log.calls.back());
    ExpectNothingLeft();
    ASSERT_EQ(1u, messages.Boxes().size());
    const wxString text = messages.Boxes()[0].message;
    EXPECT_TRUE(text.StartsWith("Edit Offline: Unit 7\n")) << text;
    EXPECT_TRUE(text.Contains("0.9.0.0")) << text;
    EXPECT_TRUE(text.EndsWith("The unit window is not available in this version.")) << text;
}

TEST_F(zemConfigDialogRoads, LoadSetupRefusesFilesNoUnitTypeReads)
{
    // Opening for writing and closing at once leaves a file of zero bytes: it exists, but has no
    // header to read.
    wxFFile(dir.File("empty.t36"), "w").Close();
    // A readable header whose key belongs to no listed type, which must give a different message
    // from a file that cannot be read.
    zemWriteSetupHeader(dir.File("other.t36"), "zemOtherUnit", 0x00090000);
    struct Case
    {
        const char* file;
        const char* message;
    } const cases[] = {
        {"missing.t36", "Error loading file!"},
        {"empty.t36", "Error loading file!"},
        {"other.t36", "Error loading file ~ No handler found!"},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, so that exactly one box is expected each time and not a
        // growing number.
        zemMessageRecorder recorder;
        frame->LoadSetupFile(dir.File(c.file));
        ASSERT_EQ(1u, recorder.Boxes().size()) << c.file;
        EXPECT_EQ(c.message, recorder.Boxes()[0].message);
        EXPECT_EQ(wxTheApp->GetAppDisplayName(), recorder.Boxes()[0].caption); // no caption of its own
    }
    // The file is judged before anything is created: none of the three cases may touch a unit.
    EXPECT_TRUE(log.calls.empty());
}

// A transfer that rounds files up to a block leaves bytes after the data.
TEST_F(zemConfigDialogRoads, LoadSetupTakesFilesWithBytesAfterTheirDataInEveryForm)
{
    zemRecordingWindows windows(log);
    // The same four entries are written in each form, so only the way they are stored differs
    // between the cases.
    struct Form
    {
        const char* what;
        int mode;
        bool packed;
    } const forms[] = {{"text", 0, false}, {"binary", 1, false}, {"packed", 1, true}};
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.what);
        const wxString path = dir.File("padded.t36");
        CFileOut* out = static_cast<CFileOut*>(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, form.mode));
        out->SetTyped(form.mode == 1);
        out->WriteKey("zemTestUnit");
        out->WriteKey("VERSION");
        out->WriteUInt32(0x00090005);
        out->WriteKey("END");
        // Set while the file is still open, because Close finishes the writing.
        out->packed = form.packed;
        ASSERT_TRUE(out->Close(false));
        out->Release();
        std::vector<unsigned char> bytes = zemReadBytes(path);
        // Fills up to the next multiple of 512 with zeros: 70 bytes become 512. A file of exactly
        // 512 becomes 1024, so there is always at least one byte after the data and the case
        // cannot lose its point.
        bytes.resize(bytes.size() + 512 - bytes.size() % 512, 0);
        zemWriteBytes(path, bytes);

        log.calls.clear();
        frame->LoadSetupFile(path);
        EXPECT_EQ((Calls{"CreateUnit", "SetUnitType Test unit", "LoadConfigFile 0.9.0.0 zemTestUnit",
                         "frame Edit Offline 800x620", "Release"}),
                  log.calls);
        ExpectNothingLeft();
    }
    // The text after the check is only evaluated if the check fails, so the first box is not read
    // from an empty list.
    EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes()[0].message;
}

TEST_F(zemConfigDialogRoads, SeveralVersionsAreOfferedWithTheFilesOwnPreselected)
{
    type->AddVersion("Version 0.9.1", zemVersionNumber(0x00090100), new zemRecordingCreator(log));
    zemRecordingWindows windows(log);
    zemWriteSetupHeader(dir.File("unit.t36"), "zemTestUnit", 0x00090105);
    // Answers the choice dialog with the given row and keeps what was asked. A row of -1 stands
    // for Cancel.
    zemChoiceAnswer choice;

    choice.row = 0; // the user overrides the file's own version
    frame->LoadSetupFile(dir.File("unit.t36"));
    ASSERT_EQ(1u, choice.asked.size());
    EXPECT_EQ("Please select a version to load...", choice.asked[0].message);
    EXPECT_EQ("Decision time...", choice.asked[0].caption);
    EXPECT_EQ(wxArrayString(2, std::vector<wxString>{"Version 0.9", "Version 0.9.1"}.data()), choice.asked[0].choices);
    EXPECT_EQ(1, choice.asked[0].preselected);
    // The third call of the file road, after CreateUnit and SetUnitType. It carries the version
    // chosen by hand, not that of the file.
    EXPECT_EQ("LoadConfigFile 0.9.0.0 zemTestUnit", log.calls[2]);

    log.calls.clear();
    choice.row = -1;
    frame->LoadSetupFile(dir.File("unit.t36"));
    // Cancelling ends the road before a unit is created.
    EXPECT_TRUE(log.calls.empty());

    choice.row = 1;
    frame->EditOffline();
    // The question count goes on from above: two from loading the file, the third from here.
    ASSERT_EQ(3u, choice.asked.size());
    EXPECT_EQ("Please select a version ...", choice.asked[2].message);
    EXPECT_EQ(0, choice.asked[2].preselected);
    // The offline road makes four calls before this one, and the log was still empty after the
    // cancelled choice.
    EXPECT_EQ("NewOffline 0.9.1.0", log.calls[4]);
    ExpectNothingLeft();
}

TEST_F(zemConfigDialogRoads, UnitTypesOfOneNameAndProductIdAreOfferedOnce)
{
    zemUnitType twin("Test unit", "zemTestUnitB", 0x1234);
    zemUnitType other("Test unit", "zemTestUnitC", 0x4321);
    zemChoiceAnswer choice;
    choice.row = 1;

    // The two differ only in their key. For the user they are the same, so one entry remains, the
    // question is left out and the first of the list is taken.
    types = {type.get(), &twin};
    EXPECT_EQ(type.get(), zemConfigDialog::SelectUnitType(frame));
    EXPECT_TRUE(choice.asked.empty());

    types = {type.get(), &twin, &other};
    // Row 1 counts in the shortened list: "other" is third among the types but second among the
    // entries offered. Using the row directly as an index into the types would return the twin.
    EXPECT_EQ(&other, zemConfigDialog::SelectUnitType(frame));
    ASSERT_EQ(1u, choice.asked.size());
    EXPECT_EQ("Unit Type", choice.asked[0].caption);
    EXPECT_EQ(2u, choice.asked[0].choices.size());

    // With nothing to choose from, the result is null and the user is told. This box goes to the
    // fixture's recorder.
    types.clear();
    EXPECT_EQ(nullptr, zemConfigDialog::SelectUnitType(frame));
    EXPECT_EQ(std::vector<wxString>{"No unit types available!"}, Texts());
}

namespace
{
// Adds the bytes one by one, because they contain zeros: a string made from a plain character
// pointer would end at the first.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += char(v);
    return bytes;
}
} // namespace

TEST_F(zemConfigDialogRoads, BackupFilesWithoutAUsableVersionAreRefused)
{
    const wxString corrupted = "Error: Failed to read and set SD backup file fw version. (Corrupted Backup file?)";
    zemWriteZip(dir.File("none.T36_SDBK"), {{"LOGS", "x"}});
    zemWriteZip(dir.File("short.T36_SDBK"), {{"FW_VERSION", Bytes({0, 0, 9, 0})}});
    zemWriteZip(dir.File("lower.T36_SDBK"), {{"fw_version", Bytes({0, 0, 9, 0, 1})}});
    zemWriteZip(dir.File("newer.T36_SDBK"), {{"FW_VERSION", Bytes({0, 0, 0, 1, 0})}});
    zemWriteBytes(dir.File("text.T36_SDBK"), {'n', 'o', ' ', 'z', 'i', 'p'});
    struct Case
    {
        wxString file;
        wxString message;
    } const cases[] = {
        {"", "Error, no SD backup file selected."},
        {"missing.T36_SDBK", "Error, failed to load SD backup file."},
        {"none.T36_SDBK", corrupted},
        {"short.T36_SDBK", corrupted}, // the flag byte is missing
        {"lower.T36_SDBK", corrupted}, // names compare with case
        {"text.T36_SDBK", corrupted},
        {"newer.T36_SDBK", "Error Unsupported VELTRANOX T36 SD Card version: 1.0.0.0"},
    };
    for (const Case& c : cases)
    {
        zemMessageRecorder recorder;
        zemSDCardOptions options;
        options.fromCard = false;
        // The first case needs a path that is really empty; joined with the folder it would name
        // the folder instead.
        options.backupToRead = c.file.empty() ? wxString() : dir.File(c.file);
        frame->ReadSDCard(options);
        ASSERT_EQ(1u, recorder.Boxes().size()) << c.file;
        EXPECT_EQ(c.message, recorder.Boxes()[0].message);
    }
    // Every refusal comes before a unit is created.
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(zemConfigDialogRoads, BackupReadCarriesTheReferenceFlag)
{
    zemWriteZip(dir.File("ref.T36_SDBK"), {{"LOGS", "x"}, {"FW_VERSION", Bytes({0, 0, 9, 0, 1})}});
    zemWriteZip(dir.File("plain.T36_SDBK"), {{"FW_VERSION", Bytes({3, 0, 9, 0, 0})}});
    zemWriteSetupHeader(dir.File("ref.t36"), "zemTestUnit", 0x00080000);
    const Calls head = {"CreateUnit", "SetConnectionMethod none", "SetUnitInfo none", "SetUnitType Test unit"};
    // ref=1 comes either from the flag in the backup or from a reference setup that was loaded. If
    // loading the setup fails, the backup is read all the same, but with ref=0.
    struct Case
    {
        const char* backup;
        const char* reference;
        bool loads;
        Calls tail;
    } const cases[] = {
        {"ref.T36_SDBK",
         "",
         true,
         {"ReadSDCardData 0.9.0.0 no-drive card=0 save=1 write=out.T36_SDBK read=ref.T36_SDBK ref=1 kinds=10110"}},
        {"plain.T36_SDBK",
         "",
         true,
         {"ReadSDCardData 0.9.0.3 no-drive card=0 save=1 write=out.T36_SDBK read=plain.T36_SDBK ref=0 kinds=10110"}},
        // The reference setup is read for the data's version, whatever the file's.
        {"plain.T36_SDBK",
         "ref.t36",
         true,
         {"LoadConfigFile 0.9.0.3 zemTestUnit",
          "ReadSDCardData 0.9.0.3 no-drive card=0 save=1 write=out.T36_SDBK read=plain.T36_SDBK ref=1 kinds=10110"}},
        {"plain.T36_SDBK",
         "ref.t36",
         false,
         {"LoadConfigFile 0.9.0.3 zemTestUnit",
          "ReadSDCardData 0.9.0.3 no-drive card=0 save=1 write=out.T36_SDBK read=plain.T36_SDBK ref=0 kinds=10110"}},
    };
    for (const Case& c : cases)
    {
        log.calls.clear();
        log.loadOk = c.loads;
        zemSDCardOptions options;
        options.fromCard = false;
        options.backupToRead = dir.File(c.backup);
        options.referenceSetup = *c.reference ? dir.File(c.reference) : wxString();
        options.saveBackup = true;
        options.backupToWrite = dir.File("out.T36_SDBK");
        // The three kinds of data switched on here are the three ones in "kinds=10110"; the others
        // keep their default and show as zeros.
        options.auditLog = options.logData = options.rwBuffers = true;
        frame->ReadSDCard(options);
        Calls expected = head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expected.push_back("Release"); // no views: no window, the unit goes
        EXPECT_EQ(expected, log.calls) << c.backup << " " << c.reference;
        ExpectNothingLeft();
    }
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(zemConfigDialogRoads, ViewsOfTheDataGoToOneTabWindow)
{
    zemWriteZip(dir.File("b.T36_SDBK"), {{"FW_VERSION", Bytes({0, 0, 9, 0, 0})}});
    zemSDCardOptions options;
    options.fromCard = false;
    options.backupToRead = dir.File("b.T36_SDBK");
    // Makes the fake unit produce two views, as children of the frame, so that their number can be
    // checked from outside.
    log.views = 2;
    log.viewParent = frame;
    {
        // In scope for the first read only: the block's end takes the unit windows away for the
        // second read.
        zemRecordingWindows windows(log);
        frame->ReadSDCard(options);
        // The views go to one window together, and the unit is released after that.
        EXPECT_EQ((Calls{"tabs 2", "Release"}), Calls(log.calls.end() - 2, log.calls.end()));
        EXPECT_TRUE(messages.Boxes().empty());
    }
    // Without the unit windows the views and the unit go at once.
    log.calls.clear();
    // Counted before the second read: the same number afterwards shows that both views were
    // destroyed and do not stay behind in the frame.
    const size_t children = frame->GetChildren().size();
    frame->ReadSDCard(options);
    EXPECT_EQ("Release", log.calls.back());
    EXPECT_EQ(children, frame->GetChildren().size());
    ASSERT_EQ(1u, messages.Boxes().size());
    EXPECT_TRUE(messages.Boxes()[0].message.StartsWith("SD card data\n2 views were read."))
        << messages.Boxes()[0].message;
    ExpectNothingLeft();
}

TEST_F(zemConfigDialogRoads, CardsAreReadThroughTheirOpenedDrive)
{
    const wxString dev = DiskFolder();

    // A card as the options dialog listed it: its drive, its row.
    struct Card
    {
        const char* name;
        int row;
    };
    // The choice is made by row among the cards as they were listed, but the drive is then looked
    // up by its path. With the first reader removed, the card of row 1 is still found although it
    // is now the only disk.
    struct Case
    {
        const char* what;
        std::vector<Card> listed;                     // when the dialog listed them
        std::vector<std::pair<wxString, char>> disks; // when the read lists them again
        int selectedRow;
        const char* read; // the chosen drive's first bytes; null: "could not access"
    } const cases[] = {
        {"the card, where it was", {{"sdz", 0}}, {{"sdz", 'Z'}}, 0, "ZZZZ"},
        {"a reader added after it", {{"sdz", 0}}, {{"sdz", 'Z'}, {"sdaa", 'A'}}, 0, "ZZZZ"},
        {"a reader added before it", {{"sdz", 0}}, {{"sdy", 'Y'}, {"sdz", 'Z'}}, 0, "ZZZZ"},
        {"the reader before it removed", {{"sdy", 0}, {"sdz", 1}}, {{"sdz", 'Z'}}, 1, "ZZZZ"},
        {"the card gone, another in its place", {{"sdz", 0}}, {{"sdy", 'Y'}}, 0, nullptr},
        {"the card gone", {{"sdz", 0}}, {}, 0, nullptr},
        {"a row without a card", {{"sdz", 0}}, {{"sdz", 'Z'}}, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemSDCardOptions options;
        options.fromCard = true;
        options.selectedRow = c.selectedRow;
        for (const Card& listed : c.listed)
        {
            zemSDCardEntry entry;
            entry.rootPath = dev + "/" + listed.name;
            entry.row = listed.row;
            entry.readable = true;
            entry.firmware = 0x00090000;
            options.cards.push_back(entry);
        }
        // Only now do the disks change: the options above still hold the old listing, as when a
        // reader is pulled while the dialog is open.
        Disks(c.disks);
        zemMessageRecorder recorder;
        log.calls.clear();
        log.driveBytes.clear();
        frame->ReadSDCard(options);
        if (c.read)
        {
            EXPECT_TRUE(recorder.Boxes().empty());
            // Four calls that set the unit up, the read itself, then the release, so the read is
            // at index 4.
            ASSERT_EQ(6u, log.calls.size());
            EXPECT_EQ("ReadSDCardData 0.9.0.0 drive-open card=1 save=0 write= read= ref=0 kinds=00000", log.calls[4]);
            EXPECT_EQ(c.read, log.driveBytes);
        }
        else
        {
            ASSERT_EQ(1u, recorder.Boxes().size());
            EXPECT_EQ("Error, could not access selected drive.", recorder.Boxes()[0].message);
            EXPECT_TRUE(log.calls.empty());
        }
        ExpectNothingLeft();
    }

    // A drive that cannot be opened stops the road with the reason.
    Disks({{"sdz", 'Z'}});
    // The disk stays in the system's listing, but its device is gone. So the drive is found and
    // only the opening fails, and the message adds the path and a reason that the cases above do
    // not have.
    wxRemoveFile(dev + "/sdz");
    zemSDCardOptions options;
    options.fromCard = true;
    options.selectedRow = 0;
    zemSDCardEntry entry;
    entry.rootPath = dev + "/sdz";
    entry.row = 0;
    options.cards.push_back(entry);
    zemMessageRecorder recorder;
    log.calls.clear();
    frame->ReadSDCard(options);
    ASSERT_EQ(1u, recorder.Boxes().size());
    EXPECT_TRUE(recorder.Boxes()[0].message.StartsWith("Error, could not access selected drive.\n" + dev + "/sdz: "))
        << recorder.Boxes()[0].message;
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(zemConfigDialogRoads, Sweep_EveryCardOfEveryListingIsReadOrToldGoneAfterEveryChangeOfTheReaders)
{
    const wxString dev = DiskFolder();
    // The chosen card or, once it is gone, the message.
    const std::vector<std::vector<std::pair<wxString, char>>> listings = {
        {}, {{"sdy", 'Y'}}, {{"sdz", 'Z'}}, {{"sdy", 'Y'}, {"sdz", 'Z'}}};
    for (const auto& before : listings)
        for (size_t chosen = 0; chosen < before.size(); ++chosen)
            for (const auto& after : listings)
            {
                wxString names;
                for (const auto& disk : after)
                    names << " " << disk.first;
                SCOPED_TRACE(testing::Message()
                             << before[chosen].first << " of " << before.size() << " readers, then:" << names);
                zemSDCardOptions options;
                options.fromCard = true;
                options.selectedRow = int(chosen);
                for (size_t i = 0; i < before.size(); ++i)
                {
                    zemSDCardEntry entry;
                    entry.rootPath = dev + "/" + before[i].first;
                    entry.row = int(i);
                    entry.readable = true;
                    entry.firmware = 0x00090000;
                    options.cards.push_back(entry);
                }
                Disks(after);
                zemMessageRecorder recorder;
                log.calls.clear();
                log.driveBytes.clear();
                frame->ReadSDCard(options);
                // Compares name and letter together. If sdz was chosen and only sdy is left, the
                // card counts as gone, and nothing of sdy may be read.
                const bool there = std::find(after.begin(), after.end(), before[chosen]) != after.end();
                EXPECT_EQ(there ? std::string(4, before[chosen].second) : std::string(), log.driveBytes);
                EXPECT_EQ(there ? 0u : 1u, recorder.Boxes().size());
            }
}

TEST_F(zemConfigDialogRoads, TheCardButtonNeedsAdministratorRights)
{
    zemRecordingWindows windows(log);
    // Set returns the configuration that was in use, which now belongs to the caller and is
    // deleted. The new one writes into the test's folder, so the settings of the user running the
    // test stay as they are.
    delete wxConfigBase::Set(
        new wxFileConfig(wxString(), wxString(), dir.File("config.ini"), wxString(), wxCONFIG_USE_LOCAL_FILE));
    wxConfigBase::Get()->Write(ZEM_ADMIN_GROUP_KEY, "zem-no-such-group");
    // Neither the user nor the group is root, so the right could only come from a group
    // membership.
    zemProcessIdentity user;
    user.euid = 4242;
    user.egid = 4242;
    zemSetIdentityForTests(&user);
    wxCommandEvent read(wxEVT_BUTTON, zemConfigDialog::ID_READ_SD);
    frame->GetEventHandler()->ProcessEvent(read);
    // The refusal has to come before the options are asked for.
    EXPECT_EQ(0, windows.asks);
    ASSERT_EQ(1u, messages.Boxes().size());
    EXPECT_EQ("This function requires Windows administrator rights. Please restart the program as a Windows "
              "administrator.",
              messages.Boxes()[0].message);
    EXPECT_EQ("Windows Administrator needed!", messages.Boxes()[0].caption);

    // A member of the group that the system-wide file names goes on to the
    // options (here cancelled).
    const wxString system = dir.File("zemConfig.conf");
    const std::string text = "[Security]\nAdminGroup=root\n";
    zemWriteBytes(system, std::vector<unsigned char>(text.begin(), text.end()));
    zemSetSystemConfigForTests(&system);
    // Changed after the identity was set: the address was handed over, so the next click sees the
    // new group. Group 0 is the root group.
    user.groups = {0};
    // If the test does not run as root, the file's group is not accepted and this half is passed
    // over.
    if (zemAdminGroupFrom(system) == "root") // only when root made the file
    {
        frame->GetEventHandler()->ProcessEvent(read);
        EXPECT_EQ(1, windows.asks);
        // Still the one box of the refusal: the second click added none.
        EXPECT_EQ(1u, messages.Boxes().size());
    }
    EXPECT_TRUE(log.calls.empty());
    // The path is a local of this test, so it must be withdrawn before the test returns.
    zemSetSystemConfigForTests(nullptr);
    delete wxConfigBase::Set(nullptr);
}

TEST_F(zemConfigDialogRoads, TheReadSdSwitchStartsTheCardRoadOnceTheLoopRuns)
{
    zemRecordingWindows windows(log);
    zemProcessIdentity root;
    zemSetIdentityForTests(&root);
    frame->SetReadSdOnStart(true);
    EXPECT_EQ(0, windows.asks); // posted, not run at once
    // Runs the posted events by hand, as no event loop is running in the test.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(1, windows.asks);
    // Setting the switch a second time must not start the road again: the count stays at 1.
    frame->SetReadSdOnStart(true);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(1, windows.asks);
}

TEST_F(zemConfigDialogRoads, ExitAndTheCloseBoxAskTheUnitWindowsFirst)
{
    // Regression: Exit closed the unit windows with their unsent edits after
    // asking only whether to exit.
    struct Case
    {
        bool exit; // the Exit button, else the close box
        bool discard;
        bool closed;
        Calls calls;
    } const cases[] = {
        {true, false, false, {"discard asked"}},
        {false, false, false, {"discard asked"}},
        // The unit windows go first, their pages closed while their units are there.
        {false, true, true, {"discard asked", "windows closed"}},
        {true, true, true, {"discard asked", "windows closed"}},
    };
    zemRecordingWindows windows(log);
    for (const Case& c : cases)
    {
        log.calls.clear();
        windows.discard = c.discard;
        messages.SetAnswer(wxYES);
        // The fixture's recorder keeps the boxes of all cases, so only those from this index on
        // belong to the present one.
        const size_t before = messages.Boxes().size();
        if (c.exit)
        {
            wxCommandEvent exit(wxEVT_BUTTON, zemConfigDialog::ID_EXIT);
            frame->GetEventHandler()->ProcessEvent(exit);
        }
        else
            frame->Close(false);
        EXPECT_EQ(c.calls, log.calls) << c.exit << c.discard;
        // A frame that has closed is not deleted yet but waits in this list, so the pointer can
        // still be compared.
        EXPECT_EQ(c.closed, wxPendingDelete.Member(frame)) << c.exit << c.discard;
        const std::vector<wxString> texts = Texts();
        EXPECT_EQ(c.exit ? std::vector<wxString>{"Are you sure you want to exit?"} : std::vector<wxString>{},
                  std::vector<wxString>(texts.begin() + before, texts.end()));
        if (c.closed)
        {
            // Deletes the closed frame now. The next case needs a new one, and TearDown must find
            // a living frame in the member.
            wxTheApp->ProcessIdle();
            frame = new zemConfigDialog(nullptr, wxID_ANY, "t");
        }
    }
}
