/*
 * Builds the log-on dialog against a temporary program folder and checks its language choice, the
 * language it starts with and the text it returns. The constructor looks for installed catalogues
 * and switches the language, so a test has to create the catalogue files before it builds the
 * dialog. The language outlives the dialog, which is why TearDown releases it.
 */
#include <gtest/gtest.h>
#include <wx/combobox.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include "host/zemConfigResources.h"
#include "host/zemLanguages.h"
#include "host/zemLogOnDialog.h"
#include "zemTestSupport.h"

namespace
{
class LogOnDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemSetProgramDirForTests(dir.Path());
    }
    void TearDown() override
    {
        ReleaseLocale();
        zemSetProgramDirForTests(wxString());
    }
    void InstallCatalogue(const wxString& locale)
    {
        const wxString path = dir.Path() + "/lang/" + locale + "/translation.mo";
        wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
        wxFFile(path, "w").Close();
    }
    zemTempDir dir;
};
} // namespace

TEST_F(LogOnDialogTest, WithoutCataloguesOnlyDefaultIsOffered)
{
    zemLogOnDialog dialog(nullptr);
    ASSERT_EQ(1u, dialog.LanguageChoice()->GetCount());
    EXPECT_EQ("Default", dialog.LanguageChoice()->GetString(0));
    EXPECT_EQ(-1, dialog.GetLanguage());
    EXPECT_EQ(ZEM_LANGUAGE_DEFAULT, GetCurrentLanguage()); // the switch ran once
    EXPECT_EQ("Log on", dialog.GetTitle());
    EXPECT_TRUE(dialog.PasswordField()->HasFlag(wxTE_PASSWORD));
}

TEST_F(LogOnDialogTest, FieldsAreReturnedAsTyped)
{
    zemLogOnDialog dialog(nullptr);
    // ChangeValue sets the text without sending a text event. The spaces around and inside the
    // values show that nothing is trimmed.
    dialog.NameField()->ChangeValue(" Admin ");
    dialog.PasswordField()->ChangeValue("p w");
    EXPECT_EQ(" Admin ", dialog.GetUserName());
    EXPECT_EQ("p w", dialog.GetPassword());
}

TEST_F(LogOnDialogTest, EnglishIsPreselectedUnlessTheSystemLanguageHasACatalogue)
{
    InstallCatalogue("de_DE");
    InstallCatalogue("en_GB");
    zemLogOnDialog dialog(nullptr);
    // One entry for each catalogue; the Default entry of the empty folder is not added to them.
    EXPECT_EQ(2u, dialog.LanguageChoice()->GetCount());
    const int chosen = dialog.GetLanguage();
    // The preselection depends on the machine, so the expected value is chosen at run time.
    const int system = wxLocale::GetSystemLanguage();
    if (system == wxLANGUAGE_GERMAN)
        EXPECT_EQ(wxLANGUAGE_GERMAN, chosen);
    else
        EXPECT_EQ(ZEM_LANGUAGE_PREFERRED, chosen);
    EXPECT_EQ(chosen, GetCurrentLanguage());
}
