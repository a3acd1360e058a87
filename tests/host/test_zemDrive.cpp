/*
 * Checks the listing of removable card disks and the limits of reads without real hardware: a
 * temporary folder plays the sysfs tree and an ordinary file plays the card. AddDisk writes the
 * attribute files of one disk, and Roots points the drive code at such a tree for as long as it is
 * in scope. The drives found are handed back through zemReleaseDrives; the read test has to open
 * its drive before any read succeeds.
 */
#include <gtest/gtest.h>
#include <wx/filename.h>

#include "host/zemDrive.h"
#include "zemTestSupport.h"

namespace
{
// A block-device folder of sysfs: removable flag, size in 512-byte sectors
// and, when given, the logical sector size.
void AddDisk(const wxString& sys, const wxString& name, const char* removable, const char* sectors,
             const char* sectorSize = nullptr)
{
    // Creating queue with all its parents also creates the disk's own folder, which the files
    // written next need.
    wxFileName::Mkdir(sys + "/" + name + "/queue", 0700, wxPATH_MKDIR_FULL);
    auto text = [](const char* s) { return std::vector<unsigned char>(s, s + strlen(s)); };
    zemWriteBytes(sys + "/" + name + "/removable", text(removable));
    zemWriteBytes(sys + "/" + name + "/size", text(sectors));
    if (sectorSize)
        zemWriteBytes(sys + "/" + name + "/queue/logical_block_size", text(sectorSize));
}

// The roots are static state of zemWin32Drive, so they are reset in a destructor, which also runs
// when an ASSERT leaves the test early.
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
    Roots roots(sys, "/nowhere");
    std::vector<zemDrive*> drives = zemWin32Drive::GetRemovableDrives();
    std::vector<wxString> names;
    for (zemDrive* d : drives)
        names.push_back(d->GetName());
    // The expected order is by name: mmcblk0 comes first although sdc was created before it.
    EXPECT_EQ((std::vector<wxString>{"mmcblk0", "sdc"}), names);
    ASSERT_EQ(2u, drives.size());
    EXPECT_EQ(512u, drives[0]->GetSectorSize()); // no sector size given
    EXPECT_EQ(4096u, drives[1]->GetSectorSize());
    EXPECT_EQ("/nowhere/sdc", static_cast<zemWin32Drive*>(drives[1])->GetDevicePath());
    EXPECT_FALSE(drives[1]->Open());
    EXPECT_TRUE(drives[1]->GetLastError().StartsWith("/nowhere/sdc: ")) << drives[1]->GetLastError();
    zemReleaseDrives(drives);
    EXPECT_TRUE(drives.empty());

    // Replaces the first override while that is still in scope. Both destructors set empty roots,
    // so the order in which they run does not matter.
    Roots none(dir.Path() + "/missing", dir.Path());
    EXPECT_TRUE(zemWin32Drive::GetRemovableDrives().empty());
}

TEST(zemDrive, ReadsStayInsideTheImage)
{
    zemTempDir dir;
    // Neighbouring bytes differ by 7 modulo 256, so a read from a slightly wrong offset shows up:
    // offset 0 starts with 0, offset 1008 with 144.
    std::vector<unsigned char> image(1024);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (unsigned char)(i * 7);
    zemWriteBytes(dir.File("card.img"), image);
    zemWin32Drive drive(dir.File("card.img"), "card", 0);
    unsigned char buffer[16] = {};
    EXPECT_FALSE(drive.Read(0, buffer, 4)); // not open yet
    ASSERT_TRUE(drive.Open());
    EXPECT_EQ(1024u, drive.GetSize());
    EXPECT_EQ(512u, drive.GetSectorSize());
    struct Case
    {
        uint64_t offset;
        uint32_t length;
        bool ok;
    } const cases[] = {
        {0, 16, true},   {1008, 16, true}, {1009, 16, false},
        {1024, 0, true}, {1025, 0, false}, {~0ull - 4, 16, false}, // an offset that wraps around
    };
    // The image has 1024 bytes: 1008 + 16 ends exactly there, while 1009 + 16 is one too many. A
    // read of no bytes may start at the end but not beyond it. In the last row offset plus length
    // wraps around to 11, which a check of the plain sum would accept.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.ok, drive.Read(c.offset, buffer, c.length)) << c.offset << "+" << c.length;
        // For the empty read at 1024 there is nothing to compare, and image[1024] would index past
        // the vector.
        if (c.ok && c.length)
        {
            EXPECT_EQ(0, memcmp(buffer, &image[c.offset], c.length));
        }
    }
    drive.Close();
    EXPECT_FALSE(drive.IsOpen());
    drive.Close(); // harmless twice
}
