/*
 * Drives zemCommandLayer over a fake transport that records each request and answers from a queue
 * filled by the test. The tests check the bytes sent, the values read out of the replies, and the
 * text left in LastError. A reply carries the command's letter, then 'S', then an error code,
 * usually in byte 2; a wrong letter, a code other than 0 or an empty queue makes the command fail.
 * The last test calls zemDecodeScriptDebug directly on blocks of bytes.
 */
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "comms/zemCommandLayer.h"
#include "zemTestSupport.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// Frames only, as a USB transport would move them: its class name and its
// dialect, replies queued by the test.
class UsbLikeFrames : public zemFrameTransport
{
public:
    // This name turns up in the error texts the tests expect, as in "(CWin32UsbDevice::Allocate)
    // ...".
    const char* FrameClassName() override { return "CWin32UsbDevice"; }
    zemCommandDialect FrameDialect() override { return zemCommandDialect{{'A', 'P'}, 1, 3, 1000, false}; }
    uint32_t MemChunkLimit() override { return 65408; }
    bool SendRequest(const char*, const uint8_t* request, uint32_t length, wxString&) override
    {
        // The request is copied, as the pointer need not outlive the call. Sending never fails
        // here, so a transport failure comes from ReadReply alone.
        sent.emplace_back(request, request + length);
        return true;
    }
    bool ReadReply(const char* op, uint8_t* reply, uint32_t length, wxString& lastError) override
    {
        // Noted before the queue is looked at, so the index counts read attempts, failed ones
        // included.
        replyLengths.push_back(length);
        if (replies.empty())
        {
            lastError = wxString::Format("(CWin32UsbDevice::%s) no reply", op);
            return false;
        }
        const Bytes r = replies.front();
        replies.pop_front();
        // A queued reply longer than asked for is cut, and a shorter one leaves the rest of the
        // caller's buffer as it was.
        std::copy(r.begin(), r.begin() + std::min<size_t>(r.size(), length), reply);
        return true;
    }
    bool MemWriteChunk(const uint8_t* head, const uint8_t*, uint32_t, uint8_t* reply, wxString& e) override
    {
        // Only the 14-byte head is recorded; the data to be written are dropped. The reply is
        // taken from the same queue as any other.
        return SendRequest("MemWrite", head, 14, e) && ReadReply("MemWrite", reply, 3, e);
    }
    bool MemReadData(uint8_t* data, uint32_t length, wxString&) override
    {
        readLengths.push_back(length);
        // Zeros first, then as much of memory as fits, so a test need only supply the bytes it
        // cares about.
        std::fill(data, data + length, 0);
        if (!memory.empty())
            std::copy(memory.begin(), memory.begin() + std::min<size_t>(memory.size(), length), data);
        return true;
    }

    std::vector<Bytes> sent;
    std::deque<Bytes> replies;
    std::vector<uint32_t> replyLengths, readLengths;
    Bytes memory;
};

class zemCommandLayerTest : public testing::Test
{
protected:
    // Members are built in the order they are declared, so the transport has to stand before the
    // layer made from it.
    UsbLikeFrames frames;
    zemCommandLayer layer{frames};
    zemMemoryHandle block{0x00102000, 100, 100};
};
} // namespace

TEST_F(zemCommandLayerTest, Allocate_ReadsTheAddressAndReportsUnitErrors)
{
    // The first reply is 'M', 'S', error 0 and the address with its high byte first: 00 10 20 00
    // is 0x00102000, or 1056768. The second has the wrong letter and the third carries error 7;
    // both give a null handle.
    frames.replies = {{0x4D, 0x53, 0x00, 0x00, 0x10, 0x20, 0x00}, {'X', 'S', 0, 0, 0, 0, 0}, {'M', 'S', 7, 0, 0, 0, 0}};
    std::unique_ptr<zemMemoryHandle> h(layer.Allocate(100));
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(1056768u, h->deviceAddress);
    EXPECT_EQ(100u, h->requestedSize);
    EXPECT_EQ(100u, h->size);
    EXPECT_EQ(nullptr, layer.Allocate(100));
    EXPECT_EQ(wxString("(CWin32UsbDevice::Allocate) error - incorrect message type"), layer.LastError());
    EXPECT_EQ(nullptr, layer.Allocate(100));
    EXPECT_EQ(wxString("(CWin32UsbDevice::Allocate) error read 7"), layer.LastError());
}

TEST_F(zemCommandLayerTest, UsbDialect_FramesDifferWhereTheTransportsDo)
{
    frames.replies = {{'T', 'S', 0}, {'A', 'S', 0}, {'R', 'S', 0}, {'K', 'S', 3, 0, 0, 0, 0}};
    EXPECT_TRUE(layer.SetDateTime(wxDateTime(3, wxDateTime::Feb, 2031, 4, 5, 6)));
    // After the two letters come seconds 6, minutes 5 and hours 4; further on day 3, month 2 and
    // the year without its century, 31 or 0x1F.
    EXPECT_EQ((Bytes{0x54, 0x57, 0x06, 0x05, 0x04, 0x01, 0x03, 0x02, 0x1F, 0x01}), frames.sent[0]);
    EXPECT_TRUE(layer.AddEvents(&block, 3));
    // The block's address 0x00102000 goes out high byte first, as 00 10 20 00, and the count 3
    // follows it.
    EXPECT_EQ((Bytes{0x41, 0x50, 0, 0x10, 0x20, 0, 0, 3, 0, 0}), frames.sent[1]);
    EXPECT_TRUE(layer.ModuleActivateInfo(&block));
    // Index 2 is the third command of this test, as each command before it read one reply.
    EXPECT_EQ(3u, frames.replyLengths[2]);
    uint32_t ident = 0;
    EXPECT_FALSE(layer.GetRWBufferIdent(1, &ident));
    EXPECT_EQ(wxString("(CWin32UsbDevice::GetRWBufferIdent) error read 3"), layer.LastError());
}

TEST_F(zemCommandLayerTest, GetMeterRouting_StateInByte2ErrorInByte3)
{
    // The error code stands one byte later than in the other replies: the first one says state 1
    // and error 0, the second state 0 and error 2.
    frames.replies = {{0x59, 0x53, 0x01, 0x00}, {0x59, 0x53, 0x00, 0x02}};
    uint8_t state = 9;
    ASSERT_TRUE(layer.GetMeterRouting(&state));
    EXPECT_EQ(1, state);
    EXPECT_FALSE(layer.GetMeterRouting(&state));
    // The failed command leaves the caller's variable alone; the second reply's state byte would
    // have made it 0.
    EXPECT_EQ(1, state);
    EXPECT_EQ(wxString("(CWin32UsbDevice::GetMeterRouting) error read 2"), layer.LastError());
}

TEST_F(zemCommandLayerTest, GetDateTime_TakesTheCenturyFromNowAndRefusesImpossibleDates)
{
    zemTestClock clock;
    frames.replies = {{0x54, 0x53, 0x00, 0x3B, 0x3B, 0x17, 0x00, 0x1F, 0x0C, 0x63, 0x00},
                      {0x54, 0x53, 0x00, 0, 0, 0, 0, 31, 2, 26, 0}};
    wxDateTime when;
    ASSERT_TRUE(layer.GetDateTime(&when));
    // The unit sends only two digits of the year, 0x63 or 99, and the century is that of the
    // clock: with a clock in 2026, 2026 / 100 * 100 + 99 is 2099.
    EXPECT_EQ(wxDateTime(31, wxDateTime::Dec, clock.Now().GetYear() / 100 * 100 + 99, 23, 59, 59), when);
    // 31 February from a unit's broken clock.
    const wxDateTime before = when;
    EXPECT_FALSE(layer.GetDateTime(&when));
    EXPECT_EQ(before, when);
    EXPECT_EQ(wxString("(CWin32UsbDevice::GetDateTime) error - invalid date and time"), layer.LastError());
}

TEST_F(zemCommandLayerTest, ProcMonThreads_UsbReadsOneTableOfAThousandBytes)
{
    // A count byte and then records of 9 bytes: 1 + 111 * 9 is exactly 1000, while the 200 records
    // claimed would take 1801.
    Bytes table(1000, 0);
    table[0] = 200; // more records than 1000 bytes hold: only the whole ones count
    for (int i = 0; i < 111; ++i)
    {
        // Each record is an id followed by its name. Letter and digit together differ for every i,
        // so no two records share a key in the map; record 110 is 'A' + 6 and '0' + 4, "G4".
        table[1 + i * 9] = uint8_t(i);
        table[2 + i * 9] = uint8_t('A' + i % 26);
        table[3 + i * 9] = uint8_t('0' + i / 26);
    }
    frames.memory = table;
    frames.replies = {{'M', 'S', 0}, {'M', 'S', 0}};
    zemThreadMap threads;
    ASSERT_TRUE(layer.ProcMonThreads(&block, &threads)) << layer.LastError();
    EXPECT_EQ((std::vector<uint32_t>{1000}), frames.readLengths);
    EXPECT_EQ(111u, threads.size());
    EXPECT_EQ(110, threads["G4"]);
}

TEST_F(zemCommandLayerTest, AFailedReleaseAfterAFailure_LeavesTheFailuresText)
{
    // Regression: the release after a failure failed as well and its own text
    // ("(...::Deallocate[Ctrl-R]) Error: Input/Output error") took the failing
    // command's place, which the caller read and showed.
    uint8_t data[16] = {};
    wxString text;
    uint32_t size = 0;
    // Each entry turns its command's result into success or failure, so that one loop can run them
    // all. QueryStatus needs the comparison because it reports failure as -1.
    const std::function<bool()> commands[] = {
        [&] { return layer.Allocate(8) != nullptr; },
        [&] { return layer.MemWrite(&block, 0, 16, data, nullptr); },
        [&] { return layer.MemRead(&block, 0, 16, data, nullptr); },
        [&] { return layer.CopyWrite(&block, 0x20000, 0, 16); },
        [&] { return layer.CopyRead(&block, 0x20000, 0, 16); },
        [&] { return layer.QueryStatus(&block, nullptr) >= 0; },
        [&] { return layer.WaitForMemoryReady(&block, nullptr); },
        [&] { return layer.GetSystemInfo(&size); },
        [&] { return layer.SystemInfoCopy(&block); },
        [&] { return layer.ModuleActivate(&block); },
        [&] { return layer.ModuleActivateInfo(&block); },
        [&] { return layer.GetLogData(&block, 0, 1, 0, 1); },
        [&] { return layer.GetAuditLogData(&block, 0, 0, 16); },
        [&] { return layer.AddEvents(&block, 1); },
        [&] { return layer.ReadScriptDebug(&block, &text); },
        [&] { return layer.RequestAlarmLog(&block); },
        [&] { return layer.RequestRWBuffersWrite(1, 16, 0, &block); },
        [&] { return layer.IdTransfer(&block); },
        [&] { return layer.ProcMonStart(&block, nullptr); },
        [&] { return layer.ProcMonThreads(&block, nullptr); },
        [&] { return layer.ReadCalibratePresets(&block); },
        [&] { return layer.DebugThreads(&block); },
        [&] { return layer.ProcMonFinish(); },
        [&] { return layer.Deallocate(&block); },
    };
    // Each fails as the transport fails and as the unit answers amiss (no
    // command's letter); then the finish and the release fail too.
    const Bytes amiss = {'Z', 'S', 0, 0, 0, 0, 0};
    // The last two entries are the finish and the release themselves. Coming after a failed
    // command they keep its text, so failure is then still the text from before.
    for (size_t i = 0; i < sizeof(commands) / sizeof(commands[0]); ++i)
        for (const bool answered : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "command " << i << (answered ? ", answered amiss" : ", no reply"));
            frames.replies.clear();
            if (answered)
                frames.replies = {amiss};
            ASSERT_FALSE(commands[i]());
            const wxString failure = layer.LastError();
            ASSERT_FALSE(failure.empty());
            // One reply for two commands: the finish gets the wrong letter and the release finds
            // the queue empty, so the two fail in different ways.
            frames.replies = {amiss};
            EXPECT_FALSE(layer.ProcMonFinish());
            EXPECT_FALSE(layer.Deallocate(&block));
            EXPECT_EQ(failure, layer.LastError());
        }

    // After a command's success a failing release tells its own text, which
    // then stands for the release after it but not for a command.
    frames.replies = {{'I', 'S', 0, 0, 0, 0, 8}};
    ASSERT_TRUE(layer.GetSystemInfo(&size));
    // The success just before means there is no earlier failure to protect, so the release may now
    // report its own.
    frames.replies.clear();
    EXPECT_FALSE(layer.Deallocate(&block));
    EXPECT_EQ(wxString("(CWin32UsbDevice::Deallocate) no reply"), layer.LastError());
    frames.replies = {amiss};
    EXPECT_FALSE(layer.ProcMonFinish());
    EXPECT_EQ(wxString("(CWin32UsbDevice::Deallocate) no reply"), layer.LastError());
    frames.replies = {amiss};
    // CopyRead is neither a finish nor a release, so its failure replaces the text that stood.
    EXPECT_FALSE(layer.CopyRead(&block, 0, 0, 1));
    EXPECT_EQ(wxString("(CWin32UsbDevice::CopyRead) error - incorrect message type"), layer.LastError());
}

TEST_F(zemCommandLayerTest, TransportFailure_KeepsTheTransportsText)
{
    frames.replies.clear();
    uint32_t size = 0;
    EXPECT_FALSE(layer.GetSystemInfo(&size));
    EXPECT_EQ(wxString("(CWin32UsbDevice::GetSystemInfo) no reply"), layer.LastError());
    EXPECT_EQ(-1, layer.QueryStatus(&block, nullptr));
    // Every command that names a block refuses a null one instead of crashing.
    EXPECT_FALSE(layer.CopyRead(nullptr, 0, 0, 1));
    // The queue is empty, so had a request gone out the text would be "no reply"; this one shows
    // that the block was refused beforehand.
    EXPECT_EQ(wxString("(CWin32UsbDevice::CopyRead) error - invalid buffer"), layer.LastError());
}

// Used to go wrong: the text went through the C library's locale, and under
// the C locale a single byte above 0x7F emptied the whole text.
TEST(zemDecodeScriptDebug, TextIsWindows1252AndItsLengthStaysInTheBlock)
{
    // A block is a length of four bytes, high byte first, and then the text: here 3 characters, of
    // which 0xE9 is é, or C3 A9 in UTF-8. The carriage return is kept.
    std::vector<uint8_t> block = {0, 0, 0, 3, 'a', 0xE9, '\r'};
    EXPECT_EQ(wxString::FromUTF8("a\xC3\xA9\r"), zemDecodeScriptDebug(block.data(), block.size()));

    // Every byte from 0x80 up reads as its Windows-1252 character; the five
    // it leaves undefined keep their code.
    block = {0, 0, 0, 128};
    for (int b = 0x80; b <= 0xFF; ++b)
        block.push_back(uint8_t(b));
    const wxString text = zemDecodeScriptDebug(block.data(), block.size());
    ASSERT_EQ(128u, text.length());
    const struct
    {
        int byte;
        unsigned code;
    } points[] = {{0x80, 0x20AC}, {0x81, 0x81}, {0x8A, 0x0160}, {0x99, 0x2122},
                  {0x9F, 0x0178}, {0xA0, 0xA0}, {0xE9, 0xE9},   {0xFF, 0xFF}};
    // The text starts at byte 0x80, so byte 0x99 is found at index 0x19 and has to read as U+2122.
    for (const auto& p : points)
        EXPECT_EQ(p.code, unsigned(text[p.byte - 0x80].GetValue())) << std::hex << p.byte;

    // The length is the unit's word: never past the bytes there.
    block = {0xFF, 0xFF, 0xFF, 0xFF, 'x', 'y'};
    // Asks for the capacity left from the 132-byte block to be given up, so that a read past the
    // two characters would leave the allocation and not land in old bytes.
    block.shrink_to_fit();
    EXPECT_EQ("xy", zemDecodeScriptDebug(block.data(), block.size()));
    // Three bytes cannot hold the length word, which gives an empty text.
    EXPECT_EQ("", zemDecodeScriptDebug(block.data(), 3));
    block = {0, 0, 0, 0, 'x'};
    EXPECT_EQ("", zemDecodeScriptDebug(block.data(), block.size()));
}
