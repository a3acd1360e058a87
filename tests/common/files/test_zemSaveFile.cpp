#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/dir.h>

#include "common/files/zemSaveFile.h"
#include "zemTestSupport.h"

namespace
{
mode_t ModeOf(const wxString& path)
{
    struct stat st;
    return ::lstat(path.fn_str(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

size_t FilesIn(const wxString& dir)
{
    wxArrayString found;
    return wxDir::GetAllFiles(dir, &found, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
}
} // namespace

TEST(zemSaveFile, TheTemporaryFileIsPrivateFromTheStart)
{
    // Regression: users.lst was first written with the umask's mode and only then made 0600.
    zemTempDir dir;
    const mode_t old = ::umask(0);
    wxString temp;
    FILE* stream = zemOpenSaveFile(dir.File("list"), &temp);
    ::umask(old);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(0600u, ModeOf(temp));
    EXPECT_TRUE(temp.StartsWith(dir.File("list.")));
    zemAbandonSaveFile(stream, temp);
    EXPECT_EQ(0u, FilesIn(dir.Path()));
}

TEST(zemSaveFile, TheSavedFileGetsItsFinalMode)
{
    zemTempDir dir;
    const mode_t mask = ::umask(022);
    struct Case
    {
        int existing; // -1: no file yet
        bool ownerOnly;
        mode_t expected;
    } const cases[] = {
        {-1, false, 0644},   // a new file: the usual mode
        {0640, false, 0640}, // the replaced file's mode
        {0644, true, 0600},  // private whatever was there
        {-1, true, 0600},
    };
    for (const Case& c : cases)
    {
        const wxString path = dir.File("f");
        ::unlink(path.fn_str());
        if (c.existing >= 0)
        {
            zemWriteBytes(path, {9});
            ::chmod(path.fn_str(), (mode_t)c.existing);
        }
        ASSERT_TRUE(zemSaveBytes(path, "abc", 3, c.ownerOnly));
        EXPECT_EQ(c.expected, ModeOf(path)) << c.existing << " " << c.ownerOnly;
        EXPECT_EQ((std::vector<unsigned char>{'a', 'b', 'c'}), zemReadBytes(path));
        EXPECT_EQ(1u, FilesIn(dir.Path()));
    }
    ::umask(mask);
}

TEST(zemSaveFile, AFailedSaveLeavesTheOldFileAndNoTemporary)
{
    zemTempDir dir;
    const wxString path = dir.File("keep");
    zemWriteBytes(path, {1, 2});
    // The destination is a folder: the rename fails.
    ASSERT_EQ(0, ::mkdir(dir.File("folder").fn_str(), 0700));
    EXPECT_FALSE(zemSaveBytes(dir.File("folder"), "x", 1));
    EXPECT_FALSE(zemSaveBytes(dir.Path() + "/missing/f", "x", 1));
    EXPECT_EQ((std::vector<unsigned char>{1, 2}), zemReadBytes(path));
    EXPECT_EQ(1u, FilesIn(dir.Path()));
}
