#pragma once

#include <memory>
#include <vector>

#include <wx/combo.h>

#include "ids/zemIdType.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/page/zemGenericPage.h"

class zemHtmlHelper;
class zemIDComboBox;

// The drop-down of zemIDComboBox: an id tree that is the combo's popup.
class TreeCtrlComboPopup : public zemIDTree, public wxComboPopup
{
public:
    explicit TreeCtrlComboPopup(zemIDComboBox* owner);
    ~TreeCtrlComboPopup() override;
    // The combo is going: a dismissal during its destruction tells nobody.
    void DetachOwner() { m_owner = nullptr; }

    void Init() override;
    bool Create(wxWindow* parent) override;
    wxWindow* GetControl() override { return this; }
    void OnPopup() override;
    void OnDismiss() override;
    void SetStringValue(const wxString& value) override;
    wxString GetStringValue() const override;
    void PaintComboControl(wxDC& dc, const wxRect& rect) override;
    wxSize GetAdjustedSize(int minWidth, int prefHeight, int maxHeight) override;

    // The chosen item's id, or the dictionary's none id: never null.
    zemIdType* GetSelectedId() override;
    // Makes the id the chosen one; an id the fill left out gets a row at the
    // top level. Null chooses the none id.
    void ShowId(zemIdType* id);

    // The row of an entry (wxComboPopup's FindItem looks for texts).
    using zemIDTree::FindItem;

    zemIdType* GetChosenId() const { return m_chosenId; }
    wxTreeItemId GetChosenItem() const { return m_chosenItem; }
    wxTreeItemId GetHoverItem() const { return m_hoverItem; }
    // What the popup showed when it last opened.
    zemIdType* GetValueAtOpen() const { return m_valueAtOpen; }
    // Whether the user clicked an id since the popup opened; asking forgets it.
    bool TakePicked()
    {
        const bool picked = m_picked;
        m_picked = false;
        return picked;
    }

protected:
    // The chosen id and the one shown at the last opening are found again
    // by name once the rows are back; so is the combo's.
    void IdsReplacing() override;
    void IdsReplaced() override;

    void OnPopupMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);

private:
    zemIdType* NoneId() const;
    void MarkChosen(bool on);

    zemIDComboBox* m_owner;
    zemIdType* m_chosenId = nullptr;
    zemIdType* m_valueAtOpen = nullptr;
    zemKeptId m_keptChosen;
    zemKeptId m_keptAtOpen;
    zemKeptId m_keptOwnerChoice;
    // Read as gone once their rows are deleted.
    zemTreeItemRef m_chosenItem;
    zemTreeItemRef m_hoverItem;
    bool m_picked = false;
    std::unique_ptr<zemHtmlHelper> m_html;

    wxDECLARE_EVENT_TABLE();
};

// A read-only combo whose drop-down is an id tree. Linked windows (labels
// beside it) show the chosen id's unit text. A reference it is given comes
// back as it was until the user picks an id, also one the dictionary cannot
// name as it stands, which shows its number and element.
class zemIDComboBox : public wxComboCtrl
{
public:
    zemIDComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0);
    ~zemIDComboBox() override;

    // Empties the tree, root included, and has the dictionary fill it.
    void Fill(zemFCIdManager& manager, uint64_t include, uint64_t exclude, uint32_t options = 0, uint32_t extra = 0);
    // Before Fill.
    void SetIdFilter(int slot, uint64_t require, uint64_t condition);
    void SetSelectedId(zemIdType* id);
    // Never null: the dictionary's none id when nothing is chosen.
    zemIdType* GetSelectedId();
    // Shows the id a stored reference names, or the reference itself.
    void SetSelectedReference(const zemIdReference& reference, zemFCIdManager& manager);
    // The reference given, until the user picks an id; else the chosen id's.
    zemIdReference GetSelectedReference();
    // A reference the dictionary cannot name is shown and given back.
    bool KeepsReference() const { return m_keeps; }
    // The combo's text: the chosen id's full name or the kept reference's.
    wxString GetShownText() const;
    void UpdateText();
    // The popup closed: a different id becomes the chosen one and is announced
    // with wxEVT_COMBOBOX (client data: the id).
    void OnPopupSelection();
    void SetLinkedWindow(wxWindow* window);
    void AddLinkedWindow(wxWindow* window);
    bool Enable(bool enable = true) override;

    TreeCtrlComboPopup* GetPopup() const { return m_popup; }
    zemIdType* GetChosenId() const { return m_chosenId; }

private:
    friend class TreeCtrlComboPopup;

    TreeCtrlComboPopup* m_popup;
    std::vector<wxWindow*> m_linked; // not owned
    zemIdType* m_chosenId = nullptr;
    zemIdReference m_kept;
    bool m_keeps = false;
};

// The id combo box as the chooser of a generic page's id row; the window is
// the chooser, so it goes with its parent.
class zemIDComboChooser : public zemIDComboBox, public zemIdChooser
{
public:
    zemIDComboChooser(wxWindow* parent, wxWindowID id) : zemIDComboBox(parent, id) {}

    wxWindow* GetChooserWindow() override { return this; }
    void Fill(zemFCIdManager& ids, uint64_t include, uint64_t exclude, uint64_t options, uint32_t extra) override
    {
        zemIDComboBox::Fill(ids, include, exclude, uint32_t(options), extra);
    }
    void SetSelectedId(zemIdType* id) override { zemIDComboBox::SetSelectedId(id); }
    zemIdType* GetSelectedId() override { return zemIDComboBox::GetSelectedId(); }
};
