#include <gtest/gtest.h>

#include "sdcard/zemSDBackupFile.h"
#include "zemTestSupport.h"

namespace
{
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace

TEST(zemSDBackupFile, RoundTrip_KeepsArchiveOrderAndTheFirstOfANameCounts)
{
    zemTempDir dir;
    const std::vector<uint8_t> a = Bytes("first"), b = Bytes("second"), empty;
    std::vector<uint8_t> big(300000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 >> 3);
    ASSERT_TRUE(zemWriteSDBackup(dir.File("b.T36_SDBK"), {{"TRANSLATION", a.data(), a.size()},
                                                          {"AUDIT", empty.data(), 0},
                                                          {"TRANSLATION", b.data(), b.size()},
                                                          {"LOG0", big.data(), big.size()}}));
    std::vector<zemSDBackupEntry> entries;
    wxString why;
    ASSERT_TRUE(zemReadSDBackup(dir.File("b.T36_SDBK"), entries, why)) << why;
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ("AUDIT", entries[1].name);
    EXPECT_TRUE(entries[1].data.empty());
    EXPECT_EQ(big, entries[3].data);
    ASSERT_NE(nullptr, zemFindBackupEntry(entries, "TRANSLATION"));
    EXPECT_EQ(a, zemFindBackupEntry(entries, "TRANSLATION")->data);
    EXPECT_EQ(nullptr, zemFindBackupEntry(entries, "translation")) << "names match exactly";
}

TEST(zemSDBackupFile, BadArchives_LeaveTheLoadedEntriesAsTheyWere)
{
    zemTempDir dir;
    std::vector<uint8_t> data(5000, 0x5A);
    const wxString good = dir.File("good.T36_SDBK");
    ASSERT_TRUE(zemWriteSDBackup(good, {{"RWBUF0", data.data(), data.size()}}));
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
        ASSERT_EQ(1u, entries.size()) << c.name;
        EXPECT_EQ("KEPT", entries[0].name);
    }
    std::vector<zemSDBackupEntry> entries;
    wxString why;
    EXPECT_TRUE(zemReadSDBackup(good, entries, why, 5000));
}
