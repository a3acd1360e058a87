// The reference check on the real sheet page, over the simulated unit's setup
// whose sheet names a log that is gone and an RW block past its buffer.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "customcalc/sheet/zemCustomCalcLogSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcPageReferenceCheck.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemSheetPageDriver.h"
#include "zemSimSheetReferences.h"
#include "zemTestSupport.h"

namespace
{
namespace refs = zemSimSheetReferences;

// Each test registers its dialog answers and sets checked before calling Open. The check runs from
// a timer inside Open, so anything set later would come too late, and Open calls checked in its
// first round.
class PageReferenceCheckTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        // The stale blocks go into the unit before Open builds the page from it.
        refs::AddStaleReferences(*unit.Get());
        frame = new wxFrame(nullptr, wxID_ANY, "sheet", wxPoint(0, 0), wxSize(900, 600));
    }
    void TearDown() override
    {
        // Both pointers can still be null if setup ended early. The page goes before the frame it
        // was built on, and both go before the unit, which is a member and outlives TearDown.
        if (page)
            page->DestroyPage();
        if (frame)
            frame->Destroy();
        // Destroy on a top-level window only queues it; idle processing does the actual deletion.
        wxTheApp->ProcessIdle();
    }
    // The page as the Custom Calculations page builds it, extracted; its
    // reference-check timer runs the check once the sheet is shown.
    void Open(bool readOnly = false)
    {
        page = zemSheetPageDriver::BuildPage<zemCustomCalcSetupPage>(unit.Get(), frame, readOnly);
        ASSERT_NE(nullptr, page);
        frame->Show();
        // At most 400 rounds of 5 ms, so about 2 seconds plus event handling. Running out of
        // rounds is no failure here; the tests find out from the titles their answers recorded.
        for (int i = 0; i < 400 && !checked(); ++i)
        {
            wxMilliSleep(5);
            // Dispatches the timer event; without it the check would never run.
            wxYield();
        }
    }
    const zemCustomCalcLogBlock* LiveLog() const
    {
        // Blocks marked deleted can remain in the list, so the first one without the mark counts.
        // The pointer refers into the sheet's own list.
        for (const zemCustomCalcLogBlock& block : page->GetSheetModel().LogBlocks())
            if (!block.deleted)
                return &block;
        return nullptr;
    }
    const zemCustomCalcRWBufBlock* LiveBuffer() const
    {
        for (const zemCustomCalcRWBufBlock& block : page->GetSheetModel().RWBufBlocks())
            if (!block.deleted)
                return &block;
        return nullptr;
    }
    // The stale blocks as the unit holds them: the log of the missing name
    // and the buffer at its old first row.
    void ExpectTheStaleBlocks() const
    {
        const zemCustomCalcLogBlock* log = LiveLog();
        // A fatal assertion leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_NE(nullptr, log);
        EXPECT_EQ(wxString(refs::MISSING_LOG), log->name);
        const zemCustomCalcRWBufBlock* buffer = LiveBuffer();
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(refs::BLOCK_FIRST_ROW, buffer->firstRow);
    }

    zemCalcTestUnit unit;
    wxFrame* frame = nullptr;
    zemCustomCalcSetupPage* page = nullptr;
    std::function<bool()> checked;
};
} // namespace

TEST_F(PageReferenceCheckTest, Timer_ReplacesTheMissingLogAndRepairsTheRWBlock)
{
    zemMessageRecorder boxes(wxOK);
    std::vector<wxString> offered;
    zemDialogAnswer<zemCustomCalcLogSelectDlg> select([&](zemCustomCalcLogSelectDlg& dialog) {
        // Copied out while the dialog is up, because the assertions run after Open has returned.
        for (unsigned i = 0; i < dialog.GetChoice()->GetCount(); ++i)
            offered.push_back(dialog.GetChoice()->GetString(i));
        dialog.GetChoice()->SetStringSelection(refs::SECOND_LOG);
        return wxID_OK;
    });
    zemDialogAnswer<zemCustomCalcLogSetupDlg> logSetup(
        [](zemCustomCalcLogSetupDlg& dialog) { return dialog.ValidateAndStore() ? wxID_OK : wxID_CANCEL; });
    wxString firstRow, rows;
    zemDialogAnswer<zemCustomCalcRWBufSetupDlg> rwSetup([&](zemCustomCalcRWBufSetupDlg& dialog) {
        // Read before ValidateAndStore, so these are the values the dialog opened with.
        firstRow = dialog.GetFirstRowField()->GetValue();
        rows = dialog.GetRowsField()->GetValue();
        return dialog.ValidateAndStore() ? wxID_OK : wxID_CANCEL;
    });
    // The RW block is handled after the log, so its dialog marks the end of both repairs.
    checked = [&] { return !rwSetup.titles.empty(); };
    Open();

    ASSERT_EQ(1u, select.titles.size());
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(wxString("Delete Log Reference"), offered[0]);
    EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), wxString(refs::FIRST_LOG)));
    ASSERT_EQ(1u, logSetup.titles.size());
    const zemCustomCalcLogBlock* log = LiveLog();
    ASSERT_NE(nullptr, log);
    EXPECT_EQ(wxString(refs::SECOND_LOG), log->name);
    // Rows and columns count from 0, so 1 and 1 is cell B2: the replacement sits at the old
    // anchor.
    EXPECT_EQ(1, log->anchorRow);
    EXPECT_EQ(1, log->anchorColumn);

    ASSERT_EQ(1u, rwSetup.titles.size());
    // The dialog opens on the whole buffer, from row 0 with all its rows, and not on the stale
    // first row.
    EXPECT_EQ(wxString("0"), firstRow);
    EXPECT_EQ(wxString::Format("%u", refs::BUFFER_ROWS), rows);
    const zemCustomCalcRWBufBlock* buffer = LiveBuffer();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0u, buffer->firstRow);
    EXPECT_EQ(refs::BUFFER_ROWS, buffer->rowCount);
    bool told = false;
    for (const auto& box : boxes.Boxes())
        told |= box.message == wxString::Format("RW Buffer reference \"%s\" has been modified. The RW Buffer "
                                                "reference must be reconfigured.",
                                                refs::BUFFER);
    EXPECT_TRUE(told);
    // The repair leaves no undo step to go back to.
    EXPECT_EQ(-1, page->GetSheetModel().GetUndoPosition());
}

// Regression: cancelling a repair used to leave the old block deleted.
TEST_F(PageReferenceCheckTest, CancelledDialogs_KeepTheOldBlocks)
{
    zemMessageRecorder boxes(wxOK);
    zemDialogAnswer<zemCustomCalcLogSelectDlg> select([&](zemCustomCalcLogSelectDlg& dialog) {
        // Entry 0 is "Delete Log Reference", so 1 picks a log. The cancel then comes one dialog
        // later, in the log's setup.
        dialog.GetChoice()->SetSelection(1);
        return wxID_OK;
    });
    zemDialogAnswer<zemCustomCalcLogSetupDlg> logSetup([](zemCustomCalcLogSetupDlg&) { return wxID_CANCEL; });
    zemDialogAnswer<zemCustomCalcRWBufSetupDlg> rwSetup([](zemCustomCalcRWBufSetupDlg&) { return wxID_CANCEL; });
    // The RW dialog still has to come up after the log repair was cancelled.
    checked = [&] { return !rwSetup.titles.empty(); };
    Open();
    ASSERT_EQ(1u, rwSetup.titles.size());
    ASSERT_NO_FATAL_FAILURE(ExpectTheStaleBlocks());
    // The cells must survive too, not just the block list: B2 still holds log data.
    const zemCustomCalcCell* anchor = page->GetSheetModel().GetCell(1, 1);
    ASSERT_NE(nullptr, anchor);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), anchor->kind);
}

// A page shown read-only stores nothing, so it asks about no block and
// changes none: the stale blocks stay as the unit holds them.
TEST_F(PageReferenceCheckTest, ReadOnlyPage_AsksNothingAndChangesNothing)
{
    zemMessageRecorder boxes(wxOK);
    zemDialogAnswer<zemCustomCalcLogSelectDlg> select([](zemCustomCalcLogSelectDlg&) { return wxID_OK; });
    zemDialogAnswer<zemCustomCalcLogSetupDlg> logSetup([](zemCustomCalcLogSetupDlg&) { return wxID_CANCEL; });
    zemDialogAnswer<zemCustomCalcRWBufSetupDlg> rwSetup([](zemCustomCalcRWBufSetupDlg&) { return wxID_CANCEL; });
    bool shown = false;
    // Stays false throughout Open, which therefore uses all its rounds: at least 2 seconds, or
    // some 20 timer periods, in which a question could appear.
    checked = [&] { return shown; };
    Open(true);
    for (int i = 0; i < 60; ++i) // the timer ticks every 100 ms
    {
        wxMilliSleep(10);
        wxYield();
    }
    shown = true;
    EXPECT_TRUE(select.titles.empty());
    EXPECT_TRUE(logSetup.titles.empty());
    EXPECT_TRUE(rwSetup.titles.empty());
    EXPECT_TRUE(boxes.Boxes().empty());
    ASSERT_NO_FATAL_FAILURE(ExpectTheStaleBlocks());
    // The size includes blocks marked deleted, so 1 also rules out an old block that was marked
    // and replaced by a new one.
    EXPECT_EQ(1u, page->GetSheetModel().LogBlocks().size());
    EXPECT_EQ(1u, page->GetSheetModel().RWBufBlocks().size());
}
