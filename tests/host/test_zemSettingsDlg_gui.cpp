#include <functional>
#include <map>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/wfstream.h>

#include "common/files/zemFileOut.h"
#include "common/files/zemMD5.h"
#include "common/plugin/zemUserRights.h"
#include "comms/zemSelectConnectionDlg.h"
#include "host/zemAdmin.h"
#include "host/zemSettingsDlg.h"
#include "host/zemSettingsFile.h"
#include "host/zemUserManager.h"
#include "zemTestSupport.h"

namespace
{
class zemSettingsDlgPages : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        delete wxConfigBase::Set(zemCreateSettings(dir.File("config.ini")));
        admin.euid = 0;
        zemSetIdentityForTests(&admin);
    }
    void TearDown() override
    {
        zemSetIdentityForTests(nullptr);
        zemUserManager::DeleteInstance();
        delete wxConfigBase::Set(nullptr);
    }
    // Writes users.lst with these users (password "pw") and logs the first on.
    void LogOnFirstOf(const std::vector<std::pair<wxString, unsigned int>>& users)
    {
        zemUserManager::DeleteInstance();
        zemFileOut* out = CFileOut::Create();
        ASSERT_TRUE(out->Open(dir.File("users.lst"), 1));
        unsigned char digest[16];
        zemMD5OfString("pw", digest);
        for (const auto& user : users)
        {
            out->WriteKey("U");
            out->WriteString(user.first);
            out->WriteBuffer(digest, 16);
            out->WriteUInt32(user.second);
        }
        out->WriteKey("EL");
        ASSERT_TRUE(out->Close(false));
        out->Release();
        zemUserManager* manager = zemUserManager::GetInstance();
        manager->SetListPathForTests(dir.File("users.lst"));
        ASSERT_TRUE(manager->Load());
        ASSERT_TRUE(manager->LogOn(users.front().first, "pw"));
    }
    static std::vector<wxString> Titles(const zemSettingsDlg& dialog)
    {
        std::vector<wxString> titles;
        for (size_t i = 0; i < dialog.GetBook()->GetPageCount(); ++i)
            titles.push_back(dialog.GetBook()->GetPageText(i));
        return titles;
    }
    static void PressOK(zemSettingsDlg& dialog)
    {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.GetEventHandler()->ProcessEvent(ok);
    }
    // Every road out of the dialog: both its buttons are bound to the save.
    using Road = std::pair<const char*, std::function<void(zemSettingsDlg&)>>;
    static std::vector<Road> RoadsOut()
    {
        return {
            {"OK", [](zemSettingsDlg& d) { PressOK(d); }},
            {"Cancel",
             [](zemSettingsDlg& d) {
                 wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                 d.GetEventHandler()->ProcessEvent(cancel);
             }},
            {"Escape",
             [](zemSettingsDlg& d) {
                 wxKeyEvent escape(wxEVT_CHAR_HOOK);
                 escape.m_keyCode = WXK_ESCAPE;
                 escape.SetEventObject(&d);
                 d.GetEventHandler()->ProcessEvent(escape);
             }},
            // The box closes a dialog on the screen, as the modal one is.
            {"close box",
             [](zemSettingsDlg& d) {
                 d.Show();
                 d.Close();
             }},
        };
    }
    template <typename Page> static Page* Find(const zemSettingsDlg& dialog)
    {
        for (zemValidatedPage* page : dialog.GetPages())
            if (auto* p = dynamic_cast<Page*>(page))
                return p;
        return nullptr;
    }

    zemTempDir dir;
    zemProcessIdentity admin;
    zemMessageRecorder messages;
};
} // namespace

TEST_F(zemSettingsDlgPages, PagesFollowTheRightsWord)
{
    struct Case
    {
        unsigned int rights;
        std::vector<wxString> titles;
    } const cases[] = {
        {ZEM_RIGHT_EDIT_PROGRAM_SETTINGS, {"Appearance"}},
        {ZEM_RIGHT_EDIT_USERS, {"Users"}},
        {ZEM_RIGHT_EDIT_PROGRAM_SETTINGS | ZEM_RIGHT_EDIT_USERS, {"Appearance", "Users"}},
        {ZEM_RIGHT_HIDDEN_SERVICE, {"Debug"}},
        {0xFFFFFFFF, {"Appearance", "Users", "Debug"}}, // the hidden service user
        {ZEM_RIGHT_CONNECT, {}},
    };
    for (const Case& c : cases)
    {
        LogOnFirstOf({{"me", c.rights}, {"keeper", ZEM_RIGHT_EDIT_USERS}});
        zemSettingsDlg dialog(nullptr);
        EXPECT_EQ(c.titles, Titles(dialog)) << std::hex << c.rights;
        EXPECT_EQ(c.titles.size(), dialog.GetPages().size());
        EXPECT_EQ("Settings", dialog.GetTitle());
        EXPECT_EQ(wxSize(450, 350), dialog.GetSize());
    }
}

TEST_F(zemSettingsDlgPages, OkSavesThePagesInOrderAndNeedsSomeoneWhoEditsUsers)
{
    // The hidden service user does not count as one who can edit the list.
    LogOnFirstOf({{"service", 0xFFFFFFFF}, {"op", ZEM_ROLE_OPERATOR}});
    {
        zemSettingsDlg dialog(nullptr);
        auto* appearance = Find<zemAppearancePage>(dialog);
        ASSERT_NE(nullptr, appearance);
        EXPECT_EQ("", appearance->FontField()->GetValue()); // absent key: empty
        appearance->FontField()->ChangeValue("DejaVu Sans");
        PressOK(dialog);
        ASSERT_EQ(1u, messages.Boxes().size());
        EXPECT_EQ("At least one user must be able to edit the users list (See \"Edit Users\")",
                  messages.Boxes()[0].message);
        EXPECT_EQ("Super user required", messages.Boxes()[0].caption);
        EXPECT_NE(wxID_OK, dialog.GetReturnCode());
        // The page before the refusing one is saved already, the one after is
        // not; saved into the file at once, which another instance reads.
        EXPECT_EQ("DejaVu Sans", wxConfigBase::Get()->Read(ZEM_KEY_FONT_OVERRIDE, "x"));
        wxFileInputStream file(dir.File("config.ini"));
        EXPECT_EQ("DejaVu Sans", wxFileConfig(file).Read(ZEM_KEY_FONT_OVERRIDE, "x"));
        EXPECT_FALSE(wxConfigBase::Get()->HasEntry(ZEM_KEY_SHOW_ALL_IDS));
    }

    LogOnFirstOf({{"service", 0xFFFFFFFF}, {"op", ZEM_ROLE_OPERATOR | ZEM_RIGHT_EDIT_USERS}});
    zemSettingsDlg dialog(nullptr);
    EXPECT_EQ("DejaVu Sans", Find<zemAppearancePage>(dialog)->FontField()->GetValue());
    Find<zemAppearancePage>(dialog)->FontField()->ChangeValue("");
    wxConfigBase::Get()->Write(ZEM_KEY_SHOW_ALL_IDS, true);
    PressOK(dialog);
    EXPECT_EQ(1u, messages.Boxes().size());
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ("", wxConfigBase::Get()->Read(ZEM_KEY_FONT_OVERRIDE, "x"));
    // Loaded before the write above and left as it was, the box stores
    // nothing: the value written meanwhile stays.
    ASSERT_TRUE(wxConfigBase::Get()->HasEntry(ZEM_KEY_SHOW_ALL_IDS));
    EXPECT_TRUE(wxConfigBase::Get()->ReadBool(ZEM_KEY_SHOW_ALL_IDS, false));
}

TEST_F(zemSettingsDlgPages, UsersPageActsOnlyForAdministrators)
{
    LogOnFirstOf({{"boss", ZEM_ROLE_SUPER_USER}, {"op", ZEM_ROLE_OPERATOR}, {"svc", 0xFFFFFFFF}});
    {
        zemSettingsDlg dialog(nullptr);
        auto* users = Find<zemUsersSettingPage>(dialog);
        ASSERT_NE(nullptr, users);
        ASSERT_EQ(2, users->GetList()->GetItemCount()); // the hidden user is not listed
        EXPECT_EQ("op", users->GetList()->GetItemText(1));
        ASSERT_NE(nullptr, users->GetNewButton());
        EXPECT_TRUE(users->GetNewButton()->IsEnabled());
        EXPECT_FALSE(users->GetEditButton()->IsEnabled());
        EXPECT_FALSE(users->GetDeleteButton()->IsEnabled());

        wxListEvent select(wxEVT_LIST_ITEM_SELECTED, zemUsersSettingPage::ID_LIST);
        select.m_itemIndex = 1;
        users->OnItemSelected(select);
        EXPECT_TRUE(users->GetEditButton()->IsEnabled());
        EXPECT_TRUE(users->GetDeleteButton()->IsEnabled());

        wxCommandEvent remove(wxEVT_BUTTON, zemUsersSettingPage::ID_DELETE);
        messages.SetAnswer(wxNO);
        users->OnDeleteUser(remove);
        EXPECT_EQ(2, users->GetList()->GetItemCount());
        messages.SetAnswer(wxYES);
        users->OnDeleteUser(remove);
        ASSERT_EQ(1, users->GetList()->GetItemCount());
        EXPECT_EQ("boss", users->GetList()->GetItemText(0));
        ASSERT_EQ(2u, messages.Boxes().size());
        EXPECT_EQ("Are you sure you want to delete this user?", messages.Boxes()[1].message);
        EXPECT_EQ("Delete user", messages.Boxes()[1].caption);
        // The reloaded list has no selection: a further Delete does nothing.
        users->OnDeleteUser(remove);
        EXPECT_EQ(2u, messages.Boxes().size());
    }

    zemProcessIdentity user;
    user.euid = 4242;
    user.egid = 4242;
    zemSetIdentityForTests(&user);
    wxConfigBase::Get()->Write(ZEM_ADMIN_GROUP_KEY, "zem-no-such-group");
    zemSettingsDlg dialog(nullptr);
    auto* users = Find<zemUsersSettingPage>(dialog);
    ASSERT_NE(nullptr, users);
    EXPECT_EQ(nullptr, users->GetNewButton());
    EXPECT_EQ(1, users->GetList()->GetItemCount());
    wxListEvent select(wxEVT_LIST_ITEM_SELECTED, zemUsersSettingPage::ID_LIST);
    select.m_itemIndex = 0;
    users->OnItemSelected(select);
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, zemUsersSettingPage::ID_LIST);
    users->OnEditUser(activate);
    ASSERT_EQ(3u, messages.Boxes().size());
    EXPECT_EQ("You must be a windows administrator to edit users.", messages.Boxes()[2].message);
    EXPECT_EQ("Admin required", messages.Boxes()[2].caption);
}

// The pages and the users page's buttons were decided when the dialog was
// built: a right or the administrator's standing lost afterwards still
// saved, added, edited and deleted.
TEST_F(zemSettingsDlgPages, EachActionAsksForItsRightWhenItRuns)
{
    const wxString noSettings =
        "You are not allowed to change the program settings: the right \"Edit Program Settings\" is missing.";
    const wxString noUsers = "You are not allowed to edit the users: the right \"Edit Users\" is missing.";
    const wxString noAdmin = "You must be a windows administrator to edit users.";
    const unsigned int all = ZEM_RIGHT_EDIT_PROGRAM_SETTINGS | ZEM_RIGHT_EDIT_USERS;
    struct Case
    {
        const char* action;
        unsigned int rightsLeft;
        bool adminLeft;
        wxString refusal;
    } const cases[] = {
        {"OK with a changed font", all & ~ZEM_RIGHT_EDIT_PROGRAM_SETTINGS, true, noSettings},
        {"New", all & ~ZEM_RIGHT_EDIT_USERS, true, noUsers},
        {"Edit", all & ~ZEM_RIGHT_EDIT_USERS, true, noUsers},
        {"Delete", all & ~ZEM_RIGHT_EDIT_USERS, true, noUsers},
        {"Delete", all, false, noAdmin},
        {"double click", all & ~ZEM_RIGHT_EDIT_USERS, true, noUsers},
        {"double click", all, false, noAdmin},
    };
    zemProcessIdentity user;
    user.euid = 4242;
    user.egid = 4242;
    wxConfigBase::Get()->Write(ZEM_ADMIN_GROUP_KEY, "zem-no-such-group");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.action) + (c.adminLeft ? "" : ", no longer administrator"));
        zemSetIdentityForTests(&admin);
        LogOnFirstOf({{"me", all}, {"other", ZEM_RIGHT_EDIT_USERS}});
        wxConfigBase::Get()->Write(ZEM_KEY_FONT_OVERRIDE, "kept");
        zemSettingsDlg dialog(nullptr);
        auto* users = Find<zemUsersSettingPage>(dialog);
        ASSERT_NE(nullptr, users);
        ASSERT_NE(nullptr, users->GetNewButton());
        wxListEvent select(wxEVT_LIST_ITEM_SELECTED, zemUsersSettingPage::ID_LIST);
        select.m_itemIndex = 1;
        users->OnItemSelected(select);
        Find<zemAppearancePage>(dialog)->FontField()->ChangeValue("changed");

        zemUserManager::GetInstance()->GetCurrentUser()->rights = c.rightsLeft;
        if (!c.adminLeft)
            zemSetIdentityForTests(&user);
        messages.SetAnswer(wxYES);
        const size_t before = messages.Boxes().size();
        const std::string action = c.action;
        if (action == "OK with a changed font")
            PressOK(dialog);
        else if (action == "New")
        {
            wxCommandEvent press(wxEVT_BUTTON, zemUsersSettingPage::ID_NEW);
            users->OnNewUser(press);
        }
        else if (action == "Edit")
        {
            wxCommandEvent press(wxEVT_BUTTON, zemUsersSettingPage::ID_EDIT);
            users->OnEditButton(press);
        }
        else if (action == "Delete")
        {
            wxCommandEvent press(wxEVT_BUTTON, zemUsersSettingPage::ID_DELETE);
            users->OnDeleteUser(press);
        }
        else
        {
            wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, zemUsersSettingPage::ID_LIST);
            users->OnEditUser(activate);
        }
        ASSERT_LT(before, messages.Boxes().size());
        EXPECT_EQ(c.refusal, messages.Boxes().back().message);
        EXPECT_EQ("kept", wxConfigBase::Get()->Read(ZEM_KEY_FONT_OVERRIDE, "x"));
        EXPECT_EQ(2, users->GetList()->GetItemCount()) << "nobody added or deleted";
        EXPECT_EQ(2u, zemUserManager::GetInstance()->GetUserNames().size());
    }
}

namespace
{
// The value the settings file holds for a key now, as a program starting reads it.
wxString FileHolds(const wxString& path, const char* key)
{
    wxFileInputStream in(path);
    if (!in.IsOk())
        return "(no file)";
    return wxFileConfig(in).Read(key, "(none)");
}
} // namespace

// Two program instances under one home: the other one changes settings
// before this one's dialog opens or while it is open, and the dialog is left
// by each of its roads, edited here or not. What the dialog shows when it
// opens and what the file holds afterwards.
TEST_F(zemSettingsDlgPages, EveryRoadOut_StoresOnlyWhatTheUserChangedHere)
{
    const wxString path = dir.File("config.ini");
    LogOnFirstOf({{"service", 0xFFFFFFFF}, {"op", ZEM_ROLE_OPERATOR | ZEM_RIGHT_EDIT_USERS}});
    const auto roads = RoadsOut();
    struct Case
    {
        const char* what;
        bool elsewhereBeforeOpening; // else while the dialog is open
        const char* typedHere;       // the font typed in the dialog; null: no edit
        const char* shownFont;       // what the dialog shows when it opens
        const char* font;            // what the file holds afterwards
        const char* showAllIds;
    } const cases[] = {
        // Regression: the dialog showed this instance's old copy and every road
        // wrote it back over the other instance's change.
        {"changed elsewhere before opening, no edit", true, nullptr, "Serif 14", "Serif 14", "1"},
        {"changed elsewhere while open, no edit", false, nullptr, "", "Serif 14", "1"},
        {"changed elsewhere while open, the font edited here", false, "Mono 9", "", "Mono 9", "1"},
    };
    for (const auto& [road, leave] : roads)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(road) + ": " + c.what);
            ::unlink(path.fn_str());
            delete wxConfigBase::Set(zemCreateSettings(path));
            std::unique_ptr<wxConfigBase> other(zemCreateSettings(path));
            const auto changeElsewhere = [&] {
                other->Write(ZEM_KEY_FONT_OVERRIDE, wxString("Serif 14"));
                other->Write(ZEM_KEY_SHOW_ALL_IDS, true);
            };
            if (c.elsewhereBeforeOpening)
                changeElsewhere();
            zemSettingsDlg dialog(nullptr);
            wxTextCtrl* font = Find<zemAppearancePage>(dialog)->FontField();
            EXPECT_EQ(c.shownFont, font->GetValue());
            if (!c.elsewhereBeforeOpening)
                changeElsewhere();
            if (c.typedHere)
                font->ChangeValue(c.typedHere);
            leave(dialog);
            EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
            EXPECT_EQ(c.font, FileHolds(path, ZEM_KEY_FONT_OVERRIDE));
            EXPECT_EQ(c.showAllIds, FileHolds(path, ZEM_KEY_SHOW_ALL_IDS));
        }
}

// A settings write that cannot reach the file (its folder is gone) on every
// road that writes settings: the dialog's OK after each kind of edit, twice,
// and the connection list's window place, which nobody asks for. The user
// asked for the first and is told by a box each time; the other is logged
// once, with no box.
TEST_F(zemSettingsDlgPages, AWriteThatFails_IsToldWhereTheUserAskedAndLoggedOnceElsewhere)
{
    LogOnFirstOf({{"service", 0xFFFFFFFF}, {"op", ZEM_ROLE_OPERATOR | ZEM_RIGHT_EDIT_USERS}});
    const wxString folder = dir.File("home");
    const wxString path = folder + "/config.ini";
    const auto editFont = [](zemSettingsDlg& d) { Find<zemAppearancePage>(d)->FontField()->ChangeValue("Mono 9"); };
    const auto tickShowAll = [](zemSettingsDlg& d) { Find<zemDebugPage>(d)->ShowAllIds()->SetValue(true); };
    const auto windowPlace = [](zemSettingsDlg&) { delete new zemSelectConnectionDlg(nullptr); };
    struct Road
    {
        const char* what;
        std::vector<std::function<void(zemSettingsDlg&)>> steps; // each in a dialog of its own, then OK
        size_t boxes, logLines;
    } const roads[] = {
        // Regression: every failed write went without a word.
        {"OK after the font was edited", {editFont}, 1, 0},
        {"OK after the box was ticked", {tickShowAll}, 1, 0},
        {"OK after an edit, twice", {editFont, tickShowAll}, 2, 0},
        {"window places, twice", {windowPlace, windowPlace}, 0, 1},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.what);
        ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        delete wxConfigBase::Set(zemCreateSettings(path));
        ASSERT_TRUE(wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE));
        const size_t before = messages.Boxes().size();
        testing::internal::CaptureStderr();
        for (const auto& step : road.steps)
        {
            zemSettingsDlg dialog(nullptr);
            step(dialog);
            PressOK(dialog);
            EXPECT_EQ(wxID_OK, dialog.GetReturnCode()) << "the dialog closes";
        }
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(road.boxes, messages.Boxes().size() - before) << log;
        for (size_t i = before; i < messages.Boxes().size(); ++i)
            EXPECT_EQ("The settings were not saved: the settings file " + path + " cannot be written.",
                      messages.Boxes()[i].message);
        size_t lines = 0;
        for (size_t at = log.find("Settings not saved: "); at != std::string::npos;
             at = log.find("Settings not saved: ", at + 1))
            ++lines;
        EXPECT_EQ(road.logLines, lines) << log;
        if (road.logLines)
            EXPECT_NE(std::string::npos,
                      log.find("Settings not saved: the settings file " + path.ToStdString() + " cannot be written."))
                << log;
        EXPECT_FALSE(wxDirExists(folder));
    }
}

namespace
{
// A settings store that notes every key read and whether it was read as a
// number (flags too) or as a text.
class ReadingSettings : public zemSettingsFile
{
public:
    explicit ReadingSettings(const wxString& path) : zemSettingsFile(wxString(), path, wxCONFIG_USE_LOCAL_FILE) {}
    std::map<wxString, bool> read; // key: whether as a number

protected:
    bool DoReadString(const wxString& key, wxString* value) const override
    {
        Note(key, false);
        return zemSettingsFile::DoReadString(key, value);
    }
    bool DoReadLong(const wxString& key, long* value) const override
    {
        Note(key, true);
        return zemSettingsFile::DoReadLong(key, value);
    }

private:
    void Note(const wxString& key, bool number) const
    {
        const wxString full = key.StartsWith("/") ? key : GetPath() + "/" + key;
        const_cast<ReadingSettings*>(this)->read[full] = number;
    }
};
} // namespace

// Every key any page of the dialog reads (for a user who sees every page),
// changed by another instance before the dialog opens or while it is open,
// and every road out without an edit: the dialog reads each as the file
// holds it when it opens, and the file is left byte for byte as the other
// instance wrote it.
TEST_F(zemSettingsDlgPages, EveryKeyOfEveryPage_ReadAsTheFileHoldsItAndLeftAsTheOtherInstanceWroteIt)
{
    const wxString path = dir.File("config.ini");
    LogOnFirstOf({{"service", 0xFFFFFFFF}, {"op", ZEM_ROLE_OPERATOR | ZEM_RIGHT_EDIT_USERS}});
    std::map<wxString, bool> keys;
    {
        auto* reading = new ReadingSettings(path);
        delete wxConfigBase::Set(reading);
        zemSettingsDlg dialog(nullptr);
        keys = reading->read;
    }
    ASSERT_TRUE(keys.count(wxString("/") + ZEM_KEY_FONT_OVERRIDE));
    ASSERT_TRUE(keys.count(wxString("/") + ZEM_KEY_SHOW_ALL_IDS));
    const auto roads = RoadsOut();
    for (const auto& [road, leave] : roads)
        for (const bool beforeOpening : {true, false})
        {
            SCOPED_TRACE(std::string(road) + (beforeOpening ? ", changed before opening" : ", changed while open"));
            ::unlink(path.fn_str());
            delete wxConfigBase::Set(zemCreateSettings(path));
            std::unique_ptr<wxConfigBase> other(zemCreateSettings(path));
            const auto changeEveryKey = [&] {
                for (const auto& [key, number] : keys)
                    number ? other->Write(key, 1L) : other->Write(key, wxString("elsewhere"));
                return zemReadBytes(path);
            };
            std::vector<unsigned char> written;
            if (beforeOpening)
                written = changeEveryKey();
            zemSettingsDlg dialog(nullptr);
            if (beforeOpening)
                for (const auto& key : keys)
                    EXPECT_EQ(FileHolds(path, key.first.c_str()), wxConfigBase::Get()->Read(key.first, "(none)"))
                        << key.first;
            if (!beforeOpening)
                written = changeEveryKey();
            leave(dialog);
            EXPECT_EQ(written, zemReadBytes(path));
        }
}
