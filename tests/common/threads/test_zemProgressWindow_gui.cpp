/*
 * Runs zemProgressWindow on a real display and checks its sizes, labels, message list, abort
 * handling and closing. A typical test gives a worker a lambda as its body, registers a driver
 * callback that looks at the open window from the GUI side, then calls Run(), which blocks until
 * the window closes and returns whether the run succeeded. Worker body and driver callback run
 * concurrently, so flags that both touch are atomics, while results that the callback alone writes
 * are plain locals compared after Run(). The driver has to exist before Run(), because nothing
 * after that call executes while the window is open.
 */
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/threads/zemProgressWindow.h"
#include "zemProgressWindowDriver.h"
#include "zemTestSupport.h"

namespace
{
// A worker whose body is the test's lambda.
class LambdaWorker : public zemProgressThread
{
public:
    // The body is taken by value and moved in, so the worker owns its copy. What the lambda
    // captures by reference must still outlive the run.
    explicit LambdaWorker(std::function<void(LambdaWorker&)> body) : m_body(std::move(body)) {}
    // Runs the body once and returns a null exit code for good and bad runs alike. Failure is
    // reported through SetError on the worker, and that is what makes Run() return false.
    ExitCode Work() override
    {
        m_body(*this);
        return nullptr;
    }

private:
    std::function<void(LambdaWorker&)> m_body;
};

using Driver = zemProgressWindowDriver;

// Waits for the end, lets `check` look at the open window, then presses Close.
std::function<bool(zemProgressWindow&)> AtEnd(std::function<void(zemProgressWindow&)> check)
{
    // `check` is captured by value because the returned callback outlives this call. A result of
    // true asks the driver for another poll, and false ends the polling after Close was pressed.
    return [check](zemProgressWindow& w) {
        if (!zemProgressEnded(w))
            return true;
        // The check comes before the press, since the button may take the window out of its modal
        // state and the checks read that state.
        check(w);
        zemPressProgressButton(w);
        return false;
    };
}

// Installs itself as the program's clock for as long as it exists, so it must be created before
// the worker adds messages and destroyed after the last one is stamped. Time stands still: the
// monotonic count stays 0 and sleeps return at once.
class FixedClock : public zemClock
{
public:
    FixedClock() { zemSetClock(this); }
    ~FixedClock() override { zemSetClock(nullptr); }
    // Hour, minute, second and millisecond are all short of their full width, so a format without
    // zero padding would give 9:5:3.7 instead of 09:05:03.007.
    wxDateTime Now() override { return wxDateTime(14, wxDateTime::Mar, 2026, 9, 5, 3, 7); }
    wxLongLong MonotonicMs() override { return 0; }
    void SleepMs(unsigned long) override {}
};

// Until the display confirms a resize GTK allocates a window at the size it
// had, which comes late on a loaded machine or a remote display: this plays
// that allocation, as GTK does it, at a client size the window had before.
void AllocateAsBefore(wxWindow& window, const wxSize& client)
{
    // Has the layout of GTK's own allocation rectangle, four ints in this order. Reordering or
    // resizing the fields would hand GTK wrong numbers without any compiler error.
    struct Allocation
    {
        int x, y, width, height;
    } at = {0, 0, client.x, client.y};
    using Allocate = void (*)(WXWidget, Allocation*);
    // Looks the function up in the GTK that wxWidgets has already loaded into the process, so the
    // test needs neither GTK's headers nor its link flags.
    auto allocate = reinterpret_cast<Allocate>(dlsym(RTLD_DEFAULT, "gtk_widget_size_allocate"));
    // A fatal assertion returns from this helper alone. The caller carries on, with the test
    // already marked as failed.
    ASSERT_NE(nullptr, allocate);
    // The call goes straight to the widget and runs its size handling before it returns, so the
    // caller can measure the controls on its next line.
    allocate(window.GetHandle(), &at);
}

using Lines = std::vector<std::string>;

// The window's controls given less height than their minimum: the button and
// the check boxes by their labels, the failure's label as "failure".
Lines Squeezed(zemProgressWindow& w)
{
    Lines squeezed;
    // Hidden controls are skipped because their size does not matter to the user. The comparison
    // is strict: a control with a minimum of 24 is listed at height 23 but not at 24. The failure
    // label gets a fixed name since its text differs from case to case.
    for (wxWindow* control : w.GetChildren())
        if (control->IsShown() && control->GetSize().y < control->GetEffectiveMinSize().y)
            squeezed.push_back(control == w.GetFailureLabel() ? "failure" : control->GetLabel().utf8_string());
    return squeezed;
}
} // namespace

// Checks that totals too large for a 16-bit gauge are scaled down by a power of two. The window is
// never run here, so SetRange is called directly on the GUI side and the worker's empty body does
// not matter.
TEST(zemProgressWindow, GaugeDivisorKeepsTheRangeWithin16Bits)
{
    ZEM_REQUIRE_GUI();
    LambdaWorker worker([](LambdaWorker&) {});
    zemProgressWindow window(nullptr, wxID_ANY, "scale", &worker, 0);
    EXPECT_EQ(100, window.GetGauge()->GetRange()); // a total of 0 keeps the initial range
    EXPECT_EQ("0.0%", window.GetPercentLabel()->GetLabel());
    // 65535 still fits and keeps the divisor 1. 65536 does not, so it is halved to 32768.
    // 0xFFFFFFFF divided by 32768 is still above 131071, so 65536 is the first power of two that
    // fits, and the fraction of 65535.99 is dropped.
    struct Case
    {
        unsigned int total;
        double divisor;
        int range;
    } cases[] = {{65535u, 1, 65535}, {65536u, 2, 32768}, {0xFFFFFFFFu, 65536, 65535}, {1u, 1, 1}};
    // One window takes all the totals in turn, so the last case also proves that the divisor
    // returns to 1 after it had been 65536.
    for (const Case& c : cases)
    {
        window.SetRange(c.total);
        EXPECT_EQ(c.divisor, window.GetGaugeDivisor()) << c.total;
        EXPECT_EQ(c.range, window.GetGauge()->GetRange()) << c.total;
    }
}

TEST(zemProgressWindow, PercentageAndGaugeFollowTheWorker)
{
    ZEM_REQUIRE_GUI();
    // The gauge value is a position and not a percentage: 50 of 200 reads 25.0% with the gauge at
    // 50. With a total of 0 the initial range of 100 counts, so 50 reads 50.0%. Positions past the
    // end stop at the range, as 250 of 100 does at 100.0%.
    struct Case
    {
        unsigned int total, position;
        const char* percent;
        int gauge;
    } cases[] = {// Regression: without a total the gauge filled while the label stayed at "0.0%".
                 {0, 50, "50.0%", 50},
                 {0, 500, "100.0%", 100},
                 {100, 250, "100.0%", 100},
                 {200, 50, "25.0%", 50}};
    for (const Case& c : cases)
    {
        LambdaWorker worker([&](LambdaWorker& w) {
            w.SetRange(c.total, false);
            w.SetPos(c.position);
            // The tags are there to show that the label hands back the text with its markup, as
            // the comparison after the run expects.
            w.SetStatus("Reading <b>logs</b>", false);
        });
        wxString percent, status;
        // Starts at a value no case expects, so a check that was not called cannot pass for a
        // gauge at 0.
        int gauge = -1;
        // The labels are copied while the window is still open at its end. The comparisons wait
        // until Run() has returned, when the worker is done.
        Driver driver(AtEnd([&](zemProgressWindow& w) {
            percent = w.GetPercentLabel()->GetLabel();
            status = w.GetStatusLabel()->GetLabel();
            gauge = w.GetGauge()->GetValue();
        }));
        zemProgressWindow window(nullptr, wxID_ANY, "percent", &worker, 0x0F);
        EXPECT_TRUE(window.Run());
        EXPECT_EQ(c.percent, percent) << c.total << "/" << c.position;
        EXPECT_EQ(c.gauge, gauge) << c.total << "/" << c.position;
        EXPECT_EQ("Reading <b>logs</b>", status);
    }
}

// The error is buried between 40 earlier and 40 later messages, so it is visible only if the
// window scrolls to it. A list left at its top or following the newest line would fail the test.
TEST(zemProgressWindow, FailingWorkerLeavesTheWindowOpenAtItsFirstError)
{
    ZEM_REQUIRE_GUI();
    LambdaWorker worker([](LambdaWorker& w) {
        for (int i = 0; i < 40; ++i)
            w.AddMessage(ZEM_MSG_INFO, wxString::Format("step %d", i));
        w.AddMessage(ZEM_MSG_WARN, "odd reply");
        w.SetError("(zemNetworkComms::Allocate) error read 7");
        // The worker goes on talking after its error. These lines must not push the error row out
        // of view.
        for (int i = 0; i < 40; ++i)
            w.AddMessage(ZEM_MSG_INFO, wxString::Format("after %d", i));
    });
    bool shown = false, ticked = false, listVisible = false;
    int height = 0;
    wxString button;
    // Everything about the open window is gathered in this one poll after the end, because
    // pressing the button finishes the run.
    Driver driver([&](zemProgressWindow& w) {
        if (!zemProgressEnded(w))
            return true;
        // Let the resize reach the list before looking at its rows.
        wxTheApp->Yield(true);
        shown = w.IsModal();
        ticked = w.GetShowMessagesBox()->GetValue();
        height = w.GetSize().y;
        button = w.GetAbortButton()->GetLabel();
        wxListCtrl* list = w.GetMessageList();
        // Rows count from 0: the info lines fill rows 0 to 39, the warning is row 40 and the error
        // row 41.
        const long errRow = 41;
        EXPECT_EQ("(zemNetworkComms::Allocate) error read 7", list->GetItemText(errRow, 1));
        // The visible rows run from the top item up to, but not including, the top item plus the
        // rows per page. With a top item of 35 and 10 rows per page, rows 35 to 44 are visible and
        // 41 is among them.
        listVisible = list->GetTopItem() <= errRow && errRow < list->GetTopItem() + list->GetCountPerPage();
        zemPressProgressButton(w);
        return false;
    });
    zemProgressWindow window(nullptr, wxID_ANY, "failing", &worker, 0x2F);
    // Measured before Run(), so this is the height the window was built with. After the failure it
    // has to be exactly 335, with the list open.
    EXPECT_LT(window.GetSize().y, 335); // compact until there is something to show
    EXPECT_FALSE(window.Run());
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(335, height);
    EXPECT_EQ("Close", button);
    EXPECT_TRUE(listVisible);
    // 40 lines, the warning, the error and 40 more lines make 82. The error counts as a message of
    // its own.
    EXPECT_EQ(82u, window.GetMessageCount());
}

TEST(zemProgressWindow, CompactWindowGrowsWithItsStatusText)
{
    ZEM_REQUIRE_GUI();
    // Regression: the compact height was fixed while the status was still
    // empty; the first status line then squeezed the check boxes below their
    // minimum (a GTK warning that depended on when the worker spoke).
    LambdaWorker worker([](LambdaWorker&) {});
    // The window is not run. The test sets the status texts itself, which takes the worker's
    // timing out of the result.
    zemProgressWindow window(nullptr, wxID_ANY, "compact", &worker, 0x0F);
    const int before = window.GetClientSize().y;
    // The texts go from one line to two and back to one, so both growing and a later shorter text
    // are covered on the same window.
    for (const char* status : {"Reading setup...", "Reading setup...<br>block 3 of 9", "done"})
    {
        window.SetStatusText(status);
        // The sizer's minimum is worked out afresh for the current text. A client area below it
        // would force the sizer to take height away from some control.
        EXPECT_GE(window.GetClientSize().y, window.GetSizer()->CalcMin().y) << status;
        for (wxWindow* box : {(wxWindow*)window.GetShowMessagesBox(), (wxWindow*)window.GetAutoCloseBox()})
            EXPECT_GE(box->GetSize().y, box->GetBestSize().y) << status;
    }
    // `before` was taken with an empty status. Even the last, one-line text must leave the window
    // taller than that.
    EXPECT_GT(window.GetClientSize().y, before);
    EXPECT_LT(window.GetSize().y, 335); // still compact
}

TEST(zemProgressWindow, TheEndLaidOutAtTheSizeTheWindowOpenedWithSqueezesNoControl)
{
    ZEM_REQUIRE_GUI();
    // Regression: on a loaded machine the display confirmed the end's resize
    // late, GTK allocated the window once more at its old compact height, and
    // its size event laid the check boxes and the button out a few pixels high
    // (GTK warned of their negative content height).
    const wxString sent = "Enabling meter routing was sent to the unit before the abort, and the unit may have "
                          "enabled it.";
    // The rows vary what makes the window grow between opening and ending: the list, the failure
    // text, a wrapped note or the status. An empty `squeezed` means that no control may lose
    // height.
    struct Case
    {
        const char* name;
        int style;
        std::function<void(LambdaWorker&)> body;
        Lines squeezed; // the controls below their height after that allocation
    } const cases[] = {
        {"failed, the list shown",
         0x2F,
         [](LambdaWorker& w) { w.SetError("(zemNetworkComms::GetAuditLogData[Ctrl-R]) Error: Input/Output error"); },
         {}},
        {"failed, no list",
         0x07,
         [](LambdaWorker& w) { w.SetError("(zemNetworkComms::IdTransfer[Ctrl-R]) Error: Input/Output error"); },
         {}},
        {"failed after a command went, the failure wrapped",
         0x41,
         [&](LambdaWorker& w) {
             w.NoteSent(sent);
             w.SetError("(zemNetworkComms::MeterRouting[Ctrl-R]) Error: Input/Output error");
         },
         {}},
        {"the last status two lines high",
         0x0F,
         [](LambdaWorker& w) { w.SetStatus("Reading Audit Log Data...<br>block 3 of 9", false); },
         {}},
        {"the first status line", 0x0F, [](LambdaWorker& w) { w.SetStatus("done", false); }, {}},
        // The window as built, before it was shown with the controls' own heights.
        {"done without a word", 0x0F, [](LambdaWorker&) {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LambdaWorker worker(c.body);
        // Created before the window, so that GTK's warnings are collected from the window's
        // construction onwards.
        zemGtkDiagnosticsNoted noted;
        Lines squeezed;
        wxSize opened;
        // `opened` is captured by reference and still unset here. It gets its value after the
        // window is built and before Run() starts the polling.
        Driver driver(AtEnd([&](zemProgressWindow& w) {
            // Lets the resize made at the end go through first. Otherwise it could arrive after
            // the old size is replayed and hide the squeezing this test looks for.
            wxTheApp->Yield(true);
            AllocateAsBefore(w, opened);
            squeezed = Squeezed(w);
        }));
        zemProgressWindow window(nullptr, wxID_ANY, "late", &worker, c.style);
        // Has to stand between construction and Run(): later the window may already have grown,
        // and the replayed allocation would no longer be the old compact size.
        opened = window.GetClientSize();
        window.Run();
        EXPECT_EQ(c.squeezed, squeezed);
        // GTK warns of some of them only: where none is squeezed it warns of none.
        if (c.squeezed.empty())
            EXPECT_EQ(Lines{}, noted.texts);
    }
}

// Goes through the combinations of window parts and ways to end, records the client sizes seen
// along the way and replays them once the run is over. The worker and the driver step each other
// forward with two flags, so the sizes do not depend on which thread is faster.
TEST(zemProgressWindow, EveryKindOfWindowKeepsItsControlsAtTheirMinimumAtEverySizeItHad)
{
    ZEM_REQUIRE_GUI();
    // The sweep of the table above: every set of controls, every end that
    // leaves the window open and the user's tick of Show Messages, each window
    // allocated at every size it had (built, shown, at each poll) once it has
    // ended.
    const int parts[] = {ZEM_PROGRESS_LIST, ZEM_PROGRESS_ABORT, ZEM_PROGRESS_SHOW_MESSAGES_BOX,
                         ZEM_PROGRESS_AUTO_CLOSE_BOX, ZEM_PROGRESS_MESSAGES_SHOWN};
    const wxString sent = "The setup was sent to the unit before the abort, and the unit may store it.";
    enum Road
    {
        kDone,
        kFailed,
        kFailedAfterANote,
        kAbortedAfterANote,
        kMessagesTicked // the user ticks or unticks Show Messages while it runs
    };
    zemGtkDiagnosticsNoted noted;
    int windows = 0;
    // Each of the 32 values of `set` picks a subset of the five parts, one bit per part. For
    // example 5, binary 00101, picks the list and the Show Messages box.
    for (int set = 0; set < 1 << 5; ++set)
    {
        int style = 0;
        for (int bit = 0; bit < 5; ++bit)
            if (set & (1 << bit))
                style |= parts[bit];
        if ((style & ZEM_PROGRESS_MESSAGES_SHOWN) && !(style & ZEM_PROGRESS_LIST))
            continue; // the same window as without
        for (Road road : {kDone, kFailed, kFailedAfterANote, kAbortedAfterANote, kMessagesTicked})
        {
            // A road that needs a control the window lacks could not finish, because nobody could
            // press or tick it and the worker would wait for good.
            if ((road == kAbortedAfterANote && !(style & ZEM_PROGRESS_ABORT)) ||
                (road == kMessagesTicked && !(style & ZEM_PROGRESS_SHOW_MESSAGES_BOX)))
                continue;
            SCOPED_TRACE(wxString::Format("style 0x%02X, road %d", style, (int)road).utf8_string());
            // `go` is set by the first poll and lets the worker begin. `acted` tells that the
            // simulated user has done their part. Both are read across threads and therefore
            // atomic.
            std::atomic<bool> go{false}, acted{false};
            LambdaWorker worker([&](LambdaWorker& w) {
                // Holds the worker back until the open window's size has been recorded once.
                // Without this the first status could enlarge the window before any poll saw it.
                while (!go)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                w.SetStatus("Reading Audit Log Data...<br>block 3 of 9", false);
                if (road == kFailedAfterANote || road == kAbortedAfterANote)
                    w.NoteSent(sent);
                if (road == kFailed || road == kFailedAfterANote)
                    w.SetError("(zemNetworkComms::GetAuditLogData[Ctrl-R]) Error: Input/Output error");
                // Keeps the run alive until the abort has arrived or the box has been ticked. On
                // the other roads both conditions are false and the worker ends at once.
                while ((road == kAbortedAfterANote && !w.IsCancelled()) || (road == kMessagesTicked && !acted))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            std::vector<wxSize> had;
            // A map sorted by height, so its first entry, the one the failure message quotes, is
            // the smallest height that squeezed something.
            std::map<int, Lines> squeezed; // by height
            bool seen = false;
            Driver driver(
                [&](zemProgressWindow& w) {
                    // Recorded before anything else in the poll, so the size is the one the window
                    // had before this poll presses or ticks anything. The first poll after the end
                    // is recorded too.
                    had.push_back(w.GetClientSize());
                    go = true;
                    if (!w.HasEnded())
                    {
                        // Waits for the status text to be on display, so that the size with the
                        // two-line status is recorded before the abort changes the window.
                        if (road == kAbortedAfterANote && !acted && w.GetStatusLabel()->GetLabel() != "")
                        {
                            zemPressProgressButton(w);
                            acted = true;
                        }
                        else if (road == kMessagesTicked && !acted)
                        {
                            wxCheckBox* box = w.GetShowMessagesBox();
                            box->SetValue(!box->GetValue());
                            // SetValue changes the box without sending an event. The event is sent
                            // by hand so that the window reacts as it does to a user's click.
                            wxCommandEvent tick(wxEVT_CHECKBOX, box->GetId());
                            tick.SetEventObject(box);
                            box->GetEventHandler()->ProcessEvent(tick);
                            // Set after the event was handled, because it releases the worker. Set
                            // earlier, the run could end before the list was shown or hidden.
                            acted = true;
                        }
                        return true;
                    }
                    wxTheApp->Yield(true);
                    seen = true;
                    // Kept so that the window can be put back to its final size after the replay
                    // and closes in the state it ended in.
                    const wxSize ended = w.GetClientSize();
                    for (const wxSize& size : had)
                    {
                        AllocateAsBefore(w, size);
                        if (!Squeezed(w).empty())
                            squeezed[size.y] = Squeezed(w);
                    }
                    AllocateAsBefore(w, ended);
                    w.Close(); // the close box: not every window has a button
                    return false;
                },
                5);
            zemProgressWindow window(nullptr, wxID_ANY, "sweep", &worker, style);
            // The size as built, recorded before Run() and so the first one to be replayed. The
            // polls add theirs behind it.
            had.push_back(window.GetClientSize());
            window.Run();
            ++windows;
            EXPECT_TRUE(seen) << "the window stayed open at its end";
            // The text after the check is evaluated only if the check fails, so begin() is not
            // dereferenced on an empty map.
            EXPECT_TRUE(squeezed.empty())
                << "first squeezed at height " << squeezed.begin()->first << ": " << squeezed.begin()->second[0];
        }
    }
    EXPECT_EQ(Lines{}, noted.texts);
    // Of the 32 subsets, 8 show messages without a list and are skipped, which leaves 24. Three
    // roads run on all of them, making 72, and the abort and the tick on 12 each: 72 + 12 + 12 =
    // 96. The count guards against a skip condition that drops too much.
    EXPECT_EQ(96, windows);
}

TEST(zemProgressWindow, ClosingAfterSuccessFollowsAutoClose)
{
    ZEM_REQUIRE_GUI();
    for (bool autoClose : {true, false})
    {
        LambdaWorker worker([](LambdaWorker& w) { w.AddMessage(ZEM_MSG_OK, "done"); });
        bool stayedOpen = false;
        // Stays false both when no poll catches the end and when the window is already leaving its
        // modal state, which is what the closing run must give.
        Driver driver(AtEnd([&](zemProgressWindow& w) { stayedOpen = w.IsModal(); }));
        // The two styles differ in the single bit 0x20. With it a successful run closes the window
        // by itself, without it the window waits for the button.
        zemProgressWindow window(nullptr, wxID_ANY, "auto", &worker, autoClose ? 0x2F : 0x0F);
        EXPECT_TRUE(window.Run());
        EXPECT_EQ(!autoClose, stayedOpen);
        EXPECT_EQ(1u, window.GetMessageCount());
    }
}

TEST(zemProgressWindow, CloseAtEndClosesEvenAfterAnErrorWithTheLastMessagesShown)
{
    ZEM_REQUIRE_GUI();
    LambdaWorker worker([](LambdaWorker& w) {
        for (int i = 0; i < 500; ++i)
            w.AddMessage(ZEM_MSG_INFO, wxString::Format("m%d", i));
        w.SetError("broken");
    });
    // No callback is given that could press Close, so the test relies on the window closing by
    // itself although the worker failed.
    Driver driver;
    zemProgressWindow window(nullptr, wxID_ANY, "discover", &worker, 0x48);
    EXPECT_FALSE(window.Run());
    EXPECT_EQ(1, driver.shown);
    // Fatal, because the next line reads row 500. The 500 messages fill rows 0 to 499 and the
    // error follows as the last one.
    ASSERT_EQ(501, window.GetMessageList()->GetItemCount());
    EXPECT_EQ("broken", window.GetMessageList()->GetItemText(500, 1));

    LambdaWorker ok([](LambdaWorker&) {});
    // The same for a successful run through the helper, which is given the worker and builds the
    // window itself.
    EXPECT_TRUE(zemRunProgressTask(nullptr, "discover", &ok, 0x40));
}

TEST(zemProgressWindow, AbortReachesTheWorkerThroughItsMonitor)
{
    ZEM_REQUIRE_GUI();
    std::atomic<bool> running{false};
    std::atomic<bool> sawCancel{false};
    LambdaWorker worker([&](LambdaWorker& w) {
        // Tells the driver that the body has started. The button is pressed after this, so the
        // abort meets a worker that is really running.
        running = true;
        while (!w.IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawCancel = true;
        w.AddMessage(ZEM_MSG_WARN, "stopped");
    });
    bool disabledAfterAbort = false, closedByButton = false;
    // Phase 0 waits for the worker and presses Abort, phase 1 waits for the end and presses Close.
    // Both presses go to the same button, so the order matters.
    int phase = 0;
    Driver driver([&](zemProgressWindow& w) {
        if (phase == 0 && running)
        {
            zemPressProgressButton(w);
            disabledAfterAbort = !w.GetAbortButton()->IsEnabled();
            zemPressProgressButton(w); // ignored: the first press already asked
            phase = 1;
        }
        else if (phase == 1 && zemProgressEnded(w))
        {
            // The button was disabled by the abort and must be usable again at the end, since it
            // is now the way to close the window.
            EXPECT_TRUE(w.GetAbortButton()->IsEnabled());
            closedByButton = true;
            zemPressProgressButton(w);
            return false;
        }
        return true;
    });
    zemProgressWindow window(nullptr, wxID_ANY, "abort", &worker, 0x0B);
    // The worker set no error, only a warning, yet a run the user aborted does not count as a
    // success.
    EXPECT_FALSE(window.Run());
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(disabledAfterAbort);
    EXPECT_TRUE(closedByButton);
}

TEST(zemProgressWindow, AbortButtonMirrorsTheWorkersPermission)
{
    ZEM_REQUIRE_GUI();
    // A handshake between the threads: the worker sets 1 after withdrawing the permission, and the
    // driver sets 2 once it has seen the disabled button. The worker waits in between, so the
    // state cannot pass unseen.
    std::atomic<int> step{0};
    LambdaWorker worker([&](LambdaWorker& w) {
        w.EnableAbort(false);
        step = 1;
        while (step != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    bool disabledWhileRunning = false;
    Driver driver([&](zemProgressWindow& w) {
        // The button may follow some polls after the worker's call, so an enabled button at step 1
        // leads to another poll and not to a failure.
        if (step == 1 && !w.GetAbortButton()->IsEnabled())
        {
            disabledWhileRunning = true;
            step = 2;
        }
        if (zemProgressEnded(w))
        {
            zemPressProgressButton(w);
            return false;
        }
        return true;
    });
    zemProgressWindow window(nullptr, wxID_ANY, "no abort", &worker, 0x01);
    EXPECT_TRUE(window.Run());
    EXPECT_TRUE(disabledWhileRunning);
}

TEST(zemProgressWindow, MessageLinesAndTimesAreZeroPadded)
{
    ZEM_REQUIRE_GUI();
    const wxDateTime at(14, wxDateTime::Mar, 2026, 9, 5, 3, 7);
    // Types 0 to 4 have tags filled up to four characters, which keeps the columns aligned.
    // Numbers outside that range, below as well as above, become UNKN and are not used to look
    // anything up.
    const struct
    {
        int type;
        const char* line;
    } cases[] = {
        {0, "[OK  ] 09:05:03.007 | text\r\n"},  {1, "[NO  ] 09:05:03.007 | text\r\n"},
        {2, "[INFO] 09:05:03.007 | text\r\n"},  {3, "[WARN] 09:05:03.007 | text\r\n"},
        {4, "[ERR ] 09:05:03.007 | text\r\n"},  {9, "[UNKN] 09:05:03.007 | text\r\n"},
        {-1, "[UNKN] 09:05:03.007 | text\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.line, zemProgressWindow::MessageLine(zemProgressMessage{c.type, "text", at}));

    // Installed before the worker exists, so that its messages carry the fixed time. The cases
    // above pass their time in and do not need the clock.
    FixedClock clock;
    LambdaWorker worker([](LambdaWorker& w) {
        w.AddMessage(ZEM_MSG_INFO, "text");
        w.AddMessage(9, "odd");
    });
    Driver driver(AtEnd([](zemProgressWindow&) {}));
    zemProgressWindow window(nullptr, wxID_ANY, "lines", &worker, 0x0F);
    EXPECT_TRUE(window.Run());
    EXPECT_EQ("[INFO] 09:05:03.007 | text\r\n[UNKN] 09:05:03.007 | odd\r\n", window.MessagesText());
    EXPECT_EQ("09:05:03.007", window.GetMessageList()->GetItemText(0, 0));

    zemTempDir dir;
    ASSERT_TRUE(window.SaveMessagesTo(dir.File("messages.txt")));
    const std::string expected = "[INFO] 09:05:03.007 | text\r\n[UNKN] 09:05:03.007 | odd\r\n";
    // Compares raw bytes, so that a changed line ending, an added byte order mark or a different
    // encoding would show up.
    EXPECT_EQ(std::vector<unsigned char>(expected.begin(), expected.end()), zemReadBytes(dir.File("messages.txt")));
    // The directory does not exist and is not created. Saving must report this by returning false.
    EXPECT_FALSE(window.SaveMessagesTo(dir.Path() + "/missing/messages.txt"));

    // The menu command is sent straight to the window's handler, with no menu open. It has to
    // empty both the stored messages and the rows in the list.
    wxCommandEvent clear(wxEVT_MENU, ZEM_ID_PROGRESS_CLEAR);
    window.GetEventHandler()->ProcessEvent(clear);
    EXPECT_EQ("", window.MessagesText());
    EXPECT_EQ(0, window.GetMessageList()->GetItemCount());
}

TEST(zemProgressWindow, CopyOnCloseLeavesEveryMessageOnTheClipboard)
{
    ZEM_REQUIRE_GUI();
    FixedClock clock;
    LambdaWorker worker([](LambdaWorker& w) {
        w.AddMessage(ZEM_MSG_OK, "first");
        w.AddMessage(ZEM_MSG_ERR, "second");
    });
    Driver driver([](zemProgressWindow& w) {
        if (!zemProgressEnded(w))
            return true;
        // Chosen while the window is open and before the button is pressed, because the copying is
        // tied to the closing.
        wxCommandEvent copyOnClose(wxEVT_MENU, ZEM_ID_PROGRESS_COPY_ON_CLOSE);
        w.GetEventHandler()->ProcessEvent(copyOnClose);
        zemPressProgressButton(w);
        return false;
    });
    {
        // The inner block destroys the window before the clipboard is read, so the text must be on
        // the clipboard independently of the window.
        zemProgressWindow window(nullptr, wxID_ANY, "copy", &worker, 0x0B);
        EXPECT_TRUE(window.Run()); // an ERR message alone is no failure
    }
    wxTextDataObject data;
    ASSERT_TRUE(wxTheClipboard->Open());
    // The result is kept in a variable so that the clipboard is closed before a fatal assertion
    // can leave the test.
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    EXPECT_EQ("[OK  ] 09:05:03.007 | first\r\n[ERR ] 09:05:03.007 | second\r\n", data.GetText());
}

TEST(zemProgressWindow, WorkerThatCannotStartShowsNoWindowAndStaysTheCallers)
{
    ZEM_REQUIRE_GUI();
    Driver driver;
    // Allocated by the test to show who owns it: the worker is used again after the first task and
    // once more for a failing start, so the helper must not delete it in either case.
    auto* worker = new LambdaWorker([](LambdaWorker& w) { w.SetStatus("once", false); });
    EXPECT_TRUE(zemRunProgressTask(nullptr, "first", worker, 0x40));
    EXPECT_EQ(1, driver.shown);
    // A worker object runs once; the second start fails before any window.
    EXPECT_FALSE(zemRunProgressTask(nullptr, "second", worker, 0x40));
    // Still 1: the refused start must not even flash a window.
    EXPECT_EQ(1, driver.shown);
    EXPECT_FALSE(zemRunProgressTask(nullptr, "none", nullptr, 0x40));
    delete worker; // the one owner
}

TEST(zemProgressWindow, TenThousandMessagesArriveInBatchesWhileTheWindowResponds)
{
    ZEM_REQUIRE_GUI();
    // Held by the worker between its two halves and set by the driver, so the second half cannot
    // begin before the list has shown the first.
    std::atomic<bool> release{false};
    LambdaWorker worker([&](LambdaWorker& w) {
        for (int i = 0; i < 5000; ++i)
            w.AddMessage(ZEM_MSG_INFO, wxString::Format("message %d", i));
        // The second half waits for the GUI to have shown the first.
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 5000; i < 10000; ++i)
            w.AddMessage(ZEM_MSG_INFO, wxString::Format("message %d", i));
    });
    int rowsWhenReleased = -1;
    Driver driver([&](zemProgressWindow& w) {
        // The count can rest at exactly 5000 because the worker adds nothing more until it is
        // released. Reaching it proves that rows appear during the run and not just at its end.
        if (!release && w.GetMessageList()->GetItemCount() == 5000)
        {
            rowsWhenReleased = w.GetMessageList()->GetItemCount();
            release = true;
            // Nothing is left to watch, so polling ends here. The window closes by itself when the
            // worker is done.
            return false;
        }
        return true;
    });
    zemProgressWindow window(nullptr, wxID_ANY, "many", &worker, 0x48);
    EXPECT_TRUE(window.Run());
    EXPECT_EQ(5000, rowsWhenReleased);
    wxListCtrl* list = window.GetMessageList();
    ASSERT_EQ(10000, list->GetItemCount());
    // The first and last rows and the two on either side of the pause: a batch lost, repeated or
    // out of order at the seam would shift them.
    for (long row : {0L, 4999L, 5000L, 9999L})
        EXPECT_EQ(wxString::Format("message %ld", row), list->GetItemText(row, 1));
    EXPECT_EQ(10000u, window.GetMessageCount());
}

TEST(zemProgressWindow, FailureShowsTheFailedStepAndTheWholeDetailWrapped)
{
    ZEM_REQUIRE_GUI();
    // Regression: after the unit was lost the only trace was the channel's
    // text in a list column too narrow for it, cut off.
    const wxString detail = "(zemNetworkComms::QueryStatus[Ctrl-R]) Error: Input/Output error, and the unit "
                            "closed the connection before the reply of the status poll had come";
    // The label joins the step that was running with the text of the first error. Without a status
    // beforehand it is the error text alone, with no empty line in front.
    struct Case
    {
        const char* name;
        std::function<void(LambdaWorker&)> body;
        wxString shown; // the failure label's text before wrapping; empty: hidden
    } cases[] = {
        {"read",
         [&](LambdaWorker& w) {
             w.SetStatus("Reading Setup...", true);
             w.SetError(detail);
         },
         "Reading Setup...\n" + detail},
        {"later status",
         [&](LambdaWorker& w) {
             // The step and the detail are fixed at the first error. The second error comes from
             // cleaning up and the last status is a summary, and neither may replace them.
             w.SetStatus("Sending data...", true);
             w.SetError(detail);
             w.SetError("(zemNetworkComms::Deallocate[Ctrl-W]) Error: Input/Output error");
             w.SetStatus("Finished with errors.", true);
         },
         "Sending data...\n" + detail},
        {"step is the text", [&](LambdaWorker& w) { w.SetError("Setup is too big!"); }, "Setup is too big!"},
        {"success", [&](LambdaWorker& w) { w.SetStatus("Reading Setup...", true); }, wxString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LambdaWorker worker(c.body);
        // `fits` starts true because it is combined over all lines with "and", while `shown` and
        // `inside` start false so that a check that did not run cannot pass.
        bool shown = false, fits = true, inside = false;
        wxString label;
        Driver driver(AtEnd([&](zemProgressWindow& w) {
            wxTheApp->Yield(true);
            wxStaticText* failure = w.GetFailureLabel();
            shown = failure->IsShown();
            // This is the text before wrapping, which can be compared exactly. Where the visible
            // label breaks its lines depends on the font.
            label = w.GetFailureText();
            const int width = failure->GetSize().x;
            // Measures the wrapped lines one by one against the label's width. A single line too
            // wide is enough to make the result false.
            for (const wxString& line : wxSplit(failure->GetLabel(), '\n'))
                fits = fits && failure->GetTextExtent(line).x <= width;
            const wxRect area(wxPoint(0, 0), w.GetClientSize());
            inside = area.Contains(failure->GetRect());
        }));
        zemProgressWindow window(nullptr, wxID_ANY, "failing", &worker, 0x2F);
        // An empty expected text marks the one successful case, so it is also the one in which
        // Run() has to return true.
        EXPECT_EQ(c.shown.empty(), window.Run());
        EXPECT_EQ(!c.shown.empty(), shown);
        EXPECT_EQ(c.shown, label);
        if (shown)
        {
            EXPECT_TRUE(fits) << "every line within the label";
            EXPECT_TRUE(inside) << "the label within the window";
        }
    }
}

TEST(zemProgressWindow, AbortEndsWithOneAbortedLineWhateverTheWorkerMakesOfIt)
{
    ZEM_REQUIRE_GUI();
    // Regression: the user's Abort came back as the failure of whatever step
    // it stopped: "Error reading board information" twice in red before
    // "Aborted!", or "Aborted!" twice, and the window showed a failure.
    const wxString cleared = "The clearing of these R/W buffers was sent to the unit before the abort, and the unit "
                             "may have cleared them: 3 : Batches";
    // Repeats the first note and extends it. A case that notes both must report this one alone,
    // since the latest note replaces the earlier one.
    const wxString both = cleared + ", 5 : Totals";
    const std::string told = "WARN " + both.utf8_string();
    // Each row gives what the worker does before and after the abort, the complete list of
    // messages at the end and the text below the gauge. The last two fields have defaults, so rows
    // without notes can leave them out.
    struct Case
    {
        const char* name;
        std::function<void(LambdaWorker&)> afterCancel;
        bool failedBefore;              // the worker had failed before the user aborted
        std::vector<std::string> lines; // "TYPE text" of every message
        // Noted (zemNoteSending) before the user aborted, in turn.
        std::vector<wxString> notes = {};
        // The wrapped text below the gauge at the end: the failure, or what had been sent.
        std::string endText = "";
    } cases[] = {
        {"stops without a word", [](LambdaWorker&) {}, false, {"INFO Aborted!"}},
        {"the channel's text as its error", [](LambdaWorker& w) { w.SetError("Aborted!"); }, false, {"INFO Aborted!"}},
        {"a message and the error, twice",
         [](LambdaWorker& w) {
             for (int i = 0; i < 2; ++i)
             {
                 w.SetError("Aborted!");
                 w.AddMessage(ZEM_MSG_ERR, "Aborted!");
             }
         },
         false,
         {"INFO Aborted!"}},
        {"the steps it could not do, then the rest",
         [](LambdaWorker& w) {
             w.SetError("Error reading board information");
             w.SetError("Error reading board information");
             w.SetError("(zemNetworkComms::Allocate) Aborted!");
             w.SetStatus("Reading Setup...", true);
         },
         false,
         {"INFO Aborted!"}},
        // No step shows after the Abort: it once added the next step's
        // lines ("Reading Setup...", "Closing...", a warning of its own).
        {"a warning of its own",
         [](LambdaWorker& w) { w.AddMessage(ZEM_MSG_WARN, "odd reply"); },
         false,
         {"INFO Aborted!"}},
        // Once a changing command had gone: what it sent ends the run, once,
        // as its latest note says it, whatever the worker makes of the Abort.
        {"sent, then stops", [](LambdaWorker&) {}, false, {"INFO Aborted!", told}, {cleared, both}, both.utf8_string()},
        {"sent, then its errors and steps",
         [](LambdaWorker& w) {
             w.SetError("Aborted!");
             w.AddMessage(ZEM_MSG_ERR, "Aborted!");
             w.SetStatus("Closing...", true);
         },
         false,
         {"INFO Aborted!", told},
         {both},
         both.utf8_string()},
        {"noted again after the Abort",
         [&](LambdaWorker& w) { w.NoteSent(cleared); },
         false,
         {"INFO Aborted!", "WARN " + cleared.utf8_string()},
         {both},
         cleared.utf8_string()},
        {"a note refused after the Abort",
         [&](LambdaWorker& w) { EXPECT_FALSE(zemNoteSending(&w, both)); },
         false,
         {"INFO Aborted!", "WARN " + cleared.utf8_string()},
         {cleared},
         cleared.utf8_string()},
        // Neighbours: a run that failed before the Abort stays a failure.
        {"failed before",
         [](LambdaWorker& w) { w.SetError("Aborted!"); },
         true,
         {"ERR Unit lost", "ERR Aborted!"},
         {},
         "Unit lost"},
        // A failure tells what had gone too, after its own text (it used to
        // end with the failure alone).
        {"failed before, having sent",
         [](LambdaWorker& w) { w.SetError("Aborted!"); },
         true,
         {"ERR Unit lost", "ERR Aborted!", told},
         {both},
         "Unit lost\n" + both.utf8_string()},
    };
    // Cuts the time out of every line to make it comparable. "[ERR ] 09:05:03.007 | Unit lost"
    // plus its carriage return becomes "ERR Unit lost": four characters after the bracket,
    // trimmed, then the text after the bar without its leading blank and the carriage return.
    const auto lines = [](zemProgressWindow& w) {
        std::vector<std::string> found;
        for (const wxString& line : wxSplit(w.MessagesText(), '\n'))
            if (!line.empty())
                found.push_back(
                    (line.Mid(1, 4).Trim() + " " + line.AfterFirst('|').Mid(1).BeforeLast('\r')).utf8_string());
        return found;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::atomic<bool> running{false};
        // The earlier failure and the notes come before `running` is set, so they are certain to
        // precede the abort. What follows the wait is certain to come after it.
        LambdaWorker worker([&](LambdaWorker& w) {
            if (c.failedBefore)
                w.SetError("Unit lost");
            // Noting is accepted as long as nobody has aborted. After the abort the same call
            // refuses, as one of the cases checks.
            for (const wxString& note : c.notes)
                EXPECT_TRUE(zemNoteSending(&w, note));
            running = true;
            while (!w.IsCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            c.afterCancel(w);
        });
        // Starts true so that the cases which expect no text below the gauge depend on the
        // callback having looked.
        bool pressed = false, failureShown = true;
        std::string endText;
        std::vector<std::string> shown;
        Driver driver([&](zemProgressWindow& w) {
            if (!pressed && running)
            {
                zemPressProgressButton(w);
                pressed = true;
            }
            else if (pressed && zemProgressEnded(w))
            {
                failureShown = w.GetFailureLabel()->IsShown();
                endText = w.GetFailureText().utf8_string();
                shown = lines(w);
                zemPressProgressButton(w);
                return false;
            }
            return true;
        });
        zemProgressWindow window(nullptr, wxID_ANY, "abort", &worker, 0x2F);
        EXPECT_FALSE(window.Run()) << "an aborted run is no success";
        EXPECT_EQ(c.lines, shown);
        // The label serves two purposes, a failure and the note of what had been sent, so it is
        // tied to the expected text and not to the failure.
        EXPECT_EQ(!c.endText.empty(), failureShown);
        EXPECT_EQ(c.endText, endText);
        // Errors the worker sets after the abort do not turn the run into a failure. With an
        // earlier error it stays one, and then the worker's own text is the latest error,
        // "Aborted!", while the window keeps showing the first, "Unit lost".
        EXPECT_EQ(c.failedBefore, worker.HasError());
        EXPECT_EQ(c.failedBefore ? "Aborted!" : "", worker.GetErrorText().utf8_string());
    }
}

TEST(zemProgressWindow, AWindowThatClosesAtTheEndStaysToSayWhatAnAbortedRunHadSent)
{
    ZEM_REQUIRE_GUI();
    // Regression: a run that closes its window at the end (a unit's short
    // commands) ended an Abort after its command had gone without a word of it.
    const wxString sent = "Enabling meter routing was sent to the unit before the abort, and the unit may have "
                          "enabled it.";
    // Only the combination of a noted command and an abort keeps the window open. The other two
    // rows take away one condition at a time.
    struct Case
    {
        const char* name;
        bool noted, aborted;
        bool staysOpen;
    } const cases[] = {
        {"aborted after the command went", true, true, true},
        {"aborted before", false, true, false},
        // Neighbour: a run that ends by itself says nothing of what it sent.
        {"done", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::atomic<bool> running{false};
        LambdaWorker worker([&](LambdaWorker& w) {
            if (c.noted)
                w.NoteSent(sent);
            running = true;
            // A run that is not aborted skips the wait and ends by itself at once.
            while (c.aborted && !w.IsCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        bool pressed = false, open = false;
        wxString endText;
        Driver driver([&](zemProgressWindow& w) {
            // In an aborted case the worker cannot end before the press, so the second branch is
            // reached only afterwards. In the other case it is the one branch that applies.
            if (c.aborted && !pressed && running)
            {
                zemPressProgressButton(w);
                pressed = true;
            }
            else if (zemProgressEnded(w))
            {
                open = w.IsModal(); // not on its way out
                endText = w.GetFailureText();
                zemPressProgressButton(w);
                return false;
            }
            return true;
        });
        zemProgressWindow window(nullptr, wxID_ANY, "routing", &worker, 0x41);
        // Aborting makes the run unsuccessful whether or not something had been sent. The note
        // decides only whether the window stays.
        EXPECT_EQ(!c.aborted, window.Run());
        EXPECT_EQ(c.staysOpen, open);
        if (open)
            EXPECT_EQ(sent, endText);
        const wxString all = window.MessagesText();
        // Checks both directions: the warning with the sent text is present when the window stayed
        // open, and absent when it closed by itself. The messages can still be read here because
        // the window object outlives its run.
        EXPECT_EQ(c.staysOpen, all.Contains("[WARN]") && all.Contains(sent)) << all;
    }
}
