#pragma once

#include <wx/menu.h>
#include <wx/menuitem.h>

// Menu labels are written with HTML markup. GTK draws its menus itself, so
// each label is shown as the plain text of its markup: tags removed, digits
// in <sup>/<sub> as Unicode super-/subscripts, entities decoded with the
// report markup's table (a decoded "&", and the "&" of an entity nobody
// knows, is doubled so it is not taken for a mnemonic). Mnemonics ("&File")
// and the accelerator part after a tab pass unchanged.
wxString zemMenuLabelToPlain(const wxString& markup);

class zemMenuItem : public wxMenuItem
{
public:
    zemMenuItem(wxMenu* parentMenu, int id, const wxString& label, const wxString& help, wxItemKind kind,
                wxMenu* subMenu);

    void SetItemLabel(const wxString& label) override;
    // The label as given, markup included.
    const wxString& GetMarkupLabel() const { return m_markupLabel; }

private:
    wxString m_markupLabel;
};

// A menu that replaces every item appended or inserted into it by a
// zemMenuItem. Only id, label, help, kind and submenu pass to the new item.
class zemMenu : public wxMenu
{
public:
    explicit zemMenu(long style = 0) : wxMenu(style) {}

protected:
    wxMenuItem* DoAppend(wxMenuItem* item) override;
    wxMenuItem* DoInsert(size_t pos, wxMenuItem* item) override;

private:
    zemMenuItem* Replace(wxMenuItem* item);
};
