/*
 * Checks how program paths are formed and how texts and pictures are found in ZIP archives. The
 * archive tests write small ZIP files into a temporary folder, register them and then ask for
 * entries, so the order of registration decides which archive answers. Registered archives and
 * cached bitmaps are shared by the whole process, so the fixture clears them before and after each
 * test. A counter of archive reads shows whether an answer came from the cache.
 */
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "host/zemConfigResources.h"
#include "zemTestSupport.h"
#include "zemZipFixture.h"

namespace
{
class ResourcesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        wxInitAllImageHandlers();
        // Archives left registered by another test could answer a lookup here; the text test, for
        // one, starts by expecting that nothing is registered.
        FreeResourceCaches();
    }
    void TearDown() override { FreeResourceCaches(); }

    zemTempDir dir;
};
} // namespace

TEST(zemResourcePaths, ReleaseDirectoryIsStrippedOnlyWhenLast)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"/opt/zem/Release/users.lst", "/opt/zem/users.lst"},
        {"/opt/zem/release/x/users.lst", "/opt/zem/release/x/users.lst"},
        {"/opt/zem/releases/users.lst", "/opt/zem/releases/users.lst"},
        {"/opt/RELEASE/zem/Release/a.zip", "/opt/RELEASE/zem/a.zip"},
    };
    // Only a folder named exactly Release directly before the file name goes. In the second row x
    // stands between the two, in the third the name has one letter more, and in the last the
    // earlier RELEASE stays while the later one is dropped.
    for (const Case& c : cases)
    {
        wxString name = c.in;
        StripReleaseDir(name);
        EXPECT_EQ(wxString(c.out), name);
    }
}

TEST(zemResourcePaths, ProgramDirectoryFollowsTheExecutable)
{
    zemSetProgramDirForTests("/opt/zem/Release");
    EXPECT_EQ("/opt/zem", GetProgramDir());
    EXPECT_EQ("/opt/zem/users.lst", GetResourcePath("users.lst"));
    // An empty string lifts the override. It has to happen inside the test, since the setting
    // outlives it and a plain TEST has no TearDown to restore it.
    zemSetProgramDirForTests(wxString());
    EXPECT_EQ(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(), GetProgramDir());
}

TEST_F(ResourcesTest, ReadZipEntryResults)
{
    const wxString zip = dir.File("a.zip");
    zemWriteZip(zip, {{"lua/script.lua", "print(1)"}, {"empty.txt", ""}});
    std::vector<unsigned char> bytes;
    EXPECT_EQ(ZEM_ZIP_FOUND, ReadZipEntry(zip, "lua/script.lua", bytes));
    EXPECT_EQ("print(1)", std::string(bytes.begin(), bytes.end()));
    // bytes still holds the eight characters of the script at this point, so finding it empty
    // afterwards proves that old content is replaced, and that an empty entry still counts as
    // found.
    EXPECT_EQ(ZEM_ZIP_FOUND, ReadZipEntry(zip, "empty.txt", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ZEM_ZIP_NO_ENTRY, ReadZipEntry(zip, "LUA/script.lua", bytes)); // case-sensitive
    EXPECT_EQ(ZEM_ZIP_NO_ARCHIVE, ReadZipEntry(dir.File("missing.zip"), "x", bytes));
}

TEST_F(ResourcesTest, TextsComeFromTheOwnArchiveThenTheLastRegistered)
{
    EXPECT_EQ("", ReadResourceText("t.txt", wxString())); // nothing registered yet
    const wxString first = dir.File("first.zip"), second = dir.File("second.zip"), own = dir.File("own.zip");
    zemWriteZip(first, {{"t.txt", "first"}, {"only_first.txt", "1"}});
    zemWriteZip(second, {{"t.txt", "second"}});
    zemWriteZip(own, {{"t.txt", "own"}});
    RegisterResourceZip(first);
    RegisterResourceZip(second);
    // Both archives hold t.txt, and the one registered last wins. An archive passed by the caller
    // goes before both, as the next check shows.
    EXPECT_EQ("second", ReadResourceText("t.txt", wxString()));
    EXPECT_EQ("own", ReadResourceText("t.txt", own));
    // second.zip has no such entry, so the search moves on to first.zip. The leading backslash
    // does not prevent the match.
    EXPECT_EQ("1", ReadResourceText("\\only_first.txt", wxString()));
    EXPECT_EQ("", ReadResourceText("none.txt", own));
}

TEST_F(ResourcesTest, BitmapsAreCachedByTheNameAsGiven)
{
    const wxString zip = dir.File("host.zip");
    zemWriteZip(zip, {{"png_24/normal/Help24.png", zemPngBytes(24, 24)}, {"bad.png", "not a picture"}});
    RegisterResourceZip(zip);

    // The counter may already include reads of earlier tests, so only differences from this value
    // are checked.
    const unsigned long before = zemResourceArchiveReads();
    wxBitmap* help = GetResourceBitmap("png_24/normal/Help24.png", wxString());
    ASSERT_TRUE(help->IsOk());
    EXPECT_EQ(24, help->GetWidth());
    EXPECT_EQ(help, GetResourceBitmap("png_24/normal/Help24.png", wxString()));
    EXPECT_EQ(before + 1, zemResourceArchiveReads());

    wxBitmap* back = GetResourceBitmap("png_24\\normal\\Help24.png", wxString());
    EXPECT_NE(help, back); // cached separately
    EXPECT_EQ(24, back->GetWidth());

    wxBitmap* missing = GetResourceBitmap("nothing.png", wxString());
    // A failed lookup gives a 1 by 1 bitmap instead of null, and an entry that is no picture ends
    // the same way below.
    EXPECT_EQ(1, missing->GetWidth());
    const unsigned long afterMiss = zemResourceArchiveReads();
    EXPECT_EQ(missing, GetResourceBitmap("nothing.png", wxString()));
    EXPECT_EQ(afterMiss, zemResourceArchiveReads()); // misses are cached too

    EXPECT_EQ(1, GetResourceBitmap("bad.png", wxString())->GetWidth());
}

TEST_F(ResourcesTest, FirstArchiveWithTheEntryDecidesEvenIfUndecodable)
{
    const wxString good = dir.File("good.zip"), bad = dir.File("bad.zip");
    zemWriteZip(good, {{"logo.png", zemPngBytes(8, 8)}});
    zemWriteZip(bad, {{"logo.png", "garbage"}});
    RegisterResourceZip(good);
    // Registered last, bad.zip is asked first. It has the entry, so the search stops there and
    // gives the 1 by 1 substitute, not the 8 by 8 picture of good.zip.
    RegisterResourceZip(bad);
    EXPECT_EQ(1, GetResourceBitmap("logo.png", wxString())->GetWidth());
}

TEST_F(ResourcesTest, DeletedArchiveLeavesTheListAtTheNextMiss)
{
    const wxString a = dir.File("a.zip"), b = dir.File("b.zip");
    zemWriteZip(a, {{"x.txt", "from a"}});
    zemWriteZip(b, {{"y.txt", "from b"}});
    RegisterResourceZip(a);
    RegisterResourceZip(b);
    wxRemoveFile(b);
    // This lookup is what takes b.zip off the list, so it has to run while the file is gone. Were
    // b.zip still listed later, it would be asked first and answer "b is back".
    EXPECT_EQ("from a", ReadResourceText("x.txt", wxString()));
    zemWriteZip(b, {{"x.txt", "b is back"}});
    // b was dropped when it could not be opened, so a still answers.
    EXPECT_EQ("from a", ReadResourceText("x.txt", wxString()));
}
