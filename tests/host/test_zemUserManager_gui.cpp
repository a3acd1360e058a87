/*
 * Runs the user manager against real list files in a temporary folder, and the user edit dialog on
 * its own. The manager tests write a list, load it through the manager, act on it, then check
 * return values, recorded message boxes and the bytes left on disk. Where a result must have
 * reached the file, a new manager instance reads the list again, so nothing held in memory can
 * satisfy the check. Edit dialogs that a manager opens are answered by a modal hook and do not
 * wait for input. The list path has to be set on each new instance before it loads.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <zlib.h>

#include "common/files/zemFileOut.h"
#include "common/files/zemMD5.h"
#include "common/plugin/zemUserRights.h"
#include "host/zemUserEditDlg.h"
#include "host/zemUserManager.h"
#include "zemTestSupport.h"

namespace
{
// Answers the user editor without showing it: fills it and ends it with OK
// or Cancel (validation runs as the OK button would run it).
class EditorAnswer : public wxModalDialogHook
{
public:
    // Must be set before a call that opens the editor. It stays in force until replaced, so a test
    // that opens the editor for a second purpose assigns a new one first.
    std::function<int(zemUserEditDlg&)> answer;
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* editor = dynamic_cast<zemUserEditDlg*>(dialog);
        // wxID_NONE tells wxWidgets to show the dialog as usual; another value suppresses it and
        // becomes the result of ShowModal. Without an answer set, an editor would therefore really
        // open and wait for input.
        if (!editor || !answer)
            return wxID_NONE;
        ++shown;
        return answer(*editor);
    }
    void Exit(wxDialog*) override {}
};

// Gives each test a manager of its own over a list in its own folder. The manager is a singleton,
// so it is deleted both before and after a test; otherwise users, log-on state and the path would
// carry over into the next one.
class UserManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemUserManager::DeleteInstance();
        users = zemUserManager::GetInstance();
        users->SetListPathForTests(dir.File("users.lst"));
        hook.Register();
    }
    void TearDown() override
    {
        hook.Unregister();
        zemUserManager::DeleteInstance();
    }

    // Writes a list straight through the file layer, without a manager, so a test can hold records
    // in any order and with any rights, or stand in for another instance's save. Each record is
    // the key U, the name, the 16-byte MD5 of the password and the rights; EL ends the list, even
    // an empty one. Mode 0 gives the text form. A failed ASSERT here leaves only this helper, not
    // the calling test.
    void WriteList(const std::vector<std::tuple<wxString, wxString, unsigned int>>& entries, int mode = 1)
    {
        zemFileOut* out = CFileOut::Create();
        ASSERT_TRUE(out->Open(dir.File("users.lst"), mode));
        for (const auto& e : entries)
        {
            unsigned char digest[16];
            zemMD5OfString(std::get<1>(e), digest);
            out->WriteKey("U");
            out->WriteString(std::get<0>(e));
            out->WriteBuffer(digest, 16);
            out->WriteUInt32(std::get<2>(e));
        }
        out->WriteKey("EL");
        ASSERT_TRUE(out->Close(false));
        out->Release();
    }

    // Declared first so that it is destroyed last, after the members that may still refer to files
    // in it.
    zemTempDir dir;
    // Borrowed from the singleton: it dangles after DeleteInstance and must be fetched again
    // before its next use.
    zemUserManager* users = nullptr;
    EditorAnswer hook;
    // Collects the boxes of the whole test, across manager instances. Checks therefore look at the
    // last box or compare with a count taken beforehand.
    zemMessageRecorder messages;
};
} // namespace

// The name picks the first record that matches without regard to case, and only that record's
// password is compared, with case. So "admin" with "other" fails although the second record,
// ADMIN, has just that password.
TEST_F(UserManagerTest, LogOnMatchesNamesWithoutCaseAndOnlyTheFirst)
{
    WriteList({{"Admin", "secret", ZEM_ROLE_SUPER_USER}, {"ADMIN", "other", ZEM_ROLE_OPERATOR}});
    ASSERT_TRUE(users->Load());
    EXPECT_EQ(nullptr, users->GetCurrentUser());
    EXPECT_FALSE(users->LogOn("admin", "other")); // the later record is never tried
    EXPECT_FALSE(users->LogOn("nobody", "secret"));
    EXPECT_FALSE(users->LogOn("admin", "Secret"));
    EXPECT_TRUE(users->LogOn("aDmIn", "secret"));
    EXPECT_EQ(ZEM_ROLE_SUPER_USER, users->GetCurrentUser()->rights);
}

// Automatic log-on takes the MD5 of the password as 32 upper-case hex digits in place of the
// password itself. The digits are compared with case and at full length, so 31 of them fail, while
// the name still matches without case.
TEST_F(UserManagerTest, AutoLogOnTakesUpperCaseDigits)
{
    WriteList({{"op", "pw", ZEM_ROLE_OPERATOR}});
    ASSERT_TRUE(users->Load());
    const wxString hex = zemMD5HexOfString("pw").Upper();
    EXPECT_FALSE(users->AutoLogOn("op", hex.Lower()));
    EXPECT_FALSE(users->AutoLogOn("op", hex.Left(31)));
    EXPECT_TRUE(users->AutoLogOn("OP", hex));
}

TEST_F(UserManagerTest, SavedListHoldsRecordsInOrderWithoutHiddenUsers)
{
    WriteList({{"service", "s", ZEM_RIGHT_HIDDEN_SERVICE | ZEM_ROLE_SUPER_USER}, {"A", "pw", 0x300}}, 0);
    ASSERT_TRUE(users->Load()); // the text form is read too
    EXPECT_EQ((std::vector<wxString>{"A"}), users->GetUserNames());
    // A's rights, 0x300, do not make it a user editor either, so the answer is no although the
    // hidden record holds the Super User role.
    EXPECT_FALSE(users->HasUserEditor()); // the hidden user does not count
    EXPECT_TRUE(users->LogOn("service", "s"));
    ASSERT_TRUE(users->Save());

    const std::vector<unsigned char> bytes = zemReadBytes(dir.File("users.lst"));
    // Stops the test here on a shorter file, since the next line reads nine bytes without
    // checking.
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_EQ("ZEMBINARY", std::string(bytes.begin(), bytes.begin() + 9));
    // Key index of "U" (0), the name as a u16 count and UTF-16LE units, the 16
    // digest bytes, the rights least significant byte first, then "EL" (1).
    std::vector<unsigned char> record = {0x00, 0x01, 0x00, 'A', 0x00};
    unsigned char digest[16];
    zemMD5OfString("pw", digest);
    record.insert(record.end(), digest, digest + 16);
    // 0x300 becomes 00 03 00 00. The closing 01 is the key of EL, so a match also shows that A is
    // the last record in the list.
    for (unsigned char b : {0x00, 0x03, 0x00, 0x00, 0x01})
        record.push_back(b);
    // Searches for the record instead of using a fixed offset, so the test does not depend on the
    // length of what precedes it.
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), record.begin(), record.end()));
    struct stat st;
    ASSERT_EQ(0, ::stat(dir.File("users.lst").fn_str(), &st));
    // The mask drops the file type bits. What remains must be read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(0600u, st.st_mode & 0777u);
}

// A list whose only record has all 32 rights bits set counts as having no users. Load then opens
// the editor itself, with the name preset and the role locked to Super User, and logs the new user
// on.
TEST_F(UserManagerTest, EmptyListAsksForTheFirstSuperUser)
{
    WriteList({{"placeholder", "x", 0xFFFFFFFFu}});
    hook.answer = [](zemUserEditDlg& editor) {
        EXPECT_EQ("User", editor.GetUserName());
        EXPECT_EQ(ZEM_ROLE_SUPER_USER, editor.GetRights());
        EXPECT_FALSE(editor.RoleChoice()->IsEnabled());
        editor.PasswordField()->ChangeValue("first");
        editor.ConfirmField()->ChangeValue("first");
        return int(wxID_OK);
    };
    ASSERT_TRUE(users->Load());
    ASSERT_EQ(1u, messages.Boxes().size());
    EXPECT_EQ("No users exist. You will now be requried to configure a username and password.",
              messages.Boxes()[0].message);
    ASSERT_NE(nullptr, users->GetCurrentUser());
    EXPECT_EQ("User", users->GetCurrentUser()->name);
    EXPECT_EQ(ZEM_ROLE_SUPER_USER, users->GetCurrentUser()->rights);

    // A second start over the same file: loading raises no question this time, and the password
    // typed into the editor must work.
    zemUserManager::DeleteInstance();
    users = zemUserManager::GetInstance();
    users->SetListPathForTests(dir.File("users.lst"));
    ASSERT_TRUE(users->Load()); // the placeholder is gone, the new user stays
    EXPECT_EQ((std::vector<wxString>{"User"}), users->GetUserNames());
    EXPECT_TRUE(users->LogOn("user", "first"));
}

// Two ways for Load to fail, with different consequences. After a cancelled first user the file
// was still read whole, so saving stays allowed; after a damaged list it is refused, because
// memory does not hold all that the file does.
TEST_F(UserManagerTest, CancelledFirstUserOrDamagedListFailsTheLoad)
{
    hook.answer = [](zemUserEditDlg&) { return int(wxID_CANCEL); };
    WriteList({});
    EXPECT_FALSE(users->Load());
    EXPECT_TRUE(users->IsSaveAllowed());

    // Regression: a list read only in part was overwritten by the shutdown save.
    WriteList({{"A", "pw", 0x300}});
    std::vector<unsigned char> bytes = zemReadBytes(dir.File("users.lst"));
    // Half the bytes cut the list off before its end, as an interrupted write might.
    bytes.resize(bytes.size() / 2);
    zemWriteBytes(dir.File("users.lst"), bytes);
    zemUserManager::DeleteInstance();
    users = zemUserManager::GetInstance();
    users->SetListPathForTests(dir.File("users.lst"));
    EXPECT_FALSE(users->Load());
    EXPECT_FALSE(users->Save());
    EXPECT_EQ(bytes, zemReadBytes(dir.File("users.lst")));
    EXPECT_NE(wxNOT_FOUND, messages.Boxes().back().message.Find("Error loading users list: "));
}

TEST_F(UserManagerTest, AKeyWidthOtherThanOneTwoOrFourFailsTheLoadAtOnce)
{
    // Regression: this 36-byte list (width 3, one key "X") hung the start-up.
    std::vector<unsigned char> f = {'Z', 'E', 'M', 'B', 'I', 'N', 'A', 'R', 'Y'};
    // Numbers go in as four bytes, least significant first: 26 becomes 1A 00 00 00.
    for (uint32_t v : {17u, 26u, 1u})
        for (int i = 0; i < 4; ++i)
            f.push_back((unsigned char)(v >> (8 * i)));
    f.push_back(3);
    for (uint32_t v : {32u, 1u})
        for (int i = 0; i < 4; ++i)
            f.push_back((unsigned char)(v >> (8 * i)));
    f.push_back('X');
    f.push_back(0);
    // The checksum is correct for the 32 bytes so far (9 + 12 + 1 + 8 + 2), so the load cannot
    // fail because of it and the width of 3 is what gets tested. Its own four bytes bring the file
    // to 36.
    const uint32_t crc = (uint32_t)crc32(0, f.data(), (uInt)f.size());
    for (int i = 0; i < 4; ++i)
        f.push_back((unsigned char)(crc >> (8 * i)));
    ASSERT_EQ(36u, f.size());
    zemWriteBytes(dir.File("users.lst"), f);
    EXPECT_FALSE(users->Load());
    ASSERT_EQ(1u, messages.Boxes().size());
    EXPECT_EQ("Error loading users list: " + dir.File("users.lst"), messages.Boxes()[0].message);
    EXPECT_FALSE(users->Save()); // the damaged list is kept for the user to rescue
    EXPECT_EQ(f, zemReadBytes(dir.File("users.lst")));
}

// The logged-on user is recognised without regard to case: the log-on is as "a", the refusal is
// for "A". An unknown name gets a message of its own, and B, who is not logged on, can be deleted.
TEST_F(UserManagerTest, DeleteRefusesTheLoggedOnUserAndSavesAtOnce)
{
    WriteList({{"A", "a", ZEM_ROLE_SUPER_USER}, {"B", "b", 0x300}});
    ASSERT_TRUE(users->Load());
    ASSERT_TRUE(users->LogOn("a", "a"));
    EXPECT_FALSE(users->DeleteUser("A"));
    EXPECT_EQ("User is logged on. Cannot be deleted at this time.", messages.Boxes().back().message);
    EXPECT_FALSE(users->DeleteUser("zz"));
    EXPECT_EQ("Internal Error: User not found!", messages.Boxes().back().message);
    EXPECT_TRUE(users->DeleteUser("b"));

    zemUserManager::DeleteInstance();
    users = zemUserManager::GetInstance();
    users->SetListPathForTests(dir.File("users.lst"));
    ASSERT_TRUE(users->Load());
    EXPECT_EQ((std::vector<wxString>{"A"}), users->GetUserNames());
}

// Regression: an instance opened earlier wrote the whole list it had read at
// start when it ended, and the Super User deleted in the other came back.
TEST_F(UserManagerTest, TwoInstances_TheOlderCopyNeverUndoesTheOthersSave)
{
    const wxString changedElsewhere = "The users list was changed by another instance of the program. It is kept as "
                                      "it is, and the changes made here are not saved: " +
                                      dir.File("users.lst");
    // What the newer instance changes and saves while the older one still holds the list as it was
    // before.
    enum Action
    {
        DELETE_SUPER,
        TAKE_A_RIGHT,
    };
    const struct
    {
        Action first;
        // Whether the older instance then makes an edit of its own. Only in that case does it have
        // something to lose, and something to report.
        bool olderChanges;
    } cases[] = {{DELETE_SUPER, false}, {DELETE_SUPER, true}, {TAKE_A_RIGHT, false}, {TAKE_A_RIGHT, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "action " << c.first << ", older changes " << c.olderChanges);
        WriteList({{"Super", "s", ZEM_ROLE_SUPER_USER}, {"Admin", "a", ZEM_ROLE_SUPER_USER}, {"Op", "o", 0x300}});
        // The older instance reads the list first.
        std::unique_ptr<zemUserManager> older = zemUserManager::CreateForTests();
        // This instance is separate from the singleton, so it survives the DeleteInstance below
        // and two managers over one file can live in one process.
        older->SetListPathForTests(dir.File("users.lst"));
        ASSERT_TRUE(older->Load());
        ASSERT_TRUE(older->LogOn("op", "o"));
        zemUserManager::DeleteInstance();
        users = zemUserManager::GetInstance();
        users->SetListPathForTests(dir.File("users.lst"));
        ASSERT_TRUE(users->Load());
        ASSERT_TRUE(users->LogOn("admin", "a"));
        if (c.first == DELETE_SUPER)
            ASSERT_TRUE(users->DeleteUser("super"));
        else
        {
            hook.answer = [](zemUserEditDlg& editor) {
                editor.RightBox(ZEM_RIGHT_CONNECT)->SetValue(false);
                return int(wxID_OK);
            };
            ASSERT_TRUE(users->EditUser("op", nullptr));
        }
        // The file as the newer instance left it. Nothing the older one does from here on may
        // alter a byte of it.
        const std::vector<unsigned char> saved = zemReadBytes(dir.File("users.lst"));
        const size_t before = messages.Boxes().size();

        if (c.olderChanges)
        {
            hook.answer = [](zemUserEditDlg& editor) {
                editor.PasswordField()->ChangeValue("new");
                editor.ConfirmField()->ChangeValue("new");
                return int(wxID_OK);
            };
            // The edit succeeds in the older instance's memory, hence true, but its save is
            // refused with the message because the file is no longer the one it read.
            EXPECT_TRUE(older->EditUser("op", nullptr));
            ASSERT_EQ(messages.Boxes().size(), before + 1);
            EXPECT_EQ(messages.Boxes().back().message, changedElsewhere);
        }
        // The refused save leaves the change marked as unsaved, so the exit tries again and fails
        // again.
        EXPECT_EQ(older->HasUnsavedChanges(), c.olderChanges);
        EXPECT_EQ(older->SaveAtExit(), !c.olderChanges);
        // With a change there are two boxes, one from the edit and one from the exit. Without one
        // there is nothing to write, so SaveAtExit succeeds silently.
        EXPECT_EQ(messages.Boxes().size(), before + (c.olderChanges ? 2 : 0));
        EXPECT_EQ(zemReadBytes(dir.File("users.lst")), saved) << "the other instance's save stays";

        std::unique_ptr<zemUserManager> next = zemUserManager::CreateForTests();
        next->SetListPathForTests(dir.File("users.lst"));
        ASSERT_TRUE(next->Load());
        const std::vector<wxString> names = next->GetUserNames();
        // Compares two conditions, so it checks both directions: Super is missing if it was
        // deleted and still present if it was not.
        EXPECT_EQ(std::find(names.begin(), names.end(), "Super") == names.end(), c.first == DELETE_SUPER);
        // The old password must still work: the older instance's "new" must not have reached the
        // file.
        ASSERT_TRUE(next->LogOn("op", "o"));
        EXPECT_EQ((next->GetCurrentUser()->rights & ZEM_RIGHT_CONNECT) == 0, c.first == TAKE_A_RIGHT);
    }
}

TEST_F(UserManagerTest, SaveAtExit_OnlyChangesAndAMissingListAndSaysWhenItFails)
{
    // Nothing changed here: the list another instance wrote meanwhile stays,
    // and nothing is said.
    WriteList({{"A", "a", ZEM_ROLE_SUPER_USER}});
    ASSERT_TRUE(users->Load());
    // Plays the other instance: the file gains B after this manager has read it.
    WriteList({{"A", "a", ZEM_ROLE_SUPER_USER}, {"B", "b", 0x300}});
    const std::vector<unsigned char> other = zemReadBytes(dir.File("users.lst"));
    EXPECT_TRUE(users->SaveAtExit());
    EXPECT_EQ(zemReadBytes(dir.File("users.lst")), other);
    EXPECT_TRUE(messages.Boxes().empty());

    // A missing list is written empty, so the next start asks for the first user.
    const wxString fresh = dir.File("fresh.lst");
    zemUserManager::DeleteInstance();
    users = zemUserManager::GetInstance();
    users->SetListPathForTests(fresh);
    // No answer is set for the editor, so this also relies on a missing list failing the load
    // without asking for a first user.
    EXPECT_FALSE(users->Load());
    EXPECT_TRUE(users->SaveAtExit());
    ASSERT_TRUE(wxFileExists(fresh));
    std::unique_ptr<zemUserManager> next = zemUserManager::CreateForTests();
    next->SetListPathForTests(fresh);
    // ReadList is used because Load would react to the empty list by asking for the first user.
    EXPECT_TRUE(next->ReadList());
    EXPECT_TRUE(next->Users().empty());

    // Regression: a failed save at the end of the program said nothing.
    const wxString unwritable = dir.Path() + "/no-such-folder/users.lst";
    zemUserManager::DeleteInstance();
    users = zemUserManager::GetInstance();
    users->SetListPathForTests(unwritable);
    EXPECT_FALSE(users->Load());
    EXPECT_FALSE(users->SaveAtExit());
    EXPECT_EQ(messages.Boxes().back().message, "Error saving users list: " + unwritable);
}

// Empty password fields mean "unchanged" when an existing user is edited: the rights change, yet
// the old password still logs on. The name cannot be edited, and the user is found without regard
// to case.
TEST_F(UserManagerTest, EditKeepsThePasswordWhenBothFieldsStayEmpty)
{
    WriteList({{"A", "a", ZEM_ROLE_SUPER_USER}});
    ASSERT_TRUE(users->Load());
    hook.answer = [](zemUserEditDlg& editor) {
        EXPECT_FALSE(editor.NameField()->IsEnabled());
        EXPECT_EQ("Super User", editor.GetRoleLabel());
        editor.RightBox(ZEM_RIGHT_CALIBRATION)->SetValue(false);
        return editor.Validate() ? int(wxID_OK) : int(wxID_CANCEL);
    };
    EXPECT_TRUE(users->EditUser("a", nullptr));
    EXPECT_TRUE(users->LogOn("A", "a"));
    EXPECT_EQ(ZEM_ROLE_SUPER_USER & ~ZEM_RIGHT_CALIBRATION, users->GetCurrentUser()->rights);
    EXPECT_FALSE(users->EditUser("missing", nullptr));
    EXPECT_EQ("Internal error: User not found!", messages.Boxes().back().message);
}

TEST_F(UserManagerTest, EditFindsTheUserAgainOnceTheEditorCloses)
{
    // Regression: the rights were written into the record the editor opened
    // on, which the list could lose while the editor was open (a freed record).
    WriteList({{"A", "a", ZEM_ROLE_SUPER_USER}, {"B", "b", ZEM_ROLE_OPERATOR}});
    ASSERT_TRUE(users->Load());
    ASSERT_TRUE(users->LogOn("A", "a"));
    // Both passes share one list, so the order matters: the pass that deletes B has to come last.
    for (bool deleted : {false, true})
    {
        SCOPED_TRACE(deleted ? "deleted meanwhile" : "kept");
        hook.answer = [&](zemUserEditDlg& editor) {
            // Runs while EditUser is still waiting for the editor, so B leaves the list between
            // the opening of the editor and the storing of its result.
            if (deleted)
                EXPECT_TRUE(users->DeleteUser("b"));
            editor.RightBox(ZEM_RIGHT_CALIBRATION)->SetValue(true);
            return editor.Validate() ? int(wxID_OK) : int(wxID_CANCEL);
        };
        EXPECT_EQ(!deleted, users->EditUser("b", nullptr));
        if (deleted)
        {
            EXPECT_EQ("The user \"b\" was deleted while it was being edited: nothing was changed.",
                      messages.Boxes().back().message);
            EXPECT_EQ(std::vector<wxString>{"A"}, users->GetUserNames());
        }
        else
            EXPECT_TRUE(users->LogOn("B", "b"));
        if (!deleted)
        {
            EXPECT_EQ(ZEM_ROLE_OPERATOR | ZEM_RIGHT_CALIBRATION, users->GetCurrentUser()->rights);
            // Logs B off again by switching to A; the next pass could not delete B while it was
            // the logged-on user.
            ASSERT_TRUE(users->LogOn("A", "a"));
        }
    }
}

// The checks run in a fixed order, name, then password, then confirmation, and the first failure
// gives the only message. With all fields empty, only the missing name is reported.
TEST(zemUserEditDlg, ValidationOrderAndMessages)
{
    ZEM_REQUIRE_GUI();
    zemUserManager::DeleteInstance();
    zemTempDir dir;
    zemUserManager::GetInstance()->SetListPathForTests(dir.File("users.lst"));
    zemMessageRecorder messages;
    zemUserEditDlg editor(nullptr);
    struct Case
    {
        const char *name, *password, *confirm;
        // True for an existing user, where two empty password fields are accepted; a new user
        // needs a password. Filling just one field is a mismatch in either case.
        bool edit;
        const char* message; // null: accepted
    } cases[] = {
        {"", "", "", false, "Please enter a username!"},
        {"new", "", "", false, "Please enter a password!"},
        {"new", "a", "A", false, "Passwords don't match!"},
        {"new", "a", "a", false, nullptr},
        {"old", "", "", true, nullptr},
        {"old", "x", "", true, "Passwords don't match!"},
    };
    for (const Case& c : cases)
    {
        editor.SetUser(c.name, c.edit);
        editor.PasswordField()->ChangeValue(c.password);
        editor.ConfirmField()->ChangeValue(c.confirm);
        // Boxes add up over the cases, so each failing case is checked for exactly one more.
        const size_t before = messages.Boxes().size();
        EXPECT_EQ(c.message == nullptr, editor.Validate()) << c.name << "/" << c.password;
        if (c.message)
        {
            ASSERT_EQ(before + 1, messages.Boxes().size());
            EXPECT_EQ(c.message, messages.Boxes().back().message);
        }
    }
    zemUserManager::DeleteInstance();
}

// The role list and the right boxes show the same rights: picking a role sets the boxes, and
// changing a box selects the role that matches exactly, or "Custom..." if none does.
TEST(zemUserEditDlg, RolesAndBoxesFollowEachOther)
{
    ZEM_REQUIRE_GUI();
    zemUserEditDlg editor(nullptr);
    EXPECT_EQ("Custom...", editor.GetRoleLabel());
    EXPECT_EQ(0u, editor.GetRights());

    editor.RoleChoice()->SetSelection(2); // Operator
    // SetSelection sends no event, so the one a user's pick would cause is built and processed by
    // hand. Without it the boxes would not follow.
    wxCommandEvent pick(wxEVT_COMBOBOX, editor.RoleChoice()->GetId());
    pick.SetEventObject(editor.RoleChoice());
    editor.RoleChoice()->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(ZEM_ROLE_OPERATOR, editor.GetRights());

    editor.SetRights(ZEM_ROLE_NORMAL_USER);
    EXPECT_EQ("Normal User", editor.GetRoleLabel());
    wxCheckBox* box = editor.RightBox(ZEM_RIGHT_EDIT_USERS);
    box->SetValue(true);
    // SetValue on a check box is silent too, so the click is sent by hand. One right more than
    // Normal User holds fits no role, and the label falls back to "Custom...".
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ("Custom...", editor.GetRoleLabel());
    // Bits without a box are lost: the word is built from the boxes only.
    editor.SetRights(ZEM_RIGHT_HIDDEN_SERVICE | ZEM_RIGHT_CONNECT);
    EXPECT_EQ(unsigned(ZEM_RIGHT_CONNECT), editor.GetRights());
}
