// The real program with the real plug-in against the simulated unit over
// TCP: the unit's sheet names a log setup that is gone and shows an RW
// buffer past its rows. Opening the Custom Calculations tab asks about both
// blocks and repairs them; the repaired sheet goes up to the unit, and the
// next read of the setup finds nothing to ask about.
#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "../../ui/zemDialogAnswer.h"
#include "../../ui/zemSetupWindowDriver.h"
#include "../../views/zemProgramFixture.h"
#include "zemSheetPageDriver.h"
#include "common/zemProgressWindow.h"
#include "common/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalcLogSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "zemSimSheetReferences.h"
#include "zemTestProgram.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSheetPageDriver;
namespace refs = zemSimSheetReferences;
constexpr unsigned int kRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT;

// Every window that asks the user, in the order it came up: a message box
// by its text, any other dialog by its title; progress windows are left out.
// Answers nothing itself: made after the answers, it is asked before them.
class DialogJournal : public wxModalDialogHook
{
public:
    DialogJournal() { Register(); }
    ~DialogJournal() override { Unregister(); }
    std::vector<wxString> shown;
    std::string Text() const
    {
        std::string text;
        for (const wxString& s : shown)
            text += "[" + s.utf8_string() + "] ";
        return text;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<zemProgressWindow*>(dialog) || dynamic_cast<wxGenericProgressDialog*>(dialog))
            return wxID_NONE;
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        shown.push_back(box ? box->GetMessage() : dialog->GetTitle());
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// The first block of the list that is not marked deleted, or null.
template <class Block> const Block* LiveBlock(const std::vector<Block>& blocks, const wxString& name)
{
    for (const Block& block : blocks)
        if (!block.deleted && block.name == name)
            return &block;
    return nullptr;
}

template <class Block> size_t LiveCount(const std::vector<Block>& blocks)
{
    return size_t(std::count_if(blocks.begin(), blocks.end(), [](const Block& b) { return !b.deleted; }));
}

class zemCustomCalcReferencesEndToEnd : public zemProgramEndToEnd
{
protected:
    // Reads the setup the unit holds and opens the Custom Calculations tab.
    zemCustomCalcSetupPage* ReadAndOpen()
    {
        Press(static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page), zemID_OPS_READ_SETUP);
        setupWnd = SetupWindow(window);
        return setupWnd ? OpenSheetTab(setupWnd) : nullptr;
    }
    // Gives the page's reference-check timer its ticks until `done` holds.
    static void WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 600 && !done(); ++i)
        {
            wxMilliSleep(5);
            wxYield();
        }
        Settle();
    }
    // The sheet the unit holds now.
    std::unique_ptr<zemSetupData> Stored()
    {
        const std::vector<uint8_t> image = setup->StoredImage();
        auto data = std::make_unique<zemSetupData>(setupWnd->GetUnit());
        data->ReadTheSetup(image.data(), image.size(), false);
        return data;
    }

    zemConnectedDialog* window = nullptr;
    zemSetupTabWnd* setupWnd = nullptr;
};
} // namespace

TEST_F(zemCustomCalcReferencesEndToEnd, StaleBlocks_AskedRepairedUploadedAndNotAskedAgain)
{
    const std::vector<uint8_t> image = refs::Image();
    ASSERT_FALSE(image.empty());
    zemWriteTestUsers(dir.File("users.lst"), "admin", kRights);
    setup->StoreImage(image);
    window = StartAndConnect();
    ASSERT_NE(nullptr, window);

    std::vector<wxString> offered;
    zemDialogAnswer<zemCustomCalcLogSelectDlg> select([&](zemCustomCalcLogSelectDlg& d) {
        for (unsigned i = 0; i < d.GetChoice()->GetCount(); ++i)
            offered.push_back(d.GetChoice()->GetString(i));
        d.GetChoice()->SetStringSelection(refs::SECOND_LOG);
        return wxID_OK;
    });
    wxString logShown;
    zemDialogAnswer<zemCustomCalcLogSetupDlg> logSetup([&](zemCustomCalcLogSetupDlg& d) {
        logShown = d.GetLogRecordsField()->GetValue();
        return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL;
    });
    wxString firstRow, rows;
    zemDialogAnswer<zemCustomCalcRWBufSetupDlg> rwSetup([&](zemCustomCalcRWBufSetupDlg& d) {
        firstRow = d.GetFirstRowField()->GetValue();
        rows = d.GetRowsField()->GetValue();
        return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL;
    });
    zemDialogAnswer<zemCustomCalcRWSelectDlg> rwSelect([](zemCustomCalcRWSelectDlg&) { return wxID_OK; });
    DialogJournal journal;

    zemCustomCalcSetupPage* page = ReadAndOpen();
    ASSERT_NE(nullptr, page) << (Texts().empty() ? "" : Texts().back().utf8_string());
    WaitFor([&] { return !rwSetup.titles.empty(); });
    ASSERT_TRUE(page->IsSheetShown());

    // The missing log is asked about first, then the RW block is reported and set up again.
    const wxString modified = wxString::Format(
        "RW Buffer reference \"%s\" has been modified. The RW Buffer reference must be reconfigured.", refs::BUFFER);
    EXPECT_EQ((std::vector<wxString>{"Select Replacement Log setup...", "Log Data Block Configuration", modified,
                                     "RW Buffer Block Configuration"}),
              journal.shown)
        << journal.Text();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ("Delete Log Reference", offered[0]);
    for (const char* log : {refs::FIRST_LOG, refs::SECOND_LOG})
        EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), wxString(log))) << log;
    EXPECT_EQ(offered.end(), std::find(offered.begin(), offered.end(), wxString(refs::MISSING_LOG)));
    EXPECT_EQ("24", logShown) << "the dialog shows the chosen log's records";
    EXPECT_EQ(0, logSetup.refused);
    EXPECT_EQ("0", firstRow);
    EXPECT_EQ(wxString::Format("%u", refs::BUFFER_ROWS), rows);
    EXPECT_EQ(0, rwSetup.refused);
    EXPECT_TRUE(rwSelect.titles.empty()) << "the buffer is there: no missing-buffer question";

    // On the sheet: the replacement at the old anchor, the RW block inside its buffer.
    zemCustomCalcSheet& sheet = page->GetSheetModel();
    EXPECT_EQ(1u, LiveCount(sheet.LogBlocks()));
    const zemCustomCalcLogBlock* log = LiveBlock(sheet.LogBlocks(), refs::SECOND_LOG);
    ASSERT_NE(nullptr, log);
    EXPECT_EQ(1, log->anchorRow);
    EXPECT_EQ(1, log->anchorColumn);
    EXPECT_EQ(1u, LiveCount(sheet.RWBufBlocks()));
    const zemCustomCalcRWBufBlock* rw = LiveBlock(sheet.RWBufBlocks(), refs::BUFFER);
    ASSERT_NE(nullptr, rw);
    EXPECT_EQ(0u, rw->firstRow);
    EXPECT_EQ(refs::BUFFER_ROWS, rw->rowCount);
    EXPECT_EQ(-1, sheet.GetUndoPosition()) << "a repair cannot be undone";
    const zemCustomCalcCell* anchor = sheet.GetCell(1, 1);
    ASSERT_NE(nullptr, anchor);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), anchor->kind);

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    {
        std::unique_ptr<zemSetupData> held = Stored();
        const std::vector<zemSetupBlock*> sheets = held->FindBlocks({zemMakeTag("CCAL")});
        ASSERT_EQ(1u, sheets.size());
        const auto* stored = static_cast<const zemCustomCalcBlock*>(sheets[0]);
        EXPECT_EQ(nullptr, LiveBlock(stored->logBlocks, refs::MISSING_LOG));
        const zemCustomCalcLogBlock* storedLog = LiveBlock(stored->logBlocks, refs::SECOND_LOG);
        ASSERT_NE(nullptr, storedLog);
        EXPECT_EQ(1, storedLog->anchorRow);
        const zemCustomCalcRWBufBlock* storedRW = LiveBlock(stored->rwBufBlocks, refs::BUFFER);
        ASSERT_NE(nullptr, storedRW);
        EXPECT_EQ(0u, storedRW->firstRow);
        EXPECT_EQ(refs::BUFFER_ROWS, storedRW->rowCount);
    }

    // A new read of the unit: the stored blocks fit their setups, nothing is asked.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    ASSERT_EQ(nullptr, SetupWindow(window));
    journal.shown.clear();
    page = ReadAndOpen();
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsSheetShown());
    // The check runs on the first ticks after the sheet is shown; give it several.
    for (int i = 0; i < 200; ++i)
    {
        wxMilliSleep(5);
        wxYield();
    }
    EXPECT_TRUE(journal.shown.empty()) << journal.Text();
    EXPECT_NE(nullptr, LiveBlock(page->GetSheetModel().LogBlocks(), refs::SECOND_LOG));
    EXPECT_NE(nullptr, LiveBlock(page->GetSheetModel().RWBufBlocks(), refs::BUFFER));
}
