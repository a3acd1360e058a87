/*
 * Checks which languages and localized files are found below a program folder, with a temporary
 * folder in its place. The fixture tests create empty files under lang/ and then ask the lookup
 * functions. The program folder and the current language are global to the process, so TearDown
 * resets both for the next test.
 */
#include <algorithm>

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include "host/zemConfigResources.h"
#include "host/zemLanguages.h"
#include "zemTestSupport.h"

namespace
{
class LanguagesTest : public testing::Test
{
protected:
    void SetUp() override { zemSetProgramDirForTests(dir.Path()); }
    void TearDown() override
    {
        ReleaseLocale();
        zemSetProgramDirForTests(wxString());
    }

    void Touch(const wxString& relative)
    {
        const wxString path = dir.Path() + "/" + relative;
        // wxFFile creates the file but no folders, so missing parents are made first.
        wxFileName::Mkdir(wxFileName(path).GetPath(), 0700, wxPATH_MKDIR_FULL);
        wxFFile(path, "w").Close();
    }

    zemTempDir dir;
};
} // namespace

TEST(zemLanguages, LocaleTableHasItsNamesInOrder)
{
    const auto& table = zemLocaleTable();
    EXPECT_EQ(218u, table.size());
    EXPECT_STREQ("aa", table.front());
    EXPECT_STREQ("zu", table.back());
    // The entries are plain char pointers; comparing them directly would compare addresses, hence
    // the std::string.
    EXPECT_EQ(3, std::count_if(table.begin(), table.end(), [](const char* n) { return std::string(n) == "zh_TW"; }));
}

TEST_F(LanguagesTest, NoLangFolderMeansNoLanguagesAndTheEnglishFallback)
{
    EXPECT_TRUE(GetAvailableLanguages().empty());
    EXPECT_EQ(dir.Path() + "/lang/en_GB/help.zip", GetLocalizedFilePath("help.zip", true));
    EXPECT_EQ("", GetLocalizedFilePath("help.zip", false));
}

TEST_F(LanguagesTest, LanguagesWithACatalogueAreListedOncePerTableEntry)
{
    Touch("lang/de_DE/translation.mo");
    Touch("lang/zh_TW/translation.mo");
    Touch("lang/xx_XX/translation.mo");
    const auto languages = GetAvailableLanguages();
    // Four is 1 for de_DE plus 3 for zh_TW, which stands in the table three times; xx_XX gets no
    // entry despite its catalogue.
    ASSERT_EQ(4u, languages.size());
    EXPECT_EQ("de_DE", languages[0].canonicalName);
    for (size_t i = 1; i < languages.size(); ++i)
        EXPECT_EQ("zh_TW", languages[i].canonicalName);
}

TEST_F(LanguagesTest, DefaultLanguageAllowsCataloguesAndLocalizedFiles)
{
    EXPECT_EQ(-1, GetCurrentLanguage());
    SetLanguage(-1);
    EXPECT_EQ(ZEM_LANGUAGE_DEFAULT, GetCurrentLanguage());
    Touch("lang/en_GB/help.zip");
    // Only under en_GB: without the fallback it is not found for another locale.
    EXPECT_EQ("", GetLocalizedFilePath("help.zip", false));
    SetLanguage(ZEM_LANGUAGE_PREFERRED);
    EXPECT_EQ(dir.Path() + "/lang/en_GB/help.zip", GetLocalizedFilePath("help.zip", false));

    SetLanguage(wxLANGUAGE_GERMAN);
    EXPECT_EQ("", GetLocalizedFilePath("help.zip", false));
    EXPECT_EQ(dir.Path() + "/lang/en_GB/help.zip", GetLocalizedFilePath("help.zip", true));
    // With a German file in place the same call stops falling back to en_GB.
    Touch("lang/de_DE/help.zip");
    EXPECT_EQ(dir.Path() + "/lang/de_DE/help.zip", GetLocalizedFilePath("help.zip", true));
}
