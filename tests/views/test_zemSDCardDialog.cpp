#include <gtest/gtest.h>

#include "host/zemWin32Drive.h"
#include "views/zemSDCardDialog.h"
#include "zemCardFixture.h"
#include "zemTestSupport.h"
#include "zemZipFixture.h"

namespace
{
// Lists and probes the fake readers as the dialog does.
struct Probed
{
    std::vector<zemSDCardEntry> entries;
    std::vector<wxString> refused;
    wxArrayString rows;
};

Probed Probe()
{
    Probed probed;
    std::vector<zemWin32Drive*> drives = zemWin32Drive::GetRemovableDrives();
    probed.entries = zemProbeCards(drives, probed.refused);
    for (zemWin32Drive* drive : drives)
        EXPECT_FALSE(drive->IsOpen()) << "probing closes every drive";
    zemReleaseDrives(drives);
    probed.rows = zemCardListRows(probed.entries, probed.refused);
    return probed;
}

std::vector<wxString> Rows(const wxArrayString& rows)
{
    return std::vector<wxString>(rows.begin(), rows.end());
}
} // namespace

TEST(zemSDCardDialog, CardsThatGiveTheirFirstBytesAreListedWithVersionAndSize)
{
    zemTempDir dir;
    zemCardReaders readers(dir);
    readers.AddMissing("sdb"); // listed by the system, but its device cannot be opened
    const wxString card = readers.AddSparse("sdc", {0x03, 0x02, 0x00, 0x01}, 1887436800ull);
    readers.Add("sdd", {0x09, 0x00, 0x00}); // shorter than a sector: its first bytes cannot be read
    const Probed probed = Probe();
    ASSERT_EQ(3u, probed.entries.size());
    const zemSDCardEntry& listed = probed.entries[1];
    EXPECT_EQ(card, listed.rootPath);
    EXPECT_EQ(0, listed.row);
    EXPECT_TRUE(listed.readable);
    EXPECT_EQ(0x03020001u, listed.firmware);
    EXPECT_EQ("3.2.x.x", listed.versionText);
    EXPECT_EQ("(1800MB)", listed.sizeText);
    for (size_t i : {0u, 2u})
    {
        EXPECT_EQ(readers.Device(i == 0 ? "sdb" : "sdd"), probed.entries[i].rootPath);
        EXPECT_EQ(-1, probed.entries[i].row);
        EXPECT_FALSE(probed.entries[i].readable);
        EXPECT_EQ("(0MB)", probed.entries[i].sizeText);
        EXPECT_EQ(0u, probed.entries[i].firmware);
    }
    EXPECT_EQ((std::vector<wxString>{card + " ..T36 SD Card.. FW:3.2.x.x  Size:(1800MB)"}), Rows(probed.rows));
    EXPECT_TRUE(probed.refused.empty());
}

TEST(zemSDCardDialog, WithoutAReadableCardTheListSaysSoOrNamesTheRefusedOnes)
{
    zemTempDir dir;
    zemCardReaders readers(dir);
    EXPECT_EQ((std::vector<wxString>{"No compatible cards found."}), Rows(Probe().rows));
    readers.AddMissing("sdb");
    EXPECT_EQ((std::vector<wxString>{"No compatible cards found."}), Rows(Probe().rows));
    if (!readers.AddRefused("sdc"))
        GTEST_SKIP() << "no file here that this user may not read";
    // Regression: a card the user may not read was only "No compatible cards found.".
    const Probed probed = Probe();
    EXPECT_EQ((std::vector<wxString>{readers.Device("sdc")}), probed.refused);
    EXPECT_EQ((std::vector<wxString>{readers.Device("sdc") + ": access denied"}), Rows(probed.rows));
    EXPECT_EQ(-1, probed.entries[1].row);
}

TEST(zemSDCardDialog, BackupFilesAreDescribedByTheirVersionEntry)
{
    zemTempDir dir;
    const std::string version = {'\x00', '\x00', '\x09', '\x00'};
    zemWriteZip(dir.File("ref.T36_SDBK"), {{"LOGS", "x"}, {"FW_VERSION", version + '\x01'}});
    zemWriteZip(dir.File("plain.T36_SDBK"), {{"FW_VERSION", std::string("\x03\x00\x09\x00\x00", 5)}});
    zemWriteZip(dir.File("short.T36_SDBK"), {{"FW_VERSION", version}});
    zemWriteZip(dir.File("none.T36_SDBK"), {{"LOGS", "x"}});
    zemWriteZip(dir.File("empty.T36_SDBK"), {});
    zemWriteBytes(dir.File("notes.txt"), {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p', '\n'});
    // A local entry header (signature 50 4B 03 04) cut off after 10 of its 30 bytes.
    zemWriteBytes(dir.File("cut.T36_SDBK"), {0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00});
    const wxString select = "Select a reference config file to access all the data in the file.";
    const wxString noVersion = "Error, failed to read file info: the file holds no firmware version.";
    const wxString damaged = "Error, failed to read file info: the file is damaged.";
    struct Case
    {
        const char* file;
        wxString first, second;
        bool usable;
    } const cases[] = {
        {"", "No backup file selected.", "", false},
        {"missing.T36_SDBK", "Error, failed to open SD backup file.", "", false},
        {"ref.T36_SDBK", "V0.9.0.0 - Reference config data found in backup file.", "", true},
        {"plain.T36_SDBK", "V0.9.0.3 - Reference data NOT found.", select, true},
        // Regression: an entry without its flag byte was read past its end.
        {"short.T36_SDBK", damaged, "", false},
        {"cut.T36_SDBK", damaged, "", false},
        {"none.T36_SDBK", noVersion, "", false},
        {"empty.T36_SDBK", noVersion, "", false},
        // Regression: a text file chosen as the backup was said to lack the
        // file info, and then that it could not be opened.
        {"notes.txt", "Error, the file is not an SD backup file.", "", false},
    };
    for (const Case& c : cases)
    {
        const zemBackupInfo info = zemDescribeBackup(*c.file ? dir.File(c.file) : wxString());
        EXPECT_EQ(c.first, info.first) << c.file;
        EXPECT_EQ(c.second, info.second) << c.file;
        EXPECT_EQ(c.usable, info.usable) << c.file;
    }
}

TEST(zemSDCardDialog, LongPathsShowTheirTailBehindDots)
{
    // Ten pixels a character, a field of 100 pixels.
    const auto measure = [](const wxString& text) { return (int)text.length() * 10; };
    struct Case
    {
        wxString path, shown;
    } const cases[] = {
        {"/a/b/c.t36", "/a/b/c.t36"},                            // fits
        {"/home/user/cards/2026/backup1.T36_SDBK", "...6_SDBK"}, // the first tail that fits, less four
        {"/home/user/x.t36", "/home/user/x.t36"},                // would be cut below 10 characters
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, zemFitPath(c.path, 100, measure)) << c.path;
}
