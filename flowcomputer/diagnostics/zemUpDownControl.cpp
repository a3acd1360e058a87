/*
 * Lets the user step a number one decimal place at a time. The up buttons, labels and down buttons
 * sit in three vectors of equal length that share an index, and that index is the power of ten
 * passed to zemUpDownValue::Step. A click updates m_value, then the labels, and only then notifies
 * the outside, so a handler calling GetValue reads the new number.
 */
#include "diagnostics/zemUpDownControl.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "diagnostics/zemDACCalibration.h"
#include "ui/controls/zemResourceBitmap.h"

zemUpDownControl::zemUpDownControl(wxWindow* parent, int id, int minimum, unsigned maximum, unsigned value)
    : zemAutoLayoutWnd(parent, id), m_minimum(minimum), m_maximum(maximum), m_value(value)
{
    const int count = zemUpDownValue::DigitCount(maximum);
    m_up.resize(size_t(count));
    m_digits.resize(size_t(count));
    m_down.resize(size_t(count));
    // A maximum of 4095 gives four columns, with m_up[3] at the left and m_up[0] at the right.
    auto* grid = new wxFlexGridSizer(3, count > 0 ? count : 1, 0, 0);
    const wxBitmap up = zemResourceBitmap("png_16/normal/Up16.png", wxSize(16, 16));
    const wxBitmap down = zemResourceBitmap("png_16/normal/Down16.png", wxSize(16, 16));
    // Left to right is the highest digit first.
    for (int i = count - 1; i >= 0; --i)
        grid->Add(m_up[size_t(i)] = new wxBitmapButton(this, wxID_ANY, up), 0, wxALIGN_CENTRE);
    for (int i = count - 1; i >= 0; --i)
        grid->Add(m_digits[size_t(i)] = new wxStaticText(this, wxID_ANY, "0", wxDefaultPosition, wxDefaultSize,
                                                         wxALIGN_CENTRE_HORIZONTAL),
                  0, wxALIGN_CENTRE);
    for (int i = count - 1; i >= 0; --i)
        grid->Add(m_down[size_t(i)] = new wxBitmapButton(this, wxID_ANY, down), 0, wxALIGN_CENTRE);
    SetSizer(grid);
    // Button events travel up from the children, so one handler here serves all the buttons.
    Bind(wxEVT_BUTTON, &zemUpDownControl::OnButton, this);
    Layout();
}

// The value is stored as given, without a check against the limits, and no event is sent.
void zemUpDownControl::SetValue(unsigned value)
{
    m_value = value;
    UpdateDigits();
}

bool zemUpDownControl::Enable(bool enable)
{
    for (size_t i = 0; i < m_up.size(); ++i)
    {
        m_up[i]->Enable(enable);
        m_digits[i]->Enable(enable);
        m_down[i]->Enable(enable);
    }
    return zemAutoLayoutWnd::Enable(enable);
}

void zemUpDownControl::OnButton(wxCommandEvent& event)
{
    for (size_t i = 0; i < m_up.size(); ++i)
    {
        const bool up = event.GetEventObject() == m_up[i];
        // Neither button of this place was clicked, so try the next one.
        if (!up && event.GetEventObject() != m_down[i])
            continue;
        m_value = zemUpDownValue::Step(m_value, int(i), up, m_minimum, m_maximum);
        UpdateDigits();
        wxCommandEvent changed(wxEVT_COMMAND_SLIDER_UPDATED, GetId());
        changed.SetEventObject(this);
        GetEventHandler()->ProcessEvent(changed);
        // The click is not skipped, so parents receive the slider event instead of the button's.
        return;
    }
}

void zemUpDownControl::UpdateDigits()
{
    // The lowest place comes first: for 305, the 5 goes to m_digits[0], the rightmost label.
    const std::vector<unsigned> digits = zemUpDownValue::Digits(m_value, int(m_digits.size()));
    for (size_t i = 0; i < digits.size(); ++i)
        m_digits[i]->SetLabel(wxString::Format("%u", digits[i]));
}
