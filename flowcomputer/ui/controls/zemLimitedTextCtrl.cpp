#include "ui/controls/zemLimitedTextCtrl.h"

#include <algorithm>

zemLimitedTextCtrl::zemLimitedTextCtrl(wxWindow* parent, wxWindowID id, unsigned long limit, const wxString& value,
                                       const wxPoint& pos, const wxSize& size, long style)
    : wxTextCtrl(parent, id, value, pos, size, style), m_limit(limit)
{
    m_stored = value;
    m_shown = wxTextCtrl::GetValue();
    FitNativeLimit(m_shown.length());
    Bind(wxEVT_TEXT, &zemLimitedTextCtrl::OnText, this);
}

void zemLimitedTextCtrl::SetMaxLength(unsigned long limit)
{
    m_limit = limit;
    FitNativeLimit(wxTextCtrl::GetValue().length());
}

namespace
{
// GTK keeps a text as it was given unless it holds a line end or a zero
// character (a single line shows less).
bool ShownAsGiven(const wxString& value)
{
    for (wxUniChar c : value)
        if (c == '\n' || c == '\r' || c == 0)
            return false;
    return true;
}
} // namespace

void zemLimitedTextCtrl::ShowStored(const wxString& value)
{
    m_stored = value;
    ChangeValue(value);
    m_shown = ShownAsGiven(value) ? value : wxTextCtrl::GetValue();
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
    // shown text when the limit shrinks: a longer text lifts the limit while
    // it is set; the limit then fits the text.
    const size_t length = value.length();
    if (m_native != 0 && length > m_native)
    {
        wxTextCtrl::SetMaxLength(0);
        m_native = 0;
    }
    wxTextCtrl::DoSetValue(value, flags);
    FitNativeLimit(ShownAsGiven(value) ? length : wxTextCtrl::GetValue().length());
}

void zemLimitedTextCtrl::OnText(wxCommandEvent& event)
{
    // A long text the user shortened cannot grow back past the limit.
    FitNativeLimit(wxTextCtrl::GetValue().length());
    event.Skip();
}

void zemLimitedTextCtrl::FitNativeLimit(size_t shownLength)
{
    // Setting the native limit notifies the toolkit's listeners each time:
    // it is set only when it changes (a page refills hundreds of fields).
    const unsigned long wanted =
        m_limit == 0 || IsMultiLine() ? m_limit : std::max<unsigned long>(m_limit, shownLength);
    if (wanted == m_native)
        return;
    wxTextCtrl::SetMaxLength(wanted);
    m_native = wanted;
}
