#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "common/widgets/zemTreeListCtrl.h"
#include "ids/zemIdChangeListener.h"
#include "ids/zemIdLists.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "ui/idwidgets/zemIdTreeFilter.h"
#include "ui/idwidgets/zemTreeDrag.h"

class wxMenu;
class zemFCIdManager;
class zemFlowComputer;
class zemGroupId;

// One context-menu receiver of an id tree.
struct zemIdRecieverEntry
{
    zemIdReciever* target = nullptr; // not owned
    uint64_t include = 0;
    uint64_t exclude = 0;
    wxString text;
    bool singleId = false;
};

// The unit's parameter ids as a tree: a folder per group, a row per id. Rows
// carry zemIdTreeData naming dictionary entries; the tree never owns them.
// Before the dictionary's ids change the rows go; afterwards a tree filled
// by Fill fills again as it was filled (a tree its owner fills gets the
// owner's refill), and the folders that were open open again.
class zemIDTree : public zemTreeListCtrl, protected zemIdTreeTarget, protected zemIdChangeListener
{
public:
    static constexpr int ID_RECEIVER_FIRST = 6000;
    static constexpr int ID_RECEIVER_LAST = 6100;
    static constexpr int ID_COPY_UNIQUE_NAME = 6101;
    static constexpr size_t MAX_MENU_RECEIVERS = 100;
    // The id trees of the setup pages, which the ID Information window shares:
    // buttons, lines at the root, no root and no header, the one column
    // ("Select Id") across the whole width.
    static constexpr long PAGE_STYLE =
        wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | zemTR_HIDE_HEADER | zemTR_SPAN_COLUMN;
    enum
    {
        IMAGE_ID,
        IMAGE_ID_WRITE,
        IMAGE_FOLDER,
        IMAGE_FOLDER_OPEN,
    };

    // Two-phase: the owner calls Create later (the combo box popup).
    zemIDTree();
    zemIDTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~zemIDTree() override;

    // Keeps the unit's stream count and filter masks; null clears them.
    void SetUnit(zemFlowComputer* unit);
    zemFlowComputer* GetUnit() const { return m_unit; }
    void SetSingleSelection(bool single);
    bool IsSingleSelection() const { return m_singleSelection; }
    void EnableDrag(bool enable) { m_drag.Enable(enable); }
    bool IsDragging() const { return m_drag.IsDragging(); }
    void SetHtmlDragImage(bool html) { m_htmlDragImage = html; }
    void SetSingleBranchSelection(bool on);
    void SetParentHandlesMenu(bool parentHandles) { m_parentHandlesMenu = parentHandles; }
    using zemTreeListCtrl::SetDropTarget;
    // The window that gets the drag events; none: they travel up from the tree.
    void SetDropTarget(wxWindow* target) { m_drag.SetDropTarget(target); }
    wxWindow* GetIdDropTarget() const { return m_drag.GetDropTarget(); }
    // Per-stream filter of slot 0..7: ids sharing a bit with `condition` must
    // share one with `require`.
    void SetIdFilter(int slot, uint64_t require, uint64_t condition);
    void AddReciever(const wxString& menuText, zemIdReciever* target, bool singleId, uint64_t include,
                     uint64_t exclude);
    const std::vector<std::unique_ptr<zemIdRecieverEntry>>& GetRecievers() const { return m_receivers; }

    // The dictionary fills the tree, replaying its cache for masks it saw
    // before (only without data area and list). Options bit 0 adds the none
    // id, bit 1 the null id.
    void Fill(zemFCIdManager& manager, uint64_t include, uint64_t exclude, uint32_t options = 0, uint32_t extra = 0,
              const wxString& dataArea = wxString(), const std::vector<zemIdType*>* allowed = nullptr);
    // The dictionary of the last fill (or of the unit); may be null.
    zemFCIdManager* GetIdManager() const { return m_manager; }
    // For a tree whose owner makes the rows: `refill` makes them again once
    // the ids of `manager` changed (the old rows are gone by then). Null
    // leaves such a tree empty.
    void SetRefill(zemFCIdManager* manager, std::function<void()> refill);

    wxTreeItemId AddFolder(const wxString& text, const wxTreeItemId& parent = wxTreeItemId());
    wxTreeItemId AddId(zemIdType* id, int value, const wxTreeItemId& parent = wxTreeItemId());
    void MapIdToItem(zemBaseIdType* entry, const wxTreeItemId& item);
    wxTreeItemId FindItem(zemBaseIdType* entry) const;
    // The filtering walk; options and extra only travel down the recursion.
    void AddIdGroup(zemBaseIdType* entry, uint64_t include, uint64_t exclude, uint32_t options, uint32_t extra,
                    const wxTreeItemId& parent, const wxString& dataArea = wxString(),
                    const std::vector<zemIdType*>* allowed = nullptr);
    // The unfiltered add of a cached result.
    void AddGroup(zemBaseIdType* entry, const wxTreeItemId& parent);
    // The item's place in the record list the custom id page stores: rows
    // after the top folder in display order, plus one group-end record for
    // every folder (a row without data) the walk leaves; 0 when not found.
    int GetItemIndex(const wxTreeItemId& item) const;

    wxDragImage* CreateDragImage(wxTreeEvent& event) override;
    // The name of the row's id or group, drawn as HTML.
    wxString OnGetItemText(wxTreeItemData* data, int column) const override;
    virtual void SelectId(zemIdType* id);
    virtual zemIdType* GetSelectedId();
    virtual std::vector<zemIdType*> GetSelectedIds();
    virtual wxArrayTreeItemIds GetSelectedItems();
    virtual std::vector<zemIdTreeData*> GetSelectedItemData();

    zemIdTreeFilter& GetFilter() { return m_filter; }
    const std::vector<zemIdType*>& GetDragList() const { return m_dragList; }

    // Makes the image that follows a dragged row from its HTML text; none
    // installed: the tree captures the mouse instead.
    using HtmlDragImageMaker = wxDragImage* (*)(const wxString& html);
    static void SetHtmlDragImageMaker(HtmlDragImageMaker maker);

    // The menu of a right click on one id, or on several: null when it would
    // be empty. The caller owns it.
    wxMenu* CreateItemMenu(const std::vector<zemIdType*>& ids) const;

protected:
    // The dictionary's side of a fill.
    void SetUnit(zemIdTextSource* unit) override;
    void AddIdGroup(zemBaseIdType* entry, uint32_t includeLow, uint32_t includeHigh, uint32_t excludeLow,
                    uint32_t excludeHigh, uint32_t optionsLow, uint32_t optionsHigh, int32_t level,
                    const wxString& dataArea, bool useList) override;
    void AddGroup(zemGroupId* group) override;
    std::vector<uint64_t> GetListSettings() const override { return m_filter.SettingWords(); }
    // The rows go, the open folders are remembered by name.
    void IdsReplacing() override;
    // The last fill again (or the owner's refill), the folders opened again.
    void IdsReplaced() override;

    // Pops the menu up at the mouse; tests read it instead.
    virtual void ShowPopup(wxMenu& menu);

    void OnBeginDrag(wxTreeEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    void ShowItemMenu(wxTreeEvent& event);
    void OnReceiverMenu(wxCommandEvent& event);
    void OnCopyUniqueIdName(wxCommandEvent& event);

private:
    void Init();
    // A row of an id or a group; its text is read from the entry when drawn.
    wxTreeItemId AppendRow(const wxTreeItemId& parent, zemBaseIdType* entry, int value);
    wxTreeItemId SetUpRoot(const wxTreeItemId& parent);
    // One filtering walk: the groups entered and how many of them have a folder yet.
    struct WalkState
    {
        struct Level
        {
            zemGroupId* group;
            wxTreeItemId folder;
        };
        zemIdLists* lists = nullptr;
        wxTreeItemId base;
        std::vector<Level> levels;
        size_t opened = 0;
    };
    void Walk(zemBaseIdType* entry, const zemIdTreeFilter::Call& call, const wxTreeItemId& parent);
    void Walk(zemBaseIdType* entry, const zemIdTreeFilter::Call& call, WalkState& state);
    void Replay(zemBaseIdType* entry, const wxTreeItemId& parent);
    // The dragged ids into a drag event; false without any. Several are
    // taken when the drag begins.
    bool FillDragEvent(zemIdDragEvent& event, wxEventType type);
    bool Accepts(const zemIdRecieverEntry& entry, const zemIdType& id) const;

    zemIdTreeFilter m_filter;
    // Entry to row, rebuilt on demand after a fill: a fill maps nothing. A
    // deleted row reads as gone.
    void RebuildItemMap() const;
    mutable std::unordered_map<zemBaseIdType*, zemTreeItemRef> m_items;
    mutable bool m_itemsStale = false;
    bool m_singleSelection = false;
    bool m_singleBranch = false;
    bool m_htmlDragImage = true;
    bool m_parentHandlesMenu = false;
    zemFlowComputer* m_unit = nullptr;
    zemFCIdManager* m_manager = nullptr;
    const std::vector<zemIdType*>* m_fillList = nullptr;
    // The arguments of the last Fill, for filling again.
    struct FillArguments
    {
        uint64_t include = 0;
        uint64_t exclude = 0;
        uint32_t options = 0;
        uint32_t extra = 0;
        wxString dataArea;
        const std::vector<zemIdType*>* allowed = nullptr;
    };
    std::unique_ptr<FillArguments> m_lastFill;
    std::function<void()> m_refill;
    // Paths of the folders open when the rows went.
    std::set<wxString> m_openPaths;
    wxString RowKey(const wxTreeItemId& item) const;
    void CollectOpenPaths(const wxTreeItemId& parent, const wxString& path);
    void OpenPaths(const wxTreeItemId& parent, const wxString& path);
    std::vector<std::unique_ptr<zemIdRecieverEntry>> m_receivers;
    std::vector<zemIdType*> m_dragList;
    zemTreeDrag<zemIdDragEvent> m_drag{
        *this,
        {zemEVT_ID_DRAG_BEGIN, zemEVT_ID_DRAG_OVER, zemEVT_ID_DRAG_OUTSIDE, zemEVT_ID_DROP, zemEVT_ID_DRAG_CANCEL},
        [this](zemIdDragEvent& event, wxEventType type) { return FillDragEvent(event, type); },
        true};

    wxDECLARE_EVENT_TABLE();
};

// The images of id rows and folders, 16 x 16, from the host's resources.
wxImageList* zemCreateIdImageList(const std::vector<wxString>& names, int size);

// The disabled lines that describe one id in a context menu; the tree's form
// shows "(none)" for an id without units and adds the offset.
void zemAppendIdInfoLines(wxMenu& menu, const zemIdType& id, bool treeForm);
