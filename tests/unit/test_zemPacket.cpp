/*
 * Pins the exact order of commands that the device memory helpers and zemPacket send, by running
 * them on a recording comms object and comparing its joined log with a literal string. In the log
 * MA allocates the unit's buffer, MW and MR move bytes between host and buffer, Mw and Mr between
 * buffer and device memory, MQ waits and MD frees. Failures are injected by command and
 * occurrence, to show which commands still follow.
 */
#include <numeric>

#include <gtest/gtest.h>

#include "unit/zemPacket.h"
#include "zemRecordingComms.h"

namespace
{
using Log = std::vector<std::string>;

std::string Join(const Log& log)
{
    std::string s;
    for (const std::string& e : log)
        s += (s.empty() ? "" : " ") + e;
    return s;
}

// Neighbouring bytes differ by 16 or 17 (131 / 8, modulo 256), so data shifted by one byte fails
// the comparison.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i)
        v[i] = uint8_t((i * 131 + seed) >> 3);
    return v;
}
} // namespace

TEST(zemPacket, ReadDeviceMemory_SendsOneBufferAndChunksInOrder)
{
    const uint32_t A = 4096;
    struct Case
    {
        uint32_t size;
        // A chunk holds at most 614400 bytes and all chunks share one buffer, each starting at
        // buffer offset 0. For 614401 bytes the second chunk reads 1 byte at 4096 + 614400 =
        // 618496. MQ stands before each MR, so the buffer is filled before it is fetched.
        std::string commands;
    } cases[] = {
        {20, "MA(20) Mr(4096,0,20) MQ MR(0,20) MQ MD"},
        {614400, "MA(614400) Mr(4096,0,614400) MQ MR(0,614400) MQ MD"},
        {614401, "MA(614400) Mr(4096,0,614400) MQ MR(0,614400) Mr(618496,0,1) MQ MR(0,1) MQ MD"},
        {0, "MA(0) MQ MD"},
    };
    for (const Case& c : cases)
    {
        zemRecordingComms comms;
        const std::vector<uint8_t> memory = Pattern(comms.device.size(), c.size);
        comms.device = memory;
        std::vector<uint8_t> out(c.size + 1, 0xEE);
        ASSERT_TRUE(zemReadDeviceMemory(&comms, A, c.size, out.data())) << c.size;
        EXPECT_EQ(c.commands, Join(comms.log)) << c.size;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.size, memory.begin() + A)) << c.size;
        EXPECT_EQ(0xEE, out[c.size]) << "no byte beyond the range is written";
        EXPECT_EQ(0u, comms.LiveBuffers());
    }
}

TEST(zemPacket, ReadDeviceMemory_AFailedChunkStillWaitsAndReleases)
{
    zemRecordingComms comms;
    comms.device = Pattern(comms.device.size(), 7);
    // The second Mr fails, so no MR follows it, but MQ and MD still do.
    comms.failOn["Mr"] = 2;
    std::vector<uint8_t> out(614401, 0);
    EXPECT_FALSE(zemReadDeviceMemory(&comms, 100, 614401, out.data()));
    EXPECT_EQ("MA(614400) Mr(100,0,614400) MQ MR(0,614400) Mr(614500,0,1) MQ MD", Join(comms.log));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 614400, comms.device.begin() + 100))
        << "the first chunk has arrived";
    EXPECT_EQ(0u, comms.LiveBuffers());
}

TEST(zemPacket, WriteDeviceMemory_OneBatchPerChunk)
{
    struct Case
    {
        uint32_t size;
        // Unlike the read, each chunk is a whole batch with its own buffer, and a size of 0 sends
        // nothing at all. 1228800 is exactly two chunks, so no empty third batch may follow.
        std::string commands;
    } cases[] = {
        {0, ""},
        {5, "MA(5) MW(0,5) Mw(64,0,5) MQ MD"},
        {1228800, "MA(614400) MW(0,614400) Mw(64,0,614400) MQ MD MA(614400) MW(0,614400) Mw(614464,0,614400) MQ MD"},
        {614401, "MA(614400) MW(0,614400) Mw(64,0,614400) MQ MD MA(1) MW(0,1) Mw(614464,0,1) MQ MD"},
    };
    for (const Case& c : cases)
    {
        zemRecordingComms comms;
        const std::vector<uint8_t> source = Pattern(c.size, 3);
        ASSERT_TRUE(zemWriteDeviceMemory(&comms, 64, c.size, source.data())) << c.size;
        EXPECT_EQ(c.commands, Join(comms.log)) << c.size;
        EXPECT_TRUE(std::equal(source.begin(), source.end(), comms.device.begin() + 64)) << c.size;
    }

    zemRecordingComms comms;
    comms.failOn["Mw"] = 1;
    const std::vector<uint8_t> source = Pattern(1228800, 3);
    EXPECT_FALSE(zemWriteDeviceMemory(&comms, 64, 1228800, source.data()));
    EXPECT_EQ("MA(614400) MW(0,614400) Mw(64,0,614400) MQ MD", Join(comms.log)) << "a failed batch ends the write";
}

TEST(zemPacket, Execute_FailuresAndAbortStillReleaseTheBuffer)
{
    {
        zemRecordingComms comms;
        comms.allocateFails = true;
        zemPacket packet;
        uint8_t out[4];
        packet.AddRead(0, 4, out);
        EXPECT_FALSE(packet.Execute(&comms));
        EXPECT_EQ("MA(4)", Join(comms.log)) << "no entry runs without a buffer";
    }
    {
        zemRecordingComms comms;
        zemPacket packet;
        // The flag is already set when Execute starts: the buffer is allocated and released, and
        // the copy between is left out.
        uint8_t abort = 1;
        packet.SetAbortFlag(&abort);
        packet.AddCopyRead(0, 0, 8);
        EXPECT_FALSE(packet.Execute(&comms));
        EXPECT_EQ("MA(8) MQ MD", Join(comms.log));
    }
    {
        // The transfer size is the furthest byte any buffer entry touches.
        zemRecordingComms comms;
        zemPacket packet;
        const uint8_t bytes[3] = {1, 2, 3};
        packet.AddWrite(100, 3, bytes);
        packet.AddCopyWrite(0, 10, 20);
        packet.AddEraseSector(4096);
        // The write ends at 100 + 3 = 103 and the copy at 10 + 20 = 30, so 103 wins; the erase
        // uses no buffer and adds nothing.
        EXPECT_EQ(103u, packet.GetTransferSize());
        EXPECT_TRUE(packet.Execute(&comms));
        EXPECT_EQ("MA(103) MW(100,3) Mw(0,10,20) ME(4096) MQ MD", Join(comms.log));
    }
}

// Begin allocates, then each Step takes the entry at the caller's index and moves it on. After
// success the caller must deallocate the buffer and delete the handle; a failed Step does both
// itself and nulls the handle.
TEST(zemPacket, Step_FailureReleasesAndDoneKeepsTheBuffer)
{
    zemRecordingComms comms;
    zemPacket packet;
    const uint8_t bytes[8] = {};
    packet.AddWrite(0, 8, bytes);
    packet.AddCopyWrite(0, 0, 8);
    uint32_t count = 0;
    zemMemoryHandle* handle = packet.Begin(&comms, &count);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(2u, count);
    uint32_t index = 0;
    bool done = false;
    while (!done)
        ASSERT_TRUE(packet.Step(&comms, index, handle, done));
    EXPECT_EQ(2u, index);
    EXPECT_EQ(1u, comms.LiveBuffers()) << "the caller finishes a step-wise run";
    EXPECT_EQ("MA(8) MW(0,8) Mw(0,0,8)", Join(comms.log));
    comms.Deallocate(handle);
    delete handle;

    zemRecordingComms failing;
    failing.failOn["Mw"] = 1;
    handle = packet.Begin(&failing, &count);
    // The position lives with the caller, so running the same packet again needs the index set
    // back.
    index = 0;
    ASSERT_TRUE(packet.Step(&failing, index, handle, done));
    EXPECT_FALSE(packet.Step(&failing, index, handle, done));
    EXPECT_EQ(nullptr, handle) << "the failed step released the record";
    EXPECT_EQ("MA(8) MW(0,8) Mw(0,0,8) MQ MD", Join(failing.log));
    EXPECT_EQ(0u, failing.LiveBuffers());
}

TEST(zemPacket, Callback_StepResultsSkipFailOrEndTheBatch)
{
    struct Case
    {
        // 1 goes on to the read, 2 leaves it out and still succeeds, -1 fails but releases the
        // buffer. -2 succeeds with neither MQ nor MD, so the buffer is not released by Execute.
        int32_t result;
        bool ok;
        std::string commands;
    } cases[] = {
        {1, true, "MA(4) Mr(0,0,4) MQ MD"},
        {2, true, "MA(4) MQ MD"},
        {-1, false, "MA(4) MQ MD"},
        {-2, true, "MA(4)"},
    };
    for (const Case& c : cases)
    {
        zemRecordingComms comms;
        zemPacket packet;
        // The callback gets a pointer to this copy, which has to outlive Execute.
        int32_t result = c.result;
        packet.AddCallback([](zemComms*, zemMemoryHandle*, void* data) { return *static_cast<int32_t*>(data); },
                           &result);
        packet.AddCopyRead(0, 0, 4);
        EXPECT_EQ(c.ok, packet.Execute(&comms)) << c.result;
        EXPECT_EQ(c.commands, Join(comms.log)) << c.result;
    }
}
