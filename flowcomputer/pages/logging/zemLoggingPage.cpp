/*
 * Joins the list of logs and the editor into one page and carries the logs between the setup and
 * the screen. Extract fills the slots from the setup and rebuilds the list; Store goes the other
 * way and then brings list and editor in line with the new numbering. The editor's controls can be
 * ahead of the slots, so Store, Validate and PrintReport first have it write the shown log back
 * with SelectLog(-1, true). List, editor and page all work on the same m_slots, and the methods
 * check for the controls because these exist only after CreateControls.
 */
#include "pages/logging/zemLoggingPage.h"

#include <wx/laywin.h>
#include <wx/log.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "pages/logging/zemLogSetupList.h"
#include "pages/logging/zemLogSetupPage.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "ui/setupwindow/zemPrintable.h"
#include "ui/setupwindow/zemSetupSummary.h"
#include "unit/zemFlowComputer.h"

zemLoggingPage::zemLoggingPage()
{
    Bind(wxEVT_SASH_DRAGGED, &zemLoggingPage::OnSashDragged, this, ID_SASH);
}

void zemLoggingPage::CreateControls()
{
    // Starts from empty slots, dropping any logs left from earlier controls.
    m_slots = zemLogSlots();
    m_sash = new wxSashLayoutWindow(this, ID_SASH, wxDefaultPosition, wxSize(200, 30),
                                    wxSW_3D | wxCLIP_CHILDREN | wxNO_BORDER, "layoutWindow");
    // With the vertical orientation set below, the layout uses only the width; the height of 1000
    // has no effect.
    m_sash->SetDefaultSize(wxSize(180, 1000));
    m_sash->SetOrientation(wxLAYOUT_VERTICAL);
    m_sash->SetAlignment(wxLAYOUT_LEFT);
    m_sash->SetSashVisible(wxSASH_RIGHT, true);
    // The editor comes first because the list takes it in its constructor; the editor then gets
    // its pointer to the list through SetList.
    m_editor = new zemLogSetupPage(GetUnit(), this);
    m_list = new zemLogSetupList(GetUnit(), this, m_sash, m_editor);
    m_editor->SetList(m_list);
    SetMinSize(wxSize(450, 450));
}

void zemLoggingPage::DoLayout()
{
    if (!m_sash || IsPrinting())
        return;
    // The sash window takes its strip on the left and the editor fills what remains of the page.
    wxLayoutAlgorithm().LayoutWindow(this, m_editor);
}

void zemLoggingPage::OnSashDragged(wxSashEvent& event)
{
    // A drag that ended out of range has no usable width, so the old one stays.
    if (event.GetDragStatus() == wxSASH_STATUS_OUT_OF_RANGE)
        return;
    m_sash->SetDefaultSize(wxSize(event.GetDragRect().width, 1000));
    DoLayout();
}

void zemLoggingPage::Extract()
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (!m_list || !setup)
        return;
    // Nothing shown is stored into the slots about to be loaded.
    m_editor->Reset();
    m_slots.Load(*setup);
    m_list->Rebuild();
    for (int row = 0; row < m_list->GetRowCount(); ++row)
        m_list->UpdateRowLabel(row);
    m_list->RedrawGrid();
    // With no current log, ShowRow(0) loads the first row without first storing the controls' old
    // contents over a freshly loaded slot.
    m_editor->Reset();
    m_list->ShowRow(0);
}

void zemLoggingPage::Store()
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (!m_editor || !setup)
        return;
    m_editor->SelectLog(-1, true);
    // The row must be read while the list still has its old order. If the editor shows slot 5 in
    // row 2, that log is in slot 2 after the store, and the editor has to move from 5 to 2.
    const int shownRow = m_list->RowOfSlot(m_editor->GetCurrentSlot());
    m_slots.Store(*setup, m_list->GetOrder());
    // Slot r now holds the log of row r: the rows and the editor follow.
    m_list->AdoptStoredOrder();
    m_editor->FollowStoredOrder(shownRow);
}

bool zemLoggingPage::Validate()
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    // Without controls or a setup there is nothing to check, and the page does not hold up the
    // caller.
    if (!m_editor || !setup)
        return true;
    // The texts are checked while they are still in the controls; only then does SelectLog turn
    // them into slot values. The checks below need those values, or they would miss the latest
    // edit.
    if (!m_editor->ValidateFields())
        return false;
    m_editor->SelectLog(-1, true);
    // The limit applies to all cycle-based logs together, and a total of exactly
    // zemCYCLE_LOG_LIMIT bytes still passes.
    if (m_slots.CycleBytes(GetUnit()->GetIdManager()) > zemCYCLE_LOG_LIMIT)
    {
        zemMessageBox(zemCycleLimitText(), zemCycleLimitCaption(), wxOK);
        return false;
    }
    // Refused here, so that no new log is lost when the page stores.
    const int missing = m_slots.CountNewLogs(*setup) - zemFreeBlockCount(*setup);
    if (missing > 0)
    {
        zemMessageBox(wxString::Format(zemTranslate("The setup has no room for %d of the new data logs. Remove "
                                                    "other setup items or logs first."),
                                       missing),
                      zemTranslate("Setup full"), wxOK | wxICON_WARNING);
        return false;
    }
    return true;
}

void zemLoggingPage::SetReadOnly(bool readOnly)
{
    // The flag is kept even when there is no editor yet to pass it on to.
    SetReadOnlyFlag(readOnly);
    if (m_editor)
        m_editor->SetReadOnly(readOnly);
}

void zemLoggingPage::Print(zemReport* report, wxProgressDialog*)
{
    // With a null report PrintReport makes a new one that belongs to this method. A differing
    // pointer shows that case, and only then is the report deleted; a report passed in stays the
    // caller's.
    zemReport* printed = PrintReport(report);
    if (printed != report)
        zemReport::Delete(printed);
}

zemReport* zemLoggingPage::PrintReport(zemReport* report)
{
    const wxColour white = *wxWHITE;
    // The printout includes edits not yet stored: they go into the slots, while the setup's blocks
    // stay as they are.
    if (m_editor)
        m_editor->SelectLog(-1, true);
    // Only a new report gets the page title; one passed in is simply continued.
    if (!report)
    {
        report = zemReport::Create();
        report->PushFont(wxString(), 3);
        report->BeginStyle(zemRS_Bold | zemRS_Underline);
        report->AddText(GetClassInfo() ? zemPrintedTitle(GetClassInfo()->GetTitle()) : wxString());
        report->EndStyle(zemRS_Bold | zemRS_Underline);
        report->PopFont();
        report->AddLineBreak();
    }
    zemFlowComputer* unit = GetUnit();
    zemFCIdManager* dictionary = unit ? unit->GetIdManager() : nullptr;
    const zemLogGeometry geometry = zemLogGeometryOf(unit);

    // Free memory is what every SD-card log leaves, each in whole blocks.
    uint64_t used = 0, allocated = 0;
    for (int n = 0; n < zemLogSlots::SLOT_COUNT; ++n)
    {
        const zemLogDataInfo* log = m_slots.Get(n);
        if (!log || log->intervalType == zemINTERVAL_EVERY_CYCLE)
            continue;
        const uint64_t bytes = zemLogBytes(*log, dictionary);
        // Two sums are kept because they answer different questions. With blocks of 512 bytes,
        // logs of 600 and 100 bytes use 700 bytes but occupy 1024 + 512 = 1536, and the free
        // memory is reckoned from the latter.
        used += bytes;
        allocated += zemRoundUpToUnits(bytes, geometry.block);
    }
    // The sums are unsigned, so an overrun is subtracted the other way round and given its minus
    // sign as text.
    const wxString freeText = allocated > geometry.memory ? "-" + zemFormatByteSize(allocated - geometry.memory)
                                                          : zemFormatByteSize(geometry.memory - allocated);

    const wxString anchor = GetPrintOwner() ? GetPrintOwner()->MakeAnchor() : wxString();
    report->TOCEntry("LOGSTATS", anchor, zemTranslate("Log data memory overview:"), 3, wxString());
    report->AddLineBreak();
    report->PushFont(wxString(), 3);
    report->BeginTable(white, 0);
    auto row = [&](const wxString& label, const wxString& value) {
        report->BeginRow(white);
        for (const wxString& text : {label, value, wxString()})
        {
            report->BeginCell(white);
            if (!text.empty())
                report->AddText(text);
            report->EndCell();
        }
        report->EndRow();
    };
    row(zemTranslate("Total Memory:"), zemFormatByteSize(geometry.memory));
    row(zemTranslate("Used Memory:"), zemFormatByteSize(used));
    row(zemTranslate("Free Memory:"), freeText);
    // This count includes the cycle-based logs, which the memory figures above leave out.
    row(zemTranslate("Number of Active Logs:"), wxString::Format("%d", m_slots.CountLogs()));
    report->EndTable();
    report->AddLineBreak();
    report->AddLineBreak();

    // Logs are printed in slot order, which differs from the order of the list's rows while a
    // rearrangement has not been stored.
    for (int n = 0; n < zemLogSlots::SLOT_COUNT; ++n)
    {
        const zemLogDataInfo* log = m_slots.Get(n);
        if (!log)
            continue;
        report->BeginTable(white, 1);
        PrintLog(report, *log, anchor);
        report->EndTable();
        report->AddLineBreak();
        report->AddLineBreak();
    }
    report->PopFont();
    report->AddText(" ");
    report->AddLineBreak();
    return report;
}

void zemLoggingPage::PrintLog(zemReport* report, const zemLogDataInfo& log, const wxString& parentAnchor)
{
    const wxColour white = *wxWHITE;
    zemFCIdManager* dictionary = GetUnit() ? GetUnit()->GetIdManager() : nullptr;
    report->EndTable(); // the caller's table stays empty
    // The anchor counts from 1 while reference counts from 0: the log with reference 0 becomes
    // "LOGSD1". The parent anchor places the entry below the page's own.
    report->TOCEntry(wxString::Format("LOG%s%d", "SD", int(log.reference) + 1), parentAnchor, log.setupName, 3,
                     wxString());
    report->AddLineBreak();
    report->BeginTable(white, 1);

    report->BeginRow(white);
    report->BeginCell(white, 2);
    report->AddText(" ");
    report->EndCell();
    report->BeginCell(white);
    report->BeginStyle(zemRS_Underline);
    report->AddText(zemTranslate("Logged IDs"));
    report->EndStyle(zemRS_Underline);
    report->EndCell();
    report->EndRow();

    // An id that does not resolve, or a missing dictionary, leaves the text empty, which is also
    // how a log without a change id prints.
    auto fullName = [&](const zemIdReference& ref) {
        zemIdType* id = dictionary ? ref.GetId(*dictionary) : nullptr;
        return id ? id->GetFullName() : wxString();
    };
    const wxString labels[] = {zemTranslate("Log Interval:"), zemTranslate("Log on change of:"),
                               zemTranslate("Maximum Number of Records:"), zemTranslate("Maximum Log Size:"),
                               zemTranslate("Storage:")};
    const wxString values[] = {
        zemLogIntervalText(log.intervalType, log.intervalOption), fullName(log.onChangeId),
        wxString::Format("%u", unsigned(log.numberOfRecords)), zemFormatByteSize(zemLogBytes(log, dictionary)),
        log.intervalType == zemINTERVAL_EVERY_CYCLE ? zemTranslate("RAM Based") : zemTranslate("SD Card")};
    // The five properties and the logged ids share the rows side by side, so the longer column
    // decides. Two ids still give 5 rows, the last three without an id; eight ids give 8 rows, the
    // last three without a label.
    const size_t rows = std::max<size_t>(5, log.ids.size());
    for (size_t i = 0; i < rows; ++i)
    {
        wxString logged;
        if (i < log.ids.size())
        {
            zemIdType* id = dictionary ? log.ids[i].GetId(*dictionary) : nullptr;
            // An id that cannot be resolved keeps its row with a marker, so the reader sees that
            // the log holds it although it adds nothing to the printed size.
            logged = zemIdType::IsEmptyId(id) ? wxString("**UnknownID**") : id->GetFullName();
        }
        report->BeginRow(white);
        // The tests against 5 also guard the arrays, which have no entries for the rows that only
        // longer id lists need.
        for (const wxString& text : {i < 5 ? labels[i] : wxString(), i < 5 ? values[i] : wxString(), logged})
        {
            report->BeginCell(white);
            report->AddText(text);
            report->EndCell();
        }
        report->EndRow();
    }
    report->EndTable();
}
