// The calibration worker against the simulated unit's calibration model over TCP.
#include <memory>

#include <gtest/gtest.h>

#include "diagnostics/zemCalibrationThread.h"
#include "unit/zemMemMap.h"
#include "zemRecordFixture.h"

namespace
{
class CalibrationSimTest : public zemRecordFixture
{
protected:
    // The caller owns the channel and must keep it alive for as long as a worker uses the raw
    // pointer. Opening is checked with EXPECT because gtest's ASSERT can't be used in a function
    // that returns a value. The short timeout keeps the stall case from holding up the run.
    std::unique_ptr<zemComms> Channel()
    {
        std::unique_ptr<zemComms> channel(unit->GetUnitInfo()->GetComms());
        static_cast<zemNetworkComms*>(channel.get())->SetTimeoutMs(300);
        EXPECT_TRUE(channel->Open());
        return channel;
    }
    // Runs the worker; `pass` is called under the lock after each pass and returns false to stop.
    std::string Run(zemComms* channel, std::function<bool(zemCalibrationThread&, int)> pass)
    {
        // The callback must exist before the thread it acts on, so it captures this pointer and
        // reads it only when called. The pointer is set before Run() starts the worker, so no pass
        // meets a null.
        zemCalibrationThread* self = nullptr;
        int n = 0;
        zemCalibrationThread thread(channel, [&](unsigned) {
            self->Lock();
            const bool more = pass(*self, ++n);
            self->Unlock();
            if (!more)
                self->RequestStop();
        });
        self = &thread;
        EXPECT_EQ(wxTHREAD_NO_ERROR, thread.Run());
        thread.Wait();
        // Wait() has returned, so the worker is gone and its error and text can be read without
        // the lock.
        return thread.HasError() ? thread.GetStatusText().ToStdString() : std::string();
    }
};
} // namespace

TEST_F(CalibrationSimTest, TheMeasuredCurrentFollowsTheDrivenValueAndCloseReleasesIt)
{
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().dacGain = 2700.0;
        sim.GetState().dacOffset = 100.0;
        // Byte 16 of the 39-byte preset image is DAC[0].state, which the first pass checks to show
        // that the image was read.
        sim.GetState().calibrationPresets[16] = 1;
    }
    std::unique_ptr<zemComms> channel = Channel();
    double measured = 0;
    const std::string status = Run(channel.get(), [&](zemCalibrationThread& t, int n) {
        if (n == 1)
        {
            EXPECT_EQ(1u, t.GetPresetMap()->FindItem("DAC[0].state")->Read().u8);
            EXPECT_EQ(12.0, t.GetActiveMap()->FindItem("DAC[0].measured")->Read().d) << "not driven";
            t.GetDACMap()->FindItem("control")->Write(zemDataItemValue(uint8_t(1)));
            // On the unit set up above, 10900 counts give (10900 - 100) / 2700 = 4 mA, well away
            // from the 12 mA it reports while not driven.
            t.GetDACMap()->FindItem("value")->Write(zemDataItemValue(uint16_t(10900)));
            t.RequestWriteDAC();
            return true;
        }
        if (n == 2)
            return true; // the next pass reads what the unit now gives
        // The write asked for in pass 1 can go out only after that callback returned, so the value
        // is taken two passes later, when a read is sure to have followed it.
        measured = t.GetActiveMap()->FindItem("DAC[0].measured")->Read().d;
        return false;
    });
    EXPECT_EQ("", status);
    EXPECT_DOUBLE_EQ((10900.0 - 100.0) / 2700.0, measured);
    std::lock_guard<std::recursive_mutex> lock(sim.Lock());
    const zemSimUnit::State& s = sim.GetState();
    EXPECT_EQ((std::array<uint8_t, 3>{{0, 0, 0}}), s.dacBlock) << "released at the end";
    EXPECT_EQ((std::array<uint8_t, 3>{{0, 0, 0}}), s.calibrationControls.back());
    EXPECT_EQ(0u, sim.BlockCount());
}

TEST_F(CalibrationSimTest, FaultsOfTheUnit)
{
    struct Case
    {
        const char* what;
        uint32_t presetSize;
        zemSimUnit::Fault fault;
        std::string status; // prefix
    } cases[] = {
        {"wrong size", 40, {"", zemSimUnit::FaultKind::ErrorByte, 0, 0}, "Preset size mismatch (read 40, built 39)"},
        {"error byte on CR", 39, {"CR", zemSimUnit::FaultKind::ErrorByte, 5}, "ReadPresetValues returned 2\r\n\r\n"},
        {"a stall in CA", 39, {"CA", zemSimUnit::FaultKind::Stall}, "ReadActiveValues returned 2\r\n\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            sim.GetState().calibrationInfo[0] = c.presetSize;
        }
        sim.ClearFaults();
        // An empty code means there is no fault to inject: the first case fails by its preset size
        // alone.
        if (!c.fault.code.empty())
            sim.InjectFault(c.fault);
        std::unique_ptr<zemComms> channel = Channel();
        // A start that succeeded by mistake would end after one pass here, and its empty status
        // would then fail the prefix check.
        const std::string status = Run(channel.get(), [](zemCalibrationThread&, int) { return false; });
        // Searching backwards from position 0 can match only at the start, so this compares the
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(0u, status.rfind(c.status, 0)) << status;
        channel->Close();
    }
    sim.ClearFaults();
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().calibrationInfo[0] = 39;
    }
    // Write failures in the loop: an error byte on CW, then on CD.
    host.rights = 0x4000; // the calibration right
    for (const char* code : {"CW", "CD"})
    {
        SCOPED_TRACE(code);
        sim.InjectFault({code, zemSimUnit::FaultKind::ErrorByte, 4});
        std::unique_ptr<zemComms> channel = Channel();
        std::string seen;
        // The request is placed in pass 1 and its failure is read in pass 2, under the lock. The
        // status that Run() returns belongs to the end of the worker, after its closing steps, so
        // it is not used here.
        Run(channel.get(), [&](zemCalibrationThread& t, int n) {
            if (n == 1)
            {
                if (std::string(code) == "CW")
                    t.RequestWritePresets(zemActionGate(zemUnitAction::Calibrate), t.PresetImage());
                else
                    t.RequestWriteDAC();
                return true;
            }
            seen = t.GetStatusText().ToStdString();
            EXPECT_TRUE(t.HasError());
            return false;
        });
        EXPECT_EQ(
            0u, seen.rfind(std::string(code) == "CW" ? "WritePresetValues returned 2" : "WriteDACValues returned 2", 0))
            << seen;
        sim.ClearFaults();
    }
    // A link closed in the loop: the reads fail silently and the end still runs.
    sim.InjectFault({"CA", zemSimUnit::FaultKind::CloseSocket, 0, 1, 1});
    std::unique_ptr<zemComms> channel = Channel();
    const std::string status = Run(channel.get(), [](zemCalibrationThread& t, int n) {
        EXPECT_FALSE(t.HasError()) << "a failed live read is no error";
        return n < 2;
    });
    // An empty status also shows that the closing steps, run over a dead link, add no error of
    // their own.
    EXPECT_EQ("", status);
}
