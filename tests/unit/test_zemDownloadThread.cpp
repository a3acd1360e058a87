#include "zemSetupTransferFixture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "zemIdTestDictionary.h"

#include "unit/zemDownloadThread.h"
#include "unit/zemSendAuditRecord.h"
#include "unit/zemSetupSize.h"

namespace
{
const std::string kSystemInfo = "IS MA IC MQ MR MD";
const char* const kSentThenAborted = "The setup was sent to the unit before the abort, and the unit may store it. "
                                     "Read the setup to see which setup the unit holds.";
const char* const kStoredThenAborted = "The setup was sent to the unit before the abort, and the unit stored it.";
const char* const kSentThenFailed = "The setup was sent to the unit before the failure, and the unit may store it. "
                                    "Read the setup to see which setup the unit holds.";

std::string Str(const wxString& s)
{
    return s.ToStdString();
}
} // namespace

class zemDownloadThreadTest : public zemSetupTransferTest
{
public:
    void SetUp() override
    {
        zemSetupTransferTest::SetUp();
        ASSERT_TRUE(zemReadSetupFromUnit(&fc)) << host.Dump();
        unit.ClearRequests();
    }

    // Changes the first block and writes the setup.
    bool WriteChanged(uint32_t value = 8, zemAuditRecordList records = {})
    {
        Block(fc, 0)->value = value;
        unit.ClearRequests();
        return zemWriteSetupToUnit(&fc, fc.setup.GetChangedSlots(), std::move(records));
    }

    bool RequestedActivation()
    {
        for (const std::string& c : Codes())
            if (c == "RA")
                return true;
        return false;
    }
};

TEST_F(zemDownloadThreadTest, Write_SendsStoresActivatesAndCaches)
{
    const std::vector<uint8_t> before = sim.StoredImage();
    ASSERT_TRUE(WriteChanged(8)) << host.Dump();
    EXPECT_EQ("WG " + kSystemInfo + " MA MW* Mw MQ* MD MA MW RA MA RI MQ MR MD MA RI MQ MR MD*", Squash(Codes()));
    EXPECT_EQ(std::vector<wxString>{"Downloading Setup..."},
              std::vector<wxString>(host.titles.begin() + 1, host.titles.end()));
    EXPECT_EQ(0x2F, host.styles.back());

    // The image went whole into one buffer of its size and was copied in place.
    const std::vector<uint8_t> stored = sim.StoredImage();
    ASSERT_EQ(before.size(), stored.size());
    const auto requests = unit.Requests();
    const auto ma = std::find_if(requests.begin() + 7, requests.end(),
                                 [](const std::vector<uint8_t>& r) { return r[0] == 'M' && r[1] == 'A'; });
    EXPECT_EQ(stored.size(), zemSimUnit::Get32(ma->data() + 2));
    EXPECT_EQ(uint32_t(crc32(0, stored.data(), uInt(stored.size() - 8))),
              uint32_t(stored[stored.size() - 4] | stored[stored.size() - 3] << 8 | stored[stored.size() - 2] << 16 |
                       uint32_t(stored[stored.size() - 1]) << 24));
    EXPECT_EQ(41u, zemGetBE32(stored.data() + 12)) << "the unit gets the counter it was read with";

    // Only the changed slot was asked to activate.
    std::vector<uint8_t> request(200, 0);
    request[0] = 1;
    EXPECT_EQ(request, sim.activationRequest);
    EXPECT_EQ(1, host.Count("Reactivated " + Block(fc, 0)->GetName())) << host.Dump();
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Write completed, config updated successfully."));
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Finished successfully."));
    EXPECT_FALSE(host.Has(ZEM_MSG_INFO, "Modules activate failed!"));

    EXPECT_EQ(stored, fc.cache.image);
    EXPECT_EQ(41u, fc.setup.GetSetupCounter());
    EXPECT_TRUE(fc.setup.GetChangedSlots() == std::vector<bool>(200, false)) << "the reference is the sent setup";
    EXPECT_EQ(0u, unit.BlockCount()) << "every buffer went back to the unit";

    // A fresh unit object reads the change back.
    zemTransferTestUnit other;
    other.makeChannel = fc.makeChannel;
    ASSERT_TRUE(zemReadSetupFromUnit(&other));
    EXPECT_EQ(8u, Block(other, 0)->value);
}

// Writing a setup asked for no right at all: a user who may not change
// setups, or not reach units, got the setup into the unit this way.
TEST_F(zemDownloadThreadTest, Write_NeedsEditSetupsAndConnectAndSendsNothingWithoutThem)
{
    const std::vector<uint8_t> before = sim.StoredImage();
    const struct
    {
        unsigned int rights;
        const char* refusal;
    } cases[] = {
        {ZEM_RIGHT_CONNECT, "You are not allowed to upload a setup: the right \"Edit Setups\" is missing."},
        {ZEM_RIGHT_EDIT_SETUPS, "You are not allowed to connect to a unit: the right \"Connect\" is missing."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.refusal);
        host.rights = c.rights;
        zemMessageRecorder boxes;
        // The audit records the refused write would have sent go with it.
        EXPECT_FALSE(WriteChanged(8, zemAuditRecordList{new zemSendAuditRecord_Text("abc", "t")}));
        EXPECT_TRUE(Codes().empty()) << Join(Codes());
        EXPECT_EQ(before, sim.StoredImage());
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(c.refusal, boxes.Boxes()[0].message);
    }
    host.rights = ZEM_RIGHT_CONNECT | ZEM_RIGHT_EDIT_SETUPS;
    ASSERT_TRUE(WriteChanged(8)) << host.Dump();
    EXPECT_NE(before, sim.StoredImage());
}

TEST_F(zemDownloadThreadTest, Write_LargeImageIsCopiedIn64KiBSteps)
{
    StoreSetup({{kTagUnit, 1, wxString('a', 20000)}, {kTagLogs, 2, wxString('b', 20000)}});
    zemTransferTestUnit big;
    big.makeChannel = fc.makeChannel;
    ASSERT_TRUE(zemReadSetupFromUnit(&big));
    Block(big, 1)->label = wxString('c', 20000);
    unit.ClearRequests();
    ASSERT_TRUE(zemWriteSetupToUnit(&big, big.setup.GetChangedSlots(), {})) << host.Dump();
    const uint32_t size = uint32_t(sim.StoredImage().size());
    ASSERT_GT(size, 65536u);
    ASSERT_LE(size, 131072u);
    std::vector<std::vector<uint32_t>> copies;
    for (const auto& r : unit.Requests())
        if (r[0] == 'M' && r[1] == 'w')
            copies.push_back(
                {zemSimUnit::Get32(r.data() + 6), zemSimUnit::Get32(r.data() + 10), zemSimUnit::Get32(r.data() + 14)});
    const std::vector<std::vector<uint32_t>> expected = {{0, sim.setupAddress, 65536},
                                                         {65536, sim.setupAddress + 65536, size - 65536}};
    EXPECT_EQ(expected, copies);
    zemTransferTestUnit other;
    other.makeChannel = fc.makeChannel;
    ASSERT_TRUE(zemReadSetupFromUnit(&other));
    EXPECT_EQ(wxString('c', 20000), Block(other, 1)->label);
}

TEST_F(zemDownloadThreadTest, Write_TooBigIsRefusedBeforeAnythingIsSent)
{
    const std::vector<uint8_t> before = sim.StoredImage();
    for (uint32_t limit : {uint32_t(before.size()), uint32_t(before.size() - 1)})
    {
        sim.setupSize = limit;
        sim.PublishSystemInfo();
        EXPECT_FALSE(WriteChanged(8)) << limit;
        // Regression: the thread's refusal said "Setup is too big!" alone.
        EXPECT_TRUE(host.error.StartsWith("Setup is too big!\nThe setup takes ")) << host.error;
        EXPECT_TRUE(host.error.EndsWith(
            wxString::Format("; the unit holds %s (%u bytes).", zemFormatByteSize(limit), unsigned(limit))))
            << host.error;
        EXPECT_EQ("WG " + kSystemInfo, Join(Codes())) << "nothing is sent";
    }
    sim.setupSize = 0x40000;
    EXPECT_EQ(before, sim.StoredImage());
}

TEST_F(zemDownloadThreadTest, Write_ActivationFailuresEndAsFailures)
{
    struct Case
    {
        const char* what;
        std::function<void(zemDownloadThreadTest&)> arrange;
        const char* error;
        bool activateFailedNote;
    } cases[] = {
        {"a block fails",
         [](zemDownloadThreadTest& t) {
             t.sim.failingSlots = {0};
             t.sim.failWord = 0x80;
         },
         "Block failed to activate: Block type \"UNIT\"", false},
        {"activation never ends", [](zemDownloadThreadTest& t) { t.sim.activationNeverEnds = true; },
         "Waited 5 minutes, still not activated (timeout).", true},
        {"status table unreadable",
         [](zemDownloadThreadTest& t) {
             t.unit.InjectFault({"RI", zemSimUnit::FaultKind::ErrorByte, 4, -1});
         },
         nullptr, true},
    };
    uint32_t value = 10;
    for (const Case& c : cases)
    {
        sim.failingSlots.clear();
        sim.failWord = 0;
        sim.activationNeverEnds = false;
        unit.ClearFaults();
        c.arrange(*this);
        const unsigned long long slept = clock.SleptMs();
        EXPECT_FALSE(WriteChanged(++value)) << c.what;
        if (c.error)
        {
            EXPECT_EQ(c.error, Str(host.error)) << c.what << host.Dump();
        }
        else
        {
            EXPECT_FALSE(host.error.empty()) << c.what;
        }
        EXPECT_EQ(c.activateFailedNote, host.Has(ZEM_MSG_INFO, "Modules activate failed!")) << c.what;
        EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Finished with errors.")) << c.what;
        EXPECT_FALSE(host.Has(ZEM_MSG_INFO, "Finished successfully.")) << c.what;
        EXPECT_EQ(value, zemGetBE32(sim.StoredImage().data() + 20 + 1600 + 16)) << c.what << ": the image is in";
        EXPECT_EQ(41u, fc.setup.GetSetupCounter()) << c.what << ": the local counter is the one the unit holds";
        EXPECT_NE(sim.StoredImage(), fc.cache.image) << c.what << ": a failed run does not cache the image";
        EXPECT_EQ(0u, unit.BlockCount()) << c.what;
        if (std::string(c.what) == "activation never ends")
        {
            EXPECT_GE(clock.SleptMs() - slept, 300000u) << "the time-out runs on the test clock";
        }
    }
}

TEST_F(zemDownloadThreadTest, Write_IncompatibleBlockIsNamed)
{
    sim.failingSlots = {0};
    sim.failWord = 0x80;
    EXPECT_FALSE(WriteChanged(9));
    EXPECT_TRUE(host.Has(ZEM_MSG_ERR, "Block failed to activate: Block type \"UNIT\""));
    EXPECT_TRUE(host.Has(ZEM_MSG_ERR, " -> Incompatible version"));
}

// The wait for the unit to store the image used to poll for ever when the
// status query failed, the user cancelled or the unit never finished.
TEST_F(zemDownloadThreadTest, Write_WaitForTheStoreAlwaysEnds)
{
    struct Case
    {
        const char* what;
        std::function<void(zemDownloadThreadTest&)> arrange;
        const char* error;
        // The run's last word: once the image had gone, whether the run
        // failed or the user cancelled, that the unit may hold it (a failure
        // ended "Finished with errors." without it).
        const char* last = kSentThenFailed;
        int lastType = ZEM_MSG_WARN;
    } cases[] = {
        {"status error", [](zemDownloadThreadTest& t) { t.sim.writeStatus = 7; },
         "Error waiting for write to complete (status 7)"},
        {"never stored", [](zemDownloadThreadTest& t) { t.sim.writeNeverEnds = true; },
         "Waited 60 seconds, write still not completed (timeout)."},
        {"cancelled",
         [](zemDownloadThreadTest& t) {
             t.sim.writeNeverEnds = true;
             auto copied = std::make_shared<bool>(false);
             t.sim.onRequest = [&t, copied](const std::string& code, const std::vector<uint8_t>&) {
                 if (code == "Mw")
                     *copied = true;
                 else if (code == "MQ" && *copied && t.host.current)
                     t.host.current->Cancel();
             };
         },
         "", kSentThenAborted, ZEM_MSG_WARN},
    };
    for (const Case& c : cases)
    {
        sim.writeStatus = 5;
        sim.writeNeverEnds = false;
        sim.onRequest = nullptr;
        c.arrange(*this);
        EXPECT_FALSE(WriteChanged(12)) << c.what;
        EXPECT_EQ(c.error, Str(host.error)) << c.what;
        EXPECT_FALSE(RequestedActivation()) << c.what;
        ASSERT_FALSE(host.messages.empty()) << c.what;
        EXPECT_EQ(c.lastType, host.messages.back().first) << c.what << host.Dump();
        EXPECT_EQ(c.last, Str(host.messages.back().second)) << c.what;
        EXPECT_EQ(c.error[0] == 0, host.AbortedOnce()) << c.what << host.Dump();
        EXPECT_EQ(0u, unit.BlockCount()) << c.what << ": the write buffer is released";
    }
}

TEST_F(zemDownloadThreadTest, Write_CancelWhileSendingEndsAborted)
{
    StoreSetup({{kTagUnit, 1, wxString('a', 20000)}, {kTagLogs, 2, wxString('b', 20000)}});
    zemTransferTestUnit big;
    big.makeChannel = fc.makeChannel;
    ASSERT_TRUE(zemReadSetupFromUnit(&big));
    Block(big, 1)->value = 77;
    sim.onRequest = [this](const std::string& code, const std::vector<uint8_t>&) {
        if (code == "Mw" && host.current)
            host.current->Cancel();
    };
    unit.ClearRequests();
    EXPECT_FALSE(zemWriteSetupToUnit(&big, big.setup.GetChangedSlots(), {}));
    EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
    EXPECT_FALSE(RequestedActivation());
    EXPECT_FALSE(host.Has(ZEM_MSG_INFO, "Finished with errors.")) << "a cancel is no error";
    EXPECT_EQ(0, host.Count(kSentThenAborted)) << "the image had not all gone";
    EXPECT_EQ(0u, unit.BlockCount());
    EXPECT_FALSE(big.setup.GetChangedSlots() == std::vector<bool>(200, false)) << "the reference is unchanged";
}

TEST_F(zemDownloadThreadTest, Write_SendsTheAuditRecordsLast)
{
    zemFakeMainCallback* services = &host;
    services->userName = "Operator";
    zemAuditRecordList records;
    records.push_back(new zemSendAuditRecord_Text("abc", ""));
    records.push_back(new zemSendAuditRecord_Text("", "x"));
    ASSERT_TRUE(WriteChanged(8, std::move(records))) << host.Dump();
    const std::string codes = Squash(Codes());
    EXPECT_EQ("MD* MA MW Ap MQ MD", codes.substr(codes.size() - 18)) << "after the activation buffer is released";
    ASSERT_EQ(1u, sim.auditBatches.size());
    const std::vector<uint8_t> expected = {
        0, 0, 0, 5, 0, 0,   0, 14, 0, 8,  0, 'a', 0, 'b', 0, 'c', 0, 0,   0, 2,   0, 0,                   // abc, ""
        0, 0, 0, 5, 0, 0,   0, 26, 0, 18, 0, 'O', 0, 'p', 0, 'e', 0, 'r', 0, 'a', 0, 't', 0, 'o', 0, 'r', // user
        0, 0, 0, 4, 0, 'x', 0, 0};
    EXPECT_EQ(expected, sim.auditBatches[0]);
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Making Audit Entries..."));
}

TEST_F(zemDownloadThreadTest, Write_FailedAuditRecordsFailTheRun)
{
    unit.InjectFault({"Ap", zemSimUnit::FaultKind::ErrorByte, 3, 1});
    zemAuditRecordList records{new zemSendAuditRecord_Text("abc", "t")};
    EXPECT_FALSE(WriteChanged(8, std::move(records)));
    EXPECT_FALSE(host.error.empty());
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Finished with errors."));
    EXPECT_EQ(0u, unit.BlockCount());
}

TEST_F(zemDownloadThreadTest, Write_OverTcpAnOfflineUnitIsRefused)
{
    zemTransferTestUnit offline;
    offline.offline = true;
    offline.makeChannel = fc.makeChannel;
    auto* block = static_cast<zemTestBlock*>(offline.setup.CreateBlock(kTagUnit));
    offline.setup.AddBlock(block);
    const std::vector<uint8_t> before = sim.StoredImage();
    unit.ClearRequests();
    EXPECT_FALSE(zemWriteSetupToUnit(&offline, offline.setup.GetChangedSlots(), {}));
    const auto shown = boxes.Boxes();
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ("Cannot download a new setup through the ethernet connection!", shown[0].message);
    EXPECT_EQ("Error", shown[0].caption);
    EXPECT_EQ("WG", Join(Codes()));
    EXPECT_EQ(before, sim.StoredImage());
}

TEST_F(zemDownloadThreadTest, Write_SecuritySwitchesRefuse)
{
    struct Case
    {
        uint8_t unitSwitches;
        uint8_t storedSwitches;
        bool offline;
        const char* message; // null: the upload goes
    } cases[] = {
        {0x0C, 0, false, "Unit is fully secure. Configuration update disabled."},
        // The byte kept from an older read refused it once; the switches
        // count as the upload's channel reads them.
        {0, 0x0C, false, nullptr},
        {0x04, 0, true, "Unit is partially secure. Offline configuration disabled."},
    };
    for (const Case& c : cases)
    {
        zemTransferTestUnit target;
        target.makeChannel = fc.makeChannel;
        target.offline = c.offline;
        target.switches = c.storedSwitches;
        {
            std::lock_guard<std::recursive_mutex> lock(unit.Lock());
            unit.GetState().securitySwitches = c.unitSwitches;
        }
        const size_t seen = boxes.Boxes().size();
        unit.ClearRequests();
        host.titles.clear();
        EXPECT_EQ(!c.message, zemWriteSetupToUnit(&target, std::vector<bool>(200, true), {}));
        EXPECT_EQ(c.unitSwitches, target.switches) << "the unit holds what the upload read";
        if (!c.message)
        {
            EXPECT_EQ(seen, boxes.Boxes().size());
            continue;
        }
        ASSERT_EQ(seen + 1, boxes.Boxes().size());
        EXPECT_EQ(c.message, Str(boxes.Boxes().back().message));
        // The switches are read under the upload's own window; nothing else is sent.
        EXPECT_EQ(std::vector<wxString>{"Downloading Setup..."}, host.titles);
        EXPECT_EQ("WG", Join(Codes()));
    }
}

namespace
{
constexpr uint32_t kTagAddd = zemMakeTag("ADDD");
constexpr uint32_t kTagTime = zemMakeTag("TIME");

// A counter-preset table: its presets live outside the image, as tests set them.
class PresetBlock : public zemTestBlock, public zemCounterPresetTable
{
public:
    explicit PresetBlock(zemSetupData* owner) : zemTestBlock(owner, kTagAddd) {}
    struct Entry
    {
        zemIdType* id;
        double preset;
        bool pending;
    };
    std::vector<Entry> entries;

    bool IsCounterPresetTable() const override { return value == 1; }
    size_t GetPresetCount() const override { return entries.size(); }
    bool IsPresetPending(size_t i) const override { return entries[i].pending; }
    zemIdType* GetPresetId(size_t i) const override { return entries[i].id; }
    double GetPresetValue(size_t i) const override { return entries[i].preset; }
    void ClearPresetPending(size_t i) override { entries[i].pending = false; }
};

// A date/time block whose source is its value.
class TimeBlock : public zemTestBlock, public zemSetupClockSource
{
public:
    explicit TimeBlock(zemSetupData* owner) : zemTestBlock(owner, kTagTime) {}
    int GetClockSource() const override { return int(value); }
    wxDateTime GetClockDateTime() const override { return wxDateTime(15, wxDateTime::Mar, 2025, 10, 20, 30); }
};

std::vector<uint8_t> BE(uint64_t v, int n)
{
    std::vector<uint8_t> b;
    for (int i = n - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
    return b;
}

uint64_t Bits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}
} // namespace

class zemDownloadExtrasTest : public zemSetupTransferTest
{
public:
    void SetUp() override
    {
        m_savedAddd =
            zemRegisterSetupBlock(kTagAddd, [](zemSetupData* o) -> zemSetupBlock* { return new PresetBlock(o); });
        m_savedTime =
            zemRegisterSetupBlock(kTagTime, [](zemSetupData* o) -> zemSetupBlock* { return new TimeBlock(o); });
        zemSetupTransferTest::SetUp();
        ids.AddId(rows.Row(1500, "id_counter_a", ZEM_TYPE_DOUBLE, 0));
        ids.AddId(rows.Row(1501, "id_counter_b", ZEM_TYPE_ULONG, 8));
        ids.AddId(rows.Row(1502, "id_counter_c", ZEM_TYPE_DOUBLE, 16));
    }
    void TearDown() override
    {
        zemRegisterSetupBlock(kTagAddd, m_savedAddd);
        zemRegisterSetupBlock(kTagTime, m_savedTime);
    }

    // The unit's setup of a block and a counter preset table read afresh
    // into `target`, the block's value edited to 8 and a preset of 4321 due
    // for the counter that stands at 1000; the unit's lists emptied.
    void ReadEditedWithPresetDue(zemTransferTestUnit& target)
    {
        StoreSetup({{kTagUnit, 7, "Station"}, {kTagAddd, 1, "Presets"}});
        target.makeChannel = fc.makeChannel;
        ASSERT_TRUE(zemReadSetupFromUnit(&target));
        auto* presets = dynamic_cast<PresetBlock*>(target.setup.GetBlock(1));
        ASSERT_NE(nullptr, presets);
        presets->entries = {{ids.FindById(1500, 0), 4321, true}};
        sim.counters[std::make_pair(uint16_t(1500), uint16_t(0))] = 1000;
        Block(target, 0)->value = 8;
        sim.auditBatches.clear();
        sim.transferLists.clear();
        unit.ClearRequests();
    }

    zemIdRows rows;
    zemFCIdManager ids;

private:
    zemSetupBlockCreator m_savedAddd = nullptr;
    zemSetupBlockCreator m_savedTime = nullptr;
};

TEST_F(zemDownloadExtrasTest, PresetCounters_UnitTakesThePresetsAndTheAuditHasTheChange)
{
    StoreSetup({{kTagUnit, 7, "Station"}, {kTagAddd, 1, "Presets"}});
    ASSERT_TRUE(zemReadSetupFromUnit(&fc));
    auto* presets = dynamic_cast<PresetBlock*>(fc.setup.GetBlock(1));
    ASSERT_NE(nullptr, presets);
    zemIdType* a = ids.FindById(1500, 0);
    zemIdType* b = ids.FindById(1501, 0);
    presets->entries = {{a, 100.5, true}, {ids.FindById(1502, 0), 3, false}, {b, 7, true}};
    sim.counters[std::make_pair(uint16_t(1500), uint16_t(0))] = 55.25;
    sim.counters[std::make_pair(uint16_t(1501), uint16_t(0))] = 3;
    sim.counters[std::make_pair(uint16_t(1502), uint16_t(0))] = 9;

    Block(fc, 0)->value = 8;
    ASSERT_TRUE(zemWriteSetupToUnit(&fc, fc.setup.GetChangedSlots(), {})) << host.Dump();
    presets = dynamic_cast<PresetBlock*>(fc.setup.GetBlock(1));
    EXPECT_EQ(100.5, sim.counters[std::make_pair(uint16_t(1500), uint16_t(0))]);
    EXPECT_EQ(7, sim.counters[std::make_pair(uint16_t(1501), uint16_t(0))]);
    EXPECT_EQ(9, sim.counters[std::make_pair(uint16_t(1502), uint16_t(0))]) << "only pending presets are sent";
    ASSERT_EQ(2u, sim.transferLists.size());
    const std::vector<uint8_t>& first = sim.transferLists[0];
    ASSERT_EQ(8u + 2 * 87, first.size());
    EXPECT_EQ(BE(2, 4), std::vector<uint8_t>(first.begin(), first.begin() + 4));
    EXPECT_EQ(std::vector<uint8_t>({'R', 0x05, 0xDC, 0, 0, 1}),
              std::vector<uint8_t>(first.begin() + 8, first.begin() + 14));
    EXPECT_EQ(std::vector<uint8_t>({'W', 0x05, 0xDD, 0, 0, 1}),
              std::vector<uint8_t>(sim.transferLists[1].begin() + 95, sim.transferLists[1].begin() + 101));
    EXPECT_FALSE(presets->entries[0].pending);
    EXPECT_FALSE(presets->entries[2].pending);
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Presetting Counters..."));

    // Old value as the unit reported it, new value the preset, each in the id's form.
    std::vector<uint8_t> expected;
    for (const auto& field : {BE(4, 4), BE(20, 4), BE(1500, 2), BE(0, 2), BE(Bits(55.25), 8), BE(Bits(100.5), 8),
                              BE(4, 4), BE(12, 4), BE(1501, 2), BE(0, 2), BE(3, 4), BE(7, 4)})
        expected.insert(expected.end(), field.begin(), field.end());
    ASSERT_EQ(1u, sim.auditBatches.size());
    EXPECT_EQ(expected, sim.auditBatches[0]);
}

// A failed preset used to let the run end with "Finished successfully.".
TEST_F(zemDownloadExtrasTest, PresetCounters_FailureFailsTheRunAndKeepsThePresetsPending)
{
    StoreSetup({{kTagUnit, 7, "Station"}, {kTagAddd, 1, "Presets"}});
    ASSERT_TRUE(zemReadSetupFromUnit(&fc));
    auto* presets = dynamic_cast<PresetBlock*>(fc.setup.GetBlock(1));
    presets->entries = {{ids.FindById(1500, 0), 100.5, true}};
    unit.InjectFault({"XC", zemSimUnit::FaultKind::ErrorByte, 2, 1});
    zemAuditRecordList records{new zemSendAuditRecord_Text("abc", "t")};
    Block(fc, 0)->value = 8;
    EXPECT_FALSE(zemWriteSetupToUnit(&fc, fc.setup.GetChangedSlots(), std::move(records)));
    EXPECT_EQ("Error executing ID transfer list!", host.error);
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Finished with errors."));
    presets = dynamic_cast<PresetBlock*>(fc.setup.GetBlock(1));
    EXPECT_TRUE(presets->entries[0].pending);
    EXPECT_EQ(1u, sim.auditBatches.size()) << "the audit records still go out";
    EXPECT_EQ(0u, unit.BlockCount());
}

// The counter presets' block goes back to the unit however their run ends:
// aborted at the id transfer that reads the counters or at the one that
// writes them.
TEST_F(zemDownloadExtrasTest, PresetCounters_AnAbortGivesTheListsBlockBack)
{
    for (const int transfer : {0, 1})
    {
        SCOPED_TRACE(transfer ? "writing the presets" : "reading the counters");
        StoreSetup({{kTagUnit, 7, "Station"}, {kTagAddd, 1, "Presets"}});
        zemTransferTestUnit target;
        target.makeChannel = fc.makeChannel;
        ASSERT_TRUE(zemReadSetupFromUnit(&target));
        auto* presets = dynamic_cast<PresetBlock*>(target.setup.GetBlock(1));
        ASSERT_NE(nullptr, presets);
        presets->entries = {{ids.FindById(1500, 0), 100.5, true}};
        Block(target, 0)->value = 8;
        unit.ClearRequests();
        auto left = std::make_shared<int>(transfer);
        sim.onRequest = [this, left](const std::string& seen, const std::vector<uint8_t>&) {
            if (seen == "XC" && (*left)-- == 0 && host.current)
                host.current->Cancel();
        };
        EXPECT_FALSE(zemWriteSetupToUnit(&target, target.setup.GetChangedSlots(), {}));
        sim.onRequest = nullptr;
        EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
        const std::vector<std::string> codes = Codes();
        EXPECT_EQ(transfer + 1, std::count(codes.begin(), codes.end(), "XC"));
        EXPECT_EQ(0u, unit.BlockCount());
    }
}

TEST_F(zemDownloadExtrasTest, SetDateTime_FollowsTheTimeBlocksSource)
{
    struct Case
    {
        uint32_t source;
        bool sent;
        std::array<uint8_t, 8> expected; // second, minute, hour, x, day, month, year, x
    } cases[] = {
        {0, false, {}},
        {2, true, {30, 20, 10, 0, 15, 3, 25, 0}},
        {1, true, {}},
    };
    for (const Case& c : cases)
    {
        StoreSetup({{kTagUnit, 7, "Station"}, {kTagTime, c.source, "Clock"}});
        zemTransferTestUnit target;
        target.makeChannel = fc.makeChannel;
        ASSERT_TRUE(zemReadSetupFromUnit(&target));
        Block(target, 0)->value = 8;
        unit.ClearRequests();
        sim.auditBatches.clear();
        ASSERT_TRUE(zemWriteSetupToUnit(&target, target.setup.GetChangedSlots(), {})) << host.Dump();
        const std::vector<std::string> codes = Codes();
        EXPECT_EQ(c.sent, std::find(codes.begin(), codes.end(), "TW") != codes.end()) << c.source;
        EXPECT_EQ(c.sent ? 1u : 0u, sim.auditBatches.size()) << c.source;
        if (!c.sent)
            continue;
        const std::vector<uint8_t> audit = sim.auditBatches[0];
        const std::u16string text = u"Date / Time changed.";
        std::vector<uint8_t> tail = BE(2 * text.size() + 2, 2);
        for (char16_t u : text)
            for (uint8_t byte : BE(u, 2))
                tail.push_back(byte);
        tail.push_back(0);
        tail.push_back(0);
        ASSERT_GE(audit.size(), tail.size());
        EXPECT_EQ(tail, std::vector<uint8_t>(audit.end() - tail.size(), audit.end())) << c.source;
        if (c.source == 2)
        {
            std::lock_guard<std::recursive_mutex> lock(unit.Lock());
            std::array<uint8_t, 8> got = unit.GetState().dateTime;
            got[3] = got[7] = 0;
            EXPECT_EQ(c.expected, got);
        }
    }
}

// An Abort after the unit's clock or part of the image had gone ended with
// "Aborted!" alone. The end says what had gone, once, as its last line.
TEST_F(zemDownloadExtrasTest, Abort_EndsSayingWhatOfTheUploadHadGone)
{
    const std::string date = "The date and time were sent to the unit before the abort, and the unit may hold them.";
    const std::string part = "Part of the setup was sent to the unit before the abort, and the unit may store it. "
                             "Read the setup to see which setup the unit holds.";
    struct Case
    {
        const char* code; // the user aborts as the unit takes this request
        int skip;         // after this many of them
        std::string told; // empty: nothing but "Aborted!"
    } const cases[] = {
        {"WG", 0, ""},
        {"TW", 0, date},
        {"MW", 0, date},
        {"Mw", 0, part},
        {"Mw", 1, kSentThenAborted}, // the last part
        // Once the unit stored it, the end says so.
        {"RA", 0, kStoredThenAborted},
        {"AP", 0, kStoredThenAborted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.code) + " after " + std::to_string(c.skip));
        // An image of two copy steps.
        StoreSetup({{kTagUnit, 7, wxString('a', 20000)}, {kTagTime, 1, wxString('b', 20000)}});
        zemTransferTestUnit target;
        target.makeChannel = fc.makeChannel;
        ASSERT_TRUE(zemReadSetupFromUnit(&target));
        Block(target, 0)->value = 8;
        const std::string code = c.code;
        const auto abort = [this](zemSimUnit&, const std::vector<uint8_t>&, std::vector<uint8_t>&) {
            if (host.current)
                host.current->Cancel();
        };
        // The setup model answers these itself, and tells of each.
        const bool modelled = code == "Mw" || code == "RA" || code == "AP";
        auto left = std::make_shared<int>(c.skip);
        if (modelled)
            sim.onRequest = [this, code, left](const std::string& seen, const std::vector<uint8_t>&) {
                if (seen == code && (*left)-- == 0 && host.current)
                    host.current->Cancel();
            };
        else
            unit.SetHandler(code, abort);
        EXPECT_FALSE(zemWriteSetupToUnit(&target, target.setup.GetChangedSlots(), {}));
        sim.onRequest = nullptr;
        if (!modelled)
            unit.SetHandler(code, nullptr);
        EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
        std::vector<std::string> warned;
        for (const auto& m : host.messages)
            if (m.first == ZEM_MSG_WARN)
                warned.push_back(Str(m.second));
        EXPECT_EQ(c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told}, warned)
            << host.Dump();
        if (!c.told.empty())
            EXPECT_EQ(c.told, Str(host.messages.back().second)) << "the last word";
    }
}

// Regression: after the image had gone the user aborted, and the unit was
// lost while the write's wait still polled it: the run ended as a cancel and
// the channel's text was dropped. A lost unit is a failure: its text stays,
// and the end says what had gone.
TEST_F(zemDownloadExtrasTest, Abort_TheUnitLostAfterTheImageWentIsAFailure)
{
    StoreSetup({{kTagUnit, 7, "Station"}});
    zemTransferTestUnit target;
    target.makeChannel = fc.makeChannel;
    ASSERT_TRUE(zemReadSetupFromUnit(&target));
    Block(target, 0)->value = 8;
    // Aborted as the unit is lost: cancelled earlier, a loaded machine could
    // let the cancel's grace run out before the unit was lost.
    unit.onFaultTaken = [this](const std::string& code, zemSimUnit::FaultKind) {
        if (code == "MQ" && host.current)
            host.current->Cancel();
    };
    unit.InjectFault({"MQ", zemSimUnit::FaultKind::CloseSocket, 0, 1, 0, "Mw"});
    EXPECT_FALSE(zemWriteSetupToUnit(&target, target.setup.GetChangedSlots(), {}));
    unit.onFaultTaken = nullptr;
    unit.ClearFaults();
    EXPECT_EQ(0, host.Count("Aborted!")) << host.Dump();
    EXPECT_EQ("(zemNetworkComms::QueryStatus[Ctrl-R]) Error: Input/Output error", Str(host.error));
    EXPECT_TRUE(host.Has(ZEM_MSG_ERR, "(zemNetworkComms::QueryStatus[Ctrl-R]) Error: Input/Output error"));
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(ZEM_MSG_WARN, host.messages.back().first);
    EXPECT_EQ(kSentThenFailed, Str(host.messages.back().second)) << "the last word, worded for a failure";
}

TEST_F(zemDownloadThreadTest, Write_ActivationNamesRemovedReplacedAndNewBlocks)
{
    zemSetupBlock* removed = fc.setup.GetBlock(2);
    fc.setup.RemoveBlock(removed);
    delete removed;
    zemSetupBlock* replaced = fc.setup.GetBlock(0);
    fc.setup.ReplaceBlock(replaced, fc.setup.CreateBlock(kTagCalc));
    delete replaced;
    ASSERT_TRUE(fc.setup.AddBlock(fc.setup.CreateBlock(kTagLogs)));
    ASSERT_NE(nullptr, fc.setup.GetBlock(3));

    ASSERT_TRUE(zemWriteSetupToUnit(&fc, fc.setup.GetChangedSlots(), {})) << host.Dump();
    struct Expect
    {
        const char* text;
        int count;
    } expected[] = {
        {"Deactivated Block type \"CALC\"", 2}, // a removed block, in every status read
        {"Deactivated Block type \"UNIT\"", 1}, // replaced by another tag ...
        {"Activated Block type \"CALC\"", 1},   // ... and its successor
        {"Activated Block type \"LOGS\"", 1},   // a new block
        {"Reactivated Block type \"LOGS\"", 0}, // the unchanged slot says nothing
    };
    for (const Expect& e : expected)
        EXPECT_EQ(e.count, host.Count(e.text)) << e.text << "\n" << host.Dump();
    EXPECT_EQ(std::vector<uint8_t>({1, 0, 1, 1}),
              std::vector<uint8_t>(sim.activationRequest.begin(), sim.activationRequest.begin() + 4));
}

// The polls of a write on the real clock (a few seconds); no timing is checked.
TEST_F(zemDownloadThreadTest, Write_RealClockSmoke)
{
    zemSetClock(nullptr);
    sim.writePendingPolls = 1;
    const bool ok = WriteChanged(8);
    zemSetClock(&clock);
    EXPECT_TRUE(ok) << host.Dump();
    EXPECT_TRUE(host.Has(ZEM_MSG_INFO, "Finished successfully."));
}

// Refreshing the setup from the sent image rebuilds a changed table without
// its preset flags; the presets used to be looked for only afterwards.
TEST_F(zemDownloadExtrasTest, PresetCounters_AppliedWhenTheirTableChangedToo)
{
    StoreSetup({{kTagUnit, 7, "Station"}, {kTagAddd, 1, "Presets"}});
    ASSERT_TRUE(zemReadSetupFromUnit(&fc));
    auto* presets = dynamic_cast<PresetBlock*>(fc.setup.GetBlock(1));
    ASSERT_NE(nullptr, presets);
    presets->entries = {{ids.FindById(1500, 0), 42, true}};
    presets->label = "Presets, edited";
    ASSERT_TRUE(zemWriteSetupToUnit(&fc, fc.setup.GetChangedSlots(), {})) << host.Dump();
    EXPECT_EQ(42, sim.counters[std::make_pair(uint16_t(1500), uint16_t(0))]);
    EXPECT_EQ(1u, sim.auditBatches.size());
}

namespace
{
// How many of the unit's audit batches hold a text entry with these words.
int EntriesSaying(const std::vector<std::vector<uint8_t>>& batches, const std::string& words)
{
    std::vector<uint8_t> units;
    for (char c : words)
        units.insert(units.end(), {0, uint8_t(c)});
    int found = 0;
    for (const std::vector<uint8_t>& batch : batches)
        for (auto at = batch.begin(); (at = std::search(at, batch.end(), units.begin(), units.end())) != batch.end();
             ++at)
            ++found;
    return found;
}
} // namespace

namespace
{
// The id-change entries (code 4) of an id in the unit's audit batches.
int IdChangesOf(const std::vector<std::vector<uint8_t>>& batches, uint16_t idNumber)
{
    int found = 0;
    for (const std::vector<uint8_t>& batch : batches)
        for (size_t at = 0; at + 12 <= batch.size();)
        {
            const uint32_t code = zemSimUnit::Get32(&batch[at]), size = zemSimUnit::Get32(&batch[at + 4]);
            found += code == 4 && (uint16_t(batch[at + 8] << 8) | batch[at + 9]) == idNumber;
            at += 8 + size;
        }
    return found;
}

// How often the unit set a counter: the 'W' entries of the lists it executed.
int CounterSetsOf(const std::vector<std::vector<uint8_t>>& lists, uint16_t idNumber)
{
    int sets = 0;
    for (const std::vector<uint8_t>& list : lists)
        for (size_t at = 8; at + 87 <= list.size(); at += 87)
            sets += list[at] == 'W' && (uint16_t(list[at + 1] << 8) | list[at + 2]) == idNumber;
    return sets;
}

// The Upload of the setup window: the records of the slots still changed (the
// first block's edit says "value changed"), and nothing to do without a
// change, a due preset or an owed record.
bool UploadAsTheWindowDoes(zemTransferTestUnit& target)
{
    const std::vector<bool> changed = target.setup.GetChangedSlots();
    zemAuditRecordList records;
    if (changed[0])
        records.push_back(new zemSendAuditRecord_Text("admin", "value changed"));
    bool pending = target.OwesAuditRecords();
    for (bool slot : changed)
        pending = pending || slot;
    for (zemSetupBlock* block : target.setup.FindBlocks({kTagAddd}))
        if (auto* table = dynamic_cast<zemCounterPresetTable*>(block))
            for (size_t i = 0; table->IsCounterPresetTable() && i < table->GetPresetCount(); ++i)
                pending = pending || table->IsPresetPending(i);
    if (!pending)
    {
        zemDeleteAuditRecords(records);
        return true;
    }
    return zemWriteSetupToUnit(&target, changed, std::move(records));
}

// The setup window's close drops the edits: the unit's image as last read or
// written, or the reference blocks.
void DiscardTheEdits(zemTransferTestUnit& target)
{
    if (target.cache.hasImage)
    {
        target.setup.DeleteAllBlocks();
        target.setup.ReadTheSetup(target.cache.image.data(), target.cache.image.size(), false);
    }
    else
        target.setup.RevertToReference();
}
} // namespace

// Every way an Upload of an edit with a counter preset due can end, and what
// the unit took by the end of the Upload after it: with the window kept (the
// edit still stands as changed), or after Close Tab discarded the edits and
// Read Setup read the unit again.
TEST_F(zemDownloadExtrasTest, EveryEndOfAnUpload_OwesWhatMayHaveReachedTheUnit)
{
    using Arm = std::function<void(zemDownloadExtrasTest&)>;
    // The user aborts as the unit takes the request of `code` after `skip`
    // of them (counted once the unit took `after`): a fault that changes
    // nothing but the pace of the answer, a byte every `pace` ms, marks it.
    const auto abortAt = [](std::string code, int skip, std::string after = "", uint8_t pace = 0) -> Arm {
        return [code, skip, after, pace](zemDownloadExtrasTest& t) {
            t.unit.onFaultTaken = [&t](const std::string&, zemSimUnit::FaultKind) {
                if (t.host.current)
                    t.host.current->Cancel();
            };
            t.unit.InjectFault({code, zemSimUnit::FaultKind::SlowBytes, pace, 1, skip, after});
        };
    };
    const auto fault = [](zemSimUnit::FaultKind kind, std::string code, int skip, std::string after = "",
                          uint8_t value = 3) -> Arm {
        return [kind, code, skip, after, value](zemDownloadExtrasTest& t) {
            t.unit.InjectFault({code, kind, value, 1, skip, after});
        };
    };
    const auto lose = [fault](std::string code, int skip, std::string after = "") {
        return fault(zemSimUnit::FaultKind::CloseSocket, code, skip, after);
    };
    const auto refuse = [fault](std::string code, int skip, std::string after = "") {
        return fault(zemSimUnit::FaultKind::ErrorByte, code, skip, after);
    };
    const auto told = [](const char* what, const char* mayHold) {
        return std::array<std::string, 2>{std::string(what) + " before the abort, and " + mayHold,
                                          std::string(what) + " before the failure, and " + mayHold};
    };
    const auto mayStore = told("The setup was sent to the unit",
                               "the unit may store it. Read the setup to see which setup the unit holds.");
    const auto stored = told("The setup was sent to the unit", "the unit stored it.");
    const auto presetsGoing = told("The setup and the counter presets were sent to the unit",
                                   "the unit stored the setup and may have set the counters.");
    const auto presetsSet = told("The setup and the counter presets were sent to the unit",
                                 "the unit stored the setup and set the counters.");
    enum
    {
        ABORT,
        FAIL
    };
    struct Row
    {
        const char* what;
        Arm arm;
        bool stored;      // the unit holds the edit after the run
        std::string note; // the run's last word
        bool presetDue;   // the preset still marked after the run
        // At the run, at the next Upload with the window kept, at the next
        // Upload after the edits were discarded and the unit read again.
        std::array<int, 3> edit;           // the edit's entries the unit took
        std::array<int, 3> sets;           // how often the unit set the counter
        std::array<int, 3> counterEntries; // the counter's entries the unit took
    };
    const auto failedWith = [](std::function<void(zemSimSetup&)> change) -> Arm {
        return [change](zemDownloadExtrasTest& t) { change(t.sim); };
    };
    // From the image's last part on, the unit may hold the edit: its entry is
    // owed, and a kept window's Upload sends it with the entry of the slot
    // still changed. From the presets' list on, the unit may have set the
    // counter: its mark goes and its entry is owed. What may have reached
    // the unit and did not costs an entry, never a missing one.
    const Row rows[] = {
        {"well", nullptr, true, "", false, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}},
        {"aborted as the image fills the buffer", abortAt("MW", 0), false, "", true, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}},
        {"refused as the image is copied",
         refuse("Mw", 0),
         true,
         mayStore[FAIL],
         true,
         {0, 2, 1},
         {0, 1, 0},
         {0, 1, 0}},
        {"lost as the image is copied", lose("Mw", 0), false, mayStore[FAIL], true, {0, 2, 1}, {0, 1, 0}, {0, 1, 0}},
        {"aborted as the image is copied",
         abortAt("Mw", 0),
         true,
         mayStore[ABORT],
         true,
         {0, 2, 1},
         {0, 1, 0},
         {0, 1, 0}},
        {"failed while the unit stores it",
         failedWith([](zemSimSetup& sim) { sim.writeStatus = 7; }),
         true,
         mayStore[FAIL],
         true,
         {0, 2, 1},
         {0, 1, 0},
         {0, 1, 0}},
        {"lost while the unit stores it",
         lose("MQ", 0, "Mw"),
         true,
         mayStore[FAIL],
         true,
         {0, 2, 1},
         {0, 1, 0},
         {0, 1, 0}},
        {"aborted while the unit stores it",
         abortAt("MQ", 0, "Mw"),
         true,
         mayStore[ABORT],
         true,
         {0, 2, 1},
         {0, 1, 0},
         {0, 1, 0}},
        {"lost as its buffer goes back",
         lose("MD", 0, "Mw"),
         true,
         stored[FAIL],
         true,
         {0, 2, 1},
         {0, 1, 0},
         {0, 1, 0}},
        {"aborted once the unit stored it",
         abortAt("MD", 0, "Mw"),
         true,
         stored[ABORT],
         true,
         {0, 2, 1},
         {0, 1, 0},
         {0, 1, 0}},
        {"a block fails to activate",
         failedWith([](zemSimSetup& sim) { sim.failingSlots = {0}; }),
         true,
         stored[FAIL],
         true,
         {0, 1, 1},
         {0, 1, 0},
         {0, 1, 0}},
        {"lost while activating", lose("RA", 0), true, stored[FAIL], true, {0, 1, 1}, {0, 1, 0}, {0, 1, 0}},
        {"aborted while activating", abortAt("RA", 0), true, stored[ABORT], true, {0, 1, 1}, {0, 1, 0}, {0, 1, 0}},
        {"the counters cannot be read", refuse("XC", 0), true, stored[FAIL], true, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        // A connection the unit dropped is made anew for the audit entries,
        // which the unit then takes in the same run.
        {"lost as the counters are read", lose("XC", 0), true, stored[FAIL], true, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        {"aborted as the counters are read",
         abortAt("XC", 0),
         true,
         stored[ABORT],
         true,
         {0, 1, 1},
         {0, 1, 0},
         {0, 1, 0}},
        // The unit set the counter though it answered with an error.
        {"the unit refuses the presets",
         refuse("XC", 1),
         true,
         presetsGoing[FAIL],
         false,
         {1, 0, 0},
         {1, 0, 0},
         {1, 0, 0}},
        {"lost as the presets go", lose("XC", 1), true, presetsGoing[FAIL], false, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        // The list's answer cannot arrive within the cancel's grace: an
        // answer that could made the note depend on the machine's load.
        {"aborted as the presets go",
         abortAt("XC", 1, "", 250),
         true,
         presetsGoing[ABORT],
         false,
         {0, 1, 1},
         {1, 0, 0},
         {0, 1, 1}},
        {"aborted as the audit entries are made",
         abortAt("MA", 0, "XC"),
         true,
         presetsSet[ABORT],
         false,
         {0, 1, 1},
         {1, 0, 0},
         {0, 1, 1}},
        // The unit took the entries it refused: they go again.
        {"the unit refuses the audit entries",
         refuse("Ap", 0),
         true,
         presetsSet[FAIL],
         false,
         {1, 1, 1},
         {1, 0, 0},
         {1, 1, 1}},
        {"lost as the audit entries go", lose("Ap", 0), true, presetsSet[FAIL], false, {0, 1, 1}, {1, 0, 0}, {0, 1, 1}},
        {"lost once the unit took the entries",
         lose("MQ", 0, "Ap"),
         true,
         presetsSet[FAIL],
         false,
         {1, 0, 0},
         {1, 0, 0},
         {1, 0, 0}},
    };
    for (const Row& row : rows)
        for (const bool kept : {true, false})
        {
            SCOPED_TRACE(std::string(row.what) + (kept ? ", window kept" : ", edits discarded"));
            zemTransferTestUnit target;
            ASSERT_NO_FATAL_FAILURE(ReadEditedWithPresetDue(target));
            if (row.arm)
                row.arm(*this);
            UploadAsTheWindowDoes(target);
            unit.onFaultTaken = nullptr;
            unit.ClearFaults();
            sim.writeStatus = 5;
            sim.failingSlots.clear();
            std::string note;
            if (!host.messages.empty() && host.messages.back().first == ZEM_MSG_WARN)
                note = Str(host.messages.back().second);
            const auto taken = [&] {
                return std::array<int, 3>{EntriesSaying(sim.auditBatches, "value changed"),
                                          CounterSetsOf(sim.transferLists, 1500), IdChangesOf(sim.auditBatches, 1500)};
            };
            const std::array<int, 3> atRun = taken();
            zemTransferTestUnit reader;
            reader.makeChannel = fc.makeChannel;
            ASSERT_TRUE(zemReadSetupFromUnit(&reader));
            EXPECT_EQ(row.note, note) << host.Dump();
            auto* presets = dynamic_cast<PresetBlock*>(target.setup.GetBlock(1));
            const bool due = presets && !presets->entries.empty() && presets->entries[0].pending;
            EXPECT_EQ(row.presetDue, due);
            EXPECT_EQ(row.stored, Block(reader, 0)->value == 8);

            sim.auditBatches.clear();
            sim.transferLists.clear();
            if (!kept)
            {
                DiscardTheEdits(target);
                ASSERT_TRUE(zemReadSetupFromUnit(&target)) << host.Dump();
            }
            ASSERT_TRUE(UploadAsTheWindowDoes(target)) << host.Dump();
            const std::array<int, 3> atNext = taken();
            const size_t next = kept ? 1 : 2;
            EXPECT_EQ(row.edit[0], atRun[0]);
            EXPECT_EQ(row.edit[next], atNext[0]) << "the edit's entries at the next Upload";
            EXPECT_EQ(row.sets[0], atRun[1]);
            EXPECT_EQ(row.sets[next], atNext[1]) << "the counter set at the next Upload";
            EXPECT_EQ(row.counterEntries[0], atRun[2]);
            EXPECT_EQ(row.counterEntries[next], atNext[2]) << "the counter's entries at the next Upload";
            EXPECT_FALSE(target.OwesAuditRecords());
        }
}

// Regression: an Upload stopped once the unit had stored the image (the
// unit lost, or the user's Abort) never sent the audit entries of the change
// it held, and the next Upload found nothing changed to send; stopped in the
// store's wait, the entries were lost once the edits were discarded and the
// setup read again; a preset the unit may have set stayed marked and was set
// again. The unit is lost at every request an Upload makes in turn, refuses
// it, or the user aborts there; the Upload after it runs with the window
// kept, or after a discard and a new read. No entry of what may have reached
// the unit goes missing, none goes more than twice, and a counter is set at
// most once for its mark.
TEST_F(zemDownloadExtrasTest, Upload_StoppedAnywhere_WhatMayHaveReachedTheUnitIsOwedAndPresetOnce)
{
    std::unique_ptr<zemTransferTestUnit> unitObject(new zemTransferTestUnit);
    ASSERT_NO_FATAL_FAILURE(ReadEditedWithPresetDue(*unitObject));
    ASSERT_TRUE(UploadAsTheWindowDoes(*unitObject)) << host.Dump();
    const size_t requests = Codes().size();
    ASSERT_GT(requests, 30u);
    enum Way
    {
        LOST,
        REFUSED,
        ABORTED
    };
    for (const Way way : {LOST, REFUSED, ABORTED})
        for (size_t k = 0; k < requests; ++k)
            for (const bool kept : {true, false})
            {
                SCOPED_TRACE(std::string(way == LOST      ? "lost"
                                         : way == REFUSED ? "refused"
                                                          : "aborted") +
                             " at request " + std::to_string(k) + (kept ? ", window kept" : ", discarded"));
                unitObject.reset(new zemTransferTestUnit);
                zemTransferTestUnit& target = *unitObject;
                ASSERT_NO_FATAL_FAILURE(ReadEditedWithPresetDue(target));
                if (way == ABORTED)
                    unit.onFaultTaken = [this](const std::string&, zemSimUnit::FaultKind) {
                        if (host.current)
                            host.current->Cancel();
                    };
                const zemSimUnit::FaultKind kind = way == LOST      ? zemSimUnit::FaultKind::CloseSocket
                                                   : way == REFUSED ? zemSimUnit::FaultKind::ErrorByte
                                                                    : zemSimUnit::FaultKind::SlowBytes;
                unit.InjectFault({"", kind, uint8_t(way == REFUSED ? 3 : 0), 1, int(k)});
                UploadAsTheWindowDoes(target);
                unit.onFaultTaken = nullptr;
                unit.ClearFaults();
                const std::string at = Codes().size() > k ? Codes()[k] : std::string();
                // Read again after the discard, the setup shows whether the unit holds the edit.
                bool stored = false;
                if (!kept)
                {
                    DiscardTheEdits(target);
                    ASSERT_TRUE(zemReadSetupFromUnit(&target)) << host.Dump();
                    stored = Block(target, 0)->value == 8;
                }
                ASSERT_TRUE(UploadAsTheWindowDoes(target)) << host.Dump();
                const int entries = EntriesSaying(sim.auditBatches, "value changed");
                const int sets = CounterSetsOf(sim.transferLists, 1500);
                const int counterEntries = IdChangesOf(sim.auditBatches, 1500);
                EXPECT_GE(entries, kept || stored ? 1 : 0) << "stopped at " << at;
                EXPECT_LE(entries, 2) << "stopped at " << at;
                EXPECT_LE(sets, 1) << "stopped at " << at;
                EXPECT_GE(counterEntries, sets) << "stopped at " << at;
                EXPECT_LE(counterEntries, 2) << "stopped at " << at;
                EXPECT_FALSE(target.OwesAuditRecords());
                if (kept)
                {
                    zemTransferTestUnit reader;
                    reader.makeChannel = fc.makeChannel;
                    ASSERT_TRUE(zemReadSetupFromUnit(&reader));
                    EXPECT_EQ(8u, Block(reader, 0)->value);
                }
            }
}
