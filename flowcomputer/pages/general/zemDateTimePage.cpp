/*
 * Edits where the unit's date and time come from, their format, and the contract time, which share
 * one setup block. Extract fills the controls from that block and Store writes them back, so the
 * controls themselves hold the edits in between. The selected source steers the rest:
 * SourceChanged opens the date fields for a custom date and otherwise starts a timer, whose ticks
 * show the running time if the PC is the source. Validate has to run before Store, because it
 * carries a freshly typed year into the calendar that Store reads. Import bypasses the controls
 * and copies from another setup into the block.
 */
#include "pages/general/zemDateTimePage.h"

#include <cstdint>

#include <wx/calctrl.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/generic/calctrlg.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemClock.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "report/zemReport.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemSetupUnit.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t kTime = zemMakeTag("TIME");
constexpr uint32_t kPresets = zemMakeTag("PRST");

wxPanel* NotebookPanel(wxNotebook* notebook)
{
    auto* panel = new wxPanel(notebook);
    panel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    return panel;
}
} // namespace

// Built on first use and kept, so the returned reference stays valid. The texts are held
// untranslated and go through zemTranslate when the control is filled.
const std::vector<zemDateTimeChoice>& zemDateTimeSources()
{
    static const std::vector<zemDateTimeChoice> sources = {
        {"Don't Send", zemDateTimeBlock::SOURCE_DONT_SEND},
        {"Set from PC's Date/Time", zemDateTimeBlock::SOURCE_PC},
        {"Set from custom settings", zemDateTimeBlock::SOURCE_CUSTOM},
    };
    return sources;
}

// Codes 0 to 5 put the time first; adding 128 gives the same date order with the date first. So 2
// is time then MM/DD/YY, and 130 is MM/DD/YY then time. Codes are not list positions, since the
// seventh entry has code 128, so entries must be selected by code.
const std::vector<zemDateTimeChoice>& zemDateTimeFormats()
{
    static const std::vector<zemDateTimeChoice> formats = {
        {"HH:MM.SS DD/MM/YY", 0},   {"HH:MM.SS DD/YY/MM", 1},   {"HH:MM.SS MM/DD/YY", 2},   {"HH:MM.SS MM/YY/DD", 3},
        {"HH:MM.SS YY/MM/DD", 4},   {"HH:MM.SS YY/DD/MM", 5},   {"DD/MM/YY HH:MM.SS", 128}, {"DD/YY/MM HH:MM.SS", 129},
        {"MM/DD/YY HH:MM.SS", 130}, {"MM/YY/DD HH:MM.SS", 131}, {"YY/MM/DD HH:MM.SS", 132}, {"YY/DD/MM HH:MM.SS", 133},
    };
    return formats;
}

// Gives the typed year if it lies in 2000 to 2099 and the day and month of the date exist in it,
// otherwise -1. For 29 February, "2024" gives 2024, but "2023" gives -1, as that February has 28
// days.
int zemCustomDateYear(const wxString& yearText, const wxDateTime& date)
{
    const wxString text = wxString(yearText).Trim(true).Trim(false);
    // With at most four characters, all digits, the conversion below can neither fail nor
    // overflow, so its result needs no check.
    if (text.empty() || text.length() > 4 || text.find_first_not_of("0123456789") != wxString::npos || !date.IsValid())
        return -1;
    long year = 0;
    text.ToLong(&year);
    // The day is tested against the typed year, not the year in the date, which may still be the
    // old one.
    if (year < 2000 || year > 2099 || date.GetDay() > wxDateTime::GetNumberOfDays(date.GetMonth(), int(year)))
        return -1;
    return int(year);
}

zemDateTimePage::zemDateTimePage() : m_timer(this, ID_TIMER)
{
    Bind(wxEVT_COMBOBOX, &zemDateTimePage::OnSourceSelected, this, ID_SOURCE);
    Bind(wxEVT_TIMER, &zemDateTimePage::OnTimer, this, ID_TIMER);
}

// Stopped first, so that no tick reaches a page that is being taken apart.
zemDateTimePage::~zemDateTimePage()
{
    m_timer.Stop();
}

void zemDateTimePage::CreateControls()
{
    m_notebook = new wxNotebook(this, wxID_ANY);

    wxPanel* datePage = NotebookPanel(m_notebook);
    auto* grid = new wxGridBagSizer(5, 5);
    grid->Add(new wxStaticText(datePage, wxID_ANY, zemTranslate("Set date from:")), wxGBPosition(0, 0), wxDefaultSpan,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    m_sourceChoice = zemNewCodedChoice(datePage, ID_SOURCE);
    for (const zemDateTimeChoice& source : zemDateTimeSources())
        zemAppendCoded(m_sourceChoice, zemTranslate(source.text), source.code);
    grid->Add(m_sourceChoice, wxGBPosition(0, 1), wxDefaultSpan, wxEXPAND);

    auto* box = new wxStaticBox(datePage, wxID_ANY, zemTranslate("Date / Time"));
    auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    auto* inner = new wxGridBagSizer(0, 0);
    auto* dateLabel = new wxStaticText(box, wxID_ANY, zemTranslate("Date:"));
    inner->Add(dateLabel, wxGBPosition(0, 0), wxGBSpan(1, 6));
    m_calendar = new wxGenericCalendarCtrl(box, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                           wxCAL_SUNDAY_FIRST | wxCAL_SHOW_HOLIDAYS);
    inner->Add(m_calendar, wxGBPosition(1, 0), wxGBSpan(1, 5), wxEXPAND);
    inner->Add(1, 2, wxGBPosition(2, 0));
    auto* timeLabel = new wxStaticText(box, wxID_ANY, zemTranslate("Time:"));
    inner->Add(timeLabel, wxGBPosition(3, 0), wxGBSpan(1, 6));
    zemMakeTimeChoices(box, m_hour, m_minute, m_second);
    auto* colon = new wxStaticText(box, wxID_ANY, ":", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    auto* dot = new wxStaticText(box, wxID_ANY, ".", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    inner->Add(m_hour, wxGBPosition(4, 0));
    inner->Add(colon, wxGBPosition(4, 1), wxDefaultSpan, wxALIGN_CENTER);
    inner->Add(m_minute, wxGBPosition(4, 2));
    inner->Add(dot, wxGBPosition(4, 3), wxDefaultSpan, wxALIGN_CENTER);
    inner->Add(m_second, wxGBPosition(4, 4));
    inner->AddGrowableRow(1);
    boxSizer->Add(inner, 1, wxALIGN_CENTER | wxALL, 10);
    grid->Add(boxSizer, wxGBPosition(1, 0), wxGBSpan(1, 2), wxEXPAND);
    // Everything that is enabled or greyed with the source, labels included. A control added to
    // the box has to be listed here too, or SourceChanged will pass it over.
    m_dateControls = {box, dateLabel, m_calendar, timeLabel, m_hour, colon, m_minute, dot, m_second};

    grid->Add(new wxStaticText(datePage, wxID_ANY, zemTranslate("Date/Time Format:")), wxGBPosition(2, 0),
              wxDefaultSpan, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    m_format = zemNewCodedChoice(datePage, wxID_ANY);
    for (const zemDateTimeChoice& format : zemDateTimeFormats())
        zemAppendCoded(m_format, zemTranslate(format.text), format.code);
    grid->Add(m_format, wxGBPosition(2, 1), wxDefaultSpan, wxEXPAND);
    auto* dateBorder = new wxBoxSizer(wxVERTICAL);
    dateBorder->Add(grid, 0, wxALL, 10);
    datePage->SetSizer(dateBorder);
    m_notebook->AddPage(datePage, zemTranslate("Date / Time"));

    wxPanel* contractPage = NotebookPanel(m_notebook);
    auto* contractGrid = new wxFlexGridSizer(2, 5, 5);
    contractGrid->Add(new wxStaticText(contractPage, wxID_ANY, zemTranslate("Contract Time:")), 0,
                      wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    m_contract = zemNewCodedChoice(contractPage, wxID_ANY);
    zemAppendNumbers(m_contract, 23, "%02d:00");
    contractGrid->Add(m_contract, 0, wxEXPAND);
    auto* contractBorder = new wxBoxSizer(wxVERTICAL);
    contractBorder->Add(contractGrid, 0, wxALL, 10);
    contractPage->SetSizer(contractBorder);
    m_notebook->AddPage(contractPage, zemTranslate("Contract Time"));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_notebook, 0);
    SetSizer(top);
    DoLayout();
}

// The notebook's panels have sizers of their own, so each is laid out after the page itself. Does
// nothing while printing, and copes with a notebook not yet created.
void zemDateTimePage::DoLayout()
{
    if (IsPrinting())
        return;
    wxWindowUpdateLocker frozen(this);
    Layout();
    for (size_t i = 0; m_notebook && i < m_notebook->GetPageCount(); ++i)
        m_notebook->GetPage(i)->Layout();
}

// Null if the page has no such block or it is of another type; Extract and Store both check for
// that.
zemDateTimeBlock* zemDateTimePage::Block()
{
    return dynamic_cast<zemDateTimeBlock*>(PageBlock(kTime));
}

void zemDateTimePage::ShowDateTime(const wxDateTime& time)
{
    // A date no calendar holds shows as now rather than tripping the calendar.
    const wxDateTime shown = time.IsValid() ? time : zemGetClock().Now();
    m_calendar->SetDate(shown);
    // Selects by position, while GetShownDateTime reads codes. The two agree only as long as entry
    // n of each list stands for the number n.
    m_hour->SetSelection(shown.GetHour());
    m_minute->SetSelection(shown.GetMinute());
    m_second->SetSelection(shown.GetSecond());
}

// Joins the calendar's day with the three time choices; a time of day in the calendar's own value
// is dropped. An invalid calendar date gives an invalid result, which callers must expect.
wxDateTime zemDateTimePage::GetShownDateTime() const
{
    const wxDateTime date = m_calendar->GetDate();
    if (!date.IsValid())
        return wxDateTime();
    return wxDateTime(date.GetDay(), date.GetMonth(), date.GetYear(), wxDateTime::wxDateTime_t(zemSelectedCode(m_hour)),
                      wxDateTime::wxDateTime_t(zemSelectedCode(m_minute)),
                      wxDateTime::wxDateTime_t(zemSelectedCode(m_second)));
}

void zemDateTimePage::Extract()
{
    zemDateTimeBlock* block = Block();
    if (!block || !m_sourceChoice)
        return;
    zemSelectCode(m_sourceChoice, block->GetSource());
    zemSelectCode(m_format, block->GetDateTimeFormat());
    ShowDateTime(block->GetDateTime());
    zemSelectCode(m_contract, block->GetContractTime());
    // Comes last, as it acts on the source just selected: with the PC as source it replaces the
    // stored date shown above with the current time.
    SourceChanged();
}

void zemDateTimePage::OnSourceSelected(wxCommandEvent&)
{
    SourceChanged();
}

// Brings fields and timer in line with the selected source, both after loading and after a choice
// by the user.
void zemDateTimePage::SourceChanged()
{
    // Stopped before anything else, so that a custom date is not overwritten while the user edits
    // it.
    m_timer.Stop();
    const bool custom = zemSelectedCode(m_sourceChoice) == zemDateTimeBlock::SOURCE_CUSTOM;
    for (wxWindow* control : m_dateControls)
        control->Enable(custom);
    if (custom)
        return;
    // Also runs for "Don't Send", where OnTimer finds another source than the PC and leaves the
    // fields as they are.
    m_timer.Start(TIMER_PERIOD_MS);
    // Calls the handler once by hand, so the current time shows at once and not only after the
    // first period.
    wxTimerEvent tick(m_timer);
    OnTimer(tick);
}

void zemDateTimePage::OnTimer(wxTimerEvent&)
{
    if (m_sourceChoice && zemSelectedCode(m_sourceChoice) == zemDateTimeBlock::SOURCE_PC)
        ShowDateTime(zemGetClock().Now());
}

// Checks only a custom date, since the other sources take nothing the user typed. On failure it
// puts the focus on the year field and returns false.
bool zemDateTimePage::Validate()
{
    if (!m_sourceChoice || zemSelectedCode(m_sourceChoice) != zemDateTimeBlock::SOURCE_CUSTOM)
        return true;
    // The year as typed: the spin control reads "20xy" as 20, and takes a
    // typed year only when it loses the focus.
    auto* spin = dynamic_cast<wxSpinCtrl*>(m_calendar->GetYearControl());
    const wxDateTime date = m_calendar->GetDate();
    // Without a spin control to read, the calendar's own year is checked instead.
    const int year = zemCustomDateYear(spin ? spin->GetTextValue() : wxString::Format("%d", date.GetYear()), date);
    if (year < 0)
    {
        zemMessageBox(zemTranslate("The custom date is not a valid date: please enter a year from 2000 to 2099."),
                      wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        if (spin)
            spin->SetFocus();
        return false;
    }
    // The calendar may not have taken the typed year yet. If 2031 is typed while it still holds 14
    // March 2025, it is set to 14 March 2031 here; otherwise Store would save 2025. The day is
    // known to exist in that year, as the check above has passed.
    if (year != date.GetYear())
        m_calendar->SetDate(wxDateTime(date.GetDay(), date.GetMonth(), year));
    return true;
}

// Takes everything from the controls. The codes are narrowed to a byte, which holds the largest
// format code, 133.
void zemDateTimePage::Store()
{
    zemDateTimeBlock* block = Block();
    if (!block || !m_sourceChoice)
        return;
    block->SetDateTime(GetShownDateTime(), uint8_t(zemSelectedCode(m_sourceChoice)));
    block->SetContractTime(uint8_t(zemSelectedCode(m_contract)));
    block->SetDateTimeFormat(uint8_t(zemSelectedCode(m_format)));
}

// Prints what the controls show, so unsaved changes are included, and prints nothing if they were
// not created. The date itself is listed only for a custom source.
void zemDateTimePage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report || !m_sourceChoice)
        return;
    std::vector<std::vector<wxString>> rows = {{zemTranslate("Set date from:"), m_sourceChoice->GetStringSelection()}};
    if (zemSelectedCode(m_sourceChoice) == zemDateTimeBlock::SOURCE_CUSTOM)
    {
        const wxDateTime shown = GetShownDateTime();
        rows.push_back({zemTranslate("Custom Date/Time:"),
                        shown.IsValid() ? shown.Format(zemTranslate("%d/%b/%Y %H:%M.%S")) : wxString()});
    }
    rows.push_back({zemTranslate("Date/Time Format:"), m_format->GetStringSelection()});
    // An empty row sets the contract time apart from the date settings.
    rows.push_back({});
    rows.push_back({zemTranslate("Contract Time:"), m_contract->GetStringSelection()});
    zemPrintTextTable(report, rows);
}

wxString zemDateTimePage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemDateTimePage");
}

// Copies the date settings of the source setup into this unit's setup. It returns false if the
// source has no such block, and does so before the target is looked up, so no empty block is added
// there.
bool zemDateTimePage::Import()
{
    auto* source = m_source ? dynamic_cast<zemDateTimeBlock*>(m_source->FindBlock(kTime)) : nullptr;
    if (!source)
        return false;
    zemSetupData* target = Target(GetUnit());
    auto* block = dynamic_cast<zemDateTimeBlock*>(zemFindOrAddBlock(target, kTime));
    if (!block)
        return false;
    // The source's presets are keyed by the ids of the source's own dictionary.
    zemSetupUnit* unit = m_source->GetUnit();
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    zemIdType* contract = ids ? ids->FindByName("id_tpv_contract_time", true) : nullptr;
    auto* presets = dynamic_cast<zemPresetDataBlock*>(m_source->FindBlock(kPresets));
    // The contract time is taken from the source's presets, not from its time block. If the
    // presets, the id or its value are absent, the target keeps the contract time it has. Only the
    // low byte is used, so a value of 0x0109 would give 9.
    if (presets && !zemIdType::IsEmptyId(contract))
        if (const zemIdValue* value = presets->GetValue(contract))
            block->SetContractTime(uint8_t(value->GetUShort() & 0xFF));
    block->SetDateTime(source->GetDateTime(), source->GetSource());
    block->SetDateTimeFormat(source->GetDateTimeFormat());
    return true;
}
