#pragma once

#include <cstdint>

#include <wx/checkbox.h>
#include <wx/combobox.h>

// Lists whose entries carry a code as client data. A stored code that no
// entry carries gets an entry of its own that shows its number, so that a
// list given a code gives it back until the user picks another entry. A list
// has at most one such entry; the list's inserts, deletions and clearing
// move it or let it go.
class zemKeptCodeEntry
{
public:
    static void* DataOf(int64_t code) { return reinterpret_cast<void*>(intptr_t(code)); }
    static int64_t CodeOf(void* data) { return int64_t(reinterpret_cast<intptr_t>(data)); }

    // Selects entry `found` (one that carries `code`, or -1 when none does)
    // or else the entry of its own for `code`, shown as `text` (its number
    // when empty). The entry of an earlier code goes.
    void Show(wxItemContainer& list, int64_t code, int found, const wxString& text);
    // The first entry other than the kept one that carries `code`, -1 when none does.
    int Find(const wxItemContainer& list, int64_t code) const;
    bool IsKept(int index) const { return index >= 0 && index == m_index; }

    void Inserted(unsigned position, unsigned count);
    void Deleted(unsigned index);
    void Cleared() { m_index = -1; }

private:
    int m_index = -1;
};

// What every list of coded entries offers, whatever its window.
class zemCodedEntries
{
public:
    virtual ~zemCodedEntries() = default;
    virtual void ShowCode(int64_t code, const wxString& text = wxString()) = 0;
    virtual int64_t GetCode(int64_t none = -1) const = 0;
    virtual bool ShowsKeptCode() const = 0;
    virtual bool Offers(int64_t code) const = 0;
};

// A list window of coded entries (a combo box, an HTML combo box) that
// keeps a stored code no entry carries.
template <class List> class zemCodedList : public List, public zemCodedEntries
{
public:
    using List::List;

    int AppendCode(const wxString& text, int64_t code) { return this->Append(text, zemKeptCodeEntry::DataOf(code)); }
    // Shows the first entry that carries the code, or the code itself.
    void ShowCode(int64_t code, const wxString& text = wxString()) override
    {
        m_kept.Show(*this, code, m_kept.Find(*this, code), text);
    }
    // Shows entry `found`, or the code itself when it is -1.
    void ShowCodeAt(int found, int64_t code, const wxString& text = wxString())
    {
        m_kept.Show(*this, code, found, text);
    }
    // The code of the selected entry; `none` when nothing is selected.
    int64_t GetCode(int64_t none = -1) const override
    {
        const int selection = this->GetSelection();
        return selection < 0 ? none : zemKeptCodeEntry::CodeOf(this->GetClientData(unsigned(selection)));
    }
    // The selection is the entry of a code no other entry carries.
    bool ShowsKeptCode() const override { return m_kept.IsKept(this->GetSelection()); }
    // An entry other than the kept one carries the code.
    bool Offers(int64_t code) const override { return m_kept.Find(*this, code) >= 0; }
    bool IsKeptEntry(int index) const { return m_kept.IsKept(index); }

protected:
    int DoInsertItems(const wxArrayStringsAdapter& items, unsigned int pos, void** clientData,
                      wxClientDataType type) override
    {
        m_kept.Inserted(pos, unsigned(items.GetCount()));
        return List::DoInsertItems(items, pos, clientData, type);
    }
    void DoClear() override
    {
        m_kept.Cleared();
        List::DoClear();
    }
    void DoDeleteOneItem(unsigned int n) override
    {
        m_kept.Deleted(n);
        List::DoDeleteOneItem(n);
    }

private:
    zemKeptCodeEntry m_kept;
};

// The read-only choice of a page whose entries carry the codes it stores.
class zemCodedChoice : public zemCodedList<wxComboBox>
{
public:
    zemCodedChoice(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize,
                   const wxPoint& pos = wxDefaultPosition);
};

// The stored value a two-state control (a check box) shows: on for its on
// value, off for anything else. A value that is neither state's is kept:
// it is what the control gives back until the user changes the state.
class zemKeptFlag
{
public:
    zemKeptFlag(uint32_t onValue, uint32_t offValue) : m_on(onValue), m_off(offValue) {}
    // The state to show for a stored value.
    bool Show(uint32_t stored)
    {
        m_stored = stored;
        m_kept = stored != m_on && stored != m_off;
        return stored == m_on;
    }
    // The user changed the state.
    void Changed() { m_kept = false; }
    // The stored value is kept: there is nothing to write.
    bool Keeps() const { return m_kept; }
    // The value of the state shown, or the kept value.
    uint32_t Read(bool on) const { return m_kept ? m_stored : on ? m_on : m_off; }
    uint32_t OnValue() const { return m_on; }
    uint32_t OffValue() const { return m_off; }

private:
    uint32_t m_on;
    uint32_t m_off;
    uint32_t m_stored = 0;
    bool m_kept = false;
};

// A check box of a page that stores a whole value (1 when ticked, 0 when
// not): a stored value that is neither is kept until the user clicks.
class zemKeptCheckBox : public wxCheckBox
{
public:
    zemKeptCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, long style = 0, uint32_t onValue = 1,
                    uint32_t offValue = 0);
    void ShowStored(uint32_t stored) { SetValue(m_flag.Show(stored)); }
    // What to store: the value of the state ticked, or the kept value.
    uint32_t GetStored() const { return m_flag.Read(GetValue()); }

private:
    zemKeptFlag m_flag;
};
