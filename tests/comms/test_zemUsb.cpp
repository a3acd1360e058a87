/*
 * Tests the USB channel, the service that finds devices and the events for plugging, mostly
 * against a fake libusb backed by a simulated unit. The fake logs calls with arguments, data and
 * time-out, and can fail a call, limit a bulk transfer or run a hook during one; the tests compare
 * this log with what the unit received. Commands travel as a control request followed by a control
 * reply, while memory contents use bulk transfers. A failed transfer latches the channel until
 * Open, so many tests open it again before going on. Three tests turn to the system instead of the
 * fake: for a missing library, an installed one and udev.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include "common/threads/zemProgressThread.h"
#include "comms/zemLibUsb.h"
#include "zemTestSupport.h"
#include "zemUsbFixture.h"
#include "zemUsbPipeEvents.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// Reads a big-endian 32-bit number, so 00 10 20 00 gives 0x00102000. The caller must make sure
// that four bytes follow the offset.
uint32_t Be32(const std::vector<uint8_t>& v, size_t at)
{
    return (uint32_t(v[at]) << 24) | (uint32_t(v[at + 1]) << 16) | (uint32_t(v[at + 2]) << 8) | v[at + 3];
}

// Starts each test with an opened channel to the simulated unit. Bodies may reset the call log
// under the fake's mutex, so counts cover only the step being tested.
class CWin32UsbDeviceTest : public zemUsbFixture
{
protected:
    void SetUp() override
    {
        zemUsbFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this test
        // the code would go on with a half-built fixture.
        if (HasFatalFailure())
            return;
        device = OpenUnit();
        ASSERT_NE(device, nullptr);
    }
    // The fixture keeps the handle until the end of the test. The log is emptied after the
    // allocation, so the transfers made for it do not appear in later counts.
    zemMemoryHandle* Block(uint32_t size)
    {
        zemMemoryHandle* h = device->Allocate(size);
        EXPECT_NE(h, nullptr) << device->GetLastError();
        held.emplace_back(h);
        std::lock_guard<std::recursive_mutex> lock(fake->mutex);
        fake->calls.clear();
        return h;
    }
    // Every control transfer so far carried the vendor request of the unit.
    void ExpectVendorControls()
    {
        for (const zemFakeUsbCall& c : fake->Calls("usb_control_msg"))
        {
            // In a USB request type, 0x40 means a vendor request to the device and 0xC0 one from
            // it. The next arguments are request, value and index, and the index equals the vendor
            // id the tests search for.
            EXPECT_TRUE(c.args[0] == 0x40 || c.args[0] == 0xC0) << c.args[0];
            EXPECT_EQ(c.args[1], 12);
            EXPECT_EQ(c.args[2], 0);
            EXPECT_EQ(c.args[3], 0xB510);
            EXPECT_EQ(c.timeout, 10000);
        }
    }

    CWin32UsbDevice* device = nullptr;
    std::vector<std::unique_ptr<zemMemoryHandle>> held;
    // Stands in for real time: tests advance it or read how long the code slept, so time-outs and
    // pauses cost no waiting.
    zemTestClock clock;
};
} // namespace

TEST_F(CWin32UsbDeviceTest, MemWrite_ChunksOf65408PaddedToWholeBlocks)
{
    // Partial bulk transfers must continue with the rest.
    for (int bulkLimit : {0, 5000})
    {
        SCOPED_TRACE(bulkLimit);
        zemMemoryHandle* block = Block(200000);
        fake->bulkLimit = bulkLimit;
        Bytes data(200000);
        // The pattern repeats every 256 bytes, while 65408 is 255.5 times 256. Data shifted by one
        // chunk therefore differs, and the checksum notices.
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7 + 1);
        uint32_t counter = 0;
        ASSERT_TRUE(device->MemWrite(block, 0, 200000, data.data(), &counter)) << device->GetLastError();
        EXPECT_EQ(counter, 200000u);
        EXPECT_EQ(crc32(0, unit.BlockData(block->deviceAddress).data(), 200000), crc32(0, data.data(), 200000));

        std::vector<zemFakeUsbCall> heads;
        // Keeps the requests and drops the replies. A head is the two-letter code, the block
        // address, the offset and the length: 2 + 4 + 4 + 4 = 14 bytes.
        for (const zemFakeUsbCall& c : fake->Calls("usb_control_msg"))
            if (c.args[0] == 0x40)
                heads.push_back(c);
        ASSERT_EQ(heads.size(), 4u);
        const uint32_t offsets[] = {0, 65408, 130816, 196224};
        // 200000 - 3 × 65408 leaves 3776 bytes. The head states this true length; the padding
        // appears in the bulk data alone.
        const uint32_t lengths[] = {65408, 65408, 65408, 3776};
        for (size_t i = 0; i < 4; ++i)
        {
            ASSERT_EQ(heads[i].data.size(), 14u);
            EXPECT_EQ(heads[i].data[0], 'M');
            EXPECT_EQ(heads[i].data[1], 'W');
            EXPECT_EQ(Be32(heads[i].data, 2), block->deviceAddress);
            EXPECT_EQ(Be32(heads[i].data, 6), offsets[i]);
            EXPECT_EQ(Be32(heads[i].data, 10), lengths[i]);
        }
        ExpectVendorControls();
        uint32_t total = 0;
        Bytes last;
        for (const zemFakeUsbCall& c : fake->Calls("usb_bulk_write"))
        {
            EXPECT_EQ(c.args[0], 3);
            EXPECT_EQ(c.timeout, 10000);
            total += uint32_t(c.size);
            // The first three chunks end exactly at 196224 and transfers do not span chunks, so
            // whatever takes the sum past it belongs to the last chunk.
            if (total > 196224)
                last.insert(last.end(), c.data.begin(), c.data.begin() + c.size);
        }
        // 3776 bytes are 29.5 blocks of 128, so the last chunk is filled up to 30 blocks, 3840
        // bytes, and ends in 64 zeros.
        EXPECT_EQ(total, 3 * 65408u + 3840u);
        ASSERT_EQ(last.size(), 3840u);
        EXPECT_TRUE(std::equal(data.begin() + 196224, data.end(), last.begin()));
        EXPECT_EQ(std::count(last.begin() + 3776, last.end(), 0), 64);
        // The number of transfers is fixed only when nothing splits them: one for each of the four
        // chunks.
        if (bulkLimit == 0)
        {
            EXPECT_EQ(fake->CallCount("usb_bulk_write"), 4);
        }
    }
}

TEST_F(CWin32UsbDeviceTest, MemRead_ShortReadTakesOneWholeBlock)
{
    zemMemoryHandle* block = Block(300);
    Bytes stored(300);
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = uint8_t(255 - i);
    unit.SetBlockData(block->deviceAddress, 0, stored);

    // The 20 bytes beyond the request act as a guard: they must keep 0xEE, although 128 bytes come
    // over the bus.
    Bytes got(120, 0xEE);
    ASSERT_TRUE(device->MemRead(block, 10, 100, got.data(), nullptr)) << device->GetLastError();
    // The unit holds 255, 254 and so on downwards, so a correct read from offset 10 begins with
    // 245.
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 100, stored.begin() + 10));
    EXPECT_EQ(std::count(got.begin() + 100, got.end(), 0xEE), 20) << "only the asked-for bytes reach the caller";

    const std::vector<zemFakeUsbCall> controls = fake->Calls("usb_control_msg");
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].args[0], 0x40);
    EXPECT_EQ(Bytes(controls[0].data.begin(), controls[0].data.begin() + 2), (Bytes{'M', 'R'}));
    EXPECT_EQ(Be32(controls[0].data, 6), 10u);
    // The request names the 100 bytes wanted, while the bulk read further down takes 128, the next
    // whole block.
    EXPECT_EQ(Be32(controls[0].data, 10), 100u);
    EXPECT_EQ(controls[1].args[0], 0xC0);
    EXPECT_EQ(controls[1].size, 3);
    ExpectVendorControls();
    const std::vector<zemFakeUsbCall> reads = fake->Calls("usb_bulk_read");
    ASSERT_EQ(reads.size(), 1u);
    // Endpoint 4 with the direction bit 0x80 set, which marks a transfer to the host; writes go
    // out on endpoint 3.
    EXPECT_EQ(reads[0].args[0], 0x84);
    EXPECT_EQ(reads[0].size, 128);
    EXPECT_EQ(reads[0].timeout, 10000);
}

TEST_F(CWin32UsbDeviceTest, Commands_TravelAsTwoControlTransfersWithTheUsbDialect)
{
    // The expected bytes below contain this block's address 0x00102000, so it has to be the first
    // allocation of the test; the last line checks that.
    zemMemoryHandle* block = Block(64);
    struct Case
    {
        const char* what;
        std::function<bool()> run;
        Bytes request;
        // The length the host asks for when it fetches the reply, which is the second control
        // transfer.
        int replyLength;
    };
    const Case cases[] = {
        {"battery",
         [&] {
             uint8_t s = 0;
             return device->GetBatteryStatus(&s);
         },
         {'B', 'G'},
         4},
        {"add events",
         [&] { return device->AddEvents(block, 2); },
         {'A', 'P', 0x00, 0x10, 0x20, 0x00, 0x00, 0x02, 0x00, 0x00},
         3},
        {"date",
         [&] { return device->SetDateTime(wxDateTime(3, wxDateTime::Feb, 2031, 4, 5, 6)); },
         {0x54, 0x57, 0x06, 0x05, 0x04, 0x01, 0x03, 0x02, 0x1F, 0x01},
         3},
        {"activation info", [&] { return device->ModuleActivateInfo(block); }, {'R', 'I', 0x00, 0x10, 0x20, 0x00}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::recursive_mutex> lock(fake->mutex);
            fake->calls.clear();
        }
        EXPECT_TRUE(c.run()) << device->GetLastError();
        const std::vector<zemFakeUsbCall> controls = fake->Calls("usb_control_msg");
        ASSERT_EQ(controls.size(), 2u);
        EXPECT_EQ(controls[0].args[0], 0x40);
        EXPECT_EQ(controls[0].data, c.request);
        EXPECT_EQ(controls[1].args[0], 0xC0);
        EXPECT_EQ(controls[1].size, c.replyLength);
        ExpectVendorControls();
    }
    EXPECT_EQ(block->deviceAddress, 0x00102000u);
}

// Runs the failure once on the request and once on the reply. After either, commands and memory
// transfers must fail without touching the bus and keep the first error text, until Open clears
// the state.
TEST_F(CWin32UsbDeviceTest, FailedControlTransfer_FailsEveryLaterTransferUntilOpen)
{
    zemMemoryHandle* block = Block(256);
    struct Case
    {
        int type;
        const char* text;
    };
    for (const Case& c :
         {Case{0x40, "(CWin32UsbDevice::CtlMsg[W]) pipe gone"}, Case{0xC0, "(CWin32UsbDevice::CtlMsg[R]) pipe gone"}})
    {
        SCOPED_TRACE(c.type);
        fake->errorText = "pipe gone";
        // The failure set on the fake hits the next control transfer, which is the request. The
        // stall on BG lets the request through and makes the wait for the reply time out, so the
        // error names the read side.
        if (c.type == 0x40)
            fake->failNext["usb_control_msg"] = -32;
        else // let the request through, fail the reply
            unit.InjectFault({"BG", zemSimUnit::FaultKind::Stall, 0, 1});
        uint8_t status = 0;
        EXPECT_FALSE(device->GetBatteryStatus(&status));
        EXPECT_EQ(device->GetLastError(),
                  c.type == 0x40 ? c.text : "(CWin32UsbDevice::CtlMsg[R]) Connection timed out");

        const wxString first = device->GetLastError();
        // Counts calls of every kind, so a bulk transfer or a reply slipping past the latch would
        // be noticed as well.
        const size_t callsBefore = fake->calls.size();
        Bytes data(200, 1);
        EXPECT_FALSE(device->ClearLogData(1));
        EXPECT_FALSE(device->MemWrite(block, 0, 200, data.data(), nullptr));
        EXPECT_FALSE(device->MemRead(block, 0, 200, data.data(), nullptr));
        EXPECT_EQ(device->QueryStatus(block, nullptr), -1);
        EXPECT_EQ(device->GetLastError(), first);
        EXPECT_EQ(fake->calls.size(), callsBefore) << "no call reaches libusb while latched";
        // Comes after the comparison with the first error, because this method puts its own text
        // in place of the kept one.
        EXPECT_FALSE(device->WaitForMemoryReady(block, nullptr));
        EXPECT_EQ(device->GetLastError(), "(CWin32UsbDevice::WaitForMemoryReady) error read -1");

        // Shows that the latch has been lifted and readies the channel for the second case.
        ASSERT_TRUE(device->Open()) << device->GetLastError();
        EXPECT_TRUE(device->GetBatteryStatus(&status)) << device->GetLastError();
    }
}

TEST_F(CWin32UsbDeviceTest, FailedControlTransfer_ReleasesStillReachTheUnit)
{
    // Regression: the latch refused the release after a failure too, and the
    // unit kept the run's block.
    zemMemoryHandle* block = Block(256);
    zemMemoryHandle* recording = Block(64);
    unit.GetState().profiler = true;
    ASSERT_TRUE(device->ProcMonStart(recording, nullptr)) << device->GetLastError();
    // Fails one control transfer, the request of the next line, and so latches the channel with
    // two blocks still allocated.
    fake->failNext["usb_control_msg"] = -32;
    uint8_t status = 0;
    EXPECT_FALSE(device->GetBatteryStatus(&status));
    // From here on, the unit's log holds what passed the latch: the end of the recording and the
    // two deallocations, but not the battery request refused after them.
    unit.ClearRequests();
    EXPECT_TRUE(device->ProcMonFinish()) << device->GetLastError();
    EXPECT_TRUE(device->Deallocate(recording)) << device->GetLastError();
    EXPECT_TRUE(device->Deallocate(block)) << device->GetLastError();
    EXPECT_FALSE(unit.HasBlock(block->deviceAddress));
    EXPECT_FALSE(unit.HasBlock(recording->deviceAddress));
    // Every other command stays refused until the channel opens again.
    EXPECT_FALSE(device->GetBatteryStatus(&status));
    std::vector<std::string> codes;
    for (const auto& request : unit.Requests())
        codes.emplace_back(request.begin(), request.begin() + 2);
    EXPECT_EQ((std::vector<std::string>{"PF", "MD", "MD"}), codes);
}

TEST_F(CWin32UsbDeviceTest, Abort_LetsTheBulkTransferFinishThenFails)
{
    zemMemoryHandle* block = Block(1000);
    Bytes data(1000, 0x5A);
    struct Case
    {
        bool write;
        const char* text;
    };
    for (const Case& c : {Case{false, "(CWin32UsbDevice::BlkRead) User Aborted"},
                          Case{true, "(CWin32UsbDevice::BlkWrite) User Aborted"}})
    {
        SCOPED_TRACE(c.text);
        // The hook runs inside the bulk call, so the abort arrives while a transfer is under way.
        fake->bulkHook = [this] { device->Abort(); };
        const int before = fake->CallCount(c.write ? "usb_bulk_write" : "usb_bulk_read");
        // 1000 bytes fit into one chunk, so exactly one bulk transfer is expected before the call
        // gives up.
        const bool ok = c.write ? device->MemWrite(block, 0, 1000, data.data(), nullptr)
                                : device->MemRead(block, 0, 1000, data.data(), nullptr);
        // Removed before the channel is used again, or the read after Open would be aborted too.
        fake->bulkHook = nullptr;
        EXPECT_FALSE(ok);
        EXPECT_EQ(device->GetLastError(), c.text);
        EXPECT_TRUE(device->IsAborted());
        EXPECT_EQ(fake->CallCount(c.write ? "usb_bulk_write" : "usb_bulk_read"), before + 1)
            << "the running transfer completes";
        if (c.write)
        {
            EXPECT_EQ(unit.BlockData(block->deviceAddress), data);
        }

        // Open clears the abort request along with the failure.
        ASSERT_TRUE(device->Open());
        EXPECT_FALSE(device->IsAborted());
        EXPECT_TRUE(device->MemRead(block, 0, 1000, data.data(), nullptr)) << device->GetLastError();
    }
}

// One byte per transfer and 100 ms per transfer: the time-out of 10000 ms is used up after 100
// calls, before the 128 bytes of the block are through. A cancel or an abort raised during the
// first transfer ends the read after that one call.
TEST_F(CWin32UsbDeviceTest, TrickledBulkRead_EndsAtItsTimeOutOrAtOnceOnACancel)
{
    // Regression: each partial transfer had 10 s of its own, so a unit moving
    // a byte at a time held the read for hours, past Abort and cancel.
    zemMemoryHandle* block = Block(128);
    // Serves only to carry the cancel request to the device; the thread is not started here.
    struct Watcher : zemProgressThread
    {
        ExitCode Work() override { return nullptr; }
    };
    enum Stop
    {
        TimeOut,
        Cancel,
        AbortRequest
    };
    struct Case
    {
        Stop stop;
        const char* text;
        int calls;
    };
    for (const Case& c :
         {Case{TimeOut, "(CWin32UsbDevice::BlkRead) The transfer did not complete within its time-out", 100},
          Case{Cancel, "Aborted!", 1}, Case{AbortRequest, "(CWin32UsbDevice::BlkRead) User Aborted", 1}})
    {
        SCOPED_TRACE(c.text);
        Watcher watcher;
        device->SetProgressMonitor(&watcher);
        fake->bulkLimit = 1;
        fake->bulkHook = [&] {
            // Advances the test clock, not real time, so a case that covers ten seconds finishes
            // at once.
            clock.Advance(100);
            if (c.stop == Cancel)
                watcher.Cancel();
            else if (c.stop == AbortRequest)
                device->Abort();
        };
        const int before = fake->CallCount("usb_bulk_read");
        Bytes data(128, 0);
        EXPECT_FALSE(device->MemRead(block, 0, 128, data.data(), nullptr));
        fake->bulkHook = nullptr;
        fake->bulkLimit = 0;
        // The watcher lives for one pass of the loop, so the device must let go of it before the
        // pass ends.
        device->SetProgressMonitor(nullptr);
        EXPECT_EQ(device->GetLastError(), c.text);
        EXPECT_EQ(fake->CallCount("usb_bulk_read") - before, c.calls);
        // All three endings leave the channel failed, and the next case needs it working.
        ASSERT_TRUE(device->Open());
    }
}

TEST_F(CWin32UsbDeviceTest, TransferDelay_PausesAfterCommandControlsOnly)
{
    zemMemoryHandle* block = Block(256);
    device->SetTransferDelay(30);
    // The clock may hold earlier pauses, so the checks below compare differences.
    const unsigned long long before = clock.SleptMs();
    uint8_t status = 0;
    ASSERT_TRUE(device->GetBatteryStatus(&status));
    // 30 ms after the request and 30 ms after the reply. The memory calls further down use control
    // transfers too, but must add nothing.
    EXPECT_EQ(clock.SleptMs() - before, 60u);
    Bytes data(256, 3);
    ASSERT_TRUE(device->MemWrite(block, 0, 256, data.data(), nullptr));
    ASSERT_TRUE(device->MemRead(block, 0, 256, data.data(), nullptr));
    EXPECT_EQ(clock.SleptMs() - before, 60u) << "memory steps make no pauses";
}

// Both replies state more data than their block can hold, and the reader has to stop at the end of
// the block rather than at the stated length.
TEST_F(CWin32UsbDeviceTest, ThreadTableAndScriptDebugLengthsAreClampedToTheirBlocks)
{
    // A count of 200 claims more records than the 1,000-byte read holds.
    {
        std::lock_guard<std::recursive_mutex> lock(unit.Lock());
        Bytes table(1000, 0);
        // One count byte and 111 records of 9 bytes fill the 1000 bytes exactly. The 200 records
        // claimed would need 1801.
        table[0] = 200;
        for (int i = 0; i < 111; ++i)
        {
            // A record is a number byte followed by 8 bytes for the name, so record i starts at 1
            // + 9 × i.
            table[1 + i * 9] = uint8_t(i);
            std::snprintf(reinterpret_cast<char*>(&table[2 + i * 9]), 8, "T%03d", i % 1000);
        }
        unit.GetState().threadTable = table;
    }
    zemMemoryHandle* threads = Block(1000);
    zemThreadMap map;
    ASSERT_TRUE(device->ProcMonThreads(threads, &map)) << device->GetLastError();
    EXPECT_EQ(map.size(), 111u);
    // The last record that fits, so the clamp did not cut one too many.
    EXPECT_EQ(map["T110"], 110);

    zemMemoryHandle* script = Block(16);
    unit.SetHandler("SG", [](zemSimUnit&, const Bytes&, Bytes& reply) { reply = {'S', 'S', 0}; });
    // The first four bytes state a length of 0x7FFFFFFF. Of the 16 bytes in the block 12 remain
    // after them, exactly the letters that must come back.
    Bytes contents = {0x7F, 0xFF, 0xFF, 0xFF};
    for (char ch : std::string("abcdefghijkl"))
        contents.push_back(uint8_t(ch));
    unit.SetBlockData(script->deviceAddress, 0, contents);
    wxString text;
    ASSERT_TRUE(device->ReadScriptDebug(script, &text)) << device->GetLastError();
    EXPECT_EQ(text, "abcdefghijkl");
}

TEST_F(zemUsbFixture, Open_ConfiguresTheInterfaceAndAltSettingOnlyForProduct2000)
{
    // The fixture already provides a device with product 0xA512; this adds the other product for
    // the second case.
    Plug("002", 9, 0xB510, 0x2000);
    struct Case
    {
        uint16_t product;
        int altCalls;
    };
    for (const Case& c : {Case{0xA512, 0}, Case{0x2000, 1}})
    {
        SCOPED_TRACE(c.product);
        std::vector<zemComms*> found = Find(0xB510, c.product);
        ASSERT_EQ(found.size(), 1u);
        {
            std::lock_guard<std::recursive_mutex> lock(fake->mutex);
            // Finding a device also calls the library, so the log is emptied to leave the calls of
            // Open and Close alone.
            fake->calls.clear();
        }
        ASSERT_TRUE(found[0]->Open()) << found[0]->GetLastError();
        ASSERT_EQ(fake->CallCount("usb_set_configuration"), 1);
        EXPECT_EQ(fake->Calls("usb_set_configuration")[0].args[0], 1);
        ASSERT_EQ(fake->CallCount("usb_claim_interface"), 1);
        EXPECT_EQ(fake->Calls("usb_claim_interface")[0].args[0], 0);
        ASSERT_EQ(fake->CallCount("usb_set_altinterface"), c.altCalls);
        if (c.altCalls)
        {
            EXPECT_EQ(fake->Calls("usb_set_altinterface")[0].args[0], 1);
        }
        found[0]->Close();
        // Close gives back the interface before the handle count is checked, and one of each shows
        // that nothing was claimed or opened twice.
        EXPECT_EQ(fake->CallCount("usb_release_interface"), 1);
        EXPECT_EQ(fake->CallCount("usb_close"), 1);
    }
}

TEST_F(zemUsbFixture, Open_FailureClosesTheHandleAndReportsLibusbText)
{
    std::vector<zemComms*> found = Find(0xB510, 0xA512);
    ASSERT_EQ(found.size(), 1u);
    fake->errorText = "could not claim interface 0: Device or resource busy";
    fake->failNext["usb_claim_interface"] = -16;
    // Remembers the closes logged so far, so that the one added by the failed Open can be told
    // apart.
    const int closesBefore = fake->CallCount("usb_close");
    EXPECT_FALSE(found[0]->Open());
    EXPECT_EQ(found[0]->GetLastError(), "(CWin32UsbDevice::Open) could not claim interface 0: Device or resource busy");
    EXPECT_EQ(fake->CallCount("usb_close"), closesBefore + 1);
    uint8_t status = 0;
    // A command on a channel that did not open fails as well and leaves the text of Open in place,
    // so the user sees the real cause.
    EXPECT_FALSE(found[0]->GetBatteryStatus(&status));
    EXPECT_EQ(found[0]->GetLastError(), "(CWin32UsbDevice::Open) could not claim interface 0: Device or resource busy");
    // The injected failure was used up by the first attempt; a second Open starts afresh and
    // succeeds.
    EXPECT_TRUE(found[0]->Open()) << found[0]->GetLastError();
}

TEST_F(zemUsbFixture, Construction_ReadsStringsAndFlagsUnreadableOnes)
{
    fake->devices[0].location = 7;
    fake->devices[0].devnum = 5;
    // Plug returns the record of the new device. Entry 2 set to 0 makes its serial-number string
    // come back empty.
    Plug("001", 6, 0xB510, 0xA512).stringResult[2] = 0;
    std::vector<zemComms*> found = Find(0xB510, 0xA512);
    ASSERT_EQ(found.size(), 2u);
    zemUsbDevice* good = dynamic_cast<zemUsbDevice*>(found[0]);
    zemUsbDevice* blank = dynamic_cast<zemUsbDevice*>(found[1]);
    ASSERT_TRUE(good && blank);
    EXPECT_TRUE(good->IsUsb());
    EXPECT_EQ(good->GetName(), "VELTRANOX T36");
    EXPECT_EQ(good->GetVendor(), "QUELMA");
    EXPECT_EQ(good->GetSerialNumber(), "SN0001");
    EXPECT_EQ(good->GetDescription(), "");
    EXPECT_EQ(good->GetBusLocation(), 7u);
    EXPECT_EQ(good->GetDeviceNumber(), 5u);

    // An empty serial-number string latches the channel until Open.
    EXPECT_EQ(blank->GetSerialNumber(), "Unable to read serial number");
    uint8_t status = 0;
    // The refused command must not add a call, which shows that the latch came from construction
    // and not from this request.
    const size_t callsBefore = fake->calls.size();
    EXPECT_FALSE(blank->GetBatteryStatus(&status));
    EXPECT_EQ(fake->calls.size(), callsBefore);
    ASSERT_TRUE(blank->Open()) << blank->GetLastError();
    EXPECT_TRUE(blank->GetBatteryStatus(&status)) << blank->GetLastError();
}

// Three devices in two vendors and two products, so each filter gives its own count: one exact
// match, two for either filter alone, three for none.
TEST_F(zemUsbFixture, FindDevices_MatchesVendorAndProductWithZeroForAny)
{
    Plug("001", 2, 0xB510, 0x2000);
    Plug("003", 1, 0x1234, 0xA512);
    struct Case
    {
        uint16_t vendor, product;
        size_t count;
    };
    for (const Case& c :
         {Case{0xB510, 0xA512, 1}, Case{0xB510, 0, 2}, Case{0, 0xA512, 2}, Case{0, 0, 3}, Case{0xB510, 0x1111, 0}})
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << "/" << c.product);
        EXPECT_EQ(Find(c.vendor, c.product).size(), c.count);
    }
    EXPECT_EQ(fake->debugLevel, 1);
    // Five searches share one service, and the library is still initialised a single time.
    EXPECT_EQ(fake->initCalls, 1);
}

// A rescan rebuilds the library's device records, so a channel may not hold on to an old one. It
// looks its device up again when it opens, and fails with a clear text if the device is gone.
TEST_F(zemUsbFixture, Rescan_ChannelsFindTheirDeviceAgainByName)
{
    Plug("001", 2, 0xB510, 0xA512);
    std::vector<zemComms*> found = Find(0xB510, 0xA512);
    ASSERT_EQ(found.size(), 2u);
    zemComms* first = found[0];
    zemComms* second = found[1];

    // Unplugging the first frees its record in the next rescan.
    fake->devices[0].plugged = false;
    EXPECT_EQ(Find(0xB510, 0xA512).size(), 1u);
    EXPECT_FALSE(first->Open());
    EXPECT_EQ(first->GetLastError(), "(CWin32UsbDevice::Open) The device is no longer connected");
    ASSERT_TRUE(second->Open()) << second->GetLastError();
    uint8_t status = 0;
    EXPECT_TRUE(second->GetBatteryStatus(&status));

    zemComms* clone = second->Clone();
    // The fixture releases the channels in this list, so the clone needs no release of its own
    // here.
    channels.push_back(clone);
    EXPECT_EQ(clone->GetName(), "VELTRANOX T36");
    ASSERT_TRUE(clone->Open()) << clone->GetLastError();
    EXPECT_TRUE(clone->GetBatteryStatus(&status));
}

TEST_F(zemUsbFixture, ChannelOutlivingTheService_FailsCleanly)
{
    std::vector<zemComms*> found = Find(0xB510, 0xA512);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(found[0]->Open());
    service->Release();
    // Already released, so the pointer is cleared to keep the fixture from releasing it a second
    // time.
    service = nullptr;
    uint8_t status = 0;
    EXPECT_FALSE(found[0]->GetBatteryStatus(&status));
    EXPECT_EQ(found[0]->GetLastError(), "(CWin32UsbDevice::CtlMsg[W]) The handle is invalid.");
    EXPECT_FALSE(found[0]->Open());
    // Closing after the service is gone must be harmless, because owners close channels without
    // knowing about the service.
    found[0]->Close();
}

TEST(CUsbInterface, Create_NullWithoutTheLibraryOrAnEntryPoint)
{
    // The first name cannot be loaded at all. The second is a real library without the USB
    // functions, so loading works and the lookup of the entry points fails.
    for (const char* name : {"/nonexistent/libusb-0.1.so.4", "libz.so.1"})
    {
        SCOPED_TRACE(name);
        setenv("ZEM_LIBUSB", name, 1);
        zemUsb* service = CUsbInterface::Create(nullptr);
        EXPECT_EQ(service, nullptr);
        // Reached only when the expectation above has failed, to avoid a leak.
        if (service)
            service->Release();
    }
    unsetenv("ZEM_LIBUSB");
    EXPECT_EQ(zemLibUsb::LibraryName(), "libusb-0.1.so.4");
}

namespace
{
// Writes one letter per event, so a string shows the order and number of calls. The hook lets a
// test change the list of listeners in the middle of an arrival.
struct Listener : zemUsbListener
{
    void OnDeviceArrival() override
    {
        log += 'a';
        if (onArrival)
            onArrival();
    }
    void OnDeviceRemovePending() override { log += 'p'; }
    void OnDeviceRemoved() override { log += 'r'; }
    bool OnQueryRemove() override { return false; }
    std::string log;
    std::function<void()> onArrival;
};
} // namespace

TEST_F(zemUsbFixture, Listeners_ReceiveArrivalsAndRemovalsInListOrder)
{
    // The fixture's service is replaced by one that takes its events from a pipe the test writes
    // to.
    service->Release();
    // The service takes ownership in the next line; this pointer stays usable for sending as long
    // as the service lives.
    zemUsbPipeEvents* events = new zemUsbPipeEvents;
    service = CUsbInterface::Create(std::unique_ptr<zemUsbDeviceEvents>(events));
    ASSERT_NE(service, nullptr);
    CUsbInterface* usb = static_cast<CUsbInterface*>(service);

    Listener a, b, c, never;
    usb->AddListener(&a);
    // A second add of the same listener must not double its events, and removing one that was
    // never added has no effect.
    usb->AddListener(&a);
    usb->AddListener(&b);
    usb->RemoveListener(&never);
    // A listener may change the list from its callback.
    a.onArrival = [&] {
        usb->RemoveListener(&a);
        usb->AddListener(&c);
        a.onArrival = nullptr;
    };
    // During the first arrival a removes itself and adds c, which does not get the event already
    // under way. The remaining two events reach b and c, giving \"a\", \"ara\" and \"ra\".
    events->Send("ara");
    usb->PollEvents();
    EXPECT_EQ(a.log, "a");
    EXPECT_EQ(b.log, "ara");
    EXPECT_EQ(c.log, "ra");
    EXPECT_EQ(never.log, "");
    // The listeners are locals and die before the service does, so they must leave its list first.
    usb->RemoveListener(&b);
    usb->RemoveListener(&c);
}

TEST(CUsbInterface, Create_BindsTheInstalledLibusbWhenPresent)
{
    unsetenv("ZEM_LIBUSB");
    // Loaded here first to tell a missing library, which skips the test, from one that Create
    // fails to bind, which is an error.
    void* installed = dlopen("libusb-0.1.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!installed)
        GTEST_SKIP() << "libusb 0.1 is not installed";
    dlclose(installed);
    // Every one of the 25 entry points exists in the real library.
    zemUsb* service = CUsbInterface::Create(nullptr);
    ASSERT_NE(service, nullptr);
    // Whatever is plugged in here, a type nobody makes is not found.
    EXPECT_TRUE(service->FindDevices(0xB510, 0xFFFE).empty());
    service->Release();
}

TEST(CUsbInterface, UdevMonitor_ReadsWithoutBlockingTheGuiThread)
{
    std::unique_ptr<zemUsbDeviceEvents> events = zemCreateUdevDeviceEvents();
    if (!events)
        GTEST_SKIP() << "udev is not reachable here";
    EXPECT_GE(events->GetFd(), 0);
    // The descriptor is read on the GUI thread, so a blocking read with no event waiting would
    // freeze the program.
    EXPECT_NE(fcntl(events->GetFd(), F_GETFL) & O_NONBLOCK, 0);
    // The read returns at once; once drained, with nothing.
    int eventsRead = 0;
    // The limit of 100 ends the loop even if a source kept reporting events, and the check below
    // then fails instead of hanging.
    while (events->ReadEvent() != zemUsbDeviceEvents::None && eventsRead < 100)
        ++eventsRead;
    EXPECT_LT(eventsRead, 100);
}

TEST_F(zemUsbFixture, OwnUnit_AProgramStartedByHandFindsOneSimulatedUnit)
{
    // The program tried by hand attaches no unit of its own: the variable
    // plugs one in at the library's first use.
    fake->devices.clear();
    setenv("ZEM_FAKE_USB_UNIT", "1", 1);
    zemUsb* byHand = CUsbInterface::Create(nullptr);
    // Unset before the first assertion, so a failure cannot leave the variable behind for later
    // tests.
    unsetenv("ZEM_FAKE_USB_UNIT");
    ASSERT_NE(byHand, nullptr);
    std::vector<zemComms*> found = byHand->FindDevices(0xB510, 0xA512);
    // Not an ASSERT, because returning here would skip the release of the channels and the service
    // below.
    EXPECT_EQ(found.size(), 1u);
    if (found.size() == 1)
    {
        EXPECT_TRUE(found[0]->Open()) << found[0]->GetLastError();
        uint8_t status = 0;
        EXPECT_TRUE(found[0]->GetBatteryStatus(&status)) << found[0]->GetLastError();
        found[0]->Close();
    }
    // The channels go before the service that binds the library.
    for (zemComms* channel : found)
        channel->Release();
    byHand->Release();
}
