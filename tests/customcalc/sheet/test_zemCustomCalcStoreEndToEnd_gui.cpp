// The real program with the real plug-in against the simulated unit: a
// sheet large enough to be checked on a worker is stored by the sheet
// switch under the progress window, then Upload is aborted in its check.
// The Abort ends as every cancel does (the window says "Aborted!" once,
// nothing in red, no box follows), nothing reaches the unit, and the page,
// its sheet and the block stay as the switch left them.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "common/plugin/zemUserRights.h"
#include "common/threads/zemProgressWindow.h"
#include "customcalc/formula/zemCustomCalcSheetCheck.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemCalcSheetCells.h"
#include "zemProgramFixture.h"
#include "zemProgressWindowDriver.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetEndToEndFixture.h"
#include "zemSheetPageDriver.h"

// Named: the helpers share a unit with other files' unnamed ones.
namespace zemStoreEndToEndTest
{
using namespace zemSetupWindowDriver;
using namespace zemSheetPageDriver;
constexpr unsigned int kRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT;

// One progress window as the user saw it: its title and its messages
// ("TYPE text"), and whether the user pressed Abort.
struct Seen
{
    wxString title;
    std::vector<std::string> lines;
    bool pressed = false;
};

// Plays the user of every progress window: presses Abort as soon as the
// window opens while `abort` is set, and closes an ended window that waits.
class User : public wxModalDialogHook, public wxTimer
{
public:
    bool abort = false;
    std::vector<Seen> seen;

    User() { Register(); }
    ~User() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* window = dynamic_cast<zemProgressWindow*>(dialog);
        if (!window)
            return wxID_NONE;
        m_window = window;
        seen.push_back({window->GetTitle(), {}, false});
        Start(20);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog != m_window)
            return;
        Stop();
        Read();
        m_window = nullptr;
    }
    void Notify() override
    {
        if (!m_window)
            return;
        if (zemProgressEnded(*m_window))
        {
            Stop();
            Read();
            zemPressProgressButton(*m_window);
        }
        else if (abort && !seen.back().pressed && m_window->GetAbortButton())
        {
            seen.back().pressed = true;
            zemPressProgressButton(*m_window);
        }
    }

private:
    void Read()
    {
        std::vector<std::string>& lines = seen.back().lines;
        lines.clear();
        for (const wxString& line : wxSplit(m_window->MessagesText(), '\n'))
            if (!line.empty())
                lines.push_back(
                    (line.Mid(1, 4).Trim() + " " + line.AfterFirst('|').Mid(1).BeforeLast('\r')).utf8_string());
    }

    zemProgressWindow* m_window = nullptr;
};

// The sheet's cells as the grid holds them: position, text and status.
std::vector<std::string> GridCells(const zemCustomCalcSheet& sheet)
{
    std::vector<std::string> cells;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        cells.push_back(std::to_string(cell.row) + "," + std::to_string(cell.column) + "," +
                        std::to_string(cell.status) + ":" + cell.text.utf8_string());
    }
    return cells;
}

class zemCustomCalcStoreEndToEnd : public zemSheetEndToEnd
{
};

TEST_F(zemCustomCalcStoreEndToEnd, LargeSheet_StoredUnderTheProgressWindowAndAnAbortedUploadChangesNothing)
{
    zemWriteTestUsers(dir.File("users.lst"), "admin", kRights);
    // Room for the large sheet: a setup the unit cannot hold is refused
    // before the page's check.
    setup->setupSize = 16 << 20;
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().deviceMemory.resize(size_t(setup->setupAddress) + setup->setupSize, 0);
    }
    setup->PublishSystemInfo();
    ASSERT_NE(nullptr, ConnectAndReadSetup(DefaultSetupImage()));
    // 110 rows of a number and 199 formulas, each reading an id and its
    // left neighbour: just past the work a worker takes.
    std::vector<zemCustomCalcCell> cells;
    for (uint16_t row = 0; row < 110; ++row)
        for (uint16_t column = 0; column < 200; ++column)
            cells.push_back(column ? zemInputFormulaCell(row, column,
                                                         "=GETIDVAL(id_tpv_cycle_time)+" +
                                                             zemCustomCalcTestMode::CellName(row, column - 1))
                                   : zemNumberCell(row, 0, wxString::Format("%d", row)));
    zemFlowComputer* unit = setupWnd->GetUnit();
    zemCustomCalcBlock* large = zemAddSheet(*unit, "Large", cells, "kept = 1\n");
    ASSERT_NE(nullptr, large);
    ASSERT_NE(nullptr, zemAddSheet(*unit, "Other", {}, wxString()));
    zemCustomCalcSetupPage* page = OpenSheetTab(setupWnd);
    ASSERT_NE(nullptr, page);
    // A sheet this large loads for a while in a checking build.
    auto loaded = [page] { return WaitUntil([page] { return !page->IsOpeningPending(); }, 120000); };
    ASSERT_TRUE(loaded());
    ASSERT_EQ(0, page->GetCurrentIndex());
    ASSERT_GE(zemCustomCalcCheckWork(page->GetSheetModel()), ZEM_CUSTOMCALC_CHECK_WORKER_WORK);
    User user;

    // The switch stores the sheet under the progress window.
    ChooseSheet(page, 1);
    ASSERT_TRUE(loaded());
    ASSERT_EQ(1u, user.seen.size());
    EXPECT_EQ("Validating Sheet...", user.seen[0].title);
    EXPECT_TRUE(user.seen[0].lines.empty()) << user.seen[0].lines[0];
    ASSERT_EQ(1, page->GetCurrentIndex()) << "the switch went on";
    EXPECT_NE("kept = 1\n", large->script);
    EXPECT_NE(wxString::npos, large->script.find("_lua_entry"));
    EXPECT_EQ(cells.size(), large->usedCells.size()) << "every cell is compiled";
    ChooseSheet(page, 0);
    ASSERT_TRUE(loaded());
    ASSERT_EQ(0, page->GetCurrentIndex());
    EXPECT_EQ(1u, user.seen.size()) << "the empty sheet is stored at once";

    // Upload, aborted in the check of the page it leaves.
    const wxString script = large->script;
    const std::vector<uint16_t> usedCells = large->usedCells;
    const std::vector<std::string> grid = GridCells(page->GetSheetModel());
    const std::vector<uint8_t> held = setup->StoredImage();
    const size_t shown = answers.messagesShown.size(), boxesShown = Texts().size();
    zemPage* current = setupWnd->GetCurrentPage();
    user.abort = true;
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    Settle();
    ASSERT_EQ(2u, user.seen.size()) << "one progress window, which the Abort ends";
    EXPECT_TRUE(user.seen[1].pressed);
    EXPECT_EQ((std::vector<std::string>{"INFO Aborted!"}), user.seen[1].lines);
    EXPECT_EQ(shown, answers.messagesShown.size()) << "no box follows";
    EXPECT_EQ(boxesShown, Texts().size());
    EXPECT_EQ(held, setup->StoredImage()) << "nothing reached the unit";
    EXPECT_EQ(current, setupWnd->GetCurrentPage()) << "the user stays on the page";
    EXPECT_EQ(0, page->GetCurrentIndex());
    EXPECT_EQ(0, page->GetSelector()->GetSelection());
    EXPECT_TRUE(page->IsSheetShown());
    EXPECT_EQ(grid, GridCells(page->GetSheetModel())) << "the grid as it was";
    EXPECT_EQ(script, large->script) << "the block as it was";
    EXPECT_EQ(usedCells, large->usedCells);
    EXPECT_TRUE(page->GetEngine().GetCellErrors().empty());

    // Closing the setup window, aborted in the same check, keeps it open.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    Settle();
    ASSERT_EQ(3u, user.seen.size());
    EXPECT_EQ((std::vector<std::string>{"INFO Aborted!"}), user.seen[2].lines);
    EXPECT_EQ(shown, answers.messagesShown.size()) << "nothing asked";
    EXPECT_EQ(setupWnd, SetupWindow(window)) << "the setup window stays";
    EXPECT_EQ(current, setupWnd->GetCurrentPage());
    EXPECT_EQ(grid, GridCells(page->GetSheetModel()));
}
} // namespace zemStoreEndToEndTest
