/*
 * Implements a tree whose rows have several columns, split into a control that owns the items, a
 * scrolled window that paints rows and takes input, and a header that paints titles and resizes
 * columns. Edits mark the flat row list and the layout dirty through Changed(); Rebuild() and
 * EnsureLayout() bring them up to date before they are read. Rows share one height, so a row's
 * position is its index times the line height. Cached renderers measure and draw the cell texts.
 * User input becomes tree events, and handlers can veto several of the actions behind them.
 */
#include "common/widgets/zemTreeListCtrl.h"

#include <algorithm>
#include <new>

#include <sanitizer/asan_interface.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/renderer.h>
#include <wx/settings.h>

// One node of the tree; a wxTreeItemId holds its bare address. The parent and child pointers do
// not own: DeleteItem() takes a branch down node by node and FreeItem() runs the destructor. For
// the state and the image indexes, -1 means none.
class zemTreeListItem
{
public:
    zemTreeListItem* parent = nullptr;
    std::vector<zemTreeListItem*> children;
    std::vector<wxString> texts;
    // Per kind: the first column's image inline, the other columns' after it;
    // a tree of thousands of single-column rows allocates no image arrays.
    int firstIcons[wxTreeItemIcon_Max] = {-1, -1, -1, -1};
    std::unique_ptr<std::vector<int>[]> moreIcons; // per kind, made on first use
    std::unique_ptr<wxTreeItemData> data;
    wxColour textColour;
    wxColour backColour;
    wxColour lineColour;
    int lineWidth = 1;
    int state = -1;
    // 0 means not measured yet. CalculateSize() adds at least 2 to what it measures, so
    // MeasureVisibleRows() and GetItemHeight() can test for 0.
    int height = 0;
    int width = 0;
    // The index in m_rows given by the last Rebuild() that listed this item. It is not cleared
    // when a branch collapses, so RowOf() checks it against m_rows.
    int row = -1;
    bool bold = false;
    bool expanded = false;
    // Shows an expander on an item that has no children yet, so that a handler of the expanding
    // event can add them when they are first wanted.
    bool hasChildrenFlag = false;
    bool selected = false;
    bool lineAbove = false;
    bool lineBelow = false;
    wxColour belowColour;
    int belowWidth = 1;
    // The references that hold this row, told when it goes.
    zemTreeItemRef* refs = nullptr;

    int Icon(wxTreeItemIcon which, size_t column) const
    {
        if (column == 0)
            return firstIcons[which];
        if (!moreIcons)
            return -1;
        const std::vector<int>& v = moreIcons[which];
        // Column 0 is held inline, so column 1 is at index 0 here. A column past the end has no
        // image.
        return column - 1 < v.size() ? v[column - 1] : -1;
    }
    void SetIcon(wxTreeItemIcon which, size_t column, int image)
    {
        if (column == 0)
        {
            firstIcons[which] = image;
            return;
        }
        if (!moreIcons)
            moreIcons.reset(new std::vector<int>[wxTreeItemIcon_Max]);
        std::vector<int>& v = moreIcons[which];
        // Setting column 3 on an empty vector makes three entries; the ones skipped over get -1,
        // no image.
        if (v.size() < column)
            v.resize(column, -1);
        v[column - 1] = image;
    }
    // The image shown now: the most specific kind that is set.
    int Image(size_t column, bool sel) const
    {
        // A selected and expanded item tries SelectedExpanded, Expanded, Selected and Normal in
        // that order; a kind left at -1 falls through to the next.
        int image = -1;
        if (sel && expanded)
            image = Icon(wxTreeItemIcon_SelectedExpanded, column);
        if (image < 0 && expanded)
            image = Icon(wxTreeItemIcon_Expanded, column);
        if (image < 0 && sel)
            image = Icon(wxTreeItemIcon_Selected, column);
        return image < 0 ? Icon(wxTreeItemIcon_Normal, column) : image;
    }
    bool HasChildren() const { return !children.empty() || hasChildrenFlag; }
};

namespace
{
int HelperAlignment(int columnAlign)
{
    // Right wins when both bits are set. Centre becomes 0x100 | 0x800 = 0x900, one of the two
    // centre values the renderers take.
    if (columnAlign & wxALIGN_RIGHT)
        return wxALIGN_RIGHT;
    if (columnAlign & wxALIGN_CENTRE_HORIZONTAL)
        return wxALIGN_CENTRE_HORIZONTAL | 0x800;
    return 0;
}

const int kButtonSize = 9;

// Depth first, in display order, collapsed branches included.
template <class F> void ForEachItem(zemTreeListItem* from, F&& f)
{
    // An explicit stack instead of recursion, so a deep tree uses no call stack. Children are
    // pushed in reverse so that the first one is popped first. They are read after f returns, so f
    // must not delete the item it gets.
    std::vector<zemTreeListItem*> stack;
    if (from)
        stack.push_back(from);
    while (!stack.empty())
    {
        zemTreeListItem* item = stack.back();
        stack.pop_back();
        f(item);
        stack.insert(stack.end(), item->children.rbegin(), item->children.rend());
    }
}
} // namespace

void zemTreeItemRef::Set(const wxTreeItemId& item)
{
    // Setting the item already held leaves the reference at its place in the item's list.
    if (item.GetID() == m_item)
        return;
    Unlink();
    Link(item);
}

// Puts this reference at the head of the item's list, in constant time. It must be unlinked
// before, as the old item and neighbours are overwritten here without being told.
void zemTreeItemRef::Link(const wxTreeItemId& item)
{
    m_item = static_cast<zemTreeListItem*>(item.GetID());
    if (!m_item)
        return;
    m_prev = nullptr;
    m_next = m_item->refs;
    if (m_next)
        m_next->m_prev = this;
    m_item->refs = this;
}

void zemTreeItemRef::Unlink()
{
    if (!m_item)
        return;
    // Without a previous node this reference is the head, so the item's own pointer has to move on
    // to the next one.
    if (m_prev)
        m_prev->m_next = m_next;
    else
        m_item->refs = m_next;
    if (m_next)
        m_next->m_prev = m_prev;
    m_item = nullptr;
    m_prev = m_next = nullptr;
}

zemTreeListCtrl::zemTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxValidator& validator, const wxString& name)
{
    Create(parent, id, pos, size, style, validator, name);
}

bool zemTreeListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             const wxValidator& validator, const wxString& name)
{
    if (!wxControl::Create(parent, id, pos, size, style, validator, name))
        return false;
    // The factory has to be set before LayoutChildren(), which measures the titles with it through
    // HeaderHeight(). The two windows are still null here, which Refresh() allows for.
    SetRendererFactory(zemGetDefaultTreeListRendererFactory());
    m_header = new zemTreeListHeaderWindow(this);
    m_main = new zemTreeListMainWindow(this);
    Bind(wxEVT_SIZE, &zemTreeListCtrl::OnSize, this);
    LayoutChildren();
    return true;
}

zemTreeListCtrl::~zemTreeListCtrl()
{
    // Set before the items go: DeleteItem() then sends no events and does not move references up
    // to the parent. Image lists are deleted below only when they were handed over by an Assign
    // call.
    m_deleting = true;
    if (m_root)
        DeleteItem(m_root);
    m_root = nullptr;
    m_rows.clear();
    if (m_ownImages)
        delete m_images;
    if (m_ownStateImages)
        delete m_stateImages;
}

// Replaces the cache together with its renderers, so pointers got from GetHtmlHelper() before this
// call are dead. The items are measured again because other renderers may give other sizes.
void zemTreeListCtrl::SetRendererFactory(zemTreeListRendererFactory factory)
{
    m_cache.reset(new zemTreeListRendererCache(factory));
    m_titleFactory = factory;
    m_emptyRenderer = factory();
    RecalculateAll();
}

zemTreeListCellRenderer* zemTreeListCtrl::GetHtmlHelper(const wxString& text, bool bold)
{
    return m_cache->Get(text, bold);
}

// Finds the renderer for one cell. It is borrowed and shared: once the cache is full, a later
// lookup can give it another text, so callers take what they need from it before they look up many
// more.
zemTreeListCellRenderer* zemTreeListCtrl::GetHtmlHelper(const wxTreeItemId& id, int column)
{
    zemTreeListItem* item = ToItem(id);
    wxString text;
    if (item)
    {
        text = GetItemText(id, column);
    }
    // Cells without text share one renderer and so take no place in the bounded cache. A missing
    // item has empty text and ends here too, which is why item can be used below without a check.
    if (text.empty())
        return m_emptyRenderer.get();
    return m_cache->Get(text, item->bold);
}

// ---- columns

int zemTreeListCtrl::AddColumn(const wxString& text, int width, int align, int image, bool shown, bool editable)
{
    InsertColumn((int)m_columns.size(), text, width, align, image, shown, editable);
    return (int)m_columns.size() - 1;
}

void zemTreeListCtrl::InsertColumn(int before, const wxString& text, int width, int align, int image, bool shown,
                                   bool editable)
{
    zemTreeListColumn col;
    col.text = text;
    col.width = width;
    col.align = align;
    col.image = image;
    col.shown = shown;
    col.editable = editable;
    // A position outside the list is clamped: with three columns, -1 inserts at 0 and 9 appends.
    before = std::max(0, std::min(before, (int)m_columns.size()));
    m_columns.insert(m_columns.begin() + before, col);
    LayoutChildren();
    Changed();
}

void zemTreeListCtrl::RemoveColumn(int column)
{
    if (column < 0 || column >= (int)m_columns.size())
        return;
    m_columns.erase(m_columns.begin() + column);
    // Keeps m_mainColumn a usable index when the last column was the main one and is now gone.
    if (m_mainColumn >= (int)m_columns.size())
        m_mainColumn = 0;
    LayoutChildren();
    Changed();
}

// Two negative widths ask for a measurement: -2 fits the title and -1 the widest cell, with 10 as
// the least. Other values are taken as pixels.
void zemTreeListCtrl::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= (int)m_columns.size())
        return;
    if (width == -2)
    {
        std::unique_ptr<zemTreeListCellRenderer> title = m_titleFactory();
        title->SetText(m_columns[column].text);
        width = title->GetBestSize().x;
    }
    else if (width == -1)
    {
        width = 10;
        const int x0 = ColumnX(column);
        Rebuild();
        // A hidden root is not measured, but every one of its children is.
        std::vector<zemTreeListItem*> tops;
        if (m_root && HasFlag(wxTR_HIDE_ROOT))
            tops = m_root->children;
        else if (m_root)
            tops.push_back(m_root);
        for (zemTreeListItem* top : tops)
            ForEachItem(top, [&](zemTreeListItem* item) {
                // The main column also needs room for the indent and the expander, which is
                // ItemX() less the column's left edge. With an indent of 20, depth 2, buttons and
                // a text of 50, that is 60 + 8 + 50 = 118. Collapsed branches are measured too, so
                // opening one later needs no wider column.
                int w = column == m_mainColumn ? ItemX(item) - x0 + 8 : 8;
                zemTreeListCellRenderer* helper = GetHtmlHelper(wxTreeItemId(item), column);
                if (helper != m_emptyRenderer.get())
                {
                    helper->SetColour(item->textColour);
                    // The renderer is shared through the cache, so its kept size is dropped and
                    // the text measured anew.
                    helper->InvalidateSize();
                    w += helper->GetBestSize().x;
                }
                width = std::max(width, w);
            });
    }
    m_columns[column].width = width;
    Changed();
}

int zemTreeListCtrl::GetColumnWidth(int column) const
{
    return column >= 0 && column < (int)m_columns.size() ? m_columns[column].width : 0;
}

void zemTreeListCtrl::SetColumnText(int column, const wxString& text)
{
    if (column >= 0 && column < (int)m_columns.size())
    {
        m_columns[column].text = text;
        // A new title can be taller or lower than the old one, and the header height follows the
        // tallest title.
        LayoutChildren();
    }
}

wxString zemTreeListCtrl::GetColumnText(int column) const
{
    return column >= 0 && column < (int)m_columns.size() ? m_columns[column].text : wxString();
}

void zemTreeListCtrl::SetColumnAlignment(int column, int align)
{
    if (column >= 0 && column < (int)m_columns.size())
    {
        m_columns[column].align = align;
        Refresh();
    }
}

int zemTreeListCtrl::GetColumnAlignment(int column) const
{
    return column >= 0 && column < (int)m_columns.size() ? m_columns[column].align : wxALIGN_LEFT;
}

void zemTreeListCtrl::SetColumnImage(int column, int image)
{
    if (column >= 0 && column < (int)m_columns.size())
    {
        m_columns[column].image = image;
        Refresh();
    }
}

void zemTreeListCtrl::SetColumnShown(int column, bool shown)
{
    if (column >= 0 && column < (int)m_columns.size())
    {
        m_columns[column].shown = shown;
        Changed();
    }
}

bool zemTreeListCtrl::IsColumnShown(int column) const
{
    return column >= 0 && column < (int)m_columns.size() && m_columns[column].shown;
}

void zemTreeListCtrl::SetColumnEditable(int column, bool editable)
{
    if (column >= 0 && column < (int)m_columns.size())
        m_columns[column].editable = editable;
}

bool zemTreeListCtrl::IsColumnEditable(int column) const
{
    return column >= 0 && column < (int)m_columns.size() && m_columns[column].editable;
}

void zemTreeListCtrl::SetMainColumn(int column)
{
    if (column >= 0 && column < (int)m_columns.size())
    {
        m_mainColumn = column;
        // The main column carries the indent and the expander, and its text gives each item's
        // width, so all items have to be measured again.
        RecalculateAll();
    }
}

// Left edge of a column before scrolling. Hidden columns add nothing: with widths 100, 50 (hidden)
// and 80, column 2 starts at 100, and passing the column count gives the total, 180.
int zemTreeListCtrl::ColumnX(int column) const
{
    int x = 0;
    for (int c = 0; c < column && c < (int)m_columns.size(); ++c)
        if (m_columns[c].shown)
            x += m_columns[c].width;
    return x;
}

int zemTreeListCtrl::TotalColumnWidth() const
{
    return ColumnX((int)m_columns.size());
}

// ---- images

void zemTreeListCtrl::SetImageList(wxImageList* images)
{
    // A list handed over by AssignImageList() is deleted when it is replaced; one given to
    // SetImageList() stays with the caller.
    if (m_ownImages)
        delete m_images;
    m_images = images;
    m_ownImages = false;
    RecalculateAll();
}

void zemTreeListCtrl::AssignImageList(wxImageList* images)
{
    SetImageList(images);
    // Raised after the call, because SetImageList() deletes by the old flag and then clears it.
    m_ownImages = true;
}

void zemTreeListCtrl::SetStateImageList(wxImageList* images)
{
    if (m_ownStateImages)
        delete m_stateImages;
    m_stateImages = images;
    m_ownStateImages = false;
    // No item is measured again, as CalculateSize() takes no account of state images.
    Changed();
}

void zemTreeListCtrl::AssignStateImageList(wxImageList* images)
{
    SetStateImageList(images);
    m_ownStateImages = true;
}

void zemTreeListCtrl::SetIndent(int indent)
{
    m_indent = std::max(0, indent);
    Changed();
}

// ---- items

wxTreeItemId zemTreeListCtrl::AddRoot(const wxString& text, int image, int selImage, wxTreeItemData* data)
{
    // The tree takes over data in every case. When the item cannot be made it is deleted here and
    // the id is invalid, so the caller must not use data afterwards. The other insert methods do
    // the same for a missing parent.
    if (m_root)
    {
        delete data;
        return wxTreeItemId();
    }
    return DoInsert(nullptr, 0, text, image, selImage, data);
}

wxTreeItemId zemTreeListCtrl::AppendItem(const wxTreeItemId& parent, const wxString& text, int image, int selImage,
                                         wxTreeItemData* data)
{
    zemTreeListItem* p = ToItem(parent);
    if (!p)
    {
        delete data;
        return wxTreeItemId();
    }
    return DoInsert(p, p->children.size(), text, image, selImage, data);
}

wxTreeItemId zemTreeListCtrl::PrependItem(const wxTreeItemId& parent, const wxString& text, int image, int selImage,
                                          wxTreeItemData* data)
{
    return InsertItem(parent, (size_t)0, text, image, selImage, data);
}

wxTreeItemId zemTreeListCtrl::InsertItem(const wxTreeItemId& parent, const wxTreeItemId& previous, const wxString& text,
                                         int image, int selImage, wxTreeItemData* data)
{
    zemTreeListItem* p = ToItem(parent);
    if (!p)
    {
        delete data;
        return wxTreeItemId();
    }
    auto it = std::find(p->children.begin(), p->children.end(), ToItem(previous));
    // A previous item that is not a child of this parent, or an invalid id, gives index 0, so the
    // new item becomes the first child.
    size_t index = it == p->children.end() ? 0 : (size_t)(it - p->children.begin()) + 1;
    return DoInsert(p, index, text, image, selImage, data);
}

wxTreeItemId zemTreeListCtrl::InsertItem(const wxTreeItemId& parent, size_t before, const wxString& text, int image,
                                         int selImage, wxTreeItemData* data)
{
    zemTreeListItem* p = ToItem(parent);
    if (!p)
    {
        delete data;
        return wxTreeItemId();
    }
    // An index past the end appends.
    return DoInsert(p, std::min(before, p->children.size()), text, image, selImage, data);
}

// Common end of all the insert methods. index must not exceed the number of children, which the
// callers see to; without a parent the item becomes the root. The item is linked into the tree
// before it is measured, as its texts are looked up through its id.
wxTreeItemId zemTreeListCtrl::DoInsert(zemTreeListItem* parent, size_t index, const wxString& text, int image,
                                       int selImage, wxTreeItemData* data)
{
    zemTreeListItem* item = NewItem();
    item->parent = parent;
    // A virtual control asks the owner for texts that were not given.
    if (!(HasFlag(zemTR_VIRTUAL) && text.empty()))
    {
        // A control without columns still keeps one text per item, and min() keeps the main column
        // inside the array.
        item->texts.resize(std::max<size_t>(1, m_columns.size()));
        item->texts[std::min<size_t>(m_mainColumn, item->texts.size() - 1)] = text;
    }
    item->SetIcon(wxTreeItemIcon_Normal, m_mainColumn, image);
    item->SetIcon(wxTreeItemIcon_Selected, m_mainColumn, selImage);
    item->data.reset(data);
    if (data)
        data->SetId(wxTreeItemId(item));
    if (parent)
        parent->children.insert(parent->children.begin() + index, item);
    else
        m_root = item;
    // With m_measureVisibleOnly set, heights stay 0 until a row is painted. The first item is
    // measured even then, which gives the line height a real starting value.
    if (!m_measureVisibleOnly || !m_measuredAny)
        CalculateSize(item);
    Changed();
    return wxTreeItemId(item);
}

// Items are built in place in blocks of ITEMS_PER_BLOCK slots, so thousands of rows take few heap
// allocations. The slot freed last is used first, so an id kept after its item was deleted may
// name a different item later.
zemTreeListItem* zemTreeListCtrl::NewItem()
{
    if (m_freeItems.empty())
    {
        constexpr size_t slot = sizeof(zemTreeListItem);
        static_assert(slot % alignof(zemTreeListItem) == 0, "slots keep the item alignment");
        m_itemBlocks.emplace_back(new unsigned char[slot * ITEMS_PER_BLOCK]);
        unsigned char* block = m_itemBlocks.back().get();
        // Taken from the back: the block's slots are handed out in address order.
        for (size_t i = ITEMS_PER_BLOCK; i-- > 0;)
            m_freeItems.push_back(block + i * slot);
        // Slots are poisoned until they are handed out, so that a stray access shows up under
        // AddressSanitizer; in other builds these macros do nothing. The slot has to be unpoisoned
        // before the constructor writes to it.
        ASAN_POISON_MEMORY_REGION(block, slot * ITEMS_PER_BLOCK);
    }
    void* slot = m_freeItems.back();
    m_freeItems.pop_back();
    ASAN_UNPOISON_MEMORY_REGION(slot, sizeof(zemTreeListItem));
    ++m_liveItems;
    return new (slot) zemTreeListItem;
}

// Ends the item's life and gives back its slot. It does not look at the links to the item, so
// DeleteItem() must have detached it first.
void zemTreeListCtrl::FreeItem(zemTreeListItem* item)
{
    item->~zemTreeListItem();
    // Poisoned while free: a stale item id is still caught by the sanitizer.
    ASAN_POISON_MEMORY_REGION(item, sizeof(zemTreeListItem));
    m_freeItems.push_back(item);
    // With no live item left, no slot is in use and the blocks can go. The free list points into
    // those blocks, so it must be emptied with them.
    if (--m_liveItems == 0)
    {
        // An emptied control gives its blocks back.
        m_freeItems.clear();
        m_itemBlocks.clear();
    }
}

// Takes down a whole branch, children before parents and the last child first. Each call removes
// its item from the parent's list, which is what ends the loops here and in DeleteChildren().
// References, current item, anchor, drag and edit pointers let go of the item before its memory is
// given back.
void zemTreeListCtrl::DeleteItem(zemTreeListItem* item)
{
    // Children go first, each announcing itself while its data still lives.
    while (!item->children.empty())
    {
        zemTreeListItem* child = item->children.back();
        DeleteItem(child);
    }
    // Handlers of a control being destroyed are gone already.
    if (!m_deleting)
        SendEvent(wxEVT_TREE_DELETE_ITEM, item);
    if (item->parent)
    {
        auto& siblings = item->parent->children;
        // The loops delete from the back, where no search is needed. An item deleted from
        // elsewhere costs a pass over its siblings.
        if (!siblings.empty() && siblings.back() == item)
            siblings.pop_back();
        else
            siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    }
    // Its holders let go, or move up to the parent, which goes after it
    // when it goes too.
    while (zemTreeItemRef* ref = item->refs)
    {
        // Unlink() moves item->refs on to the next reference, so the loop ends. It also has to
        // come before Link(), which would overwrite the neighbours.
        ref->Unlink();
        if (ref->m_gone == zemTreeItemRef::Gone::ToAncestor && item->parent && !m_deleting)
            ref->Link(wxTreeItemId(item->parent));
    }
    if (m_current == item)
        m_current = nullptr;
    if (m_anchor == item)
        m_anchor = nullptr;
    if (m_main && m_main->m_dragItem == item)
        m_main->m_dragItem = nullptr;
    // An editor open on this item is cancelled while the item still lives, because EndEdit() sends
    // an event that names it.
    if (m_editItem == item)
        EndEdit(true);
    if (item == m_root)
        m_root = nullptr;
    FreeItem(item);
    // m_rows still holds the freed pointer, so it must be rebuilt before anyone reads it.
    m_rowsDirty = true;
}

void zemTreeListCtrl::Delete(const wxTreeItemId& id)
{
    if (zemTreeListItem* item = ToItem(id))
    {
        DeleteItem(item);
        Changed();
    }
}

void zemTreeListCtrl::DeleteChildren(const wxTreeItemId& id)
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return;
    while (!item->children.empty())
        DeleteItem(item->children.back());
    Changed();
}

void zemTreeListCtrl::DeleteRoot()
{
    if (m_root)
        DeleteItem(m_root);
    Changed();
}

wxTreeItemId zemTreeListCtrl::GetRootItem() const
{
    return wxTreeItemId(m_root);
}

wxTreeItemId zemTreeListCtrl::GetItemParent(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return wxTreeItemId(item ? item->parent : nullptr);
}

wxTreeItemId zemTreeListCtrl::GetFirstChild(const wxTreeItemId& id, wxTreeItemIdValue& cookie) const
{
    // The cookie is the index of the next child stored as a pointer value, so null stands for
    // index 0.
    cookie = nullptr;
    return GetNextChild(id, cookie);
}

wxTreeItemId zemTreeListCtrl::GetNextChild(const wxTreeItemId& id, wxTreeItemIdValue& cookie) const
{
    zemTreeListItem* item = ToItem(id);
    // The walk goes by index, so changing the child list during it shifts what comes next: delete
    // child 0 while the cookie is 1, and the child that moved into place 0 is passed over.
    size_t index = (size_t)(wxUIntPtr)cookie;
    if (!item || index >= item->children.size())
        return wxTreeItemId();
    cookie = (wxTreeItemIdValue)(wxUIntPtr)(index + 1);
    return wxTreeItemId(item->children[index]);
}

wxTreeItemId zemTreeListCtrl::GetLastChild(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return wxTreeItemId(item && !item->children.empty() ? item->children.back() : nullptr);
}

wxTreeItemId zemTreeListCtrl::GetNextSibling(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    if (!item || !item->parent)
        return wxTreeItemId();
    // An item does not know its own index, so each call searches the siblings. Over a long list
    // the cookie walk is much cheaper than going from sibling to sibling.
    auto& s = item->parent->children;
    auto it = std::find(s.begin(), s.end(), item);
    return wxTreeItemId(it != s.end() && it + 1 != s.end() ? *(it + 1) : nullptr);
}

wxTreeItemId zemTreeListCtrl::GetPrevSibling(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    if (!item || !item->parent)
        return wxTreeItemId();
    auto& s = item->parent->children;
    auto it = std::find(s.begin(), s.end(), item);
    return wxTreeItemId(it != s.end() && it != s.begin() ? *(it - 1) : nullptr);
}

// Walks the tree depth first whether or not branches are expanded: the first child, else the next
// sibling, else the next sibling of the nearest ancestor that has one. After the last item the id
// is invalid.
wxTreeItemId zemTreeListCtrl::GetNext(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return wxTreeItemId();
    if (!item->children.empty())
        return wxTreeItemId(item->children.front());
    while (item)
    {
        wxTreeItemId next = GetNextSibling(wxTreeItemId(item));
        if (next.IsOk())
            return next;
        item = item->parent;
    }
    return wxTreeItemId();
}

// Visible means listed in m_rows here and in GetNextVisible(): no collapsed ancestor, but perhaps
// scrolled out of the window. IsVisible() is the one that looks at the window.
wxTreeItemId zemTreeListCtrl::GetFirstVisibleItem() const
{
    Rebuild();
    return wxTreeItemId(m_rows.empty() ? nullptr : m_rows.front());
}

wxTreeItemId zemTreeListCtrl::GetNextVisible(const wxTreeItemId& id) const
{
    Rebuild();
    zemTreeListItem* item = ToItem(id);
    if (!item || item->row < 0 || item->row + 1 >= (int)m_rows.size())
        return wxTreeItemId();
    return wxTreeItemId(m_rows[item->row + 1]);
}

// The item itself is not counted, so GetCount() adds one for the root, even when the root is
// hidden.
size_t zemTreeListCtrl::GetChildrenCount(const wxTreeItemId& id, bool recursively) const
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return 0;
    size_t n = item->children.size();
    if (recursively)
        for (zemTreeListItem* child : item->children)
            n += GetChildrenCount(wxTreeItemId(child), true);
    return n;
}

size_t zemTreeListCtrl::GetCount() const
{
    return m_root ? GetChildrenCount(wxTreeItemId(m_root), true) + 1 : 0;
}

bool zemTreeListCtrl::HasChildren(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return item && item->HasChildren();
}

void zemTreeListCtrl::SetItemHasChildren(const wxTreeItemId& id, bool has)
{
    if (zemTreeListItem* item = ToItem(id))
    {
        item->hasChildrenFlag = has;
        Refresh();
    }
}

void zemTreeListCtrl::SetItemText(const wxTreeItemId& id, int column, const wxString& text)
{
    zemTreeListItem* item = ToItem(id);
    if (!item || column < 0)
        return;
    // Items of a virtual control can start with no texts at all, so the array grows when one is
    // set.
    if ((int)item->texts.size() <= column)
        item->texts.resize(std::max<size_t>(column + 1, m_columns.size()));
    item->texts[column] = text;
    // Only this row is measured. If it is taller than the others, CalculateSize() raises the line
    // height and marks the layout dirty, which the next paint picks up.
    CalculateSize(item);
    Refresh();
}

wxString zemTreeListCtrl::GetItemText(const wxTreeItemId& id, int column) const
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return wxString();
    // A virtual row keeps texts only for the columns set on it; the others
    // come from the data.
    if (column >= 0 && column < (int)item->texts.size() && !item->texts[column].empty())
        return item->texts[column];
    // A stored empty text counts as not given, so in a virtual control such a cell shows what
    // OnGetItemText() returns.
    return HasFlag(zemTR_VIRTUAL) ? OnGetItemText(item->data.get(), column) : wxString();
}

void zemTreeListCtrl::SetItemBold(const wxTreeItemId& id, bool bold)
{
    if (zemTreeListItem* item = ToItem(id))
    {
        item->bold = bold;
        CalculateSize(item);
        Refresh();
    }
}

bool zemTreeListCtrl::IsBold(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return item && item->bold;
}

void zemTreeListCtrl::SetItemTextColour(const wxTreeItemId& id, const wxColour& colour)
{
    if (zemTreeListItem* item = ToItem(id))
    {
        item->textColour = colour;
        Refresh();
    }
}

wxColour zemTreeListCtrl::GetItemTextColour(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return item ? item->textColour : wxColour();
}

void zemTreeListCtrl::SetItemBackgroundColour(const wxTreeItemId& id, const wxColour& colour)
{
    if (zemTreeListItem* item = ToItem(id))
    {
        item->backColour = colour;
        Refresh();
    }
}

wxColour zemTreeListCtrl::GetItemBackgroundColour(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return item ? item->backColour : wxColour();
}

void zemTreeListCtrl::SetItemImage(const wxTreeItemId& id, int column, int image, wxTreeItemIcon which)
{
    zemTreeListItem* item = ToItem(id);
    if (!item || column < 0)
        return;
    if (which < 0 || which >= wxTreeItemIcon_Max)
        return;
    item->SetIcon(which, column, image);
    CalculateSize(item);
    Refresh();
}

int zemTreeListCtrl::GetItemImage(const wxTreeItemId& id, int column, wxTreeItemIcon which) const
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return -1;
    // A negative column means the main column here, whereas SetItemImage() ignores it.
    if (column < 0)
        column = m_mainColumn;
    if (which < 0 || which >= wxTreeItemIcon_Max)
        return -1;
    return item->Icon(which, column);
}

void zemTreeListCtrl::SetItemState(const wxTreeItemId& id, int state)
{
    if (zemTreeListItem* item = ToItem(id))
    {
        item->state = state;
        Refresh();
    }
}

int zemTreeListCtrl::GetItemState(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return item ? item->state : -1;
}

void zemTreeListCtrl::SetItemData(const wxTreeItemId& id, wxTreeItemData* data)
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
    {
        delete data;
        return;
    }
    // Deletes the data held before, so pointers to it end here. New data learns its item id below,
    // as it does on insertion.
    item->data.reset(data);
    if (data)
        data->SetId(id);
}

wxTreeItemData* zemTreeListCtrl::GetItemData(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return item ? item->data.get() : nullptr;
}

void zemTreeListCtrl::SetItemLineAbove(const wxTreeItemId& id, bool on, const wxColour& colour, int width)
{
    if (zemTreeListItem* item = ToItem(id))
    {
        item->lineAbove = on;
        item->lineColour = colour;
        item->lineWidth = width;
        Refresh();
    }
}

void zemTreeListCtrl::SetItemLineBelow(const wxTreeItemId& id, bool on, const wxColour& colour, int width)
{
    if (zemTreeListItem* item = ToItem(id))
    {
        item->lineBelow = on;
        item->belowColour = colour;
        item->belowWidth = width;
        Refresh();
    }
}

// Either output pointer may be null. For a valid item the colour and width are written even when
// the line is off; for an invalid one they stay untouched. GetItemLineAbove() works the same way.
bool zemTreeListCtrl::GetItemLineBelow(const wxTreeItemId& id, wxColour* colour, int* width) const
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return false;
    if (colour)
        *colour = item->belowColour;
    if (width)
        *width = item->belowWidth;
    return item->lineBelow;
}

bool zemTreeListCtrl::GetItemLineAbove(const wxTreeItemId& id, wxColour* colour, int* width) const
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return false;
    if (colour)
        *colour = item->lineColour;
    if (width)
        *width = item->lineWidth;
    return item->lineAbove;
}

// Makes the column as wide as the wider of content and title by setting both in turn. Content 120
// and title 80: the second call leaves 80, which is below 120, so 120 is set again.
void zemTreeListCtrl::FitColumnWidth(int column)
{
    if (column < 0 || column >= (int)m_columns.size())
        return;
    SetColumnWidth(column, -1);
    const int content = m_columns[column].width;
    SetColumnWidth(column, -2);
    if (m_columns[column].width < content)
        SetColumnWidth(column, content);
}

int zemTreeListCtrl::GetItemHeight(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    // Height 0 marks an item that insertion left unmeasured. Measuring it here can raise the
    // common line height as well.
    if (item && item->height == 0)
        const_cast<zemTreeListCtrl*>(this)->CalculateSize(item);
    return item ? item->height : 0;
}

// Counts the ancestors, leaving out a hidden root: a child of a hidden root has depth 0, a child
// of a shown root has depth 1.
int zemTreeListCtrl::Depth(const zemTreeListItem* item) const
{
    int depth = 0;
    for (const zemTreeListItem* p = item->parent; p; p = p->parent)
        if (p != m_root || !HasFlag(wxTR_HIDE_ROOT))
            ++depth;
    return depth;
}

// One indent step is kept free left of the content for the expander, also when only lines at the
// root are asked for.
int zemTreeListCtrl::ButtonAreaWidth() const
{
    return HasFlag(wxTR_HAS_BUTTONS) || HasFlag(wxTR_LINES_AT_ROOT) ? m_indent : 0;
}

// Where an item's content starts in the main column, before scrolling; state and item images come
// after this point. With the column at 0, an indent of 20, depth 2 and buttons, that is 0 + 40 +
// 20 = 60.
int zemTreeListCtrl::ItemX(const zemTreeListItem* item) const
{
    return ColumnX(m_mainColumn) + m_indent * Depth(item) + ButtonAreaWidth();
}

int zemTreeListCtrl::GetItemWidth(const wxTreeItemId& id, int column)
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return 0;
    // For the main column the parts below are added. A text of 50 at depth 1 with buttons, an
    // indent of 20 and no image gives 50 + 8 + 2 + 14 + 20 = 94.
    int w = GetHtmlHelper(id, column)->GetBestSize().x + 8;
    if (column == m_mainColumn)
    {
        w += 2;
        if (HasFlag(wxTR_LINES_AT_ROOT))
            w += 5;
        if (HasFlag(wxTR_HAS_BUTTONS))
            w += kButtonSize + 5;
        if (m_images && item->Image(column, false) >= 0)
            w += m_images->GetSize().x;
        w += m_indent * Depth(item);
    }
    return w;
}

// Lays each text out at its column's width, so a wrapped text can be higher than the best height
// CalculateSize() goes by. Only stored texts count: an item without any gives 0, for which
// EditLabel() uses the line height instead.
int zemTreeListCtrl::GetMaxCellHeight(const wxTreeItemId& id)
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return 0;
    int h = 0;
    const int n = std::min((int)m_columns.size(), (int)item->texts.size());
    for (int c = 0; c < n; ++c)
        h = std::max(h, GetHtmlHelper(id, c)->Layout(m_columns[c].width));
    return h;
}

// Measures one row. The tallest of its texts and the image list's height, plus padding, is the
// row's height. As all rows are drawn equally high, a taller row raises m_lineHeight for the whole
// control, and nothing here lowers it again.
void zemTreeListCtrl::CalculateSize(zemTreeListItem* item)
{
    const wxTreeItemId id(item);
    zemTreeListCellRenderer* mainHelper = GetHtmlHelper(id, m_mainColumn);
    // Copied before the other columns are looked up, since a full cache may give this renderer
    // another text.
    const wxSize mainBest = mainHelper->GetBestSize();
    int textHeight = mainBest.y;
    if (m_columns.size() > 1)
        for (int c = 0; c < (int)m_columns.size(); ++c)
            if (c != m_mainColumn)
                textHeight = std::max(textHeight, GetHtmlHelper(id, c)->GetBestSize().y);
    int h = textHeight;
    int imageWidth = 0;
    if (m_images && m_images->GetImageCount() > 0)
    {
        h = std::max(h, m_images->GetSize().y);
        if (item->Image(m_mainColumn, false) >= 0)
            imageWidth = m_images->GetSize().x;
    }
    // The padding is 2 pixels, or a tenth from 30 up: 20 gives 22, 30 gives 33 and 45 gives 49.
    h = h >= 30 ? h + h / 10 : h + 2;
    item->height = h;
    m_measuredAny = true;
    if (h > m_lineHeight)
    {
        m_lineHeight = h;
        // The order of the rows stays as it was, but the scroll unit and the virtual height depend
        // on the line height.
        m_layoutDirty = true;
    }
    item->width = imageWidth + mainBest.x + 2;
}

// Measures the rows now in the window that insertion left at height 0. It does nothing when items
// are measured as they are inserted.
void zemTreeListCtrl::MeasureVisibleRows()
{
    if (!m_measureVisibleOnly || !m_main)
        return;
    // A taller row shows fewer rows: measure again until the line height holds.
    for (int pass = 0; pass < 4; ++pass)
    {
        Rebuild();
        const int line = std::max(1, m_lineHeight);
        const int top = m_main->CalcUnscrolledPosition(wxPoint(0, 0)).y;
        const int first = std::max(0, top / line);
        const int last = std::min((int)m_rows.size() - 1, (top + m_main->GetClientSize().y) / line);
        for (int r = first; r <= last; ++r)
            if (m_rows[r]->height == 0)
                CalculateSize(m_rows[r]);
        // If no row raised the line height, the range just measured was the right one. Otherwise
        // the new scroll unit can move the top of the window, so the layout is updated and the
        // range worked out again, four times at most.
        if (m_lineHeight == line)
            return;
        EnsureLayout();
    }
}

// Measures every item, those in collapsed branches included, even when m_measureVisibleOnly is
// set, so the cost grows with the whole tree.
void zemTreeListCtrl::RecalculateAll()
{
    ForEachItem(m_root, [this](zemTreeListItem* item) { CalculateSize(item); });
    Changed();
}

// Only sets flags and asks for a repaint, so it can be called after each of thousands of inserts:
// one Rebuild() later takes them all in.
void zemTreeListCtrl::Changed()
{
    // Rows and scroll range are brought up to date when next needed; a
    // frozen control repaints once, when it thaws.
    m_rowsDirty = true;
    m_layoutDirty = true;
    if (IsFrozen())
        m_refreshOnThaw = true;
    else
        Refresh();
}

void zemTreeListCtrl::EnsureLayout() const
{
    if (m_layoutDirty && m_main)
    {
        // Cleared before the call, so that anything in it that comes back here returns at once
        // instead of going round again.
        m_layoutDirty = false;
        m_main->UpdateVirtualSize();
    }
}

// Flattens the shown items into m_rows in display order, leaving out what lies under a collapsed
// item. A hidden root is no row, and its children are listed whether it is expanded or not.
// References into m_rows see the new content, but iterators and copied indexes are out of date
// afterwards.
void zemTreeListCtrl::Rebuild() const
{
    if (!m_rowsDirty)
        return;
    m_rowsDirty = false;
    m_rows.clear();
    if (!m_root)
        return;
    std::vector<zemTreeListItem*> stack;
    if (HasFlag(wxTR_HIDE_ROOT))
        stack.assign(m_root->children.rbegin(), m_root->children.rend());
    else
        stack.push_back(m_root);
    while (!stack.empty())
    {
        zemTreeListItem* item = stack.back();
        stack.pop_back();
        item->row = (int)m_rows.size();
        m_rows.push_back(item);
        if (item->expanded)
            stack.insert(stack.end(), item->children.rbegin(), item->children.rend());
    }
}

// The row number can be left over from before a branch collapsed, so the slot must also point back
// at the item. An item that kept row 5 gets -1 once m_rows[5] is another item.
int zemTreeListCtrl::RowOf(const zemTreeListItem* item) const
{
    Rebuild();
    if (!item || item->row < 0 || item->row >= (int)m_rows.size() || m_rows[item->row] != item)
        return -1;
    return item->row;
}

// ---- expansion

void zemTreeListCtrl::Expand(const wxTreeItemId& id)
{
    zemTreeListItem* item = ToItem(id);
    if (!item || item->expanded || !item->HasChildren())
        return;
    // Sent before the flag is set, so a handler can veto or fill in the children. The item is used
    // again afterwards, so the handler must not delete it.
    if (!SendEvent(wxEVT_TREE_ITEM_EXPANDING, item))
        return;
    item->expanded = true;
    Changed();
    SendEvent(wxEVT_TREE_ITEM_EXPANDED, item);
}

void zemTreeListCtrl::ExpandAll(const wxTreeItemId& id)
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return;
    Expand(id);
    // The children are read after Expand(), so those added by a handler are expanded too. They are
    // visited even when the expansion itself was vetoed. The list must not change while the loop
    // runs.
    for (zemTreeListItem* child : item->children)
        ExpandAll(wxTreeItemId(child));
}

// The selection and the current item stay as they are, even when they lie inside the branch that
// closes.
void zemTreeListCtrl::Collapse(const wxTreeItemId& id)
{
    zemTreeListItem* item = ToItem(id);
    if (!item || !item->expanded)
        return;
    if (!SendEvent(wxEVT_TREE_ITEM_COLLAPSING, item))
        return;
    item->expanded = false;
    Changed();
    SendEvent(wxEVT_TREE_ITEM_COLLAPSED, item);
}

void zemTreeListCtrl::CollapseAndReset(const wxTreeItemId& id)
{
    Collapse(id);
    DeleteChildren(id);
}

void zemTreeListCtrl::Toggle(const wxTreeItemId& id)
{
    if (IsExpanded(id))
        Collapse(id);
    else
        Expand(id);
}

bool zemTreeListCtrl::IsExpanded(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return item && item->expanded;
}

void zemTreeListCtrl::EnsureVisible(const wxTreeItemId& id)
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return;
    for (zemTreeListItem* p = item->parent; p; p = p->parent)
        if (!p->expanded && (p != m_root || !HasFlag(wxTR_HIDE_ROOT)))
        {
            // The flag is set directly, so opening the ancestors sends no expanding or expanded
            // events.
            p->expanded = true;
            m_rowsDirty = true;
        }
    Changed();
    ScrollTo(id);
}

// One vertical scroll unit is one row, so view positions are row numbers. A row above the window
// goes to its top and one below goes to its bottom: with 10 rows visible, row 25 scrolls to 16,
// which shows 16 to 25. The -1 leaves the horizontal position alone.
void zemTreeListCtrl::ScrollTo(const wxTreeItemId& id)
{
    EnsureLayout();
    const int row = RowOf(ToItem(id));
    if (row < 0 || !m_main)
        return;
    int vx = 0, vy = 0;
    m_main->GetViewStart(&vx, &vy);
    const int visibleRows = std::max(1, m_main->GetClientSize().y / m_lineHeight);
    if (row < vy)
        m_main->Scroll(-1, row);
    else if (row >= vy + visibleRows)
        m_main->Scroll(-1, row - visibleRows + 1);
}

bool zemTreeListCtrl::IsVisible(const wxTreeItemId& id) const
{
    EnsureLayout();
    const int row = RowOf(ToItem(id));
    if (row < 0 || !m_main)
        return false;
    int vx = 0, vy = 0;
    m_main->GetViewStart(&vx, &vy);
    // Rounds up, so a last row that is cut off still counts: a window of 105 with rows of 20 gives
    // 124 / 20 = 6. ScrollTo() rounds down to 5, so that the row it moves to is shown whole.
    return row >= vy && row < vy + (m_main->GetClientSize().y + m_lineHeight - 1) / m_lineHeight;
}

// ---- selection

void zemTreeListCtrl::CollectSelected(zemTreeListItem* from, std::vector<zemTreeListItem*>& out) const
{
    ForEachItem(from, [&out](zemTreeListItem* item) {
        if (item->selected)
            out.push_back(item);
    });
}

// Clears the flag in the whole tree, collapsed branches included, then sets it for the given
// items. An empty list unselects everything. No events are sent.
void zemTreeListCtrl::SetSelectedSet(const std::vector<zemTreeListItem*>& items)
{
    ForEachItem(m_root, [](zemTreeListItem* item) { item->selected = false; });
    for (zemTreeListItem* item : items)
        item->selected = true;
}

void zemTreeListCtrl::SelectItem(const wxTreeItemId& id, const wxTreeItemId& last, bool unselectOthers)
{
    DoSelect(ToItem(id), ToItem(last), unselectOthers, false);
}

// The path shared by SelectItem(), the mouse and the keys. The changing event can stop it before
// anything is touched; then flags, current item and anchor are set, and the changed event can
// still undo the selection. Giving last asks for a range from it to item, which only a
// wxTR_MULTIPLE control honours.
void zemTreeListCtrl::DoSelect(zemTreeListItem* item, zemTreeListItem* last, bool unselectOthers, bool)
{
    if (!item)
        return;
    const bool multiple = HasFlag(wxTR_MULTIPLE);
    std::vector<zemTreeListItem*> old;
    // Kept so that a vetoed change can be undone. These are bare pointers used after the events,
    // so handlers must not delete the items.
    CollectSelected(m_root, old);
    zemTreeListItem* oldCurrent = m_current;
    if (!SendEvent(wxEVT_TREE_SEL_CHANGING, item, oldCurrent))
        return;

    if (!multiple || unselectOthers)
        SetSelectedSet({});
    // A range needs both ends in m_rows. When one of them is inside a collapsed branch, only the
    // item itself is selected.
    if (multiple && last && RowOf(last) >= 0 && RowOf(item) >= 0)
    {
        int a = RowOf(last), b = RowOf(item);
        if (a > b)
            std::swap(a, b);
        for (int r = a; r <= b; ++r)
            m_rows[r]->selected = true;
    }
    else
    {
        if (multiple && !unselectOthers && m_singleBranch)
        {
            // Keeps an extended selection within one branch. Adding a leaf keeps the selected
            // leaves under the same parent and drops all others. Adding an item with children
            // keeps only the leaves directly under it.
            zemTreeListItem* branch = item->HasChildren() ? item : item->parent;
            for (zemTreeListItem* s : old)
            {
                bool keep = s->HasChildren() ? s == item : s->parent == branch;
                if (!keep)
                    s->selected = false;
            }
        }
        item->selected = true;
    }
    m_current = item;
    // A range leaves the anchor where it was, so the next Shift selection starts from the same
    // item again.
    if (!last)
        m_anchor = item;
    Refresh();
    if (!SendEvent(wxEVT_TREE_SEL_CHANGED, item, oldCurrent))
    {
        // A vetoed change puts the old selection back.
        SetSelectedSet(old);
        m_current = oldCurrent;
        Refresh();
    }
}

// Includes items in collapsed branches but not a hidden root, which the user could not unselect.
// No events are sent, nor by UnselectAll().
void zemTreeListCtrl::SelectAll()
{
    if (!HasFlag(wxTR_MULTIPLE))
        return;
    ForEachItem(m_root, [this](zemTreeListItem* item) { item->selected = item != m_root || !HasFlag(wxTR_HIDE_ROOT); });
    Refresh();
}

void zemTreeListCtrl::UnselectAll()
{
    SetSelectedSet({});
    Refresh();
}

bool zemTreeListCtrl::IsSelected(const wxTreeItemId& id) const
{
    zemTreeListItem* item = ToItem(id);
    return item && item->selected;
}

wxTreeItemId zemTreeListCtrl::GetSelection() const
{
    // The current item can have been unselected with a Ctrl click; the first selected item in
    // display order is returned then.
    if (m_current && m_current->selected)
        return wxTreeItemId(m_current);
    std::vector<zemTreeListItem*> sel;
    CollectSelected(m_root, sel);
    return wxTreeItemId(sel.empty() ? nullptr : sel.front());
}

size_t zemTreeListCtrl::GetSelections(wxArrayTreeItemIds& items) const
{
    items.clear();
    std::vector<zemTreeListItem*> sel;
    CollectSelected(m_root, sel);
    for (zemTreeListItem* item : sel)
        items.push_back(wxTreeItemId(item));
    return items.size();
}

// ---- events

bool zemTreeListCtrl::SendEvent(wxEventType type, zemTreeListItem* item, zemTreeListItem* old, const wxPoint& point)
{
    wxTreeEvent event(type, GetId());
    event.SetEventObject(this);
    event.SetItem(wxTreeItemId(item));
    event.SetOldItem(wxTreeItemId(old));
    event.SetPoint(point);
    // The label comes from the stored texts, so it stays empty for a virtual item that has none.
    if (item && !item->texts.empty())
        event.SetLabel(item->texts[std::min<size_t>(m_mainColumn, item->texts.size() - 1)]);
    GetEventHandler()->ProcessEvent(event);
    return event.IsAllowed();
}

// ---- hit test

wxTreeItemId zemTreeListCtrl::HitTest(const wxPoint& point) const
{
    int flags = 0, column = 0;
    return HitTest(point, flags, column);
}

wxTreeItemId zemTreeListCtrl::HitTest(const wxPoint& point, int& flags) const
{
    int column = 0;
    return HitTest(point, flags, column);
}

// Takes a point in the control's coordinates. The row follows from the height and the column from
// the widths; within the main column the parts are tested from left to right in the order
// PaintRow() draws them. column is -1 when the point is on no row or right of the last column.
wxTreeItemId zemTreeListCtrl::HitTest(const wxPoint& point, int& flags, int& column) const
{
    EnsureLayout();
    flags = 0;
    column = -1;
    if (!m_main)
        return wxTreeItemId();
    // Takes off the position of the main window below the header, then adds the scroll offset, so
    // p can be compared with row and column positions.
    const wxPoint p = m_main->CalcUnscrolledPosition(point - m_main->GetPosition());
    if (point.y < m_main->GetPosition().y)
    {
        flags = wxTREE_HITTEST_ABOVE;
        return wxTreeItemId();
    }
    Rebuild();
    // Rows are equally high, so a division finds the row: with a line height of 20, y = 45 is in
    // row 2.
    const int row = p.y / m_lineHeight;
    if (p.y < 0 || row >= (int)m_rows.size())
    {
        flags = wxTREE_HITTEST_BELOW | wxTREE_HITTEST_NOWHERE;
        return wxTreeItemId();
    }
    zemTreeListItem* item = m_rows[row];
    const wxTreeItemId id(item);
    for (int c = 0, x = 0; c < (int)m_columns.size(); ++c)
    {
        if (!m_columns[c].shown)
            continue;
        const bool span = HasFlag(zemTR_SPAN_COLUMN);
        // With zemTR_SPAN_COLUMN the first shown column fills the row, as it does when painted, so
        // it matches at any x.
        if (span || (p.x >= x && p.x < x + m_columns[c].width))
        {
            column = c;
            break;
        }
        x += m_columns[c].width;
    }
    if (column != m_mainColumn)
    {
        // Outside the main column there are no indent, expander or state image to tell apart.
        flags = column < 0 ? wxTREE_HITTEST_ONITEMRIGHT : wxTREE_HITTEST_ONITEMLABEL;
        return id;
    }
    const int itemX = ItemX(item);
    // The expander is centred half an indent left of the content. With a button of 9 pixels, 9 / 2
    // + 1 = 5 pixels on either side of the centre count as a hit.
    const int buttonCentre = itemX - m_indent / 2;
    if (HasFlag(wxTR_HAS_BUTTONS) && item->HasChildren() && ButtonAreaWidth() > 0 &&
        std::abs(p.x - buttonCentre) <= kButtonSize / 2 + 1)
    {
        flags = wxTREE_HITTEST_ONITEMBUTTON;
        return id;
    }
    if (p.x < itemX)
    {
        flags = wxTREE_HITTEST_ONITEMINDENT;
        return id;
    }
    int x = itemX;
    // The state image comes before the item image, and each takes its own width and 2 pixels more.
    if (m_stateImages && item->state >= 0)
    {
        const int w = m_stateImages->GetSize().x + 2;
        if (p.x < x + w)
        {
            flags = wxTREE_HITTEST_ONITEMSTATEICON;
            return id;
        }
        x += w;
    }
    if (m_images && item->Image(m_mainColumn, item->selected) >= 0)
    {
        const int w = m_images->GetSize().x + 2;
        if (p.x < x + w)
        {
            flags = wxTREE_HITTEST_ONITEMICON;
            return id;
        }
        x += w;
    }
    // The cast is needed because a lookup can change the cache. Four pixels after the text still
    // count as the label.
    const int textWidth = const_cast<zemTreeListCtrl*>(this)->GetHtmlHelper(id, m_mainColumn)->GetBestSize().x;
    flags = p.x < x + textWidth + 4 ? wxTREE_HITTEST_ONITEMLABEL : wxTREE_HITTEST_ONITEMRIGHT;
    return id;
}

// Gives the row in the control's coordinates. It fails for an item in a collapsed branch, but a
// row that is merely scrolled away gets a rectangle outside the window.
bool zemTreeListCtrl::GetBoundingRect(const wxTreeItemId& id, wxRect& rect) const
{
    EnsureLayout();
    const int row = RowOf(ToItem(id));
    if (row < 0 || !m_main)
        return false;
    const wxPoint p = m_main->CalcScrolledPosition(wxPoint(0, row * m_lineHeight)) + m_main->GetPosition();
    rect = wxRect(p.x, p.y, HasFlag(zemTR_SPAN_COLUMN) ? m_main->GetVirtualSize().x : TotalColumnWidth(), m_lineHeight);
    return true;
}

// ---- editing

void zemTreeListCtrl::EditLabel(const wxTreeItemId& id, int column)
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return;
    if (column < 0)
        column = m_mainColumn;
    if (column >= (int)m_columns.size())
        return;
    // An editor still open is cancelled before the new edit is announced, so there is one at most.
    EndEdit(true);
    wxTreeEvent event(wxEVT_TREE_BEGIN_LABEL_EDIT, GetId());
    event.SetEventObject(this);
    event.SetItem(id);
    event.SetInt(column);
    event.SetLabel(GetItemText(id, column));
    GetEventHandler()->ProcessEvent(event);
    if (!event.IsAllowed())
        return;
    // The row has to be opened and scrolled into view first, as the editor's position is worked
    // out from where it is now.
    EnsureVisible(id);
    wxRect rect;
    if (!GetBoundingRect(id, rect))
        return;
    // In the main column the editor starts at the item's content and not at the column edge, so
    // the indent stays in view.
    int x = ColumnX(column) + (column == m_mainColumn ? ItemX(item) - ColumnX(column) : 0);
    x = m_main->CalcScrolledPosition(wxPoint(x, 0)).x;
    const int right = m_main->CalcScrolledPosition(wxPoint(ColumnX(column) + m_columns[column].width, 0)).x;
    int h = GetMaxCellHeight(id);
    if (h <= 0)
        h = m_lineHeight;
    m_editItem = item;
    m_editColumn = column;
    m_editor = new wxTextCtrl(m_main, wxID_ANY, GetItemText(id, column), wxPoint(x, rect.y - m_main->GetPosition().y),
                              wxSize(std::max(20, right - x), h + 4), wxTE_PROCESS_ENTER);
    m_editor->Bind(wxEVT_KEY_DOWN, &zemTreeListCtrl::OnEditorKey, this);
    // EndEdit() destroys the text control, which must not happen while one of its own events is
    // being handled, so the call is put off. Enter and the loss of focus can both queue a call;
    // EndEdit() returns at once when m_editor is null.
    m_editor->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { CallAfter([this] { EndEdit(false); }); });
    m_editor->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        CallAfter([this] { EndEdit(false); });
    });
    m_editor->SetFocus();
    m_editor->SelectAll();
}

// Ends the edit at once instead of waiting for the focus to move. True means an editor was open,
// not that its text was accepted.
bool zemTreeListCtrl::CommitOpenEditor()
{
    if (!m_editor)
        return false;
    EndEdit(false);
    return true;
}

void zemTreeListCtrl::OnEditorKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        CallAfter([this] { EndEdit(true); });
    else
        event.Skip();
}

// Closes the editor and announces the result. The end event goes out for a cancelled edit too,
// marked as such; the text is stored only when the edit was not cancelled and no handler vetoed
// it.
void zemTreeListCtrl::EndEdit(bool cancelled)
{
    if (!m_editor)
        return;
    wxTextCtrl* editor = m_editor;
    zemTreeListItem* item = m_editItem;
    // Cleared before the editor is hidden and destroyed, since that can move the focus and
    // handlers may call back here; such a call then finds nothing to end.
    m_editor = nullptr;
    m_editItem = nullptr;
    const wxString text = editor->GetValue();
    editor->Hide();
    editor->Destroy();
    if (!item)
        return;
    wxTreeEvent event(wxEVT_TREE_END_LABEL_EDIT, GetId());
    event.SetEventObject(this);
    event.SetItem(wxTreeItemId(item));
    event.SetInt(m_editColumn);
    event.SetLabel(text);
    event.SetEditCanceled(cancelled);
    GetEventHandler()->ProcessEvent(event);
    if (!cancelled && event.IsAllowed())
        SetItemText(wxTreeItemId(item), m_editColumn, text);
    if (m_main)
        m_main->SetFocus();
}

// ---- sorting and overridables

void zemTreeListCtrl::SortChildren(const wxTreeItemId& id)
{
    zemTreeListItem* item = ToItem(id);
    if (!item)
        return;
    // Items that compare equal keep their order. An override of OnCompareItems() must order items
    // consistently, as the sort relies on it. Only direct children are sorted.
    std::stable_sort(item->children.begin(), item->children.end(), [this](zemTreeListItem* a, zemTreeListItem* b) {
        return OnCompareItems(wxTreeItemId(a), wxTreeItemId(b)) < 0;
    });
    Changed();
}

int zemTreeListCtrl::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b)
{
    // Cmp() is case sensitive and compares the text as stored, markup included.
    return GetItemText(a).Cmp(GetItemText(b));
}

// Overridden for zemTR_VIRTUAL controls. It gets the item's data, which is null when the item was
// added without any.
wxString zemTreeListCtrl::OnGetItemText(wxTreeItemData*, int) const
{
    return wxString();
}

// The main window takes ownership of the image an override returns. With null the drag goes on
// without a picture.
wxDragImage* zemTreeListCtrl::CreateDragImage(wxTreeEvent&)
{
    return nullptr;
}

// ---- window plumbing

wxWindow* zemTreeListCtrl::GetHeaderWindow() const
{
    return m_header;
}

wxSize zemTreeListCtrl::GetHeaderBufferSize() const
{
    return m_header ? m_header->GetBufferSize() : wxSize(0, 0);
}

// The tallest title or a line of the control's own font, plus 6; 0 makes LayoutChildren() hide the
// header. Titles are measured by renderers made for the purpose, not by those of the cell cache.
int zemTreeListCtrl::HeaderHeight() const
{
    if (HasFlag(zemTR_HIDE_HEADER))
        return 0;
    int h = GetCharHeight() + 6;
    for (const zemTreeListColumn& col : m_columns)
    {
        std::unique_ptr<zemTreeListCellRenderer> title = m_titleFactory();
        title->SetText(col.text);
        h = std::max(h, title->GetBestSize().y + 6);
    }
    return h;
}

void zemTreeListCtrl::LayoutChildren()
{
    if (!m_main || !m_header)
        return;
    const wxSize size = GetClientSize();
    const int hh = HeaderHeight();
    m_header->SetSize(0, 0, size.x, hh);
    m_header->Show(hh > 0);
    m_main->SetSize(0, hh, size.x, std::max(0, size.y - hh));
    // Needed after a resize as well, because with zemTR_SPAN_COLUMN the virtual width is the
    // window's client width.
    m_main->UpdateVirtualSize();
}

void zemTreeListCtrl::OnSize(wxSizeEvent& event)
{
    LayoutChildren();
    event.Skip();
}

wxSize zemTreeListCtrl::DoGetBestSize() const
{
    return wxSize(std::max(100, TotalColumnWidth()), 150);
}

bool zemTreeListCtrl::SetFont(const wxFont& font)
{
    if (!wxControl::SetFont(font))
        return false;
    // The two windows draw with their own font, so the new one has to be passed on.
    if (m_header)
        m_header->SetFont(font);
    if (m_main)
        m_main->SetFont(font);
    RecalculateAll();
    return true;
}

void zemTreeListCtrl::SetFocus()
{
    // Keys are handled by the main window, so the focus has to end up there.
    if (m_main)
        m_main->SetFocus();
    else
        wxControl::SetFocus();
}

void zemTreeListCtrl::DoThaw()
{
    wxControl::DoThaw();
    // Makes up for the repaint that Changed() left out while the control was frozen.
    if (m_refreshOnThaw)
    {
        m_refreshOnThaw = false;
        Refresh();
    }
}

void zemTreeListCtrl::Refresh(bool eraseBackground, const wxRect* rect)
{
    wxControl::Refresh(eraseBackground, rect);
    // The child windows are repainted whole; the rectangle is in the control's coordinates and is
    // not passed on.
    if (m_main)
        m_main->Refresh(eraseBackground);
    if (m_header)
        m_header->Refresh(eraseBackground);
}

// ---- main window

zemTreeListMainWindow::zemTreeListMainWindow(zemTreeListCtrl* owner)
    : wxScrolled<wxWindow>(owner, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxHSCROLL | wxVSCROLL | wxWANTS_CHARS),
      m_owner(owner)
{
    // wxAutoBufferedPaintDC requires this style. It also stops the background from being erased
    // before each paint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    // Arrow and page keys move the selection in OnKeyDown(); the built-in scrolling would act on
    // them as well.
    DisableKeyboardScrolling();
    Bind(wxEVT_PAINT, &zemTreeListMainWindow::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_RIGHT_UP, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_MOTION, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_ENTER_WINDOW, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_MOUSEWHEEL, &zemTreeListMainWindow::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &zemTreeListMainWindow::OnKeyDown, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &zemTreeListMainWindow::OnCaptureLost, this);
    Bind(wxEVT_SCROLLWIN_TOP, &zemTreeListMainWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &zemTreeListMainWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &zemTreeListMainWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &zemTreeListMainWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &zemTreeListMainWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &zemTreeListMainWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &zemTreeListMainWindow::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &zemTreeListMainWindow::OnScroll, this);
}

zemTreeListMainWindow::~zemTreeListMainWindow()
{
    // A drag still under way has to be ended before its image is destroyed.
    if (m_dragImage)
        m_dragImage->EndDrag();
}

// Makes one row the vertical scroll unit, which ScrollTo() and IsVisible() count on. 50 rows of 20
// give a virtual height of 1000. It has to run again when the rows, the line height or the column
// widths change.
void zemTreeListMainWindow::UpdateVirtualSize()
{
    m_owner->Rebuild();
    const int line = std::max(1, m_owner->m_lineHeight);
    int width = m_owner->HasFlag(zemTR_SPAN_COLUMN) ? GetClientSize().x : m_owner->TotalColumnWidth();
    SetScrollRate(10, line);
    SetVirtualSize(width, (int)m_owner->m_rows.size() * line);
}

void zemTreeListMainWindow::OnScroll(wxScrollWinEvent& event)
{
    // Skipped so that the scrolled window still carries out the scroll.
    event.Skip();
    // The header follows the horizontal position once the scroll is done.
    CallAfter([this] { m_owner->m_header->Refresh(false); });
}

void zemTreeListMainWindow::OnPaint(wxPaintEvent&)
{
    // Done before the paint DC is made, so that a new scroll range is in place when drawing
    // starts.
    m_owner->EnsureLayout();
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
    m_owner->m_header->Refresh(false);
}

void zemTreeListMainWindow::Render(wxDC& dc)
{
    m_owner->EnsureLayout();
    // Has to come before DoPrepareDC() and the origin below, as a raised line height changes the
    // scroll unit and can move the view.
    m_owner->MeasureVisibleRows();
    DoPrepareDC(dc);
    const wxSize client = GetClientSize();
    const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(origin.x, origin.y, client.x, client.y);

    m_owner->Rebuild();
    const int line = std::max(1, m_owner->m_lineHeight);
    const auto& rows = m_owner->m_rows;
    // Only rows that touch the window are drawn: an origin of 45, rows of 20 and a height of 100
    // give rows 2 to 7.
    const int first = std::max(0, origin.y / line);
    const int last = std::min((int)rows.size() - 1, (origin.y + client.y) / line);
    dc.SetFont(GetFont());
    for (int r = first; r <= last; ++r)
        PaintRow(dc, rows[r], r * line);
}

// Draws one row from back to front: background, selection, then each cell with images, text and
// overflow mark, and the lines above and below last. y is the row's top before scrolling.
void zemTreeListMainWindow::PaintRow(wxDC& dc, zemTreeListItem* item, int y)
{
    zemTreeListCtrl& ctrl = *m_owner;
    const wxTreeItemId id(item);
    const int line = ctrl.m_lineHeight;
    const bool span = ctrl.HasFlag(zemTR_SPAN_COLUMN);
    const int rowWidth = span ? GetVirtualSize().x : std::max(ctrl.TotalColumnWidth(), GetClientSize().x);
    wxImageList* images = ctrl.m_images;
    wxImageList* states = ctrl.m_stateImages;

    if (item->backColour.IsOk())
    {
        dc.SetBrush(wxBrush(item->backColour));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, y, rowWidth, line);
    }
    const bool fullRow = ctrl.HasFlag(wxTR_FULL_ROW_HIGHLIGHT);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // With wxTR_FULL_ROW_HIGHLIGHT the bar covers the row here; without it, only the text of the
    // main column gets a bar, further down.
    if (item->selected && fullRow)
    {
        dc.SetBrush(wxBrush(highlight));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(0, y, rowWidth, line);
    }

    wxColour textColour =
        item->textColour.IsOk() ? item->textColour : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    // The highlight colour replaces the item's own colour, which might not be readable on the bar.
    if (item->selected)
        textColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);

    const int mainTextHeight = ctrl.GetHtmlHelper(id, ctrl.m_mainColumn)->GetBestSize().y;
    int top = y;
    // All cells share this top. When the images are taller than the main text, the text is centred
    // against them: image 16 and text 12 move it down by 2.
    if (images && images->GetSize().y > mainTextHeight)
        top += (images->GetSize().y - mainTextHeight) / 2;

    int cellX = 0;
    for (int c = 0; c < (int)ctrl.m_columns.size(); ++c)
    {
        const zemTreeListColumn& col = ctrl.m_columns[c];
        if (!col.shown)
            continue;
        const int cellW = span ? rowWidth : col.width;
        const bool isMain = c == ctrl.m_mainColumn;
        int x = cellX + 2;
        if (isMain)
        {
            // The same sum as ItemX(), so that clicks tested by HitTest() meet what is drawn here.
            x = cellX + ctrl.m_indent * ctrl.Depth(item) + ctrl.ButtonAreaWidth();
            if (ctrl.HasFlag(wxTR_HAS_BUTTONS) && item->HasChildren() && ctrl.ButtonAreaWidth() > 0)
            {
                const int cx = x - ctrl.m_indent / 2, cy = y + line / 2;
                wxRendererNative::Get().DrawTreeItemButton(
                    this, dc, wxRect(cx - kButtonSize / 2, cy - kButtonSize / 2, kButtonSize, kButtonSize),
                    item->expanded ? (int)wxCONTROL_EXPANDED : 0);
            }
        }
        int imageWidths = 0;
        const int image = images ? item->Image(c, item->selected) : -1;
        if (image >= 0)
            imageWidths += images->GetSize().x + 2;
        const bool hasState = isMain && states && item->state >= 0;
        if (hasState)
            imageWidths += states->GetSize().x + 2;

        zemTreeListCellRenderer* helper = ctrl.GetHtmlHelper(id, c);
        const wxSize best = helper->GetBestSize();
        if (!span)
        {
            // The renderer is shared by cells with equal text, so its alignment and colour are set
            // each time it is drawn.
            helper->SetAlignment(HelperAlignment(col.align));
            // The free space shifts the cell's content as a whole, images included. A cell of 100
            // with images of 18 and a text of 40 leaves 100 - 18 - 40 - 2 = 40. Content that does
            // not fit stays at the left.
            const int room = cellW - imageWidths - best.x - 2;
            if ((col.align & wxALIGN_RIGHT) && room > 0)
                x += room;
            else if ((col.align & wxALIGN_CENTRE_HORIZONTAL) && room > 0)
                x += room / 2;
        }
        // Keeps long texts and images from running into the next cell.
        dc.SetClippingRegion(cellX, y, cellW, line);
        if (item->selected && !fullRow && isMain)
        {
            dc.SetBrush(wxBrush(highlight));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(x + imageWidths, y, best.x + 4, line);
        }
        int ix = x;
        if (hasState)
        {
            states->Draw(item->state, dc, ix, y + (line - states->GetSize().y) / 2, wxIMAGELIST_DRAW_TRANSPARENT);
            ix += states->GetSize().x + 2;
        }
        if (image >= 0)
            images->Draw(image, dc, ix, y + (line - images->GetSize().y) / 2, wxIMAGELIST_DRAW_TRANSPARENT);
        x += imageWidths;
        helper->SetColour(textColour);
        // The width passed is the text's own best width, so the plain renderer's alignment adds
        // nothing to x, which already includes it.
        helper->Draw(dc, x + 2, top, best.x);
        dc.DestroyClippingRegion();

        const int right = cellX + cellW;
        if (!span && best.x > right - x)
        {
            // Marks a cell whose text does not fit.
            dc.SetPen(*wxRED_PEN);
            const int bottom = y + line;
            // Seven diagonals, from 7 pixels down to 1, fill a small triangle in the lower right
            // corner of the cell.
            for (int n = 7; n >= 1; --n)
                dc.DrawLine(right, bottom - n, right - n, bottom);
        }
        // The first shown column has taken the whole row, so the others are not drawn.
        if (span)
            break;
        cellX += cellW;
    }
    if (item->lineAbove)
    {
        dc.SetPen(wxPen(item->lineColour, item->lineWidth));
        dc.DrawLine(0, y, rowWidth, y);
    }
    if (item->lineBelow)
    {
        dc.SetPen(wxPen(item->belowColour, item->belowWidth));
        // A pen is centred on its line, so the line moves up to stay inside the row: by 1 for a
        // width of 1, by 2 for a width of 3.
        const int bottom = y + line - (item->belowWidth + 1) / 2;
        dc.DrawLine(0, bottom, rowWidth, bottom);
    }
}

void zemTreeListMainWindow::OnMouse(wxMouseEvent& event)
{
    // Handlers bound on the control see raw mouse events first, in its coordinates.
    wxMouseEvent forwarded(event);
    forwarded.SetEventObject(m_owner);
    forwarded.SetId(m_owner->GetId());
    forwarded.SetPosition(event.GetPosition() + GetPosition());
    // A handler that takes the event without skipping it stops everything below, selection and
    // dragging included.
    if (m_owner->GetEventHandler()->ProcessEvent(forwarded))
        return;

    zemTreeListCtrl& ctrl = *m_owner;
    const wxPoint ctrlPos = event.GetPosition() + GetPosition();
    int flags = 0, column = -1;
    zemTreeListItem* item = ctrl.ToItem(ctrl.HitTest(ctrlPos, flags, column));

    if (event.GetEventType() == wxEVT_MOUSEWHEEL || event.Entering() || event.Leaving())
    {
        event.Skip();
        return;
    }
    // While a drag is on, moves only shift the image and releasing the left button ends it;
    // presses and double clicks are swallowed.
    if (m_dragging)
    {
        if (event.Dragging() || event.Moving())
        {
            if (m_dragImage)
                m_dragImage->Move(event.GetPosition());
        }
        else if (event.LeftUp())
            EndDrag(ctrlPos);
        return;
    }
    if (event.LeftDown() || event.RightDown())
        SetFocus();
    if (event.LeftDown())
    {
        // The item that a following move may drag. It is set again only after a selection, so a
        // press on an expander or on empty space cannot start a drag.
        m_dragItem = nullptr;
        if (!item)
            return;
        if (flags & wxTREE_HITTEST_ONITEMBUTTON)
        {
            ctrl.Toggle(wxTreeItemId(item));
            return;
        }
        const bool multiple = ctrl.HasFlag(wxTR_MULTIPLE);
        // Shift selects from the anchor to the item, and Ctrl added to it keeps the rest. Ctrl on
        // a selected item takes it out, with a changed event but no changing event. A
        // single-selection control does nothing when the item is already selected and current, so
        // no events are repeated.
        if (multiple && event.ShiftDown() && ctrl.m_anchor)
            ctrl.DoSelect(item, ctrl.m_anchor, !event.ControlDown(), true);
        else if (multiple && event.ControlDown() && item->selected)
        {
            item->selected = false;
            ctrl.Refresh();
            ctrl.SendEvent(wxEVT_TREE_SEL_CHANGED, item, ctrl.m_current);
        }
        else if (!item->selected || ctrl.m_current != item || multiple)
            ctrl.DoSelect(item, nullptr, !(multiple && event.ControlDown()), true);
        m_dragItem = item;
        m_dragStart = event.GetPosition();
    }
    else if (event.Dragging() && event.LeftIsDown() && m_dragItem)
    {
        const wxPoint d = event.GetPosition() - m_dragStart;
        // The mouse must move more than 3 pixels in one direction, so that a slightly shaky click
        // is not taken for a drag.
        if (std::abs(d.x) <= 3 && std::abs(d.y) <= 3)
            return;
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, ctrl.GetId());
        begin.SetEventObject(&ctrl);
        begin.SetItem(wxTreeItemId(m_dragItem));
        begin.SetPoint(m_dragStart + GetPosition());
        begin.Veto(); // a handler has to allow the drag
        // Cleared before the event, so that a refused drag is not offered again at the next move.
        m_dragItem = nullptr;
        ctrl.GetEventHandler()->ProcessEvent(begin);
        if (!begin.IsAllowed())
            return;
        m_dragging = true;
        m_dragImage.reset(ctrl.CreateDragImage(begin));
        // Without a usable image the mouse is captured here instead, so that the release arrives
        // even outside the window. EndDrag() undoes whichever of the two was done.
        if (m_dragImage && m_dragImage->BeginDrag(wxPoint(10, 10), this))
        {
            m_dragImage->Show();
            m_dragImage->Move(event.GetPosition());
        }
        else
        {
            m_dragImage.reset();
            CaptureMouse();
        }
    }
    else if (event.LeftDClick())
    {
        if (!item)
            return;
        // The second of two quick clicks on an expander comes as a double click.
        if (flags & wxTREE_HITTEST_ONITEMBUTTON)
        {
            ctrl.Toggle(wxTreeItemId(item));
            return;
        }
        wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, ctrl.GetId());
        activated.SetEventObject(&ctrl);
        activated.SetItem(wxTreeItemId(item));
        activated.SetPoint(ctrlPos);
        activated.SetInt(column);
        // Double clicking edits or toggles only when no handler took the activation; a handler
        // that calls Skip() leaves it to the code below.
        if (!ctrl.GetEventHandler()->ProcessEvent(activated))
        {
            if (column >= 0 && ctrl.IsColumnEditable(column))
                ctrl.EditLabel(wxTreeItemId(item), column);
            else
                ctrl.Toggle(wxTreeItemId(item));
        }
    }
    else if (event.RightDown())
    {
        if (!item)
            return;
        // A right click reports the item and column but leaves the selection alone.
        wxTreeEvent click(wxEVT_TREE_ITEM_RIGHT_CLICK, ctrl.GetId());
        click.SetEventObject(&ctrl);
        click.SetItem(wxTreeItemId(item));
        click.SetPoint(ctrlPos);
        click.SetInt(column);
        ctrl.GetEventHandler()->ProcessEvent(click);
    }
    else
        event.Skip();
}

// Ends a drag, dropped or broken off, and sends the end event in both cases. The image or the
// mouse capture is released before the event, so a handler can open a dialog.
void zemTreeListMainWindow::EndDrag(const wxPoint& point)
{
    zemTreeListCtrl& ctrl = *m_owner;
    m_dragging = false;
    if (m_dragImage)
    {
        m_dragImage->Hide();
        m_dragImage->EndDrag();
        m_dragImage.reset();
    }
    else if (HasCapture())
        ReleaseMouse();
    // wxDefaultPosition stands for a drag that was broken off; the event then carries no item.
    zemTreeListItem* target = point == wxDefaultPosition ? nullptr : ctrl.ToItem(ctrl.HitTest(point));
    ctrl.SendEvent(wxEVT_TREE_END_DRAG, target, nullptr, point);
}

void zemTreeListMainWindow::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    if (m_dragging)
        EndDrag(wxDefaultPosition);
}

void zemTreeListMainWindow::OnKeyDown(wxKeyEvent& event)
{
    zemTreeListCtrl& ctrl = *m_owner;
    wxTreeEvent keyEvent(wxEVT_TREE_KEY_DOWN, ctrl.GetId());
    keyEvent.SetEventObject(&ctrl);
    keyEvent.SetKeyEvent(event);
    keyEvent.SetItem(wxTreeItemId(ctrl.m_current));
    // Handlers of the tree's key event come first; one that does not skip it takes the key away
    // from the navigation below.
    if (ctrl.GetEventHandler()->ProcessEvent(keyEvent))
        return;

    const int code = event.GetKeyCode();
    if (m_dragging && code == WXK_ESCAPE)
    {
        EndDrag(wxDefaultPosition);
        return;
    }
    ctrl.Rebuild();
    const auto& rows = ctrl.m_rows;
    if (rows.empty())
    {
        event.Skip();
        return;
    }
    zemTreeListItem* current = ctrl.m_current;
    // -1 when nothing is current or when the current item lies inside a collapsed branch.
    const int row = ctrl.RowOf(current);
    const int page = std::max(1, GetClientSize().y / std::max(1, ctrl.m_lineHeight));
    int target = -1;
    switch (code)
    {
    case WXK_UP:
        // Without a current row, both Up and Down go to the first row.
        target = row < 0 ? 0 : std::max(0, row - 1);
        break;
    case WXK_DOWN:
        target = row < 0 ? 0 : std::min((int)rows.size() - 1, row + 1);
        break;
    case WXK_PAGEUP:
        // With row at -1 the result is below zero and becomes 0; Page Down counts from row 0 in
        // that case.
        target = std::max(0, row - page);
        break;
    case WXK_PAGEDOWN:
        target = std::min((int)rows.size() - 1, std::max(0, row) + page);
        break;
    case WXK_HOME:
        target = 0;
        break;
    case WXK_END:
        target = (int)rows.size() - 1;
        break;
    case WXK_LEFT:
    case WXK_NUMPAD_SUBTRACT:
        // The first press closes an expanded item, the next moves to its parent. A hidden root is
        // not a row, so the topmost items stay put.
        if (current && current->expanded)
            ctrl.Collapse(wxTreeItemId(current));
        else if (current && current->parent && ctrl.RowOf(current->parent) >= 0)
            target = ctrl.RowOf(current->parent);
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_ADD:
        if (current)
            ctrl.Expand(wxTreeItemId(current));
        break;
    case WXK_F2:
        // As a double click: only a column that takes edits opens an editor,
        // whose text its owner takes; any other would change only the row shown.
        if (current && ctrl.IsColumnEditable(ctrl.GetMainColumn()))
            ctrl.EditLabel(wxTreeItemId(current));
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (current)
        {
            wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, ctrl.GetId());
            activated.SetEventObject(&ctrl);
            activated.SetItem(wxTreeItemId(current));
            // A key has no column, so -1 is sent where a double click sends the column that was
            // hit.
            activated.SetInt(-1);
            ctrl.GetEventHandler()->ProcessEvent(activated);
        }
        break;
    default:
        event.Skip();
        return;
    }
    // Skipping the item that is already current avoids events at the first and last row, where the
    // target does not move.
    if (target >= 0 && rows[target] != current)
    {
        // Shift selects from the anchor, which DoSelect() leaves in place for a range, so repeated
        // presses widen or narrow the same range.
        const bool extend = ctrl.HasFlag(wxTR_MULTIPLE) && event.ShiftDown() && ctrl.m_anchor;
        ctrl.DoSelect(rows[target], extend ? ctrl.m_anchor : nullptr, true, true);
        ctrl.ScrollTo(wxTreeItemId(rows[target]));
    }
}

// ---- header

zemTreeListHeaderWindow::zemTreeListHeaderWindow(zemTreeListCtrl* owner)
    : wxWindow(owner, wxID_ANY, wxPoint(0, 0), wxDefaultSize), m_owner(owner)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &zemTreeListHeaderWindow::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &zemTreeListHeaderWindow::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &zemTreeListHeaderWindow::OnMouse, this);
    Bind(wxEVT_MOTION, &zemTreeListHeaderWindow::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &zemTreeListHeaderWindow::OnMouse, this);
    Bind(wxEVT_RIGHT_UP, &zemTreeListHeaderWindow::OnMouse, this);
    // When the capture is taken away the resize just ends, and the column keeps the width it has
    // reached.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_resizing = -1; });
}

void zemTreeListHeaderWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    // The buffer is replaced only when the window outgrows it.
    if (!m_buffer.IsOk() || size.x > m_buffer.GetWidth() || size.y > m_buffer.GetHeight())
        m_buffer.Create(std::max(1, size.x), std::max(1, size.y));
    wxMemoryDC mem(m_buffer);
    Render(mem);
    // The buffer can be larger than the window, so only the client area is copied.
    dc.Blit(0, 0, size.x, size.y, &mem, 0, 0);
}

void zemTreeListHeaderWindow::Render(wxDC& dc)
{
    const zemTreeListCtrl& ctrl = *m_owner;
    ctrl.EnsureLayout();
    const wxSize size = GetClientSize();
    const int height = size.y;
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBrush(wxBrush(face));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    int scrollX = 0;
    if (ctrl.m_main)
        scrollX = ctrl.m_main->CalcUnscrolledPosition(wxPoint(0, 0)).x;
    // Moves the drawing by the main window's horizontal scroll, which keeps the titles above their
    // columns. The x values below are unscrolled positions.
    dc.SetDeviceOrigin(-scrollX, 0);
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    // Draws a raised edge: white at the top and left, black at the right and bottom, with a shadow
    // line just inside the black.
    auto frame = [&dc](int x, int y, int w, int h) {
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(x, y, x + w, y);
        dc.DrawLine(x, y, x, y + h);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(x + w, y, x + w, y + h + 1);
        dc.DrawLine(x, y + h, x + w + 1, y + h);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.DrawLine(x + w - 1, y + 1, x + w - 1, y + h);
        dc.DrawLine(x + 1, y + h - 1, x + w, y + h - 1);
    };

    int x = 1;
    const int visibleRight = scrollX + size.x;
    for (int c = 0; c < (int)ctrl.m_columns.size() && x < visibleRight; ++c)
    {
        const zemTreeListColumn& col = ctrl.m_columns[c];
        if (!col.shown)
            continue;
        int cw = col.width - 2;
        frame(x, 1, cw, height - 2);
        // Without an image, -2 cancels the gap of 2 in the formulas below: cw - (-2) - 2 is cw
        // again.
        int ix = -2, iy = 0;
        if (col.image >= 0 && ctrl.m_images)
        {
            ix = ctrl.m_images->GetSize().x;
            iy = ctrl.m_images->GetSize().y;
        }
        std::unique_ptr<zemTreeListCellRenderer> title = ctrl.m_titleFactory();
        title->SetText(col.text);
        title->SetAlignment(HelperAlignment(col.align));
        title->SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        int textX = x, imageX = x;
        if (col.align & wxALIGN_RIGHT)
            ;
        else if (col.align & wxALIGN_CENTRE_HORIZONTAL)
            imageX = x + (cw - title->GetBestSize().x - ix - 2) / 2 - 2;
        else
        {
            // A left-aligned title leaves room for the image at the right edge. With a column of
            // 102 and an image of 16, the text is cut off at x + 82 and the image starts at x +
            // 83.
            cw = cw - ix - 2;
            textX = x + 4;
            imageX = x + (col.width - 2) - ix - 1;
        }
        if (col.image >= 0 && ctrl.m_images)
            ctrl.m_images->Draw(col.image, dc, imageX, 1 + (height - 4 - iy) / 2, wxIMAGELIST_DRAW_TRANSPARENT);
        dc.SetClippingRegion(x, 1, std::max(0, cw), std::max(0, height - 4));
        title->Draw(dc, textX, 1, cw);
        dc.DestroyClippingRegion();
        x += col.width;
    }
    const int mainWidth = ctrl.m_main ? ctrl.m_main->GetVirtualSize().x : 0;
    // The space right of the last column gets an empty frame, so the header does not end before
    // the rows do.
    if (mainWidth > x + 1)
        frame(x, 1, mainWidth - x - 1, height - 2);
    // The caller copies from this DC next, and a shifted origin would move the copied area.
    dc.SetDeviceOrigin(0, 0);
}

// Finds the shown column whose right edge is within 3 pixels of x, which is an unscrolled
// position. For widths 100 and 50, x = 98 gives 0, x = 150 gives 1 and x = 120 gives -1.
int zemTreeListHeaderWindow::SeparatorAt(int x) const
{
    const zemTreeListCtrl& ctrl = *m_owner;
    int right = 0;
    for (int c = 0; c < (int)ctrl.m_columns.size(); ++c)
    {
        if (!ctrl.m_columns[c].shown)
            continue;
        right += ctrl.m_columns[c].width;
        if (std::abs(x - right) <= 3)
            return c;
    }
    return -1;
}

void zemTreeListHeaderWindow::OnMouse(wxMouseEvent& event)
{
    zemTreeListCtrl& ctrl = *m_owner;
    const int x = event.GetX() + (ctrl.m_main ? ctrl.m_main->CalcUnscrolledPosition(wxPoint(0, 0)).x : 0);
    if (m_resizing >= 0)
    {
        if (event.Dragging())
        {
            // The width is worked out from the start of the drag and not from the last move, so
            // the edge keeps to the mouse after hitting the minimum. Started at 200 with a width
            // of 100, x = 230 gives 130 and x = 50 gives 10.
            ctrl.m_columns[m_resizing].width = std::max(10, m_resizeStartWidth + x - m_resizeStartX);
            ctrl.Changed();
        }
        else if (event.LeftUp())
        {
            m_resizing = -1;
            if (HasCapture())
                ReleaseMouse();
        }
        return;
    }
    const int separator = SeparatorAt(x);
    if (event.Moving())
    {
        SetCursor(separator >= 0 ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
        return;
    }
    if (event.LeftDown() && separator >= 0)
    {
        m_resizing = separator;
        m_resizeStartX = x;
        m_resizeStartWidth = ctrl.m_columns[separator].width;
        // Keeps the moves and the release coming here when the mouse leaves the low header during
        // the resize.
        CaptureMouse();
        return;
    }
    if (event.LeftDown() || event.RightUp())
    {
        int column = -1;
        for (int c = 0, right = 0; c < (int)ctrl.m_columns.size(); ++c)
        {
            if (!ctrl.m_columns[c].shown)
                continue;
            if (x >= right && x < right + ctrl.m_columns[c].width)
            {
                column = c;
                break;
            }
            right += ctrl.m_columns[c].width;
        }
        if (column < 0)
            return;
        // Header clicks go out as list control events, the left one on the press and the right one
        // on the release. A click beyond the last column sends none.
        wxListEvent click(event.LeftDown() ? wxEVT_LIST_COL_CLICK : wxEVT_LIST_COL_RIGHT_CLICK, ctrl.GetId());
        click.SetEventObject(&ctrl);
        click.SetColumn(column);
        ctrl.GetEventHandler()->ProcessEvent(click);
    }
}
