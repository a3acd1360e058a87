/*
 * Shows a unit's pages as tabs in one frame and lets a tab move out into a frame of its own and
 * back. Each tab has a record in m_records and a holder panel in the notebook, both at the same
 * index, and the active record's page fills the shared toolbar. A page leaves in a fixed order:
 * its tools are cleared, its record and tab are removed, and then it is either disposed of or
 * handed to a zemUndockedFrame. Both frames hold a reference to the unit, which must outlast their
 * pages.
 */
#include "views/zemTabFrameDialog.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "host/zemCallbackImplementation.h"
#include "report/zemTabPageWnd.h"
#include "views/zemConnectionMenu.h"
#include "views/zemViewTools.h"

namespace
{
const long kToolBarStyle = wxTB_HORIZONTAL | wxTB_FLAT | wxTB_DOCKABLE | wxTB_TEXT;

wxToolBar* MakeToolBar(wxFrame* frame)
{
    wxToolBar* bar = frame->CreateToolBar(kToolBarStyle, zemID_TAB_TOOLBAR);
    bar->SetToolBitmapSize(wxSize(24, 24));
    return bar;
}

bool ConfirmClose()
{
    return zemMessageBox(zemTranslate("Are you sure you wish to close this view?"), zemTranslate("Confirm..."),
                         wxYES_NO) == wxYES;
}

// A tool moves no focus: what the page's cell editors hold goes in first.
void TakeEditsBeforeTool(const wxEvent& event, wxToolBar* toolBar, zemTabPageWnd* page)
{
    // wxEVT_TOOL is the same event type as wxEVT_MENU, so the ID is looked up in the bar to leave
    // out menu commands that have no tool there.
    if (event.GetEventType() == wxEVT_TOOL && page && toolBar && toolBar->FindById(event.GetId()))
        page->TakeOpenEdits();
}
} // namespace

// The close step runs first, while the page still has its children and data source. The unit's
// setup pointer is cleared only if it points to this page, so disposing of another page leaves a
// registered setup alone. The children go before the data source is taken away, so they never
// outlive it on the page. A null page is ignored; a null unit only skips the setup pointer.
void zemDisposeUnitPage(zemTabPageWnd* page, zemUnit* unit)
{
    if (!page)
        return;
    page->RunCloseStep();
    if (unit && unit->GetSetupWindow() == page)
        unit->SetSetupWindow(nullptr);
    page->DestroyChildren();
    page->SetDataSource(nullptr);
    page->Destroy();
}

zemTabPageWnd* zemMakeSetupWindow(zemUnit* unit, int mode, wxWindow* parent)
{
    zemTabPageWnd* setup = unit ? unit->CreateSetupWindow(mode, parent) : nullptr;
    if (!setup)
        return nullptr;
    // The unit learns of the setup window only after a successful Reload, so a failed one can be
    // destroyed here without leaving a pointer to it in the unit.
    if (!setup->Reload())
    {
        setup->Destroy();
        return nullptr;
    }
    unit->SetSetupWindow(setup);
    return setup;
}

// --- zemTabFrameDialog -------------------------------------------------------

wxBEGIN_EVENT_TABLE(zemTabFrameDialog, wxFrame)
    EVT_CLOSE(zemTabFrameDialog::OnCloseWindow)
    EVT_NOTEBOOK_PAGE_CHANGED(zemID_TAB_NOTEBOOK, zemTabFrameDialog::OnPageChanged)
    EVT_TOOL(zemID_TOOL_UNDOCK, zemTabFrameDialog::UndockPage)
    EVT_TOOL(zemID_TOOL_CLOSE_TAB, zemTabFrameDialog::OnCloseTab)
wxEND_EVENT_TABLE()

zemTabFrameDialog::zemTabFrameDialog(zemUnitRef unit, wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : wxFrame(parent, id, title, pos, size, style, name), m_unit(std::move(unit))
{
    SetIcon(zemGetAppIcon());
    m_toolBar = MakeToolBar(this);
    m_notebook = new wxNotebook(this, zemID_TAB_NOTEBOOK);
}

zemTabFrameDialog::~zemTabFrameDialog()
{
    // Removing tabs below can send page change events; with this set OnPageChanged ignores them
    // and activates no page that is about to go.
    m_closing = true;
    DeactivatePage();
    m_active = nullptr;
    for (zemTabPageRecord* record : m_records)
    {
        // The tab is looked up by its holder because the notebook shrinks in this loop while
        // m_records keeps its length, so their indices no longer agree.
        const int index = m_notebook->FindPage(record->holder);
        if (index != wxNOT_FOUND)
            m_notebook->RemovePage((size_t)index);
        zemDisposeUnitPage(record->page, m_unit.get());
        DropRecord(record);
    }
    m_records.clear();
    // Frames undocked from here keep their own hold; this one goes now.
    for (zemUndockedFrame* frame : m_undocked)
        frame->DetachFromTabFrame();
    m_undocked.clear();
    // Released last: disposing of the pages above still uses the unit.
    m_unit.reset();
}

void zemTabFrameDialog::AddPage(const wxString& title, zemTabPageWnd* page, int32_t flags)
{
    if (!page)
        return;
    // zemTAB_NO_ACTIVATE is not kept in the record, so it does not travel with the page when it is
    // undocked and redocked later.
    auto* record = new zemTabPageRecord{title, page, flags & ~zemTAB_NO_ACTIVATE};
    // The record must be in the list before the notebook gets its tab: the change event sent from
    // there finds the record by tab index.
    m_records.push_back(record);
    // Each tab is a holder made in the notebook: GTK does not show a page
    // that was reparented into a notebook.
    record->holder = new wxPanel(m_notebook);
    record->holder->SetSizer(new wxBoxSizer(wxVERTICAL));
    page->Reparent(record->holder);
    page->Show();
    record->holder->GetSizer()->Add(page, 1, wxEXPAND);
    // The notebook selects every new tab, also with zemTAB_NO_ACTIVATE; its
    // change event makes the page active.
    m_notebook->AddPage(record->holder, title, true);
    // Covers the case that no change event has made the page active. ChangeSelection below sends
    // no events, so it cannot start another switch.
    if (m_active != record)
        SwitchToPage(record);
    m_notebook->ChangeSelection(m_records.size() - 1);
}

// Stays on the active tab if that is a setup, otherwise goes to the first setup in tab order.
// Undocked frames are not searched, so a setup shown in one of them gives false.
bool zemTabFrameDialog::SelectSetupPage()
{
    if (m_active && (m_active->flags & zemTAB_SETUP))
        return true;
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i]->flags & zemTAB_SETUP)
        {
            SwitchToPage(m_records[i]);
            m_records[i]->page->SetFocus();
            m_notebook->ChangeSelection(i);
            return true;
        }
    return false;
}

void zemTabFrameDialog::RemoveUndockedFrame(zemUndockedFrame* frame)
{
    // A frame that is not in the list changes nothing. This matters because an undocked frame
    // calls here from its close handler and again from its destructor.
    m_undocked.erase(std::remove(m_undocked.begin(), m_undocked.end(), frame), m_undocked.end());
}

// Only asks and closes nothing: the first page that refuses ends the round with false, and the
// pages asked before it stay open. An undocked frame whose page has been redocked has none to ask.
bool zemTabFrameDialog::ConfirmDiscardAll()
{
    for (zemTabPageRecord* record : m_records)
        if (!record->page->MayGo())
            return false;
    for (zemUndockedFrame* frame : m_undocked)
        if (frame->GetPage() && !frame->GetPage()->MayGo())
            return false;
    return true;
}

void zemTabFrameDialog::DropRecord(zemTabPageRecord* record)
{
    // Out of the notebook already; its page has gone or moved elsewhere.
    record->holder->Destroy();
    delete record;
}

// Expects an empty toolbar, as DeactivatePage leaves it: the page adds its own tools first, then
// the frame's follow as far as the record's flags allow. Realize is needed for the added tools to
// appear.
void zemTabFrameDialog::ActivatePage()
{
    if (!m_active)
        return;
    m_active->page->CreateToolBar(m_toolBar, this);
    if (!(m_active->flags & zemTAB_NO_UNDOCK))
        m_toolBar->AddTool(zemID_TOOL_UNDOCK, "Undock", zemToolBitmap("png_24/normal/Minus24.png"),
                           "Undock from this window");
    m_toolBar->AddSeparator();
    if (!(m_active->flags & zemTAB_NO_CLOSE))
        m_toolBar->AddTool(zemID_TOOL_CLOSE_TAB, "Close Tab", zemToolBitmap("png_24/normal/Stop24.png"),
                           "Close this tab immediately");
    m_toolBar->Realize();
    Layout();
}

void zemTabFrameDialog::DeactivatePage()
{
    // The page gets its call while its tools are still in the bar. m_active is left as it is; the
    // callers change it afterwards.
    if (m_active)
        m_active->page->OnToolHook(m_toolBar, this);
    m_toolBar->ClearTools();
    m_toolBar->Realize();
    Layout();
}

// The old page must be deactivated before m_active changes, since DeactivatePage reaches it
// through m_active. A null record leaves the bar empty and no page active.
void zemTabFrameDialog::SwitchToPage(zemTabPageRecord* record)
{
    // The notebook shows only the selected page; a hidden page would also
    // lose its tab (GTK), so the pages stay shown.
    if (m_active)
        DeactivatePage();
    m_active = record;
    if (!m_active)
        return;
    m_active->page->Show();
    ActivatePage();
}

// Relies on m_records and the notebook's tabs having the same order; null when no tab is selected
// or the index has no record.
zemTabPageRecord* zemTabFrameDialog::SelectedRecord() const
{
    const int selection = m_notebook->GetSelection();
    if (selection == wxNOT_FOUND || (size_t)selection >= m_records.size())
        return nullptr;
    return m_records[(size_t)selection];
}

void zemTabFrameDialog::OnPageChanged(wxBookCtrlEvent& event)
{
    // Notebooks inside the pages send their own changes up here.
    if (event.GetEventObject() != m_notebook || m_closing)
        return;
    const int index = event.GetSelection();
    if (index < 0 || (size_t)index >= m_records.size())
        return;
    zemTabPageRecord* record = m_records[(size_t)index];
    if (record != m_active)
        SwitchToPage(record);
    m_notebook->ChangeSelection((size_t)index);
    record->page->SetFocus();
}

// Takes the selected tab out of the list and the notebook but destroys nothing: the caller gets
// the record and has to pass it to DropRecord once the page is disposed of or moved.
zemTabPageRecord* zemTabFrameDialog::RemoveSelected()
{
    zemTabPageRecord* record = SelectedRecord();
    if (!record)
        return nullptr;
    const int index = m_notebook->GetSelection();
    // The page's tools go before the page leaves the notebook.
    if (m_active == record)
    {
        DeactivatePage();
        m_active = nullptr;
    }
    // The record goes before the tab, so that a change event sent from RemovePage finds matching
    // indices. With tabs 0, 1 and 2 and tab 1 removed, the former tab 2 is already at index 1 in
    // the list.
    m_records.erase(m_records.begin() + index);
    m_notebook->RemovePage((size_t)index);
    // Activates the tab now selected in case no change event did; it does nothing when that page
    // is already active.
    ActivateSelection();
    return record;
}

void zemTabFrameDialog::ActivateSelection()
{
    zemTabPageRecord* next = SelectedRecord();
    if (!next)
    {
        m_active = nullptr;
        return;
    }
    if (next != m_active)
        SwitchToPage(next);
}

void zemTabFrameDialog::RunCloseSteps()
{
    // A close step may run the event loop (a progress window): the list is
    // taken first.
    std::vector<zemTabPageWnd*> pages;
    for (zemTabPageRecord* record : m_records)
        pages.push_back(record->page);
    for (zemTabPageWnd* page : pages)
        page->RunCloseStep();
}

void zemTabFrameDialog::DetachUndockedFrames()
{
    for (zemUndockedFrame* frame : m_undocked)
        frame->DetachFromTabFrame();
    m_undocked.clear();
}

// Closes the selected tab, and the frame with it when it was the last one. False means that the
// tab stayed, because none was selected, its flags forbid it or the page refused.
bool zemTabFrameDialog::CloseSelectedTab(bool force)
{
    zemTabPageRecord* record = SelectedRecord();
    if (!record)
        return false;
    // zemTAB_NO_CLOSE protects a tab only while there are others; as the last one it may close,
    // otherwise the frame could not be closed by its user.
    if ((record->flags & zemTAB_NO_CLOSE) && m_records.size() > 1)
        return false;
    // A forced Close cannot be vetoed by the page, so the question is put beforehand. Without
    // force, Close(false) lets the page refuse by itself.
    if (force && !record->page->MayGo())
        return false;
    if (!record->page->Close(force))
        return false;
    RemoveSelected();
    zemDisposeUnitPage(record->page, m_unit.get());
    DropRecord(record);
    if (m_records.empty())
    {
        DetachUndockedFrames();
        m_closing = true;
        Destroy();
    }
    return true;
}

bool zemTabFrameDialog::TryBefore(wxEvent& event)
{
    TakeEditsBeforeTool(event, m_toolBar, m_active ? m_active->page : nullptr);
    return wxFrame::TryBefore(event);
}

void zemTabFrameDialog::OnCloseTab(wxCommandEvent&)
{
    CloseSelectedTab(true);
}

// A close that can be vetoed acts on the selected tab only: with three tabs one goes and the frame
// stays, with one the frame goes too. A forced close asks nothing, runs the close steps of all
// docked pages and destroys the frame.
void zemTabFrameDialog::OnCloseWindow(wxCloseEvent& event)
{
    if (!event.CanVeto())
    {
        if (m_closing)
            return;
        // Set before the close steps, because they may run the event loop and a second forced
        // close could arrive meanwhile.
        m_closing = true;
        RunCloseSteps();
        DetachUndockedFrames();
        Destroy();
        return;
    }
    // Read before the call, which shortens the list. When the last tab closes, CloseSelectedTab
    // has already called Destroy, so there is no veto.
    const bool last = m_records.size() == 1;
    if (!CloseSelectedTab(false) || !last)
        event.Veto();
}

void zemTabFrameDialog::UndockPage(wxCommandEvent&)
{
    zemTabPageRecord* record = SelectedRecord();
    if (!record || (record->flags & zemTAB_NO_UNDOCK))
        return;
    // A frame keeps at least one tab: without one nothing could be active.
    if (m_records.size() < 2)
        return;
    RemoveSelected();
    // A window may belong to only one sizer, and the new frame adds the page to its own.
    record->holder->GetSizer()->Detach(record->page);
    wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // With this frame as its parent the undocked one would be destroyed along with it, so it gets
    // no parent then.
    if (main == this)
        main = nullptr;
    auto* frame = new zemUndockedFrame(this, record->page, record->title, record->flags, main);
    // The size the view had here, so that its columns show as they did.
    zemFitOnDisplay(frame, this, GetSize());
    frame->Show();
    m_undocked.push_back(frame);
    // Only now, after the new frame's constructor has reparented the page: destroying the holder
    // earlier would take the page with it.
    DropRecord(record);
}

// --- zemUndockedFrame --------------------------------------------------------

wxBEGIN_EVENT_TABLE(zemUndockedFrame, wxFrame)
    EVT_CLOSE(zemUndockedFrame::OnClose)
    EVT_TOOL(zemID_TOOL_REDOCK, zemUndockedFrame::OnRedock)
wxEND_EVENT_TABLE()

zemUndockedFrame::zemUndockedFrame(zemTabFrameDialog* tabFrame, zemTabPageWnd* page, const wxString& title,
                                   int32_t flags, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name, zemUnitRef unit)
    : wxFrame(parent, id, title, pos, size, style, name), m_tabFrame(tabFrame), m_page(page), m_title(title),
      m_flags(flags), m_unit(tabFrame ? tabFrame->GetUnitRef() : std::move(unit))
{
    // m_unit is set by now: it comes from the tab frame if there is one, and the unit argument
    // counts only without it.
    SetIcon(zemGetAppIcon());
    m_toolBar = MakeToolBar(this);
    if (m_page)
    {
        m_page->Reparent(this);
        m_page->CreateToolBar(m_toolBar, this);
        m_page->Show();
    }
    if (m_tabFrame)
        m_toolBar->AddTool(zemID_TOOL_REDOCK, "Redock", zemToolBitmap("png_24/normal/Plus24.png"),
                           "Redock to the main window");
    m_toolBar->Realize();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (m_page)
        sizer->Add(m_page, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
}

zemUndockedFrame::~zemUndockedFrame()
{
    // Also when destroyed without a close: the unit window forgets it.
    if (m_tabFrame)
        m_tabFrame->RemoveUndockedFrame(this);
    // The page goes before this frame's hold on its unit.
    zemDisposeUnitPage(m_page, m_unit.get());
    m_page = nullptr;
    m_unit.reset();
}

// Leaves the frame open with its page and its own hold on the unit. With m_tabFrame null the
// destructor no longer calls back into the unit window, which may be gone by then. The caller
// clears its list itself, so nothing is erased while it loops over it.
void zemUndockedFrame::DetachFromTabFrame()
{
    m_toolBar->DeleteTool(zemID_TOOL_REDOCK);
    m_toolBar->DeleteTool(zemID_TOOL_RELOAD);
    m_toolBar->Realize();
    m_tabFrame = nullptr;
}

bool zemUndockedFrame::TryBefore(wxEvent& event)
{
    TakeEditsBeforeTool(event, m_toolBar, m_page);
    return wxFrame::TryBefore(event);
}

void zemUndockedFrame::OnClose(wxCloseEvent& event)
{
    // The page asks its own question: a setup only when it holds changes.
    if (event.CanVeto() && (m_page ? !m_page->Close(false) : !ConfirmClose()))
    {
        event.Veto();
        return;
    }
    // Closed with force: the page's close step runs all the same, asking nothing.
    if (m_page)
        m_page->RunCloseStep();
    zemTabFrameDialog* tabFrame = m_tabFrame;
    if (tabFrame)
        tabFrame->RemoveUndockedFrame(this);
    Destroy();
    if (tabFrame)
        tabFrame->Raise();
}

void zemUndockedFrame::OnRedock(wxCommandEvent&)
{
    if (!m_tabFrame || !m_page)
        return;
    zemTabPageWnd* page = m_page;
    m_page->OnToolHook(m_toolBar, this);
    GetSizer()->Detach(page);
    // Cleared before the close below, so that neither OnClose nor the destructor runs the close
    // step on the page or disposes of it; it lives on in the tab frame.
    m_page = nullptr;
    m_tabFrame->AddPage(m_title, page, m_flags);
    // Forced, because a close that can be vetoed would ask for confirmation now that the frame has
    // no page.
    Close(true);
}

// --- zemConnectedDialog ------------------------------------------------------

zemConnectedDialog::zemConnectedDialog(zemUnitRef unit, wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& pos, const wxSize& size, long style, const wxString& name)
    : zemTabFrameDialog(std::move(unit), parent, id, title, pos, size, style, name)
{
    // The unit argument has been moved into the base class, so the menu gets the unit through
    // GetUnit().
    auto* menu = new zemConnectionMenu(this, GetUnit(), this);
    // As the first page added it is tab 0. It cannot be undocked, and its tab closes only when no
    // other is left.
    AddPage(zemTranslate("Connection Menu"), menu, zemTAB_NO_CLOSE | zemTAB_NO_UNDOCK);
}
