/*
 * Checks the helpers that need a running GUI: saved window geometry, automatic layout, and the
 * message, question and progress dialogs. Dialogs are driven without a person in two ways: a
 * handler set in the seam answers in their place, or an empty handler lets the real dialogs open
 * and a modal hook answers them. Calls from worker threads are carried to the GUI thread, so those
 * tests keep yielding until the worker is done. A test that sets a handler puts the previous one
 * back at its end.
 */
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemProgressWindow.h"
#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/zemCommon.h"
#include "zemTestSupport.h"
#include "zemUserWindows.h"

TEST(zemWindowGeometry, SavedUnderTheClassNameAndRestored)
{
    ZEM_REQUIRE_GUI();
    wxFileConfig config("zemtest", "", "", "", wxCONFIG_USE_LOCAL_FILE);
    // Entries left by an earlier run would satisfy the checks below, so the store starts empty.
    config.DeleteAll();

    auto* frame = new wxFrame(nullptr, wxID_ANY, "geometry", wxPoint(40, 50), wxSize(300, 200));
    // The client size is what gets stored, so it is set to values that differ from the outer size
    // given above.
    frame->SetClientSize(320, 210);
    zemSaveWindowGeometry(frame, &config);
    long w = 0, h = 0;
    EXPECT_TRUE(config.Read("/WindowSizePos/wxFrame/w", &w));
    EXPECT_TRUE(config.Read("/WindowSizePos/wxFrame/h", &h));
    EXPECT_EQ(320, w);
    EXPECT_EQ(210, h);
    // The window manager may place the frame elsewhere than asked, so only the presence of the
    // position is checked.
    EXPECT_TRUE(config.HasEntry("/WindowSizePos/wxFrame/x"));
    EXPECT_TRUE(config.HasEntry("/WindowSizePos/wxFrame/y"));

    // Values other than the current ones show that loading really resizes the frame.
    config.Write("/WindowSizePos/wxFrame/w", 250L);
    config.Write("/WindowSizePos/wxFrame/h", 150L);
    zemLoadWindowGeometry(frame, &config);
    EXPECT_EQ(wxSize(250, 150), frame->GetClientSize());

    // A place on no display is not taken; the size still is.
    struct Case
    {
        // A position counts as visible when part of the window is on a display. At -100,-40 a
        // client area of 250 x 150 still reaches 150,110, so it is taken; at x = -5000 nothing is
        // left to see.
        long x, y;
        bool taken;
    } const cases[] = {{60, 70, true}, {-5000, 70, false}, {60, 90000, false}, {-100, -40, true}};
    for (const Case& c : cases)
    {
        // Back to a known place each time, so that a refused position shows up as 40,50.
        frame->Move(40, 50);
        config.Write("/WindowSizePos/wxFrame/x", c.x);
        config.Write("/WindowSizePos/wxFrame/y", c.y);
        zemLoadWindowGeometry(frame, &config);
        EXPECT_EQ(c.taken ? wxPoint((int)c.x, (int)c.y) : wxPoint(40, 50), frame->GetPosition()) << c.x << "," << c.y;
        EXPECT_EQ(wxSize(250, 150), frame->GetClientSize());
    }

    zemSaveWindowGeometry(frame, nullptr); // nothing happens without a store
    frame->Destroy();
    config.DeleteAll();
}

TEST(zemAutoLayoutWnd, LaysOutOnSizeAndTakesTabTraversal)
{
    ZEM_REQUIRE_GUI();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "layout");
    auto* panel = new zemAutoLayoutWnd(frame);
    EXPECT_TRUE(panel->HasFlag(wxTAB_TRAVERSAL));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* button = new wxButton(panel, wxID_ANY, "grow");
    sizer->Add(button, 1, wxEXPAND);
    panel->SetSizer(sizer);
    frame->Show();
    panel->SetSize(200, 120);
    // The size event is sent by hand because the toolkit may deliver its own later. With
    // proportion 1 and wxEXPAND the button must then fill the whole panel.
    wxSizeEvent size(wxSize(200, 120));
    panel->GetEventHandler()->ProcessEvent(size);
    EXPECT_EQ(wxSize(200, 120), button->GetSize());
    frame->Destroy();
}

TEST(zemMessageSeam, WorkerBoxesAreAnsweredOnTheGuiThread)
{
    ZEM_REQUIRE_GUI();
    const std::thread::id guiThread = std::this_thread::get_id();
    std::thread::id answeredOn;
    wxString seen;
    // The handler writes these locals without a lock; they are read only after the worker has been
    // joined.
    zemMessageHandler previous = zemSetMessageHandler([&](const wxString& message, const wxString&, long) {
        answeredOn = std::this_thread::get_id();
        seen = message;
        return wxYES;
    });
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        answer = zemMessageBox("Potential problem", "Warning", wxYES_NO);
        done = true;
    });
    // The worker is blocked until the GUI thread handles its request, so joining without yielding
    // first would hang both threads.
    while (!done)
        wxTheApp->Yield(true);
    worker.join();
    zemSetMessageHandler(previous);
    EXPECT_EQ(wxYES, answer.load());
    EXPECT_EQ("Potential problem", seen);
    EXPECT_EQ(guiThread, answeredOn);
}

TEST(zemMessageSeam, WorkerStepsRunOnTheGuiThreadWhileTheWorkerWaits)
{
    ZEM_REQUIRE_GUI();
    const std::thread::id guiThread = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    std::atomic<bool> done{false};
    std::vector<int> order;
    std::thread worker([&]() {
        // The call returns only when the step has run. That wait is also what lets both threads
        // append to the same vectors without a lock.
        zemCallOnGuiThread([&]() {
            ranOn.push_back(std::this_thread::get_id());
            order.push_back(1);
        });
        order.push_back(2); // only after the step is done
        // A step that throws still lets the worker go on.
        zemCallOnGuiThread([]() { throw std::runtime_error("step failed"); });
        done = true;
    });
    while (!done)
        wxTheApp->Yield(true);
    worker.join();
    // Called on the GUI thread itself, the step must run before the call returns, since nothing
    // yields afterwards to run it later.
    zemCallOnGuiThread([&]() { ranOn.push_back(std::this_thread::get_id()); });
    EXPECT_EQ((std::vector<std::thread::id>{guiThread, guiThread}), ranOn);
    EXPECT_EQ((std::vector<int>{1, 2}), order);
}

TEST(zemMessageSeam, BoxWithoutACaptionOfItsOwnCarriesTheProgramsTitle)
{
    ZEM_REQUIRE_GUI();
    // Regression: GTK showed the default caption as an empty title.
    const wxString savedName = wxTheApp->GetAppName();
    wxTheApp->SetAppName("VELTRANOX T36 Diagnostics");
    std::vector<wxString> captions;
    zemMessageHandler previous = zemSetMessageHandler([&](const wxString&, const wxString& caption, long) {
        captions.push_back(caption);
        return wxOK;
    });
    // The toolkit's default caption and an empty one both count as no caption and get the
    // application name; a caption of the caller's own is kept.
    zemMessageBox("a", wxMessageBoxCaptionStr, wxOK);
    zemMessageBox("b", wxString(), wxOK);
    zemMessageBox("c", "Confirm Exit", wxOK);
    zemSetMessageHandler(previous);
    wxTheApp->SetAppName(savedName);
    EXPECT_EQ(captions,
              (std::vector<wxString>{"VELTRANOX T36 Diagnostics", "VELTRANOX T36 Diagnostics", "Confirm Exit"}));
}

TEST(zemMessageSeam, BoxWithoutAParentOpensOverTheWindowTheUserIsIn)
{
    ZEM_REQUIRE_GUI();
    // Regression: "Error reading setup!" opened behind the unit window, which then took no input.
    zemDialogOwners boxes;
    // Each box is answered at once and its parent recorded, so no call waits for a user.
    boxes.answer = [](wxDialog*) { return wxID_OK; };
    zemMessageHandler previous = zemSetMessageHandler(zemMessageHandler()); // the real boxes
    zemMainAndUnitWindow windows;
    // A visible tool window created after the others, which must not be chosen as a parent.
    auto* busy = new wxFrame(nullptr, wxID_ANY, "busy", wxDefaultPosition, wxDefaultSize,
                             wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR);
    busy->Show();
    auto* field = new wxButton(windows.main, wxID_ANY, "field");

    zemMessageBox("Error reading setup!");
    // A control given as parent stands for the window it is in, so the main window is expected
    // although the unit window is still open.
    zemMessageBox("given", wxMessageBoxCaptionStr, wxOK, field);
    // Once hidden, the unit window may no longer own a box, and the next one falls back to the
    // main window.
    windows.unit->Hide();
    zemMessageBox("after the unit window went");

    zemSetMessageHandler(previous);
    std::vector<wxWindow*> parents;
    for (const auto& box : boxes.shown)
        parents.push_back(box.parent);
    EXPECT_EQ((std::vector<wxWindow*>{windows.unit, windows.main, windows.main}), parents);
    busy->Destroy();
}

TEST(zemMessageSeam, QuestionsAndProgressWindowsOpenOverTheWindowTheUserIsInNotTheTopWindow)
{
    ZEM_REQUIRE_GUI();
    // Regression: a question or a progress window without a parent was put
    // over the application's top window, which then came to the front of the
    // unit window the user worked in.
    zemDialogOwners dialogs;
    dialogs.answer = [](wxDialog* dialog) {
        // wxID_NONE lets a progress window run its worker to the end, while the questions are
        // cancelled without being shown.
        return dynamic_cast<zemProgressWindow*>(dialog) ? wxID_NONE : wxID_CANCEL;
    };
    zemQuestionHandler previous = zemSetQuestionHandler(zemQuestionHandler()); // the real dialogs
    zemMainAndUnitWindow windows;
    auto* button = new wxButton(windows.main, wxID_ANY, "Connect");

    wxString value;
    zemAskText("Number to insert:", "Insert Rows...", value);
    zemAskChoice("Choose a buffer to read:", "Select buffer...", wxSplit("a,b", ','));
    // A worker with nothing to do: the window closes by itself at the end, and only its owner
    // matters here.
    struct Quick : zemProgressThread
    {
        ExitCode Work() override { return nullptr; }
    };
    // A thread object can be run only once, so each call gets its own.
    Quick first, second;
    zemRunProgressTask(nullptr, "Reading Setup...", &first, ZEM_PROGRESS_CLOSE_AT_END);
    // The button is on the main window, so this one opens there, while the calls without a parent
    // open over the unit window.
    zemRunProgressTask(button, "Discovering...", &second, ZEM_PROGRESS_CLOSE_AT_END);

    zemSetQuestionHandler(previous);
    std::vector<wxString> shown;
    for (const auto& dialog : dialogs.shown)
        shown.push_back(dialog.title + " over " + (dialog.over ? dialog.over->GetLabel() : wxString("nothing")));
    EXPECT_EQ((std::vector<wxString>{"Insert Rows... over unit", "Select buffer... over unit",
                                     "Reading Setup... over unit", "Discovering... over main"}),
              shown);
}

TEST(zemQuestionSeam, WithoutAHandlerTheToolkitsDialogsAskAndAnswer)
{
    ZEM_REQUIRE_GUI();
    // Plays the user: records what each dialog shows, then answers or cancels.
    struct User : wxModalDialogHook
    {
        bool cancel = false;
        std::vector<wxString> seen;
        int Enter(wxDialog* dialog) override
        {
            // Builds one line per dialog: title, then the label or rows of each child, then the
            // offered value, as in "Insert Rows...|Number to insert:|1".
            wxString shown = dialog->GetTitle();
            for (wxWindow* child : dialog->GetChildren())
            {
                if (auto* text = dynamic_cast<wxStaticText*>(child))
                    shown += "|" + text->GetLabel();
                else if (auto* list = dynamic_cast<wxListBox*>(child))
                    shown += "|" + wxJoin(list->GetStrings(), ',');
            }
            if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog))
            {
                seen.push_back(shown + "|" + entry->GetValue());
                // Written even when the user is about to cancel, so the cancelled call proves that
                // an edited text does not reach the caller.
                entry->SetValue("7");
            }
            else if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog))
            {
                seen.push_back(shown + wxString::Format("|%d", choice->GetSelection()));
                choice->SetSelection(0);
            }
            // Any result but wxID_NONE ends the dialog before it is shown and becomes what
            // ShowModal returns.
            return cancel ? wxID_CANCEL : wxID_OK;
        }
        void Exit(wxDialog*) override {}
    } user;
    // The toolkit keeps a pointer to the hook, so it must be unregistered before this object goes.
    user.Register();
    zemQuestionHandler previous = zemSetQuestionHandler(zemQuestionHandler());
    const wxArrayString rows = wxSplit("first,second,third", ',');

    wxString value = "1";
    EXPECT_TRUE(zemAskText("Number to insert:", "Insert Rows...", value));
    EXPECT_EQ("7", value);
    // Row 2 is offered and the hook moves the selection to row 0, so the result is the user's
    // choice and not the default.
    EXPECT_EQ(0, zemAskChoice("Choose a buffer to read:", "Select buffer...", rows, 2));
    user.cancel = true;
    value = "1";
    EXPECT_FALSE(zemAskText("Number to delete:", "Delete Rows...", value));
    EXPECT_EQ("1", value) << "a cancel leaves the offered value";
    EXPECT_EQ(-1, zemAskChoice("Please select a setup:", "Select a setup", rows, 1));

    zemSetQuestionHandler(previous);
    user.Unregister();
    EXPECT_EQ((std::vector<wxString>{"Insert Rows...|Number to insert:|1",
                                     "Select buffer...|Choose a buffer to read:|first,second,third|2",
                                     "Delete Rows...|Number to delete:|1",
                                     "Select a setup|Please select a setup:|first,second,third|1"}),
              user.seen);
}

TEST(zemQuestionSeam, WorkerQuestionsAreAnsweredOnTheGuiThreadAndRowsStayInRange)
{
    ZEM_REQUIRE_GUI();
    const std::thread::id guiThread = std::this_thread::get_id();
    std::vector<std::thread::id> answeredOn;
    int row = 1;
    zemQuestionHandler previous = zemSetQuestionHandler([&](zemQuestion& question) {
        answeredOn.push_back(std::this_thread::get_id());
        // The text arrives holding the offered value and leaves holding the answer: "offered"
        // comes back as "Rename offered". The selection is passed back in the same question
        // object.
        question.text = question.caption + " " + question.text;
        question.selection = row;
        return true;
    });
    const wxArrayString rows = wxSplit("a,b", ',');
    wxString text = "offered";
    // Neither a row nor the -1 of a cancel, so a missing answer cannot pass for a real one.
    std::atomic<int> chosen{-2};
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        zemAskText("Name:", "Rename", text);
        chosen = zemAskChoice("Pick:", "Choice", rows);
        done = true;
    });
    while (!done)
        wxTheApp->Yield(true);
    worker.join();
    EXPECT_EQ("Rename offered", text);
    EXPECT_EQ(1, chosen.load());
    EXPECT_EQ((std::vector<std::thread::id>{guiThread, guiThread}), answeredOn);

    // Callers index their rows with the answer: one that is not a row is a Cancel.
    for (int wrong : {2, -5})
    {
        // With two rows only 0 and 1 are valid; 2 is just past the end and -5 lies below the
        // cancel value.
        row = wrong;
        EXPECT_EQ(-1, zemAskChoice("Pick:", "Choice", rows)) << wrong;
    }
    zemSetQuestionHandler(previous);
}

// The small pickers ("Select Log...", "Select buffer...") shown as the user
// sees them: their list is as big as its rows, so GTK has room to lay the list
// and its scroll bar out. Regression: the 224 x 188 picker printed
// "Gtk-CRITICAL gtk_box_gadget_distribute: assertion 'size >= 0' failed in
// GtkScrollbar" (the test program fails on every GTK warning).
TEST(zemQuestionSeam, ChoicePickersAreSizedForTheirRows)
{
    ZEM_REQUIRE_GUI();
    // Shows each picker for real, measures its list, and then cancels it. Findings are collected
    // and reported together at the end of the test.
    struct User : wxModalDialogHook
    {
        std::vector<wxString> problems;
        int Enter(wxDialog* dialog) override
        {
            auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog);
            if (!choice)
                return wxID_NONE;
            // The hook runs before the toolkit shows the dialog, so it is shown here to get its
            // real layout.
            dialog->Show();
            // Twenty rounds with 5 ms of sleep give GTK at least 100 ms to lay the window out and
            // draw it.
            for (int i = 0; i < 20; ++i)
            {
                wxTheApp->Yield(true);
                wxMilliSleep(5);
            }
            wxListBox* list = nullptr;
            for (wxWindow* child : dialog->GetChildren())
                if (auto* box = dynamic_cast<wxListBox*>(child))
                    list = box;
            if (!list)
                problems.push_back(dialog->GetTitle() + ": no list");
            else
            {
                // Up to ten rows must be visible at once; a longer list may scroll, so 30 rows
                // still ask for the height of ten.
                const unsigned shown = std::min(list->GetCount(), 10u);
                int widest = 0;
                for (const wxString& row : list->GetStrings())
                    widest = std::max(widest, list->GetTextExtent(row).x);
                // The client area leaves out the scroll bar, so the rows have to fit beside it.
                const wxSize client = list->GetClientSize();
                if (client.x < widest)
                    problems.push_back(
                        wxString::Format("%s: %d wide for rows %d wide", dialog->GetTitle(), client.x, widest));
                if (client.y < int(shown) * list->GetCharHeight())
                    problems.push_back(
                        wxString::Format("%s: %d high for %u rows", dialog->GetTitle(), client.y, shown));
            }
            dialog->Hide();
            // The cancel keeps the toolkit from running the dialog again and makes zemAskChoice
            // return -1.
            return wxID_CANCEL;
        }
        void Exit(wxDialog*) override {}
    } user;
    user.Register();
    zemQuestionHandler previous = zemSetQuestionHandler(zemQuestionHandler());
    wxArrayString many;
    for (int i = 1; i <= 30; ++i)
        many.Add(wxString::Format("%02d: Buffer %d", i, i));
    // Covers two short rows, a single row, one row much wider than the others, and more rows than
    // are shown at once.
    for (const wxArrayString& rows : {wxSplit("02: Batches,03: Tank levels", ','), wxSplit("Hourly", ','),
                                      wxSplit("Hourly,Daily,Monthly log of the station's stream totals", ','), many})
    {
        EXPECT_EQ(-1, zemAskChoice("Choose a buffer to read:", "Select buffer...", rows, 0));
        EXPECT_EQ(-1, zemAskChoice("Please select a log to read:", "Select Log...", rows, 0));
    }
    zemSetQuestionHandler(previous);
    user.Unregister();
    EXPECT_TRUE(user.problems.empty()) << wxJoin(wxArrayString(user.problems.size(), user.problems.data()), '\n');
}
