/*
 * Tracks the one extra entry that a list grows for a stored code none of its regular entries
 * carries. Show adds, reuses or removes that entry, and a zemCodedList reports its own inserts and
 * deletions back to Inserted and Deleted, so the index follows the entry. The check box at the end
 * holds on to an odd stored value until a click.
 */
#include "ui/controls/zemCodedChoice.h"

void zemKeptCodeEntry::Show(wxItemContainer& list, int64_t code, int found, const wxString& text)
{
    // The entry of its own already there for this code is shown again.
    if (found < 0 && m_index >= 0 && unsigned(m_index) < list.GetCount() &&
        CodeOf(list.GetClientData(unsigned(m_index))) == code)
    {
        list.SetSelection(m_index);
        return;
    }
    if (m_index >= 0 && unsigned(m_index) < list.GetCount())
    {
        const int gone = m_index;
        list.Delete(unsigned(gone));
        // Deleting the old entry moves later ones up: with it at 2 and the target at 4, the target
        // is now 3.
        if (found > gone)
            --found;
    }
    m_index = -1;
    if (found < 0)
    {
        const int at = list.Append(text.empty() ? wxString::Format("%lld", (long long)code) : text, DataOf(code));
        // Stored only after Append, whose insert hook must not shift the new index.
        m_index = at;
        found = at;
    }
    list.SetSelection(found);
}

int zemKeptCodeEntry::Find(const wxItemContainer& list, int64_t code) const
{
    for (unsigned i = 0; i < list.GetCount(); ++i)
        if (int(i) != m_index && CodeOf(list.GetClientData(i)) == code)
            return int(i);
    return -1;
}

void zemKeptCodeEntry::Inserted(unsigned position, unsigned count)
{
    // An insert at the entry's own position pushes it down too.
    if (m_index >= 0 && unsigned(m_index) >= position)
        m_index += int(count);
}

void zemKeptCodeEntry::Deleted(unsigned index)
{
    if (m_index < 0)
        return;
    if (unsigned(m_index) == index)
        m_index = -1;
    else if (unsigned(m_index) > index)
        --m_index;
}

zemCodedChoice::zemCodedChoice(wxWindow* parent, wxWindowID id, const wxSize& size, const wxPoint& pos)
    : zemCodedList<wxComboBox>(parent, id, wxString(), pos, size, 0, nullptr, wxCB_READONLY)
{
}

zemKeptCheckBox::zemKeptCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, long style, uint32_t onValue,
                                 uint32_t offValue)
    : wxCheckBox(parent, id, label, wxDefaultPosition, wxDefaultSize, style), m_flag(onValue, offValue)
{
    // Bound on the box itself, so it runs before the page's own handlers.
    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        m_flag.Changed();
        event.Skip();
    });
}
