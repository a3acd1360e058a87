// The Custom Calculations tab stores the sheets only while the user holds
// the right the tab was offered by.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/textdlg.h>

#include "common/plugin/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
// FindBlocks gets this tag to pick the sheets out of the setup's other blocks.
constexpr uint32_t kRightsSheetTag = zemMakeTag("CCAL");
} // namespace

// The tab was built by the right of its moment and stored whatever the
// user's rights became.
TEST(zemCustomCalcRights, StoreAsksForTheRightWhenItStores)
{
    ZEM_REQUIRE_GUI();
    struct Case
    {
        // What the host grants from just before Store on; the tab is always built while the right
        // is held.
        unsigned int rightsLeft;
        const char* refusal; // empty: stored
    } const cases[] = {
        {ZEM_RIGHT_CUSTOM_CALCULATIONS, ""},
        {0xFFFFFFFFu & ~unsigned(ZEM_RIGHT_CUSTOM_CALCULATIONS),
         "You are not allowed to edit custom calculations: the right \"Edit/View Custom Calculations\" is missing."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rightsLeft);
        // Host, unit and frame are made anew for each case, so a sheet stored by the first case
        // cannot turn up in the second.
        zemFakeMainCallback host;
        host.rights = ZEM_RIGHT_CUSTOM_CALCULATIONS;
        zemScopedMainCallback scoped(&host);
        zemMessageRecorder boxes;
        zemCalcTestUnit unit;
        zemSetupData* setup = unit.Get()->GetSetupData();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "sheet", wxPoint(0, 0), wxSize(900, 600));
        auto* calc = dynamic_cast<zemCustomCalc*>(zemCustomCalc::Create());
        ASSERT_NE(nullptr, calc);
        calc->SetUnit(unit.Get());
        calc->CreatePageWindow(frame);
        calc->CreateControls();
        calc->Extract();
        zemCustomCalcSetupPage* page = calc->GetSheetPage();
        ASSERT_NE(nullptr, page);
        // The sheet opens in a later event, so events are pumped until it has, for at most 200
        // waits of 5 ms, about a second.
        for (int i = 0; i < 200 && page->IsOpeningPending(); ++i)
        {
            wxMilliSleep(5);
            wxYield();
        }
        // A new sheet is the page's until the tab stores it.
        zemDialogAnswer<wxTextEntryDialog> names([](wxTextEntryDialog& d) {
            d.SetValue("Flow");
            return wxID_OK;
        });
        wxCommandEvent press(wxEVT_BUTTON, zemCustomCalcSetupPage::ID_NEW);
        press.SetEventObject(page->GetButton(zemCustomCalcSetupPage::ID_NEW));
        page->GetEventHandler()->ProcessEvent(press);
        ASSERT_NE(nullptr, page->GetCurrentSheet());

        // The rights change after the sheet was made and before it is stored: a check made when
        // the tab was built would give both cases the same result.
        host.rights = c.rightsLeft;
        calc->Store();
        std::vector<wxString> stored;
        for (zemSetupBlock* block : setup->FindBlocks({kRightsSheetTag}))
            stored.push_back(dynamic_cast<zemCustomCalcBlock*>(block)->name);
        // An empty refusal expects the sheet's name in the setup, any other text expects no sheet
        // at all.
        EXPECT_EQ(*c.refusal ? std::vector<wxString>() : std::vector<wxString>{"Flow"}, stored);
        if (*c.refusal)
        {
            ASSERT_FALSE(boxes.Boxes().empty());
            EXPECT_EQ(c.refusal, boxes.Boxes().back().message);
        }
        // The page goes before its parent frame, and the idle pass deletes the destroyed frame
        // while this round's host and unit still live.
        calc->DestroyPage();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
}
