/*
 * Drives the process monitor window against a simulated unit and checks the lanes, messages and
 * block state that a recording leaves behind. A test describes the unit's ring with Ring; Capture
 * then presses Start, writes the ring into the block the unit has just handed out, and presses
 * Finish. Results are read back from the window's graph, and message boxes from the record
 * fixture. Ring has to come before Capture, because its bytes wait in a buffer until a block
 * exists. Forget marks the boxes seen so far, so a loop can judge one capture at a time.
 */
#include <array>
#include <memory>

#include <wx/frame.h>
#include <wx/stattext.h>

#include "diagnostics/zemProcessMonGraph.h"
#include "diagnostics/zemProcessMonitorWnd.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerCreator.h"
#include "zemRecordFixture.h"

namespace
{
constexpr uint32_t BLOCK = 0x30000000;
using Wnd = zemProcessMonitorWnd;
using Sample = std::array<uint8_t, 4>;

class zemProcessMonitorWndTest : public zemRecordFixture
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemRecordFixture::SetUp();
        fc.reset(zemSimConnectedUnit<zemFlowComputer>(creator, channel, server.Port()));
        frame = new wxFrame(nullptr, wxID_ANY, "monitor", wxDefaultPosition, wxSize(1000, 700));
        wnd = new Wnd(fc.get(), frame);
        wnd->Show();
        frame->Show();
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        // Entry 255 has no lane slot and is dropped.
        sim.GetState().threadTable = {3,   1,   'm', 'a', 'i', 'n', 0,   0,   0,   0, 2, 'R', 'T', ' ',
                                      'c', 'l', 'o', 'c', 'k', 255, 'b', 'i', 'g', 0, 0, 0,   0,   0};
        sim.SetNextAddress(BLOCK);
    }
    void TearDown() override
    {
        if (frame)
        {
            // wxWidgets deletes a destroyed frame later, in idle time, so the children go now,
            // while the flow computer the monitor points to is still alive.
            frame->DestroyChildren();
            frame->Destroy();
        }
    }
    void Click(int id)
    {
        // The event goes straight to the monitor and is handled before Click returns. The button's
        // enabled state plays no part, so tests check that separately.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(wnd->FindWindow(id));
        wnd->GetEventHandler()->ProcessEvent(click);
    }
    // A ring of `capacity` elements as the unit leaves it.
    void Ring(uint32_t capacity, uint32_t count, uint32_t index, const std::vector<Sample>& elements)
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().procMonCapacity = capacity;
        sim.GetState().procMonInfo[0] = count;
        sim.GetState().procMonInfo[1] = index;
        pending.clear();
        for (const Sample& s : elements)
            pending.insert(pending.end(), s.begin(), s.end());
    }
    std::vector<uint8_t> pending; // the ring, written once the unit records
    bool failRead = false;        // the ring's read gets an error byte
    std::vector<wxString> Lanes() const
    {
        std::vector<wxString> names;
        for (const auto& t : wnd->GetGraph()->GetRecording().GetThreads())
            names.push_back(t->name);
        return names;
    }
    // The boxes since the last Forget.
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> texts;
        const auto all = boxes.Boxes();
        for (size_t i = seen; i < all.size(); ++i)
            texts.push_back(all[i].message);
        return texts;
    }
    void Forget() { seen = boxes.Boxes().size(); }
    size_t seen = 0;
    void Capture()
    {
        sim.SetNextAddress(BLOCK);
        Click(Wnd::ID_START);
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            // Start creates the block and Finish reads it, so the ring has to go in between the
            // two clicks.
            sim.SetBlockData(BLOCK, 0, pending);
        }
        if (failRead)
            sim.InjectFault({"MR", zemSimUnit::FaultKind::ErrorByte, 1, -1});
        Click(Wnd::ID_FINISH);
        sim.ClearFaults();
    }

    zemFlowComputerCreator creator;
    std::unique_ptr<zemNetworkComms> channel;
    // The deleter calls Release instead of delete. Declared after creator and channel, the unit is
    // let go before them.
    std::unique_ptr<zemFlowComputer, void (*)(zemFlowComputer*)> fc{nullptr, [](zemFlowComputer* u) { u->Release(); }};
    wxFrame* frame = nullptr;
    Wnd* wnd = nullptr;
};

// start (1), stop (2) or marker (0) of a thread at a stamp.
Sample S(int kind, int thread, int stamp, int value = 0)
{
    // The top two bits hold the kind, the low six the thread, and the stamp is stored high byte
    // first: S(2, 1, 700) gives 0x81, 0, 0x02, 0xBC.
    return {uint8_t(kind << 6 | thread), uint8_t(value), uint8_t(stamp >> 8), uint8_t(stamp)};
}
} // namespace

TEST_F(zemProcessMonitorWndTest, Finish_WrappedRingReachesTheGraphInTimeOrder)
{
    EXPECT_EQ(10u, Lanes().size()) << "the built-in recording first";
    // Capacity 8, wrapped, newest at 3: time order is elements 2, 1, 0, 7, 6, 5, 4, 3.
    std::vector<Sample> ring(8);
    const int order[] = {2, 1, 0, 7, 6, 5, 4, 3};
    const Sample timeOrder[] = {S(1, 1, 100),    S(2, 1, 200), S(1, 2, 300), S(2, 2, 400),
                                S(0, 7, 500, 9), S(1, 1, 600), S(2, 1, 700), S(3, 1, 800)};
    for (int i = 0; i < 8; ++i)
        ring[order[i]] = timeOrder[i];
    Ring(8, 8, 3, ring);
    Capture();
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    // Thread 7 has a sample but no table entry, so its lane is named by number.
    EXPECT_EQ((std::vector<wxString>{"RT clock", "Unknown[7]", "main"}), Lanes());
    const auto& main = *wnd->GetGraph()->GetRecording().GetThreads()[2];
    ASSERT_EQ(2u, main.activities.size());
    // Times count from the oldest sample, at stamp 100: the run from 100 to 200 becomes 0 to 100,
    // the second starts at 600 - 100 = 500, and the last sample at 800 gives 700.
    EXPECT_EQ(0u, main.activities[0]->start);
    EXPECT_EQ(100u, main.activities[0]->end);
    EXPECT_EQ(500u, main.activities[1]->start);
    EXPECT_EQ(700u, wnd->GetGraph()->GetRecording().GetLatestTime());
    EXPECT_FALSE(sim.HasBlock(BLOCK));
}

TEST_F(zemProcessMonitorWndTest, Finish_FailuresKeepTheLanesAndFreeTheBlock)
{
    // Only two of the eight elements are filled, from the top down: the start at 10 in element 7,
    // the stop at 20 in element 6.
    Ring(8, 2, 0, {{}, {}, {}, {}, {}, {}, S(2, 1, 20), S(1, 1, 10)});
    Capture();
    ASSERT_TRUE(Messages().empty()) << Messages()[0];
    const std::vector<wxString> lanes = Lanes();
    ASSERT_EQ((std::vector<wxString>{"RT clock", "main"}), lanes);
    struct Case
    {
        uint32_t capacity, count, index;
        bool readFails;
        const char* message;
    } cases[] = {
        {8, 9, 0, false, "Unable to read process information!"},
        {8, 8, 8, false, "Unable to read process information!"},
        {262145, 1, 0, false, "Unable to read process information!"}, // more than the block holds
        {8, 2, 0, true, "Unable to read process data!"},
    };
    for (const Case& c : cases)
    {
        Forget();
        Ring(c.capacity, c.count, c.index, {});
        failRead = c.readFails;
        Capture();
        EXPECT_EQ(std::vector<wxString>{c.message}, Messages()) << c.count;
        // A failed Finish leaves the earlier capture on show, not an empty graph or the ten
        // built-in lanes.
        EXPECT_EQ(lanes, Lanes()) << c.count;
        EXPECT_FALSE(sim.HasBlock(BLOCK)) << c.count;
        EXPECT_TRUE(wnd->FindWindow(Wnd::ID_START)->IsEnabled());
    }
}

TEST_F(zemProcessMonitorWndTest, Close_WhileProfilingStopsTheUnitSilently)
{
    Ring(8, 0, 0, {});
    Click(Wnd::ID_START);
    ASSERT_TRUE(sim.HasBlock(BLOCK));
    sim.ClearRequests();
    delete wnd;
    // The frame drops a deleted child by itself, so TearDown doesn't delete the monitor twice.
    wnd = nullptr;
    const std::vector<std::string> codes = Codes();
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), "PF"));
    EXPECT_FALSE(sim.HasBlock(BLOCK));
    EXPECT_TRUE(Messages().empty());
}
