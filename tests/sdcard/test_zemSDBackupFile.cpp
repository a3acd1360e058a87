/*
 * Writes SD backup archives into a temporary directory, reads them back and checks what
 * zemReadSDBackup loads or refuses. The archives come either from zemWriteSDBackup, for round
 * trips, size limits and interrupted writes, or from zemZipCraft, whose directory records can
 * disagree with the local entries they point to. The table-driven reading tests start with an
 * entry named KEPT in the output vector, so that a refused read shows it left the caller's entries
 * alone. The crafted archives are also read under zemAllocationWatch, which holds the peak against
 * a budget made from the archive's length and what it inflates to.
 */
#include <gtest/gtest.h>
#include <wx/dir.h>

#include "sdcard/zemSDBackupFile.h"
#include "zemAllocationWatch.h"
#include "zemTestSupport.h"
#include "zemZipCraft.h"

namespace
{
// Copies the characters without a terminator, so Bytes("first") is 5 bytes long.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Keeps order and duplicates, so one comparison with an expected list checks which entries were
// loaded, in what order, and that none came twice.
std::vector<std::string> Names(const std::vector<zemSDBackupEntry>& entries)
{
    std::vector<std::string> names;
    for (const zemSDBackupEntry& e : entries)
        names.push_back(e.name);
    return names;
}
} // namespace

TEST(zemSDBackupFile, RoundTrip_KeepsArchiveOrderAndTheFirstOfANameCounts)
{
    zemTempDir dir;
    const std::vector<uint8_t> a = Bytes("first"), b = Bytes("second"), empty;
    // The pattern multiplies before it shifts and repeats after 2048 bytes, so the 300000 bytes
    // deflate well without being one constant value.
    std::vector<uint8_t> big(300000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 >> 3);
    // A part is a name, a pointer and a length, so the vectors behind it must live until the call
    // returns. AUDIT has length 0, and the pointer of an empty vector may be null.
    ASSERT_TRUE(zemWriteSDBackup(dir.File("b.T36_SDBK"), {{"TRANSLATION", a.data(), a.size()},
                                                          {"AUDIT", empty.data(), 0},
                                                          {"TRANSLATION", b.data(), b.size()},
                                                          {"LOG0", big.data(), big.size()}}));
    std::vector<zemSDBackupEntry> entries;
    wxString why;
    ASSERT_TRUE(zemReadSDBackup(dir.File("b.T36_SDBK"), entries, why)) << why;
    // The second TRANSLATION is passed over, not held beside the first.
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("AUDIT", entries[1].name);
    EXPECT_TRUE(entries[1].data.empty());
    EXPECT_EQ("LOG0", entries[2].name);
    EXPECT_EQ(big, entries[2].data);
    // Ends the test on null, since the next check dereferences the result. That check then tells
    // the two TRANSLATION parts apart by their content.
    ASSERT_NE(nullptr, zemFindBackupEntry(entries, "TRANSLATION"));
    EXPECT_EQ(a, zemFindBackupEntry(entries, "TRANSLATION")->data);
    EXPECT_EQ(nullptr, zemFindBackupEntry(entries, "translation")) << "names match exactly";
}

TEST(zemSDBackupFile, BadArchives_LeaveTheLoadedEntriesAsTheyWere)
{
    zemTempDir dir;
    // The size lies between the two limits used below: 4999 must refuse this entry and 5000 must
    // read it.
    std::vector<uint8_t> data(5000, 0x5A);
    const wxString good = dir.File("good.T36_SDBK");
    ASSERT_TRUE(zemWriteSDBackup(good, {{"RWBUF0", data.data(), data.size()}}));
    // A ZIP local header takes 30 bytes and the name RWBUF0 six more, so compressed data starts at
    // byte 36 at the earliest. The directory stands at the end of an archive, so a cut to 50 bytes
    // loses that as well.
    const std::vector<uint8_t> bytes = zemReadBytes(good);
    // The entry's bytes cut in the middle of its compressed data.
    const wxString cut = dir.File("cut.T36_SDBK");
    zemWriteBytes(cut, std::vector<unsigned char>(bytes.begin(), bytes.begin() + 50));
    const wxString notZip = dir.File("text.T36_SDBK");
    zemWriteBytes(notZip, {'h', 'e', 'l', 'l', 'o'});

    struct Case
    {
        const char* name;
        wxString path;
        size_t limit;
    } cases[] = {
        {"missing", dir.File("missing.T36_SDBK"), ZEM_SD_BACKUP_ENTRY_LIMIT},
        {"no archive", notZip, ZEM_SD_BACKUP_ENTRY_LIMIT},
        {"cut short", cut, ZEM_SD_BACKUP_ENTRY_LIMIT},
        // An entry is never read past the limit, whatever its header claims.
        {"larger than the limit", good, 4999},
    };
    for (const Case& c : cases)
    {
        std::vector<zemSDBackupEntry> entries{{"KEPT", Bytes("x")}};
        wxString why;
        EXPECT_FALSE(zemReadSDBackup(c.path, entries, why, c.limit)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        // Asserted rather than expected, because the next line reads entries[0].
        ASSERT_EQ(1u, entries.size()) << c.name;
        EXPECT_EQ("KEPT", entries[0].name);
    }
    // A limit equal to the entry's size is enough. This also shows that the 4999 case failed on
    // its limit and not on the archive.
    std::vector<zemSDBackupEntry> entries;
    wxString why;
    EXPECT_TRUE(zemReadSDBackup(good, entries, why, 5000));
}

// Regression: every entry could inflate to some 2 GiB, so a few megabytes of
// archive asked for many gigabytes, and names no reader takes were kept too.
TEST(zemSDBackupFile, EntriesHoldOnlyWhatTheirKindHoldsOnACard)
{
    zemTempDir dir;
    auto sized = [](size_t n) { return std::vector<uint8_t>(n, 0x33); };
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, size_t>> entries;
        // Bounds the sum of the card entries, not just one of them. LOG0 and RWBUF1 make 12000
        // against 10000, so the second is refused; LOG0 and POWER make exactly 10000 and are read.
        // TRANSLATION's 9000 bytes stay out of both sums, or LOG0 would already have gone over.
        size_t limit;
        const char* refused; // the entry the error names; null: read
        // Names in archive order. Entries that are passed over are missing here without failing
        // the read: LOG60 lies one past LOG59, RWBUF40 is the first buffer past RWBUF39, and LOG07
        // has a leading zero.
        std::vector<std::string> loaded;
    } cases[] = {
        {"each kind at its size",
         {{"FW_VERSION", 5},
          {"LOG3MODULE", 221},
          {"RWBUF39RAWMODULE", 116},
          {"ALARM_DETAILS", 404780},
          {"LOG59", 70000}},
         ZEM_SD_BACKUP_ENTRY_LIMIT,
         nullptr,
         {"FW_VERSION", "LOG3MODULE", "RWBUF39RAWMODULE", "ALARM_DETAILS", "LOG59"}},
        {"the alarm-detail area and a byte",
         {{"AUDIT", 10}, {"ALARM_DETAILS", 404781}},
         ZEM_SD_BACKUP_ENTRY_LIMIT,
         "ALARM_DETAILS",
         {}},
        {"a log definition and a byte", {{"LOG3MODULE", 222}}, ZEM_SD_BACKUP_ENTRY_LIMIT, "LOG3MODULE", {}},
        {"a raw buffer descriptor and a byte",
         {{"RWBUF0RAWMODULE", 117}},
         ZEM_SD_BACKUP_ENTRY_LIMIT,
         "RWBUF0RAWMODULE",
         {}},
        {"names no reader takes are passed over",
         {{"JUNK", 300000}, {"LOG60", 10}, {"LOG07", 10}, {"RWBUF40", 10}, {"AUDIT", 10}},
         ZEM_SD_BACKUP_ENTRY_LIMIT,
         nullptr,
         {"AUDIT"}},
        // The card's entries share the card; the setup blocks are no card bytes.
        {"card entries past the card's size",
         {{"TRANSLATION", 9000}, {"LOG0", 6000}, {"RWBUF1", 6000}},
         10000,
         "RWBUF1",
         {}},
        {"card entries within it",
         {{"TRANSLATION", 9000}, {"LOG0", 6000}, {"POWER", 4000}},
         10000,
         nullptr,
         {"TRANSLATION", "LOG0", "POWER"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<uint8_t>> bytes;
        std::vector<zemSDBackupPart> parts;
        // Fills all the buffers before the next loop takes pointers to them, so growth of the
        // outer vector cannot disturb a pointer already stored in a part.
        for (const auto& e : c.entries)
            bytes.push_back(sized(e.second));
        for (size_t i = 0; i < c.entries.size(); ++i)
            parts.push_back({c.entries[i].first, bytes[i].data(), bytes[i].size()});
        const wxString path = dir.File("b.T36_SDBK");
        ASSERT_TRUE(zemWriteSDBackup(path, parts));
        std::vector<zemSDBackupEntry> entries{{"KEPT", Bytes("x")}};
        wxString why;
        const bool read = zemReadSDBackup(path, entries, why, c.limit);
        if (c.refused)
        {
            EXPECT_FALSE(read);
            // The trailing space closes the name, so a message about RWBUF10 would not pass for
            // RWBUF1.
            EXPECT_NE(wxNOT_FOUND, why.Find(wxString("entry ") + c.refused + " ")) << why;
            ASSERT_EQ(1u, entries.size());
            EXPECT_EQ("KEPT", entries[0].name);
            continue;
        }
        ASSERT_TRUE(read) << why;
        EXPECT_EQ(c.loaded, Names(entries));
    }
}

// Regression: entries listed twice and directory records over one local entry
// were all inflated and kept, an entry was inflated far past the size its
// directory claims, and a claimed count was believed: a 67 KB archive held
// 1.57 GB. Now a name is read once, shared bytes and impossible claims are
// refused before anything is reserved, and what is held stays within the
// budget for the bytes read (the archive and its entries inflated once).
TEST(zemSDBackupFile, HostileArchives_AreReadOnceOrRefusedWithinTheBudget)
{
    ZEM_REQUIRE_ALLOCATION_WATCH();
    zemTempDir dir;
    const size_t big = size_t(4) << 20;
    // Repeated 4096 times by the crafted entries, this makes 4 MiB of zeros, which deflate to a
    // few kilobytes: a small archive with a large content.
    const std::vector<uint8_t> kibOfZeros(1024, 0);
    std::vector<uint8_t> noise(1000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 >> 3 ^ i);
    // The full size of a log definition; the table in the test before refuses 222 bytes.
    std::vector<uint8_t> definition(221, 0x11);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> archive;
        // Sets the memory budget together with the archive's length. It is 0 where the reader must
        // refuse before inflating, and 1000 for the entry that inflates past its claim, although
        // that entry really holds 4 MiB.
        uint64_t inflated;   // what the archive holds, each entry once
        const char* refusal; // a piece of the message; null: read
        std::vector<std::string> loaded;
    };
    std::vector<Case> cases;
    {
        // Add stores the local entry once and List adds a directory record pointing at it. AUDIT,
        // POWER and LOG0 to LOG21 make 24 records with different names, so passing over repeated
        // names cannot help here; inflating each would take 96 MiB.
        zemZipCraft zip;
        const zemZipCraft::Local one = zip.Add("AUDIT", kibOfZeros, big / 1024);
        zip.List("AUDIT", one);
        zip.List("POWER", one);
        for (int i = 0; i < 22; ++i)
            zip.List("LOG" + std::to_string(i), one);
        cases.push_back(
            {"24 directory records over one local entry", zip.Finish(), big, "shares its bytes with entry", {}});
    }
    {
        // Here the name repeats too, so records 2 to 40 are passed over before their shared bytes
        // can count as an error, and the archive reads as one entry.
        zemZipCraft zip;
        const zemZipCraft::Local one = zip.Add("AUDIT", kibOfZeros, big / 1024);
        for (int i = 0; i < 40; ++i)
            zip.List("AUDIT", one);
        cases.push_back({"one name listed 40 times over one entry", zip.Finish(), big, nullptr, {"AUDIT"}});
    }
    {
        zemZipCraft zip;
        const zemZipCraft::Local one = zip.Add("LOG0MODULE", definition);
        // Keeping each record's definition would take 30000 * 221 bytes, some 6.6 MB. The budget
        // allows for 221 inflated bytes beside the archive, which is mostly directory.
        for (int i = 0; i < 30000; ++i)
            zip.List("LOG0MODULE", one);
        cases.push_back({"30,000 records of one definition", zip.Finish(), 221, nullptr, {"LOG0MODULE"}});
    }
    {
        zemZipCraft zip;
        // The third argument of List replaces the size in the directory record: 1000 claimed, 4
        // MiB present. Inflating has to stop near the claim to stay within the budget.
        zip.List("AUDIT", zip.Add("AUDIT", kibOfZeros, big / 1024), 1000);
        cases.push_back({"an entry that inflates past its claim",
                         zip.Finish(),
                         1000,
                         "entry AUDIT is damaged: its size differs from the 1000 bytes its directory claims",
                         {}});
    }
    {
        zemZipCraft zip;
        zip.List("POWER", zip.Add("POWER", noise), 1500);
        cases.push_back({"an entry that inflates short of its claim",
                         zip.Finish(),
                         1500,
                         "entry POWER is damaged: its size differs from the 1500 bytes its directory claims",
                         {}});
    }
    {
        // Used to reserve the whole claim before inflating: 64 KiB made 67 MB.
        std::vector<uint8_t> packedNoise(64 << 10);
        // The multiplication wraps at 32 bits, and the top byte is taken because the low bits of
        // such a generator repeat quickly. The result hardly deflates, so the packed length stays
        // near 65536.
        uint32_t state = 1;
        for (uint8_t& b : packedNoise)
            b = uint8_t((state = state * 1103515245u + 12345u) >> 24);
        zemZipCraft zip;
        const zemZipCraft::Local local = zip.Add("AUDIT", packedNoise);
        // Deflate expands at most about 1032 times, so this claim just passes as possible. With
        // some 65536 packed bytes it comes to about 67.6 million, still within 32 bits.
        const uint32_t claim = local.packed * 1032;
        zip.List("AUDIT", local, claim);
        // The expected text stops before the number, since the claim depends on the packed length.
        cases.push_back({"a claim its bytes could hold, far past what they inflate to",
                         zip.Finish(),
                         packedNoise.size(),
                         "entry AUDIT is damaged: its size differs from the",
                         {}});
    }
    {
        zemZipCraft zip;
        // About 1000 packed bytes can yield roughly 1 MB at most, so a claim of 2147483647 can be
        // refused from the directory alone.
        zip.List("AUDIT", zip.Add("AUDIT", noise), 0x7FFFFFFF);
        cases.push_back(
            {"a claim no deflated bytes of that length can hold", zip.Finish(), 0, "entry AUDIT is damaged: its", {}});
    }
    {
        zemZipCraft zip;
        zip.List("AUDIT", zip.Add("AUDIT", noise));
        // One record is listed but 65534 are claimed. 0xFFFF is avoided because in a plain ZIP end
        // record it points to the 64-bit record instead.
        cases.push_back({"a directory count at its field's maximum",
                         zip.Finish(0xFFFE),
                         0,
                         "its directory claims more than the file holds",
                         {}});
    }

    {
        zemZipCraft zip;
        zip.List("AUDIT", zip.Add("AUDIT", noise));
        zip.List("POWER", zip.Add("POWER", noise));
        cases.push_back(
            {"a directory behind a 64-bit end record", zip.Finish(-1, true), 2000, nullptr, {"AUDIT", "POWER"}});
        // Finishes the same builder a second time with another count. Multiplying this count by
        // the size of a directory record would overflow 64 bits, so the refusal must not rest on
        // such a product.
        cases.push_back({"a 64-bit directory count at its field's maximum",
                         zip.Finish(INT64_MAX, true),
                         0,
                         "its directory claims more than the file holds",
                         {}});
    }

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxString path = dir.File("hostile.T36_SDBK");
        zemWriteBytes(path, c.archive);
        std::vector<zemSDBackupEntry> entries{{"KEPT", Bytes("x")}};
        wxString why;
        bool read = false;
        // Runs the read inside the measurement; its result comes out through the captured
        // variable, since Peak returns the byte count.
        const size_t peak =
            zemAllocationWatch::Peak([&] { read = zemReadSDBackup(path, entries, why, ZEM_SD_BACKUP_ENTRY_LIMIT); });
        EXPECT_LE(peak, zemAllocationWatch::Budget(c.archive.size() + c.inflated));
        if (c.refusal)
        {
            EXPECT_FALSE(read);
            EXPECT_NE(wxNOT_FOUND, why.Find(c.refusal)) << why;
            EXPECT_LE(why.length(), 120u) << "the message quotes no more than the entry's name";
            // One condition with &&, so entries[0] is not touched when the vector is empty.
            EXPECT_TRUE(entries.size() == 1 && entries[0].name == "KEPT") << "what was held stays";
            continue;
        }
        EXPECT_TRUE(read) << why;
        EXPECT_EQ(c.loaded, Names(entries));
    }
}

// The write asks before each part and once more before its rename: wherever
// it is told to stop, the file of that name stays as it was and no temporary
// file is left; only a write that goes on to the rename replaces it.
TEST(zemSDBackupFile, Write_StoppedBeforeTheRenameLeavesTheFileAsItWas)
{
    const std::vector<uint8_t> a = Bytes("first"), b = Bytes("second"), old = Bytes("old");
    // Two parts give three questions: 0 and 1 before the parts, 2 before the rename.
    const std::vector<zemSDBackupPart> parts = {{"FW_VERSION", a.data(), a.size()}, {"AUDIT", b.data(), b.size()}};
    // The question (counted from 0, the last one before the rename) whose answer is no; -1: none.
    for (const int stopAt : {0, 1, 2, -1})
        for (const bool oldFile : {false, true})
        {
            SCOPED_TRACE(std::to_string(stopAt) + (oldFile ? ", an old file there" : ", no file there"));
            // A new directory for each combination, so the file count below starts from none or
            // from the old file alone.
            zemTempDir dir;
            const wxString path = dir.File("b.T36_SDBK");
            if (oldFile)
                zemWriteBytes(path, old);
            int asked = 0;
            bool renameAsked = false;
            const bool written = zemWriteSDBackup(path, parts, [&](bool beforeRename) {
                renameAsked = renameAsked || beforeRename;
                // Compares the number of this question, then counts it. With stopAt 1, question 0
                // is answered yes and question 1 no; -1 matches none.
                return asked++ != stopAt;
            });
            EXPECT_EQ(stopAt < 0, written);
            // With stopAt 0 or 1 this also shows that the write does not go on to the rename's
            // question after a no.
            EXPECT_EQ(stopAt < 0 || stopAt == 2, renameAsked) << "the last question is the rename's";
            wxArrayString files;
            // wxDIR_HIDDEN brings in a temporary file even if its name makes it hidden.
            wxDir::GetAllFiles(dir.Path(), &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
            EXPECT_EQ(written || oldFile ? 1u : 0u, files.size()) << "no temporary file is left";
            if (written)
            {
                std::vector<zemSDBackupEntry> entries;
                wxString why;
                ASSERT_TRUE(zemReadSDBackup(path, entries, why)) << why;
                // The extra parentheses keep the macro from splitting its arguments at the comma
                // inside the braces.
                EXPECT_EQ((std::vector<std::string>{"FW_VERSION", "AUDIT"}), Names(entries));
            }
            else if (oldFile)
                EXPECT_EQ(old, zemReadBytes(path));
        }
}
