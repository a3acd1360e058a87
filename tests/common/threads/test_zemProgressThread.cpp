#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/threads/zemProgressThread.h"
#include "common/threads/zemSentNote.h"
#include "zemAllocationWatch.h"

namespace
{
class Worker : public zemProgressThread
{
public:
    ExitCode Work() override { return nullptr; }
};

std::vector<std::pair<int, wxString>> Drain(zemProgressThread& t)
{
    std::vector<std::pair<int, wxString>> out;
    for (zemProgressMessage* m : t.TakeMessages())
    {
        out.emplace_back(m->type, m->text);
        delete m;
    }
    return out;
}
} // namespace

TEST(zemProgressThread, RangeKeepsOrResetsThePosition)
{
    Worker w;
    w.SetPos(7);
    w.SetRange(100, false);
    EXPECT_EQ(7u, w.GetPos());
    w.SetRange(100, true);
    EXPECT_EQ(0u, w.GetPos());
    w.AddPos(5);
    w.AddPos(-6);
    EXPECT_EQ(0xFFFFFFFFu, w.GetPos()); // 32-bit wrap-around
}

TEST(zemProgressThread, StatusLogsExactlyOneInfoMessageWhenAsked)
{
    Worker w;
    w.SetStatus("quiet", false);
    w.SetStatus("loud", true);
    const auto messages = Drain(w);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(ZEM_MSG_INFO, messages[0].first);
    EXPECT_EQ("loud", messages[0].second);
}

TEST(zemProgressThread, ErrorsKeepTheLastTextAndEveryMessage)
{
    Worker w;
    EXPECT_FALSE(w.HasError());
    EXPECT_EQ("", w.GetErrorText());
    w.SetError("first");
    w.SetError("second");
    EXPECT_TRUE(w.HasError());
    wxString copy = w.GetErrorText();
    EXPECT_EQ("second", copy);
    copy += " changed";
    EXPECT_EQ("second", w.GetErrorText());
    const auto messages = Drain(w);
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(std::make_pair(int(ZEM_MSG_ERR), wxString("first")), messages[0]);
    EXPECT_EQ(std::make_pair(int(ZEM_MSG_ERR), wxString("second")), messages[1]);
}

TEST(zemProgressThread, MessagesKeepOrderAndUnknownTypes)
{
    Worker w;
    w.AddMessage(9, "odd");
    w.AddMessage(ZEM_MSG_WARN, "warn");
    const auto messages = Drain(w);
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(9, messages[0].first);
    EXPECT_EQ("warn", messages[1].second);
    EXPECT_TRUE(Drain(w).empty());
}

TEST(zemProgressThread, CancelStaysAndAbortIsEnabledAtFirst)
{
    Worker w;
    EXPECT_TRUE(w.IsAbortEnabled());
    EXPECT_FALSE(w.IsCancelled());
    w.Cancel();
    w.EnableAbort(false);
    EXPECT_TRUE(w.IsCancelled());
    EXPECT_FALSE(w.IsAbortEnabled());
}

TEST(zemProgressThread, PendingMessagesAreFreedWithTheWorker)
{
    ZEM_REQUIRE_ALLOCATION_WATCH();
    // Messages no window took go with the worker. A forgotten list would
    // keep 100 texts of 1,000 characters on the heap; half of that is
    // room enough for what else a run may leave.
    const auto run = [] {
        auto* w = new Worker;
        for (int i = 0; i < 100; ++i)
            w->AddMessage(ZEM_MSG_INFO, wxString('x', 1000));
        delete w;
    };
    run(); // what the first run makes once stays
    EXPECT_LT(zemAllocationWatch::Kept(run), int64_t(100 * 1000 * sizeof(wchar_t) / 2));
}

TEST(zemProgressThread, AnExceptionEndsTheRunAsAFailureInsideTheThread)
{
    // Regression: std::bad_alloc left the worker, and with it the whole program.
    class Throwing : public zemProgressThread
    {
    public:
        explicit Throwing(int kind) : m_kind(kind) {}
        ExitCode Work() override
        {
            if (m_kind == 0)
                throw std::bad_alloc();
            if (m_kind == 1)
                throw std::runtime_error("disk on fire");
            throw 42;
        }

    private:
        int m_kind;
    };
    const char* const expected[] = {"Not enough memory to complete the operation.",
                                    "The operation failed: disk on fire", "The operation failed."};
    for (int kind = 0; kind < 3; ++kind)
    {
        Throwing worker(kind);
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Create());
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Run());
        worker.Wait();
        EXPECT_TRUE(worker.HasError());
        EXPECT_EQ(expected[kind], worker.GetErrorText());
        const auto messages = Drain(worker);
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ(ZEM_MSG_ERR, messages[0].first);
    }
}

// Regression: an Abort pressed after a worker had decided how its run ended
// (a block it handed to its caller, say) turned the run into a cancel that
// the worker never saw: the caller dropped what the worker had kept for it.
TEST(zemProgressThread, AnAbortAfterTheOutcomeIsSettledChangesNothing)
{
    class Settling : public zemProgressThread
    {
    public:
        explicit Settling(bool cancelFirst) : m_cancelFirst(cancelFirst) {}
        bool settledCancelled = false;
        ExitCode Work() override
        {
            if (m_cancelFirst)
                Cancel();
            settledCancelled = SettleCancel();
            Cancel(); // the user's Abort, too late
            return nullptr;
        }

    private:
        bool m_cancelFirst;
    };
    for (const bool cancelFirst : {false, true})
    {
        SCOPED_TRACE(cancelFirst ? "cancelled before" : "cancelled after");
        Settling worker(cancelFirst);
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Create());
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Run());
        worker.Wait();
        EXPECT_EQ(cancelFirst, worker.settledCancelled);
        EXPECT_EQ(cancelFirst, worker.IsCancelled()) << "the outcome stands";
        const auto messages = Drain(worker);
        EXPECT_EQ(cancelFirst ? 1u : 0u, messages.size()) << "\"Aborted!\" only for the run that was cancelled";
    }
}

// After a cancel that counts nothing the worker starts shows: its status,
// its messages and its moves of the gauge are dropped, and "Aborted!" is the
// one line, with the note of what went after it. A device command that fails
// on its own after the cancel makes the run a failure that keeps its text.
TEST(zemProgressThread, AfterACancelNoStepShowsButADeviceFailureStays)
{
    class Worker : public zemProgressThread
    {
    public:
        explicit Worker(const wxString& failure) : m_failure(failure) {}
        ExitCode Work() override
        {
            SetStatus("Sending data...", true);
            SetRange(100, true);
            SetPos(40);
            NoteSent("What went.");
            Cancel(); // the user's Abort
            SetError(m_failure);
            SetStatus("Waiting for write to complete...", true);
            AddMessage(ZEM_MSG_INFO, "Modules activate failed!");
            SetRange(7, true);
            AddPos(3);
            return nullptr;
        }

    private:
        wxString m_failure;
    };
    const struct
    {
        const char* name;
        const char* failure;
        std::vector<std::pair<int, wxString>> lines;
        bool failed;
    } cases[] = {
        {"cancelled",
         "Aborted!",
         {{ZEM_MSG_INFO, "Sending data..."}, {ZEM_MSG_INFO, "Aborted!"}, {ZEM_MSG_WARN, "What went."}},
         false},
        {"a step's own text",
         "Error waiting for write to complete (status 7)",
         {{ZEM_MSG_INFO, "Sending data..."}, {ZEM_MSG_INFO, "Aborted!"}, {ZEM_MSG_WARN, "What went."}},
         false},
        {"the unit lost",
         "(zemNetworkComms::QueryStatus[Ctrl-R]) Error: Input/Output error",
         {{ZEM_MSG_INFO, "Sending data..."},
          {ZEM_MSG_ERR, "(zemNetworkComms::QueryStatus[Ctrl-R]) Error: Input/Output error"},
          {ZEM_MSG_INFO, "Waiting for write to complete..."},
          {ZEM_MSG_INFO, "Modules activate failed!"},
          {ZEM_MSG_WARN, "What went."}},
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Worker worker(c.failure);
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Create());
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Run());
        worker.Wait();
        EXPECT_EQ(c.lines, Drain(worker));
        EXPECT_EQ(c.failed, worker.HasError());
        if (!c.failed)
            EXPECT_EQ(40u, worker.GetPos()) << "the gauge stays where the run stopped";
    }
}

// Regression: a run that failed on its own after a changing command had gone
// ended with its failure alone; only an Abort told the note of what went.
// Every way a run ends, with and without a note: the note comes last after a
// cancel or a failure, worded for which, and never after a run that ended well.
TEST(zemProgressThread, TheEndTellsWhatWentAfterACancelOrAFailureWordedForWhich)
{
    enum Ending
    {
        WELL,
        CANCELLED,
        FAILED,
        FAILED_THEN_CANCELLED,
        LOST_AFTER_THE_CANCEL, // a device command failing on its own after it
        PUT_BACK,              // failed, but the unit was put back as it was
    };
    class Worker : public zemProgressThread
    {
    public:
        Worker(Ending ending, const wxString& note) : m_ending(ending), m_note(note) {}
        ExitCode Work() override
        {
            if (!m_note.empty())
                NoteSent(m_note);
            switch (m_ending)
            {
            case WELL:
                break;
            case CANCELLED:
                Cancel();
                SetError("Aborted!");
                break;
            case FAILED:
                SetError("Error copying buffer!");
                break;
            case FAILED_THEN_CANCELLED:
                SetError("Error copying buffer!");
                Cancel();
                break;
            case LOST_AFTER_THE_CANCEL:
                Cancel();
                SetError("(zemNetworkComms::QueryStatus[Ctrl-R]) Error: Input/Output error");
                break;
            case PUT_BACK:
                NoteSent(wxString());
                SetError("Error copying buffer!");
                break;
            }
            return nullptr;
        }

    private:
        Ending m_ending;
        wxString m_note;
    };
    const wxString twoParts = zemSentNote("The setup was sent to the unit", "the unit may store it.");
    const wxString aborted = "The setup was sent to the unit before the abort, and the unit may store it.";
    const wxString failed = "The setup was sent to the unit before the failure, and the unit may store it.";
    const struct
    {
        const char* name;
        Ending ending;
        wxString note, told; // told: the last line, a warning; empty: no note told
    } cases[] = {
        {"ended well", WELL, twoParts, ""},
        {"cancelled", CANCELLED, twoParts, aborted},
        {"failed", FAILED, twoParts, failed},
        {"failed, then cancelled", FAILED_THEN_CANCELLED, twoParts, failed},
        {"lost after the cancel", LOST_AFTER_THE_CANCEL, twoParts, failed},
        {"failed, the unit put back", PUT_BACK, twoParts, ""},
        {"failed without a note", FAILED, "", ""},
        // A note of one piece reads the same either way.
        {"failed, a note of one piece", FAILED, "The calibration data were sent: the unit may hold them.",
         "The calibration data were sent: the unit may hold them."},
        {"cancelled, a note of one piece", CANCELLED, "The calibration data were sent: the unit may hold them.",
         "The calibration data were sent: the unit may hold them."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Worker worker(c.ending, c.note);
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Create());
        ASSERT_EQ(wxTHREAD_NO_ERROR, worker.Run());
        worker.Wait();
        const auto lines = Drain(worker);
        int warnings = 0;
        for (const auto& line : lines)
            warnings += line.first == ZEM_MSG_WARN;
        EXPECT_EQ(c.told.empty() ? 0 : 1, warnings);
        if (!c.told.empty())
        {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(std::make_pair(int(ZEM_MSG_WARN), c.told), lines.back());
        }
    }
}

// The parts of a note never split on a mark a name brings along.
TEST(zemSentNote, APartHoldingTheMarkBetweenThePartsStaysWhole)
{
    const wxString named = wxString("Batches") + wxUniChar(0x1F) + "7";
    EXPECT_EQ(
        "R/W buffer Batches 7 was sent to the unit before the failure, and the unit may hold it: Batches 7",
        zemSentNoteTold(zemSentNote("R/W buffer " + named + " was sent to the unit", "the unit may hold it: " + named),
                        true));
}
