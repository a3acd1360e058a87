#include <gtest/gtest.h>

#include <set>

#include "pages/general/zemGeneralPageFactories.h"
#include "ui/page/zemPageList.h"
#include "zemGeneralPagesFixture.h"

namespace
{
using zemGeneralPageFactoriesTest = zemGeneralPagesFixture;

// The General folder finds every page built here and each opens, stores and prints.
TEST_F(zemGeneralPageFactoriesTest, GeneralFolder_CreatesThePagesThroughTheirFactories)
{
    zemRegisterGeneralPageFactories();
    zemGeneralPage folder;
    folder.SetUnit(t->unit);
    const std::set<wxString> built = {
        "zemUnitIdentificationPage", "zemGeneralSettingsPage", "zemVariableMeterStatsPage", "zemMaintenancePage",
        "zemCustomStringsPage",      "zemWatchDogPage",        "zemWindowsSecurityPage",    "zemDateTimePage",
        "zemMinMaxIDsPage",          "zemIdFormatPage",        "zemIdReportPage",           "zemFATCheckPage",
        "zemLanguagePage",           "zemCustomStatsPage",     "zemCustomIdPage",           "zemCalcEditPage"};
    std::set<wxString> found;
    for (zemPageClassInfo* info : folder.BuildPageList())
    {
        if (built.count(info->GetClassName()))
        {
            zemBasePage* page = zemCreatePageFor(info, t->unit, t->frame);
            ASSERT_NE(page, nullptr) << info->GetClassName();
            page->CreateControls();
            page->Extract();
            EXPECT_TRUE(page->Validate()) << info->GetClassName();
            page->Store();
            EXPECT_TRUE(page->CanPrint()) << info->GetClassName();
            // A schedule or a statistics list without items prints nothing.
            if (info->GetClassName() != "zemFATCheckPage" && info->GetClassName() != "zemCustomStatsPage")
            {
                EXPECT_FALSE(PrintedRows(page).empty()) << info->GetClassName();
            }
            EXPECT_EQ(page->GetClassInfo(), info);
            page->DestroyPage();
            found.insert(info->GetClassName());
        }
        info->Release();
    }
    EXPECT_EQ(found, built);
    zemResetPageFactories();
}

// Selecting a page in the General folder's tree shows that page, built by its factory.
TEST_F(zemGeneralPageFactoriesTest, GeneralFolder_TreeSelectionShowsTheRegisteredPage)
{
    zemRegisterGeneralPageFactories();
    zemTestRecord record(1001, "zemGeneralPage");
    auto* folder = static_cast<zemGeneralPage*>(zemGeneralPage::Create());
    zemHostPage(folder, *t, record.info);
    struct Case
    {
        uint32_t number;
        const char* className;
    } cases[] = {{5, "zemDateTimePage"},   {84, "zemWatchDogPage"}, {50, "zemUnitIdentificationPage"},
                 {79, "zemMinMaxIDsPage"}, {62, "zemIdFormatPage"}, {34, "zemIdReportPage"},
                 {52, "zemFATCheckPage"},  {6, "zemLanguagePage"},  {25, "zemCalcEditPage"}};
    for (const Case& c : cases)
    {
        zemPageClassInfo* info = folder->FindPageInfo(c.number);
        ASSERT_NE(info, nullptr) << c.className;
        folder->SelectPage(info);
        ASSERT_NE(folder->GetChildPage(), nullptr) << c.className;
        EXPECT_EQ(folder->GetChildPage()->GetClassInfo()->GetClassName(), c.className);
        EXPECT_TRUE(folder->GetChildPage()->IsShown());
    }
    folder->BeforeDestroy();
    folder->DestroyPage();
    zemResetPageFactories();
}
} // namespace
