/*
 * Drives ReadSDCardData of a zemFlowComputer with fakes for the card manager, the tab pages and
 * the host, then checks what was created, with which arguments, and what was deleted in which
 * order. The fixture fills a set of factory functions, which a test may alter before it calls
 * Read, since Read is what installs the set. During the read the unit obtains a FakeManager from
 * the factory, and the host copies the manager's window slots just before running it. The fakes
 * append to one shared event list, so the order across objects can be compared as a whole.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "report/zemTabPageWnd.h"
#include "setup/zemLogBlock.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemRecordThreads.h"
#include "zemRunningCallback.h"
#include "zemTestSupport.h"
#include "zemWindowDoubles.h"

namespace
{
// What happened, in order, across the manager, its blocks and the host.
using Events = std::vector<std::string>;

// Logs its own destruction, which makes the deletion of the blocks visible next to that of the
// manager.
class CountedLogBlock : public zemLogBlock
{
public:
    explicit CountedLogBlock(Events& events) : zemLogBlock(nullptr), m_events(events) {}
    ~CountedLogBlock() override { m_events.push_back("block deleted"); }

private:
    Events& m_events;
};

// Stands in for the real job. Its destructor does not delete the blocks, so whoever runs the job
// has to delete them through GetLogBlocks while the manager still exists.
class FakeManager : public zemSDCardJob
{
public:
    FakeManager(const zemSDCardJobArgs& a, Events& events, const wxString& message)
        : args(a), m_events(events), m_message(message)
    {
        m_blocks = {new CountedLogBlock(events), new CountedLogBlock(events)};
    }
    ~FakeManager() override { m_events.push_back("manager deleted"); }
    // Returns the member itself, not a copy, so windows stored through the reference are what the
    // host later finds here.
    zemSDCardWindows& GetWindows() override { return m_windows; }
    wxString GetMessage() override { return m_message; }
    std::vector<zemLogBlock*>& GetLogBlocks() override { return m_blocks; }

    zemSDCardJobArgs args;
    bool cancels = false; // the user's Abort while it runs

protected:
    // The result is 0 with or without a cancel, so a cancelled run differs only by the call to
    // Cancel. "ran" is logged first and therefore appears in both cases.
    ExitCode Work() override
    {
        m_events.push_back("ran");
        if (cancels)
            Cancel();
        return 0;
    }

private:
    Events& m_events;
    wxString m_message;
    zemSDCardWindows m_windows;
    std::vector<zemLogBlock*> m_blocks;
};

// Host services that make plain windows as views and run the manager.
class ViewHost : public zemRunningCallback
{
public:
    struct View
    {
        wxString className;
        zemUnit* unit;
        int flags;
        wxWindow* window;
    };
    std::vector<View> views;
    wxWindow* parent = nullptr;
    std::function<void()> onRun;

    wxWindow* CreateView(wxString className, zemUnit* unit, int flags) override
    {
        // The new window is a child of the fixture's frame, which owns it. The pointer kept in
        // views dangles once the frame's children are destroyed.
        auto* window = new wxWindow(parent, wxID_ANY);
        views.push_back({className, unit, flags, window});
        return window;
    }
    bool RunWithProgress(wxWindow* p, wxString title, zemProgressThread* thread, int style) override
    {
        // The hook must come before the base call: the slots are filled by now and the manager is
        // still alive, while after the run it may be deleted at any time.
        if (onRun)
            onRun();
        return zemRunningCallback::RunWithProgress(p, title, thread, style);
    }
};

// Lets unique_ptr give the unit up through Release instead of delete.
struct UnitDeleter
{
    void operator()(zemFlowComputer* u) const { u->Release(); }
};

class SDCardReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "sd");
        host.parent = frame;
        unit.reset(new zemFlowComputer());
        // The message is read when the factory is called, so a test can set it after SetUp. The
        // slots are copied by value because the manager is gone when Read returns.
        windows.sdCardManager = [this](const zemSDCardJobArgs& args) -> zemSDCardJob* {
            manager = new FakeManager(args, events, message);
            host.onRun = [this] { slots = manager->GetWindows(); };
            return manager;
        };
        // Builds one factory per kind of page. The parent passed in is only recorded; the page
        // itself is built on the frame.
        auto page = [this](const char* kind) {
            return [this, kind](zemFlowComputer* u, wxWindow* parent, int source) -> zemTabPageWnd* {
                pages.push_back({kind, u, parent, source});
                return new zemFakePage(frame, true, nullptr);
            };
        };
        windows.auditLog = page("audit");
        windows.powerLog = page("power");
    }
    void TearDown() override
    {
        // The factories capture this fixture, so they are uninstalled before the unit and the
        // frame go. The frame is still null if SetUp stopped early.
        installed.reset();
        unit.reset();
        if (frame)
            frame->Destroy();
    }

    bool Read(bool audit, bool power, bool logData, bool rwBuffers, bool alarmDetails)
    {
        // A single reset(new ...) would construct the new set first and destroy the old one
        // afterwards, and that destructor would clear what had just been installed.
        installed.reset(); // clears the set: before the new one goes in
        installed.reset(new zemScopedFlowComputerWindows(windows));
        return unit->ReadSDCardData(nullptr, zemVersionNumber(0x00090003), false, true, "out.T36_SDBK", "in.T36_SDBK",
                                    true, audit, power, logData, rwBuffers, alarmDetails, views);
    }

    struct Page
    {
        std::string kind;
        zemFlowComputer* unit;
        wxWindow* parent;
        int source;
    };
    ViewHost host;
    // Declared after host, so it is destroyed first and never outlives the object it points to.
    zemScopedMainCallback scoped{&host};
    zemMessageRecorder boxes;
    wxFrame* frame = nullptr;
    std::unique_ptr<zemFlowComputer, UnitDeleter> unit;
    zemFlowComputerWindows windows;
    std::unique_ptr<zemScopedFlowComputerWindows> installed;
    // Valid only while a read is running.
    FakeManager* manager = nullptr; // deleted by the unit
    zemSDCardWindows slots;         // as the manager saw them when it ran
    std::vector<Page> pages;
    std::vector<zemTabPageWnd*> views;
    Events events;
    wxString message;
};

// Counts the non-null entries in [begin, end): a window, a null and a window give 2.
size_t Filled(const wxWindow* const* begin, const wxWindow* const* end)
{
    size_t n = 0;
    for (auto it = begin; it != end; ++it)
        n += *it != nullptr;
    return n;
}
} // namespace

TEST_F(SDCardReadTest, Slots_HoldTheWindowsOfTheKindsAskedFor)
{
    // Each flag string is read by position. "00001" asks for alarm details alone and expects 10
    // views; "11000" expects none, because the audit and power pages come from their own factories
    // and not from CreateView.
    struct Case
    {
        const char* flags; // audit, power, log data, R/W buffers, alarm details
        size_t dataLogs, rwBuffers, alarmDetails;
    } cases[] = {
        {"00001", 0, 0, 10}, {"11000", 0, 0, 0},    {"00100", 60, 0, 0},
        {"00010", 0, 40, 0}, {"11111", 60, 40, 10}, {"00000", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        const std::string f = c.flags;
        // All cases share one fixture, so results of the previous pass are dropped first.
        // Otherwise old slots could satisfy the checks.
        host.views.clear();
        pages.clear();
        slots = zemSDCardWindows();
        ASSERT_TRUE(Read(f[0] == '1', f[1] == '1', f[2] == '1', f[3] == '1', f[4] == '1')) << f;
        EXPECT_EQ(f[0] == '1', slots.auditLog != nullptr) << f;
        EXPECT_EQ(f[1] == '1', slots.powerLog != nullptr) << f;
        EXPECT_EQ(c.dataLogs, Filled(slots.dataLogs.data(), slots.dataLogs.data() + slots.dataLogs.size())) << f;
        EXPECT_EQ(c.rwBuffers, Filled(slots.rwBuffers.data(), slots.rwBuffers.data() + slots.rwBuffers.size())) << f;
        EXPECT_EQ(c.alarmDetails,
                  Filled(slots.alarmDetails.data(), slots.alarmDetails.data() + slots.alarmDetails.size()))
            << f;
        // Stops here on a mismatch, since the loops below index views by these counts.
        ASSERT_EQ(c.dataLogs + c.rwBuffers + c.alarmDetails, host.views.size()) << f;
        // Each slot holds the view made for its kind, with that kind's arguments.
        size_t v = 0;
        for (size_t i = 0; i < c.dataLogs; ++i, ++v)
        {
            EXPECT_EQ("zemLogDataView", host.views[v].className);
            EXPECT_EQ(nullptr, host.views[v].unit);
            EXPECT_EQ(3, host.views[v].flags);
            EXPECT_EQ(host.views[v].window, slots.dataLogs[i]);
        }
        // v carries on from the loop above, which also fixes the creation order: for "11111" the
        // data logs are views 0 to 59, the buffers 60 to 99 and the alarm details 100 to 109.
        for (size_t i = 0; i < c.rwBuffers; ++i, ++v)
        {
            EXPECT_EQ("zemRWBufferView", host.views[v].className);
            EXPECT_EQ(static_cast<zemUnit*>(unit.get()), host.views[v].unit);
            EXPECT_EQ(3, host.views[v].flags);
            EXPECT_EQ(host.views[v].window, slots.rwBuffers[i]);
        }
        // These share their class name with the data logs; the flags value, 1 instead of 3, tells
        // them apart.
        for (size_t i = 0; i < c.alarmDetails; ++i, ++v)
        {
            EXPECT_EQ("zemLogDataView", host.views[v].className);
            EXPECT_EQ(nullptr, host.views[v].unit);
            EXPECT_EQ(1, host.views[v].flags);
            EXPECT_EQ(host.views[v].window, slots.alarmDetails[i]);
        }
        for (const Page& p : pages)
        {
            EXPECT_EQ(unit.get(), p.unit);
            // Without a focused window the top window holds them until they are handed over.
            wxWindow* focus = wxWindow::FindFocus();
            // Focus depends on the desktop the test runs on, so the expected parent is worked out
            // here instead of being fixed.
            EXPECT_EQ(focus ? focus : wxTheApp->GetTopWindow(), p.parent);
            EXPECT_NE(nullptr, p.parent);
            EXPECT_EQ(1, p.source) << "the pages take their data from the card";
        }
        // Removes this pass's windows so they do not pile up on the frame over the cases.
        frame->DestroyChildren();
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SDCardReadTest, Run_ShowsTheMessageAndDeletesBlocksThenManager)
{
    message = "2 logs were read.";
    ASSERT_TRUE(Read(false, false, false, false, true));
    ASSERT_EQ(1u, host.titles.size());
    EXPECT_EQ("Reading SD Card...", host.titles[0]);
    EXPECT_EQ(kRecordProgressStyle, host.styles[0]);
    EXPECT_EQ(zemVersionNumber(0x00090003).GetValue(), unit->GetVersion().GetValue()) << "the card's firmware";
    // Both blocks must go before the manager, whose list still points to them.
    EXPECT_EQ((Events{"ran", "block deleted", "block deleted", "manager deleted"}), events);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(message, boxes.Boxes()[0].message);
}

// A cancel has one outcome: the read counts as not done (the host opens no
// view and keeps its options), and the manager's message is not shown.
TEST_F(SDCardReadTest, Run_AfterACancelIsNoReadAndShowsNothing)
{
    message = "SD Card data read completed.";
    // Replaces the fixture's factory before Read installs the set. The message is not empty, so
    // the missing box can only be due to the cancel.
    windows.sdCardManager = [this](const zemSDCardJobArgs& args) -> zemSDCardJob* {
        manager = new FakeManager(args, events, message);
        manager->cancels = true;
        return manager;
    };
    EXPECT_FALSE(Read(true, false, true, false, false));
    // The streamed text is evaluated only on failure, when there is a first box to index.
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].message;
    EXPECT_EQ((Events{"ran", "block deleted", "block deleted", "manager deleted"}), events);
}

TEST_F(SDCardReadTest, Manager_IsMadeWithTheRequest)
{
    // Keeps a copy of the request, because the manager that received it is deleted before the
    // checks run.
    zemSDCardJobArgs seen;
    windows.sdCardManager = [&](const zemSDCardJobArgs& args) -> zemSDCardJob* {
        seen = args;
        return new FakeManager(args, events, wxString());
    };
    ASSERT_TRUE(Read(false, false, false, false, false));
    EXPECT_EQ(nullptr, seen.drive);
    EXPECT_EQ(0x00090003u, seen.firmware.GetValue());
    EXPECT_TRUE(seen.saveBackup);
    // The two file names differ, so swapping the backup to write with the one to read would show.
    EXPECT_EQ("out.T36_SDBK", seen.backupToWrite);
    EXPECT_TRUE(seen.fromBackupFile) << "not from a card";
    EXPECT_EQ("in.T36_SDBK", seen.backupToRead);
    EXPECT_TRUE(seen.referenceSetup);
    EXPECT_EQ(unit.get(), seen.unit);
    // The request carries the address of the caller's own vector, not a copy of it.
    EXPECT_EQ(&views, seen.views);
    EXPECT_TRUE(boxes.Boxes().empty()) << "no message, no box";
}

TEST_F(SDCardReadTest, WithoutTheManager_NothingIsPrepared)
{
    windows.sdCardManager = nullptr;
    // Every kind is asked for, so the empty lists below prove that the read gave up before making
    // any window.
    EXPECT_FALSE(Read(true, true, true, true, true));
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(host.views.empty());
    EXPECT_TRUE(host.titles.empty());
    // The version is still 0, whereas a completed read sets it to the firmware passed in.
    EXPECT_EQ(0u, unit->GetVersion().GetValue());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("This function is not available in this version.", boxes.Boxes()[0].message);
}
