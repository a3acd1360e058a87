/*
 * Runs the General folder's pages through their whole life, from the factory to printing. The
 * factories are registered first, the folder then lists its page classes, and each expected one is
 * created, filled, validated, stored, printed and destroyed.
 */
#include <gtest/gtest.h>

#include <set>

#include "pages/zemGeneralPageFactories.h"
#include "ui/zemPageList.h"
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
        "zemCustomStringsPage",      "zemWatchDogPage",        "zemWindowsSecurityPage"};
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
            EXPECT_FALSE(PrintedRows(page).empty()) << info->GetClassName();
            EXPECT_EQ(page->GetClassInfo(), info);
            page->DestroyPage();
            found.insert(info->GetClassName());
        }
        // Each listed entry is released, including those not tested here, and only after the page
        // that refers to it is gone.
        info->Release();
    }
    // The loop passes over absent classes silently; comparing the sets reveals them.
    EXPECT_EQ(found, built);
    zemResetPageFactories();
}
} // namespace
