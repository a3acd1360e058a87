// The real program with the real plug-in against the simulated unit over
// TCP: the unit's script debug text, memory pools and threads in their tabs.
#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "common/threads/zemProgressWindow.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "diagnostics/zemDebugListWnd.h"
#include "diagnostics/zemScriptDebugWnd.h"
#include "zemProgramFixture.h"
#include "zemProgressWindowDriver.h"
#include "zemSetupWindowDriver.h"
#include "zemSimDebugLists.h"

namespace
{
using Rows = std::vector<std::vector<wxString>>;

// Waits for a progress window to end its run, keeps what it says, closes it.
class ProgressReader : public zemProgressWindowDriver
{
public:
    // The callback returns true to go on waiting and false once it has read and closed the window.
    // It writes to text, which is constructed after the base class, so it must not run before this
    // constructor has finished.
    ProgressReader()
        : zemProgressWindowDriver([this](zemProgressWindow& w) {
              if (!zemProgressEnded(w))
                  return true;
              text = w.MessagesText();
              zemPressProgressButton(w);
              return false;
          })
    {
    }
    // Stays empty when no progress window ended while the reader lived, so the checks on its
    // content then fail. The messages are copied before the button is pressed, because the window
    // may be gone afterwards.
    wxString text;
};

class zemDebugWindowsEndToEnd : public zemProgramEndToEnd
{
protected:
    void SetUp() override
    {
        zemProgramEndToEnd::SetUp();
        // The simulated unit serves its state over TCP while the test runs, so this fixture and
        // its tests touch that state only under this lock.
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        zemSimUnit::State& s = sim.GetState();
        // The literal is split after \xB0 because a hex escape takes in every hex digit that
        // follows: joined, the "C" would become part of the escape.
        s.scriptDebug = "flow started\rt = 21 \xB0"
                        "C caf\xE9\r";
        // The order is total, available, used. "Huge" has a total and a used size of 2^31, which a
        // signed 32-bit reading would show as negative.
        s.memoryPools = zemSimDebugLists::Pools(
            {{"System", 65536, 40960, 24576, 12.5, 3}, {"Huge", 0x80000000u, 0, 0x80000000u, 100, 1}});
        s.threadStacks = zemSimDebugLists::Threads({{"main", 8192, 2048, 25}, {"RT clock", 4096, 1024, 25}});
    }
    // The tab the unit tool opened, or null when it opened none.
    template <class T> T* Open(const wxString& tool)
    {
        window = StartAndConnect();
        if (!window)
            return nullptr;
        return OpenAgain<T>(tool);
    }
    // Runs a unit tool in the program that is already connected. It uses window without a null
    // check, so a test that does not go through Open must set and assert it first. Null means that
    // the tool could not be run, that no tab has its title, or that the tab's page is of another
    // type.
    template <class T> T* OpenAgain(const wxString& tool)
    {
        // The first tab is expected to be the connection menu, from which the unit tools are
        // started.
        auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
        if (!menu || !zemSetupWindowDriver::RunUnitTool(menu, tool))
            return nullptr;
        zemSetupWindowDriver::Settle();
        // The search does not stop at the first match, so with several tabs of the same title the
        // last one decides. Tabs() is there to catch such duplicates.
        T* found = nullptr;
        for (zemTabPageRecord* record : window->GetRecords())
            if (record->title == tool)
                found = dynamic_cast<T*>(record->page);
        return found;
    }
    size_t Tabs(const wxString& title)
    {
        size_t n = 0;
        for (zemTabPageRecord* record : window->GetRecords())
            n += record->title == title;
        return n;
    }
    // Reads the rows back from the control as displayed, top-level items in order and one text per
    // column. Tests can thus compare what the user sees, and an empty list gives an empty Rows.
    static Rows RowsOf(zemDebugListWnd* page)
    {
        Rows rows;
        zemTreeListCtrl* list = page->GetList();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = list->GetFirstChild(list->GetRootItem(), cookie); item.IsOk();
             item = list->GetNextChild(list->GetRootItem(), cookie))
        {
            rows.emplace_back();
            for (int column = 0; column < list->GetColumnCount(); ++column)
                rows.back().push_back(list->GetItemText(item, column));
        }
        return rows;
    }
    // Makes the unit fail on the command with this code. A fault set this way is used up by one
    // hit: the tests open the same tool again right after a failed opening, without clearing
    // faults, and expect success.
    void Fault(const char* code, zemSimUnit::FaultKind kind, uint8_t value = 0)
    {
        zemSimUnit::Fault fault;
        fault.code = code;
        fault.kind = kind;
        fault.value = value;
        sim.InjectFault(fault);
    }
    // Returns a copy, so the caller can compare it after the lock is released.
    std::string Script()
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        return sim.GetState().scriptDebug;
    }

    zemConnectedDialog* window = nullptr;
};
} // namespace

TEST_F(zemDebugWindowsEndToEnd, ScriptDebug_ShowsReloadsAndClearsTheUnitsText)
{
    zemScriptDebugWnd* page = Open<zemScriptDebugWnd>("Script Debug");
    ASSERT_NE(nullptr, page) << (answers.messagesShown.empty() ? "" : answers.messagesShown[0].utf8_string());
    wxTextCtrl* view = page->GetView();
    // Two lines of text plus the empty one after the final carriage return.
    ASSERT_EQ(3, view->GetNumberOfLines()) << view->GetValue();
    EXPECT_EQ("flow started", view->GetLineText(0));
    EXPECT_EQ(wxString::FromUTF8("t = 21 °C café"), view->GetLineText(1)) << "Windows-1252 bytes";
    EXPECT_EQ(view->GetLastPosition(), view->GetInsertionPoint()) << "the newest line in view";

    zemSetupWindowDriver::Tool(window, zemScriptDebugWnd::ID_TOOL_CLEAR);
    EXPECT_TRUE(answers.messagesShown.empty()) << "no question before clearing";
    EXPECT_EQ("", view->GetValue());
    // The empty view alone would not prove that the unit was cleared, so its own buffer is checked
    // as well.
    EXPECT_EQ("", Script()) << "the unit's buffer is empty";

    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().scriptDebug = "again\r";
    }
    zemSetupWindowDriver::Tool(window, zemID_TOOL_RELOAD);
    EXPECT_EQ("again", view->GetLineText(0));

    // A link that is gone: one message, the view stays.
    server.Stop();
    zemSetupWindowDriver::Tool(window, zemScriptDebugWnd::ID_TOOL_CLEAR);
    EXPECT_EQ(std::vector<wxString>{"Error opening the communications to the unit!"}, answers.messagesShown);
    EXPECT_EQ("again", view->GetLineText(0));
}

TEST_F(zemDebugWindowsEndToEnd, ScriptDebug_FailuresTellTheUserOnceAndKeepTheText)
{
    // Connects without opening a tab, so that the fault is in place before the tool's first read.
    window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    Fault("MA", zemSimUnit::FaultKind::ErrorByte, 2);
    EXPECT_EQ(nullptr, OpenAgain<zemScriptDebugWnd>("Script Debug"));
    EXPECT_EQ(std::vector<wxString>{"Error allocating buffer!"}, answers.messagesShown);
    EXPECT_EQ(0u, Tabs("Script Debug"));
    // The later checks compare the whole list of messages, so each step starts from an empty one
    // to prove that its failure is told exactly once.
    answers.messagesShown.clear();

    zemScriptDebugWnd* page = OpenAgain<zemScriptDebugWnd>("Script Debug");
    ASSERT_NE(nullptr, page);
    const wxString shown = page->GetView()->GetValue();
    // With an empty text, the later checks that the view kept it would pass even if a failure had
    // wiped it.
    ASSERT_FALSE(shown.empty());
    Fault("SG", zemSimUnit::FaultKind::CloseSocket);
    // Here true means only that the unit was reached, not that the text was read: the read fails,
    // the message is shown and the old text stays. The memory pool page differs, as its Reload
    // returns false when the read fails.
    EXPECT_TRUE(page->Reload()) << "the unit was reached";
    EXPECT_EQ(std::vector<wxString>{"Error reading script debug"}, answers.messagesShown);
    EXPECT_EQ(shown, page->GetView()->GetValue());
    answers.messagesShown.clear();

    Fault("SC", zemSimUnit::FaultKind::ErrorByte, 2);
    {
        // The clearing went: the failure's window stays to say so after its text.
        ProgressReader reader;
        zemSetupWindowDriver::Tool(window, zemScriptDebugWnd::ID_TOOL_CLEAR);
        EXPECT_TRUE(reader.text.Contains("ClearScriptDebug")) << reader.text;
        EXPECT_TRUE(reader.text.Contains("The clearing of the script debug was sent to the unit before the failure"))
            << reader.text;
    }
    EXPECT_EQ(std::vector<wxString>{"Error clearing script debug"}, answers.messagesShown);
    // The view keeps its text although the command went out, since the unit did not confirm the
    // clearing.
    EXPECT_EQ(shown, page->GetView()->GetValue());
}

TEST_F(zemDebugWindowsEndToEnd, MemoryPools_ShowsTheUnitsRowsAndKeepsThemOnFailure)
{
    zemDebugMemoryWnd* page = Open<zemDebugMemoryWnd>("Check Memory Pools");
    ASSERT_NE(nullptr, page) << (answers.messagesShown.empty() ? "" : answers.messagesShown[0].utf8_string());
    // Used comes before available here, the reverse of the order in SetUp: "Huge" has 0 available
    // and therefore shows "2147483648" as used.
    const Rows rows = {{"System", "65536", "24576", "40960", "12.5", "3"},
                       {"Huge", "2147483648", "2147483648", "0", "100", "1"}};
    EXPECT_EQ(rows, RowsOf(page));

    // The channel's own error reaches the progress window.
    {
        ProgressReader reader;
        Fault("DM", zemSimUnit::FaultKind::ErrorByte, 2);
        // An error reported by the unit appears in the progress window only, with no message box.
        // A connection that cannot be opened, as at the end of this test, does raise one.
        EXPECT_FALSE(page->Reload());
        EXPECT_TRUE(reader.text.Contains("DebugMemory")) << reader.text;
    }
    EXPECT_TRUE(answers.messagesShown.empty());
    EXPECT_EQ(rows, RowsOf(page));

    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().memoryPools = zemSimDebugLists::Pools({});
    }
    zemSetupWindowDriver::Tool(window, zemID_TOOL_RELOAD);
    EXPECT_EQ(Rows{}, RowsOf(page)) << "an empty list is a success";

    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        // Puts a row back after the empty list. Without it, the final check could not tell rows
        // that were kept from rows that were lost.
        sim.GetState().memoryPools = zemSimDebugLists::Pools({{"Last", 1, 1, 0, 0, 0}});
    }
    EXPECT_TRUE(page->Reload());
    server.Stop();
    EXPECT_FALSE(page->Reload());
    EXPECT_EQ(std::vector<wxString>{"Error opening the communications to the unit!"}, answers.messagesShown);
    EXPECT_EQ((Rows{{"Last", "1", "0", "1", "0", "0"}}), RowsOf(page));
}

TEST_F(zemDebugWindowsEndToEnd, Threads_ShowTheUnitsRowsAndAFailedFirstReadOpensNoTab)
{
    window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    {
        // The reader is needed here only to close the window of the failed read; its text is not
        // checked.
        ProgressReader reader;
        Fault("DT", zemSimUnit::FaultKind::ErrorByte, 2);
        EXPECT_EQ(nullptr, OpenAgain<zemDebugThreadWnd>("Check Threads"));
    }
    EXPECT_EQ(0u, Tabs("Check Threads"));

    zemDebugThreadWnd* page = OpenAgain<zemDebugThreadWnd>("Check Threads");
    ASSERT_NE(nullptr, page);
    EXPECT_EQ((Rows{{"main", "8192", "2048", "25"}, {"RT clock", "4096", "1024", "25"}}), RowsOf(page));
    EXPECT_EQ(1u, Tabs("Check Threads"));

    // A count of 1000 and a name filling its 20 bytes: the rows the area holds.
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        // Only one record is real, but the count claims 1000. The rest of the area is zeros, so
        // the decoder returns the 56 records that fit, and the last 55 are blank rows with zero
        // values.
        sim.GetState().threadStacks = zemSimDebugLists::Threads({{"ABCDEFGHIJKLMNOPQRST", 1, 1, 100}}, 1000);
    }
    zemSetupWindowDriver::Tool(window, zemID_TOOL_RELOAD);
    const Rows rows = RowsOf(page);
    // An assertion rather than an expectation, because rows[55] is read below and would be out of
    // range in a shorter list.
    ASSERT_EQ(56u, rows.size());
    EXPECT_EQ((std::vector<wxString>{"ABCDEFGHIJKLMNOPQRS", "1", "1", "100"}), rows[0]);
    EXPECT_EQ((std::vector<wxString>{"", "0", "0", "0"}), rows[55]);
    // The excess count is cut silently: the reload counts as a success.
    EXPECT_TRUE(answers.messagesShown.empty());
}
