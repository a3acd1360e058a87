/*
 * Runs the plug-in loader over temporary program folders filled with copies of real test modules,
 * and checks which are loaded and which are refused. A test places modules, adjusts modes, groups
 * or links, and then loads; the order matters because the loader judges the files as they are at
 * that moment. Results come back as the loader's plug-in and refusal lists, and as the class names
 * that the plug-ins register through the recording services.
 */
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "host/zemPluginLoader.h"
#include "zemFakeMainCallback.h"
#include "zemTestPaths.h"
#include "zemTestSupport.h"

namespace
{
// Services that remember which unit types a plug-in registered.
class RecordingServices : public zemFakeMainCallback
{
public:
    // The log is borrowed, not owned: it belongs to the fixture and has to outlive this object.
    explicit RecordingServices(std::vector<wxString>* log) : m_log(log) {}
    zemUnitType* RegisterUnitType(wxString, wxString className, unsigned short) override
    {
        m_log->push_back(className);
        return nullptr;
    }

private:
    std::vector<wxString>* m_log;
};

class PluginLoaderTest : public testing::Test
{
protected:
    // The loader refuses folders that others or a foreign group can write to. An exact mode, which
    // chmod sets regardless of the umask, keeps the root itself from causing a refusal.
    void SetUp() override { ::chmod(dir.Path().fn_str(), 0700); }

    void Place(const wxString& module, const wxString& relative) { PlaceIn(dir.Path(), module, relative); }
    void PlaceIn(const wxString& root, const wxString& module, const wxString& relative)
    {
        const wxString target = root + "/" + relative;
        wxFileName::Mkdir(wxFileName(target).GetPath(), 0700, wxPATH_MKDIR_FULL);
        // A failed ASSERT leaves only this helper, not the calling test, and it compiles only in a
        // function returning void.
        ASSERT_TRUE(wxCopyFile(zemTestModuleDir() + "/" + module, target));
    }

    void Load(wxPluginEnumerator& loader) { LoadFrom(loader, dir.Path()); }
    void LoadFrom(wxPluginEnumerator& loader, const wxString& root)
    {
        loader.SetProgramDir(root);
        // Every services object gets the same vector, so registered collects the names from all
        // plug-ins of a test. The lambda holds the fixture's address; the loaders are locals of
        // the test bodies and are gone before the fixture is.
        loader.SetServicesFactory([this](const wxString&) { return new RecordingServices(&registered); });
        loader.LoadFrom(root);
    }

    zemTempDir dir;
    std::vector<wxString> registered;
};
} // namespace

TEST_F(PluginLoaderTest, OnlyVersionTwoWithBothExportsIsInitialised)
{
    Place("zemConfig-varQ-TestGood.so", "zemConfig-varQ-TestGood.so");
    Place("zemConfig-varQ-TestWrongVersion.so", "zemConfig-varQ-TestWrongVersion.so");
    Place("zemConfig-varQ-TestNoInit.so", "zemConfig-varQ-TestNoInit.so");
    Place("zemConfig-varQ-TestGood.so", "zemConfig-varQ-TestGood.dll"); // other extension
    Place("zemConfig-varQ-TestGood.so", "OtherName.so");                // other name
    wxPluginEnumerator loader;
    Load(loader);
    // Five files were placed and one qualifies. The last two are copies of the good module, so
    // only their file names can keep them out.
    ASSERT_EQ(1u, loader.Plugins().size());
    EXPECT_EQ((std::vector<wxString>{"zemTestUnit"}), registered);
    const zemPluginRecord& record = *loader.Plugins()[0];
    EXPECT_EQ(16u, record.info.recordSize);
    EXPECT_EQ(std::u16string(u"1.2.3.4"), std::u16string(record.info.versionText));
    EXPECT_EQ(dir.Path(), record.services->GetProgramDir());
}

TEST_F(PluginLoaderTest, SubdirectoriesAndHiddenFoldersAreSearched)
{
    Place("zemConfig-varQ-TestGood.so", "sub/zemConfig-varQ-TestGood.so");
    Place("zemConfig-varQ-TestGood.so", ".hidden/zemConfig-varQ-TestGood.so");
    wxPluginEnumerator loader;
    Load(loader);
    EXPECT_EQ(2u, loader.Plugins().size()); // a file found twice loads twice
}

TEST_F(PluginLoaderTest, WritableByOthersIsRefused)
{
    // Here only the folder is open to others; in the next pair it is the file itself. Either is
    // enough for a refusal.
    Place("zemConfig-varQ-TestGood.so", "open/zemConfig-varQ-TestGood.so");
    ::chmod((dir.Path() + "/open").fn_str(), 0777);
    Place("zemConfig-varQ-TestGood.so", "zemConfig-varQ-TestGood.so");
    ::chmod((dir.Path() + "/zemConfig-varQ-TestGood.so").fn_str(), 0666);
    wxPluginEnumerator loader;
    Load(loader);
    EXPECT_TRUE(loader.Plugins().empty());
    ASSERT_EQ(2u, loader.Refusals().size());
    // Mode 0777 and mode 0666 set the group's write bit too, yet the first refusal has to name the
    // others.
    EXPECT_NE(wxNOT_FOUND, loader.Refusals()[0].Find("writable by others"));
}

TEST_F(PluginLoaderTest, GroupWritableIsRefusedUnlessTheGroupIsRoots)
{
    // Regression: group-writable files and folders were loaded.
    const gid_t other = ::getegid() != 0 ? ::getegid() : 4242;
    struct Case
    {
        const char* relative;
        const char* changed; // the entry made group-writable
        gid_t group;
        bool loaded;
    } const cases[] = {
        {"zemConfig-varQ-TestGood.so", "zemConfig-varQ-TestGood.so", other, false},
        {"zemConfig-varQ-TestGood.so", "zemConfig-varQ-TestGood.so", 0, true},
        {"team/zemConfig-varQ-TestGood.so", "team", other, false},
        {"team/zemConfig-varQ-TestGood.so", "team", 0, true},
    };
    for (const Case& c : cases)
    {
        // A fresh root for each case keeps modules and refusals of earlier cases out of the
        // counts.
        zemTempDir root;
        ::chmod(root.Path().fn_str(), 0700);
        PlaceIn(root.Path(), "zemConfig-varQ-TestGood.so", c.relative);
        const wxString changed = root.Path() + "/" + c.changed;
        // An owner of -1 leaves the owner unchanged. Without privileges a process can give its
        // files only to groups it belongs to, so the cases for group 0 usually run only as root.
        if (::chown(changed.fn_str(), (uid_t)-1, c.group) != 0)
            continue; // this user cannot hand the entry to that group
        struct stat st;
        // The write bit is added to the present mode, so the team folder goes from 0700 to 0720
        // and nothing else about it changes.
        ASSERT_EQ(0, ::stat(changed.fn_str(), &st));
        ::chmod(changed.fn_str(), (st.st_mode & 0777) | S_IWGRP);
        wxPluginEnumerator loader;
        LoadFrom(loader, root.Path());
        EXPECT_EQ(c.loaded ? 1u : 0u, loader.Plugins().size()) << c.changed << " " << c.group;
        if (!c.loaded)
        {
            // A refused folder counts once; the module inside it adds no refusal of its own.
            ASSERT_EQ(1u, loader.Refusals().size());
            EXPECT_NE(wxNOT_FOUND, loader.Refusals()[0].Find("writable by its group"));
            // Refused before loading: the library's constructors never ran.
            EXPECT_EQ(nullptr, ::dlopen((root.Path() + "/" + c.relative).fn_str(), RTLD_NOW | RTLD_NOLOAD));
        }
    }
}

TEST_F(PluginLoaderTest, LinksOutOfTheProgramFolderAreNotFollowed)
{
    // Regression: a folder link to /tmp led the search through thousands of foreign folders.
    zemTempDir outside;
    ::chmod(outside.Path().fn_str(), 0700);
    const wxString foreign = outside.Path() + "/zemConfig-varQ-TestGood.so";
    ASSERT_TRUE(wxCopyFile(zemTestModuleDir() + "/zemConfig-varQ-TestGood.so", foreign));
    ASSERT_EQ(0, ::symlink(outside.Path().fn_str(), (dir.Path() + "/linked").fn_str()));
    // This link has a name that the loader accepts, so only its target can rule it out.
    ASSERT_EQ(0, ::symlink(foreign.fn_str(), (dir.Path() + "/zemConfig-varQ-TestLink.so").fn_str()));
    ASSERT_EQ(0, ::symlink(".", (dir.Path() + "/loop").fn_str())); // inside, back up
    Place("zemConfig-varQ-TestGood.so", "zemConfig-varQ-TestGood.so");
    wxPluginEnumerator loader;
    Load(loader);
    ASSERT_EQ(1u, loader.Plugins().size()); // the one inside, once
    EXPECT_EQ(dir.Path() + "/zemConfig-varQ-TestGood.so", loader.Plugins()[0]->path);
    // One refusal is for the folder link and one for the file link. The loop link resolves to the
    // program folder itself, so it is neither refused nor searched a second time.
    ASSERT_EQ(2u, loader.Refusals().size());
    for (const wxString& refusal : loader.Refusals())
        EXPECT_NE(wxNOT_FOUND, refusal.Find("outside the program folder")) << refusal;
    // RTLD_NOLOAD returns a handle only if the library is already in the process and never loads
    // it, so null shows that the foreign module was not left loaded.
    EXPECT_EQ(nullptr, ::dlopen(foreign.fn_str(), RTLD_NOW | RTLD_NOLOAD));
}
