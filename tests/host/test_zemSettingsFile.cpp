#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/wfstream.h>

#include "comms/zemConnectionList.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "host/zemSettingsFile.h"
#include "host/zemUserManager.h"
#include "zemTestProgram.h"
#include "zemTestSupport.h"

namespace
{
// One change a program instance makes: a key and its new value.
struct Change
{
    int instance; // 0 or 1
    const char* key;
    const char* value;
};

// The value the file holds for a key, read as any program instance starting would.
wxString FileValue(const wxString& path, const char* key)
{
    if (!wxFileExists(path))
        return "(no file)";
    wxFileInputStream in(path);
    wxFileConfig file(in);
    return file.Read(key, "(none)");
}
} // namespace

// Two program instances under one home, each with its settings store over the
// one settings file: what the file holds once both have exited.
TEST(zemSettingsFile, TwoInstances_KeepEachOthersChanges)
{
    const char* const font = "Appearance/FontOverride";
    const char* const place = "/WindowSizePos/zemSelectConnectionDlg/x";
    const char* const ids = "Debug/ShowAllIds";
    const struct
    {
        const char* what;
        std::vector<Change> changes; // in the order they are made
        int exitsLast;
        std::vector<std::pair<const char*, const char*>> held;
    } cases[] = {
        // Regression: the instance that exited last wrote its whole copy
        // over the file, and the other's changes were lost.
        {"a font, then a window place in the other; the first exits last",
         {{0, font, "Courier 12"}, {1, place, "40"}},
         0,
         {{font, "Courier 12"}, {place, "40"}}},
        {"the same, the second exits last",
         {{0, font, "Courier 12"}, {1, place, "40"}},
         1,
         {{font, "Courier 12"}, {place, "40"}}},
        {"both change the font: the later change, whoever exits last",
         {{1, font, "Sans 9"}, {0, font, "Courier 12"}},
         1,
         {{font, "Courier 12"}}},
        {"one changes nothing and exits last", {{1, place, "40"}, {1, ids, "1"}}, 0, {{place, "40"}, {ids, "1"}}},
        {"each changes a key of the other's group",
         {{0, "Appearance/Other", "a"}, {1, font, "Sans 9"}, {0, ids, "1"}},
         1,
         {{"Appearance/Other", "a"}, {font, "Sans 9"}, {ids, "1"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemTempDir dir;
        const wxString path = dir.File("settings");
        {
            // Written before either starts, as an earlier run left it.
            std::unique_ptr<wxConfigBase> earlier(zemCreateSettings(path));
            earlier->Write("Earlier/Kept", "yes");
        }
        std::unique_ptr<wxConfigBase> instances[2] = {std::unique_ptr<wxConfigBase>(zemCreateSettings(path)),
                                                      std::unique_ptr<wxConfigBase>(zemCreateSettings(path))};
        for (const Change& change : c.changes)
            instances[change.instance]->Write(change.key, wxString(change.value));
        instances[1 - c.exitsLast].reset();
        instances[c.exitsLast].reset();
        for (const auto& [key, value] : c.held)
            EXPECT_EQ(wxString(value), FileValue(path, key)) << key;
        EXPECT_EQ("yes", FileValue(path, "Earlier/Kept"));
    }
}

// Numbers, flags, deletions and a store's second change: each goes into the
// file when it is made, over what the other instance wrote meanwhile.
TEST(zemSettingsFile, EveryKindOfChange_GoesIntoTheFileAsItIsMade)
{
    zemTempDir dir;
    const wxString path = dir.File("settings");
    std::unique_ptr<wxConfigBase> first(zemCreateSettings(path)), second(zemCreateSettings(path));
    first->Write("/WindowSizePos/zemSelectConnectionDlg/w", 640L);
    second->Write("Debug/ShowAllIds", true);
    first->Write("Appearance/FontOverride", wxString("Courier 12"));
    second->Write("Old/Gone", wxString("x"));
    EXPECT_EQ("640", FileValue(path, "/WindowSizePos/zemSelectConnectionDlg/w")) << "before either exits";
    EXPECT_EQ("1", FileValue(path, "Debug/ShowAllIds"));
    // An entry the other instance made, deleted by one that never read it.
    EXPECT_FALSE(first->HasEntry("Old/Gone"));
    first->DeleteEntry("Old/Gone");
    EXPECT_EQ("(none)", FileValue(path, "Old/Gone"));
    // Relative keys under the store's current path.
    second->SetPath("/Appearance");
    second->Write("Size", 9L);
    second->SetPath("/");
    first.reset();
    second.reset();
    EXPECT_EQ("Courier 12", FileValue(path, "Appearance/FontOverride"));
    EXPECT_EQ("9", FileValue(path, "Appearance/Size"));
    EXPECT_EQ("640", FileValue(path, "/WindowSizePos/zemSelectConnectionDlg/w"));
    // What the program reads back at its next start.
    std::unique_ptr<wxConfigBase> next(zemCreateSettings(path));
    EXPECT_TRUE(next->ReadBool("Debug/ShowAllIds", false));
    EXPECT_EQ(640, next->ReadLong("/WindowSizePos/zemSelectConnectionDlg/w", 0));
}

namespace
{
// Every kind of change a store makes, each as one call.
const std::vector<std::pair<const char*, std::function<bool(wxConfigBase&)>>>& EveryKindOfChange()
{
    static const std::vector<std::pair<const char*, std::function<bool(wxConfigBase&)>>> changes = {
        {"text", [](wxConfigBase& c) { return c.Write("Appearance/FontOverride", wxString("Mono 9")); }},
        {"number", [](wxConfigBase& c) { return c.Write("/WindowSizePos/x/w", 640L); }},
        {"flag", [](wxConfigBase& c) { return c.Write("Debug/ShowAllIds", true); }},
        {"double", [](wxConfigBase& c) { return c.Write("Some/Ratio", 2.5); }},
        {"binary",
         [](wxConfigBase& c) {
             wxMemoryBuffer buffer;
             buffer.AppendByte(7);
             return c.Write("Some/Bytes", buffer);
         }},
        {"entry renamed", [](wxConfigBase& c) { return c.RenameEntry("Kept", "Renamed"); }},
        {"group renamed", [](wxConfigBase& c) { return c.RenameGroup("Group", "Other"); }},
        {"entry deleted", [](wxConfigBase& c) { return c.DeleteEntry("Kept"); }},
        {"group deleted", [](wxConfigBase& c) { return c.DeleteGroup("Group"); }},
        {"all deleted", [](wxConfigBase& c) { return c.DeleteAll(); }},
    };
    return changes;
}
} // namespace

// A settings file that is there but cannot be read whole (no read permission,
// a read shorter than its size), so when the store is made or only later:
// no kind of change writes over it, and the store made over it holds the
// defaults. An empty file is empty and takes the change.
TEST(zemSettingsFile, EveryKindOfChange_LeavesAFileThatCannotBeReadWhole)
{
    const struct
    {
        const char* what;
        bool (*make)(const wxString& path);
    } forms[] = {{"no read permission", zemMakeUnreadableFile}, {"read short", zemMakeShortReadFile}};
    for (const auto& form : forms)
        for (const bool fromTheStart : {true, false})
            for (const auto& [change, make] : EveryKindOfChange())
            {
                SCOPED_TRACE(std::string(form.what) + (fromTheStart ? ", from the start, " : ", later, ") + change);
                zemTempDir dir;
                const wxString path = dir.File("settings");
                {
                    std::unique_ptr<wxConfigBase> earlier(zemCreateSettings(path));
                    earlier->Write("Kept", wxString("yes"));
                    earlier->Write("Group/Inside", wxString("yes"));
                }
                std::unique_ptr<wxConfigBase> store;
                if (!fromTheStart)
                    store.reset(zemCreateSettings(path));
                if (!form.make(path))
                {
                    std::cout << "not made here: " << form.what << "\n";
                    break;
                }
                if (fromTheStart)
                {
                    store.reset(zemCreateSettings(path));
                    EXPECT_FALSE(store->HasEntry("Kept")) << "the defaults";
                    EXPECT_NE("", zemUnreadSettingsText(store.get()));
                }
                else
                    EXPECT_EQ("", zemUnreadSettingsText(store.get()));
                const std::string before = zemWhatIsAt(path);
                testing::internal::CaptureStderr();
                make(*store);
                store.reset();
                testing::internal::GetCapturedStderr();
                EXPECT_EQ(before, zemWhatIsAt(path));
            }

    zemTempDir dir;
    const wxString path = dir.File("settings");
    zemWriteBytes(path, {});
    std::unique_ptr<wxConfigBase> store(zemCreateSettings(path));
    EXPECT_EQ("", zemUnreadSettingsText(store.get()));
    EXPECT_TRUE(store->Write("Appearance/FontOverride", wxString("Mono 9")));
    EXPECT_EQ("Mono 9", FileValue(path, "Appearance/FontOverride"));
}

namespace
{
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
} // namespace

// Every kind of change a store cannot write (its folder gone; its file not
// readable): asked for, it is noted for the one who asked and not logged;
// made without anyone asking, the first is logged, once for them all.
TEST(zemSettingsFile, EveryKindOfChange_ThatCannotBeWrittenIsNotedForWhoAskedOrLoggedOnce)
{
    const struct
    {
        const char* what;
        std::function<bool(const zemTempDir& dir, wxString& path)> make; // after the store is made
        const char* why;
        bool entriesStay; // else the file has no entry left to rename
    } failures[] = {
        {"the folder gone",
         [](const zemTempDir&, wxString& path) {
             return wxFileName::Rmdir(wxFileName(path).GetPath(), wxPATH_RMDIR_RECURSIVE);
         },
         "cannot be written", false},
        {"the file not readable", [](const zemTempDir&, wxString& path) { return zemMakeUnreadableFile(path); },
         "cannot be read, and it is not written over", true},
    };
    for (const auto& failure : failures)
    {
        SCOPED_TRACE(failure.what);
        zemTempDir dir;
        wxString path = dir.Path() + "/home/settings";
        ASSERT_TRUE(wxFileName::Mkdir(dir.File("home"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        std::unique_ptr<wxConfigBase> store(zemCreateSettings(path));
        store->Write("Kept", wxString("yes"));
        store->Write("Group/Inside", wxString("yes"));
        ASSERT_TRUE(failure.make(dir, path));
        const std::string why = "the settings file " + path.ToStdString() + " " + failure.why;

        const auto renames = [](const std::string& change) { return change.find("renamed") != std::string::npos; };
        testing::internal::CaptureStderr();
        for (const auto& [change, make] : EveryKindOfChange())
        {
            if (!failure.entriesStay && renames(change))
                continue;
            zemAskedSettingsWrites asked;
            EXPECT_FALSE(make(*store)) << change;
            EXPECT_EQ(why, asked.Failure()) << change;
        }
        EXPECT_EQ("", testing::internal::GetCapturedStderr());

        testing::internal::CaptureStderr();
        for (const auto& [change, make] : EveryKindOfChange())
            if (failure.entriesStay || !renames(change))
                EXPECT_FALSE(make(*store)) << change;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(1u, Count(log, "Settings not saved: ")) << log;
        EXPECT_EQ(1u, Count(log, why)) << log;
    }
}

// The program's own files (the settings, users.lst, connections.lst) are
// saved under their own names: a symbolic link in their place is replaced
// by the file, and the file it pointed to is left alone.
TEST(zemSettingsFile, TheProgramsOwnFiles_ReplaceALinkInTheirPlace)
{
    zemTempDir dir;
    const std::vector<std::pair<const char*, std::function<bool(const wxString& path)>>> files = {
        {"settings",
         [](const wxString& path) {
             std::unique_ptr<wxConfigBase> store(zemCreateSettings(path));
             return store->Write("Appearance/FontOverride", wxString("Mono 9"));
         }},
        {"users.lst",
         [](const wxString& path) {
             zemUserManager::DeleteInstance();
             zemUserManager* users = zemUserManager::GetInstance();
             users->SetListPathForTests(path);
             const bool saved = users->Load() && users->Save();
             zemUserManager::DeleteInstance();
             return saved;
         }},
        {"connections.lst",
         [](const wxString& path) {
             zemEthernetConnectionMethod ethernet;
             zemForgetConnectionListFiles();
             return zemSaveConnectionList(path, {&ethernet});
         }},
    };
    for (const auto& [name, save] : files)
    {
        SCOPED_TRACE(name);
        const wxString path = dir.File(name), elsewhere = dir.File(wxString(name) + ".elsewhere");
        if (std::string(name) == "users.lst")
            zemWriteTestUsers(elsewhere); // read before the list is saved
        else
            zemWriteBytes(elsewhere, {'K', '=', '1', '\n'});
        const std::string before = zemWhatIsAt(elsewhere);
        ASSERT_EQ(0, ::symlink(elsewhere.fn_str(), path.fn_str()));
        zemMessageRecorder boxes;
        ASSERT_TRUE(save(path));
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(before, zemWhatIsAt(elsewhere));
        struct stat st;
        ASSERT_EQ(0, ::lstat(path.fn_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
    }
}
