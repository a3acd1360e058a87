// The window work of an SD-card read on real windows: which prepared view
// gets its label and data, which joins the host's list, which is destroyed.
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "common/logs/CLog.h"
#include "common/plugin/zemRWBuffer.h"
#include "report/zemTabPageWnd.h"
#include "ui/zemSDCardViews.h"
#include "unit/zemAuditRecord.h"
#include "views/zemLogDataViewInterface.h"
#include "views/zemRWBufferViewInterface.h"
#include "zemTestSupport.h"

namespace
{
// The windows destroyed so far, by name.
using Gone = std::multiset<wxString>;

// A tab page that notes its own destruction.
class NamedPage : public zemTabPageWnd
{
public:
    // The name is set on the window itself, so the destructor can still read it: the wxWindow base
    // outlives the derived parts during destruction.
    NamedPage(wxWindow* parent, const wxString& name, Gone& gone) : zemTabPageWnd(nullptr, parent), m_gone(gone)
    {
        SetName(name);
    }
    ~NamedPage() override { m_gone.insert(GetName()); }

private:
    // A reference to the fixture's set, which therefore has to outlive each page.
    Gone& m_gone;
};

class RecordsPage : public NamedPage, public zemAuditRecordView
{
public:
    using NamedPage::NamedPage;
    // Moving takes the records out of the caller's list, which the test then expects to find
    // empty.
    void ShowRecords(zemAuditLogRecords&& records) override { shown = std::move(records); }
    zemAuditLogRecords shown;
};

// A log view that keeps the log it is given, or refuses it (and releases it, as views do).
class LogPage : public NamedPage, public zemLogDataViewInterface
{
public:
    LogPage(wxWindow* parent, const wxString& name, Gone& gone, bool takes = true)
        : NamedPage(parent, name, gone), m_takes(takes)
    {
    }
    // The page holds the reference it was given with the log and gives it up here. A refused log
    // never reaches this member, so it is not released twice.
    ~LogPage() override
    {
        if (log)
            log->Release();
    }
    // The log is consumed either way: kept for the destructor to release, or released at once when
    // refused. The caller must not use or release it after this call, whatever the result.
    bool SetLog(zemLog* given) override
    {
        if (!m_takes)
        {
            given->Release();
            return false;
        }
        log = given;
        return true;
    }
    zemLog* log = nullptr;

private:
    bool m_takes;
};

class BufferPage : public NamedPage, public zemRWBufferViewInterface
{
public:
    using NamedPage::NamedPage;
    bool SetBuffer(zemRWBuffer* given) override
    {
        // The page becomes the owner and deletes the buffer when it is destroyed.
        buffer.reset(given);
        return true;
    }
    std::unique_ptr<zemRWBuffer> buffer;
};

// A log view that is no tab page: it takes the log, but cannot join the list.
class PlainLogView : public wxWindow, public zemLogDataViewInterface
{
public:
    // Having no NamedPage base, this view sets its name and records its own end, so that the test
    // can still see it being destroyed.
    PlainLogView(wxWindow* parent, Gone& gone) : wxWindow(parent, wxID_ANY), m_gone(gone) { SetName("plain"); }
    ~PlainLogView() override
    {
        if (log)
            log->Release();
        m_gone.insert(GetName());
    }
    bool SetLog(zemLog* given) override
    {
        log = given;
        return true;
    }
    zemLog* log = nullptr;

private:
    Gone& m_gone;
};

// The records are held by unique_ptr, so the list can be moved but not copied. Their contents do
// not matter here, only that there are two.
zemAuditLogRecords TwoRecords()
{
    zemAuditLogRecords records;
    records.push_back(std::make_unique<zemAuditRecord>());
    records.push_back(std::make_unique<zemAuditRecord>());
    return records;
}

class zemSDCardViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "card");
    }
    void TearDown() override
    {
        // The pages note their end in this fixture: none may outlive it.
        if (frame)
        {
            frame->DestroyChildren();
            frame->Destroy();
        }
    }
    // Counts the slots that still hold a window, over both single slots and the three arrays. Zero
    // after a call means that no pointer to a shown or destroyed window is left behind.
    static size_t Filled(const zemSDCardWindows& w)
    {
        size_t n = (w.auditLog != nullptr) + (w.powerLog != nullptr);
        for (wxWindow* view : w.dataLogs)
            n += view != nullptr;
        for (wxWindow* view : w.rwBuffers)
            n += view != nullptr;
        for (wxWindow* view : w.alarmDetails)
            n += view != nullptr;
        return n;
    }

    wxFrame* frame = nullptr;
    Gone gone;
    zemSDCardViewsOfPlugin views;
};
} // namespace

TEST_F(zemSDCardViewsTest, HandOver_ALogWindowTakesItsRecordsOnlyWhenItHasSomeAndAListToJoin)
{
    struct Case
    {
        const char* name;
        bool withRecords;
        bool withList;
        bool shows;
    };
    // Records and list are each taken away in turn, so either one missing must be enough to have
    // the window destroyed.
    const Case cases[] = {
        {"records and a list", true, true, true},
        {"no records", false, true, false},
        {"no list", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gone.clear();
        zemSDCardWindows windows;
        auto* audit = new RecordsPage(frame, "audit", gone);
        windows.auditLog = audit;
        windows.powerLog = new RecordsPage(frame, "power", gone);
        zemAuditLogRecords auditRecords = c.withRecords ? TwoRecords() : zemAuditLogRecords();
        // Left empty in all three cases, so the power log's window must go each time, even when
        // the audit log's window is shown beside it.
        zemAuditLogRecords powerRecords;
        zemSDCardViewData data;
        data.auditLog = {"Audit Log", &auditRecords};
        data.powerLog = {"Power Log", &powerRecords};
        std::vector<zemTabPageWnd*> shown;

        // A null pointer stands for a host without a list, which differs from an empty list that
        // can be joined.
        views.HandOver(windows, data, c.withList ? &shown : nullptr);

        EXPECT_EQ(0u, Filled(windows)) << "every slot emptied";
        EXPECT_EQ(1u, gone.count("power")) << "the power log had no records";
        if (c.shows)
        {
            EXPECT_EQ(std::vector<zemTabPageWnd*>{audit}, shown);
            EXPECT_EQ("Audit Log", audit->GetLabel());
            EXPECT_EQ(2u, audit->shown.size());
            EXPECT_TRUE(auditRecords.empty()) << "the window's own from then on";
            EXPECT_EQ(0u, gone.count("audit"));
            // A page that joined the list is no longer in a slot, so the test destroys it itself
            // before the next case builds new windows on the same frame.
            audit->Destroy();
        }
        else
        {
            EXPECT_TRUE(shown.empty());
            // The window has been destroyed at this point, so only its name is looked up and the
            // audit pointer is not touched.
            EXPECT_EQ(1u, gone.count("audit"));
            EXPECT_EQ(c.withRecords ? 2u : 0u, auditRecords.size()) << "what no view takes stays";
        }
    }
}

TEST_F(zemSDCardViewsTest, HandOver_AViewTakesItsDataAndJoinsTheListOnlyWhenItShowsIt)
{
    zemSDCardWindows windows;
    auto* shows = new LogPage(frame, "shows", gone);
    auto* refuses = new LogPage(frame, "refuses", gone, false);
    auto* plain = new PlainLogView(frame, gone);
    auto* buffer = new BufferPage(frame, "buffer", gone);
    // Five outcomes are set up at once: slot 0 shows its log, slot 1 has a view but no data, slot
    // 2 refuses its log, buffer slot 3 shows its table, and alarm slot 9 takes a log but cannot
    // join the list.
    windows.dataLogs[0] = shows;
    windows.dataLogs[1] = new LogPage(frame, "nothing to show", gone);
    windows.dataLogs[2] = refuses;
    windows.rwBuffers[3] = buffer;
    windows.alarmDetails[9] = plain;

    zemLog* logs[] = {CLog::Create(0), CLog::Create(0), CLog::Create(0), CLog::Create(0)};
    zemLog* unprepared = logs[3]; // its slot has no view
    auto* table = new zemRWBuffer(3, "Flow table", 8, 1, 1, 8, 0);
    // The hand-over clears the pointer it is given, so table keeps the address for the later
    // comparison with what the page holds.
    zemRWBuffer* bufferKept = table;
    zemSDCardViewData data;
    data.dataLogs[0] = {"Log 0", &logs[0]};
    data.dataLogs[2] = {"Log 2", &logs[1]};
    data.dataLogs[5] = {"Log 5", &logs[3]};
    data.rwBuffers[3] = {"Flow table", &bufferKept};
    data.alarmDetails[9] = {"Alarm Details: (9)", &logs[2]};
    std::vector<zemTabPageWnd*> shown;

    views.HandOver(windows, data, &shown);

    EXPECT_EQ(0u, Filled(windows));
    // The data log comes before the buffer, and the plain view is missing although it took its
    // log.
    EXPECT_EQ((std::vector<zemTabPageWnd*>{shows, buffer}), shown) << "in slot order";
    EXPECT_EQ("Log 0", shows->GetLabel());
    EXPECT_NE(nullptr, shows->log);
    EXPECT_EQ("Flow table", buffer->GetLabel());
    EXPECT_EQ(table, buffer->buffer.get());
    // The set is sorted by name, so this checks which windows were destroyed and how often, not in
    // which order.
    EXPECT_EQ((Gone{"nothing to show", "plain", "refuses"}), gone)
        << "no data, a refused log, and a view that is no tab page";
    for (zemLog* taken : {logs[0], logs[1], logs[2]})
        EXPECT_EQ(nullptr, taken) << "a view that was given data took it, shown or not";
    EXPECT_EQ(nullptr, bufferKept);
    EXPECT_EQ(unprepared, logs[3]) << "without a view the data stays";
    // Nothing took this log, so its reference is still the test's to release.
    unprepared->Release();
    shows->Destroy();
    buffer->Destroy();
}

TEST_F(zemSDCardViewsTest, Close_DestroysEveryPreparedViewAndEmptiesTheSlots)
{
    zemSDCardWindows windows;
    // Plain pages without any data are enough, since closing needs only the windows. Each kind of
    // slot has one, and the array indexes differ, so that looking at the first slots alone would
    // leave windows behind.
    windows.auditLog = new NamedPage(frame, "audit", gone);
    windows.dataLogs[59] = new NamedPage(frame, "log", gone);
    windows.rwBuffers[0] = new NamedPage(frame, "buffer", gone);
    windows.alarmDetails[4] = new NamedPage(frame, "alarm", gone);

    views.Close(windows);

    EXPECT_EQ(0u, Filled(windows));
    EXPECT_EQ((Gone{"alarm", "audit", "buffer", "log"}), gone);
}
