#include <memory>

#include <gtest/gtest.h>

#include "customcalc/zemCustomCalcBlock.h"
#include "zemDictionaryTestUnit.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

// The sheet's event and comparison ids name their references through the
// setup file's one naming rule, so an element the dictionary does not
// register comes back as itself.
TEST(CustomCalcIdNames, RunSettingIds_KeepTheirElementThroughTheFile)
{
    zemDictionaryTestUnit unit;
    zemSetupData setup(&unit);
    zemTempDir dir;
    const struct
    {
        zemIdReference event, comparison;
    } cases[] = {
        {{1228, 5}, {44, 0}},
        // Regression: both came back as element 0 of their ids.
        {{1228, 20}, {44, 3}},
    };
    for (const auto& c : cases)
        for (int mode : {0, 1})
        {
            SCOPED_TRACE(mode);
            zemCustomCalcBlock::ResetCountersForTest();
            std::unique_ptr<zemCustomCalcBlock> block(
                dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(zemMakeTag("CCAL"))));
            std::unique_ptr<zemCustomCalcBlock> back(
                dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(zemMakeTag("CCAL"))));
            ASSERT_TRUE(block && back);
            block->name = "S";
            block->eventId = c.event;
            block->comparisonId = c.comparison;
            ASSERT_TRUE(zemFileRoundTrip(*block, *back, dir.File(wxString::Format("calc%d", mode)), mode));
            EXPECT_EQ(back->eventId, c.event);
            EXPECT_EQ(back->comparisonId, c.comparison);
        }
    zemCustomCalcBlock::ResetCountersForTest();
}
