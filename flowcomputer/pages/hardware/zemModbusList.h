#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "common/widgets/zemTreeListCtrl.h"
#include "modbus/zemModbusMap.h"
#include "modbus/zemModbusMenus.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "ui/statusbits/zemStatusDragEvent.h"

class wxListEvent;
class wxMenu;
class zemFlowComputer;
class zemIDTree;
class zemLogTree;
class zemModbusEntry;
class zemStatusBitTree;

// The register map of a Modbus slave in nine columns, one row per record.
// The rules live in zemModbusMap; this control shows the rows, takes ids,
// log fields and status bits from its trees (dragged or sent through their
// menus), deletes the selection and marks block ends.
class zemModbusList : public zemTreeListCtrl, public zemStatusReciever
{
public:
    enum RefreshMode
    {
        REFRESH_REBUILD,
        REFRESH_REMOVE,
        REFRESH_UPDATE,
    };

    zemModbusList(zemFlowComputer* unit, wxWindow* parent);
    ~zemModbusList() override;

    void SetIdTree(zemIDTree* tree) { m_idTree = tree; }
    void SetLogTree(zemLogTree* tree) { m_logTree = tree; }
    void SetStatusTree(zemStatusBitTree* tree) { m_statusTree = tree; }
    // The receivers to register in the id tree's and the log tree's menus:
    // each knows which tree it serves.
    zemIdReciever* GetIdTreeReceiver();
    zemIdReciever* GetLogTreeReceiver();

    // A read-only list takes no drop, no sent ids and no edit.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }

    // Copies of the given records, which stay the caller's.
    void SetEntries(const std::vector<zemModbusEntry*>& records);
    // New copies the caller owns, sorted by address, with row positions.
    std::vector<zemModbusEntry*> GetEntries() const { return m_map.GetEntries(); }
    bool Validate() override { return m_map.Validate(); }

    bool ReceiveStatusBits(std::vector<zemStatusMask*> bits, wxWindow* source) override;

    zemModbusMap& GetMap() { return m_map; }
    const zemModbusMap& GetMap() const { return m_map; }
    void RefreshRows(RefreshMode mode);
    void UpdateRow(const wxTreeItemId& row, const zemModbusEntry& record);
    void DeleteSelection();
    // Row `index` of the list, or an invalid item.
    wxTreeItemId GetRow(size_t index) const;
    // The row marked as the drop position, and whether the mark is below it.
    wxTreeItemId GetDropMark(bool* below = nullptr) const;

    // Every pop-up menu of the list goes through here; tests answer it
    // (send a command to the list) instead of a modal menu.
    using PopupHandler = std::function<void(wxMenu& menu, const wxPoint& at)>;
    void SetPopupHandler(PopupHandler handler) { m_popup = std::move(handler); }
    // The rows of the focused item and of the selection, by index.
    int GetCurrentIndex() const;
    std::vector<size_t> GetSelectedIndices() const;
    // One change of the map on a scope, with its message and a refresh.
    void Apply(zemModbusMap::Scope scope, zemModbusMap::Kind kind, int64_t value, uint16_t latchAddress = 0);

private:
    class TreeReceiver;
    friend class TreeReceiver;

    void ReceiveFromTree(bool logTree, const std::vector<zemIdType*>& ids, size_t position);
    // The log tree's selected fields: each with its log number.
    void InsertLogSelection(size_t position);
    size_t DropPosition(const wxPoint& screen) const;
    void MarkDropPosition(const wxPoint& screen);
    void ClearDropMark();
    void SetBlockLine(const wxTreeItemId& row, const zemModbusEntry& record);
    bool AcceptsIdSource(wxObject* source) const;
    zemModbusEntry* RecordOf(const wxTreeItemId& row) const;

    // The drag conversation shared by ids and status bits.
    template <class Event>
    void OnDrag(Event& event, wxEventType begin, wxEventType over, wxEventType drop,
                const std::function<void(size_t)>& insert);
    void OnIdDrag(zemIdDragEvent& event);
    void OnStatusDrag(zemStatusDragEvent& event);
    void OnKeyDown(wxTreeEvent& event);
    void OnActivated(wxTreeEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnItemRightClick(wxTreeEvent& event);
    void OnCommand(wxCommandEvent& event);
    void ShowMenu(const zemModbusMenu& menu, const wxPoint& at);
    // The left edge of a column and the bottom of a row, in client coordinates.
    wxPoint MenuPlace(int column, const wxTreeItemId& row) const;
    bool AskNumber(const char* title, const char* label, int initial, int minimum, int maximum, int& value);
    void ChangeAddressFrom(int row, int value);
    void DuplicateRecords();
    void ShowCellMenu(int column, int row, const wxPoint& at);
    void LongOrders(bool longOrders[3]) const;

    zemModbusMap m_map;
    zemIDTree* m_idTree = nullptr;
    zemLogTree* m_logTree = nullptr;
    zemStatusBitTree* m_statusTree = nullptr;
    std::unique_ptr<TreeReceiver> m_idReceiver;
    std::unique_ptr<TreeReceiver> m_logReceiver;
    zemTreeItemRef m_mark; // reads as gone once its row is deleted
    bool m_markBelow = false;
    bool m_readOnly = false;
    PopupHandler m_popup;
    int m_menuRow = -1;
};
