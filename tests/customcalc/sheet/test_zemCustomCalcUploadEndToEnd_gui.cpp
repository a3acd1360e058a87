// The real program with the real plug-in against the simulated unit: Upload
// of a setup too big for the unit, with the sheet page open on a sheet that
// grew past what the unit holds.
#include <vector>

#include <gtest/gtest.h>

#include "common/plugin/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "ui/setupwindow/zemSetupSummary.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemCalcSheetCells.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetEndToEndFixture.h"
#include "zemSheetPageDriver.h"

namespace
{
using namespace zemSetupWindowDriver;
constexpr unsigned int kRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT;

class zemCustomCalcUploadEndToEnd : public zemSheetEndToEnd
{
};
} // namespace

// Regression: the page checked, compiled and stored the whole sheet before
// the upload said the setup was too big, again at every Upload.
TEST_F(zemCustomCalcUploadEndToEnd, TooBigWithoutTheProgram_RefusedBeforeThePagesCheckAndStore)
{
    // The unit holds its setup and 4 KiB more; the sheet then gains 2,000
    // cells on the page, some 80 KB before any program.
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemAddSheet(unit, "Grown", {zemNumberCell(0, 0, "5"), zemInputFormulaCell(0, 1, "=A1*2")}, wxString());
    });
    ASSERT_FALSE(image.empty());
    setup->setupSize = uint32_t(image.size() + 4096);
    setup->PublishSystemInfo();
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page) << (Texts().empty() ? "" : Texts().back().utf8_string());
    ASSERT_TRUE(page->IsSheetShown());
    zemCustomCalcSheet& model = page->GetSheetModel();
    for (int i = 0; i < 2000; ++i)
    {
        zemCustomCalcCell* cell = model.CreateCell(2 + i / 20, i % 20);
        ASSERT_NE(nullptr, cell);
        cell->kind = zemCustomCalcCell::KIND_NUMBER;
        cell->text = "12345";
    }
    std::vector<zemCustomCalcBlock*> sheets = zemSheetPageDriver::SheetsOf(*setupWnd->GetUnit()->GetSetupData());
    ASSERT_EQ(1u, sheets.size());
    const size_t storedCells = sheets[0]->cells.size();
    const wxString storedScript = sheets[0]->script;
    const size_t shown = answers.messagesShown.size();
    const std::vector<uint8_t> held = setup->StoredImage();

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    Settle();
    const std::vector<wxString> told(answers.messagesShown.begin() + long(shown), answers.messagesShown.end());
    ASSERT_EQ(1u, told.size());
    EXPECT_TRUE(told[0].StartsWith("Setup is too big!\nThe setup takes at least ")) << told[0];
    EXPECT_TRUE(told[0].EndsWith(
        wxString::Format("; the unit holds %s (%u bytes).", zemFormatByteSize(setup->setupSize), setup->setupSize)))
        << told[0];
    // The page neither checked nor stored the sheet: its block is as it was,
    // the grid keeps the cells.
    EXPECT_EQ(storedCells, sheets[0]->cells.size());
    EXPECT_EQ(storedScript, sheets[0]->script);
    EXPECT_EQ(storedCells + 2000, model.GetUsedCount());
    EXPECT_EQ(held, setup->StoredImage()) << "nothing reached the unit";

    // What the page told before its store is no more than the store leaves.
    const uint64_t least = page->GetImageSizeBeforeStore();
    zemSheetPageDriver::ChooseSheet(page, 0); // stores and compiles the sheet shown
    EXPECT_EQ(storedCells + 2000, sheets[0]->cells.size());
    EXPECT_LE(least, setupWnd->GetUnit()->GetSetupData()->GetImageSize());
}
