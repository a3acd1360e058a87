/*
 * Builds the operations page of a connected unit and carries out what its buttons ask for.
 * zemOperationsMenuItems turns capability bits and tool labels into a plain list of entries, and
 * BuildControls turns that list into widgets and binds the handlers. Views of events, alarms, logs
 * and buffers pass through AddReadView on their way to a tab of m_unitWindow, while alarm details
 * add their tabs directly. Clearing buffers and saving the system information run through
 * zemRunOnChannel, and their handlers translate its outcome into message boxes.
 */
#include "views/zemConnectionMenu.h"

#include <wx/busyinfo.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/toolbar.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/logs/zemLog.h"
#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemSystemInfoBlock.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitMenuEntry.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/threads/zemSentNote.h"
#include "common/widgets/zemPageContainer.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"
#include "views/zemChannelTask.h"
#include "views/zemMeterRoutingDialog.h"
#include "views/zemRecordViewMakers.h"
#include "views/zemSystemInfoExport.h"
#include "views/zemTabFrameDialog.h"
#include "views/zemViewTools.h"

namespace
{
struct ReadingButton
{
    uint32_t capability;
    const char* label;
};
// Column order, which is not the order of the bits.
const ReadingButton kReadingButtons[] = {
    {zemCAP_EVENTS, "Read Events"},
    {zemCAP_ALARMS, "Read Alarms"},
    {zemCAP_ALARM_LIST, "Read Alarm List"},
    {zemCAP_ALARM_DETAILS, "Read Alarm Details"},
    {zemCAP_LOG_DATA, "Read Log Data"},
    {zemCAP_RW_BUFFERS, "Read R/W Buffers"},
    {zemCAP_CLEAR_RW_BUFFERS, "Clear R/W Buffers"},
};

void ShowBox(const wxString& text, const wxString& caption = wxMessageBoxCaptionStr)
{
    zemMessageBox(text, caption, wxOK | wxCENTRE);
}

void NotAvailable()
{
    ShowBox(zemTranslate("This view is not available in this version."));
}
} // namespace

// Lays out the column as data, without touching a window. With capabilities 0x09 and the labels
// "-", "A", "-", "-" the result is Read Setup, line, Read Events, gap, Read R/W Buffers, line
// (tool 0), A (tool 1), line (tool 2), Read Unit Information, gap, Meter Routing, line, Log off
// and close. The last "-" vanishes because no button has come since the line before it.
std::vector<zemOperationsItem> zemOperationsMenuItems(uint32_t capabilities, const std::vector<wxString>& toolLabels)
{
    std::vector<zemOperationsItem> items;
    bool afterButton = false; // the last entry is a button
    bool buttonSinceLine = false;
    // The gap belongs to the button that follows it, so a button right after a line gets none and
    // a line is never preceded by one.
    auto button = [&](zemOperationsItem item, bool gapAlways = false) {
        if (afterButton || gapAlways)
            items.push_back({zemOperationsItem::Gap, wxString()});
        items.push_back(item);
        afterButton = buttonSinceLine = true;
    };
    auto line = [&](int tool) {
        items.push_back({zemOperationsItem::Line, wxString(), wxID_ANY, 0, tool});
        afterButton = buttonSinceLine = false;
    };

    // Added without the lambda, because the line that follows would reset both flags anyway.
    items.push_back({zemOperationsItem::Button, zemTranslate("Read Setup"), zemID_OPS_READ_SETUP});
    line(-1);
    for (const ReadingButton& reading : kReadingButtons)
        if (capabilities & reading.capability)
            button({zemOperationsItem::Button, reading.label, wxID_ANY, reading.capability});
    for (size_t i = 0; i < toolLabels.size(); ++i)
    {
        if (toolLabels[i] == "-")
        {
            // Without any reading button a leading "-" would double the line under Read Setup, so
            // it is dropped. The index still moves on, which keeps the tool numbers in step with
            // toolLabels.
            if (buttonSinceLine)
                line((int)i);
            continue;
        }
        button({zemOperationsItem::Button, toolLabels[i], wxID_ANY, 0, (int)i});
    }
    button({zemOperationsItem::Button, zemTranslate("Read Unit Information"), zemID_OPS_UNIT_INFO});
    button({zemOperationsItem::Button, "Meter Routing", zemID_OPS_METER_ROUTING}, true);
    line(-1);
    items.push_back({zemOperationsItem::Button, zemTranslate("Log off and close"), zemID_OPS_LOG_OFF});
    return items;
}

// Only the buttons with fixed ids are routed here. Reading and tool buttons are created with
// wxID_ANY, so BuildControls binds a handler to each of them.
wxBEGIN_EVENT_TABLE(zemConnectionMenu, zemTabPageWnd)
    EVT_SIZE(zemConnectionMenu::OnSize)
    EVT_BUTTON(zemID_OPS_READ_SETUP, zemConnectionMenu::OnReadSetup)
    EVT_BUTTON(zemID_OPS_LOG_OFF, zemConnectionMenu::OnLogOffAndClose)
    EVT_BUTTON(zemID_OPS_UNIT_INFO, zemConnectionMenu::SaveSystemInfo)
    EVT_BUTTON(zemID_OPS_METER_ROUTING, zemConnectionMenu::OnMeterRouting)
wxEND_EVENT_TABLE()

zemConnectionMenu::zemConnectionMenu(zemTabFrameDialog* unitWindow, zemUnit* unit, wxWindow* parent, wxWindowID id,
                                     const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : zemTabPageWnd(unit, parent, id, pos, size, style | wxBORDER_SUNKEN, name), m_unitWindow(unitWindow)
{
    // Must be set before BuildControls, which reads it to choose the reading buttons. Without a
    // unit it is 0 and none of them appear.
    m_capabilities = unit ? unit->GetCapabilities() : 0;
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    BuildControls();
}

zemConnectionMenu::~zemConnectionMenu()
{
    // The entries returned by GetToolsMenu belong to this page. The update handlers of the tool
    // buttons hold raw pointers to them, so an entry must not be deleted while its button is still
    // in use.
    for (zemUnitMenuEntry* entry : m_tools)
        delete entry;
}

// Called once, from the constructor. It places the unit's header data above the operations column
// inside a page container, and fills m_tools and m_column on the way. A null unit still gives a
// page, with the fixed buttons and no tools.
void zemConnectionMenu::BuildControls()
{
    zemUnit* unit = GetDataSource();
    const zemUnitHeader header = zemGetUnitHeader(unit);

    auto* container = new zemPageContainer(this, false, true);
    auto* content = new wxPanel(container);
    content->SetBackgroundColour(GetBackgroundColour());

    auto* head = new wxFlexGridSizer(5, 2, 10, 10);
    head->AddGrowableCol(1);
    const std::pair<const char*, wxString> rows[] = {
        {"<B>Type:</B>", header.type},
        {"<B>Version:</B>", header.version},
        {"<B>Name:</B>", header.name},
        {"<B>Machine Type:</B>", header.machineType},
        {"<B>Serial Number:</B>", header.serialNumber},
    };
    for (const auto& row : rows)
    {
        head->Add(new zemHtmlStaticText(content, wxID_ANY, zemTranslate(row.first), wxDefaultPosition, wxSize(100, 15),
                                        wxALIGN_RIGHT),
                  0, wxALIGN_RIGHT);
        head->Add(new zemHtmlStaticText(content, wxID_ANY, row.second, wxDefaultPosition, wxSize(200, 15)), 1,
                  wxEXPAND);
    }

    // The unit is asked for its tools among the reading buttons, before the
    // R/W buffer ones.
    std::vector<wxString> toolLabels;
    if (unit)
        m_tools = unit->GetToolsMenu();
    // Label i comes from m_tools[i], "-" entries included. This is what allows item.tool to be
    // used as an index into m_tools below.
    for (zemUnitMenuEntry* entry : m_tools)
        toolLabels.push_back(entry->GetLabel());

    auto* column = new wxBoxSizer(wxVERTICAL);
    for (const zemOperationsItem& item : zemOperationsMenuItems(m_capabilities, toolLabels))
    {
        switch (item.kind)
        {
        // Gaps leave nothing in m_column, so its indexes differ from those of the item list.
        case zemOperationsItem::Gap:
            column->AddSpacer(5);
            break;
        case zemOperationsItem::Line:
            // Lines among the tools share the spare height with the stretch below.
            column->Add(new wxStaticLine(content), item.tool >= 0 ? 1 : 0, wxEXPAND | wxALL, 10);
            m_column.push_back(nullptr);
            break;
        case zemOperationsItem::Button: {
            auto* button = new wxButton(content, item.id, item.label);
            column->Add(button, 0, wxEXPAND);
            m_column.push_back(button);
            if (item.tool >= 0)
            {
                zemUnitMenuEntry* entry = m_tools[(size_t)item.tool];
                // OnToolEntry finds the entry again through this pointer, since the button has no
                // fixed id to tell it by. Entries that became lines never get a button here.
                entry->SetButton(button);
                button->Bind(wxEVT_BUTTON, &zemConnectionMenu::OnToolEntry, this);
                button->Bind(wxEVT_UPDATE_UI, [entry](wxUpdateUIEvent& event) { event.Enable(entry->IsAvailable()); });
            }
            // The capability is 0 for the fixed buttons and the tools, which then fall through to
            // the default case. A new capability needs a case here as well as a row in
            // kReadingButtons, or its button would do nothing.
            switch (item.capability)
            {
            case zemCAP_EVENTS:
                button->Bind(wxEVT_BUTTON, &zemConnectionMenu::OnReadEvents, this);
                break;
            case zemCAP_ALARMS:
                button->Bind(wxEVT_BUTTON, &zemConnectionMenu::OnReadAlarms, this);
                break;
            case zemCAP_ALARM_LIST:
                button->Bind(wxEVT_BUTTON, &zemConnectionMenu::OnReadAlarmList, this);
                break;
            case zemCAP_ALARM_DETAILS:
                button->Bind(wxEVT_BUTTON, &zemConnectionMenu::OnReadAlarmDetails, this);
                break;
            case zemCAP_LOG_DATA:
                button->Bind(wxEVT_BUTTON, &zemConnectionMenu::OnReadLogData, this);
                break;
            case zemCAP_RW_BUFFERS:
                button->Bind(wxEVT_BUTTON, &zemConnectionMenu::OnReadRWBuffers, this);
                break;
            case zemCAP_CLEAR_RW_BUFFERS:
                button->Bind(wxEVT_BUTTON, &zemConnectionMenu::OnClearRWBuffers, this);
                // The enabled state follows the user's right whenever the interface is updated.
                // OnClearRWBuffers still checks the right itself, because it may change between
                // the update and the click.
                button->Bind(wxEVT_UPDATE_UI,
                             [](wxUpdateUIEvent& event) { event.Enable(zemUserMay(zemUnitAction::ClearRWBuffers)); });
                break;
            default:
                break;
            }
            break;
        }
        }
    }
    column->AddStretchSpacer();
    // Runs the update handlers of all the new buttons at once, so that their enabled state is
    // correct before the first idle event.
    UpdateWindowUI(wxUPDATE_UI_RECURSE);

    // Two columns, with the header data and the buttons below each other on the left. The stretch
    // cells fill the growable right column, so the buttons do not widen with the window, and the
    // growable second row hands the spare height to the button column.
    auto* grid = new wxFlexGridSizer(2, 10, 10);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(1);
    grid->Add(head, 0, wxALL, 10);
    grid->AddStretchSpacer();
    grid->Add(column, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
    grid->AddStretchSpacer();
    content->SetSizer(grid);
    container->SetPage(content);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(container, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    SetFocus();
}

// The tool event arrives at tabFrame while this page handles it, so the binding names both. On the
// first call the Unbind finds nothing to remove, which does no harm.
void zemConnectionMenu::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    if (!toolBar || !tabFrame)
        return;
    toolBar->AddTool(zemID_TOOL_HELP, zemTranslate("Help"), zemToolBitmap("png_24/normal/Help24.png"),
                     zemTranslate("Help"));
    // Bound once, however often the tab becomes active again.
    tabFrame->Unbind(wxEVT_TOOL, &zemConnectionMenu::OnPageHook1, this, zemID_TOOL_HELP);
    tabFrame->Bind(wxEVT_TOOL, &zemConnectionMenu::OnPageHook1, this, zemID_TOOL_HELP);
}

// The page reads nothing again: its contents are fixed when it is built, so this cannot fail.
bool zemConnectionMenu::Reload()
{
    return true;
}

// Besides the layout this pulls the keyboard focus to the page, but only when the page is visible
// and the focus is neither on it nor on one of its children. A button that has the focus therefore
// keeps it when the window is resized.
void zemConnectionMenu::UpdateLayout()
{
    Layout();
    wxWindow* focus = wxWindow::FindFocus();
    if (IsShownOnScreen() && (!focus || (focus != this && !IsDescendant(focus))))
        SetFocus();
}

void zemConnectionMenu::OnSize(wxSizeEvent& event)
{
    UpdateLayout();
    event.Skip();
}

// Takes over the view: it ends up as a tab or is destroyed here. A null view means that there was
// no maker for it or that the maker gave none, and the user is told so. Reload runs before the tab
// is added, so a failed read never leaves an empty tab behind.
void zemConnectionMenu::AddReadView(zemTabPageWnd* view, const wxString& title, bool titleFromView)
{
    if (!view)
    {
        NotAvailable();
        return;
    }
    if (!view->Reload() || !m_unitWindow)
    {
        view->Destroy();
        return;
    }
    // The label is asked for only after Reload, so a label that the view sets while reading is the
    // one on the tab.
    m_unitWindow->AddPage(titleFromView ? view->GetLabel() : title, view, 0);
}

void zemConnectionMenu::OnReadSetup(wxCommandEvent&)
{
    zemUnit* unit = GetDataSource();
    if (!unit || !m_unitWindow)
        return;
    // When a setup page can be selected, the handler stops here and the unit is not read again, so
    // this button does not add a second setup tab.
    if (m_unitWindow->SelectSetupPage())
        return;
    if (!unit->ReadSetup())
        return;
    // Stays on screen until the function returns. It therefore covers the building of the setup
    // window but not the ReadSetup call before it.
    wxBusyInfo wait(zemTranslate("Please Wait..."));
    zemTabPageWnd* setup = zemMakeSetupWindow(unit, 0, this);
    if (setup)
        m_unitWindow->AddPage("Setup", setup, zemTAB_SETUP | zemTAB_NO_UNDOCK);
}

// An empty maker is turned into a null view, which AddReadView answers with the "not available"
// box. The handlers for alarms, alarm list, log data and R/W buffers rely on the same path.
void zemConnectionMenu::OnReadEvents(wxCommandEvent&)
{
    const auto& make = zemGetRecordViewMakers().events;
    AddReadView(make ? make(GetDataSource(), this) : nullptr, "Events");
}

void zemConnectionMenu::OnReadAlarms(wxCommandEvent&)
{
    const auto& make = zemGetRecordViewMakers().alarms;
    AddReadView(make ? make(GetDataSource(), this) : nullptr, "Alarms");
}

void zemConnectionMenu::OnReadAlarmList(wxCommandEvent&)
{
    const auto& make = zemGetRecordViewMakers().alarmList;
    AddReadView(make ? make(GetDataSource(), this) : nullptr, "Alarm List");
}

void zemConnectionMenu::OnReadLogData(wxCommandEvent&)
{
    const auto& make = zemGetRecordViewMakers().logData;
    // The title is left empty because the flag makes AddReadView use the view's own label.
    AddReadView(make ? make(GetDataSource(), this) : nullptr, wxString(), true);
}

void zemConnectionMenu::OnReadRWBuffers(wxCommandEvent&)
{
    zemUnit* unit = GetDataSource();
    if (!unit)
        return;
    int index = -1;
    wxString name;
    if (!unit->SelectRWBuffer(index, name, this))
        return;
    const auto& make = zemGetRecordViewMakers().rwBuffer;
    // The maker gets the index as selected, while the title counts from one: index 4 with the name
    // "Limits" gives "05: Limits".
    AddReadView(make ? make(unit, this, index) : nullptr, wxString::Format("%02d: %s", index + 1, name));
}

// Opens one tab for each log that has something to show. The logs are already read when their
// views are made, so the views are added without the Reload that AddReadView would call.
void zemConnectionMenu::OnReadAlarmDetails(wxCommandEvent&)
{
    zemUnit* unit = GetDataSource();
    if (!unit)
        return;
    std::vector<zemLog*> logs;
    wxArrayString titles;
    if (!unit->ReadAlarmDetails(logs, titles))
        return;
    const auto& make = zemGetRecordViewMakers().logDataOf;
    bool added = false, missing = false;
    for (size_t i = 0; i < logs.size(); ++i)
    {
        zemLog* log = logs[i];
        if (!log)
            continue;
        // A log with at most one row counts as empty. Logs that are not handed to a maker are
        // released here.
        if (log->GetRowCount() <= 1 || !make || !m_unitWindow)
        {
            // Only a log with content that cannot be shown counts as missing. With no maker, logs
            // of 1 and 5 rows set the flag because of the second one; a single log of 1 row leaves
            // it false and leads to the "None available" box.
            missing = missing || log->GetRowCount() > 1;
            log->Release();
            continue;
        }
        zemTabPageWnd* view = make(unit, this, log);
        if (!view)
        {
            missing = true;
            continue;
        }
        // The titles may be fewer than the logs, in which case the remaining tabs get an empty
        // title.
        m_unitWindow->AddPage(i < titles.size() ? titles[i] : wxString(), view, 0);
        added = true;
    }
    // One missing view is reported even when other tabs were added.
    if (missing)
        NotAvailable();
    else if (!added)
        ShowBox(zemTranslate("No alarm details are currently stored."), zemTranslate("None available"));
}

// The choice and the checks of the user's right happen on the GUI thread, the clearing itself in
// the worker of zemRunOnChannel. The lambda writes cleared and refused by reference, and they are
// read only after that call has returned.
void zemConnectionMenu::OnClearRWBuffers(wxCommandEvent&)
{
    zemUnit* unit = GetDataSource();
    if (!unit || !zemCheckUserMay(zemUnitAction::ClearRWBuffers))
        return;
    wxArrayString names;
    std::vector<uint16_t> numbers;
    unit->GetRWBufferList(names, numbers);
    if (!unit->SelectRWBuffersToClear(this, names, numbers) || numbers.empty())
        return;
    // The user may have been long over the choice: the right counts as it is
    // now, and each chosen buffer by its level and the switches the clearing
    // channel reads.
    zemActionGate gate(zemUnitAction::ClearRWBuffers, zemKeepSwitchesOf(unit));
    if (gate.TellRefusal())
        return;
    std::vector<zemGatedItem> chosen;
    // The write levels are an optional interface of the unit. Without it each chosen buffer goes
    // to the gate with level 0.
    auto* levels = dynamic_cast<zemUnitWriteLevels*>(unit);
    for (size_t i = 0; i < numbers.size(); ++i)
        chosen.push_back(
            {i < names.size() ? names[i] : wxString(), levels ? levels->GetRWBufferWriteAccess(numbers[i]) : 0u});
    // Counts the buffers done and is also the index of the one in progress. If the second of three
    // fails it stays at 1, and the error box lists the names at 1 and 2.
    size_t cleared = 0;
    bool refused = false;
    const zemChannelOutcome outcome =
        zemRunOnChannel(unit, this, zemTranslate("Clearing R/W Buffers..."), [&](zemComms& channel) {
            if (!gate.SwitchesAllow(channel, chosen))
            {
                // Kept by the switches, nothing failed; unread, the clearing did.
                refused = gate.SwitchesRead();
                return refused;
            }
            wxString sent; // the buffers whose clearing has gone
            for (; cleared < numbers.size(); ++cleared)
            {
                // The name joins the note before its buffer is sent, because the unit may act on
                // the command even if no answer comes back. For the second of the buffers A and B
                // the note says "A, B". If zemNoteSending returns false, that buffer is not sent
                // and the steps fail.
                sent += (sent.empty() ? "" : ", ") + (cleared < names.size() ? names[cleared] : wxString());
                if (!zemNoteSending(channel.GetProgressMonitor(),
                                    zemSentNote(zemTranslate("The clearing of these R/W buffers was sent to the unit"),
                                                zemTranslate("the unit may have cleared them: ") + sent)) ||
                    !channel.ClearRWBuffer((uint8_t)(numbers[cleared] & 0xFF)))
                    return false;
            }
            return true;
        });
    // Must come before the switch: a refusal makes the steps return true, so the outcome can be
    // Done and the success box would appear although nothing was cleared.
    if (refused)
    {
        gate.TellRefusal();
        return;
    }
    switch (outcome)
    {
    case zemChannelOutcome::NoChannel:
        ShowBox(zemTranslate("Error connecting to the unit!"), zemTranslate("Comms error"));
        break;
    case zemChannelOutcome::NotOpened:
        ShowBox(zemTranslate("Error opening the communications to the unit!"), zemTranslate("Comms error"));
        break;
    case zemChannelOutcome::Failed: {
        // The failed buffer and every one after it.
        wxString text = zemTranslate("Error, Failed to clear the following items:") + "\n";
        for (size_t i = cleared; i < names.size(); ++i)
            text += names[i] + "\n";
        ShowBox(text);
        break;
    }
    case zemChannelOutcome::Cancelled:
        break;
    case zemChannelOutcome::Done:
        ShowBox(zemTranslate("RW Buffers cleared successfully."));
        break;
    }
}

void zemConnectionMenu::OnToolEntry(wxCommandEvent& event)
{
    zemUnitMenuEntry* entry = nullptr;
    // An entry without a button, such as one shown as a line, is skipped by the null test.
    for (zemUnitMenuEntry* candidate : m_tools)
        if (candidate->GetButton() && candidate->GetButton() == event.GetEventObject())
            entry = candidate;
    if (!entry)
        return;
    // Run may return no page, and then nothing is left to do. A returned page goes to the unit
    // window or, without one, is destroyed here.
    zemTabPageWnd* page = entry->Run(this);
    if (page && m_unitWindow)
        m_unitWindow->AddPage(entry->GetLabel(), page, entry->GetPageFlags());
    else if (page)
        page->Destroy();
}

void zemConnectionMenu::SaveSystemInfo(wxCommandEvent&)
{
    const wxString path =
        zemAskSaveTarget(this, zemTranslate("Save as..."), "Text File (*.txt)|*.txt|All Files (*.*)|*.*");
    if (!path.empty())
        SaveSystemInfoTo(path);
}

// Reads everything into a local block first and writes the file after the channel has been
// released. A cancelled or failed read therefore never touches the file at the path. A null unit
// ends as NoChannel and gives the connection error.
void zemConnectionMenu::SaveSystemInfoTo(const wxString& path)
{
    zemUnit* unit = GetDataSource();
    zemSystemInfoBlock info;
    const zemChannelOutcome outcome =
        zemRunOnChannel(unit, this, zemTranslate("Reading Unit Information..."),
                        [&info](zemComms& channel) { return info.ReadFromUnit(&channel); });
    if (outcome == zemChannelOutcome::Cancelled)
        return;
    if (outcome == zemChannelOutcome::NoChannel || outcome == zemChannelOutcome::NotOpened)
    {
        ShowBox(zemTranslate("Error connecting to the unit!"));
        return;
    }
    if (outcome == zemChannelOutcome::Failed)
    {
        ShowBox(zemTranslate("Error reading system information!"));
        return;
    }
    // A failed write or close leaves any earlier file as it was and says so.
    if (!zemSaveSystemInfo(path, zemGetUnitHeader(unit), info))
    {
        ShowBox(zemTranslate("Error creating file!"));
        return;
    }
    ShowBox(zemTranslate("System information saved!"));
}

void zemConnectionMenu::OnMeterRouting(wxCommandEvent&)
{
    zemMeterRoutingDialog dialog(GetParent(), GetDataSource());
    // A dialog that could not be set up is dropped without being shown.
    if (dialog.HasFailed())
        return;
    dialog.Move(zemCentredIn(zemClientAreaOf(wxDisplay::GetFromWindow(this)), dialog.GetSize()));
    dialog.ShowModal();
}

// The question about unsaved changes has to come before the window is closed, since Close(true) is
// forced and cannot be vetoed.
void zemConnectionMenu::OnLogOffAndClose(wxCommandEvent&)
{
    zemUnit* unit = GetDataSource();
    // A setup holding changes may keep the window open.
    if (m_unitWindow && !m_unitWindow->ConfirmDiscardAll())
        return;
    // The window goes once this handler has returned; the unit lives until then.
    if (m_unitWindow)
        m_unitWindow->Close(true);
    // The channel from GetComms is given back with Release after closing, as zemRunOnChannel does
    // with its own.
    zemUnitInfo* info = unit ? unit->GetUnitInfo() : nullptr;
    if (zemComms* channel = info ? info->GetComms() : nullptr)
    {
        channel->Close();
        channel->Release();
    }
}
