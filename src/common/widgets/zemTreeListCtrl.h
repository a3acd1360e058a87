#pragma once

#include <memory>
#include <vector>

#include <wx/control.h>
#include <wx/dragimag.h>
#include <wx/imaglist.h>
#include <wx/listbase.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/treebase.h>
#include <wx/treectrl.h>

#include "common/widgets/zemOpenEditors.h"
#include "common/widgets/zemTreeDataPtr.h"
#include "common/widgets/zemTreeListCellRenderer.h"

// Styles beyond the wxTR_* bits the control honours (wxTR_HAS_BUTTONS,
// wxTR_NO_LINES, wxTR_LINES_AT_ROOT, wxTR_MULTIPLE, wxTR_HIDE_ROOT,
// wxTR_FULL_ROW_HIGHLIGHT).
enum
{
    zemTR_VIRTUAL = 0x1000,     // texts come from OnGetItemText
    zemTR_HIDE_HEADER = 0x4000, // no column header
    zemTR_SPAN_COLUMN = 0x8000, // only the first shown column, across the whole width
};

// Items are wxTreeItemId values and events are wxTreeEvent with the wxEVT_TREE_*
// types (and wxListEvent wxEVT_LIST_COL_CLICK for header clicks), so handlers
// read like those of any wx tree.
using zemTreeListItemId = wxTreeItemId;
using zemTreeListEvent = wxTreeEvent;

class zemTreeListItem;
class zemTreeListMainWindow;
class zemTreeListHeaderWindow;

// A row of a zemTreeListCtrl held across a return to the event loop (a
// target, a mark, a menu's row, a row per record). Once the row is deleted
// it reads as gone (IsOk false), or, made with ToAncestor, as the nearest
// ancestor still there; a deleted row's slot goes to the next new row, so a
// bare wxTreeItemId kept that long may name another row or freed memory.
// What happens when the row goes is the holder's: assignment takes the row,
// never the other reference's choice. GUI thread only.
class zemTreeItemRef
{
public:
    enum class Gone
    {
        Forget,
        ToAncestor,
    };
    zemTreeItemRef() = default;
    explicit zemTreeItemRef(Gone gone) : m_gone(gone) {}
    zemTreeItemRef(const wxTreeItemId& item, Gone gone = Gone::Forget) : m_gone(gone) { Link(item); }
    zemTreeItemRef(const zemTreeItemRef& other) : m_gone(other.m_gone) { Link(other.Get()); }
    zemTreeItemRef(zemTreeItemRef&& other) noexcept : m_gone(other.m_gone)
    {
        Link(other.Get());
        other.Unlink();
    }
    zemTreeItemRef& operator=(const zemTreeItemRef& other)
    {
        if (this != &other)
            Set(other.Get());
        return *this;
    }
    zemTreeItemRef& operator=(const wxTreeItemId& item)
    {
        Set(item);
        return *this;
    }
    ~zemTreeItemRef() { Unlink(); }

    void Set(const wxTreeItemId& item);
    void Reset() { Unlink(); }
    wxTreeItemId Get() const { return wxTreeItemId(static_cast<void*>(m_item)); }
    operator wxTreeItemId() const { return Get(); }
    bool IsOk() const { return m_item != nullptr; }

    friend bool operator==(const zemTreeItemRef& a, const zemTreeItemRef& b) { return a.m_item == b.m_item; }
    friend bool operator==(const zemTreeItemRef& a, const wxTreeItemId& b) { return a.Get() == b; }
    friend bool operator==(const wxTreeItemId& a, const zemTreeItemRef& b) { return a == b.Get(); }
    friend bool operator!=(const zemTreeItemRef& a, const zemTreeItemRef& b) { return !(a == b); }
    friend bool operator!=(const zemTreeItemRef& a, const wxTreeItemId& b) { return !(a == b); }
    friend bool operator!=(const wxTreeItemId& a, const zemTreeItemRef& b) { return !(a == b); }

private:
    friend class zemTreeListCtrl;
    void Link(const wxTreeItemId& item);
    void Unlink();

    zemTreeListItem* m_item = nullptr;
    zemTreeItemRef* m_prev = nullptr;
    zemTreeItemRef* m_next = nullptr;
    Gone m_gone = Gone::Forget;
};

struct zemTreeListColumn
{
    wxString text;
    int width = 100;
    int align = wxALIGN_LEFT; // wxALIGN_LEFT, wxALIGN_RIGHT or wxALIGN_CENTRE
    int image = -1;
    bool shown = true;
    bool editable = false;
};

class zemTreeListCtrl : public wxControl, public zemInPlaceEditing
{
public:
    zemTreeListCtrl() = default;
    zemTreeListCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                    const wxValidator& validator = wxDefaultValidator, const wxString& name = "treelistctrl");
    ~zemTreeListCtrl() override;

    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = "treelistctrl");

    // Cell renderers: replaces the cache (call before filling the control).
    void SetRendererFactory(zemTreeListRendererFactory factory);
    // The cached renderer of (text, bold); valid until the next cache fill.
    zemTreeListCellRenderer* GetHtmlHelper(const wxString& text, bool bold);
    // The renderer of an item's text in a column.
    zemTreeListCellRenderer* GetHtmlHelper(const wxTreeItemId& item, int column);
    const zemTreeListRendererCache& GetRendererCache() const { return *m_cache; }

    // Columns
    int AddColumn(const wxString& text, int width = 100, int align = wxALIGN_LEFT, int image = -1, bool shown = true,
                  bool editable = false);
    void InsertColumn(int before, const wxString& text, int width = 100, int align = wxALIGN_LEFT, int image = -1,
                      bool shown = true, bool editable = false);
    void RemoveColumn(int column);
    int GetColumnCount() const { return (int)m_columns.size(); }
    // -1: widest item of the column; -2: width of the title.
    void SetColumnWidth(int column, int width);
    // The larger of the widest item and the title.
    void FitColumnWidth(int column);
    // The column an activation (double-click) or right-click happened in;
    // -1 for one from the keyboard or outside every column.
    static int GetEventColumn(const wxTreeEvent& event) { return event.GetInt(); }
    int GetColumnWidth(int column) const;
    void SetColumnText(int column, const wxString& text);
    wxString GetColumnText(int column) const;
    void SetColumnAlignment(int column, int align);
    int GetColumnAlignment(int column) const;
    void SetColumnImage(int column, int image);
    void SetColumnShown(int column, bool shown);
    bool IsColumnShown(int column) const;
    void SetColumnEditable(int column, bool editable);
    bool IsColumnEditable(int column) const;
    void SetMainColumn(int column);
    int GetMainColumn() const { return m_mainColumn; }

    // Images (the Assign forms take ownership)
    void SetImageList(wxImageList* images);
    void AssignImageList(wxImageList* images);
    wxImageList* GetImageList() const { return m_images; }
    void SetStateImageList(wxImageList* images);
    void AssignStateImageList(wxImageList* images);
    wxImageList* GetStateImageList() const { return m_stateImages; }
    void SetIndent(int indent);
    int GetIndent() const { return m_indent; }

    // Items (the control owns the data records)
    wxTreeItemId AddRoot(const wxString& text, int image = -1, int selImage = -1, wxTreeItemData* data = nullptr);
    wxTreeItemId AppendItem(const wxTreeItemId& parent, const wxString& text, int image = -1, int selImage = -1,
                            wxTreeItemData* data = nullptr);
    wxTreeItemId PrependItem(const wxTreeItemId& parent, const wxString& text, int image = -1, int selImage = -1,
                             wxTreeItemData* data = nullptr);
    // After previous; a previous that is not a child of parent puts the item first.
    wxTreeItemId InsertItem(const wxTreeItemId& parent, const wxTreeItemId& previous, const wxString& text,
                            int image = -1, int selImage = -1, wxTreeItemData* data = nullptr);
    wxTreeItemId InsertItem(const wxTreeItemId& parent, size_t before, const wxString& text, int image = -1,
                            int selImage = -1, wxTreeItemData* data = nullptr);
    // Each removed item sends wxEVT_TREE_DELETE_ITEM (children first).
    void Delete(const wxTreeItemId& item);
    void DeleteChildren(const wxTreeItemId& item);
    void DeleteRoot();
    void DeleteAllItems() { DeleteRoot(); }

    wxTreeItemId GetRootItem() const;
    wxTreeItemId GetItemParent(const wxTreeItemId& item) const;
    wxTreeItemId GetFirstChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetNextChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetLastChild(const wxTreeItemId& item) const;
    wxTreeItemId GetNextSibling(const wxTreeItemId& item) const;
    wxTreeItemId GetPrevSibling(const wxTreeItemId& item) const;
    // Depth first over the whole tree, collapsed branches included.
    wxTreeItemId GetNext(const wxTreeItemId& item) const;
    wxTreeItemId GetFirstVisibleItem() const;
    wxTreeItemId GetNextVisible(const wxTreeItemId& item) const;
    size_t GetChildrenCount(const wxTreeItemId& item, bool recursively = true) const;
    size_t GetCount() const;
    bool HasChildren(const wxTreeItemId& item) const;
    void SetItemHasChildren(const wxTreeItemId& item, bool has = true);

    void SetItemText(const wxTreeItemId& item, const wxString& text) { SetItemText(item, m_mainColumn, text); }
    void SetItemText(const wxTreeItemId& item, int column, const wxString& text);
    wxString GetItemText(const wxTreeItemId& item) const { return GetItemText(item, m_mainColumn); }
    wxString GetItemText(const wxTreeItemId& item, int column) const;
    void SetItemBold(const wxTreeItemId& item, bool bold = true);
    bool IsBold(const wxTreeItemId& item) const;
    void SetItemTextColour(const wxTreeItemId& item, const wxColour& colour);
    wxColour GetItemTextColour(const wxTreeItemId& item) const;
    void SetItemBackgroundColour(const wxTreeItemId& item, const wxColour& colour);
    wxColour GetItemBackgroundColour(const wxTreeItemId& item) const;
    void SetItemImage(const wxTreeItemId& item, int image, wxTreeItemIcon which = wxTreeItemIcon_Normal)
    {
        SetItemImage(item, m_mainColumn, image, which);
    }
    void SetItemImage(const wxTreeItemId& item, int column, int image, wxTreeItemIcon which = wxTreeItemIcon_Normal);
    int GetItemImage(const wxTreeItemId& item, int column = -1, wxTreeItemIcon which = wxTreeItemIcon_Normal) const;
    // State image (index into the state image list, -1 none), drawn in front of the item.
    void SetItemState(const wxTreeItemId& item, int state);
    int GetItemState(const wxTreeItemId& item) const;
    // Replaces and deletes the old record.
    void SetItemData(const wxTreeItemId& item, wxTreeItemData* data);
    wxTreeItemData* GetItemData(const wxTreeItemId& item) const;
    // A line drawn along the top of the row (drop position marking).
    void SetItemLineAbove(const wxTreeItemId& item, bool on, const wxColour& colour = *wxBLACK, int width = 1);
    bool GetItemLineAbove(const wxTreeItemId& item, wxColour* colour = nullptr, int* width = nullptr) const;
    // A line drawn along the bottom of the row (end of a group of rows).
    void SetItemLineBelow(const wxTreeItemId& item, bool on, const wxColour& colour = *wxBLACK, int width = 1);
    bool GetItemLineBelow(const wxTreeItemId& item, wxColour* colour = nullptr, int* width = nullptr) const;
    int GetItemHeight(const wxTreeItemId& item) const;
    int GetItemWidth(const wxTreeItemId& item, int column);
    // Tallest cell of the item laid out at the column widths (height of the in-place editor).
    int GetMaxCellHeight(const wxTreeItemId& item);
    int GetLineHeight() const { return m_lineHeight; }

    // Expansion
    void Expand(const wxTreeItemId& item);
    void ExpandAll(const wxTreeItemId& item);
    void Collapse(const wxTreeItemId& item);
    void CollapseAndReset(const wxTreeItemId& item);
    void Toggle(const wxTreeItemId& item);
    bool IsExpanded(const wxTreeItemId& item) const;
    // Expands the ancestors and scrolls the item into view.
    void EnsureVisible(const wxTreeItemId& item);
    void ScrollTo(const wxTreeItemId& item);
    bool IsVisible(const wxTreeItemId& item) const;

    // Selection. SelectItem sends the vetoable changing event first.
    void SelectItem(const wxTreeItemId& item, const wxTreeItemId& last = wxTreeItemId(), bool unselectOthers = true);
    void SelectAll();
    void UnselectAll();
    bool IsSelected(const wxTreeItemId& item) const;
    wxTreeItemId GetSelection() const;
    size_t GetSelections(wxArrayTreeItemIds& items) const;
    wxTreeItemId GetCurrentItem() const { return wxTreeItemId(m_current); }
    // Adding to the selection deselects items of other branches.
    void SetSingleBranchSelection(bool on) { m_singleBranch = on; }

    // Rows are measured when they come into view instead of when they are
    // added (trees of thousands of rows); the first row sets the line height.
    void SetMeasureVisibleOnly(bool on) { m_measureVisibleOnly = on; }

    // Hit test in client coordinates of this control; flags are wxTREE_HITTEST_*.
    wxTreeItemId HitTest(const wxPoint& point) const;
    wxTreeItemId HitTest(const wxPoint& point, int& flags) const;
    wxTreeItemId HitTest(const wxPoint& point, int& flags, int& column) const;
    bool GetBoundingRect(const wxTreeItemId& item, wxRect& rect) const;

    // In-place editing; wxEVT_TREE_BEGIN_LABEL_EDIT may veto, END_LABEL_EDIT may veto the new text.
    void EditLabel(const wxTreeItemId& item, int column = -1);
    void EndEdit(bool cancelled);
    bool CommitOpenEditor() override;

    void SortChildren(const wxTreeItemId& item);

    zemTreeListMainWindow* GetMainWindow() const { return m_main; }
    wxWindow* GetHeaderWindow() const;
    wxSize GetHeaderBufferSize() const;

    // Overridables
    virtual int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b);
    // Texts of a zemTR_VIRTUAL control (stored texts still take precedence).
    virtual wxString OnGetItemText(wxTreeItemData* data, int column) const;
    // Asked after an allowed begin-drag; the control owns the image. None: the mouse is captured.
    virtual wxDragImage* CreateDragImage(wxTreeEvent& event);

    bool SetFont(const wxFont& font) override;
    void SetFocus() override;
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

protected:
    wxSize DoGetBestSize() const override;
    void DoThaw() override;

private:
    friend class zemTreeListMainWindow;
    friend class zemTreeListHeaderWindow;

    zemTreeListItem* ToItem(const wxTreeItemId& id) const { return static_cast<zemTreeListItem*>(id.GetID()); }
    wxTreeItemId DoInsert(zemTreeListItem* parent, size_t index, const wxString& text, int image, int selImage,
                          wxTreeItemData* data);
    void DeleteItem(zemTreeListItem* item);
    // Items live in blocks of the control: a fill of thousands of rows asks
    // the heap once per block instead of once per row.
    zemTreeListItem* NewItem();
    void FreeItem(zemTreeListItem* item);
    void CalculateSize(zemTreeListItem* item);
    void MeasureVisibleRows();
    void Changed(); // row layout changed
    void Rebuild() const;
    void EnsureLayout() const;
    int Depth(const zemTreeListItem* item) const;
    int ItemX(const zemTreeListItem* item) const; // position of the item's content in the main column
    int ColumnX(int column) const;
    int TotalColumnWidth() const;
    int ButtonAreaWidth() const;
    int RowOf(const zemTreeListItem* item) const;
    bool SendEvent(wxEventType type, zemTreeListItem* item, zemTreeListItem* old = nullptr,
                   const wxPoint& point = wxDefaultPosition);
    void DoSelect(zemTreeListItem* item, zemTreeListItem* last, bool unselectOthers, bool viaUser);
    void SetSelectedSet(const std::vector<zemTreeListItem*>& items);
    void CollectSelected(zemTreeListItem* from, std::vector<zemTreeListItem*>& out) const;
    void LayoutChildren();
    void OnSize(wxSizeEvent& event);
    void RecalculateAll();
    void OnEditorKey(wxKeyEvent& event);
    int HeaderHeight() const;
    void SortRecursive(zemTreeListItem* item);

    zemTreeListMainWindow* m_main = nullptr;
    zemTreeListHeaderWindow* m_header = nullptr;
    std::unique_ptr<zemTreeListRendererCache> m_cache;
    zemTreeListRendererFactory m_titleFactory;
    std::unique_ptr<zemTreeListCellRenderer> m_emptyRenderer;
    std::vector<zemTreeListColumn> m_columns;
    int m_mainColumn = 0;
    static constexpr size_t ITEMS_PER_BLOCK = 256;
    std::vector<std::unique_ptr<unsigned char[]>> m_itemBlocks;
    std::vector<void*> m_freeItems;
    size_t m_liveItems = 0;
    zemTreeListItem* m_root = nullptr;
    zemTreeListItem* m_current = nullptr;
    zemTreeListItem* m_anchor = nullptr;
    wxImageList* m_images = nullptr;
    wxImageList* m_stateImages = nullptr;
    bool m_ownImages = false;
    bool m_ownStateImages = false;
    int m_indent = 20;
    int m_lineHeight = 10;
    bool m_singleBranch = false;
    bool m_measureVisibleOnly = false;
    bool m_measuredAny = false;
    bool m_refreshOnThaw = false;
    bool m_deleting = false;
    // Rows in display order; rebuilt lazily after structural changes.
    mutable std::vector<zemTreeListItem*> m_rows;
    mutable bool m_rowsDirty = true;
    mutable bool m_layoutDirty = true;
    wxTextCtrl* m_editor = nullptr;
    zemTreeListItem* m_editItem = nullptr;
    int m_editColumn = 0;
};

// The scrolled item area. Only the rows in view are painted.
class zemTreeListMainWindow : public wxScrolled<wxWindow>
{
    friend class zemTreeListCtrl;

public:
    explicit zemTreeListMainWindow(zemTreeListCtrl* owner);
    ~zemTreeListMainWindow() override;

    // Paints what is in view now into any device context (client coordinates).
    void Render(wxDC& dc);
    void UpdateVirtualSize();

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void PaintRow(wxDC& dc, zemTreeListItem* item, int y);
    void EndDrag(const wxPoint& point);

    zemTreeListCtrl* m_owner;
    zemTreeListItem* m_dragItem = nullptr;
    wxPoint m_dragStart;
    bool m_dragging = false;
    std::unique_ptr<wxDragImage> m_dragImage;
};

// Column titles; paints through a buffer that it keeps while the window does not grow.
class zemTreeListHeaderWindow : public wxWindow
{
public:
    explicit zemTreeListHeaderWindow(zemTreeListCtrl* owner);

    void Render(wxDC& dc);
    wxSize GetBufferSize() const { return m_buffer.IsOk() ? m_buffer.GetSize() : wxSize(0, 0); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    int SeparatorAt(int x) const;

    zemTreeListCtrl* m_owner;
    wxBitmap m_buffer;
    int m_resizing = -1;
    int m_resizeStartX = 0;
    int m_resizeStartWidth = 0;
};
