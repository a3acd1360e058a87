#pragma once

#include <vector>

#include "pages/zemPrintedPage.h"

class wxButton;
class wxCommandEvent;
class wxHtmlWindow;
class zemIdDragEvent;
class zemIDTree;
class zemIdType;

// The 20 ids whose minimum and maximum the unit records: preset ids
// "id_minmax_id0" to "id_minmax_id19" that refer to the chosen ids. An id is
// chosen by dragging it from the tree onto a slot. There is no working copy:
// every change goes into the dictionary at once, and the presets carry it
// into the setup.
class zemMinMaxIDsPage : public zemPrintedPage
{
public:
    enum
    {
        ID_TREE = 6000,
        ID_CLEAR_FIRST = 6001,
    };
    static constexpr int SLOT_COUNT = 20;
    static zemBasePage* Create() { return new zemMinMaxIDsPage(); }

    zemMinMaxIDsPage();

    void CreateControls() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    zemIDTree* GetTree() const { return m_tree; }
    // The slot id, its chosen id (the none id when nothing is chosen) and the
    // window showing the choice; null for a slot the dictionary lacks.
    zemIdType* GetSlotId(int slot) const { return m_slots[size_t(slot)].slotId; }
    zemIdType* GetChoice(int slot) { return ChoiceOf(m_slots[size_t(slot)]); }
    wxHtmlWindow* GetChoiceWindow(int slot) const { return m_slots[size_t(slot)].window; }
    // The HTML page a choice window shows for an id.
    static wxString ChoicePage(zemIdType* id);

private:
    struct Slot
    {
        zemIdType* slotId = nullptr; // built in: never replaced
        wxHtmlWindow* window = nullptr;
    };

    // What the slot id holds, read when used: a custom id chosen goes when
    // the custom ids are registered again.
    zemIdType* ChoiceOf(const Slot& slot);

    void OnDragStart(zemIdDragEvent& event);
    void OnDragOver(zemIdDragEvent& event);
    void OnDrop(zemIdDragEvent& event);
    void OnClear(wxCommandEvent& event);
    // The slot whose choice window is under a screen position, or -1.
    int SlotAt(const wxPoint& screen) const;
    void Choose(int slot, zemIdType* id);

    zemIDTree* m_tree = nullptr;
    std::vector<Slot> m_slots;
};
