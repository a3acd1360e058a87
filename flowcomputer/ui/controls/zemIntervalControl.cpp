/*
 * Lets the user pick a repeat interval and, for the longer ones, the hour or day within it, both
 * held as codes. zemIntervalCodes builds the entries, and the control creates the offset list when
 * the interval takes one and destroys it when it does not. Setters and user picks both go through
 * UpdateOffsetControls and SendChange, while m_suppress silences the event during a refill. The
 * interval has to be set before the offset, because a changed interval refills the offset list.
 */
#include "ui/controls/zemIntervalControl.h"

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/zemCommon.h"

wxDEFINE_EVENT(zemEVT_INTERVAL_CHANGED, wxCommandEvent);

namespace
{
// The position is the code, so the order must not change: "Week" is at 16, the number GetOffsets
// tests for.
const char* const INTERVAL_TEXTS[zemIntervalCodes::INTERVAL_COUNT] = {
    "Off",        "Every Cycle", "Minute", "2 Minutes", "5 Minutes", "10 Minutes", "15 Minutes",
    "20 Minutes", "30 Minutes",  "Hour",   "2 Hours",   "4 Hours",   "6 Hours",    "8 Hours",
    "12 Hours",   "Day",         "Week",   "Month",     "Quarterly", "Year"};

uint8_t CodeAt(const zemCodedChoice* choice)
{
    // A missing list and a list with nothing selected both read as 0.
    return choice ? uint8_t(choice->GetCode(0)) : 0;
}

void Fill(zemCodedChoice* choice, const std::vector<zemIntervalCodes::Entry>& entries)
{
    // Clearing also drops a kept entry, so a caller that wants the old code back has to show it
    // again.
    choice->Clear();
    for (const auto& entry : entries)
        choice->AppendCode(entry.text, entry.code);
}
} // namespace

wxString zemIntervalCodes::GetIntervalName(uint32_t code)
{
    if (code >= INTERVAL_COUNT)
        return zemTranslate("Unknown");
    return zemTranslate(INTERVAL_TEXTS[code]);
}

wxString zemIntervalCodes::GetDayName(int day)
{
    // 11, 12 and 13 take "th" despite their last digit: 12 has tens 1 and gives "12th", while 22
    // gives "22nd".
    const int last = day % 10;
    const int tens = day % 100 / 10;
    // The suffix is chosen before translation, so each format is translated whole.
    const char* format = "%dth";
    if (tens != 1 && last == 1)
        format = "%dst";
    else if (tens != 1 && last == 2)
        format = "%dnd";
    else if (tens != 1 && last == 3)
        format = "%drd";
    return wxString::Format(zemTranslate(format), day);
}

std::vector<zemIntervalCodes::Entry> zemIntervalCodes::GetOffsets(uint8_t interval, wxString* label)
{
    std::vector<Entry> entries;
    // No offsets: the result is empty and the label is left untouched.
    if (interval < FIRST_WITH_OFFSET)
        return entries;
    if (label)
        *label = zemTranslate(interval == FIRST_WITH_OFFSET ? "at" : "on");
    if (interval == FIRST_WITH_OFFSET)
    {
        for (int hour = 0; hour < 24; ++hour)
            entries.push_back({wxString::Format(zemTranslate("%02d:00"), hour), uint8_t(hour)});
        // Takes the code after the last hour, 23.
        entries.push_back({zemTranslate("Contract time"), 24});
    }
    else if (interval == 16)
    {
        const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        // Weekday codes start at 1, so Sunday is 1 and Saturday 7.
        for (uint8_t i = 0; i < 7; ++i)
            entries.push_back({zemTranslate(days[i]), uint8_t(i + 1)});
    }
    else
    {
        // Every month has days 1 to 28. Codes 29 to 31 count back from the month's end instead, so
        // 30 is the day before the last.
        for (int day = 1; day <= 28; ++day)
            entries.push_back({GetDayName(day), uint8_t(day)});
        entries.push_back({zemTranslate("Last Day"), 29});
        entries.push_back({zemTranslate("Last Day - 1"), 30});
        entries.push_back({zemTranslate("Last Day - 2"), 31});
    }
    return entries;
}

std::vector<zemIntervalCodes::Entry> zemIntervalCodes::GetIntervals(uint32_t excluded)
{
    std::vector<Entry> entries;
    // Bit n leaves out code n: a mask of 3 drops "Off" and "Every Cycle".
    for (uint8_t code = 0; code < INTERVAL_COUNT; ++code)
        if (!(excluded & (uint32_t(1) << code)))
            entries.push_back({GetIntervalName(code), code});
    return entries;
}

// ---- the control

zemIntervalControl::zemIntervalControl(wxWindow* parent, wxWindowID id, uint32_t excluded)
    : zemAutoLayoutWnd(parent, id, wxDefaultPosition, wxDefaultSize, 0)
{
    m_grid = new wxFlexGridSizer(3, 5, 5);
    m_grid->AddGrowableCol(0, 1);
    m_grid->AddGrowableCol(2, 1);
    m_intervals = new zemCodedChoice(this, ID_INTERVAL);
    m_grid->Add(m_intervals, 1, wxEXPAND);
    Bind(wxEVT_COMBOBOX, &zemIntervalControl::OnIntervalSelected, this, ID_INTERVAL);
    // Bound here by id, so the offset list can be destroyed and created again without binding
    // anew.
    Bind(wxEVT_COMBOBOX, &zemIntervalControl::OnOffsetSelected, this, ID_OFFSET);
    FillIntervals(excluded);
    SetSizer(m_grid);
    Layout();
}

void zemIntervalControl::FillIntervals(uint32_t excluded)
{
    // Both codes are read before Fill clears the list they come from. An interval the new list
    // leaves out comes back as a kept entry.
    const uint8_t interval = GetInterval();
    const uint8_t offset = GetOffset();
    Fill(m_intervals, zemIntervalCodes::GetIntervals(excluded));
    // Nothing chosen yet: the first listed interval.
    if (m_intervals->GetCount() && m_lastInterval == 255)
    {
        ++m_suppress;
        SetInterval(uint8_t(zemKeptCodeEntry::CodeOf(m_intervals->GetClientData(0))));
        --m_suppress;
        return;
    }
    ++m_suppress;
    SetInterval(interval);
    SetOffset(offset);
    --m_suppress;
}

void zemIntervalControl::SetInterval(uint8_t code)
{
    // The selection comes first because UpdateOffsetControls reads the interval back from the
    // list, and the event last so that it carries the resulting offset.
    if (m_intervals->GetCount())
        m_intervals->ShowCode(code);
    UpdateOffsetControls();
    Layout();
    SendChange(true);
}

void zemIntervalControl::SetOffset(uint8_t code)
{
    if (m_offsets)
        m_offsets->ShowCode(code);
    else
        m_keptOffset = code;
    SendChange(false);
}

void zemIntervalControl::SetValue(uint8_t interval, uint8_t offset)
{
    // Unless suppressed, this sends two events, one for each part.
    SetInterval(interval);
    SetOffset(offset);
}

uint8_t zemIntervalControl::GetInterval() const
{
    return CodeAt(m_intervals);
}

uint8_t zemIntervalControl::GetOffset() const
{
    return m_offsets ? CodeAt(m_offsets) : m_keptOffset;
}

bool zemIntervalControl::Enable(bool enable)
{
    m_intervals->Enable(enable);
    if (m_label)
        m_label->Enable(enable);
    if (m_offsets)
        m_offsets->Enable(enable);
    return zemAutoLayoutWnd::Enable(enable);
}

void zemIntervalControl::UpdateOffsetControls()
{
    const uint8_t interval = GetInterval();
    // Setting the same interval again leaves the offset list and its selection alone.
    if (interval == m_lastInterval)
        return;
    m_lastInterval = interval;
    // An interval no entry names has no offset list: its offset is kept.
    if (interval < zemIntervalCodes::FIRST_WITH_OFFSET || interval >= zemIntervalCodes::INTERVAL_COUNT)
    {
        if (m_offsets)
        {
            m_grid->Detach(m_label);
            m_grid->Detach(m_offsets);
            m_label->Destroy();
            m_offsets->Destroy();
            // Other methods test these pointers to learn whether there is an offset list, so they
            // must not outlive the windows.
            m_label = nullptr;
            m_offsets = nullptr;
        }
        return;
    }
    if (!m_offsets)
    {
        m_label = new wxStaticText(this, wxID_ANY, zemTranslate("at"), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
        m_grid->Add(m_label, 0, 0);
        m_offsets = new zemCodedChoice(this, ID_OFFSET);
        m_grid->Add(m_offsets, 1, 0);
        // New windows start enabled, so they take over this control's own state, which may have
        // been set before they existed.
        m_label->Enable(IsThisEnabled());
        m_offsets->Enable(IsThisEnabled());
    }
    wxString label;
    Fill(m_offsets, zemIntervalCodes::GetOffsets(interval, &label));
    m_label->SetLabel(label);
    m_offsets->SetSelection(0);
}

void zemIntervalControl::SendChange(bool intervalChanged)
{
    if (m_suppress > 0)
        return;
    wxCommandEvent event(zemEVT_INTERVAL_CHANGED, GetId());
    event.SetEventObject(this);
    // The offset is in the second byte and the interval in the lowest: offset 3 with interval 16
    // is sent as 0x0310.
    event.SetInt(int(GetOffset()) << 8 | GetInterval());
    event.SetExtraLong(intervalChanged ? 1 : 0);
    GetEventHandler()->ProcessEvent(event);
}

void zemIntervalControl::OnIntervalSelected(wxCommandEvent&)
{
    // A kept offset belonged to the previous interval, so a user's pick resets it before the event
    // is sent. SetInterval leaves it in place.
    m_keptOffset = 0;
    UpdateOffsetControls();
    Layout();
    SendChange(true);
}

void zemIntervalControl::OnOffsetSelected(wxCommandEvent&)
{
    SendChange(false);
}
