/*
 * Shows an IPv4 address as four decimal text fields and reads it back from them. One parser serves
 * both Validate, which only wants the verdict, and GetAddress, which wants the numbers. SetAddress
 * writes plain decimals from 0 to 255, so what it writes passes Validate.
 */
#include "ui/controls/zemIPAddressCtrl.h"

#include <algorithm>

#include <cctype>
#include <string>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

bool zemParseIpAddressField(const wxString& text, uint32_t* value)
{
    const std::string s = text.ToStdString();
    size_t i = 0;
    while (i < s.size() && isspace(static_cast<unsigned char>(s[i])))
        ++i;
    if (i < s.size() && s[i] == '+')
        ++i;
    const size_t digits = i;
    uint32_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
    {
        v = v * 10 + uint32_t(s[i] - '0');
        // Tested after each digit, so v never exceeds 2559 and a long run of digits cannot
        // overflow. Leading zeros pass: "007" is 7.
        if (v > 255)
            return false;
    }
    // A sign other than plus, no digits or anything after them: not a field.
    if (i == digits || i != s.size())
        return false;
    // Written only on success; a failed parse leaves the caller's value as it was.
    if (value)
        *value = v;
    return true;
}

zemIPAddressCtrl::zemIPAddressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : zemAutoLayoutWnd(parent, id, pos, size, style)
{
    // Seven columns hold four fields and the three dots between them.
    auto* sizer = new wxFlexGridSizer(7, 0, 0);
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
            sizer->Add(new wxStaticText(this, wxID_ANY, ".", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE), 1,
                       wxEXPAND | wxLEFT | wxRIGHT, 3);
        m_fields[i] = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(30, -1), 0);
        // Three digits with the field's own border: a fixed 30 pixels cut "192".
        const wxSize fit = m_fields[i]->GetSizeFromTextSize(m_fields[i]->GetTextExtent("888").x);
        m_fields[i]->SetMinSize(wxSize(std::max(30, fit.x), -1));
        sizer->Add(m_fields[i], 1, wxEXPAND, 0);
    }
    SetSizer(sizer);
    Layout();
}

zemIPAddressCtrl::~zemIPAddressCtrl() = default;

bool zemIPAddressCtrl::Validate()
{
    for (wxTextCtrl* field : m_fields)
        if (!zemParseIpAddressField(field->GetValue(), nullptr))
            return false;
    return true;
}

uint32_t zemIPAddressCtrl::GetAddress() const
{
    uint32_t address = 0;
    for (wxTextCtrl* field : m_fields)
    {
        // A field that does not parse counts as 0.
        uint32_t part = 0;
        zemParseIpAddressField(field->GetValue(), &part);
        address = address << 8 | part;
    }
    return address;
}

void zemIPAddressCtrl::SetAddress(uint32_t address)
{
    for (int i = 0; i < 4; ++i)
        m_fields[i]->SetValue(wxString::Format("%u", unsigned(address >> (24 - 8 * i) & 0xFF)));
}
