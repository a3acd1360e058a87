/*
 * Checks the byte layout of the calibration maps, then drives the calibration worker against a
 * recording comms object that logs each command and can be told to fail one. Most worker tests
 * hand the thread a callback that stands in for its wait between passes: the callback places
 * requests in one pass, reads their results in a later one and finally asks for the stop. The
 * callback runs on the worker's thread, so it takes the worker's lock around maps, requests and
 * outcomes. After the thread has ended, the command log shows what was sent and in what order,
 * including the closing steps.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "diagnostics/zemCalibrationMaps.h"
#include "diagnostics/zemCalibrationThread.h"
#include "unit/zemMemMap.h"
#include "zemFakeMainCallback.h"
#include "zemRecordingComms.h"

namespace
{
struct MapDeleter
{
    // A map is given back through Release() and not deleted directly, so a plain unique_ptr would
    // end it the wrong way.
    void operator()(zemMemMap* map) const { map->Release(); }
};
using MapPtr = std::unique_ptr<zemMemMap, MapDeleter>;

// Writes the low bytes of x with the most significant first, the order the maps use. For 54612
// (0xD554) in 2 bytes at 17, v[17] becomes 0xD5 and v[18] becomes 0x54. The vector is not grown,
// so at + bytes must fit in it.
void PutBe(std::vector<uint8_t>& v, size_t at, uint64_t x, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * (bytes - 1 - i)));
}

// Copies the bits with memcpy, since reading a double through an integer pointer is undefined
// behaviour.
uint64_t Bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return b;
}

size_t Count(const std::vector<std::string>& log, const std::string& entry)
{
    return size_t(std::count(log.begin(), log.end(), entry));
}

// The condition tests i before lowering it, so the unsigned index reaches 0 without wrapping. An
// entry that is not in the log gives log.size(), which is past every real index.
size_t IndexOfLast(const std::vector<std::string>& log, const std::string& entry)
{
    for (size_t i = log.size(); i-- > 0;)
        if (log[i] == entry)
            return i;
    return log.size();
}

// Runs the thread to its end.
void RunToEnd(zemCalibrationThread& thread)
{
    ASSERT_EQ(wxTHREAD_NO_ERROR, thread.Run());
    thread.Wait();
}

struct Fixture
{
    // The members are built in the order they are declared, so the host exists before its address
    // is registered, and the registration ends before the host is destroyed.
    Fixture() : scoped(&host) {}
    zemFakeMainCallback host;
    zemScopedMainCallback scoped;
    zemRecordingComms comms;
};
} // namespace

TEST(zemCalibrationMaps, SizesAndEveryPresetMemberAtItsOffset)
{
    MapPtr preset(CreateCalibrationPresetMap()), active(CreateCalibrationActiveMap()), dac(CreateCalibrationDACMap());
    EXPECT_EQ(39u, preset->GetSize());
    EXPECT_EQ(10u, active->GetSize());
    EXPECT_EQ(3u, dac->GetSize());

    // Each member gets a value of its own where its type allows, so a swapped or shifted member
    // shows up. The layout adds up to 39: two doubles and a state byte make 17, then come two
    // setpoints of 2 + 8 + 1 bytes each.
    std::vector<uint8_t> image(39, 0);
    PutBe(image, 0, Bits(2730.625), 8);
    PutBe(image, 8, Bits(-0.5), 8);
    image[16] = 1;
    PutBe(image, 17, 54612, 2);
    PutBe(image, 19, Bits(20.0), 8);
    image[27] = 1;
    PutBe(image, 28, 10922, 2);
    PutBe(image, 30, Bits(4.0), 8);
    image[38] = 2;
    preset->WriteBytes(image.data(), 0, 39);
    struct Case
    {
        const char* path;
        uint32_t offset;
        double value;
    } cases[] = {
        {"DAC[0].range", 0, 2730.625},
        {"DAC[0].offset", 8, -0.5},
        {"DAC[0].state", 16, 1},
        {"DAC[0].setpoint_high.dac", 17, 54612},
        {"DAC[0].setpoint_high.setpoint", 19, 20.0},
        {"DAC[0].setpoint_high.flag", 27, 1},
        {"DAC[0].setpoint_low.dac", 28, 10922},
        {"DAC[0].setpoint_low.setpoint", 30, 4.0},
        {"DAC[0].setpoint_low.flag", 38, 2},
    };
    for (const Case& c : cases)
    {
        zemDataItem* item = preset->FindItem(c.path);
        ASSERT_NE(nullptr, item) << c.path;
        EXPECT_EQ(c.offset, item->GetOffset()) << c.path;
        // Read() fills the double for integer items too, so a single comparison serves every type
        // in the table.
        EXPECT_EQ(c.value, item->Read().d) << c.path;
    }
    ASSERT_NE(nullptr, active->FindItem("DAC[0].calibrated"));
    EXPECT_EQ(8u, active->FindItem("DAC[0].calibrated")->GetOffset());
    EXPECT_EQ(1u, dac->FindItem("value")->GetOffset());
}

TEST(zemCalibrationThread, StartUpFailuresNameTheStepAndStillLeaveCalibrationMode)
{
    struct Case
    {
        // The sizes the unit reports, in the order preset, active, DAC. The second case has all
        // three wrong and expects only the preset message, which fixes the order of the checks.
        uint32_t sizes[3];
        const char* failing;
        std::string status;
    } cases[] = {
        {{40, 10, 3}, "", "Preset size mismatch (read 40, built 39)\r\n\r\n"},
        {{40, 11, 4}, "", "Preset size mismatch (read 40, built 39)\r\n\r\n"},
        {{39, 11, 3}, "", "Active size mismatch (read 11, built 10)\r\n\r\n"},
        {{39, 10, 4}, "", "DAC size mismatch (read 4, built 3)\r\n\r\n"},
        {{39, 10, 3}, "CI", "Error reading calibration info!\r\n\r\n(zemRecordingComms::CI) error"},
        {{39, 10, 3}, "CR", "ReadPresetValues returned 2\r\n\r\n(zemRecordingComms::CR) error"},
        {{39, 10, 3}, "CA", "ReadActiveValues returned 2\r\n\r\n(zemRecordingComms::CA) error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        Fixture f;
        std::copy(c.sizes, c.sizes + 3, f.comms.calibrationSizes);
        if (*c.failing)
            f.comms.failOn[c.failing] = 1;
        // The callback is reached only from the loop, so any call to it means that the worker went
        // on after a failed start.
        zemCalibrationThread thread(&f.comms, [](unsigned) { ADD_FAILURE() << "no loop after a failed start"; });
        RunToEnd(thread);
        thread.Lock();
        EXPECT_TRUE(thread.HasError());
        EXPECT_FALSE(thread.IsReady());
        EXPECT_EQ(c.status, thread.GetStatusText().ToStdString());
        thread.Unlock();
        // Decided: entered and exited both in the trail, the unit back to normal.
        EXPECT_EQ(2u, Count(f.comms.log, "AE(1)"));
        EXPECT_EQ(1u, Count(f.comms.log, "CC(0,0,0)"));
        EXPECT_EQ(0u, f.comms.LiveBuffers()) << "the active buffer is freed";
    }
}

TEST(zemCalibrationThread, APresetWriteFailingInADACWritesPassWritesNoDAC)
{
    Fixture f;
    f.host.rights = 0x4000; // the calibration right
    f.comms.failOn["CW"] = 1;
    zemCalibrationThread* self = nullptr;
    int pass = 0;
    std::vector<std::string> statuses;
    std::vector<size_t> dacWritesAfter;
    zemCalibrationThread thread(&f.comms, [&](unsigned ms) {
        EXPECT_EQ(1000u, ms);
        self->Lock();
        ++pass;
        // Pass 1 only places requests, so there is nothing to record yet. Index 0 of both vectors
        // therefore belongs to pass 2 and index 1 to pass 3.
        if (pass > 1)
        {
            statuses.push_back(self->GetStatusText().ToStdString());
            dacWritesAfter.push_back(f.comms.dacWrites.size());
        }
        if (pass == 1)
        {
            self->GetDACMap()->FindItem("control")->Write(zemDataItemValue(uint8_t(1)));
            self->GetDACMap()->FindItem("value")->Write(zemDataItemValue(uint16_t(500)));
            self->RequestWritePresets(zemActionGate(zemUnitAction::Calibrate), self->PresetImage());
            self->RequestWriteDAC();
        }
        if (pass == 2)
        {
            EXPECT_TRUE(self->HasError());
            EXPECT_TRUE(self->IsDone());
            // The failed pass must also drop the output request. If it stayed pending, the next
            // pass would drive the output without anybody asking again.
            EXPECT_FALSE(self->IsWriteDACPending());
            // Asks again after the failure: pass 3 then has to show the error cleared and exactly
            // one output write.
            self->RequestWriteDAC();
        }
        if (pass == 3)
        {
            EXPECT_FALSE(self->HasError());
            self->RequestStop();
        }
        self->Unlock();
    });
    self = &thread;
    RunToEnd(thread);
    ASSERT_EQ(2u, statuses.size());
    EXPECT_EQ("WritePresetValues returned 2\r\n\r\n(zemRecordingComms::CW) error", statuses[0]);
    EXPECT_EQ(0u, dacWritesAfter[0]) << "no DAC write in the failing pass";
    EXPECT_EQ(1u, dacWritesAfter[1]);
    ASSERT_EQ(2u, f.comms.dacWrites.size());
    // One control byte, then the value 500 = 0x01F4 with its high byte first.
    EXPECT_EQ((std::vector<uint8_t>{1, 0x01, 0xF4}), f.comms.dacWrites[0]);
    // Close: the output block zeroed and written before the unit leaves calibration mode.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), f.comms.dacWrites[1]);
    // The last entries are compared because CD and AE(1) also occur earlier in the log. The order
    // is output released, normal mode restored, exit put in the audit trail.
    EXPECT_LT(IndexOfLast(f.comms.log, "CD"), IndexOfLast(f.comms.log, "CC(0,0,0)"));
    EXPECT_LT(IndexOfLast(f.comms.log, "CC(0,0,0)"), IndexOfLast(f.comms.log, "AE(1)"));
    EXPECT_EQ(2u, Count(f.comms.log, "AE(1)"));
    EXPECT_EQ(0u, f.comms.LiveBuffers());
}

// A write and the output block going in one pass shared one error: a failed
// output block made the stored presets report "WriteDACValues returned n"
// as their write's failure. Each request now keeps its own outcome.
TEST(zemCalibrationThread, AWriteAndTheOutputBlockOfOnePassKeepTheirOwnOutcomes)
{
    struct Case
    {
        const char* fails;
        // The presets go first: when they fail, the output block is not sent and has no outcome,
        // but a failing output block leaves the presets' success as it was.
        bool presetError, dacWritten, dacError;
        const char* presetStatus; // prefix
        const char* dacStatus;    // prefix; empty: not written
    } cases[] = {
        {"CD", false, true, true, "Calibration data written successfully!", "WriteDACValues returned 2\r\n\r\n"},
        {"CW", true, false, false, "WritePresetValues returned 2\r\n\r\n", ""},
        {"", false, true, false, "Calibration data written successfully!", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fails);
        Fixture f;
        f.host.rights = 0x4000;
        if (*c.fails)
            f.comms.failOn[c.fails] = 1;
        zemCalibrationThread* self = nullptr;
        int pass = 0;
        uint64_t presets = 0, dac = 0;
        zemCalibrationThread::Outcome written, output;
        zemCalibrationThread thread(&f.comms, [&](unsigned) {
            self->Lock();
            if (++pass == 1)
            {
                // Each request returns a number, and the outcome carries the number of the request
                // it answers. That lets the caller tell its own result from an older one.
                presets = self->RequestWritePresets(zemActionGate(zemUnitAction::Calibrate), self->PresetImage());
                dac = self->RequestWriteDAC();
            }
            else
            {
                written = self->GetPresetOutcome();
                output = self->GetDACOutcome();
                self->RequestStop();
            }
            self->Unlock();
        });
        self = &thread;
        RunToEnd(thread);
        EXPECT_EQ(presets, written.request);
        EXPECT_EQ(c.presetError, written.error);
        EXPECT_EQ(0u, written.status.find(c.presetStatus)) << written.status;
        // A request number of 0 means that no output write was carried out, as in the CW case.
        EXPECT_EQ(c.dacWritten ? dac : 0u, output.request);
        EXPECT_EQ(c.dacError, output.error);
        if (*c.dacStatus)
            EXPECT_EQ(0u, output.status.find(c.dacStatus)) << output.status;
    }
}

TEST(zemCalibrationThread, StartReadsSizesPresetsAndActivesInOrder)
{
    Fixture f;
    f.comms.presets[16] = 1;
    f.comms.actives[9] = 7;
    zemCalibrationThread* self = nullptr;
    // The stop is asked for without the lock here and with it held in other tests, so
    // RequestStop() has to work both ways.
    zemCalibrationThread thread(&f.comms, [&](unsigned) { self->RequestStop(); });
    self = &thread;
    RunToEnd(thread);
    // Takes entries 5 to 16 and leaves out the five before them, so the log must hold at least 17.
    // CI comes first because the buffer sizes in MA(10) and MA(39) are taken from its answer.
    const std::vector<std::string> start(f.comms.log.begin() + 5, f.comms.log.begin() + 17);
    EXPECT_EQ((std::vector<std::string>{"CI", "MA(10)", "MA(39)", "CR", "MQ", "MR(0,39)", "MQ", "MD", "CA", "MQ",
                                        "MR(0,10)", "CA"}),
              start);
    EXPECT_EQ(1u, thread.GetPresetMap()->FindItem("DAC[0].state")->Read().u8);
    // The item is two bytes at offset 8, high byte first, so the 7 put in byte 9 reads as 7 and
    // not as 1792.
    EXPECT_EQ(7u, thread.GetActiveMap()->FindItem("DAC[0].calibrated")->Read().u16);
}

TEST(zemCalibrationThread, RealTimeSmoke_OnePassASecond)
{
    Fixture f;
    // Without a callback the worker uses its real wait of one second.
    zemCalibrationThread thread(&f.comms);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(wxTHREAD_NO_ERROR, thread.Run());
    // 1.3 s ends well between the pass at about 1 s and the one due at about 2 s, so a slow
    // machine does not change the count.
    wxMilliSleep(1300);
    thread.RequestStop();
    thread.Wait();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(2u, Count(f.comms.log, "CA") - 1) << "the start-up read and one per second";
    // The stop ends the wait between two passes at once.
    EXPECT_GE(seconds, 1.3);
    // A stop that sat out the running wait would end at about 2 s and break this limit.
    EXPECT_LT(seconds, 1.7);
}
