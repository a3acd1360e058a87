/*
 * Reads the audit and power logs of the simulated unit through zemReadAuditLog and compares the
 * formatted lines. Damaged content is passed over and the records around it are still returned,
 * while a false log size or a silent unit fails the whole read. Whatever the outcome, the checks
 * on the unit's block count expect no block left behind.
 */
#include "zemRecordFixture.h"

#include "unit/zemAuditLogThread.h"
#include "zemSimAuditLog.h"

using namespace zemSimAudit;

namespace
{
// Channels that give up on a silent unit after 300 ms.
class QuickUnitInfo : public zemSimUnitInfo
{
public:
    using zemSimUnitInfo::zemSimUnitInfo;
    zemComms* GetComms() override
    {
        // The cast relies on the base class handing out a zemNetworkComms.
        auto* channel = static_cast<zemNetworkComms*>(zemSimUnitInfo::GetComms());
        channel->SetTimeoutMs(300);
        return channel;
    }
};

class AuditLogReadTest : public zemRecordFixture
{
protected:
    void SetUp() override
    {
        zemRecordFixture::SetUp();
        // The old info is deleted before its pointer is overwritten. The new one connects to the
        // same server with the short timeout.
        delete unit->info;
        unit->info = new QuickUnitInfo(server.Port());
        unit->texts[5444] = "Powerup";
    }
    std::vector<wxString> Read(bool power, bool expectOk = true)
    {
        zemAuditLogRecords records;
        EXPECT_EQ(expectOk, zemReadAuditLog(*unit, power, records));
        std::vector<wxString> lines;
        for (const auto& r : records)
            lines.push_back(r->Format());
        return lines;
    }
};
} // namespace

TEST_F(AuditLogReadTest, TheSimulatedUnitsLogsWithTheirDamage)
{
    const std::vector<uint8_t> a = Record(1, 1, {}), b = Record(9, 0, {}), c = Record(5, 0, TextPayload(u"Ann", u"c"));
    std::vector<uint8_t> badCrc = Record(5, 0, TextPayload(u"Bob", u"bad")), empty = Record(1, 1, {});
    // The CRC stands in the last four bytes, so one flipped bit there spoils it and leaves the
    // content alone.
    badCrc.back() ^= 1;
    empty[15] = 0xFF;
    // Sealed again after byte 15 changed, so the record is passed over for that byte and not for a
    // wrong CRC.
    SealCrc(empty);
    struct Case
    {
        const char* what;
        std::vector<std::vector<uint8_t>> parts;
        std::vector<wxString> lines;
    } cases[] = {
        {"garbage before a record", {{7, 7, 7, 7, 7}, a}, {"General: Powerup"}},
        {"a bad CRC", {a, badCrc, c}, {"General: Powerup", "c"}},
        {"byte 15 0xFF", {empty, b}, {"Unknown Event Code"}},
        {"a cut tail", {a, std::vector<uint8_t>(c.begin(), c.end() - 5)}, {"General: Powerup"}},
        // Regression: only a size field counting marker to CRC was taken.
        {"size fields of every extent",
         {Record(5, 0, TextPayload(u"Ann", u"whole")),
          Record(5, 0, TextPayload(u"Ann", u"-4"), 0, {}, DefaultStamp(), Extent::FromSize),
          Record(5, 0, TextPayload(u"Ann", u"-8"), 0, {}, DefaultStamp(), Extent::FromTime),
          Record(5, 0, TextPayload(u"Ann", u"0"), 0, {}, DefaultStamp(), Extent::Nothing)},
         {"whole", "-4", "-8", "0"}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        std::vector<uint8_t> log;
        for (const auto& p : k.parts)
            log.insert(log.end(), p.begin(), p.end());
        // false stores the audit log and true the power log, the same flag Read passes on.
        sim.SetAuditLog(false, log);
        EXPECT_EQ(k.lines, Read(false));
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    sim.SetAuditLog(true, Record(1, 1, {}));
    EXPECT_EQ(std::vector<wxString>{"General: Powerup"}, Read(true));
    EXPECT_EQ(0u, sim.BlockCount()) << "the unit's block is freed";
}

TEST_F(AuditLogReadTest, ASizeTheUnitCannotHoldAndAStallFailTheRead)
{
    sim.SetAuditLog(false, Record(1, 1, {}));
    for (uint32_t claim : {uint32_t(4096), uint32_t(0xFFFFFFFF)})
    {
        SCOPED_TRACE(claim);
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            // The log still holds a single record of 32 bytes; just the size the unit reports is
            // false.
            sim.GetState().auditLogInfo[0] = claim;
        }
        Read(false, false);
        EXPECT_EQ(0u, sim.BlockCount());
    }
    sim.SetAuditLog(false, Record(1, 1, {}));
    // The unit goes silent at the copy command, and the 300 ms timeout keeps this failure short.
    sim.InjectFault({"Ag", zemSimUnit::FaultKind::Stall});
    Read(false, false);
    sim.ClearFaults();
    EXPECT_EQ(std::vector<wxString>{"General: Powerup"}, Read(false)) << "the next read works again";
}
