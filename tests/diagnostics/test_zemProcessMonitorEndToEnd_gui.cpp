// The real program profiles the simulated unit through its Process Monitor tool.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include "diagnostics/zemProcessMonGraph.h"
#include "diagnostics/zemProcessMonitorWnd.h"
#include "zemProgramFixture.h"

namespace
{
constexpr uint32_t BLOCK = 0x20000000;
constexpr uint32_t CAPACITY = 262144;

class zemProcessMonitorEndToEnd : public zemProgramEndToEnd
{
protected:
    // The unit window's Process Monitor tab, opened through its tool button.
    wxWindow* OpenMonitor()
    {
        zemConnectedDialog* window = StartAndConnect();
        if (!window)
            return nullptr;
        sim.SetNextAddress(BLOCK); // the unit's blocks from here on
        auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
        if (!menu)
            return nullptr;
        for (wxWindow* entry : menu->GetColumn())
            if (entry && static_cast<wxButton*>(entry)->GetLabel() == "Process Monitor")
            {
                wxCommandEvent click(wxEVT_BUTTON, entry->GetId());
                click.SetEventObject(entry);
                entry->GetEventHandler()->ProcessEvent(click);
            }
        wxTheApp->ProcessIdle();
        for (zemTabPageRecord* record : window->GetRecords())
            if (record->page && record->page->FindWindow(6000) && record->page->FindWindow(6005 - 1))
                return record->page;
        return nullptr;
    }
    static wxString Status(wxWindow* page)
    {
        for (wxWindow* child : page->GetChildren())
            if (auto* label = dynamic_cast<wxStaticText*>(child))
                return label->GetLabel();
        return "?";
    }
    void PrepareUnit()
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        // Two threads of 8-character names at most.
        sim.GetState().threadTable = {2, 1, 'm', 'a', 'i', 'n', 0, 0, 0, 0, 2, 'R', 'T', ' ', 'c', 'l', 'o', 'c', 'k'};
        sim.GetState().procMonCapacity = CAPACITY;
    }
    // Samples as the unit writes them: newest at the lowest element.
    void Record(const std::vector<std::array<uint8_t, 4>>& oldestFirst)
    {
        std::vector<uint8_t> bytes;
        for (size_t i = oldestFirst.size(); i-- > 0;)
            bytes.insert(bytes.end(), oldestFirst[i].begin(), oldestFirst[i].end());
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.SetBlockData(BLOCK, (CAPACITY - uint32_t(oldestFirst.size())) * 4, bytes);
        sim.GetState().procMonInfo[0] = uint32_t(oldestFirst.size());
        sim.GetState().procMonInfo[1] = CAPACITY - uint32_t(oldestFirst.size());
    }
    std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        for (const auto& request : sim.Requests())
            codes.emplace_back(request.begin(), request.begin() + 2);
        return codes;
    }
};
} // namespace

TEST_F(zemProcessMonitorEndToEnd, StartTickFinish_CapturesTheUnitsRecordingAndFreesItsBlock)
{
    PrepareUnit();
    wxWindow* page = OpenMonitor();
    ASSERT_NE(nullptr, page) << (answers.messagesShown.empty() ? "" : answers.messagesShown[0].utf8_string());
    EXPECT_TRUE(page->FindWindow(6000)->IsEnabled());
    EXPECT_FALSE(page->FindWindow(6001)->IsEnabled());

    Press(page, 6000);
    ASSERT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0];
    EXPECT_FALSE(page->FindWindow(6000)->IsEnabled());
    EXPECT_TRUE(page->FindWindow(6001)->IsEnabled());
    EXPECT_TRUE(sim.HasBlock(BLOCK));
    // One real tick of the 250 ms timer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Status(page).StartsWith("Profiling for") && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wxTheApp->Yield(true);
    }
    EXPECT_TRUE(Status(page).StartsWith("Profiling for ")) << Status(page);

    // main runs, RT clock runs, thread 7 (not in the table) marks; a cycle.
    Record({{0xC1, 0, 0x10, 0x00},
            {0x41, 0, 0x10, 0x10},
            {0x07, 5, 0x10, 0x20},
            {0x81, 0, 0x10, 0x30},
            {0x42, 0, 0x10, 0x40},
            {0x82, 0, 0x10, 0x50}});
    sim.ClearRequests();
    Press(page, 6001);
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0];
    EXPECT_TRUE(Status(page).StartsWith("Captured ") && Status(page).EndsWith("s of data")) << Status(page);
    EXPECT_TRUE(page->FindWindow(6000)->IsEnabled());
    EXPECT_FALSE(page->FindWindow(6001)->IsEnabled());
    const std::vector<std::string> codes = Codes();
    EXPECT_EQ("PF", codes.front());
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), "PI"));
    EXPECT_FALSE(sim.HasBlock(BLOCK)) << "the unit's block is freed";
    // The zoom buttons work on what was captured.
    Press(page, 6002);
    Press(page, 6002);
    Press(page, 6004);
}

TEST_F(zemProcessMonitorEndToEnd, StartFinish_ShowsWhatTheUnitsOwnProfilerRecorded)
{
    // The unit records into the block itself: 10 ms periods in which main and
    // RT clock run in turn, a cycle each second, a mark of main each 0.5 s.
    // Long enough, the ring wraps and only its newest samples are kept.
    PrepareUnit();
    struct Case
    {
        uint32_t ticks;
        bool wraps;
    } cases[] = {{187500, false}, {50000000, true}}; // 3 s; 800 s
    wxWindow* page = OpenMonitor();
    ASSERT_NE(nullptr, page);
    auto* monitor = dynamic_cast<zemProcessMonitorWnd*>(page);
    ASSERT_NE(nullptr, monitor);
    for (const Case& c : cases)
    {
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            sim.GetState().profiler = true;
            sim.GetState().profilerTicks = c.ticks;
        }
        answers.messagesShown.clear();
        sim.SetNextAddress(BLOCK);
        Press(page, 6000);
        Press(page, 6001);
        ASSERT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0] << " " << c.ticks;
        EXPECT_FALSE(sim.HasBlock(BLOCK));

        const zemProcessRecording& r = monitor->GetGraph()->GetRecording();
        ASSERT_EQ(2u, r.GetThreads().size());
        EXPECT_EQ("RT clock", r.GetThreads()[0]->name);
        EXPECT_EQ("main", r.GetThreads()[1]->name);
        // Every sample read back lands in time order: each period a whole
        // box, at most the oldest one of a lane cut by the wrap.
        size_t samples = r.GetCycles().size(), cut = 0;
        for (const auto& thread : r.GetThreads())
            for (const auto& a : thread->activities)
            {
                samples += (a->start != zemProcessTimeUnset) + (a->end != zemProcessTimeUnset) + a->markers.size();
                cut += a->start == zemProcessTimeUnset || a->end == zemProcessTimeUnset || a->end < a->start;
            }
        EXPECT_LE(cut, 2u) << c.ticks;
        const double seconds = r.GetLatestTime() * zemProcessMsPerTick / 1000;
        if (!c.wraps)
        {
            EXPECT_EQ(4u * 300 + 3 + 6, samples);
            EXPECT_EQ(300u, r.GetThreads()[1]->activities.size());
            EXPECT_NEAR(3.0, seconds, 0.01);
            ASSERT_EQ(3u, r.GetCycles().size());
            // Each mark after the first carries the length of the cycle before it.
            EXPECT_EQ("", zemProcessRecording::CycleLabel(*r.GetCycles()[0]));
            EXPECT_EQ("1.00s", zemProcessRecording::CycleLabel(*r.GetCycles()[1]));
            EXPECT_EQ("1.00s", zemProcessRecording::CycleLabel(*r.GetCycles()[2]));
        }
        else
        {
            EXPECT_EQ(CAPACITY, samples);
            // The kept part spans what the ring holds, with a cycle a second.
            EXPECT_NEAR(seconds, double(r.GetCycles().size()), 1.5);
            EXPECT_GT(seconds, 600);
        }
    }
}

TEST_F(zemProcessMonitorEndToEnd, Finish_UnsoundFiguresOrUnreadableRingTellTheUser)
{
    PrepareUnit();
    wxWindow* page = OpenMonitor();
    ASSERT_NE(nullptr, page);
    struct Case
    {
        uint32_t count, index;
        bool readFails;
        const char* message;
    } cases[] = {
        {CAPACITY + 1, 0, false, "Unable to read process information!"},    // count above capacity
        {CAPACITY, CAPACITY, false, "Unable to read process information!"}, // index at capacity
        {3, 5, true, "Unable to read process data!"},
    };
    for (const auto& c : cases)
    {
        answers.messagesShown.clear();
        sim.SetNextAddress(BLOCK);
        Press(page, 6000);
        ASSERT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0];
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            sim.GetState().procMonInfo[0] = c.count;
            sim.GetState().procMonInfo[1] = c.index;
        }
        if (c.readFails)
            sim.InjectFault({"MR", zemSimUnit::FaultKind::ErrorByte, 1, -1});
        Press(page, 6001);
        sim.ClearFaults();
        EXPECT_EQ(std::vector<wxString>{c.message}, answers.messagesShown) << c.count;
        EXPECT_FALSE(sim.HasBlock(BLOCK)) << c.count;
        EXPECT_TRUE(page->FindWindow(6000)->IsEnabled());
    }
}
