// The real program exits by its own roads after a copy to the system
// clipboard: a sheet's copy holds an object of the plug-in, which must be
// gone from the clipboard before the plug-in is unloaded, or the toolkit's
// clean-up at the process's end runs code that is no longer there.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/grid.h>

#include "common/plugin/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcClipboardBuffer.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"
#include "views/zemRWBufferView.h"
#include "zemCalcSheetCells.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetEndToEndFixture.h"
#include "zemSimRecords.h"

namespace
{
using namespace zemSetupWindowDriver;

enum class Copy
{
    SheetCtrlC,
    SheetCtrlX,
    RWBufferView,
};
enum class Quit
{
    ExitButton,
    CloseBox,
};
struct Road
{
    const char* name;
    Copy copy;
    Quit quit;
};
void PrintTo(const Road& road, std::ostream* out)
{
    *out << road.name;
}

class zemCustomCalcCopyExitEndToEnd : public zemSheetEndToEnd, public testing::WithParamInterface<Road>
{
protected:
    // What the clipboard offers: the sheet's own format, text.
    static std::pair<bool, bool> Offered()
    {
        if (!wxTheClipboard->Open())
            return {false, false};
        const bool own = wxTheClipboard->IsSupported(wxDataFormat(zemCustomCalcClipboardBuffer::FormatName()));
        const bool text = wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
        wxTheClipboard->Close();
        return {own, text};
    }
    void Key(wxGrid* grid, int code)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = true;
        event.SetEventObject(grid);
        static_cast<zemCustomCalcGrid*>(grid)->OnKeyDown(event);
        Settle();
    }
};

const Road kRoads[] = {
    {"SheetCopy_ExitButton", Copy::SheetCtrlC, Quit::ExitButton},
    {"SheetCut_CloseBox", Copy::SheetCtrlX, Quit::CloseBox},
    {"RWBufferCopy_ExitButton", Copy::RWBufferView, Quit::ExitButton},
};
} // namespace

TEST_P(zemCustomCalcCopyExitEndToEnd, Exit_AfterACopyLeavesNothingOfTheProgramOnTheClipboard)
{
    // Regression: the end-to-end programs ended with a crash in the
    // toolkit's clipboard clean-up after a sheet's copy (their tear-down
    // skipped the program's close).
    const Road road = GetParam();
    if (road.copy == Copy::RWBufferView)
    {
        zemSimRecords::StoreAll(sim, *setup);
        zemConnectedDialog* unit = StartAndConnect();
        ASSERT_NE(nullptr, unit);
        PressLabel(static_cast<zemConnectionMenu*>(unit->GetRecords()[0]->page), "Read R/W Buffers");
        ASSERT_EQ(2u, unit->GetRecords().size());
        auto* view = dynamic_cast<zemRWBufferView*>(unit->GetRecords()[1]->page);
        ASSERT_NE(nullptr, view);
        view->GetGrid()->SelectBlock(0, 0, 0, 0);
        EXPECT_FALSE(view->CopySelectedCells().empty());
        EXPECT_EQ(std::make_pair(false, true), Offered());
    }
    else
    {
        const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
            zemSetupData* data = unit.GetSetupData();
            auto* sheet = static_cast<zemCustomCalcBlock*>(data->CreateBlock(zemMakeTag("CCAL")));
            sheet->name = "Copied";
            sheet->cells = {zemTypedSheetCell(0, 0, "=1+2"), zemTypedSheetCell(0, 1, "text")};
            data->AddBlock(sheet);
        });
        zemCustomCalcSetupPage* page =
            OpenSheets(image, ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT);
        ASSERT_NE(nullptr, page);
        zemCustomCalcGrid* grid = page->GetGrid();
        grid->SetGridCursor(0, 0);
        grid->SelectBlock(0, 0, 0, 1);
        Key(grid, road.copy == Copy::SheetCtrlC ? 'C' : 'X');
        EXPECT_EQ(std::make_pair(true, true), Offered());
    }

    zemConfigDialog* main = app->GetMainWindow();
    boxes->SetAnswer(wxYES);
    answers.messageAnswer = wxID_YES;
    if (road.quit == Quit::ExitButton)
        Press(main, zemConfigDialog::ID_EXIT);
    else
        main->Close();
    ASSERT_TRUE(wxPendingDelete.Member(main)) << "the program ends";
    EXPECT_EQ(std::make_pair(false, false), Offered());
}

INSTANTIATE_TEST_SUITE_P(Roads, zemCustomCalcCopyExitEndToEnd, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });
