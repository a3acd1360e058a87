#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/threads/zemProgressThread.h"
#include "comms/zemNetworkComms.h"
#include "zemFakeMainCallback.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemTestSupport.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

// A worker used only as the channel's monitor; it can cancel itself after a
// number of progress steps.
class Monitor : public zemProgressThread
{
public:
    ExitCode Work() override { return nullptr; }
    void AddPos(int delta) override
    {
        zemProgressThread::AddPos(delta);
        if (cancelAfterSteps > 0 && --cancelAfterSteps == 0)
            Cancel();
    }
    int cancelAfterSteps = 0;
};

wxIPV4address Loopback()
{
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    return address;
}

class zemNetworkCommsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        comms.reset(new zemNetworkComms(Loopback(), "Sim", server.Port()));
        ASSERT_TRUE(comms->Open()) << comms->GetLastError();
    }

    zemMemoryHandle* Block(uint32_t size = 100)
    {
        zemMemoryHandle* h = comms->Allocate(size);
        EXPECT_NE(nullptr, h) << comms->GetLastError();
        held.emplace_back(h);
        unit.ClearRequests();
        return h;
    }
    void Fault(const char* code, zemSimUnit::FaultKind kind, uint8_t value = 0)
    {
        unit.InjectFault({code, kind, value, 1});
    }
    Bytes LastRequest()
    {
        auto r = unit.Requests();
        return r.empty() ? Bytes() : r.back();
    }

    zemSimUnit unit;
    zemSimTcpServer server{unit};
    std::unique_ptr<zemNetworkComms> comms;
    std::vector<std::unique_ptr<zemMemoryHandle>> held;
};

Bytes Big(uint32_t value)
{
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}
} // namespace

TEST_F(zemNetworkCommsTest, Allocate_SendsSizeAndKeepsTheUnitsAddress)
{
    unit.ClearRequests();
    std::unique_ptr<zemMemoryHandle> h(comms->Allocate(100));
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0x00102000u, h->deviceAddress);
    EXPECT_EQ(100u, h->requestedSize);
    EXPECT_EQ(100u, h->size);
    EXPECT_EQ((Bytes{0x4D, 0x41, 0, 0, 0, 100}), LastRequest());
    EXPECT_TRUE(unit.HasBlock(0x00102000));
}

TEST_F(zemNetworkCommsTest, Requests_AreTheUnitsFramesByteForByte)
{
    zemMemoryHandle* b = Block();
    ASSERT_EQ(0x00102000u, b->deviceAddress);
    // The unit copies only what its logs hold.
    unit.SetAuditLog(false, Bytes(16, 0));
    unit.SetAuditLog(true, Bytes(16, 0));
    struct Case
    {
        const char* what;
        std::function<bool()> call;
        Bytes frame;
    };
    const wxDateTime when(3, wxDateTime::Feb, 2031, 4, 5, 6);
    const Case cases[] = {
        {"CopyRead",
         [&] { return comms->CopyRead(b, 0x8000, 16, 64); },
         {0x4D, 0x72, 0, 0x10, 0x20, 0, 0, 0, 0, 0x10, 0, 0, 0x80, 0, 0, 0, 0, 0x40}},
        {"CopyWrite",
         [&] { return comms->CopyWrite(b, 0x10, 4, 8); },
         {0x4D, 0x77, 0, 0x10, 0x20, 0, 0, 0, 0, 4, 0, 0, 0, 0x10, 0, 0, 0, 8}},
        {"RequestAlarmDetails",
         [&] { return comms->RequestAlarmDetails(b, 10); },
         {0x45, 0x54, 0, 0, 0, 0x0A, 0, 0x10, 0x20, 0}},
        {"GetLogData",
         [&] { return comms->GetLogData(b, 0, 3, 100, 25); },
         {0x4C, 0x67, 3, 0, 0x10, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0x64, 0, 0, 0, 0x19, 1}},
        {"AddEvents", [&] { return comms->AddEvents(b, 0x0102); }, {0x41, 0x70, 0, 0x10, 0x20, 0, 1, 2, 0, 0}},
        {"SetDateTime", [&] { return comms->SetDateTime(when); }, {0x54, 0x57, 6, 5, 4, 1, 3, 2, 0x1F, 0}},
        {"SetRWBufferInfo", [&] { return comms->SetRWBufferInfo(b, 9); }, {0x4B, 0x50, 0, 0x10, 0x20, 0, 9}},
        {"RequestRWBuffersWrite",
         [&] { return comms->RequestRWBuffersWrite(2, 0x30, 0x40, b); },
         {0x4B, 0x50, 2, 0, 0x10, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0x30}},
        {"GetRWBufferContents",
         [&] { return comms->GetRWBufferContents(3, b, 0x50); },
         {0x4B, 0x47, 3, 0, 0x10, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x50}},
        {"RequestRWBuffers", [&] { return comms->RequestRWBuffers(4, b); }, {0x4B, 0x4D, 4, 0, 0x10, 0x20, 0}},
        {"GetRWBufferIdent",
         [&] {
             uint32_t v;
             return comms->GetRWBufferIdent(5, &v);
         },
         {0x4B, 0x64, 5, 0, 0, 0, 0}},
        {"SetRWBufferIdent",
         [&] { return comms->SetRWBufferIdent(5, 0xA1B2C3D4); },
         {0x4B, 0x44, 5, 0xA1, 0xB2, 0xC3, 0xD4}},
        {"GetAuditLogData",
         [&] { return comms->GetAuditLogData(b, 1, 2, 3); },
         {0x41, 0x67, 0, 0x10, 0x20, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}},
        {"GetPowerLogData",
         [&] { return comms->GetPowerLogData(b, 0, 0, 7); },
         {0x41, 0x47, 0, 0x10, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
        {"EraseSector", [&] { return comms->EraseSector(b, 0x2000); }, {0x4D, 0x45, 0, 0x10, 0x20, 0, 0, 0, 0x20, 0}},
        {"CalibrateControl", [&] { return comms->CalibrateControl(1, 255, 1); }, {0x43, 0x43, 1, 255, 1}},
        {"SetMeterRouting", [&] { return comms->SetMeterRouting(1); }, {0x59, 0x43, 1}},
        {"ClearLogData", [&] { return comms->ClearLogData(7); }, {0x4C, 0x63, 7}},
        {"ClearRWBuffer", [&] { return comms->ClearRWBuffer(2); }, {0x4B, 0x43, 2}},
        {"GetLogInfo",
         [&] {
             uint32_t a, c;
             return comms->GetLogInfo(2, &a, &c);
         },
         {0x4C, 0x72, 2}},
        {"ModuleActivateInfo", [&] { return comms->ModuleActivateInfo(b); }, {0x52, 0x49, 0, 0x10, 0x20, 0}},
        {"CopyCalcHistory", [&] { return comms->CopyCalcHistory(b); }, {0x4A, 0x48, 0, 0x10, 0x20, 0}},
        {"IdTransfer", [&] { return comms->IdTransfer(b); }, {0x58, 0x43, 0, 0x10, 0x20, 0}},
        {"ProcMonFinish", [&] { return comms->ProcMonFinish(); }, {0x50, 0x46}},
        {"ClearAlarmDetails", [&] { return comms->ClearAlarmDetails(); }, {0x45, 0x58}},
        {"QueryStatus", [&] { return comms->QueryStatus(b, nullptr) == 0; }, {0x4D, 0x51, 0, 0x10, 0x20, 0}},
        {"Deallocate", [&] { return comms->Deallocate(b); }, {0x4D, 0x44, 0, 0x10, 0x20, 0}},
    };
    for (const Case& c : cases)
    {
        unit.ClearRequests();
        EXPECT_TRUE(c.call()) << c.what << ": " << comms->GetLastError();
        const auto requests = unit.Requests();
        ASSERT_EQ(1u, requests.size()) << c.what;
        EXPECT_EQ(c.frame, requests[0]) << c.what;
    }
}

TEST_F(zemNetworkCommsTest, Replies_GiveTheUnitsValues)
{
    {
        std::lock_guard<std::recursive_mutex> lock(unit.Lock());
        zemSimUnit::State& s = unit.GetState();
        s.systemInfo.assign(300, 1);
        s.dateTime = {{0x3B, 0x3B, 0x17, 0, 0x1F, 0x0C, 0x63, 0}};
        s.meterRouting = 1;
        s.rwBufferSize[2] = {{1, 0x10203, 3, 0xFFFFFFFF}};
        s.alarmLogInfo[0] = 0x0102;
        s.alarmLogInfo[1] = 0xFFFE;
        s.alarmLogInfoThird = 9;
        s.auditLogInfo[0] = 1048576;
        s.battery = 3;
        s.securitySwitches = 0x81;
        s.activationStatus = 4;
        s.calibrationInfo[2] = 77;
    }
    zemTestClock clock; // "now" is in this century
    uint32_t size = 0;
    ASSERT_TRUE(comms->GetSystemInfo(&size));
    EXPECT_EQ(300u, size);
    wxDateTime when;
    ASSERT_TRUE(comms->GetDateTime(&when)) << comms->GetLastError();
    EXPECT_EQ(wxDateTime(31, wxDateTime::Dec, clock.Now().GetYear() / 100 * 100 + 99, 23, 59, 59), when);
    uint8_t state = 0;
    ASSERT_TRUE(comms->GetMeterRouting(&state));
    EXPECT_EQ(1, state);
    uint32_t v[4] = {};
    ASSERT_TRUE(comms->GetRWBufferSize(2, &v[0], &v[1], &v[2], &v[3]));
    EXPECT_EQ(0x10203u, v[1]);
    EXPECT_EQ(0xFFFFFFFFu, v[3]);
    uint16_t first = 0, second = 0;
    uint8_t third = 0;
    ASSERT_TRUE(comms->GetAlarmLogInfo(&first, &second, &third));
    EXPECT_EQ(0x0102, first);
    EXPECT_EQ(0xFFFE, second);
    EXPECT_EQ(9, third);
    EXPECT_TRUE(comms->GetAuditLogInfo(nullptr, nullptr, nullptr));
    EXPECT_EQ((Bytes{'A', 's'}), LastRequest());
    uint32_t audit = 0;
    ASSERT_TRUE(comms->GetAuditLogInfo(&audit, nullptr, nullptr));
    EXPECT_EQ(1048576u, audit);
    uint8_t battery = 0, switches = 0, activation = 0;
    ASSERT_TRUE(comms->GetBatteryStatus(&battery) && comms->GetSecuritySwitches(&switches) &&
                comms->ModuleActivateStatus(&activation));
    EXPECT_EQ(3, battery);
    EXPECT_EQ(0x81, switches);
    EXPECT_EQ(4, activation);
    uint32_t dac = 0;
    ASSERT_TRUE(comms->GetCalibrationInfo(nullptr, nullptr, &dac));
    EXPECT_EQ(77u, dac);
    // The 4-byte reply of "RI" is read whole: the next exchange stays in step.
    zemMemoryHandle* b = Block();
    ASSERT_TRUE(comms->ModuleActivateInfo(b));
    ASSERT_TRUE(comms->GetSystemInfo(&size)) << comms->GetLastError();
}

TEST_F(zemNetworkCommsTest, BadReplies_GiveTheOperationsTextsAndKeepTheChannel)
{
    zemTestClock clock;
    zemMemoryHandle* b = Block();
    using K = zemSimUnit::FaultKind;
    struct Case
    {
        const char* code;
        K kind;
        uint8_t value;
        std::function<bool()> call;
        const char* text;
    };
    uint8_t state = 0xEE;
    uint32_t ident = 0xEEEEEEEE;
    const Case cases[] = {
        {"MA", K::WrongLetter, 0, [&] { return comms->Allocate(8) != nullptr; },
         "(zemNetworkComms::Allocate) error - incorrect message type"},
        {"MA", K::ErrorByte, 255, [&] { return comms->Allocate(8) != nullptr; },
         "(zemNetworkComms::Allocate) error read 255"},
        {"YS", K::ErrorByte, 2, [&] { return comms->GetMeterRouting(&state); },
         "(zemNetworkComms::GetMeterRouting) error read 2"},
        {"KP", K::ErrorByte, 7, [&] { return comms->SetRWBufferInfo(b, 1); },
         "(zemNetworkComms::SetRWBufferInfo) error write 7"},
        {"KP", K::ErrorByte, 8, [&] { return comms->RequestRWBuffersWrite(1, 2, 3, b); },
         "(zemNetworkComms::RequestRWBuffersWrite) error read 8"},
        {"Kd", K::ErrorByte, 9, [&] { return comms->GetRWBufferIdent(1, &ident); },
         "(zemNetworkComms::GetRWBufferIdent) error write 9"},
        {"KD", K::ErrorByte, 10, [&] { return comms->SetRWBufferIdent(1, 5); },
         "(zemNetworkComms::SetRWBufferIdent) error write 10"},
        {"PT", K::WrongLetter, 0, [&] { return comms->ProcMonThreads(b, nullptr); },
         "(zemNetworkComms::ProcMonThreads) error - incorrect message type"},
        {"MR", K::ErrorByte, 4,
         [&] {
             uint8_t d[10];
             return comms->MemRead(b, 0, 10, d, nullptr);
         },
         "(zemNetworkComms::MemRead) error read 4"},
        {"MW", K::WrongLetter, 0,
         [&] {
             uint8_t d[10] = {};
             return comms->MemWrite(b, 0, 10, d, nullptr);
         },
         "(zemNetworkComms::MemWrite) error - incorrect message type"},
        {"TR", K::Stall, 0,
         [&] {
             wxDateTime t;
             return comms->GetDateTime(&t);
         },
         "(zemNetworkComms::GetDateTime[Ctrl-R]) Error: The timeout for this operation expired"},
        {"YS", K::ShortReply, 3, [&] { return comms->GetMeterRouting(&state); },
         "(zemNetworkComms::GetMeterRouting[Ctrl-R]) Error: The timeout for this operation expired"},
    };
    for (const Case& c : cases)
    {
        unit.InjectFault({c.code, c.kind, c.value, 1});
        EXPECT_FALSE(c.call()) << c.code;
        EXPECT_EQ(wxString(c.text), comms->GetLastError()) << c.code;
        if (c.kind == K::Stall || c.kind == K::ShortReply)
        {
            // The stream is out of step after a lost reply; the caller reconnects.
            ASSERT_TRUE(comms->Open());
        }
        uint32_t size = 0;
        EXPECT_TRUE(comms->GetSystemInfo(&size)) << "after " << c.code << ": " << comms->GetLastError();
    }
    // Out-parameters of failed commands keep what the caller put there.
    EXPECT_EQ(0xEE, state);
    EXPECT_EQ(0xEEEEEEEEu, ident);
    // A success leaves the last text alone.
    EXPECT_EQ(wxString("(zemNetworkComms::GetMeterRouting[Ctrl-R]) Error: The timeout for this operation expired"),
              comms->GetLastError());
}

TEST_F(zemNetworkCommsTest, QueryStatus_ReturnsStatusWordOrNegativeFailures)
{
    zemMemoryHandle* b = Block();
    unit.SetBlockBusy(b->deviceAddress, 1);
    unit.SetHandler("MQ", [](zemSimUnit&, const Bytes&, Bytes& r) { r = {'M', 'S', 5, 0x01, 0x02}; });
    uint16_t word = 0;
    EXPECT_EQ(5, comms->QueryStatus(b, &word));
    EXPECT_EQ(258, word);
    EXPECT_EQ(5, comms->QueryStatus(b, nullptr));
    unit.InjectFault({"MQ", zemSimUnit::FaultKind::WrongLetter, 0, 1});
    word = 7;
    EXPECT_EQ(-2, comms->QueryStatus(b, &word));
    EXPECT_EQ(7, word);
    EXPECT_EQ(wxString("(zemNetworkComms::QueryStatus) error - incorrect message type"), comms->GetLastError());
    unit.InjectFault({"MQ", zemSimUnit::FaultKind::CloseSocket, 0, 1});
    EXPECT_EQ(-1, comms->QueryStatus(b, &word));
    EXPECT_EQ(wxString("(zemNetworkComms::QueryStatus[Ctrl-R]) Error: Input/Output error"), comms->GetLastError());
}

TEST_F(zemNetworkCommsTest, MemWriteAndRead_MoveDataIn896ByteChunks)
{
    zemMemoryHandle* b = Block(4000);
    Bytes data(2000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + 1);
    Monitor monitor;
    comms->SetProgressMonitor(&monitor);
    uint32_t counter = 5;
    ASSERT_TRUE(comms->MemWrite(b, 100, 2000, data.data(), &counter)) << comms->GetLastError();
    EXPECT_EQ(2005u, counter);
    EXPECT_EQ(2000u, monitor.GetPos());
    auto requests = unit.Requests();
    ASSERT_EQ(3u, requests.size());
    const uint32_t offsets[] = {100, 996, 1892}, lengths[] = {896, 896, 208};
    for (int i = 0; i < 3; ++i)
    {
        Bytes head = {'M', 'W'};
        for (uint32_t v : {b->deviceAddress, offsets[i], lengths[i]})
            for (uint8_t x : Big(v))
                head.push_back(x);
        ASSERT_EQ(14 + lengths[i], requests[i].size());
        EXPECT_EQ(head, Bytes(requests[i].begin(), requests[i].begin() + 14));
    }
    const Bytes stored = unit.BlockData(b->deviceAddress);
    EXPECT_EQ(data, Bytes(stored.begin() + 100, stored.begin() + 2100));

    unit.ClearRequests();
    Bytes back(897, 0);
    ASSERT_TRUE(comms->MemRead(b, 100, 897, back.data(), nullptr));
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 897), back);
    requests = unit.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(Big(996), Bytes(requests[1].begin() + 6, requests[1].begin() + 10));
    EXPECT_EQ(Big(1), Bytes(requests[1].begin() + 10, requests[1].begin() + 14));

    // Elements: 4 of 8 bytes from element 10 are 32 bytes from byte 80.
    unit.ClearRequests();
    Bytes elements(32);
    ASSERT_TRUE(comms->MemReadElements(b, 10, 4, elements.data(), 8));
    EXPECT_EQ(Bytes({'M', 'R', 0, 0x10, 0x20, 0, 0, 0, 0, 80, 0, 0, 0, 32}), unit.Requests().at(0));
    comms->SetProgressMonitor(nullptr);
}

TEST_F(zemNetworkCommsTest, MemWriteAndRead_EmptyAndNullBlock)
{
    uint8_t d[4] = {};
    unit.ClearRequests();
    EXPECT_TRUE(comms->MemWrite(Block(), 0, 0, d, nullptr));
    EXPECT_TRUE(comms->MemRead(held.back().get(), 0, 0, d, nullptr));
    EXPECT_TRUE(unit.Requests().empty());
    EXPECT_FALSE(comms->MemWrite(nullptr, 0, 4, d, nullptr));
    EXPECT_EQ(wxString("(zemNetworkComms::MemWrite) error - invalid buffer"), comms->GetLastError());
    EXPECT_FALSE(comms->MemRead(nullptr, 0, 4, d, nullptr));
    EXPECT_EQ(wxString("(zemNetworkComms::MemRead) error - invalid buffer"), comms->GetLastError());
    EXPECT_TRUE(unit.Requests().empty());
}

TEST_F(zemNetworkCommsTest, MemRead_UnitClosingMidDataGivesTheBulkText)
{
    zemMemoryHandle* b = Block(1000);
    // The reply comes, the data never do.
    unit.SetHandler("MR", [](zemSimUnit&, const Bytes&, Bytes& r) { r = {'M', 'S', 0}; });
    uint8_t d[16];
    zemTestClock clock;
    EXPECT_FALSE(comms->MemRead(b, 0, 16, d, nullptr));
    EXPECT_EQ(wxString("(zemNetworkComms::MemRead[Bulk-R]) Error: The timeout for this operation expired"),
              comms->GetLastError());
    // The next command goes over a new connection; the unit then drops that one.
    EXPECT_TRUE(comms->ClearLogData(1)) << comms->GetLastError();
    server.CloseConnections();
    EXPECT_FALSE(comms->ClearLogData(1));
    EXPECT_EQ(wxString("(zemNetworkComms::ClearLogData[Ctrl-R]) Error: Input/Output error"), comms->GetLastError());
}

TEST_F(zemNetworkCommsTest, AnExchangeEndedEarly_TheNextRequestGoesOverANewConnection)
{
    // Regression: a connection the unit closed, reset or answered too late on
    // stayed the channel's; the release of the block after it went onto the
    // dead connection, or read the late answer as its own, and the unit kept
    // the block.
    zemTestClock clock;
    Monitor monitor;
    using K = zemSimUnit::FaultKind;
    const auto requestAlarms = [this](zemMemoryHandle* b) { return comms->RequestAlarmLog(b); };
    struct Case
    {
        const char* name;
        std::function<void()> arm;
        std::function<bool(zemMemoryHandle*)> command;
        const char* text;
    };
    const Case cases[] = {
        {"the unit closes instead of answering", [&] { Fault("EG", K::CloseSocket); }, requestAlarms,
         "(zemNetworkComms::RequestAlarmLog[Ctrl-R]) Error: Input/Output error"},
        {"the unit drops the connection between two commands", [&] { server.CloseConnections(); }, requestAlarms,
         "(zemNetworkComms::RequestAlarmLog[Ctrl-R]) Error: Input/Output error"},
        {"the unit resets the connection after its last answer",
         [&] {
             Fault("IS", K::ResetAfterReply);
             uint32_t size = 0;
             ASSERT_TRUE(comms->GetSystemInfo(&size));
             for (int i = 0; i < 2000 && server.OpenConnections(); ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             std::this_thread::sleep_for(std::chrono::milliseconds(20));
         },
         requestAlarms, "(zemNetworkComms::RequestAlarmLog[Ctrl-W]) Error: Input/Output error"},
        {"the answer comes after the time-out", [&] { Fault("EG", K::SlowBytes, 250); }, requestAlarms,
         "(zemNetworkComms::RequestAlarmLog[Ctrl-R]) Error: The timeout for this operation expired"},
        {"the answer stops short", [&] { Fault("EG", K::ShortReply, 2); }, requestAlarms,
         "(zemNetworkComms::RequestAlarmLog[Ctrl-R]) Error: The timeout for this operation expired"},
        {"a memory read's data never come",
         [&] { unit.SetHandler("MR", [](zemSimUnit&, const Bytes&, Bytes& r) {
                   r = {'M', 'S', 0};
               }); },
         [&](zemMemoryHandle* b) {
             uint8_t d[16];
             return comms->MemRead(b, 0, 16, d, nullptr);
         },
         "(zemNetworkComms::MemRead[Bulk-R]) Error: The timeout for this operation expired"},
        {"the user cancels while the answer arrives",
         [&] {
             comms->SetProgressMonitor(&monitor);
             unit.onFaultTaken = [&](const std::string&, K) { monitor.Cancel(); };
             Fault("EG", K::SlowBytes, 250);
         },
         requestAlarms, "Aborted!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(comms->Open());
        comms->SetTimeoutMs(500);
        zemMemoryHandle* b = Block();
        ASSERT_NE(nullptr, b);
        c.arm();
        const int accepted = server.Accepted();
        EXPECT_FALSE(c.command(b));
        EXPECT_EQ(wxString(c.text), comms->GetLastError());
        unit.ClearFaults();
        unit.SetHandler("MR", {});
        unit.onFaultTaken = nullptr;
        EXPECT_TRUE(comms->Deallocate(b)) << comms->GetLastError();
        EXPECT_FALSE(unit.HasBlock(b->deviceAddress));
        EXPECT_EQ(accepted + 1, server.Accepted()) << "the release goes over a new connection";
        comms->SetProgressMonitor(nullptr);
        uint32_t size = 0;
        EXPECT_TRUE(comms->GetSystemInfo(&size)) << comms->GetLastError();
        EXPECT_EQ(unit.GetState().systemInfo.size(), size) << "the exchanges are in step";
    }

    // A channel its user closed after such an end touches the unit no more.
    Fault("IS", K::CloseSocket);
    uint32_t size = 0;
    EXPECT_FALSE(comms->GetSystemInfo(&size));
    comms->Close();
    const int accepted = server.Accepted();
    unit.ClearRequests();
    EXPECT_FALSE(comms->GetSystemInfo(&size));
    EXPECT_EQ(wxString("(zemNetworkComms::GetSystemInfo[Ctrl-W]) Error: Invalid socket (uninitialized)"),
              comms->GetLastError());
    EXPECT_TRUE(unit.Requests().empty());
    EXPECT_EQ(accepted, server.Accepted());
}

TEST_F(zemNetworkCommsTest, Cancel_WhileTheUnitAnswersAnAllocation_TheBlockGoesBackIfTheAnswerArrivesInTime)
{
    // Regression: a cancel while the answer to "MA" arrived dropped the
    // answer, and with it the address of the block the unit had taken.
    zemTestClock clock; // stands still while bytes come; an empty poll moves it on by 250 ms
    // A byte every 20 ms arrives within the release's grace; one every 250 ms cannot.
    for (const uint8_t byteMs : {20, 250})
    {
        SCOPED_TRACE(int(byteMs));
        Monitor monitor;
        comms->SetProgressMonitor(&monitor);
        // The user cancels as the unit takes the request.
        unit.onFaultTaken = [&](const std::string&, zemSimUnit::FaultKind) { monitor.Cancel(); };
        const size_t blocks = unit.BlockCount();
        unit.ClearRequests();
        Fault("MA", zemSimUnit::FaultKind::SlowBytes, byteMs);
        std::unique_ptr<zemMemoryHandle> h(comms->Allocate(64));
        EXPECT_EQ(nullptr, h);
        EXPECT_EQ(wxString("Aborted!"), comms->GetLastError());
        const bool inTime = byteMs == 20;
        EXPECT_EQ(blocks + (inTime ? 0 : 1), unit.BlockCount()) << "the block the answer named goes back";
        EXPECT_EQ(inTime ? 2u : 1u, unit.Requests().size());
        unit.onFaultTaken = nullptr;
        comms->SetProgressMonitor(nullptr);
    }
}

TEST_F(zemNetworkCommsTest, Cancel_StopsCommandsButNotStatusAndFree)
{
    zemMemoryHandle* b = Block(2000);
    Monitor monitor;
    comms->SetProgressMonitor(&monitor);
    EXPECT_EQ(&monitor, comms->GetProgressMonitor());

    // Cancelled between the first and the second chunk of a write.
    monitor.cancelAfterSteps = 1;
    uint32_t counter = 0;
    Bytes data(1500, 0xAB);
    EXPECT_FALSE(comms->MemWrite(b, 0, 1500, data.data(), &counter));
    EXPECT_EQ(wxString("Aborted!"), comms->GetLastError());
    EXPECT_EQ(896u, counter);
    EXPECT_EQ(896u, monitor.GetPos());
    EXPECT_EQ(1u, unit.Requests().size());
    EXPECT_EQ(0xAB, unit.BlockData(b->deviceAddress)[895]);

    unit.ClearRequests();
    uint32_t size = 0;
    EXPECT_FALSE(comms->GetSystemInfo(&size));
    EXPECT_EQ(nullptr, comms->Allocate(10));
    EXPECT_FALSE(comms->ReadScriptDebug(b, nullptr));
    EXPECT_EQ(wxString("Aborted!"), comms->GetLastError());
    EXPECT_TRUE(unit.Requests().empty());

    EXPECT_EQ(0, comms->QueryStatus(b, nullptr));
    EXPECT_TRUE(comms->WaitForMemoryReady(b, nullptr));
    EXPECT_TRUE(comms->Deallocate(b));
    EXPECT_FALSE(unit.HasBlock(b->deviceAddress));
    EXPECT_EQ(3u, unit.Requests().size());
    comms->SetProgressMonitor(nullptr);
}

TEST_F(zemNetworkCommsTest, WaitForMemoryReady_TimesOutOnlyOnAFrozenProgressWord)
{
    zemTestClock clock;
    zemMemoryHandle* b = Block();
    // Busy for 200 polls with a moving word: longer than 60 s, never a time-out.
    unit.SetBlockBusy(b->deviceAddress, 200);
    uint8_t progress = 0;
    ASSERT_TRUE(comms->WaitForMemoryReady(b, &progress)) << comms->GetLastError();
    EXPECT_EQ(200, progress);
    // One 1-second sleep per poll; a slow loopback reply may add the channel's
    // own clock steps, but never the 60 s of a time-out.
    EXPECT_GE(clock.SleptMs(), 200000u);
    EXPECT_LT(clock.SleptMs(), 260000u);

    unit.InjectFault({"MQ", zemSimUnit::FaultKind::FrozenProgress, 0, -1});
    const wxLongLong start = clock.MonotonicMs();
    EXPECT_FALSE(comms->WaitForMemoryReady(b, nullptr));
    EXPECT_EQ(wxString("(zemNetworkComms::WaitForMemoryReady) waited for 60 seconds (timeout)"), comms->GetLastError());
    // The frozen word equals the last one seen before, so the stopwatch never restarts.
    EXPECT_EQ(60000, (clock.MonotonicMs() - start).ToLong());
    unit.ClearFaults();

    unit.SetHandler("MQ", [](zemSimUnit&, const Bytes&, Bytes& r) { r = {'M', 'S', 3, 0, 0}; });
    const unsigned long long slept = clock.SleptMs();
    EXPECT_FALSE(comms->WaitForMemoryReady(b, nullptr));
    EXPECT_EQ(wxString("(zemNetworkComms::WaitForMemoryReady) error read 3"), comms->GetLastError());
    EXPECT_EQ(slept, clock.SleptMs());

    unit.InjectFault({"MQ", zemSimUnit::FaultKind::WrongLetter, 0, 1});
    EXPECT_FALSE(comms->WaitForMemoryReady(b, nullptr));
    EXPECT_EQ(wxString("(zemNetworkComms::WaitForMemoryReady) error read -2"), comms->GetLastError());
}

TEST_F(zemNetworkCommsTest, ProcMonThreads_ReadsCountThenRecords)
{
    zemMemoryHandle* b = Block(1000);
    {
        std::lock_guard<std::recursive_mutex> lock(unit.Lock());
        unit.GetState().threadTable = {2, 1, 'M', 'A', 'I', 'N', 0, 0, 0, 0, 7, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    }
    zemThreadMap threads;
    ASSERT_TRUE(comms->ProcMonThreads(b, &threads)) << comms->GetLastError();
    EXPECT_EQ((zemThreadMap{{"MAIN", 1}, {"ABCDEFGH", 7}}), threads);
    auto requests = unit.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(Big(1), Bytes(requests[1].begin() + 10, requests[1].end()));
    EXPECT_EQ(Big(18), Bytes(requests[2].begin() + 10, requests[2].end()));

    {
        std::lock_guard<std::recursive_mutex> lock(unit.Lock());
        unit.GetState().threadTable = {0};
    }
    unit.ClearRequests();
    ASSERT_TRUE(comms->ProcMonThreads(b, &threads));
    EXPECT_TRUE(threads.empty());
    EXPECT_EQ(2u, unit.Requests().size());
}

TEST_F(zemNetworkCommsTest, ReadScriptDebug_ReadsTheLengthAndNeverPastTheBlock)
{
    zemMemoryHandle* b = Block(16);
    unit.SetHandler("SG", [](zemSimUnit& u, const Bytes& q, Bytes&) {
        u.SetBlockData(zemSimUnit::Get32(q.data() + 2), 0, {0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o', 'x'});
    });
    wxString text;
    ASSERT_TRUE(comms->ReadScriptDebug(b, &text)) << comms->GetLastError();
    EXPECT_EQ(wxString("hello"), text);

    // A length beyond the block stops at the block's end.
    unit.SetHandler("SG", [](zemSimUnit& u, const Bytes& q, Bytes&) {
        u.SetBlockData(zemSimUnit::Get32(q.data() + 2), 0, {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'});
    });
    ASSERT_TRUE(comms->ReadScriptDebug(b, &text));
    EXPECT_EQ(12u, text.length());
    EXPECT_TRUE(text.StartsWith("ab"));
}

TEST_F(zemNetworkCommsTest, Housekeeping_CloneAbortAndClosedChannel)
{
    wxIPV4address far;
    far.Hostname("10.0.0.7");
    zemNetworkComms other(far, "Far", 50000);
    EXPECT_EQ(wxString("IP 10.0.0.7:50000"), other.GetDescription());
    EXPECT_EQ(wxString("Far"), other.GetName());
    EXPECT_FALSE(other.IsUsb());

    zemComms* clone = comms->Clone();
    EXPECT_EQ(comms->GetDescription(), clone->GetDescription());
    EXPECT_EQ(wxString("Sim"), clone->GetName());
    EXPECT_EQ(nullptr, clone->GetProgressMonitor());
    EXPECT_TRUE(clone->GetLastError().empty());
    uint32_t size = 0;
    ASSERT_TRUE(comms->GetSystemInfo(&size)); // the fixture's connection is counted
    const int accepted = server.Accepted();
    ASSERT_TRUE(clone->Open());
    EXPECT_TRUE(clone->GetSystemInfo(&size));
    clone->Close();
    clone->Release();
    EXPECT_TRUE(comms->GetSystemInfo(&size)) << comms->GetLastError();
    EXPECT_EQ(accepted + 1, server.Accepted());
    EXPECT_TRUE(comms->GetSystemInfo(&size)) << comms->GetLastError();

    // Abort, from any thread, stops every transfer until the next Open (it used to set a flag nothing read).
    comms->Abort();
    EXPECT_FALSE(comms->GetSystemInfo(&size));
    EXPECT_TRUE(comms->IsAborted());
    EXPECT_EQ(wxString("Aborted!"), comms->GetLastError());

    // Open on an open channel makes a new connection.
    ASSERT_TRUE(comms->Open());
    EXPECT_TRUE(comms->GetSystemInfo(&size)); // the unit has taken the connection
    EXPECT_EQ(accepted + 2, server.Accepted());

    comms->Close();
    comms->Close();
    unit.ClearRequests();
    EXPECT_FALSE(comms->GetSystemInfo(&size));
    EXPECT_EQ(wxString("(zemNetworkComms::GetSystemInfo[Ctrl-W]) Error: Invalid socket (uninitialized)"),
              comms->GetLastError());
    EXPECT_TRUE(unit.Requests().empty());
    ASSERT_TRUE(comms->Open());
    EXPECT_TRUE(comms->GetSystemInfo(&size));
}

TEST_F(zemNetworkCommsTest, Open_FailsOnAPortNobodyListensOn)
{
    const uint16_t port = server.Port();
    comms->Close();
    server.Stop();
    zemNetworkComms lost(Loopback(), "Lost", port);
    EXPECT_FALSE(lost.Open());
    EXPECT_EQ(wxString("(zemNetworkComms::Open[Ctrl]) Error: Input/Output error"), lost.GetLastError());
    EXPECT_FALSE(lost.IsOpen());
}

TEST_F(zemNetworkCommsTest, SlowByteUnit_FailsTheCountWithinTheTimeOut)
{
    // Regression: every byte restarted the 10 s clock, so a unit sending one
    // byte at a time held a read for as long as it liked.
    zemTestClock clock;
    zemMemoryHandle* b = Block(896);
    Fault("MR", zemSimUnit::FaultKind::SlowBytes, 100);
    const auto start = std::chrono::steady_clock::now();
    Bytes data(896, 0);
    EXPECT_FALSE(comms->MemRead(b, 0, 896, data.data(), nullptr));
    EXPECT_EQ(wxString("(zemNetworkComms::MemRead[Bulk-R]) Error: The timeout for this operation expired"),
              comms->GetLastError());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_GE(clock.MonotonicMs(), wxLongLong(10000));
}

TEST_F(zemNetworkCommsTest, Cancel_EndsAReadBetweenItsBytes)
{
    zemTestClock clock;
    zemMemoryHandle* b = Block(896);
    Monitor monitor;
    comms->SetProgressMonitor(&monitor);
    Fault("MR", zemSimUnit::FaultKind::SlowBytes, 200);
    // Regression: a cancel timed 300 ms after the start could come before the
    // read was sent on a loaded machine. It comes once the unit holds the read.
    const size_t taken = unit.FaultsTaken();
    std::atomic<bool> held{false};
    std::thread user([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (unit.FaultsTaken() == taken && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held = unit.FaultsTaken() > taken;
        monitor.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    Bytes data(896, 0);
    EXPECT_FALSE(comms->MemRead(b, 0, 896, data.data(), nullptr));
    const auto took = std::chrono::steady_clock::now() - start;
    user.join();
    EXPECT_TRUE(held) << "the unit held the read";
    EXPECT_EQ(wxString("Aborted!"), comms->GetLastError());
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    comms->SetProgressMonitor(nullptr);
}

TEST_F(zemNetworkCommsTest, RealTime_SilentOrSlowUnitTimesOut)
{
    // Real clock: a shortened socket time-out, and the 1-second poll of a wait.
    // The slow unit sends its 7 reply bytes 60 ms apart: each one in time, the
    // whole count not.
    for (const zemSimUnit::Fault& fault : {zemSimUnit::Fault{"IS", zemSimUnit::FaultKind::Stall, 0, 1},
                                           zemSimUnit::Fault{"IS", zemSimUnit::FaultKind::SlowBytes, 60, 1}})
    {
        SCOPED_TRACE(int(fault.kind));
        ASSERT_TRUE(comms->Open());
        comms->SetTimeoutMs(300);
        unit.InjectFault(fault);
        const wxLongLong start = zemGetClock().MonotonicMs();
        uint32_t size = 0;
        EXPECT_FALSE(comms->GetSystemInfo(&size));
        const long elapsed = (zemGetClock().MonotonicMs() - start).ToLong();
        EXPECT_EQ(wxString("(zemNetworkComms::GetSystemInfo[Ctrl-R]) Error: The timeout for this operation expired"),
                  comms->GetLastError());
        EXPECT_GE(elapsed, 300);
        EXPECT_LT(elapsed, 3000);
    }

    ASSERT_TRUE(comms->Open());
    zemMemoryHandle* b = Block();
    unit.SetBlockBusy(b->deviceAddress, 1);
    const wxLongLong waitStart = zemGetClock().MonotonicMs();
    EXPECT_TRUE(comms->WaitForMemoryReady(b, nullptr));
    EXPECT_GE((zemGetClock().MonotonicMs() - waitStart).ToLong(), 1000);
}

TEST(zemNetworkComms, SocketErrorText_TableAndUnknown)
{
    EXPECT_EQ(wxString("No error happened"), zemNetworkComms::SocketErrorText(0));
    EXPECT_EQ(wxString("Error: Input/Output error"), zemNetworkComms::SocketErrorText(2));
    EXPECT_EQ(wxString("Error: The socket is non-blocking and the operation would block"),
              zemNetworkComms::SocketErrorText(7));
    EXPECT_EQ(wxString("Error: Memory exhausted"), zemNetworkComms::SocketErrorText(9));
    EXPECT_EQ(wxString("Error: Unknown"), zemNetworkComms::SocketErrorText(10));
    EXPECT_EQ(wxString("Error: Unknown"), zemNetworkComms::SocketErrorText(-1));
}

TEST(zemNetworkComms, ConfiguredPort_KeepsTheLow16Bits)
{
    zemScopedMainCallback none(nullptr);
    EXPECT_EQ(50000, zemNetworkComms::ConfiguredPort());
    zemFakeMainCallback fake;
    zemScopedMainCallback scoped(&fake);
    EXPECT_EQ(50000, zemNetworkComms::ConfiguredPort());
    fake.config["communications/tcp_port"] = "70000";
    EXPECT_EQ(4464, zemNetworkComms::ConfiguredPort());
}
