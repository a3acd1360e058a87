/*
 * Builds a settings page out of rows on nested grid sizers, ties the rows to ids of a flow
 * computer and keeps their labels, units, values and visibility in step with those ids. BuildPage,
 * called by CreateControls, adds the rows; each goes into the current container, which groups,
 * roll-down panels and tab pages replace until PopContainer. Extract brings stored values into the
 * controls and Store takes them back. RefreshControls follows a changed id: it rebuilds the page
 * for the ids in m_rebuildIds, and otherwise updates the rows FindControls gives and lays out only
 * around what changed. That narrow layout leans on the classes at the top, which remember minimums
 * and placements. Printing and import work from the same rows.
 */
#include "ui/page/zemGenericPage.h"

#include <algorithm>
#include <unordered_set>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/gbsizer.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/weakref.h>
#include <wx/wupdlock.h>

#include "common/html/zemHtmlHelper.h"
#include "common/html/zemHtmlStaticText.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "report/zemReport.h"
#include "report/zemTabPageWnd.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
// One layout at a time across all generic pages: laying out children sends
// size events that would lay the page out again.
bool g_inLayout = false;

// The values index the rows of the `lists` table in AddCondition (0 disable, 1 hide, 2 enable, 3
// show), so a change of order here has to be made there too.
enum ConditionKind
{
    KIND_DISABLE,
    KIND_HIDE,
    KIND_ENABLE,
    KIND_SHOW,
};

} // namespace

namespace
{
// Number of the latest pass. It keeps its value when the pass ends and moves on when the next
// outermost pass begins.
unsigned g_bestSizePass = 0;
// How many passes are open inside one another; only a pass opened at depth 0 takes a new number.
int g_bestSizeDepth = 0;
} // namespace

// Nested passes share the number of the outermost one: with the counter at 7 the outer pass makes
// it 8, and a pass opened inside it leaves it at 8. At the top of the unsigned range the first
// increment wraps to 0 and the second one makes it 1.
zemKeptBestSize::Pass::Pass()
{
    // Pass 0 is none, so a new window never takes it for the current one.
    if (g_bestSizeDepth++ == 0 && ++g_bestSizePass == 0)
        ++g_bestSizePass;
}

zemKeptBestSize::Pass::~Pass()
{
    --g_bestSizeDepth;
}

unsigned zemKeptBestSize::Pass::Current()
{
    return g_bestSizePass;
}

namespace
{
// The touched windows of the innermost open Around, null while none is open. The list is borrowed,
// so it has to outlive the Around: LayoutAround declares its `touched` before the guard for that
// reason.
const std::vector<wxWindow*>* g_layingAround = nullptr;
} // namespace

// Keeps the list that was in force in m_outer and puts it back at the end, so these guards may
// nest as long as they end in reverse order, as locals do.
zemKeptPlace::Around::Around(const std::vector<wxWindow*>& touched) : m_outer(g_layingAround)
{
    g_layingAround = &touched;
}

zemKeptPlace::Around::~Around()
{
    g_layingAround = m_outer;
}

// Tells the window's DoSetSize whether the call can be dropped. True needs four things: the same
// arguments as last time, the window still at that rectangle, an open Around, and a window that is
// not among the touched ones. In every other case the arguments are recorded and the caller has to
// place the window. A width or height of -1 never equals the real size, so such a call goes
// through.
bool zemKeptPlace::Repeats(const wxWindow* window, int x, int y, int width, int height, int flags)
{
    // Only where the window still stands as it was placed: a size the
    // toolkit gave it meanwhile is put right.
    const bool same = m_placed && x == m_x && y == m_y && width == m_width && height == m_height && flags == m_flags &&
                      window->GetRect() == wxRect(x, y, width, height);
    // A touched window goes through even at an unchanged rectangle, because something in it or
    // about it has changed. With no Around open nothing is dropped, so ordinary layouts run in
    // full.
    if (same && g_layingAround &&
        std::find(g_layingAround->begin(), g_layingAround->end(), window) == g_layingAround->end())
        return true;
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_flags = flags;
    // Until the first call the recorded numbers mean nothing; this flag keeps them from being
    // compared.
    m_placed = true;
    return false;
}

// m_keep decides whether the measured minimum is held. When it is false, m_kept stays false and
// the next call measures again; when it is true, the first call measures and later ones return
// m_minimum without visiting the items.
wxSize zemContainerGrid::CalcMin()
{
    // The cell sizes it leaves behind stay the ones it left the first time
    // until the items are placed, which grows them.
    if (m_kept)
        return m_minimum;
    m_minimum = wxGridBagSizer::CalcMin();
    m_kept = m_keep;
    return m_minimum;
}

void zemContainerGrid::RepositionChildren(const wxSize& minSize)
{
    // Placing the items grows the cell sizes, so the kept minimum and the cells no longer belong
    // together. Forgetting it first makes the next CalcMin measure anew.
    ForgetMinimum();
    wxGridBagSizer::RepositionChildren(minSize);
}

wxGridBagSizer* zemContainerWnd::NewGrid()
{
    // wxGridBagSizer takes the vertical gap first: 2 pixels between rows, 5 between columns.
    wxGridBagSizer* grid = new zemContainerGrid(2, 5);
    // Proportion 0 still lets the column grow: where the growable columns all have 0, as
    // EnsureColumns gives them too, wxFlexGridSizer shares the spare width out equally.
    grid->AddGrowableCol(0, 0);
    return grid;
}

// Reveal and RebuildIfNeeded cast a window of this name to wxNotebook without a check, so no
// window of another class may carry it on a page.
const char* const zemGenericPage::TAB_CTRL_NAME = "zemGenericTabCtrl";
// Reveal asks for this name and for the class as well before it expands a panel.
const char* const zemGenericPage::ROLLDOWN_NAME = "zemGenericRolldownPanel";

// An adapter goes first: it serves a row whose window is no GenericPageControl itself, such as an
// id chooser. Otherwise the control is the value window seen through its other base. Rows without
// a control, such as titles and buttons, give null, and callers have to test for it.
zemGenericPage::GenericPageControl* GenericPageRow::GetControl() const
{
    if (adapter)
        return adapter.get();
    // The cast across the window's bases costs more than loading a field:
    // it is made again only for another window.
    if (valueControl != m_castWindow)
    {
        m_castWindow = valueControl;
        m_control = dynamic_cast<zemGenericPage::GenericPageControl*>(valueControl);
    }
    return m_control;
}

// Brings the row's label, units and value windows to the state its conditions ask for now. Callers
// that follow with a layout of their own pass a list to learn which windows came or went;
// CreateControls passes none.
void GenericPageRow::ApplyConditions(std::vector<wxWindow*>* shownOrHidden)
{
    const bool enable = !IsDisabled(this);
    const bool show = !IsHidden(this);
    for (wxWindow* window : {firstWindow, unitsWindow, valueControl})
    {
        if (!window)
            continue;
        // Labels of ours draw their greyed text themselves: GTK repaints
        // no window for a new state.
        if (window->Enable(enable))
            window->Refresh();
        // Show returns true only when the visibility really changed, so an unchanged row adds
        // nothing to the list and causes no layout.
        if (window->Show(show) && shownOrHidden)
            shownOrHidden->push_back(window);
    }
}

bool zemGenericPage::GenericPageControl::MayStore() const
{
    // The order matters: m_page is tested before it is asked whether it is read-only.
    return m_id && m_page && !m_page->IsReadOnly();
}

// ---------------------------------------------------------------------------

zemContainerWnd::zemContainerWnd(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // The base was default-constructed, so the window itself exists only from here on; the colour
    // and the binding below need it.
    Create(parent, id, pos, size, style, wxPanelNameStr);
    SetBackgroundColour(ThemeBackground(parent));
    Bind(wxEVT_CHILD_FOCUS, &zemContainerWnd::OnChildFocus, this);
}

wxSize zemContainerWnd::DoGetBestSize() const
{
    // The measuring is passed as a function so that m_best can leave it out when it already has a
    // size. The qualified call reaches the base class; a plain DoGetBestSize would come back here.
    return m_best.Get([this]() { return wxNavigationEnabled<wxWindow>::DoGetBestSize(); });
}

void zemContainerWnd::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    // Setting a window's size ends in DoSetSize, whether a sizer or other code asks, so this is
    // the one place where a repeated placement can be dropped. Repeats also records the arguments,
    // so it has to be asked on each call.
    if (!m_place.Repeats(this, x, y, width, height, sizeFlags))
        wxNavigationEnabled<wxWindow>::DoSetSize(x, y, width, height, sizeFlags);
}

void zemContainerWnd::OnChildFocus(wxChildFocusEvent& event)
{
    // The navigation container remembers the last focused child itself.
    event.Skip();
}

// With no window the colour is invalid, which SetBackgroundColour takes as a return to the default
// colour.
wxColour zemContainerWnd::ThemeBackground(wxWindow* window)
{
    // GTK has no notebook theme colour to ask for: the parent's background serves.
    wxColour colour = window ? window->GetBackgroundColour() : wxColour();
    return colour;
}

zemStaticBitmap::zemStaticBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, uint32_t flags)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr), m_bitmap(bitmap), m_flags(flags)
{
    // SetInitialSize also makes this the minimum size, so a sizer gives the picture no less room
    // than that.
    SetInitialSize(DoGetBestSize());
    Bind(wxEVT_PAINT, &zemStaticBitmap::OnPaint, this);
    Bind(wxEVT_SIZE, &zemStaticBitmap::OnSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent& e) { e.Skip(); });
}

// Makes m_shown fit the window, each direction by its own flag. A 100 by 40 bitmap in a 300 by 80
// window with only FLAG_STRETCH_WIDTH becomes 300 by 40; with both flags it becomes 300 by 80. It
// scales from m_bitmap and never from m_shown, so repeated resizing does not blur the picture
// further.
void zemStaticBitmap::UpdateScaledBitmap()
{
    if (!m_bitmap.IsOk())
        return;
    const wxSize client = GetClientSize();
    const int width = (m_flags & zemGenericPage::FLAG_STRETCH_WIDTH) ? client.x : m_bitmap.GetWidth();
    const int height = (m_flags & zemGenericPage::FLAG_STRETCH_HEIGHT) ? client.y : m_bitmap.GetHeight();
    // Both the size and the paint handler come here, so the scaling is done once for each new size
    // and not for each repaint.
    if (m_shown.IsOk() && m_shown.GetWidth() == width && m_shown.GetHeight() == height)
        return;
    // A window without width or height yet cannot be scaled to; the unscaled bitmap stands in
    // until a size arrives.
    if ((width != m_bitmap.GetWidth() || height != m_bitmap.GetHeight()) && width > 0 && height > 0)
        m_shown = wxBitmap(m_bitmap.ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_NORMAL));
    else
        m_shown = m_bitmap;
}

void zemStaticBitmap::OnPaint(wxPaintEvent&)
{
    // Covers a paint that no size event came before; otherwise the size test in there returns at
    // once.
    UpdateScaledBitmap();
    wxPaintDC dc(this);
    // The parent's colour shows through the transparent pixels and in the part of the window the
    // picture does not cover.
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    if (m_shown.IsOk())
        dc.DrawBitmap(m_shown, 0, 0, true);
}

void zemStaticBitmap::OnSize(wxSizeEvent& event)
{
    UpdateScaledBitmap();
    event.Skip();
}

// ---------------------------------------------------------------------------

zemGenericPage::zemGenericPage()
{
    // Room for about a hundred ids, so that an ordinary page fills both maps without rehashing.
    m_rowCache.reserve(101);
    m_dependants.reserve(101);
}

zemGenericPage::~zemGenericPage()
{
    DeleteRows();
}

// Frees the rows and the adapters they own, but not the windows: those belong to their wx parents,
// and RebuildIfNeeded removes them separately. Row pointers held elsewhere are dead after this.
void zemGenericPage::DeleteRows()
{
    for (GenericPageRow* row : m_rows)
        delete row;
    m_rows.clear();
    // Both maps hold plain pointers to the rows just deleted, so they have to be emptied together
    // with m_rows.
    m_dependants.clear();
    m_rowCache.clear();
}

bool zemGenericPage::IsMissing(const zemIdType* id)
{
    return zemIdType::IsEmptyId(id);
}

// Gives null without a unit or for an empty name. The field, combo, checkbox and label builders
// turn a missing id into no row, so a page may ask for ids that its unit does not have.
zemIdType* zemGenericPage::FindIdByName(const wxString& name)
{
    zemFlowComputer* unit = GetUnit();
    return unit && !name.empty() ? unit->GetIdManager()->FindByName(name, true) : nullptr;
}

// The key holds two 16-bit numbers, the upper half first: 0x00120034 is looked up as
// FindById(0x12, 0x34).
zemIdType* zemGenericPage::FindIdByKey(uint32_t key)
{
    zemFlowComputer* unit = GetUnit();
    return unit ? unit->GetIdManager()->FindById(uint16_t(key >> 16), uint16_t(key & 0xFFFF)) : nullptr;
}

// Null when there is no current container or its sizer is no grid bag. The builders then still
// make their windows but place nothing.
wxGridBagSizer* zemGenericPage::CurrentGrid() const
{
    return m_currentContainer ? dynamic_cast<wxGridBagSizer*>(m_currentContainer->GetSizer()) : nullptr;
}

// Widens the grid to hold `span` columns from `column` on and never narrows it: column 1 with span
// 3 asks for at least 4 columns. Every column up to the last is made growable, including those
// skipped over.
void zemGenericPage::EnsureColumns(wxGridBagSizer* grid, int column, int span)
{
    if (!grid)
        return;
    grid->SetCols(std::max(grid->GetCols(), column + span));
    // wxFlexGridSizer must not be told twice about the same growable column, hence the test.
    for (int c = 0; c < grid->GetCols(); ++c)
        if (!grid->IsColGrowable(size_t(c)))
            grid->AddGrowableCol(size_t(c), 0);
}

void zemGenericPage::Place(wxWindow* window, int column, int row, int rowSpan, int columnSpan, int flags, int border)
{
    // The page's methods take the column before the row, while wxGBPosition and wxGBSpan want the
    // row first; the two are swapped here.
    if (wxGridBagSizer* grid = CurrentGrid())
        grid->Add(window, wxGBPosition(row, column), wxGBSpan(rowSpan, columnSpan), flags, border);
}

// The page owns the row from here on, until DeleteRows. m_rows keeps the order of creation, which
// Validate and Print follow.
GenericPageRow* zemGenericPage::NewRow(uint32_t flags, zemIdType* id)
{
    GenericPageRow* row = new GenericPageRow(this, GetUnit(), flags, id);
    m_rows.push_back(row);
    return row;
}

// Windows made after this become children of `window` and go into its grid. Each push needs a
// matching PopContainer, or later rows end up in the wrong box.
void zemGenericPage::PushContainer(wxWindow* window)
{
    // The first container has no predecessor, so it puts nothing on the stack; that is why
    // PopContainer reads an empty stack as a return to no container.
    if (m_currentContainer)
        m_containerStack.push_back(m_currentContainer);
    m_currentContainer = window;
}

// With page container A and group B inside it the stack holds A while B is current. The first pop
// makes A current again and the second, finding the stack empty, leaves none.
void zemGenericPage::PopContainer()
{
    if (m_containerStack.empty())
    {
        m_currentContainer = nullptr;
        return;
    }
    m_currentContainer = m_containerStack.back();
    m_containerStack.pop_back();
}

void zemGenericPage::SetGridGaps(int horizontal, int vertical)
{
    // Changes the grid of the current container only; grids made later start with the gaps of
    // NewGrid.
    if (wxGridBagSizer* grid = CurrentGrid())
    {
        grid->SetHGap(horizontal);
        grid->SetVGap(vertical);
    }
}

// ---------------------------------------------------------------------------
// Page operations

void zemGenericPage::CreateControls()
{
    // Keeps RefreshControls from calling OnIdRefreshed and OnValueChanged while the page is still
    // half built.
    m_ready = false;
    wxBoxSizer* box = new wxBoxSizer(wxVERTICAL);
    zemContainerWnd* container = new zemContainerWnd(this);
    container->SetSizer(zemContainerWnd::NewGrid());
    box->Add(container, 1, wxEXPAND, 0);
    SetSizer(box);
    // Has to come before BuildPage, since the rows take the current container as their parent.
    PushContainer(container);
    if (GetParent())
        GetParent()->SetBackgroundColour(zemContainerWnd::ThemeBackground(GetParent()));
    // BuildPage must pop whatever it pushes: the PopContainer after it removes only the container
    // made here.
    BuildPage();
    PopContainer();
    // Print needs only the rows and the texts of their windows, and it asks the conditions itself,
    // so layout and dependants are left out.
    if (IsPrinting())
        return;
    for (GenericPageRow* row : m_rows)
    {
        // Leaves a picture with either stretch flag alone: it is meant to follow the size of its
        // cell.
        if (!row->firstWindow || !(row->flags & FLAG_PICTURE) ||
            (row->flags & (FLAG_STRETCH_WIDTH | FLAG_STRETCH_HEIGHT)))
            continue;
        // A picture of its own size keeps its column and row from growing.
        wxWindow* parent = row->firstWindow->GetParent();
        wxGridBagSizer* grid = parent ? dynamic_cast<wxGridBagSizer*>(parent->GetSizer()) : nullptr;
        wxGBSizerItem* item = grid ? grid->FindItem(row->firstWindow) : nullptr;
        // A picture added without FLAG_PLACE is in no grid and has no cell to fix.
        if (!item)
            continue;
        const wxGBPosition at = item->GetPos();
        if (grid->IsColGrowable(size_t(at.GetCol())))
            grid->RemoveGrowableCol(size_t(at.GetCol()));
        if (grid->IsRowGrowable(size_t(at.GetRow())))
            grid->RemoveGrowableRow(size_t(at.GetRow()));
    }
    Layout();
    // Each row is listed under its own id only now, after the conditions that BuildPage
    // registered. FindControls sorts own rows to the front regardless.
    for (GenericPageRow* row : m_rows)
        if (row->id)
            AddDependant(row->id, row);
    for (GenericPageRow* row : m_rows)
        row->ApplyConditions();
    // Runs while m_ready is still false, so a refresh started from here updates controls without
    // calling the change hooks.
    OnControlsCreated();
    m_ready = true;
}

void zemGenericPage::Extract()
{
    for (GenericPageRow* row : m_rows)
        if (GenericPageControl* control = row->GetControl())
            control->Extract();
    // Called once at the end, when every control has its new value, so the hook does not see a
    // page that is half old and half new.
    OnValueChanged();
}

void zemGenericPage::Store()
{
    // A read-only page keeps its edits to itself (each control checks too).
    if (!IsReadOnly())
        for (GenericPageRow* row : m_rows)
            if (GenericPageControl* control = row->GetControl())
                control->Store();
    // Runs for a read-only page as well, although nothing was stored.
    OnValueChanged();
}

// Stops at the first control that refuses, in the order the rows were added, and brings that one
// into view. Rows without a control count as valid.
bool zemGenericPage::Validate()
{
    for (GenericPageRow* row : m_rows)
    {
        GenericPageControl* control = row->GetControl();
        if (!control || control->Validate())
            continue;
        Reveal(row->valueControl);
        return false;
    }
    return true;
}

void zemGenericPage::Reveal(wxWindow* failing)
{
    if (!failing)
        return;
    wxWindow* w = failing;
    for (;;)
    {
        bool moved = false;
        // `child` stays one step behind `p`, so when `p` is the tab control `child` is the page
        // window that FindPage needs.
        wxWindow* child = w;
        for (wxWindow* p = w->GetParent(); p && p != this; child = p, p = p->GetParent())
        {
            if (p->GetName() == TAB_CTRL_NAME)
            {
                wxNotebook* tabs = static_cast<wxNotebook*>(p);
                const int index = tabs->FindPage(child);
                // ChangeSelection switches the page without sending page-change events, so no
                // handler runs in the middle of the search.
                if (index != wxNOT_FOUND)
                    tabs->ChangeSelection(size_t(index));
                w = p;
                moved = true;
                break;
            }
        }
        if (moved)
            continue;
        child = w;
        for (wxWindow* p = w->GetParent(); p && p != this; child = p, p = p->GetParent())
        {
            auto* panel = dynamic_cast<zemGenericRolldownPanel*>(p);
            // Only a window inside the content area calls for expanding; one that sits elsewhere
            // in the panel is visible without it.
            if (panel && p->GetName() == ROLLDOWN_NAME && child == panel->GetContentWindow())
            {
                panel->Expand();
                w = p;
                moved = true;
                break;
            }
        }
        if (!moved)
            break;
    }
    failing->SetFocus();
}

bool zemGenericPage::Layout()
{
    // A nested call, from this page or another one, reports success and leaves the work to the
    // layout already running.
    if (g_inLayout)
        return true;
    if (IsPrinting())
        return false;
    // Set before anything is sized and cleared after the block below, so the page is thawed while
    // nested layouts are still held off.
    g_inLayout = true;
    bool result = false;
    {
        wxWindowUpdateLocker frozen(this);
        result = zemBasePage::Layout();
        for (wxWindow* child : GetChildren())
            LayoutChildren(child);
        if (wxWindow* parent = GetParent())
        {
            // The parent may scroll: FitInside makes its scrolled area match the page's new size.
            parent->FitInside();
            parent->Refresh();
        }
    }
    g_inLayout = false;
    return result;
}

// Lays out a window, then its visible children from the outside in, then the window once more.
// Hidden children are passed over together with everything inside them.
void zemGenericPage::LayoutChildren(wxWindow* window)
{
    if (window->GetChildren().empty())
        return;
    window->Layout();
    for (wxWindow* child : window->GetChildren())
        if (child->IsShown())
            LayoutChildren(child);
    // The children may want another size after their own layout, and this second round gives them
    // their final places. The first round was needed so that they had a size to lay out in.
    window->Layout();
}

// ---------------------------------------------------------------------------
// Layout rows

wxSizerItem* zemGenericPage::AddSpacer(int column, int row, int width, int height, int columnSpan, int rowSpan)
{
    wxGridBagSizer* grid = CurrentGrid();
    return grid ? grid->Add(width, height, wxGBPosition(row, column), wxGBSpan(rowSpan, columnSpan), 0, 0) : nullptr;
}

GenericPageRow* zemGenericPage::AddTabs(int column, int row, int columnSpan, int rowSpan, uint32_t flags)
{
    GenericPageRow* r = NewRow(flags, nullptr);
    wxGridBagSizer* grid = CurrentGrid();
    EnsureColumns(grid, column, columnSpan);
    if (grid && !grid->IsRowGrowable(size_t(row)))
    {
        // A grid laid out before knows its row count and refuses rows beyond it.
        if (grid->GetRows() && grid->GetRows() <= row)
            grid->SetRows(row + 1);
        // Proportion 1 gives the spare height to the row of the tabs.
        grid->AddGrowableRow(size_t(row), 1);
    }
    zemGenericTabCtrl* tabs = new zemGenericTabCtrl(m_currentContainer);
    tabs->SetPage(this);
    r->valueControl = tabs;
    if (flags & FLAG_PLACE)
        Place(tabs, column, row, rowSpan, columnSpan, wxEXPAND, 0);
    // CreateTabPage adds its pages to this control until the next AddTabs replaces it, so a
    // control's pages have to be created before another tab control is added.
    m_pCurrentTabCtrl = tabs;
    m_currentContainer->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    return r;
}

void zemGenericPage::CreateTabPage(const wxString& title)
{
    wxASSERT_MSG(m_pCurrentTabCtrl, "m_pCurrentTabCtrl");
    if (!m_pCurrentTabCtrl)
        return;
    if (GetParent())
        GetParent()->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // Rows added next go into the new tab page until the caller pops it.
    PushContainer(m_pCurrentTabCtrl->AddTabPage(title));
}

GenericPageRow* zemGenericPage::AddGroup(int column, int row, int columnSpan, int rowSpan, const wxString& title,
                                         uint32_t flags)
{
    GenericPageRow* r = NewRow(flags, nullptr);
    wxGridBagSizer* grid = CurrentGrid();
    EnsureColumns(grid, column, columnSpan);
    wxStaticBoxSizer* box = new wxStaticBoxSizer(wxVERTICAL, m_currentContainer, title);
    r->firstWindow = box->GetStaticBox();
    if ((flags & FLAG_PLACE) && grid)
        grid->Add(box, wxGBPosition(row, column), wxGBSpan(rowSpan, columnSpan), wxEXPAND, 0);
    // The group gets a container with its own grid, so rows inside it count columns and rows from
    // 0 again. The caller pops it when the group is complete.
    zemContainerWnd* inner = new zemContainerWnd(m_currentContainer);
    box->Add(inner, 1, wxEXPAND | wxALL, 10);
    inner->SetSizer(zemContainerWnd::NewGrid());
    if (!(flags & FLAG_PLACE) || !grid)
        box->GetStaticBox()->SetContainingSizer(nullptr);
    PushContainer(inner);
    return r;
}

// Unlike the field rows this one exists without an id as well: a missing id only makes a panel
// that is bound to no value. The panel's inner container becomes the current one, and the caller
// has to pop it.
GenericPageRow* zemGenericPage::AddRolldownPanel(int column, int row, int columnSpan, int rowSpan,
                                                 const wxString& title, zemIdType* id, uint32_t expandedValue,
                                                 uint32_t collapsedValue, uint32_t flags)
{
    if (IsMissing(id))
        id = nullptr;
    // With neither a title nor an id the heading stays empty.
    const wxString shown = (id && title.empty()) ? zemIdFormat::GetFullName(*id) : title;
    GenericPageRow* r = NewRow(flags, id);
    EnsureColumns(CurrentGrid(), column, columnSpan);
    zemGenericRolldownPanel* panel =
        new zemGenericRolldownPanel(m_currentContainer, shown, id, expandedValue, collapsedValue);
    panel->SetPage(this);
    r->valueControl = panel;
    if (flags & FLAG_PLACE)
        Place(panel, column, row, rowSpan, columnSpan, wxEXPAND, 0);
    if (flags & FLAG_EXPANDED)
        panel->Expand();
    PushContainer(panel->GetInnerContainer());
    panel->SetBackgroundColour(zemContainerWnd::ThemeBackground(panel->GetParent()));
    return r;
}

GenericPageRow* zemGenericPage::AddRolldownPanelByName(int column, int row, int columnSpan, int rowSpan,
                                                       const wxString& title, const wxString& uniqueName,
                                                       uint32_t expandedValue, uint32_t collapsedValue, uint32_t flags)
{
    // A name the unit does not know still gives a panel, so the rows placed inside it keep their
    // container.
    return AddRolldownPanel(column, row, columnSpan, rowSpan, title, FindIdByName(uniqueName), expandedValue,
                            collapsedValue, flags);
}

GenericPageRow* zemGenericPage::AddButtonRow(int column, int row, const wxString& label,
                                             std::function<void(wxCommandEvent&)> handler, uint32_t flags)
{
    GenericPageRow* r = NewRow(flags, nullptr);
    EnsureColumns(CurrentGrid(), column, 1);
    wxButton* button = new wxButton(m_currentContainer, wxID_ANY, label);
    button->Bind(wxEVT_BUTTON, handler);
    // The button is stored as firstWindow, so the row has no control: Extract, Store and Validate
    // pass over it, while conditions can still disable or hide it.
    r->firstWindow = button;
    if (flags & FLAG_PLACE)
        Place(button, column, row, 1, 1, wxEXPAND, 0);
    return r;
}

GenericPageRow* zemGenericPage::AddBitmap(int column, int row, const wxBitmap& bitmap, int columnSpan, int rowSpan,
                                          uint32_t flags)
{
    // FLAG_PICTURE is what CreateControls looks for when it stops the picture's column and row
    // from growing.
    GenericPageRow* r = NewRow(flags | FLAG_PICTURE, nullptr);
    EnsureColumns(CurrentGrid(), column, columnSpan);
    r->firstWindow = new zemStaticBitmap(m_currentContainer, wxID_ANY, bitmap, flags);
    if (flags & FLAG_PLACE)
        Place(r->firstWindow, column, row, rowSpan, columnSpan, wxEXPAND, 0);
    return r;
}

GenericPageRow* zemGenericPage::AddTitle(int column, int row, const wxString& text, int columnSpan, uint32_t flags)
{
    GenericPageRow* r = NewRow(flags, nullptr);
    r->firstWindow = new zemHtmlStaticText(m_currentContainer, wxID_ANY, text);
    if (flags & FLAG_PLACE)
    {
        EnsureColumns(CurrentGrid(), column, columnSpan);
        Place(r->firstWindow, column, row, 1, 1, wxEXPAND, 0);
    }
    return r;
}

// ---------------------------------------------------------------------------
// Id-bound rows

wxString zemGenericPage::RowLabel(GenericPageRow* row, const wxString& label)
{
    // An empty label means that the text follows the id: RefreshControls writes it again when the
    // id changes. The row has to have an id here, which callers make sure of by returning early
    // for a missing one.
    if (label.empty())
        return zemIdFormat::GetFullName(*row->id) + ":";
    // Given by the page class: refreshes leave it.
    row->flags |= FLAG_OWN_LABEL;
    return label;
}

// Makes the label if the row wants one and returns the column where the next window goes. With
// FLAG_LABEL and FLAG_PLACE a label in column 2 gives 3; without either flag the column comes back
// unchanged.
int zemGenericPage::PlaceLabel(GenericPageRow* row, int column, int gridRow, const wxString& label)
{
    if (!(row->flags & FLAG_LABEL))
        return column;
    row->firstWindow =
        new zemHtmlStaticText(m_currentContainer, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    if (row->flags & FLAG_PLACE)
    {
        EnsureColumns(CurrentGrid(), column, 1);
        Place(row->firstWindow, column, gridRow, 1, 1, wxEXPAND | wxALIGN_RIGHT, 0);
        return column + 1;
    }
    return column;
}

wxString zemGenericPage::UnitTextOf(zemIdType* id)
{
    // When the value is itself an id, the unit is that of the id it names, so such a text follows
    // the selection. An empty selection gives an empty text.
    if (id->GetType() == ZEM_TYPE_ID)
    {
        zemIdType* named = id->GetValue()->GetId();
        return named ? zemIdFormat::GetUnitText(*named) : wxString();
    }
    return zemIdFormat::GetUnitText(*id);
}

// Shared builder for numeric and text fields. With all parts placed from column 0, the label goes
// to column 0, the field to 1 and the units to 2; without a label the field takes 0 and the units
// 1. Without FLAG_PLACE the windows are created but the caller has to place them.
GenericPageRow* zemGenericPage::AddFieldRow(int column, int row, zemIdType* id, const wxString& label,
                                            const wxString& units, uint32_t flags, bool text, double minimum,
                                            double maximum, const wxString& format)
{
    if (IsMissing(id))
        return nullptr;
    GenericPageRow* r = NewRow(flags, id);
    const wxString shownLabel = RowLabel(r, label);
    wxString shownUnits = units;
    // Units taken from the id may change with its unit selectors and are refreshed. Units given by
    // the caller are marked as its own, and refreshes leave them alone.
    if (units.empty())
        shownUnits = zemIdFormat::GetUnitText(*id);
    else
        r->flags |= FLAG_OWN_UNITS;
    int c = PlaceLabel(r, column, row, shownLabel);
    wxWindow* field = nullptr;
    // The limits reach only the numeric edit; a text edit gets just the format.
    if (text)
    {
        auto* edit = new zemGenericTextEdit(m_currentContainer, id, format);
        // Only the width is raised, to 130 pixels; the height stays what the control asked for.
        edit->SetMinSize(wxSize(130, edit->GetMinSize().y));
        edit->SetPage(this);
        field = edit;
    }
    else
    {
        auto* edit = new zemGenericNumEdit(m_currentContainer, id, minimum, maximum, format);
        edit->SetPage(this);
        field = edit;
    }
    r->valueControl = field;
    if (flags & FLAG_PLACE)
    {
        EnsureColumns(CurrentGrid(), c, 1);
        Place(field, c, row, 1, 1, wxEXPAND, 0);
        ++c;
    }
    if (flags & FLAG_UNITS)
    {
        auto* units = new zemHtmlStaticText(m_currentContainer, wxID_ANY, shownUnits);
        // It takes turns among the units its selectors offer.
        units->GetHelper().KeepParses(8);
        r->unitsWindow = units;
        if (flags & FLAG_PLACE)
        {
            EnsureColumns(CurrentGrid(), c, 1);
            Place(r->unitsWindow, c, row, 1, 1, wxEXPAND | wxLEFT, 5);
        }
    }
    return r;
}

GenericPageRow* zemGenericPage::AddNumEdit(int column, int row, zemIdType* id, const wxString& label,
                                           const wxString& units, uint32_t flags, double minimum, double maximum,
                                           const wxString& format)
{
    return AddFieldRow(column, row, id, label, units, flags, false, minimum, maximum, format);
}

// An unknown name ends in a null row. The condition methods accept that and return null again, so
// a page can chain them on the result without testing it.
GenericPageRow* zemGenericPage::AddNumEditByName(int column, int row, const wxString& name, const wxString& label,
                                                 const wxString& units, uint32_t flags, double minimum, double maximum,
                                                 const wxString& format)
{
    return AddNumEdit(column, row, FindIdByName(name), label, units, flags, minimum, maximum, format);
}

GenericPageRow* zemGenericPage::AddNumEditByKey(int column, int row, uint32_t key, const wxString& label,
                                                const wxString& units, uint32_t flags, double minimum, double maximum,
                                                const wxString& format)
{
    return AddNumEdit(column, row, FindIdByKey(key), label, units, flags, minimum, maximum, format);
}

GenericPageRow* zemGenericPage::AddTextEdit(int column, int row, zemIdType* id, const wxString& label,
                                            const wxString& units, uint32_t flags, double minimum, double maximum,
                                            const wxString& format)
{
    return AddFieldRow(column, row, id, label, units, flags, true, minimum, maximum, format);
}

GenericPageRow* zemGenericPage::AddTextEditByName(int column, int row, const wxString& name, const wxString& label,
                                                  const wxString& units, uint32_t flags, double minimum, double maximum,
                                                  const wxString& format)
{
    return AddTextEdit(column, row, FindIdByName(name), label, units, flags, minimum, maximum, format);
}

GenericPageRow* zemGenericPage::AddTextEditByKey(int column, int row, uint32_t key, const wxString& label,
                                                 const wxString& units, uint32_t flags, double minimum, double maximum,
                                                 const wxString& format)
{
    return AddTextEdit(column, row, FindIdByKey(key), label, units, flags, minimum, maximum, format);
}

// The span belongs to the box and not to its label: at column 0 with a placed label and a span of
// 2, the label takes column 0 and the box columns 1 and 2.
GenericPageRow* zemGenericPage::AddComboBox(int column, int row, zemIdType* id, const wxString& label, uint32_t flags,
                                            int columnSpan, const int32_t* items, wxWindowID windowId)
{
    if (IsMissing(id))
        return nullptr;
    GenericPageRow* r = NewRow(flags, id);
    const wxString shownLabel = RowLabel(r, label);
    const int c = PlaceLabel(r, column, row, shownLabel);
    auto* combo = new zemGenericComboBox(m_currentContainer, id, windowId, items);
    combo->SetPage(this);
    r->valueControl = combo;
    if (flags & FLAG_PLACE)
    {
        EnsureColumns(CurrentGrid(), c, columnSpan);
        Place(combo, c, row, 1, columnSpan, wxEXPAND, 0);
    }
    return r;
}

GenericPageRow* zemGenericPage::AddComboBoxByName(int column, int row, const wxString& name, const wxString& label,
                                                  uint32_t flags, int columnSpan, const int32_t* items,
                                                  wxWindowID windowId)
{
    return AddComboBox(column, row, FindIdByName(name), label, flags, columnSpan, items, windowId);
}

GenericPageRow* zemGenericPage::AddComboBoxByKey(int column, int row, uint32_t key, const wxString& label,
                                                 uint32_t flags, int columnSpan, const int32_t* items,
                                                 wxWindowID windowId)
{
    return AddComboBox(column, row, FindIdByKey(key), label, flags, columnSpan, items, windowId);
}

namespace
{
// A static inside the function is made at its first use, so another source file can set the maker
// from its own static initialiser whatever the order of initialisation.
zemIdChooserMaker& ChooserMaker()
{
    static zemIdChooserMaker maker;
    return maker;
}
} // namespace

void zemSetIdChooserMaker(zemIdChooserMaker maker)
{
    // Takes effect for rows added from now on; choosers that already exist stay as they are.
    ChooserMaker() = std::move(maker);
}

GenericPageRow* zemGenericPage::AddIDComboBox(int column, int row, zemIdType* id, const wxString& label, uint32_t flags,
                                              int columnSpan, uint64_t include, uint64_t exclude, uint64_t options,
                                              uint32_t extra)
{
    // The chooser comes with the id widgets; without them the row cannot exist.
    if (IsMissing(id) || !ChooserMaker() || !GetUnit())
        return nullptr;
    GenericPageRow* r = NewRow(flags, id);
    const wxString shownLabel = RowLabel(r, label);
    const int c = PlaceLabel(r, column, row, shownLabel);
    zemIdChooser* chooser = ChooserMaker()(m_currentContainer, wxID_ANY);
    wxWindow* window = chooser->GetChooserWindow();
    window->SetToolTip(id->GetDisplayName());
    {
        // Filling may add a great many entries; the lock holds back the redrawing until the block
        // ends.
        wxWindowUpdateLocker frozen(window);
        chooser->Fill(*GetUnit()->GetIdManager(), include, exclude, options, extra);
    }
    auto* control = new zemGenericIDComboBox(chooser, id);
    control->SetPage(this);
    // The row owns the adapter, the container owns the window. GetControl prefers the adapter,
    // while conditions and layout work on the window in valueControl.
    r->adapter.reset(control);
    r->valueControl = window;
    window->Bind(wxEVT_COMBOBOX, &zemGenericIDComboBox::OnSelected, control);
    if (flags & FLAG_PLACE)
    {
        EnsureColumns(CurrentGrid(), c, columnSpan);
        Place(window, c, row, 1, columnSpan, wxEXPAND, 0);
    }
    return r;
}

GenericPageRow* zemGenericPage::AddIDComboBoxByName(int column, int row, const wxString& name, const wxString& label,
                                                    uint32_t flags, int columnSpan, uint64_t include, uint64_t exclude,
                                                    uint64_t options, uint32_t extra)
{
    return AddIDComboBox(column, row, FindIdByName(name), label, flags, columnSpan, include, exclude, options, extra);
}

GenericPageRow* zemGenericPage::AddIDComboBoxByKey(int column, int row, uint32_t key, const wxString& label,
                                                   uint32_t flags, int columnSpan, uint64_t include, uint64_t exclude,
                                                   uint64_t options, uint32_t extra)
{
    return AddIDComboBox(column, row, FindIdByKey(key), label, flags, columnSpan, include, exclude, options, extra);
}

GenericPageRow* zemGenericPage::AddCheckbox(int column, int row, zemIdType* id, const wxString& label, uint32_t flags,
                                            uint32_t checkedValue, uint32_t uncheckedValue)
{
    if (IsMissing(id))
        return nullptr;
    // FLAG_CHECKBOX tells RefreshControls that the caption belongs to the value window, as the row
    // has no separate label.
    GenericPageRow* r = NewRow(flags | FLAG_CHECKBOX, id);
    wxString shownLabel = label;
    if (label.empty())
        shownLabel = zemIdFormat::GetFullName(*id);
    else
        r->flags |= FLAG_OWN_CHECKBOX_LABEL;
    auto* box = new zemGenericCheckbox(m_currentContainer, id, shownLabel, checkedValue, uncheckedValue);
    box->SetPage(this);
    r->valueControl = box;
    if (flags & FLAG_PLACE)
    {
        EnsureColumns(CurrentGrid(), column, 1);
        Place(box, column, row, 1, 1, wxEXPAND, 0);
    }
    return r;
}

GenericPageRow* zemGenericPage::AddCheckboxByName(int column, int row, const wxString& name, const wxString& label,
                                                  uint32_t flags, uint32_t checkedValue, uint32_t uncheckedValue)
{
    return AddCheckbox(column, row, FindIdByName(name), label, flags, checkedValue, uncheckedValue);
}

GenericPageRow* zemGenericPage::AddCheckboxByKey(int column, int row, uint32_t key, const wxString& label,
                                                 uint32_t flags, uint32_t checkedValue, uint32_t uncheckedValue)
{
    return AddCheckbox(column, row, FindIdByKey(key), label, flags, checkedValue, uncheckedValue);
}

GenericPageRow* zemGenericPage::AddLabel(int column, int row, zemIdType* id, int columnSpan, uint32_t flags,
                                         const wxString& suffix)
{
    if (IsMissing(id))
        return nullptr;
    GenericPageRow* r = NewRow(flags, id);
    // The text is kept as unitsWindow and the row has no control, so its value cannot be edited
    // here, and Import does not take the id on account of this row.
    r->unitsWindow = new zemHtmlStaticText(m_currentContainer, wxID_ANY, UnitTextOf(id) + suffix);
    if (flags & FLAG_PLACE)
    {
        EnsureColumns(CurrentGrid(), column, columnSpan);
        Place(r->unitsWindow, column, row, 1, 1, wxEXPAND | wxLEFT, 5);
    }
    return r;
}

GenericPageRow* zemGenericPage::AddLabelByName(int column, int row, const wxString& name, int columnSpan,
                                               uint32_t flags, const wxString& suffix)
{
    return AddLabel(column, row, FindIdByName(name), columnSpan, flags, suffix);
}

GenericPageRow* zemGenericPage::AddLabelByKey(int column, int row, uint32_t key, int columnSpan, uint32_t flags,
                                              const wxString& suffix)
{
    return AddLabel(column, row, FindIdByKey(key), columnSpan, flags, suffix);
}

// ---------------------------------------------------------------------------
// Conditions

GenericPageRow* zemGenericPage::DisableAlways(GenericPageRow* row)
{
    if (row)
        row->disableAlways = true;
    return row;
}

GenericPageRow* zemGenericPage::HideAlways(GenericPageRow* row)
{
    if (row)
        row->hideAlways = true;
    return row;
}

// Adds one condition to the list picked by `kind` and `mode`. A null row or a missing id changes
// nothing, and the row comes back either way so that calls can be chained.
GenericPageRow* zemGenericPage::AddCondition(GenericPageRow* row, zemIdType* id, double value, int mode, int comparison,
                                             int kind)
{
    if (!row || IsMissing(id))
        return row;
    // Listing the row under the condition's id is what makes RefreshControls check it again when
    // that id changes.
    AddDependant(id, row);
    GenericPageCondition condition;
    condition.id = id;
    condition.value = value;
    // The comparison is kept in one byte; whatever does not fit becomes 255. So 3 stays 3, while
    // -1 and 300 both give 255.
    condition.comparison = uint8_t(comparison < 0 || comparison > 255 ? 255 : comparison);
    // One line for each ConditionKind, in the order of the enum, with the "all" list before the
    // "any" list. The index `mode - 1` relies on MODE_ALL being 1 and MODE_ANY being 2.
    std::vector<GenericPageCondition>* lists[4][2] = {
        {&row->disableAll, &row->disableAny},
        {&row->hideAll, &row->hideAny},
        {&row->enableAll, &row->enableAny},
        {&row->showAll, &row->showAny},
    };
    if (mode == GenericPageCondition::MODE_ALL || mode == GenericPageCondition::MODE_ANY)
        lists[kind][mode - 1]->push_back(condition);
    return row;
}

// Writes the three public forms for one kind: by id, by name and by key. The last two look the id
// up in the row's own unit and test the row first, so a null row reaches AddCondition with a null
// id and is simply returned.
#define ZEM_CONDITION_FORMS(Name, kind)                                                                                \
    GenericPageRow* zemGenericPage::Add##Name##Condition(GenericPageRow* row, zemIdType* id, double value, int mode,   \
                                                         int comparison)                                               \
    {                                                                                                                  \
        return AddCondition(row, id, value, mode, comparison, kind);                                                   \
    }                                                                                                                  \
    GenericPageRow* zemGenericPage::Add##Name##ConditionByName(GenericPageRow* row, const wxString& name,              \
                                                               double value, int mode, int comparison)                 \
    {                                                                                                                  \
        zemIdType* id =                                                                                                \
            row && row->unit && !name.empty() ? row->unit->GetIdManager()->FindByName(name, true) : nullptr;           \
        return AddCondition(row, id, value, mode, comparison, kind);                                                   \
    }                                                                                                                  \
    GenericPageRow* zemGenericPage::Add##Name##ConditionByKey(GenericPageRow* row, uint32_t key, double value,         \
                                                              int mode, int comparison)                                \
    {                                                                                                                  \
        zemIdType* id = row && row->unit                                                                               \
                            ? row->unit->GetIdManager()->FindById(uint16_t(key >> 16), uint16_t(key & 0xFFFF))         \
                            : nullptr;                                                                                 \
        return AddCondition(row, id, value, mode, comparison, kind);                                                   \
    }

ZEM_CONDITION_FORMS(Disable, KIND_DISABLE)
ZEM_CONDITION_FORMS(Hide, KIND_HIDE)
ZEM_CONDITION_FORMS(Enable, KIND_ENABLE)
ZEM_CONDITION_FORMS(Show, KIND_SHOW)
#undef ZEM_CONDITION_FORMS

void zemGenericPage::AddDependant(zemIdType* id, GenericPageRow* row)
{
    // A FindControls answer already cached for this id does not take up a row added later, so rows
    // and conditions belong in BuildPage, before the first lookup.
    auto& list = m_dependants[id];
    if (!list)
        list.reset(new std::vector<GenericPageRow*>());
    list->push_back(row);
}

// ---------------------------------------------------------------------------
// Lookup and refresh

std::vector<GenericPageRow*> zemGenericPage::FindControls(zemIdType* id)
{
    // The search below asks every row for its unit selectors, so its answer is kept until
    // DeleteRows empties the cache.
    auto cached = m_rowCache.find(id);
    if (cached != m_rowCache.end())
        return cached->second;
    std::vector<GenericPageRow*> result;
    std::unordered_set<GenericPageRow*> seen;
    // Adds the rows listed under one id. `seen` keeps a row that is reached through several
    // selectors from being added again.
    auto addAll = [&](zemIdType* key) {
        auto it = m_dependants.find(key);
        if (it == m_dependants.end())
            return;
        for (GenericPageRow* row : *it->second)
            if (seen.insert(row).second || key == id)
                result.push_back(row);
    };
    addAll(id);
    if (id)
    {
        // Units tie ids together in two directions: first come the rows listed under the selectors
        // of this id's unit, then, in the loop after it, the rows whose own unit this id selects.
        // The second is what renews the units of every quantity when a selector changes.
        for (zemIdType* selector : zemIdFormat::GetUnitSelectorIds(*id))
            addAll(selector);
        for (GenericPageRow* row : m_rows)
        {
            if (!row->id || seen.count(row))
                continue;
            const std::vector<zemIdType*> selectors = zemIdFormat::GetUnitSelectorIds(*row->id);
            if (std::find(selectors.begin(), selectors.end(), id) != selectors.end())
            {
                seen.insert(row);
                result.push_back(row);
            }
        }
    }
    // Own rows to the front, the last of them first.
    std::vector<GenericPageRow*> own, others;
    for (GenericPageRow* row : result)
        (row->id == id ? own : others).push_back(row);
    // With own rows A and B, added in that order, and another row C, the result is B, A, C. OwnRow
    // and the getters therefore answer from the row added last.
    std::reverse(own.begin(), own.end());
    own.insert(own.end(), others.begin(), others.end());
    // Callers get a copy, so their loops do not depend on the cache, which DeleteRows may empty.
    m_rowCache[id] = own;
    return own;
}

// Returns true if the page was built anew. All rows and controls the caller knew are gone then,
// and it must stop using them.
bool zemGenericPage::RebuildIfNeeded(zemIdType* id)
{
    if (!id)
        return false;
    bool rebuild = false;
    // Compares unique names and not pointers, so another id object with the same name starts a
    // rebuild too.
    for (auto it = m_rebuildIds.rbegin(); it != m_rebuildIds.rend() && !rebuild; ++it)
        rebuild = *it && (*it)->GetUniqueName() == id->GetUniqueName();
    if (!rebuild)
        return false;
    Freeze();
    // Writes the edits into the ids while the controls still exist; the Extract further down
    // brings them back into the new ones.
    Store();
    DeleteRows();
    // The change usually comes from an event of one of the old windows,
    // which is still being handled: they go once it is over.
    std::vector<wxWeakRef<wxWindow>> old;
    // Walks the sizers only: a window inside another window goes with its parent, and spacers have
    // neither a sizer nor a window.
    std::function<void(wxSizer*)> collect = [&](wxSizer* sizer) {
        for (wxSizerItem* item : sizer->GetChildren())
            if (item->GetSizer())
                collect(item->GetSizer());
            else if (wxWindow* window = item->GetWindow())
            {
                // The old windows live on for a moment beside the new ones and must not be seen.
                window->Hide();
                old.emplace_back(window);
            }
    };
    if (wxSizer* sizer = GetSizer())
        collect(sizer);
    // Deletes the old sizers, so it can only happen after the windows were collected from them.
    // The windows themselves are not touched by it.
    SetSizer(nullptr);
    // The banner is no source of events; a new one replaces it below.
    if (wxWindow* banner = GetReadOnlyBanner())
        delete banner;
    // The list is copied into the call, and its weak references turn null if a window dies
    // earlier, for instance together with the page. Plain pointers would then be deleted twice.
    if (!old.empty() && wxTheApp)
        wxTheApp->CallAfter([old]() {
            for (const wxWeakRef<wxWindow>& window : old)
                if (window)
                    delete window.get();
        });
    CreateControls();
    if (IsReadOnly())
        SetReadOnly(true); // the banner went with the old windows
    Extract();
    // The rows are new, so the id has to be looked up again. The aim is to show the tab page that
    // holds the field just changed.
    std::vector<GenericPageRow*> rows = FindControls(id);
    if (!rows.empty() && rows.front()->valueControl)
    {
        wxWindow* child = rows.front()->valueControl;
        for (wxWindow* p = child->GetParent(); p && p != this; child = p, p = p->GetParent())
        {
            if (p->GetName() != TAB_CTRL_NAME)
                continue;
            wxNotebook* tabs = static_cast<wxNotebook*>(p);
            const int index = tabs->FindPage(child);
            // A new tab control already shows page 0, so only a later page has to be selected.
            if (index > 0)
                tabs->SetSelection(size_t(index));
            break;
        }
    }
    SendSizeEventToParent();
    Thaw();
    return true;
}

void zemGenericPage::RefreshControls(zemIdType* id)
{
    // A rebuild has read all values and conditions again, so there is nothing left to refresh.
    if (RebuildIfNeeded(id))
        return;
    // Only a text that changes is laid out anew (a unit's text is markup),
    // and only around the windows that changed size or were shown or hidden.
    // A text that needs no other room is drawn where it is: with every
    // minimum as before, the grid would place every window as before.
    std::vector<wxWindow*> changed;
    auto relabel = [&changed](wxWindow* window, const wxString& text) {
        if (window->GetLabel() == text)
            return;
        // Both measures are taken before the text changes: the room the window asks for and the
        // size it has. If neither moves, the window is left out of the layout.
        const wxSize room = window->GetEffectiveMinSize(), size = window->GetSize();
        window->SetLabel(text);
        // A label that sizes itself to its text is placed again.
        if (window->GetEffectiveMinSize() != room || window->GetSize() != size)
            changed.push_back(window);
    };
    for (GenericPageRow* row : FindControls(id))
    {
        // Rows without an id are here because of a condition only and have no text to renew.
        if (row->id)
        {
            if (row->firstWindow && (row->flags & FLAG_LABEL) && !(row->flags & FLAG_OWN_LABEL))
                relabel(row->firstWindow, zemIdFormat::GetFullName(*row->id) + ":");
            if (row->unitsWindow && !(row->flags & FLAG_OWN_UNITS))
                relabel(row->unitsWindow, UnitTextOf(row->id));
            if ((row->flags & FLAG_CHECKBOX) && !(row->flags & FLAG_OWN_CHECKBOX_LABEL) && row->valueControl)
                row->valueControl->wxWindow::SetLabel(zemIdFormat::GetFullName(*row->id));
            // Only rows of the changed id read their value again. The others came in through a
            // unit or a condition, and reading them too would discard edits the user has not
            // stored yet.
            if (row->id == id)
                if (GenericPageControl* control = row->GetControl())
                    control->Extract();
        }
        row->ApplyConditions(&changed);
    }
    // While CreateControls is still at work the page's hooks are not ready to be called.
    if (m_ready)
    {
        OnIdRefreshed(id);
        OnValueChanged();
    }
    // With nothing in the list this does no layout at all, which is the usual case when just a
    // value changed.
    LayoutAround(changed);
}

// Tries to lay out only the containers that hold changed windows and falls back on the whole page
// as soon as one of them needs another size.
void zemGenericPage::LayoutAround(const std::vector<wxWindow*>& changed)
{
    std::vector<wxWindow*> containers;
    // Several changed windows often share a container; each one is tested and laid out once.
    for (wxWindow* window : changed)
        if (std::find(containers.begin(), containers.end(), window->GetParent()) == containers.end())
            containers.push_back(window->GetParent());
    // Their grids keep the minimum the test below works out for the layout
    // that follows it: nothing changes in between.
    std::vector<zemContainerGrid*> grids;
    for (wxWindow* container : containers)
        if (auto* grid = container ? dynamic_cast<zemContainerGrid*>(container->GetSizer()) : nullptr)
        {
            grid->KeepMinimum();
            grids.push_back(grid);
        }
    auto forget = [&grids]() {
        for (zemContainerGrid* grid : grids)
            grid->ForgetMinimum();
    };
    // A container whose minimum is what its holder last laid out keeps its
    // place and size: its own grid is all that moves. Any other change is
    // the whole page's.
    for (wxWindow* container : containers)
    {
        // `holder` is the sizer the container itself stands in. A container without one, or no
        // container at all, cannot be judged on its own and sends the work to the whole page.
        wxSizer* holder = container ? container->GetContainingSizer() : nullptr;
        wxSizerItem* item = holder ? holder->GetItem(container) : nullptr;
        if (!item || !container->GetSizer() || item->GetMinSize() != container->GetEffectiveMinSize())
        {
            // The layout of the whole page has to measure the grids afresh, so the kept minimums
            // must be gone before it starts.
            forget();
            SendSizeEventToParent();
            return;
        }
    }
    {
        // The containers are added to the changed windows so that both are placed in earnest;
        // other containers that get the same rectangle again drop the call in Repeats.
        std::vector<wxWindow*> touched = changed;
        touched.insert(touched.end(), containers.begin(), containers.end());
        zemKeptPlace::Around around(touched);
        for (wxWindow* container : containers)
            container->Layout();
    }
    // Both ways out have to forget, or the next layout would be given a minimum from before a
    // later change.
    forget();
}

// Own rows come first in FindControls, so this finds the one added last, or null when the id only
// plays a part in other rows' conditions or units.
GenericPageRow* zemGenericPage::OwnRow(zemIdType* id)
{
    for (GenericPageRow* row : FindControls(id))
        if (row->id == id)
            return row;
    return nullptr;
}

double zemGenericPage::GetValue(zemIdType* id)
{
    if (IsMissing(id))
        return 0;
    GenericPageRow* row = OwnRow(id);
    // What the control shows, including an edit not stored yet, takes precedence; the stored value
    // serves for ids without a control on this page.
    if (GenericPageControl* control = row ? row->GetControl() : nullptr)
        return control->GetValue();
    return id->GetValue()->GetDouble();
}

// Formats from the control first and from the stored value otherwise, like GetValue, so the two
// agree.
wxString zemGenericPage::GetValueText(zemIdType* id)
{
    if (IsMissing(id))
        return zemTranslate("Unknown");
    GenericPageRow* row = OwnRow(id);
    if (GenericPageControl* control = row ? row->GetControl() : nullptr)
        return control->GetText();
    return zemIdFormat::FormatValue(*id);
}

wxString zemGenericPage::GetLabelText(zemIdType* id)
{
    if (IsMissing(id))
        return zemTranslate("Unknown");
    GenericPageRow* row = OwnRow(id);
    // A label made by RowLabel from the id's name comes with its closing colon; the plain name at
    // the end has none.
    if (row && row->firstWindow)
        return row->firstWindow->GetLabel();
    if (row && row->valueControl)
        return row->valueControl->wxWindow::GetLabel();
    return zemIdFormat::GetFullName(*id);
}

wxString zemGenericPage::GetUnitsText(zemIdType* id)
{
    if (IsMissing(id))
        return zemTranslate("Unknown");
    GenericPageRow* row = OwnRow(id);
    if (row && row->unitsWindow)
        return row->unitsWindow->GetLabel();
    return zemIdFormat::GetUnitText(*id);
}

// Stores the value first, since the refresh reads it from the id into the controls. The refresh
// may rebuild the page, so the caller must not use row pointers from before this call.
void zemGenericPage::SetValue(zemIdType* id, double value)
{
    if (!id)
        return;
    id->GetValue()->SetDouble(value);
    RefreshControls(id);
}

// ---------------------------------------------------------------------------
// Printing

GenericPageRow* zemGenericPage::EnclosingRow(wxWindow* start) const
{
    // Climbs from the window's parent towards the page and returns the row of the nearest window
    // that holds it; null means that no row encloses it.
    for (wxWindow* p = start ? start->GetParent() : nullptr; p && p != this; p = p->GetParent())
        for (GenericPageRow* row : m_rows)
            if (row->firstWindow == p || row->valueControl == p || row->unitsWindow == p)
                return row;
    return nullptr;
}

// Rows without an id, such as titles, buttons and tab controls, are not printed themselves. They
// still count as surroundings: a field in a roll-down panel on a tab page is printed only if
// neither the panel's row nor that of the tab control is hidden.
bool zemGenericPage::IsPrintedRow(const GenericPageRow* row) const
{
    if (!row->id || GenericPageRow::IsHidden(row))
        return false;
    const GenericPageRow* current = row;
    for (;;)
    {
        // Any window of the row will do as a starting point. EnclosingRow begins at its parent, so
        // each round moves outwards and the loop ends at the page.
        wxWindow* start = current->valueControl  ? current->valueControl
                          : current->firstWindow ? current->firstWindow
                                                 : current->unitsWindow;
        const GenericPageRow* outer = EnclosingRow(start);
        if (!outer)
            return true;
        if (GenericPageRow::IsHidden(outer))
            return false;
        current = outer;
    }
}

void zemGenericPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    report->PushFont(wxString(), 2);
    report->BeginTable(*wxWHITE, 0);
    for (GenericPageRow* row : m_rows)
    {
        if (!IsPrintedRow(row))
            continue;
        wxString label = row->firstWindow ? row->firstWindow->GetLabel() : wxString();
        // A checkbox row has no label window; its caption is on the box itself. Other rows without
        // a label use the full name of their id.
        if (label.empty() && row->valueControl)
        {
            auto* native = dynamic_cast<wxCheckBox*>(row->valueControl);
            label = native ? native->GetLabel() : zemIdFormat::GetFullName(*row->id);
        }
        GenericPageControl* control = row->GetControl();
        // Prints what the control shows, which can differ from the stored value.
        const wxString value = control ? control->GetText() : wxString();
        const wxString units = row->unitsWindow ? row->unitsWindow->GetLabel() : wxString();
        report->BeginRow(*wxWHITE);
        // A row gives three cells even where a text is empty, so label, value and units stay in
        // their columns.
        for (const wxString& text : {label, value, units})
        {
            report->BeginCell(*wxWHITE, 1);
            report->AddText(text);
            report->EndCell();
        }
        report->EndRow();
    }
    report->EndTable();
    report->AddText(" ");
    report->AddLineBreak();
    report->PopFont();
}

// ---------------------------------------------------------------------------
// Import and page states

wxString zemGenericPage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString();
}

bool zemGenericPage::IsSameAs(zemImportBlock* other)
{
    // Only the kind of page counts and not its instance, so the page of one stream may take its
    // values from that of another. Import does the translation.
    return other && other->GetClassName() == GetClassName();
}

// Makes `setup` the page's own side and takes the instance from the page record, 0 without one. A
// source attached earlier no longer counts as the effective side.
void zemGenericPage::SetTargetSetup(zemSetupData* setup)
{
    m_ownSetup = setup;
    m_ownInstance = GetClassInfo() ? GetClassInfo()->GetValue() : 0;
    m_effectiveIsSource = false;
}

bool zemGenericPage::AttachSource(zemImportBlock* dragged, wxWindow*)
{
    auto* source = dynamic_cast<zemGenericPage*>(dragged);
    // A null part or one of another kind is refused, and a source attached earlier stays in place.
    if (!source)
        return false;
    // Takes the dragged page's own side, not a source it may have itself. Only the setup and the
    // instance are kept, so Import needs the setup to stay alive but not the dragged page.
    m_sourceSetup = source->m_ownSetup;
    m_sourceInstance = source->m_ownInstance;
    m_effectiveIsSource = true;
    return true;
}

bool zemGenericPage::Import()
{
    zemPresetDataBlock* presets =
        m_sourceSetup ? dynamic_cast<zemPresetDataBlock*>(m_sourceSetup->FindBlock(zemMakeTag("PRST"))) : nullptr;
    // Without a source or its preset block there is nothing to read, and the dialog is told to
    // stop.
    if (!presets)
        return false;
    zemTabPageWnd* setupWindow = GetUnit() ? GetUnit()->GetSetupWindow() : nullptr;
    // A part in the import tree has no window, and its rows exist only once CreateControls has
    // run. The page is therefore built under the setup window just to learn which ids it edits.
    if (!GetHandle())
    {
        if (!setupWindow)
            return false;
        CreatePageWindow(setupWindow);
        CreateControls();
    }
    std::vector<zemIdType*> ids;
    // Takes each id once, in row order, and only from rows with a value window: an id that is
    // merely shown as a label is not imported.
    for (GenericPageRow* row : m_rows)
        if (row->id && row->valueControl && std::find(ids.begin(), ids.end(), row->id) == ids.end())
            ids.push_back(row->id);
    BeforeDestroy();
    for (zemIdType* id : ids)
    {
        // The ids are those of the own instance. If the page is instance 0 and the source is
        // instance 2, each value is read from element 2 of its id and written to the own one.
        zemIdType* source =
            m_sourceInstance == m_ownInstance ? id : zemIdType::SelectElement(id, uint16_t(m_sourceInstance));
        // An id that the source's presets do not hold keeps its present value, and the import
        // still succeeds.
        if (zemIdValue* value = presets->GetValue(source))
            id->GetValue()->CopyFrom(*value);
    }
    return true;
}

void zemGenericPage::SetPageState(int pageNumber, bool state)
{
    zemSetupWindowCallback* window = zemGetSetupWindowCallback(GetUnit());
    // The folder lists its pages from the stored values, which a read-only
    // page never changes: a choice it shows but cannot store switches nothing.
    if (!window || !GetClassInfo() || IsReadOnly())
        return;
    // The record is a neighbour in the same folder: the upper half comes from this page's number
    // and the lower half from the argument. From page 0x00030005, page number 7 gives 0x00030007.
    const uint32_t key = (uint32_t(GetClassInfo()->GetPageNumber()) & 0xFFFF0000u) | (uint32_t(pageNumber) & 0xFFFFu);
    // A number the setup window does not know is passed over without effect.
    if (zemPageClassInfo* info = window->FindPageInfo(key))
        info->SetChecked(state, false);
}

void zemGenericPage::RefreshPageTree()
{
    if (zemSetupWindowCallback* window = zemGetSetupWindowCallback(GetUnit()))
        window->RefreshPageTree();
}
