#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/widgets/zemTreeListCtrl.h"
#include "ids/zemIdChangeListener.h"
#include "ids/zemIdType.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "ui/idwidgets/zemIdListLimits.h"

class wxMenu;
class zemFCIdManager;

// A numbered, named row of a column or alarm list.
struct zemIdListEntry
{
    uint16_t number = 0;
    wxString name;
};

// One id row of a list: the id it shows and, for a reference the
// dictionary cannot name as it stands (an id it does not hold, an element it
// does not register), that reference, which the row gives back.
struct zemIdListRow
{
    zemIdType* id = nullptr;
    zemIdReference kept;
    bool keeps = false;
};

// Sent (as a command event from the list) after the listed ids or entries
// changed.
wxDECLARE_EVENT(zemEVT_ID_LIST_CHANGED, wxCommandEvent);

// An ordered list of chosen ids in a one-column tree-list. Ids arrive by drag
// and drop from an id tree, from an id tree's menu (as a receiver) or from
// the owner. Options make it a tick list, a column list (entries instead of
// ids) or an alarm list (entries with status-bit icons). Listed ids are found
// again by name after the dictionary's ids changed; one that went leaves the
// list. References the owner gives are given back as they came, also those
// the dictionary cannot name, which show their number and element.
class zemIDList : public zemTreeListCtrl, public zemIdReciever, protected zemIdChangeListener
{
public:
    static constexpr int ID_DELETE = 6000;
    static constexpr int ID_CLEAR = 5999;

    zemIDList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style, bool tickOption,
              bool columnOption, bool alarmOption, const wxString& title = wxString());
    ~zemIDList() override;

    void SetMaxItems(int n) { m_limits.maxItems = n; }
    void SetMaxBytes(int n) { m_limits.maxBytes = n; }
    const zemIdListLimits& GetLimits() const { return m_limits; }
    int GetSelectedIndex() const;
    void SelectIndex(int index);
    void SetEntries(const std::vector<zemIdListEntry>& entries, const std::vector<bool>& ticks);
    void SetEntriesWithData(const std::vector<zemIdListEntry>& entries, const std::vector<int>& alarmTypes);
    void SetIdReferences(const std::vector<zemIdReference>& references, const std::vector<bool>& ticks,
                         zemFCIdManager& manager);
    std::vector<bool> GetCheckedMask() const { return m_ticks; }
    void DeleteSelectedIds();

    bool ReceiveIds(std::vector<zemIdType*> ids) override;

    virtual void ClearAll();
    virtual void DeleteSelectionIfAllowed();
    virtual void OnDragBegin(zemIdDragEvent& event);
    virtual void OnDragOver(zemIdDragEvent& event);
    virtual void OnDropIds(zemIdDragEvent& event);
    virtual void ClearDropHighlight();
    virtual void OnKeyDown(wxTreeEvent& event);
    virtual void ShowItemMenu(wxTreeEvent& event);
    virtual void SetIds(const std::vector<zemIdReference>& references, zemFCIdManager& manager);
    virtual std::vector<zemIdReference> GetIdReferences() const;
    virtual void SetIdTypes(const std::vector<zemIdType*>& ids);
    // The ids shown; a kept reference gives the id its number finds, or none.
    virtual std::vector<zemIdType*> GetIdTypes() const;
    virtual std::vector<uint16_t> GetEntryNumbers() const;
    virtual void Clear();
    virtual bool IsEmpty() const { return m_ids.empty(); }
    // A list of ids (not of column or alarm entries).
    bool HoldsIds() const { return !IsEntryList(); }
    bool HasTicks() const { return m_tickOption; }
    // The text of row `i`'s id or kept reference.
    wxString GetIdText(size_t i) const;
    virtual void OnItemActivated(wxTreeEvent& event);
    virtual void MoveSelectionUp() { Move(-1); }
    virtual void MoveSelectionDown() { Move(+1); }
    virtual bool InsertIdAt(size_t position, zemIdType* id, bool tick);
    virtual void RemoveStaleRows();
    virtual bool InsertEntryAt(size_t position, const zemIdListEntry& entry, bool tick);
    virtual bool InsertId(size_t position, zemIdType* id);
    virtual void Rebuild();
    virtual bool InsertIds(const std::vector<zemIdType*>& ids, size_t position);
    // 0: listed already; 1: inserted; -1: refused by a limit.
    virtual int AddIdIfNew(zemIdType* id, size_t position);

    // The menu of a right click on n selected rows; null when there is none.
    // The caller owns it.
    wxMenu* CreateItemMenu() const;

    wxTreeItemId GetMarkedRow() const { return m_marked; }
    wxTreeItemId GetIdRow(zemIdType* id) const;
    size_t GetEntryCount() const { return m_entries.size(); }
    const zemIdListEntry& GetEntry(size_t i) const { return *m_entries[i]; }

protected:
    // Pops the menu up at the mouse; tests read it instead.
    virtual void ShowPopup(wxMenu& menu);
    void SendChanged();
    void IdsReplacing() override;
    void IdsReplaced() override;

private:
    bool IsEntryList() const { return m_columnOption || m_alarmOption; }
    void SetUpRoot();
    void Move(int step);
    int RowIndex(const wxTreeItemId& item) const;
    void OnLeftDown(wxMouseEvent& event);
    void OnDeleteCommand(wxCommandEvent& event);
    void OnClearCommand(wxCommandEvent& event);

    // The row of an id the user adds.
    static std::unique_ptr<zemIdListRow> RowOf(zemIdType* id);
    // The row of a reference the owner gives.
    static std::unique_ptr<zemIdListRow> RowOf(const zemIdReference& reference, zemFCIdManager& manager);
    int FindIdRow(zemIdType* id) const;

    wxWindow* m_parent;
    // Rows keep their addresses while they move: tree rows are keyed by them.
    std::vector<std::unique_ptr<zemIdListRow>> m_ids;
    // Across a change of the dictionary's ids: each row's id by name, or its kept reference.
    struct KeptRow
    {
        zemKeptId id;
        zemIdReference reference;
        bool keeps = false;
    };
    std::vector<KeptRow> m_keptIds;
    // Entries keep their addresses while they move: rows are keyed by them.
    std::vector<std::unique_ptr<zemIdListEntry>> m_entries;
    std::vector<bool> m_ticks;
    std::vector<int> m_alarmTypes;
    // Rows and the drop mark read as gone once their row is deleted.
    std::unordered_map<const zemIdListEntry*, zemTreeItemRef> m_entryRows;
    std::unordered_map<const zemIdListRow*, zemTreeItemRef> m_idRows;
    std::unordered_map<void*, int> m_rowIndex;
    zemIdListLimits m_limits;
    zemTreeItemRef m_marked;
    bool m_tickOption;
    bool m_columnOption;
    bool m_alarmOption;
    wxString m_title;
};
