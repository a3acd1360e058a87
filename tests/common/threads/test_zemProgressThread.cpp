#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/threads/zemProgressThread.h"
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
