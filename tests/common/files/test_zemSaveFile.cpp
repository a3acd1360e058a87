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

// Where a picked name is written, for every shape of link: the link's name
// resolved step by step from its folder, the save going to that file and
// the link staying; a chain that never ends leads nowhere.
TEST(zemSaveFile, APickedNameIsWrittenWhereItsLinksLead)
{
    zemTempDir dir;
    const wxString d = dir.Path();
    ASSERT_TRUE(wxMkdir(d + "/real") && wxMkdir(d + "/real/inner"));
    const auto link = [](const wxString& to, const wxString& at) { ASSERT_EQ(0, ::symlink(to.fn_str(), at.fn_str())); };
    link(d + "/real/a.txt", d + "/absolute");
    link("real/a.txt", d + "/relative");
    link("inner/../b.txt", d + "/real/up"); // relative to the link's own folder
    link(d + "/relative", d + "/chain");
    link("real/missing.txt", d + "/dangling");
    link(d + "/loop2", d + "/loop1");
    link(d + "/loop1", d + "/loop2");
    link("real", d + "/folder");
    for (int i = 0; i < 41; ++i)
        link(d + wxString::Format("/long%d", i + 1), d + wxString::Format("/long%d", i));
    link(d + "/real/c.txt", d + "/long41");
    const struct
    {
        const char* picked;
        const char* target; // null: leads nowhere
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"absolute", "real/a.txt"},
        {"relative", "real/a.txt"},
        {"real/up", "real/inner/../b.txt"},
        {"chain", "real/a.txt"},
        {"dangling", "real/missing.txt"},
        {"folder/a.txt", "folder/a.txt"}, // a link among the folders is the system's to follow
        {"long2", "real/c.txt"},          // 40 links, as many as the system follows
        {"long1", nullptr},
        {"loop1", nullptr},
    };
    for (const auto& c : cases)
    {
        wxString target = "left over";
        EXPECT_EQ(c.target != nullptr, zemSaveTargetOf(d + "/" + c.picked, target)) << c.picked;
        EXPECT_EQ(c.target ? d + "/" + c.target : wxString(), target) << c.picked;
    }

    // The save over the target leaves the link a link.
    wxString target;
    ASSERT_TRUE(zemSaveTargetOf(d + "/chain", target));
    ASSERT_TRUE(zemSaveBytes(target, "new", 3));
    EXPECT_EQ((std::vector<unsigned char>{'n', 'e', 'w'}), zemReadBytes(d + "/chain"));
    char held[256];
    EXPECT_EQ(ssize_t(strlen("real/a.txt")), ::readlink((d + "/relative").fn_str(), held, sizeof held));
}
