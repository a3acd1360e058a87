/*
 * Checks the watchdog page against the WDOG block of a setup: the values it gives a missing block,
 * the timeouts it shows and writes back, its printed rows and an import from a second unit. Open()
 * hosts the page on the current setup, and the tests compare its controls with the block before
 * and after Store(). Block() adds the block when it is missing, so a test that needs it absent
 * calls DropBlock() first.
 */
#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include "pages/general/zemWatchDogPage.h"
#include "pages/zemPageSupport.h"
#include "setup/zemUnitNameBlock.h"
#include "zemGeneralPagesFixture.h"

namespace
{
class zemWatchDogPageTest : public zemGeneralPagesFixture
{
protected:
    zemWatchDogPage* Open() { return Host<zemWatchDogPage>(84, "zemWatchDogPage", "Watchdog"); }
    zemWatchDogBlock* Block()
    {
        // Since this adds a missing block, it cannot prove that the page did so; the first test
        // therefore looks with Find().
        return dynamic_cast<zemWatchDogBlock*>(zemFindOrAddBlock(&Current(), zemMakeTag("WDOG")));
    }
    static void DropBlock(zemSetupData& setup)
    {
        if (zemSetupBlock* old = setup.FindBlock(zemMakeTag("WDOG")))
        {
            // Taken out before it is freed, so the setup is not left holding a dangling pointer.
            setup.RemoveBlock(old);
            delete old;
        }
    }
};

TEST_F(zemWatchDogPageTest, MissingBlock_AppearsWithItsDefaults)
{
    DropBlock(Current());
    auto* page = Open();
    auto* block = Find<zemWatchDogBlock>("WDOG"); // added by the page itself
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetTimeout(), 5);
    EXPECT_EQ(block->GetEnabled(), 0);
    EXPECT_FALSE(page->GetEnabledBox()->GetValue());
    EXPECT_EQ(page->GetTimeoutChoice()->GetStringSelection(), "5");
    EXPECT_EQ(page->GetTimeouts().size(), 6u);
}

TEST_F(zemWatchDogPageTest, Timeout_OfferedValuesAndOthersKeep)
{
    struct Case
    {
        uint8_t stored;
        const char* shown;
        uint8_t written;
    } cases[] = {{30, "30", 30}, {60, "60", 60}, {45, "45", 45}, {0, "0", 0}, {200, "200", 200}};
    for (const Case& c : cases)
    {
        Block()->SetTimeout(c.stored);
        auto* page = Open();
        EXPECT_EQ(page->GetTimeoutChoice()->GetStringSelection(), c.shown) << int(c.stored);
        EXPECT_TRUE(page->Validate());
        page->Store();
        EXPECT_EQ(Block()->GetTimeout(), c.written) << int(c.stored);
        page->DestroyPage();
    }
}

TEST_F(zemWatchDogPageTest, Store_WritesTheChangesAndPrintShowsThem)
{
    auto* page = Open();
    page->GetEnabledBox()->SetValue(true);
    page->GetTimeoutChoice()->SetStringSelection("20");
    page->Store();
    EXPECT_EQ(Block()->GetEnabled(), 1);
    EXPECT_EQ(Block()->GetTimeout(), 20);
    EXPECT_EQ(PrintedRows(page),
              (std::vector<std::vector<wxString>>{{"Watchdog status:", "Enabled"}, {"Watchdog Timeout:", "20"}}));
    // No Store() follows: the block was last written as 1, so "Disabled" can only come from the
    // checkbox.
    page->GetEnabledBox()->SetValue(false);
    EXPECT_EQ(PrintedRows(page)[0][1], "Disabled");
}

TEST_F(zemWatchDogPageTest, Import_CopiesBothValuesAndFailsWithoutASourceBlock)
{
    zemPageTestUnit other;
    other.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    auto* theirs = dynamic_cast<zemWatchDogBlock*>(zemFindOrAddBlock(other.unit->GetSetupData(), zemMakeTag("WDOG")));
    ASSERT_NE(theirs, nullptr);
    theirs->SetTimeout(15);
    theirs->SetEnabled(1);

    zemWatchDogPage target, source;
    target.SetTargetSetup(&Current());
    source.SetTargetSetup(other.unit->GetSetupData());
    ASSERT_TRUE(target.AttachSource(&source, nullptr));
    EXPECT_TRUE(target.Import());
    EXPECT_EQ(Block()->GetTimeout(), 15);
    EXPECT_EQ(Block()->GetEnabled(), 1);

    // Frees the block that theirs points to, so theirs must not be used below.
    DropBlock(*other.unit->GetSetupData());
    // Differs from the 15 imported above, so a failed import that still wrote the old value would
    // show.
    Block()->SetTimeout(10);
    EXPECT_FALSE(target.Import());
    EXPECT_EQ(Block()->GetTimeout(), 10);
}
} // namespace
