#pragma once

#include <vector>

#include "common/widgets/zemAutoLayoutWnd.h"

class wxBitmapButton;
class wxStaticText;

// A number set digit by digit: an up button, the digit and a down button per
// decimal digit of the maximum. Every click sends wxEVT_COMMAND_SLIDER_UPDATED
// with the control's id, also when the value stayed at a limit.
class zemUpDownControl : public zemAutoLayoutWnd
{
public:
    zemUpDownControl(wxWindow* parent, int id, int minimum, unsigned maximum, unsigned value);

    void SetValue(unsigned value);
    unsigned GetValue() const { return m_value; }
    bool Enable(bool enable = true) override;

    // Element i belongs to the digit worth 10^i.
    const std::vector<wxBitmapButton*>& GetUpButtons() const { return m_up; }
    const std::vector<wxBitmapButton*>& GetDownButtons() const { return m_down; }
    const std::vector<wxStaticText*>& GetDigits() const { return m_digits; }

private:
    void OnButton(wxCommandEvent& event);
    void UpdateDigits();

    std::vector<wxBitmapButton*> m_up;
    std::vector<wxStaticText*> m_digits;
    std::vector<wxBitmapButton*> m_down;
    int m_minimum;
    unsigned m_maximum;
    unsigned m_value;
};
