#pragma once

#include <cstdint>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>

#include "common/widgets/zemAutoLayoutWnd.h"
#include "ui/controls/zemCodedChoice.h"

class wxComboBox;
class wxFlexGridSizer;
class wxStaticText;

// The interval and offset codes the pages store (a log's interval type and
// option): the texts and offset lists, without a window.
class zemIntervalCodes
{
public:
    static constexpr uint8_t INTERVAL_COUNT = 20;
    static constexpr uint8_t FIRST_WITH_OFFSET = 15; // "Day"

    struct Entry
    {
        wxString text;
        uint8_t code;
    };

    // "Unknown" for a code above 19.
    static wxString GetIntervalName(uint32_t code);
    // "1st", "2nd", "3rd", "4th" ... "11th", "12th", "13th" ... "21st".
    static wxString GetDayName(int day);
    // The offsets of an interval in list order, empty below "Day"; the label
    // in front of them is "at" or "on".
    static std::vector<Entry> GetOffsets(uint8_t interval, wxString* label = nullptr);
    // The intervals whose bit (1 << code) is clear in the mask, ascending.
    static std::vector<Entry> GetIntervals(uint32_t excluded);
};

// Sent by zemIntervalControl: GetInt() is (offset << 8) | interval, GetExtraLong()
// 1 when the interval changed and 0 when only the offset did.
wxDECLARE_EVENT(zemEVT_INTERVAL_CHANGED, wxCommandEvent);

// The choice of an interval and, from "Day" on, of when within it.
class zemIntervalControl : public zemAutoLayoutWnd
{
public:
    static constexpr int ID_INTERVAL = 6000;
    static constexpr int ID_OFFSET = 6001;

    zemIntervalControl(wxWindow* parent, wxWindowID id, uint32_t excluded = 0);

    void FillIntervals(uint32_t excluded);
    void SetInterval(uint8_t code);
    void SetOffset(uint8_t code);
    void SetValue(uint8_t interval, uint8_t offset);
    uint8_t GetInterval() const;
    uint8_t GetOffset() const;
    static wxString GetIntervalName(uint32_t code) { return zemIntervalCodes::GetIntervalName(code); }
    bool Enable(bool enable = true) override;

    zemCodedChoice* GetIntervalChoice() const { return m_intervals; }
    zemCodedChoice* GetOffsetChoice() const { return m_offsets; }
    wxStaticText* GetOffsetLabel() const { return m_label; }

private:
    void UpdateOffsetControls();
    void SendChange(bool intervalChanged);
    void OnIntervalSelected(wxCommandEvent& event);
    void OnOffsetSelected(wxCommandEvent& event);

    zemCodedChoice* m_intervals = nullptr;
    zemCodedChoice* m_offsets = nullptr;
    // The offset given while no offset choice shows one, kept until the
    // user picks an interval.
    uint8_t m_keptOffset = 0;
    wxStaticText* m_label = nullptr;
    wxFlexGridSizer* m_grid = nullptr;
    uint8_t m_lastInterval = 255;
    int m_suppress = 0;
};
