#include "ui/controls/zemLimitedTextCtrl.h"

#include <algorithm>

zemLimitedTextCtrl::zemLimitedTextCtrl(wxWindow* parent, wxWindowID id, unsigned long limit, const wxString& value,
                                       const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style), m_limit(limit)
{
    m_stored = value;
    m_shown = wxTextCtrl::GetValue();
    FitNativeLimit();
    Bind(wxEVT_TEXT, &zemLimitedTextCtrl::OnText, this);
}

void zemLimitedTextCtrl::SetMaxLength(unsigned long limit)
{
    m_limit = limit;
    FitNativeLimit();
}

void zemLimitedTextCtrl::ShowStored(const wxString& value)
{
    m_stored = value;
    ChangeValue(value);
    // GTK may show less than it was given (a line end, a zero character).
    m_shown = wxTextCtrl::GetValue();
}

bool zemLimitedTextCtrl::IsEdited() const
{
    return wxTextCtrl::GetValue() != m_shown;
}

wxString zemLimitedTextCtrl::GetValueToStore() const
{
    return IsEdited() ? wxTextCtrl::GetValue() : m_stored;
}

void zemLimitedTextCtrl::DoSetValue(const wxString& value, int flags)
{
    // GTK refuses a whole text longer than the native limit and cuts the
    // shown text when the limit shrinks: the limit is lifted while the text
    // is set, then fitted to it.
    wxTextCtrl::SetMaxLength(0);
    wxTextCtrl::DoSetValue(value, flags);
    FitNativeLimit();
}

void zemLimitedTextCtrl::OnText(wxCommandEvent& event)
{
    // A long text the user shortened cannot grow back past the limit.
    FitNativeLimit();
    event.Skip();
}

void zemLimitedTextCtrl::FitNativeLimit()
{
    if (m_limit == 0 || IsMultiLine())
    {
        wxTextCtrl::SetMaxLength(m_limit);
        return;
    }
    wxTextCtrl::SetMaxLength(std::max<unsigned long>(m_limit, wxTextCtrl::GetValue().length()));
}
