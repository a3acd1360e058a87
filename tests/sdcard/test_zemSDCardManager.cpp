/*
 * Runs zemSDCardManager against card images built in memory and against backup archives written to
 * a temporary folder, and compares what it decodes with what was put in. A test builds or spoils
 * an image, wraps it in a drive, makes a manager through the fixture and runs it: the header
 * first, then the readers. Results are then read from the manager as log rows, buffers, audit
 * lines, alarm details, raw bytes and status texts. Backup tests write those results out, or craft
 * the archive entry by entry, and give the path to a second manager without a drive. The managers
 * a fixture makes work on its one unit, so setup blocks and custom ids changed by one step are
 * seen by the next.
 */
#include <cstdlib>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "common/plugin/zemRWBuffer.h"
#include "sdcard/zemSDBackupFile.h"
#include "sdcard/zemSDCardManager.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemTextBlock.h"
#include "zemAllocationWatch.h"
#include "zemCardTestUnit.h"
#include "zemTestSupport.h"
#include "zemZipCraft.h"

namespace
{
// Cancels the run the first time the drive is asked for bytes at or past `at`.
class CancellingDrive : public zemImageDrive
{
public:
    CancellingDrive(const zemCardImage& image, uint32_t at) : zemImageDrive(image), m_at(at) {}
    bool Read(uint32_t offset, uint32_t count, void* buffer) override
    {
        // The cancel is raised before the read is passed on, so the read that triggers it still
        // gets its bytes. This is how a test can tell that the object being read is finished while
        // the next is not begun.
        if (offset >= m_at && manager)
            manager->Cancel();
        return zemImageDrive::Read(offset, count, buffer);
    }
    // Set by the test once the manager exists, because the manager needs the drive first. While it
    // is null, reads go through without cancelling. The drive does not own it.
    zemSDCardManager* manager = nullptr;

private:
    uint32_t m_at;
};

// One group of one float custom id of that name, its texts 6718 and 6719.
void SetOneCustomId(zemCustomIdsBlock& ids, const char* name)
{
    zemCustomIdEntry group, entry, end;
    group.flags = zemCustomIdEntry::GROUP_START;
    // The callers' text blocks list "dummy" first. The group, with 6718, is expected to take its
    // name from the second text, so the entry's 6719 goes with the third.
    group.id.SetTextId(6718);
    entry.SetUniqueName(name);
    entry.id.SetType(ZEM_TYPE_FLOAT);
    entry.id.SetTextId(6719);
    entry.id.SetElementCount(1);
    end.flags = zemCustomIdEntry::GROUP_END;
    // The order carries the structure: an entry belongs to the group whose start stands before it
    // and whose end stands after it.
    ids.Entries() = {group, entry, end};
    // The entries were assigned directly to the list, so the index list built from them has to be
    // made anew before the block is used.
    ids.RebuildIndexList();
}

// Holds what a test and its managers share: the unit, the card contents made for it, the recorded
// message boxes and a temporary folder. GoogleTest makes a new fixture for each test, so changes
// to the unit's setup and ids do not reach another test.
class zemSDCardManagerTest : public ::testing::Test
{
protected:
    // Fills the job arguments and makes a manager that has not started yet. The drive is passed as
    // a raw pointer, so the caller keeps it alive as long as the manager; the tests declare it
    // first. A manager for a backup gets a null drive and the path instead.
    std::unique_ptr<zemSDCardManager> Manager(zemDrive* drive, bool fromBackup = false, const wxString& backup = "",
                                              bool reference = false, uint32_t firmware = zemCardTestUnit::VERSION)
    {
        zemSDCardJobArgs args;
        args.drive = drive;
        args.firmware = zemVersionNumber(firmware);
        args.fromBackupFile = fromBackup;
        args.backupToRead = backup;
        args.referenceSetup = reference;
        // The manager owns this wrapper but not the unit behind it. Tests can therefore look into
        // the fixture's unit after a run, and several managers can use it in turn.
        return std::unique_ptr<zemSDCardManager>(
            new zemSDCardManager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit))));
    }
    // The run without the thread: header, readers, hand-over.
    static bool Run(zemSDCardManager& manager)
    {
        // A header that cannot be read ends the run here, with the reason in the manager's error
        // text; no reader has started, so nothing is decoded.
        if (!manager.ReadHeader())
            return false;
        // Success here means that the header was read. A corrupted or unreadable object does not
        // turn the answer into false; it shows in the statuses, the message and the missing
        // results.
        manager.PrepareData();
        return true;
    }
    // Reads the card and writes its backup to `path`: the manager that read it,
    // or null, with the failure told, when either step failed.
    std::unique_ptr<zemSDCardManager> BackUp(const zemCardImage& card, const wxString& path, bool reference = false)
    {
        // The fixture keeps the drive because the returned manager outlives this call and was
        // given only a pointer to it. Another call replaces the drive, so a manager returned
        // earlier must be finished with reading by then.
        m_drive.reset(new zemImageDrive(card));
        auto fromCard = Manager(m_drive.get(), false, "", reference);
        // The backup is written only after a run that succeeded, since it is made from what that
        // run read.
        if (!Run(*fromCard) || !fromCard->WriteBackupFile(path))
        {
            // A fatal assertion cannot be used in a function that returns a value. The failure is
            // recorded here and the caller stops its test by asserting that the result is not
            // null.
            ADD_FAILURE() << "the card's backup failed: " << fromCard->GetErrorText();
            return nullptr;
        }
        return fromCard;
    }
    // Writes the entries as given, in their order, without checking names or sizes, so tests can
    // produce archives that the manager itself would not write.
    static bool WriteEntries(const wxString& path, const std::vector<zemSDBackupEntry>& entries)
    {
        std::vector<zemSDBackupPart> parts;
        // The parts point into the entries' data and copy none of it; the entries must stay
        // unchanged until the write returns.
        for (const zemSDBackupEntry& e : entries)
            parts.push_back({e.name, e.data.data(), e.data.size()});
        return zemWriteSDBackup(path, parts);
    }
    // Takes the waiting messages out of the manager and frees them, as the taker owns them. A
    // second call gives only what was posted since, so a test with several checks keeps the
    // returned list.
    static std::vector<wxString> Statuses(zemSDCardManager& manager)
    {
        std::vector<wxString> texts;
        for (zemProgressMessage* m : manager.TakeMessages())
        {
            texts.push_back(m->text);
            delete m;
        }
        return texts;
    }
    // Looks for the whole text, not a part of it. Tests also use it to prove that a status was not
    // posted, so the wording must match the program's exactly or such a check passes for nothing.
    static bool Has(const std::vector<wxString>& texts, const wxString& text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // Turns each decoded log into text rows, so that logs of different managers can be compared by
    // content and not by address.
    std::vector<std::vector<std::string>> LogRows(const zemSDCardManager& manager)
    {
        std::vector<std::vector<std::string>> rows;
        for (const zemSDDecodedLog& d : manager.GetDecodedLogs())
            rows.push_back(zemLogRows(d.log));
        return rows;
    }
    std::vector<std::vector<std::string>> AlarmRows(const zemSDCardManager& manager)
    {
        std::vector<std::vector<std::string>> rows;
        for (const zemLog* log : manager.GetAlarmDetailLogs())
            rows.push_back(zemLogRows(log));
        return rows;
    }

    // Formats the records in their order; the tests compare these lines with the expected texts to
    // see which records were decoded.
    static std::vector<wxString> Lines(const zemAuditLogRecords& records)
    {
        std::vector<wxString> lines;
        for (const std::unique_ptr<zemAuditRecord>& r : records)
            lines.push_back(r->Format());
        return lines;
    }

    // Declared before the card setup, which is built on it: members are constructed in this order
    // and destroyed in reverse, so the unit outlives what refers to it.
    zemCardTestUnit unit;
    zemCardSetup cards{unit};
    // Records the message boxes, so that a test can count them and read their texts.
    zemMessageRecorder boxes;
    zemTempDir dir;

private:
    // The drive behind the manager that BackUp returned.
    std::unique_ptr<zemImageDrive> m_drive;
};

} // namespace

// Follows one intact card of two logs through all the readers: the logs, the two kinds of R/W
// buffer, the audit log and the alarm details.
TEST_F(zemSDCardManagerTest, Card_GivesTheValidRecordsTheBufferAndTheAlarmDetails)
{
    const zemCardImage card = cards.MakeCard(2);
    zemImageDrive drive(card);
    auto manager = Manager(&drive);
    ASSERT_TRUE(Run(*manager)) << manager->GetErrorText();
    EXPECT_EQ("", manager->GetErrorText());
    EXPECT_EQ("", manager->GetMessage());

    ASSERT_EQ(2u, manager->GetDecodedLogs().size());
    EXPECT_EQ("Log 1", manager->GetDecodedLogs()[1].definition->setupName);
    const std::vector<std::string> rows = zemLogRows(manager->GetDecodedLogs()[1].log);
    ASSERT_EQ(2u, rows.size()) << "the erased and the bad-CRC record give no row";
    // A row begins with its record number and a bar. Log 1's numbers start at 11, and the four
    // records in use hold two valid ones, the first and the last, so rows 0 and 1 are numbers 11
    // and 14.
    EXPECT_EQ(0u, rows[0].find("11|")) << rows[0];
    EXPECT_EQ(0u, rows[1].find("14|")) << rows[1];
    EXPECT_EQ(2u, manager->GetDecodedLogs()[1].log->GetColumnCount());
    // The raw bytes keep all four records of 26 bytes, 104 in all, including the two that gave no
    // row; a backup is written from these bytes and not from the rows.
    EXPECT_EQ(cards.LogRecords(1),
              std::vector<uint8_t>(manager->GetLogData(1).begin(), manager->GetLogData(1).begin() + 4 * 26));

    // Both buffers of the card are listed. The first has a definition in the setup and becomes a
    // buffer; the second has none and remains raw bytes.
    ASSERT_EQ(2u, manager->GetBufferEntries().size());
    const zemSDBufferEntry& matched = manager->GetBufferEntries()[0];
    EXPECT_EQ(cards.buffer, matched.definition);
    ASSERT_NE(nullptr, matched.buffer);
    EXPECT_EQ("Flow table", matched.buffer->GetName());
    // A row is a count of 4 bytes and a flow of 8, so three rows take 36 bytes.
    EXPECT_EQ(36u, matched.buffer->GetTotalSize());
    uint32_t count;
    double flow;
    // Cells are plain bytes within the buffer, so they are copied into variables instead of being
    // read through a cast pointer, which alignment need not allow.
    std::memcpy(&count, matched.buffer->GetCell(2, 0), 4);
    std::memcpy(&flow, matched.buffer->GetCell(2, 1), 8);
    EXPECT_EQ(102u, count);
    EXPECT_EQ(0.75, flow);
    EXPECT_EQ(nullptr, manager->GetBufferEntries()[1].definition);
    EXPECT_EQ(64u, manager->GetBufferData(1).size()) << "without definition the whole capacity";

    EXPECT_EQ(cards.audit, manager->GetAuditData());
    EXPECT_TRUE(manager->GetPowerData().empty());

    // There is one log for each of the ten alarms, also for those without data, so that an alarm's
    // number is its position here and in the titles.
    ASSERT_EQ(10u, manager->GetAlarmDetailLogs().size());
    zemIdType* trigger = unit.ids.FindById(2, 0);
    EXPECT_EQ(wxString::Format("Alarm Details: (42) %s: (Alarm text 77)", zemIdFormat::GetFullName(*trigger)),
              manager->GetAlarmDetailTitles()[0]);
    EXPECT_EQ("No data", manager->GetAlarmDetailTitles()[1]);
    const auto alarms = AlarmRows(*manager);
    // The rows are the record of the first series, a separator and the record of the second
    // series.
    ASSERT_EQ(3u, alarms[0].size());
    // Each record's value, from its slot, as the flow id shows it.
    auto shown = [&](double value) {
        // The expected text is made by the same path as a value from a device: eight big-endian
        // bytes stored into the id, then formatted by it. For 2.25, whose bits are
        // 0x4002000000000000, slot[0] is 0x40 and slot[1] is 0x02.
        uint8_t slot[8];
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        for (int i = 0; i < 8; ++i)
            slot[i] = uint8_t(bits >> (56 - 8 * i));
        zemIdType* flowId = unit.ids.FindById(1, 0);
        // This overwrites the value held by the flow id, so the text has to be taken before the
        // next call stores another.
        unit.StoreDeviceValue(flowId, slot);
        return "0|" + zemIdFormat::FormatRawValue(*flowId).utf8_string();
    };
    EXPECT_EQ(shown(2.25), alarms[0][0]);
    EXPECT_EQ(shown(3.75), alarms[0][2]);
    // Guards the two comparisons above: they would prove little if both values were shown by the
    // same text.
    EXPECT_NE(alarms[0][0], alarms[0][2]);
    EXPECT_EQ("0|  ", alarms[0][1]) << "the separator";
    // The time and date words are big-endian on the card, as all its numbers.
    const zemLog* details = manager->GetAlarmDetailLogs()[0];
    EXPECT_EQ("2026-02-01T09:12:00", details->GetRow(0)->GetTime().FormatISOCombined().utf8_string());
    EXPECT_EQ("2026-02-01T09:13:00", details->GetRow(2)->GetTime().FormatISOCombined().utf8_string());
    EXPECT_EQ((std::vector<std::string>{"0"}), alarms[1]) << "an empty log has only its separator";
}

// Each case spoils one thing on an otherwise good card of seven logs. A wrong header or version
// ends the run, while a bad log costs that log and leaves the other six.
TEST_F(zemSDCardManagerTest, CardVariants_EndTheRunOrSkipWhatIsBad)
{
    struct Case
    {
        const char* name;
        // Changes the card before it is read. The changes to the version and the object table are
        // sealed again, so that those cases get past the header's CRC and reach the check they are
        // for.
        std::function<void(zemCardImage&)> spoil;
        uint32_t unitVersion;
        wxString error;     // ends the run
        wxString status;    // reported, the run goes on
        // Of the seven logs, six remain when one is bad. It is 0 for the cases that end at the
        // header, because their readers never run.
        size_t decodedLogs; // when the run goes on
    } cases[] = {
        {"good", [](zemCardImage&) {}, zemCardTestUnit::VERSION, "", "", 7},
        {"bad header CRC", [](zemCardImage& c) { c.Header()[100] ^= 1; }, zemCardTestUnit::VERSION,
         "SD Card data corrupted (Bad CRC). Cannot retrieve data.", "", 0},
        {"revision differs", [](zemCardImage& c) { c.Put32(0, 0x02030107), c.Seal(); }, 0x02030100, "", "", 7},
        {"build differs", [](zemCardImage& c) { c.Put32(0, 0x02030200), c.Seal(); }, 0x02030100,
         "Error unknown SD Card version (2.3.2.0)", "", 0},
        {"log 5 bad CRC",
         [](zemCardImage& c) { c.Put32(zemCardImage::LogDescriptor(5) + zemCardLayout::LOG_CRC, 0x1234); },
         zemCardTestUnit::VERSION, "", "Log Module 5 corrupted.", 6},
        {"log 3 zero CRC", [](zemCardImage& c) { c.Put32(zemCardImage::LogDescriptor(3) + zemCardLayout::LOG_CRC, 0); },
         zemCardTestUnit::VERSION, "", "", 6},
        {"log 2 both copies bad", [](zemCardImage& c) { c.SetLogStatus(2, 4, false, false); }, zemCardTestUnit::VERSION,
         "", "", 6},
        // Used to allocate what the descriptor claimed; now bounded by the chain.
        {"log 4 claims more than its chain",
         [](zemCardImage& c) {
             // The object claims 0xF0000000 bytes, nearly 4 GiB, while its chain of modules stays
             // as it was. The claim must be measured against the chain before memory is taken for
             // it.
             c.Put32(zemCardImage::Object(zemCardLayout::FIRST_LOG_OBJECT + 4) + zemCardLayout::OBJECT_CAPACITY,
                     0xF0000000);
             // Without a new seal the changed object table would be refused with the header, and
             // the log reader would not be tested.
             c.Seal();
         },
         zemCardTestUnit::VERSION, "", "Log Module 4 corrupted.", 6},
        {"log 1 uses more records than it has", [](zemCardImage& c) { c.SetLogStatus(1, 11); },
         zemCardTestUnit::VERSION, "", "Log Module 1 corrupted.", 6},
        {"log 0 of no records", [this](zemCardImage& c) { c.SetLogDescriptor(0, cards.LogDefinition("x", 0)); },
         zemCardTestUnit::VERSION, "", "Log Module 0 corrupted.", 6},
    };
    for (const Case& c : cases)
    {
        // The card is made anew for each case, as the spoiling changes it in place.
        zemCardImage card = cards.MakeCard(7);
        c.spoil(card);
        zemImageDrive drive(card);
        auto manager = Manager(&drive, false, "", false, c.unitVersion);
        const bool ran = Run(*manager);
        // An expected error text and a failed run go together: a case without an error must run to
        // the end.
        EXPECT_EQ(c.error.empty(), ran) << c.name;
        EXPECT_EQ(c.error, manager->GetErrorText()) << c.name;
        const std::vector<wxString> statuses = Statuses(*manager);
        // An empty status asks for no check. The log with a zero CRC and the one with two bad
        // status copies are tested by the count of logs alone.
        if (!c.status.empty())
        {
            EXPECT_TRUE(Has(statuses, c.status)) << c.name;
        }
        EXPECT_EQ(c.decodedLogs, manager->GetDecodedLogs().size()) << c.name;
    }
}

TEST_F(zemSDCardManagerTest, Card_LogSixFollowsLogFourWhenLogFiveIsCorrupted)
{
    zemCardImage card = cards.MakeCard(7);
    card.Put32(zemCardImage::LogDescriptor(5) + zemCardLayout::LOG_CRC, 0xBAD);
    zemImageDrive drive(card);
    auto manager = Manager(&drive);
    ASSERT_TRUE(Run(*manager));
    const auto& logs = manager->GetDecodedLogs();
    ASSERT_EQ(6u, logs.size());
    // The list has no gap for the corrupted log, so position 5 holds log 6. Code that needs a
    // log's number must use its index field and not its position in the list.
    EXPECT_EQ(6u, logs[5].index);
    EXPECT_EQ("Log 6", logs[5].definition->setupName);
    // Numbers start at ten times the log's number plus one, so 61 shows that the records are log
    // 6's own and not those of the log before it.
    EXPECT_EQ(0u, zemLogRows(logs[5].log)[0].find("61|"));
}

// A record can lie across two modules that are far apart on the card. The reader has to join the
// pieces in chain order before it cuts them into records.
TEST_F(zemSDCardManagerTest, Card_ALogOverModulesFiveNineAndTenDecodesRecordsSplitBetweenPieces)
{
    const uint32_t records = 100000;
    zemCardImage card(zemCardImage::SizeFor(11));
    // 100,000 records of 26 bytes are 2,600,000 bytes, more than two modules of 1,048,576, so the
    // chain needs all three.
    card.SetObject(zemCardLayout::FIRST_LOG_OBJECT, {5, 9, 10}, records * 26);
    // Record 40,329 starts 22 bytes before the end of module 5.
    const uint32_t split = (1u << 20) / 26;
    card.WriteObject(zemCardLayout::FIRST_LOG_OBJECT, 0, zemLogRecord(1, 1, 1.0, 1));
    // 40,329 times 26 is 1,048,554. Of this record 22 bytes end module 5 and the last 4 begin
    // module 9, so it can be valid only if the pieces are joined properly.
    card.WriteObject(zemCardLayout::FIRST_LOG_OBJECT, split * 26, zemLogRecord(2, 2, 2.0, 2));
    // The last record, near the end of module 10, shows that the whole chain was read. The records
    // between the three are not written and give no rows.
    card.WriteObject(zemCardLayout::FIRST_LOG_OBJECT, (records - 1) * 26, zemLogRecord(3, 3, 3.0, 3));
    card.SetLogDescriptor(0, cards.LogDefinition("Long", records));
    card.SetLogStatus(0, records);
    card.Seal();
    zemImageDrive drive(card);
    auto manager = Manager(&drive);
    ASSERT_TRUE(manager->ReadHeader());
    // The header's own reads are left out of the count, so the number checked below belongs to the
    // log alone.
    drive.reads = 0;
    ASSERT_TRUE(manager->ReadLogs(false)) << manager->GetErrorText();
    EXPECT_EQ(2, drive.reads) << "module 5, then 9 and 10 in one read";
    ASSERT_EQ(1u, manager->GetDecodedLogs().size());
    const std::vector<std::string> rows = zemLogRows(manager->GetDecodedLogs()[0].log);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(0u, rows[1].find("2|")) << "the record split between modules 5 and 9";
    EXPECT_EQ(0u, rows[2].find("3|"));
}

// Checks where decoding of a record log stops, and that the raw bytes kept for the backup do not
// depend on it.
TEST_F(zemSDCardManagerTest, Card_DecodesTheAuditAndPowerRecordsWithinTheDecodeSize)
{
    const std::vector<uint8_t> audit = zemCardSetup::AuditRecords();
    const std::vector<uint8_t> first = zemSimAudit::Record(5, 0, zemSimAudit::TextPayload(u"ops", u"Card inserted"));
    const std::vector<uint8_t> second = zemSimAudit::Record(5, 0, zemSimAudit::TextPayload(u"ops", u"Meter sealed"));
    // The first two records are built again just for their lengths. Their sum is the offset of the
    // third, so a decode size of this value admits two whole records and nothing of the next.
    const uint32_t beforeThird = uint32_t(first.size() + second.size());
    struct Case
    {
        const char* what;
        bool withPower;
        uint32_t auditDecodeSize;
        std::vector<wxString> audit, power;
    } cases[] = {
        // Not resynchronised on the next marker as a read from the unit is.
        {"the damaged record ends the log", false, 4096, {"Card inserted", "Meter sealed", "Card removed"}, {}},
        {"the power log's record", true, 4096, {"Card inserted", "Meter sealed", "Card removed"}, {"Powered up"}},
        // Bytes in use beyond the object's decode size are kept, not decoded.
        {"a record past the decode size", false, beforeThird, {"Card inserted", "Meter sealed"}, {}},
        {"garbage at the start: no record", false, 4096, {}, {}},
    };
    for (const Case& c : cases)
    {
        zemCardImage card = cards.MakeCard(1, c.withPower);
        // The object keeps its capacity of 4096 bytes in each case; the decode size is what
        // varies.
        card.SetObject(zemCardLayout::AUDIT_OBJECT, {0}, 4096, c.auditDecodeSize);
        std::vector<uint8_t> bytes = audit;
        // An empty expectation selects the case with garbage at the start.
        if (c.audit.empty())
        {
            // Three bytes in front move every record from its place. The decoder finds no record
            // at offset 0 and does not search for a later one.
            bytes.insert(bytes.begin(), {0x11, 0x22, 0x33});
            // Cut back to the old length, so that the number of bytes in use stays the same and
            // only the content differs.
            bytes.resize(audit.size());
            card.WriteObject(zemCardLayout::AUDIT_OBJECT, 0, bytes);
        }
        card.Seal();
        zemImageDrive drive(card);
        auto manager = Manager(&drive);
        ASSERT_TRUE(Run(*manager)) << c.what;
        EXPECT_EQ(c.audit, Lines(manager->GetAuditRecords())) << c.what;
        EXPECT_EQ(c.power, Lines(manager->GetPowerRecords())) << c.what;
        EXPECT_EQ(bytes, manager->GetAuditData()) << c.what << ": the backup keeps every byte in use";
    }
}

// Regression: each object was bounded only by its own chain, so objects whose
// chains ran through the same modules each kept those bytes again.
TEST_F(zemSDCardManagerTest, Card_AModuleIsReadForOneObjectOnly)
{
    // Large enough for the standard records, so that a claim of this size fits the shared module
    // and the log can be refused for the sharing alone.
    const uint32_t logCapacity = zemCardSetup::LOG_RECORDS * zemCardSetup::RECORD_SIZE;
    struct Case
    {
        const char* what;
        // Points a second object at a module that another already uses. The audit log is read
        // before the logs, and the logs before the buffers, so the object read later is the one
        // reported as corrupted.
        std::function<void(zemCardImage&)> share;
        size_t logs;
        std::vector<const char*> corrupted;
    } cases[] = {
        {"log 1 over log 0's module",
         [&](zemCardImage& c) { c.SetObject(zemCardLayout::FIRST_LOG_OBJECT + 1, {2}, logCapacity); },
         1,
         {"Log Module 1 corrupted."}},
        {"buffer 1 over log 1's module",
         [](zemCardImage& c) { c.SetObject(zemCardLayout::FIRST_RW_OBJECT + 1, {3}, 64); },
         2,
         {"RW Buffer Module 1 corrupted."}},
        {"a log over the audit log's module",
         [&](zemCardImage& c) { c.SetObject(zemCardLayout::FIRST_LOG_OBJECT + 1, {0}, logCapacity); },
         1,
         {"Log Module 1 corrupted."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemCardImage card = cards.MakeCard(2);
        c.share(card);
        card.Seal();
        zemImageDrive drive(card);
        auto manager = Manager(&drive);
        ASSERT_TRUE(Run(*manager));
        EXPECT_EQ(c.logs, manager->GetDecodedLogs().size());
        const std::vector<wxString> statuses = Statuses(*manager);
        for (const char* text : c.corrupted)
            EXPECT_TRUE(Has(statuses, text)) << text;
        // Adds up every raw byte the manager still holds: the record logs, all log slots and all
        // buffer slots, whether decoded or not.
        size_t kept = manager->GetAuditData().size() + manager->GetPowerData().size();
        for (uint32_t i = 0; i < zemCardLayout::LOG_COUNT; ++i)
            kept += manager->GetLogData(i).size();
        for (uint32_t i = 0; i < zemCardLayout::RW_COUNT; ++i)
            kept += manager->GetBufferData(i).size();
        // The limit is six modules of 1 MiB. Bytes held for two objects would count twice in the
        // sum.
        EXPECT_LE(kept, size_t(6) << 20) << "no module's bytes are kept twice";
        // In the second case log 1 has taken the module, so buffer 1 must have nothing; in the
        // other two log 1 is the one refused.
        EXPECT_TRUE(manager->GetLogData(1).empty() || manager->GetBufferData(1).empty());
    }
}

// A chain that runs back into its own object must neither hang the reader
// nor let it read a module twice: the object ends where its chain loops, or
// is corrupted when it claims more than that.
TEST_F(zemSDCardManagerTest, Card_AChainThatLoopsInsideItsObjectEndsThereOrIsCorrupted)
{
    const uint32_t MiB = zemCardLayout::MODULE_SIZE, recordSize = zemCardSetup::RECORD_SIZE;
    struct Case
    {
        const char* what;
        uint32_t object; // a log's or, without definition, a buffer's
        // The modules in reading order; a number that comes again closes the loop, and the object
        // can use only what comes before it.
        std::vector<uint16_t> chain;
        // For a log the records in use decide, not its capacity. In one module, 4 records take 104
        // bytes and fit, while 50,000 take 1,300,000 and do not. In two modules, 80,000 take
        // 2,080,000 of 2,097,152 bytes and fit.
        uint32_t records, inUse; // a log's; a buffer's capacity is records bytes
        // A log keeps the bytes of its records in use, a buffer without definition its whole
        // capacity. For the chain 4, 5, 4 that is at most 2 MiB, and one byte more makes it
        // corrupted.
        size_t kept;             // bytes kept; 0: corrupted
    } cases[] = {
        {"a module linked to itself, the records within it",
         zemCardLayout::FIRST_LOG_OBJECT,
         {2, 2},
         100000,
         4,
         4 * recordSize},
        {"a module linked to itself, the records past it", zemCardLayout::FIRST_LOG_OBJECT, {2, 2}, 100000, 50000, 0},
        {"back to the first module, the records before the loop",
         zemCardLayout::FIRST_LOG_OBJECT,
         {2, 3, 2},
         100000,
         80000,
         80000 * recordSize},
        {"back into the middle, the records past the loop",
         zemCardLayout::FIRST_LOG_OBJECT,
         {2, 3, 4, 3},
         200000,
         200000,
         0},
        {"a buffer's whole capacity past the loop", zemCardLayout::FIRST_RW_OBJECT, {4, 5, 4}, 2 * MiB + 1, 0, 0},
        {"a buffer's whole capacity before the loop", zemCardLayout::FIRST_RW_OBJECT, {4, 5, 4}, 2 * MiB, 0, 2 * MiB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Modules 0 to 5, enough for the highest number in the chains above.
        const uint64_t size = zemCardImage::SizeFor(6);
        zemCardImage card(size, unit.version);
        const bool log = c.object == zemCardLayout::FIRST_LOG_OBJECT;
        if (log)
        {
            card.SetObject(c.object, c.chain, c.records * recordSize);
            // Just the first four records are written. The log may claim thousands in use, yet the
            // rest gives no rows.
            card.WriteObject(c.object, 0, zemCardSetup::LogRecords(0));
            card.SetLogDescriptor(0, cards.LogDefinition("Loop", c.records));
            card.SetLogStatus(0, c.inUse);
        }
        else
        {
            card.SetObject(c.object, c.chain, c.records);
            // The setup has no buffer of this name, so the reader cannot work out a size and has
            // to take the capacity.
            card.SetBufferDescriptor(0, zemCardImage::BufferDescriptor(0, u"Unknown", 0, false, 1, 1, 4));
        }
        card.Seal();
        zemImageDrive drive(card);
        auto manager = Manager(&drive);
        ASSERT_TRUE(manager->ReadHeader());
        // The readers are called directly and answer true even for a corrupted object: false is
        // for a read that has to stop, corruption is a status.
        ASSERT_TRUE(log ? manager->ReadLogs(false) : manager->ReadRWBuffers(false)) << manager->GetErrorText();
        const std::vector<uint8_t>& kept = log ? manager->GetLogData(0) : manager->GetBufferData(0);
        EXPECT_EQ(c.kept, kept.size());
        EXPECT_LE(kept.size(), size);
        // Checks both directions: a corrupted object is reported, and one that was kept is not.
        EXPECT_EQ(c.kept == 0,
                  Has(Statuses(*manager), log ? "Log Module 0 corrupted." : "RW Buffer Module 0 corrupted."));
        if (log && c.kept)
        {
            ASSERT_EQ(1u, manager->GetDecodedLogs().size());
            EXPECT_EQ(2u, manager->GetDecodedLogs()[0].log->GetRowCount()) << "the valid records at the start";
        }
    }
}

// A drive too small for any module still gives a readable header. The run must go on, with each
// object reported or left out instead of being read past the end.
TEST_F(zemSDCardManagerTest, Card_WithoutModulesReadsNoObject)
{
    zemCardImage card = cards.MakeCard(1);
    zemImageDrive drive(card);
    // Set after the image is in place, so that the objects in the header still name modules which
    // the drive no longer has.
    drive.SetSize(1548799);
    auto manager = Manager(&drive);
    ASSERT_TRUE(Run(*manager)) << "the header is there";
    EXPECT_TRUE(manager->GetDecodedLogs().empty());
    EXPECT_TRUE(manager->GetAuditData().empty());
    // A buffer may still be listed, since its descriptor is in the header, but it has no contents.
    for (const zemSDBufferEntry& e : manager->GetBufferEntries())
        EXPECT_EQ(nullptr, e.buffer);
    EXPECT_TRUE(Has(Statuses(*manager), "Log Module 0 corrupted."));
}

TEST_F(zemSDCardManagerTest, Card_ACancelWhileReadingLogsStopsEveryReaderAfterIt)
{
    // The alarm details used to be read after the cancel too, and the views
    // were handed what had been read: an aborted read shows nothing.
    const zemCardImage card = cards.MakeCard(2);
    // Module 2 holds log 0, so the cancel comes with the first read for a log. The audit log in
    // module 0 has been read by then.
    CancellingDrive drive(card, zemCardImage::ModuleAddress(2));
    auto manager = Manager(&drive);
    // Until this is set the drive reads without cancelling, so it has to come before the run
    // starts.
    drive.manager = manager.get();
    ASSERT_TRUE(manager->ReadHeader());
    manager->PrepareData();
    EXPECT_EQ(cards.audit, manager->GetAuditData()) << "read before the cancel";
    // The log being read when the user cancelled is finished, the next not begun.
    ASSERT_EQ(1u, manager->GetDecodedLogs().size());
    EXPECT_EQ(2u, manager->GetDecodedLogs()[0].log->GetRowCount());
    EXPECT_TRUE(manager->GetBufferEntries().empty());
    EXPECT_TRUE(manager->GetAlarmDetailLogs().empty());
    const std::vector<wxString> statuses = Statuses(*manager);
    EXPECT_FALSE(Has(statuses, "Reading RW Buffers..."));
    EXPECT_FALSE(Has(statuses, "Preparing data...")) << "nothing is handed to the views";
}

// A read that fails differs from a corrupted log: it is told in the message, and what was read
// before it is still shown.
TEST_F(zemSDCardManagerTest, Card_AFailedReadKeepsTheLogsReadBefore)
{
    const zemCardImage card = cards.MakeCard(3);
    zemImageDrive drive(card);
    // Reads from this address on fail. Logs 0 and 1 lie in modules 2 and 3, below it, and stay
    // readable.
    drive.failFrom = zemCardImage::ModuleAddress(4); // log 2
    auto manager = Manager(&drive);
    ASSERT_TRUE(Run(*manager));
    EXPECT_EQ(2u, manager->GetDecodedLogs().size());
    // The first 21 characters are this line with its line break; the message may go on with what
    // else could not be read.
    EXPECT_EQ("Unable to read log 2\n", manager->GetMessage().substr(0, 21));
}

TEST_F(zemSDCardManagerTest, AlarmDetails_CountsBeyondTheSeriesAreCutAndReported)
{
    zemCardImage card = cards.MakeCard(1);
    // Log 9's second series claiming 31 records would read past the area.
    cards.Be32(card.AlarmDetails(9) + zemCardLayout::DETAILS_SECOND_COUNT, 31);
    // The largest 32-bit count: a limit worked out by adding to it or multiplying it would
    // overflow, so it has to be compared as it is.
    cards.Be32(card.AlarmDetails(8) + zemCardLayout::DETAILS_FIRST_COUNT, 0xFFFFFFFF);
    // A record has room for 55 values. One more is cut as well, which leaves 55 columns.
    cards.Be16(card.AlarmDetails(8) + zemCardLayout::DETAILS_FIRST + zemCardLayout::RECORD_VALUE_COUNT, 56);
    card.Seal();
    zemImageDrive drive(card);
    auto manager = Manager(&drive);
    ASSERT_TRUE(Run(*manager));
    EXPECT_EQ(31u, manager->GetAlarmDetailLogs()[9]->GetRowCount()) << "the separator and 30 records";
    EXPECT_EQ(55u, manager->GetAlarmDetailLogs()[8]->GetColumnCount());
    const std::vector<wxString> statuses = Statuses(*manager);
    // Two reports for three bad counts: log 8 has two of them and is reported once, log 9 once.
    EXPECT_EQ(2, std::count_if(statuses.begin(), statuses.end(),
                               [](const wxString& s) { return s.Contains("holds counts beyond its records"); }));
}

TEST_F(zemSDCardManagerTest, Backup_WritesEntriesInOrderThatUnzipAccepts)
{
    // A unit of version 1.2.3.4 reads a card of its own version.
    zemCardImage own = cards.MakeCard(2);
    // The version is the header's first word and is covered by its CRC, hence the seal after it.
    own.Put32(0, 0x01020304);
    own.Seal();
    zemImageDrive ownDrive(own);
    auto manager = Manager(&ownDrive, false, "", false, 0x01020304);
    ASSERT_TRUE(Run(*manager));
    const wxString path = dir.File("card.T36_SDBK");
    ASSERT_TRUE(manager->WriteBackupFile(path));

    std::vector<zemSDBackupEntry> entries;
    wxString why;
    ASSERT_TRUE(zemReadSDBackup(path, entries, why)) << why;
    std::vector<std::string> names;
    for (const zemSDBackupEntry& e : entries)
        names.push_back(e.name);
    // Data comes before its definition, LOG0 before LOG0MODULE. A buffer with a definition in the
    // setup is written with MODULE, one without with RAWMODULE; a reader tells them apart by that
    // name.
    EXPECT_EQ((std::vector<std::string>{"FW_VERSION", "AUDIT", "POWER", "LOG0", "LOG0MODULE", "LOG1", "LOG1MODULE",
                                        "RWBUF0", "RWBUF0MODULE", "RWBUF1", "RWBUF1RAWMODULE", "ALARM_DETAILS"}),
              names);
    EXPECT_EQ((std::vector<uint8_t>{4, 3, 2, 1, 0}), entries[0].data);
    EXPECT_EQ(404780u, entries.back().data.size());
    const std::vector<uint8_t>& module = entries[4].data;
    // A log's module entry is its 217 bytes of definition followed by the number of records in use
    // as a little-endian 32-bit number, here 4.
    ASSERT_EQ(221u, module.size());
    EXPECT_EQ((std::vector<uint8_t>{4, 0, 0, 0}), std::vector<uint8_t>(module.begin() + 217, module.end()));
    EXPECT_EQ(4u * 26, entries[3].data.size());
    // A defined buffer's entry is the descriptor of 116 bytes with the image of its definition
    // block behind it; a raw buffer's entry is the descriptor alone.
    EXPECT_EQ(116u + zemBlockImage(unit.setup, *cards.buffer).size(), entries[8].data.size());
    EXPECT_EQ(116u, entries[10].data.size());

    // An independent reader checks the archive's structure and CRCs. It needs the unzip command on
    // the machine; the path is quoted for the shell, and the output is dropped because the exit
    // status tells enough.
    const std::string command = "unzip -tqq '" + path.utf8_string() + "' >/dev/null 2>&1";
    EXPECT_EQ(0, std::system(command.c_str()));
}

// Goes round twice, card to backup to backup, so that something lost on reading a backup also
// shows in the second file.
TEST_F(zemSDCardManagerTest, Backup_ReadBackGivesTheSameRowsAsTheCard)
{
    const zemCardImage card = cards.MakeCard(3);
    zemImageDrive drive(card);
    auto fromCard = Manager(&drive);
    ASSERT_TRUE(Run(*fromCard));
    const wxString first = dir.File("first.T36_SDBK"), second = dir.File("second.T36_SDBK");
    ASSERT_TRUE(fromCard->WriteBackupFile(first));

    // No drive is given: everything has to come from the file.
    auto fromBackup = Manager(nullptr, true, first);
    ASSERT_TRUE(Run(*fromBackup)) << fromBackup->GetErrorText();
    ASSERT_TRUE(fromBackup->WriteBackupFile(second));
    auto again = Manager(nullptr, true, second);
    ASSERT_TRUE(Run(*again));

    for (zemSDCardManager* m : {fromBackup.get(), again.get()})
    {
        EXPECT_EQ(LogRows(*fromCard), LogRows(*m));
        EXPECT_EQ(AlarmRows(*fromCard), AlarmRows(*m));
        EXPECT_EQ(fromCard->GetAlarmDetailTitles(), m->GetAlarmDetailTitles());
        EXPECT_EQ(fromCard->GetAuditData(), m->GetAuditData());
        EXPECT_EQ(Lines(fromCard->GetAuditRecords()), Lines(m->GetAuditRecords()));
        // Regression: a backup without the reference flag lost the buffer that
        // had found a definition on the card.
        ASSERT_EQ(2u, m->GetBufferEntries().size());
        for (uint32_t i : {0u, 1u})
            EXPECT_EQ(fromCard->GetBufferData(i), m->GetBufferData(i)) << i;
    }
    // Equal rows could hide lost bytes, so the two archives are also compared entry by entry, in
    // names, order and contents.
    std::vector<zemSDBackupEntry> a, b;
    wxString why;
    ASSERT_TRUE(zemReadSDBackup(first, a, why));
    ASSERT_TRUE(zemReadSDBackup(second, b, why));
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].data, b[i].data) << a[i].name;
    }
}

// With the reference flag the definition comes from the block image in the backup and not from the
// setup that the unit had before.
TEST_F(zemSDCardManagerTest, Backup_WithDefinitionsMakesTheBufferFromItsOwnImage)
{
    const zemCardImage card = cards.MakeCard(1);
    const wxString path = dir.File("ref.T36_SDBK");
    auto fromCard = BackUp(card, path, true);
    ASSERT_NE(nullptr, fromCard);

    auto fromBackup = Manager(nullptr, true, path, true);
    ASSERT_TRUE(Run(*fromBackup));
    EXPECT_EQ(1, unit.newSetups) << "the reference setup starts from the default";
    // One entry is expected here, the buffer that has a definition.
    ASSERT_EQ(1u, fromBackup->GetBufferEntries().size());
    const zemSDBufferEntry& entry = fromBackup->GetBufferEntries()[0];
    ASSERT_NE(nullptr, entry.buffer);
    EXPECT_EQ("Flow table", entry.definition->GetBufferName());
    // The manager that read the card is still alive, so its 36 bytes can be compared directly with
    // those restored from the file.
    EXPECT_EQ(0, std::memcmp(fromCard->GetBufferEntries()[0].buffer->GetData(), entry.buffer->GetData(), 36));
}

// An entry shorter than its fixed part or its declared data is treated as if it were not there.
// The run succeeds, and the other objects load.
TEST_F(zemSDCardManagerTest, Backup_ShortEntriesCountAsMissing)
{
    const zemCardImage card = cards.MakeCard(1);
    const wxString good = dir.File("good.T36_SDBK");
    auto fromCard = BackUp(card, good, true);
    ASSERT_NE(nullptr, fromCard);
    std::vector<zemSDBackupEntry> entries;
    wxString why;
    ASSERT_TRUE(zemReadSDBackup(good, entries, why));

    struct Case
    {
        const char* entry;
        // Mostly one byte below what is needed: 216 of a definition's 217, 35 of a buffer's 36,
        // 115 of a descriptor's 116, 404779 of 404780. At 130 the descriptor is whole, but 14
        // bytes are left of the block image. The case without a name matches no entry and shows
        // the counts of the unspoilt backup.
        size_t keep;
        size_t logs, buffers, alarmLogs;
    } cases[] = {
        {"", 0, 1, 1, 10},
        {"LOG0MODULE", 216, 0, 1, 10},
        {"RWBUF0", 35, 1, 0, 10},        // shorter than the buffer's data size
        {"RWBUF0MODULE", 115, 1, 0, 10}, // no whole descriptor
        {"RWBUF0MODULE", 130, 1, 0, 10}, // the block image cut short
        {"ALARM_DETAILS", 404779, 1, 1, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<zemSDBackupEntry> spoilt = entries;
        for (zemSDBackupEntry& e : spoilt)
            if (e.name == c.entry)
                e.data.resize(c.keep);
        const wxString path = dir.File("spoilt.T36_SDBK");
        ASSERT_TRUE(WriteEntries(path, spoilt));
        auto manager = Manager(nullptr, true, path, true);
        ASSERT_TRUE(Run(*manager)) << c.entry;
        EXPECT_EQ(c.logs, manager->GetDecodedLogs().size()) << c.entry;
        size_t buffers = 0;
        // Counts the entries that really have a buffer, as one whose data is missing may still be
        // listed.
        for (const zemSDBufferEntry& e : manager->GetBufferEntries())
            buffers += e.buffer != nullptr;
        EXPECT_EQ(c.buffers, buffers) << c.entry;
        EXPECT_EQ(c.alarmLogs, manager->GetAlarmDetailLogs().size()) << c.entry;
    }
}

// Regression: an object entry was bounded only by the largest card, so a
// backup of a few megabytes with logs swollen by zeros was inflated to some
// 2 GiB before it was refused. Its definition, later in the archive, now
// bounds it: a log by its records at the largest id type, a buffer by its
// descriptor and definition, each in whole modules.
TEST_F(zemSDCardManagerTest, Backup_ObjectEntriesHoldOnlyWhatTheirDefinitionsHoldOnACard)
{
    const zemCardImage card = cards.MakeCard(2);
    const wxString good = dir.File("good.T36_SDBK");
    auto fromCard = BackUp(card, good);
    ASSERT_NE(nullptr, fromCard);
    std::vector<zemSDBackupEntry> entries;
    wxString why;
    ASSERT_TRUE(zemReadSDBackup(good, entries, why));

    const size_t MiB = zemCardLayout::MODULE_SIZE;
    struct Case
    {
        const char* what;
        std::string entry; // grown to `size` bytes, or added when the backup has none
        size_t size;
        // The name the refusal must mention. One entry that is too large refuses the whole file,
        // while an entry no reader takes is passed over and the rest is loaded.
        const char* refused; // null: loaded
    } cases[] = {
        // 10 records of 2 ids: well within one module.
        {"a log at its definition's module", "LOG0", MiB, nullptr},
        {"a log past it", "LOG1", MiB + 1, "LOG1"},
        {"a buffer with its definition past its module", "RWBUF0", MiB + 1, "RWBUF0"},
        {"a buffer with its descriptor past its module", "RWBUF1", MiB + 1, "RWBUF1"},
        // No reader takes these: they are passed over, not kept.
        {"a log without definition", "LOG5", 3 * MiB, nullptr},
        {"a buffer without descriptor", "RWBUF7", 3 * MiB, nullptr},
        // No entry defines the audit log's size: the card bounds it.
        {"the audit log", "AUDIT", 3 * MiB, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<zemSDBackupEntry> changed = entries;
        auto at =
            std::find_if(changed.begin(), changed.end(), [&](const zemSDBackupEntry& e) { return e.name == c.entry; });
        // Added behind FW_VERSION, which stays first. The insertion may move the list's memory, so
        // the iterator is taken anew from its result.
        if (at == changed.end())
            at = changed.insert(changed.begin() + 1, zemSDBackupEntry{c.entry, {}});
        at->data.assign(c.size, 0x5A);
        const wxString path = dir.File("changed.T36_SDBK");
        ASSERT_TRUE(WriteEntries(path, changed));

        auto manager = Manager(nullptr, true, good);
        // A good backup is loaded first, so that there is a list which a refused file could
        // damage.
        ASSERT_TRUE(manager->ReadBackupFile(good));
        ASSERT_NE(nullptr, manager->GetBackupEntry("LOG1"));
        // A copy, as the next read may replace the list that the pointer leads into.
        const std::vector<uint8_t> log1 = *manager->GetBackupEntry("LOG1");
        // Empties the waiting messages, so that those checked below come from the second read.
        Statuses(*manager);
        const bool read = manager->ReadBackupFile(path);
        std::vector<wxString> messages = Statuses(*manager);
        if (c.refused)
        {
            EXPECT_FALSE(read);
            EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const wxString& m) {
                // The space after the name makes the match exact: "LOG1 " is not found in a
                // message about LOG1MODULE.
                return m.Contains(wxString("entry ") + c.refused + " ");
            })) << "the refusal names the entry";
            ASSERT_NE(nullptr, manager->GetBackupEntry("LOG1")) << "the loaded list is left as it was";
            EXPECT_EQ(log1, *manager->GetBackupEntry("LOG1"));
            continue;
        }
        ASSERT_TRUE(read) << (messages.empty() ? wxString() : messages.back());
        const std::vector<uint8_t>* kept = manager->GetBackupEntry(c.entry.c_str());
        // These two have no definition in the archive, so their 3 MiB must not be found among the
        // kept entries.
        const bool takenByAReader = c.entry != "LOG5" && c.entry != "RWBUF7";
        ASSERT_EQ(takenByAReader, kept != nullptr);
        if (kept)
            EXPECT_EQ(c.size, kept->size());
    }
}

// An archive may hold two entries of one name. The header read must load the first translation and
// leave the second unused.
TEST_F(zemSDCardManagerTest, Backup_TheFirstTranslationIsTheOneLoaded)
{
    auto language = [&](const wxString& name) {
        zemTextBlock block(&unit.setup);
        block.SetLanguageName(name);
        return zemBlockImage(unit.setup, block);
    };
    const std::vector<uint8_t> version{0, 1, 3, 2, 1}, first = language("First"), second = language("Second");
    const std::vector<uint8_t> audit(10, 1);
    const wxString path = dir.File("two.T36_SDBK");
    ASSERT_TRUE(zemWriteSDBackup(path, {{"FW_VERSION", version.data(), version.size()},
                                        {"TRANSLATION", first.data(), first.size()},
                                        {"TRANSLATION", second.data(), second.size()},
                                        {"AUDIT", audit.data(), audit.size()}}));
    auto manager = Manager(nullptr, true, path, true);
    ASSERT_TRUE(manager->ReadHeader());
    std::vector<wxString> used;
    // Looks through all language blocks, since the default setup may bring some of its own; only
    // those marked as used count.
    for (zemSetupBlock* block : unit.setup.FindBlocks({zemMakeTag("LANG")}))
        if (auto* text = dynamic_cast<zemTextBlock*>(block))
            if (text->m_used)
                used.push_back(text->GetLanguageName());
    EXPECT_EQ((std::vector<wxString>{"First"}), used);
}

// A file that is no archive and a path without a file take the same way out: the header read fails
// and a message box is shown, one for each.
TEST_F(zemSDCardManagerTest, Backup_ABadFileEndsTheRunAndSaysSo)
{
    const wxString notZip = dir.File("bad.T36_SDBK");
    zemWriteBytes(notZip, {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'});
    for (const wxString& path : {notZip, dir.File("missing.T36_SDBK")})
    {
        auto manager = Manager(nullptr, true, path);
        EXPECT_FALSE(manager->ReadHeader());
    }
    const auto shown = boxes.Boxes();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("Error, failed to read SD Backup file.", shown[0].message);
}

TEST_F(zemSDCardManagerTest, Backup_AnUnwritablePathFailsAndLeavesNoFile)
{
    const zemCardImage card = cards.MakeCard(1);
    zemImageDrive drive(card);
    auto manager = Manager(&drive);
    ASSERT_TRUE(Run(*manager));
    // The folder does not exist, so the file cannot be created. The card was read properly before,
    // and the error text must come from the write.
    const wxString path = dir.Path() + "/no such folder/out.T36_SDBK";
    EXPECT_FALSE(manager->WriteBackupFile(path));
    EXPECT_EQ("Error, failed to create SD backup file.", manager->GetErrorText());
    EXPECT_FALSE(wxFileExists(path));
}

TEST_F(zemSDCardManagerTest, Backup_TheCustomIdsOfAReferenceBackupAreRegistered)
{
    // The blocks are made by the unit's setup but not added to it. They serve to produce images,
    // and the test has to free them itself.
    auto* texts = static_cast<zemCustomIdTextBlock*>(unit.setup.CreateBlock(zemMakeTag("TEXT")));
    for (const char* t : {"dummy", "Extra group", "Extra flow"})
        texts->AddText(t);
    std::unique_ptr<zemCustomIdsBlock> ids(static_cast<zemCustomIdsBlock*>(unit.setup.CreateBlock(zemMakeTag("IDS "))));
    SetOneCustomId(*ids, "extra_flow");
    const std::vector<uint8_t> idsImage = zemBlockImage(unit.setup, *ids);
    const std::vector<uint8_t> textImage = zemBlockImage(unit.setup, *texts);
    delete texts;
    ids.reset();
    // Proves that the id is unknown beforehand, so that finding it later can only come from the
    // backup.
    ASSERT_TRUE(zemIdType::IsEmptyId(unit.ids.FindById(6102, 0)));

    const std::vector<uint8_t> version{0, 1, 3, 2, 1}, audit(10, 1);
    const wxString path = dir.File("ids.T36_SDBK");
    // The text entry stands before the ids that refer to it; the group's name checked at the end
    // depends on those texts being used at registration.
    ASSERT_TRUE(zemWriteSDBackup(path, {{"FW_VERSION", version.data(), version.size()},
                                        {"CUSTOMID_TEXT", textImage.data(), textImage.size()},
                                        {"CUSTOMIDS", idsImage.data(), idsImage.size()},
                                        {"AUDIT", audit.data(), audit.size()}}));
    auto manager = Manager(nullptr, true, path, true);
    ASSERT_TRUE(manager->ReadHeader());
    zemIdType* registered = unit.ids.FindById(6102, 0);
    ASSERT_FALSE(zemIdType::IsEmptyId(registered));
    EXPECT_EQ("extra_flow", registered->GetUniqueName());
    // Regression: the ids registered with the default setup's texts, read
    // before the backup's, and their group had no name.
    ASSERT_NE(nullptr, unit.ids.GetCustomIdGroup());
    ASSERT_FALSE(unit.ids.GetCustomIdGroup()->Children().empty());
    EXPECT_EQ("Extra group", unit.ids.GetCustomIdGroup()->Children()[0]->GetName());
}

// Regression: a definition that no card can hold (0xFFFFFFFF records, or a
// descriptor of 0xFFFFFFFF columns and bytes) bounded nothing, so a 1 MB
// backup inflated its data entry to a gigabyte and the reader copied it once
// more. Such a definition is a corrupted module now, and its data is passed
// over without being inflated.
TEST_F(zemSDCardManagerTest, Backup_DefinitionsNoCardHoldsAreCorruptedAndTheirDataIsNotInflated)
{
    ZEM_REQUIRE_ALLOCATION_WATCH();
    // 32 MiB of zeros, packed from 32,768 repeats of one block of 1 KiB, so the archive stays
    // small while the entry would inflate to the full size.
    const size_t swollen = size_t(32) << 20;
    const std::vector<uint8_t> kibOfZeros(1024, 0);
    struct Case
    {
        const char* what;
        std::string module, data;
        std::vector<uint8_t> definition;
        const char* status;
    } cases[] = {
        {"a log of 0xFFFFFFFF records", "LOG0MODULE", "LOG0", cards.LogDefinition("Huge", 0xFFFFFFFF),
         "Log Module 0 corrupted."},
        {"a buffer of 0xFFFFFFFF columns and bytes", "RWBUF0RAWMODULE", "RWBUF0",
         zemCardImage::BufferDescriptor(0, u"Huge", 0, false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF),
         "RW Buffer Module 0 corrupted."},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A log's module entry has 221 bytes. The padding gives it that length with no records in
        // use, so it is refused for its record count and not for being short.
        if (c.module == "LOG0MODULE")
            c.definition.resize(221, 0);
        zemZipCraft zip;
        for (const auto& e : std::vector<std::pair<std::string, std::vector<uint8_t>>>{
                 {"FW_VERSION", {0, 1, 3, 2, 0}}, {"AUDIT", cards.audit}, {c.module, c.definition}})
            zip.List(e.first, zip.Add(e.first, e.second));
        zip.List(c.data, zip.Add(c.data, kibOfZeros, swollen / 1024));
        const std::vector<uint8_t> archive = zip.Finish();
        const wxString path = dir.File("huge.T36_SDBK");
        zemWriteBytes(path, archive);

        auto manager = Manager(nullptr, true, path);
        bool read = false;
        // Both steps are measured, since the entry could be inflated while the header is read or
        // copied by the readers after it.
        const size_t peak = zemAllocationWatch::Peak([&] {
            read = manager->ReadHeader();
            if (read)
                manager->PrepareData();
        });
        // Asserted here and not inside the function that is measured, where a fatal assertion
        // would return from that function and let the test go on.
        ASSERT_TRUE(read);
        // The budget is worked out from the archive's size on disk, not from the size its entries
        // claim.
        EXPECT_LE(peak, zemAllocationWatch::Budget(archive.size()));
        EXPECT_EQ(nullptr, manager->GetBackupEntry(c.data.c_str())) << "passed over";
        EXPECT_TRUE(Has(Statuses(*manager), c.status));
        EXPECT_TRUE(manager->GetDecodedLogs().empty());
    }
}

// Regression: the readers copied each log's, buffer's and record log's bytes
// out of the backup entry that still held them, twice the backup in all.
TEST_F(zemSDCardManagerTest, Backup_TheReadersShareTheEntriesBytes)
{
    // The power log is included so that its entry has bytes too and can be compared like the
    // others.
    const zemCardImage card = cards.MakeCard(1, true);
    const wxString path = dir.File("card.T36_SDBK");
    auto fromCard = BackUp(card, path);
    ASSERT_NE(nullptr, fromCard);

    auto manager = Manager(nullptr, true, path);
    ASSERT_TRUE(Run(*manager));
    const struct
    {
        const char* entry;
        // A reference to the manager's own vector; a copy here would have another address and
        // spoil the comparison below.
        const std::vector<uint8_t>& kept;
    } kept[] = {{"AUDIT", manager->GetAuditData()},
                {"POWER", manager->GetPowerData()},
                {"LOG0", manager->GetLogData(0)},
                {"RWBUF0", manager->GetBufferData(0)},
                {"RWBUF1", manager->GetBufferData(1)}};
    for (const auto& k : kept)
    {
        const std::vector<uint8_t>* entry = manager->GetBackupEntry(k.entry);
        ASSERT_NE(nullptr, entry) << k.entry;
        // An empty result might be one shared empty vector, and its address would then prove
        // nothing.
        EXPECT_FALSE(entry->empty()) << k.entry;
        // Compares addresses, not contents. It holds as long as the manager keeps the backup's
        // entries, so they must stay alive while the logs and buffers are in use.
        EXPECT_EQ(entry, &k.kept) << k.entry << ": the same bytes, not a copy";
    }
}

namespace
{
// A record of `values` u16 values, as the unit writes it: number, time, date,
// the values, then the CRC of what comes before.
std::vector<uint8_t> SmallValuesRecord(uint32_t number, const std::vector<uint16_t>& values)
{
    // 12 bytes of number, time and date, 2 for each value and 4 for the CRC. Bytes 7 and 11 are
    // set by nothing below and stay 0.
    std::vector<uint8_t> r(16 + 2 * values.size(), 0);
    zemCardImage::Put32(r, 0, number);
    // The remainder keeps the second between 0 and 59 for any record number.
    r[4] = uint8_t(number % 60); // second
    r[5] = 30;                   // minute
    r[6] = 10;                   // hour
    r[8] = 8;                    // day
    r[9] = 3;                    // month
    r[10] = 26;                  // year
    for (size_t i = 0; i < values.size(); ++i)
        zemCardImage::Put16(r, 12 + 2 * i, values[i]);
    // Comes last because it covers everything before it. A record of one value has 18 bytes, with
    // the CRC of the first 14 at offset 14.
    zemCardImage::Put32(r, r.size() - 4, zemCardImage::Crc(r.data(), r.size() - 4));
    return r;
}

// The 217 bytes of a log descriptor's definition of these ids.
std::vector<uint8_t> Definition(zemCardTestUnit& unit, uint32_t records, const std::vector<zemIdReference>& ids)
{
    zemLogBlockSDCard block(&unit.setup);
    block.setupName = "Defined";
    block.numberOfRecords = records;
    block.ids = ids;
    std::vector<uint8_t> image = zemBlockImage(unit.setup, block);
    // The first 16 bytes of the image are not part of the definition that a card stores, so they
    // are left out.
    std::vector<uint8_t> definition(image.begin() + 16, image.end());
    // Brings the result to the fixed size of the descriptor, with zeros behind a short list of
    // ids. A longer one would be cut, so the ids must fit.
    definition.resize(zemCardLayout::LOG_DEFINITION_SIZE, 0);
    return definition;
}
} // namespace

// Regression: each decoded record held a text per value, some 60 bytes for a
// value of two, so a log of many small values held 23 times what was read.
TEST_F(zemSDCardManagerTest, Card_ALogOfManySmallValuesStaysWithinTheBudget)
{
    ZEM_REQUIRE_ALLOCATION_WATCH();
    const uint32_t modules = 8, columns = 30; // the most ids a definition holds
    const uint32_t recordSize = 16 + 2 * columns;
    // A record has 76 bytes, so eight modules, 8,388,608 bytes, hold 110,376 whole records with 32
    // bytes left over.
    const uint32_t records = (modules << 20) / recordSize;
    // One module more than the log needs, which itself takes modules 0 to 7.
    zemCardImage card(zemCardImage::SizeFor(modules + 1), unit.version);
    std::vector<uint16_t> chain;
    for (uint16_t m = 0; m < modules; ++m)
        chain.push_back(m);
    card.SetObject(zemCardLayout::FIRST_LOG_OBJECT, chain, records * recordSize);
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(records) * recordSize);
    for (uint32_t r = 0; r < records; ++r)
    {
        // Numbers start at 1. The values are the record's position cut to 16 bits, so they begin
        // again at 0 after 65,535.
        const std::vector<uint8_t> record = SmallValuesRecord(r + 1, std::vector<uint16_t>(columns, uint16_t(r)));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    card.WriteObject(zemCardLayout::FIRST_LOG_OBJECT, 0, bytes);
    // One id of two bytes is repeated for all 30 columns: the smallest values in the largest
    // number give the most cells for each byte read.
    card.SetLogDescriptor(0, Definition(unit, records, std::vector<zemIdReference>(columns, unit.state)));
    card.SetLogStatus(0, records);
    card.Seal();
    zemImageDrive drive(card);

    auto manager = Manager(&drive);
    bool read = false;
    const size_t peak = zemAllocationWatch::Peak([&] { read = manager->ReadHeader() && manager->ReadLogs(false); });
    ASSERT_TRUE(read);
    // The allowance grows with the bytes read from the card, so any fixed cost for each cell would
    // break it at over three million cells.
    EXPECT_LE(peak, zemAllocationWatch::Budget(zemCardLayout::HEADER_SIZE + bytes.size()));
    ASSERT_EQ(1u, manager->GetDecodedLogs().size());
    const zemLog* log = manager->GetDecodedLogs()[0].log;
    ASSERT_EQ(records, log->GetRowCount());
    ASSERT_EQ(columns, log->GetColumnCount());
    // The last row and last column show that the cells are still right when they are made on
    // demand. Its number is 110,376 and its value 110,375 cut to 16 bits, 44,839.
    const zemLogRow* last = log->GetRow(records - 1);
    EXPECT_EQ(records, last->GetNumber());
    zemIdValue value;
    value.SetUShort(uint16_t(records - 1));
    EXPECT_EQ(zemIdFormat::FormatValue(*unit.ids.FindById(2, 0), &value), last->GetCellText(columns - 1));
}

// A card log's cells are made from the record's bytes when shown, by the id
// of the column looked up again: a custom id replaced since by one of another
// type, or taken away, shows as invalid instead of reading the bytes by the
// wrong type, and one of the same type shows them again.
TEST_F(zemSDCardManagerTest, Card_ALogsCellsFollowTheirIdsInTheDictionary)
{
    // Replaces all custom ids by one of this type, or by none for type 0. The log is not told
    // about it; its cells have to notice by themselves.
    auto custom = [&](uint16_t type) {
        unit.ids.RemoveCustomIds();
        unit.ids.OpenCustomIdGroup("Custom IDs");
        if (type)
            unit.ids.AddId(unit.rows.Row(6200, "id_custom", type));
    };
    // Must be registered before the card is read. It is two bytes wide like the state id it
    // replaces, so the standard records of 26 bytes still fit the definition.
    custom(ZEM_TYPE_USHORT);
    zemCardImage card = cards.MakeCard(1);
    card.SetLogDescriptor(0, Definition(unit, 10, {unit.flow, zemIdReference(6200, 0)}));
    card.Seal();
    zemImageDrive drive(card);
    auto manager = Manager(&drive);
    ASSERT_TRUE(Run(*manager));
    ASSERT_EQ(1u, manager->GetDecodedLogs().size());
    const zemLog* log = manager->GetDecodedLogs()[0].log;
    ASSERT_EQ(2u, log->GetRowCount());
    const zemLogRow* row = log->GetRow(0);
    // Copies of the texts shown while the types agree; the steps below are measured against them.
    const wxString flow = row->GetCellText(0), seven = row->GetCellText(1);
    zemIdValue value;
    value.SetUShort(7);
    EXPECT_EQ(zemIdFormat::FormatValue(*unit.ids.FindById(6200, 0), &value), seven);

    struct
    {
        uint16_t type; // 0: taken away
        int32_t state;
        wxString text;
    } steps[] = {{ZEM_TYPE_ULONG, ZEM_CELL_INVALID, "Invalid"},
                 {0, ZEM_CELL_INVALID, "Invalid"},
                 {ZEM_TYPE_USHORT, ZEM_CELL_VALUE, seven}};
    for (const auto& step : steps)
    {
        custom(step.type);
        EXPECT_EQ(step.state, row->GetCellState(1)) << step.type;
        EXPECT_EQ(step.text, row->GetCellText(1)) << step.type;
        EXPECT_EQ(flow, row->GetCellText(0)) << "the other column is as it was";
        // The log has columns 0 and 1, so column 2 is past the end: that is a state of its own,
        // different from an invalid cell.
        EXPECT_EQ(ZEM_CELL_NOTHING, row->GetCellState(2));
    }
    unit.ids.RemoveCustomIds();
}

namespace
{
// Gives the unit's setup a custom id of that name (its text block and its ids
// block), registered as reading a setup registers it.
void AddCustomId(zemCardTestUnit& unit, const char* name)
{
    auto* texts = static_cast<zemCustomIdTextBlock*>(unit.setup.CreateBlock(zemMakeTag("TEXT")));
    for (const char* t : {"dummy", "Group", "Flow"})
        texts->AddText(t);
    auto* ids = static_cast<zemCustomIdsBlock*>(unit.setup.CreateBlock(zemMakeTag("IDS ")));
    SetOneCustomId(*ids, name);
    // The setup takes both blocks, so they are not freed here. A failed assertion leaves this
    // helper, not the test that called it.
    ASSERT_TRUE(unit.setup.AddBlock(texts));
    ASSERT_TRUE(unit.setup.AddBlock(ids));
    // Registered anew once both blocks are in the setup, so that the names are looked up in the
    // texts just added and no earlier custom ids remain.
    ids->UnregisterCustomIds();
    ids->RegisterCustomIds();
}

// The unique name under the number that the single custom id gets, or an empty text when the unit
// does not know it. Both "ref_flow" and "card_flow" land on this number, so the name tells which
// set is registered.
std::string CustomIdName(zemCardTestUnit& unit)
{
    zemIdType* id = unit.ids.FindById(6102, 0);
    return zemIdType::IsEmptyId(id) ? std::string() : id->GetUniqueName().utf8_string();
}
} // namespace

// Regression: a backup whose flag says it holds no reference data replaced
// the reference file the user had loaded with a default setup, so its raw
// R/W buffers found no definition and were not shown, and its custom ids
// went too. Every SD read: card or backup, the backup's flag 0 or 1, a
// reference setup loaded or not (the program's reference flag is the
// backup's flag or a loaded reference).
TEST_F(zemSDCardManagerTest, SDReads_AReferenceLoadedStaysWholeUnlessTheBackupHoldsItsOwn)
{
    // The unit that wrote the card, and its backups: without reference data
    // (no definitions, the buffer raw) and with them (a custom id of its own).
    zemCardTestUnit writer;
    zemCardSetup writerCards(writer);
    const zemCardImage card = writerCards.MakeCard(1);
    const wxString bare = dir.File("bare.T36_SDBK"), referenced = dir.File("referenced.T36_SDBK");
    {
        AddCustomId(writer, "card_flow");
        zemImageDrive drive(card);
        zemSDCardJobArgs args;
        args.drive = &drive;
        args.firmware = zemVersionNumber(writer.version);
        args.referenceSetup = true;
        zemSDCardManager withReference(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(writer)));
        ASSERT_TRUE(Run(withReference));
        ASSERT_TRUE(withReference.WriteBackupFile(referenced));
        // Must follow the first backup, which needs the definitions. With the blocks gone, the
        // second manager finds none and writes the buffer raw.
        writer.setup.DeleteAllBlocks();
        args.referenceSetup = false;
        zemSDCardManager without(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(writer)));
        ASSERT_TRUE(Run(without));
        ASSERT_TRUE(without.WriteBackupFile(bare));
    }
    std::vector<zemSDBackupEntry> entries;
    wxString why;
    ASSERT_TRUE(zemReadSDBackup(bare, entries, why));
    ASSERT_EQ("FW_VERSION", entries.at(0).name);
    // The fifth byte of the version entry is the flag; it is checked so that the cases below
    // really start from a backup without reference data.
    ASSERT_EQ(0, entries[0].data.at(4)) << "no reference data";

    struct Case
    {
        const char* name;
        bool fromBackup;
        const wxString* backup;
        bool loaded; // a reference setup file was loaded into the unit
        // What the read gives: a default setup made, the raw buffer shown,
        // the custom id the unit then knows.
        int defaultSetups;
        bool bufferShown;
        std::string customId;
    } cases[] = {
        {"card, reference loaded", false, nullptr, true, 0, true, "ref_flow"},
        {"card, no reference", false, nullptr, false, 0, false, ""},
        {"backup without reference data, reference loaded", true, &bare, true, 0, true, "ref_flow"},
        {"backup without reference data, no reference", true, &bare, false, 0, false, ""},
        {"backup with reference data, reference loaded", true, &referenced, true, 1, true, "card_flow"},
        {"backup with reference data, no reference", true, &referenced, false, 1, true, "card_flow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new unit for each case, because a read may replace its setup and ids and raises its
        // count of default setups.
        zemCardTestUnit reader;
        zemCardSetup readerCards(reader);
        // The reader's setup already has the buffer's definition from the card setup. It is kept
        // and given a custom id to stand for a loaded reference, or emptied to stand for none.
        if (c.loaded)
            AddCustomId(reader, "ref_flow");
        else
            reader.setup.DeleteAllBlocks();
        zemImageDrive drive(card);
        zemSDCardJobArgs args;
        args.drive = c.fromBackup ? nullptr : &drive;
        args.firmware = zemVersionNumber(reader.version);
        args.fromBackupFile = c.fromBackup;
        args.backupToRead = c.backup ? *c.backup : wxString();
        args.referenceSetup = c.loaded || c.backup == &referenced;
        zemSDCardManager manager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(reader)));
        ASSERT_TRUE(Run(manager)) << manager.GetErrorText();
        bool shown = false;
        // Buffer 0 counts as shown when it has both contents and a definition; the entry alone,
        // with raw bytes, is not enough.
        for (const zemSDBufferEntry& entry : manager.GetBufferEntries())
            shown = shown || (entry.index == 0 && entry.buffer && entry.definition);
        EXPECT_EQ(c.defaultSetups, reader.newSetups);
        EXPECT_EQ(c.bufferShown, shown);
        EXPECT_EQ(c.customId, CustomIdName(reader));
    }
}

// Regression: an Abort pressed while "Creating SD Backup file." still wrote
// the whole backup over the file of that name. The write goes to a temporary
// file: an Abort seen before its rename abandons it (a file of that name
// stays as it was, the run ends as every cancel ends); one after the rename
// is too late, and the run ends as completed.
TEST_F(zemSDCardManagerTest, Backup_AnAbortBeforeTheRenameLeavesTheOldFileOneAfterItIsTooLate)
{
    const zemCardImage card = cards.MakeCard(1);
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    struct Case
    {
        const char* name;
        bool oldFile;    // a file of that name is there before
        bool abortFirst; // the Abort comes before the write, else after it
        // What the run gives: the write's answer, the file afterwards ("old",
        // "new", "none"), whether the run ends as a cancel.
        bool written;
        std::string file;
        bool cancelled;
    } const cases[] = {
        {"aborted while writing, an old file there", true, true, false, "old", true},
        {"aborted while writing, no file there", false, true, false, "none", true},
        {"aborted after the rename", false, false, true, "new", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A folder for each case, so that the files counted at the end belong to this write alone.
        zemTempDir folder;
        const wxString path = folder.File("card.T36_SDBK");
        if (c.oldFile)
            zemWriteBytes(path, old);
        zemImageDrive drive(card);
        auto manager = Manager(&drive);
        ASSERT_TRUE(Run(*manager));
        // Called after the run and before the write, so the write finds the cancel already set and
        // must give up before its rename.
        if (c.abortFirst)
            manager->Cancel();
        // A cancelled write answers false like a failed one; the caller has to ask IsCancelled to
        // tell them apart.
        EXPECT_EQ(c.written, manager->WriteBackupFile(path));
        if (!c.abortFirst)
            manager->Cancel();
        // Tells the three outcomes apart by content: any file whose bytes differ from the old ones
        // counts as new.
        const std::string file = !wxFileExists(path) ? "none" : zemReadBytes(path) == old ? "old" : "new";
        EXPECT_EQ(c.file, file);
        // In the late case Cancel was called as well, yet the finished write must not be reported
        // as cancelled.
        EXPECT_EQ(c.cancelled, manager->IsCancelled());
        EXPECT_EQ("", manager->GetErrorText()) << "a cancel is no failure";
        wxArrayString left;
        // Hidden files are included, so that a temporary file with such a name would be counted
        // too.
        wxDir::GetAllFiles(folder.Path(), &left, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        EXPECT_EQ(file == "none" ? 0u : 1u, left.size()) << "no temporary file is left";
    }
}
