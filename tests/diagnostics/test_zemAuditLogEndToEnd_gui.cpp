// The real program with the real plug-in against the simulated unit over
// TCP: an upload adds its audit entries to the unit's log, and the audit and
// power log windows show what the unit holds.
#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "common/plugin/zemUnitMenuEntry.h"
#include "common/threads/zemProgressWindow.h"
#include "diagnostics/zemAuditLogCellRenderer.h"
#include "diagnostics/zemAuditLogWnd.h"
#include "setup/zemSetupData.h"
#include "ui/page/zemGenericPage.h"
#include "ui/page/zemPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"
#include "zemSimAuditLog.h"

namespace
{
using zemAuditLogEndToEnd = zemProgramEndToEnd;

constexpr int kUnitIdentificationPage = 50;
constexpr int kSettingsPage = 10;

// Closes the progress window at once, so a failing read ends without a click.
class CloseProgress : public wxModalDialogHook
{
protected:
    // Returning something other than wxID_NONE makes ShowModal end with that value without showing
    // the dialog. Other dialogs get wxID_NONE and run as usual.
    int Enter(wxDialog* dialog) override { return dynamic_cast<zemProgressWindow*>(dialog) ? wxID_OK : wxID_NONE; }
    void Exit(wxDialog*) override {}
};

// Brings a page of the General tab to the front and returns the inner page that holds the
// controls. The tab is clicked before the page is selected. A missing notebook, tab, page number
// or current page gives null, so callers assert on the result.
zemPage* ShowGeneralPage(zemSetupTabWnd* setup, int number)
{
    auto* book = dynamic_cast<wxNotebook*>(setup->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !zemSetupWindowDriver::ClickTab(book, "General"))
        return nullptr;
    zemPageClassInfo* info = setup->FindPageInfo(uint32_t(number));
    if (!info)
        return nullptr;
    setup->SelectPage(info);
    auto* general = static_cast<zemSetupWindowPage*>(setup->GetCurrentPage());
    return general ? general->GetChildPage() : nullptr;
}

// Looks at direct children only, in their window order; a field nested in a panel would not be
// found.
wxTextCtrl* FirstTextField(zemPage* page)
{
    for (wxWindow* child : page->GetChildren())
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            return field;
    return nullptr;
}

// Searches from the newest entry back, so a log read twice yields its latest window. The cast is
// unchecked: the title must belong to a log window.
zemAuditLogWnd* LastLogWindow(zemConnectedDialog* window, const wxString& title)
{
    const auto& records = window->GetRecords();
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if ((*it)->title == title)
            return static_cast<zemAuditLogWnd*>((*it)->page);
    return nullptr;
}

// Returns formatted copies, so a list taken before a reload can be compared with the window's
// content after it.
std::vector<wxString> Lines(zemAuditLogWnd* log)
{
    std::vector<wxString> lines;
    for (const auto& record : log->GetRecords())
        lines.push_back(record->Format());
    return lines;
}
} // namespace

// The order matters: the unit gets its setup and logs before the program connects, the setup is
// read before it is edited, and the audit log is read after the upload so that it holds the new
// entries.
TEST_F(zemAuditLogEndToEnd, ReadAuditLog_ShowsTheUnitsRecordsAndAnUploadsChanges)
{
    // A whole default setup in the unit, so that no page adds a block it lacks.
    const std::vector<uint8_t> image = zemSetupWindowDriver::DefaultSetupImage();
    ASSERT_FALSE(image.empty());
    setup->StoreImage(image);
    // The unit's own records: a power-up, a damaged record, an alarm cleared.
    std::vector<uint8_t> log = zemSimAudit::Record(1, 1, {});
    std::vector<uint8_t> damaged = zemSimAudit::Record(1, 2, {});
    // Flipping one bit in the finished record leaves its length alone, so the record after it
    // still starts where it should and must be found.
    damaged[17] ^= 0x40;
    log.insert(log.end(), damaged.begin(), damaged.end());
    const std::vector<uint8_t> cleared = zemSimAudit::Record(1, 4, {});
    log.insert(log.end(), cleared.begin(), cleared.end());
    // The flag picks the log: false fills the audit log, true the power log. The two get different
    // content so that a mix-up shows.
    sim.SetAuditLog(false, log);
    sim.SetAuditLog(true, zemSimAudit::Record(1, 1, {}));

    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    Press(menu, zemID_OPS_READ_SETUP);
    zemSetupTabWnd* setupWnd = zemSetupWindowDriver::SetupWindow(window);
    ASSERT_NE(nullptr, setupWnd);
    zemSetupWindowDriver::Settle();

    zemPage* identification = ShowGeneralPage(setupWnd, kUnitIdentificationPage);
    ASSERT_NE(nullptr, identification);
    wxTextCtrl* name = FirstTextField(identification);
    ASSERT_NE(nullptr, name);
    // ChangeValue sends no text event, so the new name has to reach the upload from the control
    // itself and not through a handler for typing.
    name->ChangeValue("Depot 7");
    zemPage* settings = ShowGeneralPage(setupWnd, kSettingsPage);
    ASSERT_NE(nullptr, settings);
    auto* generic = static_cast<zemGenericPage*>(static_cast<zemBasePage*>(settings));
    // The row count is asserted because the next step takes the second row by index.
    ASSERT_EQ(2u, generic->GetRows().size());
    auto* rollover = dynamic_cast<wxTextCtrl*>(generic->GetRows()[1]->valueControl);
    ASSERT_NE(nullptr, rollover);
    // Kept as text, since the audit entry must later show this old value beside the new one.
    const wxString before = rollover->GetValue();
    rollover->ChangeValue("5000");
    zemSetupWindowDriver::Settle();
    zemSetupWindowDriver::Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    // The streamed part is evaluated only when the assertion fails, so the first text is not read
    // from an empty list.
    ASSERT_TRUE(Texts().empty()) << Texts()[0].utf8_string();

    ASSERT_TRUE(zemSetupWindowDriver::RunUnitTool(menu, "Read Audit Log"));
    zemAuditLogWnd* audit = LastLogWindow(window, "Read Audit Log");
    ASSERT_NE(nullptr, audit) << (Texts().empty() ? "" : Texts().back().utf8_string());
    const std::vector<wxString> lines = Lines(audit);
    // Two of the unit's own records survive, and the upload adds at least a name entry and a value
    // entry. It may add more, hence a lower bound.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ("General: Powerup", lines[0]);
    EXPECT_EQ("General: Alarm Log Cleared", lines[1]) << "the damaged record is skipped";
    EXPECT_EQ(lines.size(), size_t(audit->GetGrid()->GetNumberRows()));

    int nameRow = -1, changeRow = -1;
    // Starts behind the two records checked above and searches by text, because the upload's
    // entries are not bound to fixed rows.
    for (size_t i = 2; i < lines.size(); ++i)
    {
        if (lines[i] == "Unit name changed to \"Depot 7\".")
            nameRow = int(i);
        if (lines[i].StartsWith("Value Changed: "))
            changeRow = int(i);
    }
    ASSERT_GE(nameRow, 0);
    ASSERT_GE(changeRow, 0);
    EXPECT_EQ("admin", audit->GetRecords()[size_t(nameRow)]->userName) << "the logged-on user";

    // The change expands to its source, id, old and new value with units.
    audit->ToggleRow(changeRow);
    EXPECT_EQ(1, audit->GetRowStates()[size_t(changeRow)].expanded);
    // The grid's row must have taken the height computed for the expanded record, not just the
    // expanded flag.
    EXPECT_EQ(audit->GetExpandedRowHeight(changeRow), audit->GetGrid()->GetRowSize(changeRow));
    const zemAuditRecord& change = *audit->GetRecords()[size_t(changeRow)];
    const wxString details = zemAuditLogCellRenderer::TextCellText(change, true);
    EXPECT_TRUE(details.Contains("Windows Software<br>" + change.id->GetFullName() + "<br>")) << details;
    EXPECT_TRUE(details.Contains("5000")) << details;
    EXPECT_TRUE(details.Contains(before)) << details << " / " << before;
    EXPECT_TRUE(zemAuditLogCellRenderer::TimeCellText(change, true, 0).Contains("Source:")) << "labels beside";
    zemSetupWindowDriver::Settle();

    // A failing read keeps what the window shows.
    {
        CloseProgress closer;
        closer.Register();
        zemSimUnit::Fault fault;
        fault.code = "Ag";
        fault.kind = zemSimUnit::FaultKind::ErrorByte;
        fault.value = 2;
        sim.InjectFault(fault);
        // The unit answers the "Ag" request with an error byte, so the reload must report failure.
        // The hook is registered just around this call, to leave later dialogs alone.
        EXPECT_FALSE(audit->Reload());
        closer.Unregister();
    }
    // Records and grid rows are compared separately, as either could be cleared while the other
    // stays.
    EXPECT_EQ(lines, Lines(audit));
    EXPECT_EQ(lines.size(), size_t(audit->GetGrid()->GetNumberRows()));

    ASSERT_TRUE(zemSetupWindowDriver::RunUnitTool(menu, "Read Power Log"));
    zemAuditLogWnd* power = LastLogWindow(window, "Read Power Log");
    ASSERT_NE(nullptr, power);
    // Compares the whole list, so an audit entry from the upload that strayed into the power log
    // would fail here.
    EXPECT_EQ(std::vector<wxString>{"General: Powerup"}, Lines(power));
}
