/*
 * Shows and edits the data a sheet is emulated with, in a modeless dialog that builds one page at
 * a time. BeginPage destroys the previous page's controls and clears their pointers, the page's
 * own method fills the two new panels, and EndPage lays them out; handlers test those pointers to
 * learn whether their controls exist. The values stay in the host's test mode and are looked up
 * again by index, name or buffer number, because its lists can change while the dialog is open.
 * The settings panel edits one record at a time and is written back when the selection moves.
 * Handlers that change emulated values or logs mostly end in Rerun, which acts only in emulation
 * mode with no run in progress. The dialog also listens to the sheet, and rebuilds its log or
 * buffer page when the entries on offer change.
 */
#include "customcalc/sheet/zemCustomCalcEmuConfig.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/files/zemSaveFile.h"
#include "common/files/zemTextCodec.h"
#include "common/html/zemHtmlStaticText.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemOpenEditors.h"
#include "common/widgets/zemRWBufferImportOptions.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"
#include "customcalc/sheet/zemCustomCalcEmuConfigTable.h"
#include "customcalc/sheet/zemGTabBase.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemStatusBits.h"
#include "ui/controls/zemProgressBar.h"
#include "unit/zemFlowComputer.h"

namespace R = zemEmuConfigRules;

namespace
{
// A TSV file larger than this is no buffer's export.
constexpr wxFileOffset MAX_TSV_BYTES = 64 * 1024 * 1024;

wxArrayString ToArray(const std::vector<wxString>& texts)
{
    wxArrayString a;
    for (const wxString& t : texts)
        a.Add(t);
    return a;
}

// Entry i reads as the number i in two digits, so 24 gives 00 to 23. The time choices rely on
// this: their selection index is used directly as the hour, minute or second.
wxArrayString Numbers(int count)
{
    wxArrayString a;
    for (int i = 0; i < count; ++i)
        a.Add(wxString::Format("%02d", i));
    return a;
}

// A missing unit, manager or id and an empty id all come back as null, so callers need one test. A
// result that is not null therefore also proves that the unit exists.
zemIdType* FindId(zemFlowComputer* unit, uint16_t number, uint16_t element)
{
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    zemIdType* id = ids ? ids->FindById(number, element) : nullptr;
    return zemIdType::IsEmptyId(id) ? nullptr : id;
}
} // namespace

// Selecting and deselecting share one handler, since both change which record the settings panel
// should show. The generated records list has the same ID_LIST, so its events arrive there too and
// are turned away by the view flag.
wxBEGIN_EVENT_TABLE(zemCustomCalcEmuConfig, wxDialog)
    EVT_BUTTON(ID_MISC, zemCustomCalcEmuConfig::OnPageButton)
    EVT_BUTTON(ID_IDS, zemCustomCalcEmuConfig::OnPageButton)
    EVT_BUTTON(ID_STATUS_BITS, zemCustomCalcEmuConfig::OnPageButton)
    EVT_BUTTON(ID_RW_BUFFERS, zemCustomCalcEmuConfig::OnPageButton)
    EVT_BUTTON(ID_LOG_DATA, zemCustomCalcEmuConfig::OnPageButton)
    EVT_BUTTON(ID_LUA_SCRIPT, zemCustomCalcEmuConfig::OnPageButton)
    EVT_LIST_ITEM_SELECTED(ID_LIST, zemCustomCalcEmuConfig::OnListSelection)
    EVT_LIST_ITEM_DESELECTED(ID_LIST, zemCustomCalcEmuConfig::OnListSelection)
    EVT_CHECKBOX(ID_STATIC_VALUE, zemCustomCalcEmuConfig::OnStaticValue)
    EVT_BUTTON(ID_INITIALISE_SELECTED, zemCustomCalcEmuConfig::OnInitialiseSelected)
    EVT_BUTTON(ID_SET_SELECTION_VALUES, zemCustomCalcEmuConfig::OnSetSelectionValues)
    EVT_BUTTON(ID_RESET_ALL, zemCustomCalcEmuConfig::OnResetAll)
    EVT_BUTTON(ID_SET_ALARMS, zemCustomCalcEmuConfig::OnSetAlarms)
    EVT_BUTTON(ID_CLEAR_ALARMS, zemCustomCalcEmuConfig::OnClearAlarms)
    EVT_BUTTON(ID_REFRESH_SCRIPT, zemCustomCalcEmuConfig::OnRefreshScript)
    EVT_CHOICE(ID_LOG_CHOICE, zemCustomCalcEmuConfig::OnLogSelected)
    EVT_BUTTON(ID_LOG_VIEW, zemCustomCalcEmuConfig::OnToggleLogView)
    EVT_BUTTON(ID_CLEAR_LOG, zemCustomCalcEmuConfig::OnClearLog)
    EVT_CHOICE(ID_RW_CHOICE, zemCustomCalcEmuConfig::OnRWBufferSelected)
    EVT_CHOICE(ID_RW_VIEW, zemCustomCalcEmuConfig::OnRWBufferView)
    EVT_BUTTON(ID_RW_SET_USED, zemCustomCalcEmuConfig::OnSetUsedFromInitial)
    EVT_BUTTON(ID_RW_EXPORT, zemCustomCalcEmuConfig::OnExportTSV)
    EVT_BUTTON(ID_RW_IMPORT, zemCustomCalcEmuConfig::OnImportTSV)
    EVT_BUTTON(ID_CLEAR_DATA, zemCustomCalcEmuConfig::OnClearData)
    EVT_BUTTON(ID_SET_TIME, zemCustomCalcEmuConfig::OnSetTime)
    EVT_CHECKBOX(ID_PAGE_FREQUENCY, zemCustomCalcEmuConfig::OnTimeStep)
    EVT_CHECKBOX(ID_SPECIFIC_FREQUENCY, zemCustomCalcEmuConfig::OnTimeStep)
    EVT_CHOICE(ID_FREQUENCY, zemCustomCalcEmuConfig::OnTimeStep)
    EVT_CHECKBOX(ID_AUTO_GENERATE, zemCustomCalcEmuConfig::OnAutoGenerate)
    EVT_BUTTON(ID_GENERATE, zemCustomCalcEmuConfig::OnGenerate)
    EVT_BUTTON(ID_ADD_PERIOD, zemCustomCalcEmuConfig::OnAddPeriod)
    EVT_BUTTON(ID_UPDATE, zemCustomCalcEmuConfig::OnUpdate)
    EVT_SIZE(zemCustomCalcEmuConfig::OnSize)
    EVT_CLOSE(zemCustomCalcEmuConfig::OnClose)
wxEND_EVENT_TABLE()

zemFastBigListCtrl::zemFastBigListCtrl(wxWindow* parent, wxWindowID id, zemCustomCalcEmuConfigHost* host)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL), m_host(host)
{
}

// The list is virtual: it keeps the log's name and a count, and fetches each text when it is
// drawn. The count does not follow the log, so this must be called again after records are added
// or cleared. A name that matches no log shows an empty list.
void zemFastBigListCtrl::SetLog(const wxString& name)
{
    m_showing = true;
    m_name = name;
    const zemCustomCalcEmuLog* log = GetLog();
    SetItemCount(log ? long(log->records.size()) : 0);
}

void zemFastBigListCtrl::ClearLog()
{
    // The flag, not an empty name, says that no log is shown, so a log whose name is empty can
    // still be shown.
    m_showing = false;
    m_name.clear();
    SetItemCount(0);
}

// The log is found by name on each use and no pointer is kept, because the emulated logs may be
// rebuilt or moved between two paints.
const zemCustomCalcEmuLog* zemFastBigListCtrl::GetLog() const
{
    return m_showing && m_host ? R::FindLog(m_host->GetTestMode().EmulatedLogs(), m_name) : nullptr;
}

wxString zemFastBigListCtrl::OnGetItemText(long item, long column) const
{
    const zemCustomCalcEmuLog* log = GetLog();
    // The log can have shrunk since the count was set, so a row past its end gives an empty text
    // instead of reading beyond the records.
    if (!log || item < 0 || size_t(item) >= log->records.size())
        return wxString();
    return R::RecordText(log->records[size_t(item)], column);
}

zemCustomCalcEmuConfig::zemCustomCalcEmuConfig(wxWindow* parent, zemCustomCalcEmuConfigHost* host,
                                               const wxPoint& position, const wxSize& size, bool* openFlag)
    : wxDialog(parent, wxID_ANY, zemTranslate("Emulation Config: "), position, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_host(host), m_openFlag(openFlag)
{
    CenterDialogOnParent(this);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    // The left column keeps the page buttons on top for the dialog's whole life, and BeginPage
    // replaces the panel below them. The right column holds the details panel alone. Both sizers
    // must exist before the first page is shown.
    m_left = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const struct
    {
        int id;
        const char* label;
    } pages[] = {{ID_MISC, "Misc."},
                 {ID_IDS, "ID's"},
                 {ID_STATUS_BITS, "Status Bits"},
                 {ID_RW_BUFFERS, "R/W Buffers"},
                 {ID_LOG_DATA, "Log Data"},
                 {ID_LUA_SCRIPT, "Lua Script"}};
    for (const auto& p : pages)
        buttons->Add(new wxButton(this, p.id, zemTranslate(p.label)), 0, wxALL, 2);
    m_left->Add(buttons, 0);
    columns->Add(m_left, 7, wxEXPAND);
    m_right = new wxBoxSizer(wxVERTICAL);
    columns->Add(m_right, 4, wxEXPAND | wxALL, 10);
    SetSizer(columns);
    ShowMiscPage();
    // The R/W buffer grid's open edit goes in before any button, choice or
    // the close reads or replaces its table.
    zemCommitEditorsBeforeCommands(this);
    // From here on writes to the sheet reach SheetWritten; OnClose ends this by listening to
    // nothing. It comes after the first page is built, so the handler finds a complete dialog.
    Listen(m_host->GetTestMode().GetSheet());
}

// The flag, shared with the caller, decides: set means close, clear means open. The dialog opens
// 35 pixels below the page's top, 70 less high, and at least 480 by 240, so a page of 400 by 300
// gives 480 by 240. The caller gets a pointer to use but not to delete, since the dialog destroys
// itself when closed and clears the flag then.
zemCustomCalcEmuConfig* zemCustomCalcEmuConfig::Toggle(wxWindow* page, zemCustomCalcEmuConfigHost* host, bool* openFlag,
                                                       zemCustomCalcEmuConfig* open)
{
    if (*openFlag)
    {
        *openFlag = false;
        // Closed, not destroyed: the close handler stores the shown id's panel.
        if (open)
            open->Close();
        return nullptr;
    }
    const wxRect r = page->GetScreenRect();
    auto* dialog = new zemCustomCalcEmuConfig(page, host, wxPoint(r.x, r.y + 35),
                                              wxSize(std::max(r.width, 480), std::max(r.height - 70, 240)), openFlag);
    *openFlag = true;
    dialog->Show();
    return dialog;
}

// The page is rebuilt even if it is the one shown, which FollowSheet relies on. Log Data opens in
// its settings view at the first log, and an unknown number changes nothing.
void zemCustomCalcEmuConfig::ShowPage(int page)
{
    switch (page)
    {
    case PAGE_MISC:
        ShowMiscPage();
        break;
    case PAGE_IDS:
        ShowIdsPage();
        break;
    case PAGE_STATUS_BITS:
        ShowStatusBitsPage();
        break;
    case PAGE_LOG_DATA:
        ShowLogConfigView(0);
        break;
    case PAGE_RW_BUFFERS:
        ShowRWBuffersPage();
        break;
    case PAGE_LUA_SCRIPT:
        ShowLuaScriptPage();
        break;
    default:
        break;
    }
}

void zemCustomCalcEmuConfig::OnPageButton(wxCommandEvent& event)
{
    // The table is indexed by the button's distance from ID_MISC, so the first five button ids
    // must be consecutive and in this order. The script button is handled apart and may have any
    // id.
    static const int pages[] = {PAGE_MISC, PAGE_IDS, PAGE_STATUS_BITS, PAGE_RW_BUFFERS, PAGE_LOG_DATA};
    const int id = event.GetId();
    const int page = id == ID_LUA_SCRIPT ? PAGE_LUA_SCRIPT : pages[id - ID_MISC];
    // Pressing the button of the page in view does nothing, so its selection and the fields being
    // edited stay.
    if (page != m_page)
        ShowPage(page);
}

// Starts a page: freezes the window, removes the old panels, forgets their controls and makes two
// empty panels. Each call needs an EndPage after the page is filled, because that is where the
// window is thawed.
void zemCustomCalcEmuConfig::BeginPage(int page)
{
    Freeze();
    m_page = page;
    // No record is shown from here on, so a list event during the rebuild cannot write panel
    // fields into a record of the new page.
    m_shownRow = -1;
    m_shownRecord = -1;
    if (m_listPanel)
    {
        // Detached before it is destroyed, so the sizer keeps no item for a window that is gone.
        // The controls on the panel go with it, which is why the pointers below are all cleared.
        m_left->Detach(m_listPanel);
        m_listPanel->Destroy();
    }
    if (m_detailsPanel)
    {
        m_right->Detach(m_detailsPanel);
        m_detailsPanel->Destroy();
    }
    // A null pointer is how the handlers and refresh methods know that a control's page is not up.
    // A new page control needs its line here, or it would dangle after the next page change.
    m_list = nullptr;
    m_records = nullptr;
    m_script = nullptr;
    m_grid = nullptr;
    m_table = nullptr;
    m_name = nullptr;
    m_regeneratePeriod = m_addPeriod = m_frequency = nullptr;
    m_pageFrequency = m_specificFrequency = m_autoGenerate = nullptr;
    m_calendar = nullptr;
    m_time[0] = m_time[1] = m_time[2] = nullptr;
    m_timeText = nullptr;
    m_logChoice = nullptr;
    m_logView = m_clearLog = nullptr;
    m_bufferChoice = m_bufferView = nullptr;
    m_initialValue = m_maximum = m_minimum = m_seed = m_randomMaximum = m_randomMinimum = nullptr;
    m_static = m_integer = nullptr;
    m_limitMode = m_stepMode = nullptr;
    m_settingsButtons.clear();
    m_alarmButtons.clear();

    m_listPanel = new wxPanel(this);
    m_listSizer = new wxBoxSizer(wxVERTICAL);
    m_listPanel->SetSizer(m_listSizer);
    m_left->Add(m_listPanel, 1, wxEXPAND);
    m_detailsPanel = new wxScrolledWindow(this);
    m_detailsPanel->SetScrollRate(0, 10);
    m_detailsSizer = new wxBoxSizer(wxVERTICAL);
    m_detailsPanel->SetSizer(m_detailsSizer);
    m_right->Add(m_detailsPanel, 1, wxEXPAND);
}

// The inner panels are laid out before the dialog, and the details panel recomputes its scroll
// range from its contents. Thawing comes after that, so the user sees the finished page in one
// step.
void zemCustomCalcEmuConfig::EndPage()
{
    m_listPanel->Layout();
    m_detailsPanel->FitInside();
    Layout();
    Thaw();
    Refresh();
}

wxSizer* zemCustomCalcEmuConfig::Heading(const wxString& text)
{
    auto* label = new wxStaticText(m_detailsPanel, wxID_ANY, text);
    label->SetFont(label->GetFont().Bold());
    m_detailsSizer->Add(label, 0, wxBOTTOM, 6);
    return m_detailsSizer;
}

// Adds an empty label at this point of the details column. EnableDetailControls blanks it and
// LoadPanel fills it with the name of the selected id or log column.
void zemCustomCalcEmuConfig::AddNameArea()
{
    m_name = new zemHtmlStaticText(m_detailsPanel, wxID_ANY, wxString());
    m_detailsSizer->Add(m_name, 0, wxEXPAND | wxBOTTOM, 6);
}

// Outside emulation mode, or while a run is going on, nothing is started; the changed data stays
// and is there for a later run. The null says that no script text is wanted, unlike on the script
// page.
void zemCustomCalcEmuConfig::Rerun()
{
    if (!m_host->IsEmulationMode() || m_host->IsEmulationRunning())
        return;
    m_host->GetTestMode().BuildScript(nullptr, true);
}

// Has the host match the emulated logs to the sheet's Log Data blocks, under the same conditions
// as Rerun. The list of logs may grow by this, so indexes and pointers into it must be taken after
// the call.
void zemCustomCalcEmuConfig::LinkLogs()
{
    if (m_host->IsEmulationMode() && !m_host->IsEmulationRunning())
        m_host->SyncLogData();
}

void zemCustomCalcEmuConfig::RerunRegenerating()
{
    if (!m_host->IsEmulationMode())
        return;
    // Changed start values and alarm states need the script made anew, so it is marked stale
    // before the run. The mark is set even when a run in progress keeps Rerun from starting
    // another.
    m_host->GetTestMode().SetCodeStale(true);
    Rerun();
}

// ---- "Misc."

wxString zemCustomCalcEmuConfig::GetTimeText() const
{
    return m_host->GetEmuData().FormatTimeDate();
}

void zemCustomCalcEmuConfig::ShowMiscPage()
{
    BeginPage(PAGE_MISC);
    // The page's rows are taller than a window made to the sheet page's
    // height: they scroll, whole, rather than being squeezed.
    auto* p = new wxScrolledWindow(m_listPanel);
    p->SetScrollRate(0, 10);
    auto* column = new wxBoxSizer(wxVERTICAL);
    p->SetSizer(column);
    m_listSizer->Add(p, 1, wxEXPAND);
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->AddGrowableCol(0);
    auto row = [&](const wxString& text, int id, const wxString& button, bool enabled) {
        grid->Add(new wxStaticText(p, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
        auto* b = new wxButton(p, id, button);
        b->Enable(enabled);
        grid->Add(b);
    };
    row(zemTranslate("Set all ID's and Alarms to values from Unit"), wxID_ANY, zemTranslate("Read Data"), false);
    row(zemTranslate("Initialise Emulation RW Buffer data from Unit RW Buffers"), wxID_ANY, zemTranslate("Read Data"),
        false);
    row(zemTranslate("Initialise Emulation Log Data from Unit Log Data"), wxID_ANY, zemTranslate("Read Data"), false);
    row(zemTranslate("Clear all Emulation Log Data"), ID_CLEAR_DATA, zemTranslate("Clear Data"), true);
    row(zemTranslate("Update Log Records to current Emulation Time/Date:"), ID_UPDATE, zemTranslate("Update"), true);
    column->Add(grid, 0, wxEXPAND | wxALL, 4);
    column->Add(
        new wxStaticText(p, wxID_ANY, zemTranslate("(Only Logs that already contain some records will be updated).")),
        0, wxLEFT, 4);

    // Builds one heading, period choice, button and note. The choice is passed by reference so
    // that the matching member is set; OnGenerate and OnAddPeriod later read their period from it.
    auto periodRow = [&](const wxString& heading, int id, wxChoice*& choice, const wxString& note) {
        column->Add(new wxStaticText(p, wxID_ANY, heading), 0, wxLEFT | wxTOP, 4);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxStaticText(p, wxID_ANY, zemTranslate("Period of Data to add:")), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        choice = new wxChoice(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, ToArray(R::PeriodChoices()));
        choice->SetSelection(R::DEFAULT_PERIOD_CHOICE);
        line->Add(choice, 0, wxRIGHT, 4);
        line->Add(new wxButton(p, id, zemTranslate("Generate")));
        column->Add(line, 0, wxALL, 4);
        column->Add(new wxStaticText(p, wxID_ANY, note), 0, wxLEFT, 4);
    };
    periodRow(zemTranslate("Generate Log Data Records up to current Emulation Time/Date:"), ID_GENERATE,
              m_regeneratePeriod, zemTranslate("(Clears existing Log Data and generates new Log Records)."));
    periodRow(zemTranslate("Add new Log Records to Emulation Logs:"), ID_ADD_PERIOD, m_addPeriod,
              zemTranslate("(Emulation Time/Date will be updated as necessary)."));

    column->Add(new wxStaticText(p, wxID_ANY, zemTranslate("Increment Time/Date after each Emulation run based on:")),
                0, wxLEFT | wxTOP, 4);
    // The initial state of the two boxes and the choice comes from the emulation data through the
    // same rules that OnTimeStep applies, so the controls open in a combination those rules allow.
    const R::TimeStepControls step = R::LoadTimeStep(m_host->GetEmuData());
    m_pageFrequency = new wxCheckBox(p, ID_PAGE_FREQUENCY, zemTranslate("Pages Configured Run Frequency:"));
    m_pageFrequency->SetValue(step.pageFrequency);
    column->Add(m_pageFrequency, 0, wxALL, 4);
    auto* specific = new wxBoxSizer(wxHORIZONTAL);
    m_specificFrequency = new wxCheckBox(p, ID_SPECIFIC_FREQUENCY, zemTranslate("Specific Frequency:"));
    m_specificFrequency->SetValue(step.specificFrequency);
    specific->Add(m_specificFrequency, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_frequency = new wxChoice(p, ID_FREQUENCY, wxDefaultPosition, wxDefaultSize, ToArray(R::FrequencyChoices()));
    m_frequency->SetSelection(step.choice);
    m_frequency->Enable(step.choiceEnabled);
    specific->Add(m_frequency);
    column->Add(specific, 0, wxALL, 4);
    m_autoGenerate = new wxCheckBox(p, ID_AUTO_GENERATE,
                                    zemTranslate("Auto generate new Log Records based on Emulation Time/Date:"));
    m_autoGenerate->SetValue(m_host->GetEmuData().GetGenerateLogRecords());
    column->Add(m_autoGenerate, 0, wxALL, 4);

    Heading(zemTranslate("Emulation Time/Date:"));
    auto* text = new wxStaticText(m_detailsPanel, wxID_ANY, GetTimeText());
    m_timeText = text;
    m_detailsSizer->Add(text, 0, wxBOTTOM, 6);
    m_calendar = new wxCalendarCtrl(m_detailsPanel, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                    wxCAL_SHOW_HOLIDAYS, "CalendarCtrl");
    m_detailsSizer->Add(m_calendar, 0, wxBOTTOM, 6);
    auto* clock = new wxBoxSizer(wxHORIZONTAL);
    const int counts[] = {24, 60, 60};
    const char* separators[] = {":", ".", ""};
    for (int i = 0; i < 3; ++i)
    {
        m_time[i] = new wxChoice(m_detailsPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, Numbers(counts[i]));
        clock->Add(m_time[i]);
        if (*separators[i])
            clock->Add(new wxStaticText(m_detailsPanel, wxID_ANY, separators[i]), 0,
                       wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
    }
    m_detailsSizer->Add(clock, 0, wxBOTTOM, 6);
    m_detailsSizer->Add(new wxButton(m_detailsPanel, ID_SET_TIME, zemTranslate("Set Emulation Time/Date")));
    // Called once the label, calendar and three choices exist, since it writes to all of them. The
    // scrolled window inside the list panel then needs its own FitInside, because EndPage does
    // that for the details panel only.
    ShowTime();
    p->FitInside();
    EndPage();
}

// Copies the emulation time to the controls. The calendar pointer stands for the whole Misc page,
// so on any other page the call does nothing.
void zemCustomCalcEmuConfig::ShowTime()
{
    if (!m_calendar)
        return;
    const zemCustomCalcTimeDate& td = m_host->GetEmuData().GetTimeDate();
    static_cast<wxStaticText*>(m_timeText)->SetLabel(GetTimeText());
    SetCalendarDate(m_host->GetEmuData().ToDateTime());
    // Limited to the last entry of each choice, so an out-of-range time part still selects
    // something: 60 seconds would show as 59.
    m_time[0]->SetSelection(std::min<int>(td.hours, 23));
    m_time[1]->SetSelection(std::min<int>(td.minutes, 59));
    m_time[2]->SetSelection(std::min<int>(td.seconds, 59));
}

void zemCustomCalcEmuConfig::SetCalendarDate(const wxDateTime& when)
{
    if (!m_calendar || !when.IsValid())
        return;
    // GTK's calendar moves the month before the day: a day the new month
    // lacks (31 March to February) would be left selected past its end.
    wxDateTime first = m_calendar->GetDate();
    // Days up to 28 exist in every month, so only a later day needs the detour. Going from 31
    // March to 28 February first selects 1 March, then the wanted date.
    if (first.IsValid() && first.GetDay() > 28)
    {
        first.SetDay(1);
        m_calendar->SetDate(first);
    }
    m_calendar->SetDate(when);
}

// Serves both boxes and the frequency choice. The state of the controls is gathered in a struct,
// the rule for the control that was used updates it together with the emulation data, and the
// result is shown again. Setting a box from code raises no event, so this does not call itself.
void zemCustomCalcEmuConfig::OnTimeStep(wxCommandEvent& event)
{
    if (!m_pageFrequency)
        return;
    R::TimeStepControls c;
    c.pageFrequency = m_pageFrequency->GetValue();
    c.specificFrequency = m_specificFrequency->GetValue();
    c.choice = m_frequency->GetSelection();
    c.choiceEnabled = m_frequency->IsEnabled();
    zemCustomCalcEmuData& data = m_host->GetEmuData();
    if (event.GetId() == ID_PAGE_FREQUENCY)
        R::OnPageFrequencyToggled(c, data);
    else if (event.GetId() == ID_SPECIFIC_FREQUENCY)
        R::OnSpecificFrequencyToggled(c, data);
    else
        R::OnFrequencyChosen(c, data);
    m_pageFrequency->SetValue(c.pageFrequency);
    m_specificFrequency->SetValue(c.specificFrequency);
    m_frequency->Enable(c.choiceEnabled);
}

void zemCustomCalcEmuConfig::OnAutoGenerate(wxCommandEvent&)
{
    if (m_autoGenerate)
        m_host->GetEmuData().SetGenerateLogRecords(m_autoGenerate->GetValue());
}

// Joins the calendar's date with the three choices, where no selection counts as 0. The controls
// and the status text are then refreshed from the stored data, so they show what it holds before
// the sheet runs again.
void zemCustomCalcEmuConfig::OnSetTime(wxCommandEvent&)
{
    if (!m_calendar)
        return;
    wxDateTime when = m_calendar->GetDate();
    if (!when.IsValid())
        return;
    when.SetHour(wxDateTime::wxDateTime_t(std::max(m_time[0]->GetSelection(), 0)));
    when.SetMinute(wxDateTime::wxDateTime_t(std::max(m_time[1]->GetSelection(), 0)));
    when.SetSecond(wxDateTime::wxDateTime_t(std::max(m_time[2]->GetSelection(), 0)));
    m_host->GetEmuData().SetFromDateTime(when);
    ShowTime();
    m_host->SetStatusText(GetTimeText());
    Rerun();
}

// The log buttons link the sheet's Log Data blocks first, so that a block
// whose log is not emulated yet gets it before the change, and the run after
// it sees the links.
void zemCustomCalcEmuConfig::OnClearData(wxCommandEvent&)
{
    LinkLogs();
    zemCustomCalcTestMode& testMode = m_host->GetTestMode();
    // The emulated logs are emptied first, then the host clears the records of the log blocks, log
    // by log. The index passed is the position in the emulated logs, so the loop must follow
    // LinkLogs, which may add to them.
    R::ClearAllLogs(testMode);
    for (size_t i = 0; i < testMode.EmulatedLogs().size(); ++i)
        m_host->ClearLogBlockRecords(i);
    Rerun();
}

void zemCustomCalcEmuConfig::OnUpdate(wxCommandEvent&)
{
    LinkLogs();
    R::UpdateLogs(m_host->GetEmuData());
    Rerun();
}

// Drops what the blocks have read, then lets the rules replace the records of the logs with new
// ones for the chosen period. The selection is an index that PeriodOfChoice turns into the period.
void zemCustomCalcEmuConfig::OnGenerate(wxCommandEvent&)
{
    if (!m_regeneratePeriod)
        return;
    LinkLogs();
    zemCustomCalcTestMode& testMode = m_host->GetTestMode();
    for (size_t i = 0; i < testMode.EmulatedLogs().size(); ++i)
        m_host->ClearLogBlockRecords(i);
    R::RegenerateLogs(m_host->GetEmuData(), R::PeriodOfChoice(m_regeneratePeriod->GetSelection()));
    Rerun();
}

// Unlike OnGenerate, this keeps the existing records and adds to them. Doing so can move the
// emulation time, so the calendar, label and status text are refreshed before the run.
void zemCustomCalcEmuConfig::OnAddPeriod(wxCommandEvent&)
{
    if (!m_addPeriod)
        return;
    LinkLogs();
    zemCustomCalcTestMode& testMode = m_host->GetTestMode();
    for (size_t i = 0; i < testMode.EmulatedLogs().size(); ++i)
        m_host->ClearLogBlockRecords(i);
    R::AddLogPeriod(m_host->GetEmuData(), R::PeriodOfChoice(m_addPeriod->GetSelection()));
    ShowTime();
    m_host->SetStatusText(GetTimeText());
    Rerun();
}

// ---- the value-settings panel ("ID's" and a log's columns)

void zemCustomCalcEmuConfig::BuildSettingsPanel(const wxString& heading)
{
    // One set of controls serves both the ID page and a log's columns; SettingsOf decides which
    // record they belong to. The small helpers below add a label and a control to the two-column
    // grid, so the order of the calls is the order on screen.
    Heading(heading);
    AddNameArea();
    wxWindow* p = m_detailsPanel;
    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->AddGrowableCol(1);
    auto text = [&](const wxString& label) {
        grid->Add(new wxStaticText(p, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(p, wxID_ANY);
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    auto box = [&](int id, const wxString& label) {
        // The empty first cell keeps the check box in the second column; without it every later
        // label and field would change places.
        grid->AddSpacer(1);
        auto* check = new wxCheckBox(p, id, label);
        grid->Add(check);
        return check;
    };
    auto choice = [&](const wxString& label, const wxString& a, const wxString& b) {
        grid->Add(new wxStaticText(p, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        wxArrayString items;
        items.Add(a);
        items.Add(b);
        auto* c = new wxChoice(p, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
        grid->Add(c, 1, wxEXPAND);
        return c;
    };
    m_initialValue = text(zemTranslate("Initial Value:"));
    m_static = box(ID_STATIC_VALUE, zemTranslate("Static Value"));
    m_maximum = text(zemTranslate("Maximum"));
    m_minimum = text(zemTranslate("Minimum"));
    m_seed = text(zemTranslate("Ran Gen Seed:"));
    m_limitMode =
        choice(zemTranslate("Value Control"), zemTranslate("Clamp to Max/Min"), zemTranslate("Rollover At Max/Min"));
    m_stepMode = choice(zemTranslate("Random Value Type:"), zemTranslate("Increment"), zemTranslate("Jump"));
    m_integer = box(wxID_ANY, zemTranslate("Only Integer values"));
    m_randomMaximum = text(zemTranslate("Random Maximum"));
    m_randomMinimum = text(zemTranslate("Random Minimum"));
    m_detailsSizer->Add(grid, 0, wxEXPAND | wxBOTTOM, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const struct
    {
        int id;
        const char* label;
    } list[] = {{ID_INITIALISE_SELECTED, "Initialise Selected IDs"},
                {ID_SET_SELECTION_VALUES, "Set selection to these values"},
                {ID_RESET_ALL, "Reset All ID's to Initial Values"}};
    for (const auto& b : list)
    {
        auto* button = new wxButton(p, b.id, zemTranslate(b.label));
        buttons->Add(button, 0, wxRIGHT, 4);
        m_settingsButtons.push_back(button);
    }
    m_detailsSizer->Add(buttons);
}

// Blanks the name, then switches the controls of the current page: the two alarm buttons, or the
// settings fields and their buttons. In the records view there is nothing to switch. Enabling also
// turns on the generator fields, so LoadPanel has to follow to turn them off again for a static
// value.
void zemCustomCalcEmuConfig::EnableDetailControls(bool enable)
{
    if (m_name)
        m_name->SetLabel(wxString());
    if (m_page == PAGE_STATUS_BITS)
    {
        for (wxWindow* w : m_alarmButtons)
            w->Enable(enable);
        return;
    }
    if (!(m_page == PAGE_IDS || (m_page == PAGE_LOG_DATA && !m_recordsView)) || !m_initialValue)
        return;
    for (wxWindow* w :
         std::initializer_list<wxWindow*>{m_initialValue, m_static, m_maximum, m_minimum, m_seed, m_limitMode,
                                          m_stepMode, m_integer, m_randomMaximum, m_randomMinimum})
        w->Enable(enable);
    for (wxWindow* w : m_settingsButtons)
        w->Enable(enable);
}

// Shows one record's settings. ChangeValue fills the fields without raising text events. The
// generator fields are enabled last, from the loaded settings, because they have no effect on a
// static value.
void zemCustomCalcEmuConfig::LoadPanel(const zemCustomCalcEmuValueSettings& settings, const wxString& name)
{
    const R::ValueSettingsPanel panel = R::LoadSettings(settings);
    m_name->SetLabel(name);
    m_initialValue->ChangeValue(panel.initialValue);
    m_static->SetValue(panel.isStatic);
    m_maximum->ChangeValue(panel.maximum);
    m_minimum->ChangeValue(panel.minimum);
    m_seed->ChangeValue(panel.seed);
    m_limitMode->SetSelection(panel.limitMode);
    m_stepMode->SetSelection(panel.stepMode);
    m_integer->SetValue(panel.integer);
    m_randomMaximum->ChangeValue(panel.randomMaximum);
    m_randomMinimum->ChangeValue(panel.randomMinimum);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_maximum, m_minimum, m_seed, m_limitMode, m_stepMode,
                                                        m_integer, m_randomMaximum, m_randomMinimum})
        w->Enable(panel.GeneratorEnabled());
}

// Takes the fields as they stand, numbers still as text; StoreSettings receives them that way. The
// settings panel must have been built, since no pointer is checked here.
R::ValueSettingsPanel zemCustomCalcEmuConfig::ReadPanel() const
{
    R::ValueSettingsPanel panel;
    panel.initialValue = m_initialValue->GetValue();
    panel.isStatic = m_static->GetValue();
    panel.maximum = m_maximum->GetValue();
    panel.minimum = m_minimum->GetValue();
    panel.seed = m_seed->GetValue();
    panel.limitMode = m_limitMode->GetSelection();
    panel.stepMode = m_stepMode->GetSelection();
    panel.integer = m_integer->GetValue();
    panel.randomMaximum = m_randomMaximum->GetValue();
    panel.randomMinimum = m_randomMinimum->GetValue();
    return panel;
}

// Rows come in ascending order, because each search goes on from the row before. The first element
// is therefore the topmost selected row, the one whose settings are shown.
std::vector<long> zemCustomCalcEmuConfig::SelectedRows() const
{
    std::vector<long> rows;
    if (!m_list)
        return rows;
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

// Selecting the row raises the list's event, and OnListSelection then loads the panel, so the page
// need not load it itself. An empty list raises none, so the controls are disabled here.
void zemCustomCalcEmuConfig::SelectFirstRow()
{
    if (m_list && m_list->GetItemCount() > 0)
        m_list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    else
        EnableDetailControls(false);
}

// Turns a row into an index into the emulated records, kept as item data. They differ once unused
// entries are left out: with entries 0 and 2 in use, row 1 stands for record 2. Without a list, or
// outside its rows, the result is -1.
long zemCustomCalcEmuConfig::RecordOf(long row) const
{
    return m_list && row >= 0 && row < m_list->GetItemCount() ? long(m_list->GetItemData(row)) : -1;
}

// Finds the settings behind a record index for the ID page or the selected log's columns, and
// points value at the current value beside them. Both pointers reach into the test mode's lists
// and hold only until those change. On null the value pointer is left as it was, so test the
// result before using it.
zemCustomCalcEmuValueSettings* zemCustomCalcEmuConfig::SettingsOf(long record, double** value)
{
    zemCustomCalcTestMode& testMode = m_host->GetTestMode();
    if (m_page == PAGE_IDS && record >= 0 && size_t(record) < testMode.EmulatedIds().size())
    {
        zemCustomCalcEmuId& id = testMode.EmulatedIds()[size_t(record)];
        *value = &id.value;
        return &id.settings;
    }
    zemCustomCalcEmuLog* selected = m_page == PAGE_LOG_DATA ? SelectedLog() : nullptr;
    if (selected)
    {
        zemCustomCalcEmuLog& log = *selected;
        // A log may have fewer values than settings. They are brought to the same length, new ones
        // 0, before an address is taken, since resizing can move the elements.
        log.columnValues.resize(log.columnSettings.size());
        if (record >= 0 && size_t(record) < log.columnSettings.size())
        {
            *value = &log.columnValues[size_t(record)];
            return &log.columnSettings[size_t(record)];
        }
    }
    return nullptr;
}

void zemCustomCalcEmuConfig::StoreShown()
{
    double* value = nullptr;
    // Pages without the settings panel have no initial value field, so nothing is stored there;
    // the same holds when no record is shown.
    if (zemCustomCalcEmuValueSettings* s = m_initialValue ? SettingsOf(m_shownRecord, &value) : nullptr)
        R::StoreSettings(ReadPanel(), *s);
}

void zemCustomCalcEmuConfig::OnListSelection(wxListEvent&)
{
    if (m_page == PAGE_LOG_DATA && m_recordsView)
        return;
    // The panel still holds the previous record's fields, so they are stored before the new
    // selection is read. With row 3 shown and row 1 added to the selection, row 3 is stored and
    // row 1, now the topmost, is loaded.
    if (m_shownRecord < 0)
        EnableDetailControls(true);
    else
        StoreShown();
    const std::vector<long> rows = SelectedRows();
    if (rows.empty())
    {
        // With nothing selected the shown record is cleared as well. Otherwise the next selection
        // would store the disabled panel once more into the old record.
        m_shownRow = m_shownRecord = -1;
        EnableDetailControls(false);
        return;
    }
    EnableDetailControls(true);
    m_shownRow = rows[0];
    m_shownRecord = RecordOf(rows[0]);
    double* value = nullptr;
    zemCustomCalcEmuValueSettings* s = SettingsOf(m_shownRecord, &value);
    // Alarms have no settings, so on the status bits page the work ends here, with the two buttons
    // enabled and the name left blank.
    if (!s)
        return;
    wxString name;
    if (m_page == PAGE_IDS)
    {
        const zemCustomCalcEmuId& id = m_host->GetTestMode().EmulatedIds()[size_t(m_shownRecord)];
        if (zemIdType* type = FindId(m_host->GetUnit(), id.idNumber, id.element))
            name = type->GetFullName();
    }
    else if (const zemCustomCalcEmuLog* log = SelectedLog())
    {
        // The names can be fewer than the column settings; a column without one is shown with a
        // blank name.
        if (size_t(m_shownRecord) < log->columnNames.size())
            name = log->columnNames[size_t(m_shownRecord)];
    }
    LoadPanel(*s, name);
}

// Only switches the generator fields. The box itself reaches the record with the other fields,
// when the panel is stored.
void zemCustomCalcEmuConfig::OnStaticValue(wxCommandEvent&)
{
    if (!m_static)
        return;
    const bool on = !m_static->GetValue();
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_maximum, m_minimum, m_seed, m_limitMode, m_stepMode,
                                                        m_integer, m_randomMaximum, m_randomMinimum})
        w->Enable(on);
}

// Copies the panel as it stands into the settings of every selected row. The current values are
// not touched and nothing runs; OnInitialiseSelected applies the start values.
void zemCustomCalcEmuConfig::OnSetSelectionValues(wxCommandEvent&)
{
    const R::ValueSettingsPanel panel = ReadPanel();
    for (long row : SelectedRows())
    {
        double* value = nullptr;
        if (zemCustomCalcEmuValueSettings* s = SettingsOf(RecordOf(row), &value))
            R::StoreSettings(panel, *s);
    }
}

void zemCustomCalcEmuConfig::OnInitialiseSelected(wxCommandEvent&)
{
    const std::vector<long> rows = SelectedRows();
    if (rows.empty())
        return;
    double initial = 0;
    double* value = nullptr;
    // The typed initial value belongs to the first selected row, the one the panel shows. The
    // other rows go back to their own stored start values. Text that is not a number leaves the
    // stored one in place.
    if (R::ParseNumber(m_initialValue->GetValue(), initial))
        if (zemCustomCalcEmuValueSettings* s = SettingsOf(RecordOf(rows[0]), &value))
            s->startValue = initial;
    bool changed = false;
    for (long row : rows)
    {
        zemCustomCalcEmuValueSettings* s = SettingsOf(RecordOf(row), &value);
        // A row already at its start value is skipped, so the sheet runs again only if something
        // really changed. For rows with start 5 and value 5, and start 2 and value 7, only the
        // second is rewritten.
        if (!s || s->startValue == *value)
            continue;
        *value = s->startValue;
        m_list->SetItem(row, 1, R::ValueText(*value));
        changed = true;
    }
    if (changed)
        RerunRegenerating();
}

void zemCustomCalcEmuConfig::OnResetAll(wxCommandEvent&)
{
    double initial = 0;
    double* value = nullptr;
    // The value typed for the shown record is stored first, so that the reset below already uses
    // it.
    if (R::ParseNumber(m_initialValue->GetValue(), initial))
        if (zemCustomCalcEmuValueSettings* s = SettingsOf(m_shownRecord, &value))
            s->startValue = initial;
    // Goes through all listed rows, selected or not, and updates the second column along with the
    // data. Entries left out of the list because nothing refers to them keep their values.
    for (long row = 0; m_list && row < m_list->GetItemCount(); ++row)
        if (zemCustomCalcEmuValueSettings* s = SettingsOf(RecordOf(row), &value))
        {
            R::ResetToInitial(*s, *value);
            m_list->SetItem(row, 1, R::ValueText(*value));
        }
    if (m_list)
        m_list->Refresh();
    RerunRegenerating();
}

void zemCustomCalcEmuConfig::ShowIdsPage()
{
    BeginPage(PAGE_IDS);
    m_list = new wxListCtrl(m_listPanel, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    m_list->AppendColumn(zemTranslate("ID"), wxLIST_FORMAT_LEFT, 300);
    m_list->AppendColumn(zemTranslate("Current Value"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
    m_listSizer->Add(m_list, 1, wxEXPAND);
    BuildSettingsPanel(zemTranslate("ID Value Config:"));
    const std::vector<zemCustomCalcEmuId>& ids = m_host->GetTestMode().EmulatedIds();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Entries that nothing refers to any more are left out, so row and index can drift apart.
        // The index is therefore stored with the row for RecordOf.
        if (ids[i].referenceCount == 0)
            continue;
        zemIdType* id = FindId(m_host->GetUnit(), ids[i].idNumber, ids[i].element);
        const long row = m_list->InsertItem(m_list->GetItemCount(), id ? id->GetUniqueName() : wxString());
        m_list->SetItem(row, 1, R::ValueText(ids[i].value));
        m_list->SetItemData(row, long(i));
    }
    EndPage();
    // Comes after the page is complete, because the selection event fills the settings panel at
    // once.
    SelectFirstRow();
}

// ---- "Status Bits"

void zemCustomCalcEmuConfig::ShowStatusBitsPage()
{
    BeginPage(PAGE_STATUS_BITS);
    m_list = new wxListCtrl(m_listPanel, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    m_list->AppendColumn(zemTranslate("Alarm ID"), wxLIST_FORMAT_LEFT, 200);
    m_list->AppendColumn(zemTranslate("Alarm"), wxLIST_FORMAT_LEFT, 200);
    m_list->AppendColumn(zemTranslate("Current Value"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
    m_listSizer->Add(m_list, 1, wxEXPAND);
    Heading(zemTranslate("Alarm Config:"));
    AddNameArea();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (int id : {int(ID_SET_ALARMS), int(ID_CLEAR_ALARMS)})
    {
        auto* b =
            new wxButton(m_detailsPanel, id, zemTranslate(id == ID_SET_ALARMS ? "Set Selection" : "Clear Selection"));
        buttons->Add(b, 0, wxRIGHT, 4);
        m_alarmButtons.push_back(b);
    }
    m_detailsSizer->Add(buttons);
    zemFlowComputer* unit = m_host->GetUnit();
    const std::vector<zemCustomCalcEmuAlarm>& alarms = m_host->GetTestMode().EmulatedAlarms();
    for (size_t i = 0; i < alarms.size(); ++i)
    {
        if (alarms[i].referenceCount == 0)
            continue;
        zemIdType* id = FindId(unit, alarms[i].idNumber, alarms[i].element);
        wxString bit;
        if (id)
        {
            // The masks are allocated for the caller, so they are deleted below once the bit's
            // text has been found. The first mask equal to the alarm's with a text that is not
            // empty names the bit. The unit can be used here without a test, since FindId finds no
            // id without one.
            std::vector<zemStatusMask*> masks = zemStatusMask::GetStatusMasks(id);
            for (zemStatusMask* m : masks)
                if (bit.empty() && m->GetMask() == alarms[i].mask)
                    bit = unit->GetTranslatedText(m->GetTextId());
            for (zemStatusMask* m : masks)
                delete m;
        }
        const long row = m_list->InsertItem(m_list->GetItemCount(), id ? id->GetUniqueName() : wxString());
        m_list->SetItem(row, 1, bit);
        m_list->SetItem(row, 2, wxString::Format("%d", int(alarms[i].state)));
        m_list->SetItemData(row, long(i));
    }
    EndPage();
    SelectFirstRow();
}

// Both alarm buttons end up here, and the id of the event tells setting from clearing. The list's
// third column is updated by hand, as it is not read again from the alarms, and the script is
// regenerated with the new states.
void zemCustomCalcEmuConfig::OnSetAlarms(wxCommandEvent& event)
{
    const bool set = event.GetId() == ID_SET_ALARMS;
    std::vector<zemCustomCalcEmuAlarm>& alarms = m_host->GetTestMode().EmulatedAlarms();
    for (long row : SelectedRows())
    {
        const long record = RecordOf(row);
        if (record < 0 || size_t(record) >= alarms.size())
            continue;
        R::SetAlarmState(alarms[size_t(record)], set);
        m_list->SetItem(row, 2, set ? "1" : "0");
    }
    RerunRegenerating();
}

void zemCustomCalcEmuConfig::OnClearAlarms(wxCommandEvent& event)
{
    // The event still carries the clear button's id, which makes the shared handler clear.
    OnSetAlarms(event);
}

// ---- "Log Data"

zemCustomCalcEmuLog* zemCustomCalcEmuConfig::SelectedLog()
{
    // Found by name each time, so the result stays right when logs are added or reordered. The
    // flag separates no selection from a log whose name is empty.
    return m_logSelected ? R::FindLog(m_host->GetTestMode().EmulatedLogs(), m_selectedLog) : nullptr;
}

// The member holds a buffer number, not a position, and -1 stands for none. Null also comes back
// when that buffer has since gone from the emulated ones.
zemCustomCalcEmuRWBuffer* zemCustomCalcEmuConfig::ShownBuffer()
{
    return m_shownBuffer >= 0 ? R::FindBuffer(m_host->GetTestMode().EmulatedRWBuffers(), uint16_t(m_shownBuffer))
                              : nullptr;
}

zemGTabBase* zemCustomCalcEmuConfig::MakeBufferTable()
{
    // Looked up on every use: the emulated buffers may change meanwhile.
    return new zemGTabBase([this] { return ShownBuffer(); });
}

// Gives positions in the full list of emulated logs, which are not positions in the choice: unused
// logs are passed over here.
std::vector<size_t> zemCustomCalcEmuConfig::UsedLogs() const
{
    std::vector<size_t> used;
    const std::vector<zemCustomCalcEmuLog>& logs = m_host->GetTestMode().EmulatedLogs();
    for (size_t i = 0; i < logs.size(); ++i)
        if (logs[i].referenceCount > 0)
            used.push_back(i);
    return used;
}

std::vector<wxString> zemCustomCalcEmuConfig::UsedLogNames() const
{
    // FillLogChoice offers these names in this order, and FollowLists compares the offered entries
    // with a fresh list, so both must use this one method.
    std::vector<wxString> names;
    for (size_t i : UsedLogs())
        names.push_back(m_host->GetTestMode().EmulatedLogs()[i].logSetupName);
    return names;
}

// Must use the same condition and order as the loop in ShowRWBuffersPage. FollowLists compares the
// two lists, and a difference between them would rebuild the page on every write to the sheet.
std::vector<uint16_t> zemCustomCalcEmuConfig::UsedBufferNumbers() const
{
    std::vector<uint16_t> numbers;
    for (const zemCustomCalcEmuRWBuffer& b : m_host->GetTestMode().EmulatedRWBuffers())
        if (b.referenceCount > 0)
            numbers.push_back(b.bufferNumber);
    return numbers;
}

// Adds the log choice and the view button above the list. The view flag must be set beforehand, as
// the button is labelled with the view it leads to.
void zemCustomCalcEmuConfig::FillLogChoice(int choice)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(m_listPanel, wxID_ANY, zemTranslate("Log Setup:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             4);
    m_logChoice = new wxChoice(m_listPanel, ID_LOG_CHOICE);
    for (const wxString& name : UsedLogNames())
        m_logChoice->Append(name);
    // The bounds of the clamp are valid only with at least one entry, hence the test. A choice of
    // -1, from nothing selected, becomes the first entry, and one past the end becomes the last.
    if (m_logChoice->GetCount() > 0)
        m_logChoice->SetSelection(std::clamp(choice, 0, int(m_logChoice->GetCount()) - 1));
    row->Add(m_logChoice, 1, wxRIGHT, 4);
    m_logView = new wxButton(m_listPanel, ID_LOG_VIEW,
                             m_recordsView ? zemTranslate("View Log Emulator Config")
                                           : zemTranslate("View Generated Log Data"));
    row->Add(m_logView);
    m_listSizer->Add(row, 0, wxEXPAND | wxALL, 4);
}

void zemCustomCalcEmuConfig::ShowLogConfigView(int choice)
{
    // Linking comes before the choice is filled, so newly linked logs are offered. Until then the
    // choice pointer is null, so if a sheet write is reported during the link, FollowLists leaves
    // the half-built page alone.
    BeginPage(PAGE_LOG_DATA);
    m_recordsView = false;
    LinkLogs(); // the logs offered are those the sheet's blocks read
    FillLogChoice(choice);
    m_list = new wxListCtrl(m_listPanel, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    m_list->AppendColumn(zemTranslate("Log Item:"), wxLIST_FORMAT_LEFT, 300);
    m_list->AppendColumn(zemTranslate("Current Value"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE_USEHEADER);
    m_listSizer->Add(m_list, 1, wxEXPAND);
    BuildSettingsPanel(zemTranslate("Log Record Config:"));
    wxCommandEvent none;
    // Selecting an entry from code raises no choice event, so the handler is called directly to
    // fill the list.
    OnLogSelected(none);
    EndPage();
    if (m_logChoice->GetCount() > 0 && m_list->GetItemCount() > 0)
        m_list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    else
        EnableDetailControls(false);
}

void zemCustomCalcEmuConfig::ShowLogRecordsView(int choice)
{
    BeginPage(PAGE_LOG_DATA);
    // This view has no settings panel and leaves m_list null, so the row helpers find nothing to
    // work on and OnListSelection returns at once.
    m_recordsView = true;
    LinkLogs();
    FillLogChoice(choice);
    m_records = new zemFastBigListCtrl(m_listPanel, ID_LIST, m_host);
    m_listSizer->Add(m_records, 1, wxEXPAND);
    Heading(zemTranslate("Log Data Utils:"));
    m_clearLog = new wxButton(m_detailsPanel, ID_CLEAR_LOG, zemTranslate("Clear Log"));
    m_detailsSizer->Add(m_clearLog, 0, wxBOTTOM, 6);
    AddNameArea();
    wxCommandEvent none;
    OnLogSelected(none);
    EndPage();
}

void zemCustomCalcEmuConfig::OnLogSelected(wxCommandEvent&)
{
    // Cleared before another log is selected: the panel still holds the old log's column, and
    // storing it later would write those fields into the column with the same index in the new
    // log.
    m_shownRecord = -1;
    m_shownRow = -1;
    if (m_list)
        m_list->DeleteAllItems();
    // The log the entry names, wherever it now stands in the list.
    const int at = m_logChoice ? m_logChoice->GetSelection() : -1;
    // The name is kept rather than the position, because the choice lists used logs only and the
    // full list can change. A name with no log behind it counts as no selection.
    m_selectedLog = at >= 0 ? m_logChoice->GetString(unsigned(at)) : wxString();
    m_logSelected = at >= 0 && R::FindLog(m_host->GetTestMode().EmulatedLogs(), m_selectedLog);
    if (m_clearLog)
        m_clearLog->Enable(m_logSelected);
    if (m_records)
        m_records->ClearLog();
    zemCustomCalcEmuLog* selected = SelectedLog();
    if (!selected)
        return;
    zemCustomCalcEmuLog& log = *selected;
    if (!m_recordsView && m_list)
    {
        // Brought to the length of the settings, so that each column has a value to show; added
        // ones are 0.
        log.columnValues.resize(log.columnSettings.size());
        for (size_t c = 0; c < log.columnSettings.size(); ++c)
        {
            const long row = m_list->InsertItem(long(c), c < log.columnNames.size() ? log.columnNames[c] : wxString());
            m_list->SetItem(row, 1, R::ValueText(log.columnValues[c]));
            m_list->SetItemData(row, long(c));
        }
    }
    else if (m_records)
    {
        // Hidden while the columns are replaced, so no half-built list is painted. The columns
        // come from the log itself and must be there before SetLog gives the list its rows.
        m_records->Hide();
        m_records->DeleteAllColumns();
        const std::vector<wxString> columns = R::RecordColumns(log);
        for (size_t c = 0; c < columns.size(); ++c)
            m_records->AppendColumn(columns[c], wxLIST_FORMAT_LEFT, c == 0 ? 150 : wxLIST_AUTOSIZE_USEHEADER);
        m_records->SetLog(log.logSetupName);
        m_records->Show();
    }
}

void zemCustomCalcEmuConfig::OnToggleLogView(wxCommandEvent&)
{
    const int choice = m_logChoice ? m_logChoice->GetSelection() : 0;
    if (!m_recordsView)
    {
        // The settings panel is about to be destroyed, so the column shown is stored first. The
        // same position in the choice is handed to the other view, which keeps the log selected.
        if (m_shownRecord >= 0)
            StoreShown();
        m_shownRecord = -1;
        ShowLogRecordsView(choice);
    }
    else
    {
        m_shownRecord = -1;
        ShowLogConfigView(choice);
    }
}

void zemCustomCalcEmuConfig::OnClearLog(wxCommandEvent&)
{
    // The log the choice shows.
    if (!m_logChoice || m_logChoice->GetSelection() < 0 || m_logChoice->GetStringSelection() != m_selectedLog)
        return;
    zemCustomCalcEmuLog* log = SelectedLog();
    if (!log)
        return;
    R::ClearLog(*log);
    // The list took its row count from the log before clearing, so it is set again to show it
    // empty.
    if (m_records)
        m_records->SetLog(m_selectedLog);
    // The distance from the start of the vector is the log's index, which is what the host
    // expects. It holds because nothing between the lookup and this line adds or removes logs.
    m_host->ClearLogBlockRecords(size_t(log - m_host->GetTestMode().EmulatedLogs().data()));
    Rerun();
}

// ---- "R/W Buffers"

void zemCustomCalcEmuConfig::ShowRWBuffersPage()
{
    BeginPage(PAGE_RW_BUFFERS);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(m_listPanel, wxID_ANY, zemTranslate("RW Buffer Setup:")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_bufferChoice = new wxChoice(m_listPanel, ID_RW_CHOICE);
    // Kept in step with the entries of the choice: position i there is buffer number i here.
    // OnRWBufferSelected and FollowLists translate through it.
    m_bufferNumbers.clear();
    std::vector<zemCustomCalcEmuRWBuffer>& buffers = m_host->GetTestMode().EmulatedRWBuffers();
    for (const zemCustomCalcEmuRWBuffer& b : buffers)
        if (b.referenceCount > 0)
        {
            m_bufferChoice->Append(b.bufferName);
            m_bufferNumbers.push_back(b.bufferNumber);
        }
    row->Add(m_bufferChoice, 1);
    m_listSizer->Add(row, 0, wxEXPAND | wxALL, 4);
    // Set before the table is made, since the table asks ShownBuffer for its data as soon as the
    // grid uses it. Without used buffers it stays -1, and choice and grid are disabled.
    m_shownBuffer = -1;
    if (!m_bufferNumbers.empty())
    {
        m_bufferChoice->SetSelection(0);
        m_shownBuffer = m_bufferNumbers[0];
    }
    m_bufferChoice->Enable(!m_bufferNumbers.empty());
    m_grid = new wxGrid(m_listPanel, wxID_ANY);
    m_grid->SetMaxSize(wxSize(460, 300));
    m_table = MakeBufferTable();
    // The grid owns the table and deletes it when it is replaced or the grid goes; m_table is just
    // a borrowed pointer for the handlers.
    m_grid->SetTable(m_table, true);
    m_grid->EnableEditing(!m_bufferNumbers.empty());
    m_grid->Enable(!m_bufferNumbers.empty());
    m_listSizer->Add(m_grid, 1, wxEXPAND | wxALL, 4);

    Heading(zemTranslate("RW Buffer Utils:"));
    wxArrayString views;
    views.Add(zemTranslate("Initial Values"));
    views.Add(zemTranslate("Used Values"));
    m_bufferView = new wxChoice(m_detailsPanel, ID_RW_VIEW, wxDefaultPosition, wxDefaultSize, views);
    m_bufferView->SetSelection(0);
    m_detailsSizer->Add(m_bufferView, 0, wxBOTTOM, 6);
    for (int id : {int(ID_RW_SET_USED), int(ID_RW_EXPORT), int(ID_RW_IMPORT)})
    {
        const char* label = id == ID_RW_SET_USED ? "Set Used Values to Initial Values"
                            : id == ID_RW_EXPORT ? "Export As *.tsv"
                                                 : "Import From *.tsv";
        m_detailsSizer->Add(new wxButton(m_detailsPanel, id, zemTranslate(label)), 0, wxBOTTOM, 4);
    }
    AddNameArea();
    EndPage();
}

void zemCustomCalcEmuConfig::OnRWBufferSelected(wxCommandEvent&)
{
    if (!m_grid || !m_table)
        return;
    const int at = m_bufferChoice->GetSelection();
    m_shownBuffer = at >= 0 && size_t(at) < m_bufferNumbers.size() ? m_bufferNumbers[size_t(at)] : -1;
    // Read before SetTable below, which deletes the old table. The new buffer then opens in the
    // same view, initial or used, that the choice still shows.
    const bool initial = m_table->GetShowInitialValues();
    // Buffers can differ in rows and columns, and the grid takes its size from a table when it is
    // set. A new table is therefore given instead of only repainting the old one.
    m_table = MakeBufferTable();
    m_table->SetShowInitialValues(initial);
    m_grid->SetTable(m_table, true);
    m_grid->ForceRefresh();
}

void zemCustomCalcEmuConfig::OnRWBufferView(wxCommandEvent&)
{
    if (!m_table)
        return;
    // Entry 1 is the used values; anything else, no selection included, shows the initial ones.
    m_table->SetShowInitialValues(m_bufferView->GetSelection() != 1);
    m_grid->ForceRefresh();
}

void zemCustomCalcEmuConfig::OnSetUsedFromInitial(wxCommandEvent&)
{
    zemCustomCalcEmuRWBuffer* shown = ShownBuffer();
    if (!shown)
        return;
    zemCustomCalcEmuRWBuffer& b = *shown;
    // Copies only cells that both sets have, by column and then row, and resizes neither. With 10
    // initial and 8 used rows, the first 8 are copied.
    for (size_t c = 0; c < b.initialValues.size() && c < b.usedValues.size(); ++c)
        for (size_t r = 0; r < b.initialValues[c].size() && r < b.usedValues[c].size(); ++r)
            b.usedValues[c][r] = b.initialValues[c][r];
    m_grid->ForceRefresh();
}

// Writes what the grid's table currently presents to the path. The result is false without a
// table, and also when the file cannot be written, after telling the user.
bool zemCustomCalcEmuConfig::ExportTSVTo(const wxString& path)
{
    if (!m_table)
        return false;
    zemCustomCalcEmuConfigTable table(*m_table);
    const std::vector<uint8_t> bytes = R::ExportTsv(table);
    if (!zemSaveBytes(path, bytes.data(), bytes.size()))
    {
        zemMessageBox(zemTranslate("Unable to create file!"));
        return false;
    }
    return true;
}

// Reads and decodes the whole file before the table is touched, so any failure leaves the buffer
// as it was. Each one is reported, except that without a table or a shown buffer the call just
// returns.
void zemCustomCalcEmuConfig::ImportTSVFrom(const wxString& path, bool skipFirstRow, bool skipFirstColumn)
{
    if (!m_table || !ShownBuffer())
        return;
    wxFile file;
    if (!wxFileName::FileExists(path) || !file.Open(path))
    {
        zemMessageBox(zemTranslate("Unable to open file!"));
        return;
    }
    const wxFileOffset length = file.Length();
    // Tested before memory is set aside for the contents. The limit is 64 MB, and the message
    // computes its figure from the same constant.
    if (length > MAX_TSV_BYTES)
    {
        zemMessageBox(wxString::Format(zemTranslate("The file is too large to import: an R/W buffer takes at most "
                                                    "%u MB of tab separated text."),
                                       unsigned(MAX_TSV_BYTES / (1024 * 1024))));
        return;
    }
    // A negative length means that the size could not be read. It becomes 0 here so the allocation
    // is harmless, and the next test then reports it. An empty file passes with no read at all,
    // while a short read counts as failure.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<wxFileOffset>(length, 0)));
    if (length < 0 || (length > 0 && file.Read(bytes.data(), size_t(length)) != ssize_t(length)))
    {
        zemMessageBox(zemTranslate("Unable to open file!"));
        return;
    }
    wxString text;
    if (!R::DecodeTsv(bytes, text))
    {
        zemMessageBox(zemNotTextFileMessage(bytes));
        return;
    }
    zemCustomCalcEmuConfigTable table(*m_table);
    R::ImportTsv(table, text, skipFirstRow, skipFirstColumn);
    m_grid->ForceRefresh();
}

void zemCustomCalcEmuConfig::OnExportTSV(wxCommandEvent&)
{
    const wxString path =
        zemAskSaveTarget(this, zemTranslate("Export RW Buffer to TSV"), "TSV File (*.tsv)|*.tsv|All Files (*.*)|*.*");
    // An empty path means that the user cancelled.
    if (!path.empty())
        ExportTSVTo(path);
}

// Asks for the file first and then for what to skip; cancelling either dialog leaves the buffer
// unchanged. The import itself works on the buffer that is shown.
void zemCustomCalcEmuConfig::OnImportTSV(wxCommandEvent&)
{
    wxFileDialog dialog(this, zemTranslate("Import Tab Seperated Values file..."), wxString(), wxString(),
                        "TSV File (*.tsv)|*.tsv|All Files (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Unlike the unit's buffer view, a file of bare values is the first guess
    // here: nothing is skipped unless the user says so.
    zemRWBufferImportOptions options(this);
    options.GetSkipRowBox()->SetValue(false);
    options.GetSkipColumnBox()->SetValue(false);
    CenterDialogOnParent(&options);
    if (options.ShowModal() != wxID_OK)
        return;
    ImportTSVFrom(dialog.GetPath(), options.SkipFirstRow(), options.SkipFirstColumn());
}

// ---- "Lua Script"

void zemCustomCalcEmuConfig::ShowLuaScriptPage()
{
    BeginPage(PAGE_LUA_SCRIPT);
    m_script = new wxTextCtrl(m_listPanel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    wxString text;
    // Here the script is wanted as text, so a string is passed to be filled, where Rerun passes
    // null. The text is a snapshot, replaced when the refresh button is pressed or the page is
    // shown again.
    m_host->GetTestMode().BuildScript(&text);
    m_script->ChangeValue(text);
    m_listSizer->Add(m_script, 1, wxEXPAND);
    Heading(zemTranslate("LUA Script:"));
    AddNameArea();
    m_detailsSizer->Add(new wxButton(m_detailsPanel, ID_REFRESH_SCRIPT, zemTranslate("Refresh Script")));
    EndPage();
}

void zemCustomCalcEmuConfig::OnRefreshScript(wxCommandEvent&)
{
    if (!m_script)
        return;
    wxString text;
    m_host->GetTestMode().BuildScript(&text);
    m_script->ChangeValue(text);
}

// ---- refresh, size, close

void zemCustomCalcEmuConfig::RefreshCurrentPage()
{
    // Brings only the time and the generated records up to date. The other pages are left alone,
    // so fields being edited there are not overwritten, and their current values change when the
    // page is shown again.
    if (m_page == PAGE_MISC)
        ShowTime();
    else if (m_page == PAGE_LOG_DATA && m_recordsView && m_records)
    {
        // Setting the same log again renews the row count after records were added or removed.
        if (m_logSelected)
            m_records->SetLog(m_selectedLog);
        else
            m_records->ClearLog();
        m_records->Refresh();
    }
}

void zemCustomCalcEmuConfig::OnSize(wxSizeEvent& event)
{
    Layout();
    // A size event can arrive before the first page is built, so the panels are tested. Skipping
    // the event lets the default handling go on.
    if (m_listPanel)
        m_listPanel->Layout();
    if (m_detailsPanel)
        m_detailsPanel->FitInside();
    event.Skip();
}

// Stores the panel for the ID page alone, and only while a record is shown, so that the last edit
// is not lost when no further selection follows.
void zemCustomCalcEmuConfig::StoreShownId()
{
    if (m_page == PAGE_IDS && m_shownRecord >= 0)
        StoreShown();
}

void zemCustomCalcEmuConfig::FollowSheet()
{
    // Shows the same page again, which rebuilds it from the current data; selections start over at
    // the first entry.
    ShowPage(m_page);
}

void zemCustomCalcEmuConfig::SheetWritten(const zemCustomCalcSheetWrite&)
{
    // Called for every write to the sheet, whatever it changed; FollowLists compares the entries
    // first and returns when they are the same.
    FollowLists();
}

void zemCustomCalcEmuConfig::FollowLists()
{
    if (m_page == PAGE_LOG_DATA && m_logChoice)
    {
        const std::vector<wxString> names = UsedLogNames();
        std::vector<wxString> offered;
        for (unsigned i = 0; i < m_logChoice->GetCount(); ++i)
            offered.push_back(m_logChoice->GetString(i));
        // With the same names in the same order nothing is rebuilt, so the selection and any open
        // edit survive ordinary writes to the sheet.
        if (offered == names)
            return;
        // The column shown keeps what its panel holds, as a switch of view does.
        if (!m_recordsView && m_shownRecord >= 0)
            StoreShown();
        const auto kept = std::find(names.begin(), names.end(), m_selectedLog);
        // The log is found again by its name. If logs A, B and C were offered with B shown and A
        // drops out, B is now at 0 and stays shown; if B itself is gone, the first log takes its
        // place.
        const int choice = m_logSelected && kept != names.end() ? int(kept - names.begin()) : 0;
        if (m_recordsView)
            ShowLogRecordsView(choice);
        else
            ShowLogConfigView(choice);
    }
    else if (m_page == PAGE_RW_BUFFERS && m_bufferChoice)
    {
        const std::vector<uint16_t> numbers = UsedBufferNumbers();
        if (numbers == m_bufferNumbers)
            return;
        // Remembered before the rebuild, which sets the member to the first buffer.
        const int shown = m_shownBuffer;
        ShowRWBuffersPage();
        const auto kept = std::find(m_bufferNumbers.begin(), m_bufferNumbers.end(), shown);
        // The rebuild already shows the first buffer, so only another position needs selecting. A
        // buffer that has gone is not found, and the first one stays.
        if (kept != m_bufferNumbers.end() && kept != m_bufferNumbers.begin())
        {
            m_bufferChoice->SetSelection(int(kept - m_bufferNumbers.begin()));
            wxCommandEvent chosen;
            // Setting the selection raises no event, so the handler is called directly to give the
            // grid the table of that buffer.
            OnRWBufferSelected(chosen);
        }
    }
}

// Stops listening first, so no write to the sheet reaches a dialog that is going away. The shown
// id is stored while its controls still exist, then the owner's flag is cleared so that the next
// Toggle opens a new dialog. Destroy comes last because it ends the dialog's life.
void zemCustomCalcEmuConfig::OnClose(wxCloseEvent&)
{
    Listen(nullptr);
    StoreShownId();
    if (m_openFlag)
        *m_openFlag = false;
    Destroy();
}
