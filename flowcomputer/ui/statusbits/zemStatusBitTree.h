#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/widgets/zemTreeListCtrl.h"
#include "ids/zemIdChangeListener.h"
#include "ui/idwidgets/zemTreeDrag.h"
#include "ui/statusbits/zemStatusBitModel.h"
#include "ui/statusbits/zemStatusDragEvent.h"

class wxMenu;
class zemFlowComputer;

// One context-menu receiver of a status-bit tree.
struct zemStatusRecieverEntry
{
    zemStatusReciever* target = nullptr; // not owned
    uint64_t include = 0;
    uint64_t exclude = 0;
    wxString text;
    bool singleBit = false;
};

// Row data: a group (value 1) or a bit (value 0), named through void.
using zemStatusTreeData = zemTreeDataPtr<void*>;

// The unit's status and alarm ids bit by bit: a folder per area and stream,
// in it a folder per status id and a row per described bit. Built again,
// with the same ticks, after the dictionary's ids changed.
class zemStatusBitTree : public zemTreeListCtrl, protected zemStatusRowSink, protected zemIdChangeListener
{
public:
    static constexpr int ID_RECEIVER_FIRST = 6000;
    static constexpr int ID_RECEIVER_LAST = 6100;
    static constexpr size_t MAX_MENU_RECEIVERS = 100;
    // Hidden root, hidden header, one column across the whole width.
    static constexpr long EXTRA_STYLE = wxTR_HIDE_ROOT | zemTR_HIDE_HEADER | zemTR_SPAN_COLUMN;

    zemStatusBitTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~zemStatusBitTree() override;

    void SetUnit(zemFlowComputer* unit) { m_unit = unit; }
    zemFlowComputer* GetUnit() const { return m_unit; }
    void EnableDrag() { m_drag.Enable(true); }
    void SetHtmlDragImage(bool html) { m_htmlDragImage = html; }
    bool IsDragging() const { return m_drag.IsDragging(); }
    void SetSingleSelection(bool single);
    using zemTreeListCtrl::SetDropTarget;
    void SetDropTarget(wxWindow* target) { m_drag.SetDropTarget(target); }
    void AddReciever(const wxString& menuText, zemStatusReciever* target, bool singleBit, uint64_t include,
                     uint64_t exclude);
    // Bits without an alarm type get no row; set before BuildGroups.
    void SetHideFlag(bool hide) { m_hide = hide; }
    bool GetHideFlag() const { return m_hide; }

    // The model and the rows, anew.
    void BuildGroups();

    wxDragImage* CreateDragImage(wxTreeEvent& event) override;
    // Empty here; the tick tree gives its ticked bits. The caller owns them.
    virtual std::vector<zemStatusBitSelection*> GetCheckedBits();
    virtual std::vector<zemStatusMask*> GetSelectedBits();
    virtual std::vector<zemStatusTreeData*> GetCurrentBits();
    virtual void FillTree(bool hide);
    virtual void RefreshUnitInfo();
    // Only meaningful with tick boxes.
    void SetStatusIds(std::vector<zemStatusBitSelection*> records);

    const zemStatusBitModel& GetModel() const { return m_model; }
    // The group or bit of a row; null for the root and for rows of others.
    zemStatusGroup* GetGroup(const wxTreeItemId& item) const;
    zemStatusBit* GetBit(const wxTreeItemId& item) const;
    // The menu of a right click on a row; null for a plain folder. The
    // caller owns it.
    wxMenu* CreateItemMenu(const wxTreeItemId& item) const;

    using HtmlDragImageMaker = wxDragImage* (*)(const wxString& html);
    static void SetHtmlDragImageMaker(HtmlDragImageMaker maker);

protected:
    // zemStatusRowSink
    wxTreeItemId AppendGroupRow(const wxTreeItemId& parent, zemStatusGroup& group, const wxString& text) override;
    wxTreeItemId AppendBitRow(const wxTreeItemId& parent, zemStatusBit& bit, const wxString& text, int image) override;
    bool HasChildRows(const wxTreeItemId& row) override { return HasChildren(row); }
    void DeleteRow(const wxTreeItemId& row) override { Delete(row); }
    void ShowTick(const wxTreeItemId& row, int state) override { SetItemState(row, state); }

    // Pops the menu up at the mouse; tests read it instead.
    virtual void ShowPopup(wxMenu& menu);
    void IdsReplacing() override;
    void IdsReplaced() override;

    void OnItemExpanded(wxTreeEvent& event);
    void ShowItemMenu(wxTreeEvent& event);
    void OnReceiverMenu(wxCommandEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnEndDrag(wxTreeEvent& event);

    zemStatusBitModel m_model;

private:
    bool Accepts(const zemStatusRecieverEntry& entry, const zemStatusMask& bit) const;
    // The selected bits into a drag event; false without any.
    bool FillDragEvent(zemStatusDragEvent& event);

    bool m_hide = false;
    bool m_builtHidden = false; // the hide flag of the last build
    bool m_built = false;
    std::vector<zemStatusBitSelection> m_keptTicks;
    zemTreeDrag<zemStatusDragEvent> m_drag{
        *this,
        {zemEVT_STATUS_DRAG_BEGIN, zemEVT_STATUS_DRAG_OVER, zemEVT_STATUS_DRAG_OUTSIDE, zemEVT_STATUS_DROP,
         zemEVT_STATUS_DRAG_CANCEL},
        [this](zemStatusDragEvent& event, wxEventType) { return FillDragEvent(event); },
        false};
    std::vector<std::unique_ptr<zemStatusRecieverEntry>> m_receivers;
    zemFlowComputer* m_unit = nullptr;
    uint64_t m_unitInclude = 0;
    uint64_t m_unitExclude = 0;
    bool m_singleSelection = false;
    bool m_htmlDragImage = true;

    wxDECLARE_EVENT_TABLE();
};

// The status-bit tree with a tick box in front of every row.
class zemCheckStatusBitTree : public zemStatusBitTree
{
public:
    enum
    {
        STATE_UNTICKED,
        STATE_TICKED,
        STATE_HALF_TICKED,
    };

    zemCheckStatusBitTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

    std::vector<zemStatusBitSelection*> GetCheckedBits() override;
    // The tree of every bit, whatever the hide flag.
    virtual void FillTreeAllTypes();

protected:
    void OnMouse(wxMouseEvent& event);
};
