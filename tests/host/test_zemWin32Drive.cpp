#include <gtest/gtest.h>
#include <wx/filename.h>

#include "host/zemWin32Drive.h"
#include "zemTestSupport.h"

namespace
{
// A block-device folder of sysfs: removable flag, size in 512-byte sectors
// and, when given, the logical sector size.
void AddDisk(const wxString& sys, const wxString& name, const char* removable, const char* sectors,
             const char* sectorSize = nullptr)
{
    wxFileName::Mkdir(sys + "/" + name + "/queue", 0700, wxPATH_MKDIR_FULL);
    auto text = [](const char* s) { return std::vector<unsigned char>(s, s + strlen(s)); };
    zemWriteBytes(sys + "/" + name + "/removable", text(removable));
    zemWriteBytes(sys + "/" + name + "/size", text(sectors));
    if (sectorSize)
        zemWriteBytes(sys + "/" + name + "/queue/logical_block_size", text(sectorSize));
}

struct Roots
{
    Roots(const wxString& sys, const wxString& dev) { zemWin32Drive::SetRootsForTests(sys, dev); }
    ~Roots() { zemWin32Drive::SetRootsForTests(wxString(), wxString()); }
};
} // namespace

TEST(zemDrive, OnlyRemovableCardDisksWithAMediumAreListed)
{
    zemTempDir dir;
    const wxString sys = dir.Path() + "/sys";
    AddDisk(sys, "sda", "0\n", "1000\n");         // fixed disk
    AddDisk(sys, "sdc", "1\n", "64\n", "4096\n"); // card reader with a card
    AddDisk(sys, "sdb", "1\n", "0\n");            // card reader without a card
    AddDisk(sys, "mmcblk0", "1\n", "16\n");
    AddDisk(sys, "loop0", "1\n", "16\n"); // not a card disk
    AddDisk(sys, "sr0", "1\n", "16\n");
    AddDisk(sys, "sdaa", "1\n", "16\n");    // the 27th disk comes after sdc
    AddDisk(sys, "mmcblk1", "0\n", "16\n"); // an SD card in a built-in reader reports itself fixed
    AddDisk(sys, "mmcblk2", "0\n", "16\n"); // soldered eMMC: the system's own disk
    AddDisk(sys, "mmcblk1boot0", "0\n", "16\n");
    for (const char* disk : {"mmcblk1", "mmcblk2"})
        wxFileName::Mkdir(sys + "/" + disk + "/device", 0700, wxPATH_MKDIR_FULL);
    zemWriteBytes(sys + "/mmcblk1/device/type", {'S', 'D', '\n'});
    zemWriteBytes(sys + "/mmcblk2/device/type", {'M', 'M', 'C', '\n'});
    Roots roots(sys, "/nowhere");
    std::vector<zemWin32Drive*> drives = zemWin32Drive::GetRemovableDrives();
    std::vector<wxString> names;
    for (zemWin32Drive* d : drives)
        names.push_back(d->GetName());
    EXPECT_EQ((std::vector<wxString>{"/nowhere/sdc", "/nowhere/sdaa", "/nowhere/mmcblk0", "/nowhere/mmcblk1"}), names);
    ASSERT_EQ(4u, drives.size());
    EXPECT_EQ(4096u, drives[0]->GetSectorSize());
    EXPECT_EQ(512u, drives[2]->GetSectorSize()); // no sector size given
    EXPECT_EQ(0u, drives[0]->GetSize());         // never opened
    EXPECT_FALSE(drives[0]->Open());
    EXPECT_FALSE(drives[0]->WasRefused());
    EXPECT_TRUE(drives[0]->GetLastError().StartsWith("/nowhere/sdc: ")) << drives[0]->GetLastError();
    zemReleaseDrives(drives);
    EXPECT_TRUE(drives.empty());

    Roots none(dir.Path() + "/missing", dir.Path());
    EXPECT_TRUE(zemWin32Drive::GetRemovableDrives().empty());
}

TEST(zemDrive, ReadsCopyExactlyTheRequestedBytesOfWholeSectors)
{
    zemTempDir dir;
    std::vector<unsigned char> image(1024);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (unsigned char)(i * 7);
    zemWriteBytes(dir.File("card.img"), image);
    zemWin32Drive drive(dir.File("card.img"), 0);
    unsigned char buffer[601] = {};
    EXPECT_FALSE(drive.Read(0, 4, buffer)); // not open yet
    ASSERT_TRUE(drive.Open());
    EXPECT_EQ(1024u, drive.GetSize());
    EXPECT_EQ(512u, drive.GetSectorSize());
    struct Case
    {
        uint32_t offset, count;
        bool ok;
    } const cases[] = {
        {4, 4, true},
        {0, 0, true},
        {0, 16, true},
        {510, 4, true}, // across a sector boundary
        {1008, 16, true},
        {0, 600, true},
        {1009, 16, false}, // past the end
        {1024, 0, true},
        {1025, 0, false},        // an unaligned empty read still reads its sector
        {4, 0xFFFFFFFFu, false}, // lead + count would wrap in 32 bits
        {0xFFFFFFFCu, 16, false},
    };
    for (const Case& c : cases)
    {
        memset(buffer, 0xEE, sizeof buffer);
        // A failing read must not touch the buffer, however large its count.
        EXPECT_EQ(c.ok, drive.Read(c.offset, c.count, buffer)) << c.offset << "+" << c.count;
        if (c.ok)
        {
            EXPECT_EQ(0, memcmp(buffer, image.data() + c.offset, c.count)) << c.offset << "+" << c.count;
            EXPECT_EQ(0xEE, buffer[c.count]) << "nothing written beyond the count";
        }
    }
    EXPECT_FALSE(drive.Write(0, 4, buffer));
    EXPECT_TRUE(drive.Close());
    EXPECT_FALSE(drive.IsOpen());
    EXPECT_FALSE(drive.Read(0, 4, buffer));
    EXPECT_TRUE(drive.Close()); // harmless twice
}

TEST(zemDrive, AUserWhoMayNotReadTheDeviceIsToldHowToGetAccess)
{
    zemTempDir dir;
    if (!zemMakeUnreadableFile(dir.File("card.img")))
        GTEST_SKIP() << "no file here that this user may not read";
    zemWin32Drive drive(dir.File("card.img"), 0);
    EXPECT_FALSE(drive.Open());
    EXPECT_TRUE(drive.WasRefused());
    EXPECT_EQ("This user may not read " + dir.File("card.img") +
                  ". To read SD cards, join the group \"disk\" (and log in again) or run the program as administrator.",
              drive.GetLastError());
}
