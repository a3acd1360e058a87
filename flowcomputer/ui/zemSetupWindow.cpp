/*
 * Shows a flow computer's setup as a notebook of pages and writes that setup to a file. Each tab
 * holds a container, and at most one page is alive: it is built when its tab is selected and
 * destroyed when the tab is left. Edits travel from the page to the unit's setup data by Validate
 * and then Store; a tab change and SaveAs both run them in that order. The derived window supplies
 * the list of tabs, while the base window does the switching, the toolbar and the saving.
 */
#include "ui/zemSetupWindow.h"

#include <cstdio>

#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "common/zemFileOut.h"
#include "common/zemCommon.h"
#include "common/zemMainCallback.h"
#include "common/zemMessageSeam.h"
#include "common/zemPageClassInfo.h"
#include "common/zemPageContainer.h"
#include "setup/zemSetupData.h"
#include "ui/zemPageList.h"
#include "ui/zemSetupSummaryPage.h"
#include "unit/zemFlowComputer.h"

namespace
{
// 20 MiB (20 * 1024 * 1024), so that the many small writes of a setup are gathered in memory
// before they go to the disk.
constexpr size_t kSetupFileBuffer = 20971520;

wxBitmap ToolBitmap(const wxString& entry)
{
    // No host, an unknown entry and an invalid bitmap all end at the 24 by 24 bitmap below, so the
    // toolbar still gets a bitmap for the tool.
    if (zemMainCallback* host = zemGetMainCallback())
        if (wxBitmap* bitmap = host->GetResourceBitmap(entry))
            if (bitmap->IsOk())
                return *bitmap;
    return wxBitmap(24, 24);
}

void NotAvailable()
{
    zemMessageBox(zemTranslate("This function is not available in this version."));
}
} // namespace

// Returns an empty string on success and otherwise a translated message to show to the user. Once
// created, out is released on every path, including the one where Open fails.
wxString zemSaveSetupFile(zemFlowComputer* unit, const wxString& path, bool binary)
{
    const wxString failed = wxString::Format(zemTranslate("Error writing the setup file %s!"), path);
    if (!unit || !unit->GetSetupData())
        return failed;
    zemFileOut* out = CFileOut::Create();
    if (!out)
        return failed;
    out->SetTyped(true);
    if (!out->Open(path, binary ? 1 : 0))
    {
        out->Release();
        return wxString::Format(zemTranslate("Cannot open %s for writing!"), path);
    }
    // The buffer can be set only between Open, which provides the stream, and the first write: the
    // C library allows setvbuf only on a stream not yet used. The null pointer makes the library
    // allocate the buffer itself.
    if (FILE* stream = out->GetFile())
        std::setvbuf(stream, nullptr, _IOFBF, kSetupFileBuffer);
    const bool written = unit->SaveConfigFile(out);
    static_cast<CFileOut*>(out)->packed = true;
    // A failed write discards the new file; the old one stays.
    const bool closed = out->Close(!written);
    out->Release();
    // Buffered bytes may reach the disk only during Close, so a successful SaveConfigFile does not
    // yet prove a complete file. Both results have to be good.
    return written && closed ? wxString() : failed;
}

// --- zemSetupTabWnd ----------------------------------------------------------

zemSetupTabWnd::zemSetupTabWnd(zemFlowComputer* unit, int mode, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
    : zemSetupWindowBase(unit, parent, id, pos, size, style | wxSUNKEN_BORDER, name), m_unit(unit), m_mode(mode)
{
    // Laid out at the toolkit's tiny default size, the borders would leave
    // the pages a negative size; start at the size of the tab it goes into.
    if (size == wxDefaultSize && parent && parent->GetClientSize().x > 40 && parent->GetClientSize().y > 40)
        SetSize(parent->GetClientSize());
    m_notebook = new wxNotebook(this, ID_NOTEBOOK);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_notebook, 1, wxALL | wxEXPAND, 10);
    SetSizer(sizer);
    Layout();
    // Skip passes the event on, so that other size handling still runs after the notebook has been
    // fitted.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Layout();
        e.Skip();
    });
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &zemSetupTabWnd::OnTabChanging, this);
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &zemSetupTabWnd::OnTabChanged, this);
}

// Closing a window in connected mode puts the unit's setup data back to the image kept from the
// last read, so changes stored by the pages do not outlive the window. In other modes, or without
// a kept image, the setup data stays as edited.
zemSetupTabWnd::~zemSetupTabWnd()
{
    // The page was made from one of the records in m_roots, so it goes before they are released.
    DestroyCurrentPage();
    for (zemPageClassInfo* record : m_roots)
        record->Release();
    m_roots.clear();
    if (m_mode != MODE_CONNECTED || !m_unit || !m_unit->GetSetupData())
        return;
    zemCachedSetup* kept = m_unit->GetCachedSetup();
    if (!kept->hasImage)
        return;
    zemSetupData* setup = m_unit->GetSetupData();
    // The order counts: the old error and blocks are cleared first, then the image is read into
    // the empty setup, and the id values are applied last because they depend on what was read.
    setup->ClearError();
    // Blocks added since the read are not in the image: they go too.
    setup->DeleteAllBlocks();
    setup->ReadTheSetup(kept->image.data(), kept->image.size(), false);
    setup->ApplyIdValues();
}

void zemSetupTabWnd::BuildTabs()
{
    // Adding a selected tab can raise the notebook's change events. The flag makes both handlers
    // ignore them, since AddRootPage shows the first page itself and a second ShowPage would build
    // it again.
    m_building = true;
    BuildPageTree();
    m_building = false;
}

// False both for a read-only page and when there is no page, so callers may use m_currentPage
// without a null check once this returns true.
bool zemSetupTabWnd::IsEditable() const
{
    return m_currentPage && !m_currentPage->IsReadOnly();
}

// Stores the current page's edits before an action that needs the setup data up to date. False
// means that validation failed and the caller has to stop; with nothing to store the answer is
// true.
bool zemSetupTabWnd::LeaveCurrentPage()
{
    if (!IsEditable())
        return true;
    if (!m_currentPage->Validate())
        return false;
    m_currentPage->Store();
    return true;
}

// Takes over the record, which is released in ClearPages or the destructor. Records and tabs are
// added in step, so that index n in m_roots belongs to notebook page n; OnTabChanged relies on
// this.
void zemSetupTabWnd::AddRootPage(zemPageClassInfo* record, bool scroll)
{
    if (!record || !m_notebook)
        return;
    // In a normal build the first tab is selected, because m_currentRecord is still null. In a
    // restoring build it is the tab whose class, number and value were remembered by ClearPages.
    // All three are needed: the stream tabs share class and number 0 and differ only in their
    // value.
    const bool select = m_restoring ? record->GetClassName() == m_rememberedClass &&
                                          record->GetPageNumber() == m_rememberedPage &&
                                          record->GetValue() == m_rememberedValue
                                    : !m_currentRecord;
    auto* container = new zemPageContainer(m_notebook, false, scroll);
    m_roots.push_back(record);
    m_notebook->AddPage(container, record->GetTitle(), select);
    if (select && !m_currentRecord)
        ShowPage(record, container);
}

// Expects the previous page to be gone already, since m_currentPage is overwritten without being
// destroyed.
void zemSetupTabWnd::ShowPage(zemPageClassInfo* record, zemPageContainer* container)
{
    // Set before the page is created, so that a tab without a page still counts as the current one
    // and AddRootPage does not select another.
    m_currentRecord = record;
    zemBasePage* page = zemCreatePageFor(record, m_unit, container);
    // A page class that is not built yet leaves its tab empty.
    if (!page)
        return;
    // The controls must exist before SetReadOnly and Extract work on them. The lock is looked up
    // by page number, so tabs with the same number are locked together.
    page->CreateControls();
    m_currentPage = page;
    page->SetReadOnly(m_unit && m_unit->IsItemLocked((uint32_t)record->GetPageNumber()));
    page->Extract();
    page->SetFocus();
    container->SetPage(page);
}

void zemSetupTabWnd::DestroyCurrentPage()
{
    if (zemPage* page = m_currentPage)
    {
        // Cleared before the page is taken down, so that an event raised during its destruction
        // finds no current page instead of a half-destroyed one.
        m_currentPage = nullptr;
        page->BeforeDestroy();
        page->DestroyPage();
    }
}

// Empties the notebook for a rebuild. A given record is remembered so that a restoring build can
// select its tab again; with null, what was remembered earlier stays.
void zemSetupTabWnd::ClearPages(zemPageClassInfo* record)
{
    if (record)
    {
        m_rememberedPage = record->GetPageNumber();
        m_rememberedClass = record->GetClassName();
        m_rememberedValue = record->GetValue();
    }
    // The page is taken down through its own calls before DeleteAllPages destroys the container
    // around it. The records go last, as pages are built from them.
    DestroyCurrentPage();
    if (m_notebook)
        m_notebook->DeleteAllPages();
    for (zemPageClassInfo* root : m_roots)
        root->Release();
    m_roots.clear();
    m_currentRecord = nullptr;
}

void zemSetupTabWnd::OnTabChanging(wxBookCtrlEvent& event)
{
    // Without an old selection there is no page to check, and while the tabs are being built
    // nothing has been edited.
    if (m_building || event.GetOldSelection() == wxNOT_FOUND)
        return;
    // The veto keeps the user on the page with the invalid entry. Storing waits for OnTabChanged,
    // when the change is certain.
    if (IsEditable() && !m_currentPage->Validate())
        event.Veto();
}

void zemSetupTabWnd::OnTabChanged(wxBookCtrlEvent& event)
{
    if (m_building)
        return;
    // m_currentPage is still the page of the old tab here, already validated by OnTabChanging. It
    // has to be stored before DestroyCurrentPage below, or its edits are lost.
    if (event.GetOldSelection() != wxNOT_FOUND && IsEditable())
        m_currentPage->Store();
    const int selection = event.GetSelection();
    // Guards the index into m_roots, for example when the notebook has no selection left.
    if (selection == wxNOT_FOUND || selection >= (int)m_roots.size())
        return;
    DestroyCurrentPage();
    ShowPage(m_roots[(size_t)selection], static_cast<zemPageContainer*>(m_notebook->GetPage((size_t)selection)));
}

// This and the next three methods pass the page tree's requests to the current page. Without one
// they return null or an empty list, or do nothing.
zemPageClassInfo* zemSetupTabWnd::FindPageInfo(uint32_t pageKey)
{
    return m_currentPage ? m_currentPage->FindPageInfo(pageKey) : nullptr;
}

void zemSetupTabWnd::SelectPage(zemPageClassInfo* info)
{
    if (m_currentPage)
        m_currentPage->SelectPage(info);
}

std::vector<zemPageClassInfo*> zemSetupTabWnd::GetPageInfos()
{
    return m_currentPage ? m_currentPage->GetPageInfos() : std::vector<zemPageClassInfo*>();
}

void zemSetupTabWnd::RefreshPageTree()
{
    if (m_currentPage)
        m_currentPage->RefreshPageTree();
}

// Fills the toolbar and binds its commands on tabFrame, with this window as the handler.
void zemSetupTabWnd::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    if (!toolBar || !tabFrame)
        return;
    struct Tool
    {
        int id;
        const char* label;
        const char* help;
        const char* bitmap;
        void (zemSetupTabWnd::*handler)(wxCommandEvent&);
    };
    // The texts are kept untranslated, because the table is built once; zemTranslate is applied
    // each time the tools are added.
    static const Tool tools[] = {
        {zemID_TOOL_SAVE, "Save", "Save", "png_24/normal/Save24.png", &zemSetupTabWnd::SaveAs},
        {ID_TOOL_ID_INFO, "ID Info", "Lookup information on all IDs.", "search.png", &zemSetupTabWnd::OnNotAvailable},
        {zemID_TOOL_PRINT, "Print", "Print", "png_24/normal/Print24.png", &zemSetupTabWnd::PrintReport},
        {zemID_TOOL_PREVIEW, "Preview", "Print Preview", "png_24/normal/Print-preveiw24.png",
         &zemSetupTabWnd::ViewReport},
        {ID_TOOL_IMPORT, "Import", "Import Configuration elements from setup files (*.zem)(*.t36)",
         "png_24/normal/Import24.png", &zemSetupTabWnd::OnNotAvailable},
        {ID_TOOL_UPLOAD, "Upload", "Write current setup to the VELTRANOX T36 Diagnostics Board", "download.png",
         &zemSetupTabWnd::Upload},
        {zemID_TOOL_HELP, "Help", "Help", "png_24/normal/Help24.png", &zemSetupTabWnd::OnPageHook1},
    };
    for (const Tool& tool : tools)
    {
        toolBar->AddTool(tool.id, zemTranslate(tool.label), ToolBitmap(tool.bitmap), zemTranslate(tool.help));
        // Bound once, however often the tab becomes active again.
        tabFrame->Unbind(wxEVT_TOOL, tool.handler, this, tool.id);
        tabFrame->Bind(wxEVT_TOOL, tool.handler, this, tool.id);
    }
    toolBar->Realize();
}

void zemSetupTabWnd::OnNotAvailable(wxCommandEvent&)
{
    NotAvailable();
}

void zemSetupTabWnd::OnPageHook1(wxCommandEvent&)
{
    if (m_currentPage)
        m_currentPage->ShowHelp();
}

void zemSetupTabWnd::ViewReport(wxCommandEvent&)
{
    if (LeaveCurrentPage())
        NotAvailable();
}

void zemSetupTabWnd::PrintReport(wxCommandEvent&)
{
    if (LeaveCurrentPage())
        NotAvailable();
}

// Returns an empty path when the user cancels. An existing file is confirmed by the dialog itself,
// so SaveTo does not ask again.
wxString zemSetupTabWnd::ChooseSavePath()
{
    wxFileDialog dialog(this, zemTranslate("Save as..."), wxString(), wxString(),
                        "Setup File (*.t36)|*.t36|PDF File (*.pdf)|*.pdf|HTML File (*.htm;*.html)|*.htm;*.html|"
                        "Rich Text File (*.rtf)|*.rtf|Text File (*.txt)|*.txt|Excel File (*.xls)|*.xls|"
                        "Comma Seperated File (*.csv)|*.csv|All Files (*.*)|*.*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    return dialog.GetPath();
}

void zemSetupTabWnd::SaveAs(wxCommandEvent&)
{
    // Edits still in the page's controls are not in the setup data yet, and the file is written
    // from that data.
    if (!LeaveCurrentPage())
        return;
    const wxString path = ChooseSavePath();
    if (!path.empty())
        SaveTo(path);
}

bool zemSetupTabWnd::SaveTo(const wxString& path)
{
    const wxString extension = path.AfterLast('.').Upper();
    // AfterLast returns the whole text when there is no dot, so a file named just "t36" would
    // otherwise pass for one with that extension.
    const bool dotted = path.Find('.') != wxNOT_FOUND;
    if (dotted && (extension == "T36" || extension == "ZEMTXT"))
    {
        wxString error;
        {
            // The inner block ends the busy cursor before a message box can open.
            wxBusyCursor busy;
            error = zemSaveSetupFile(m_unit, path, extension == "T36");
        }
        if (error.empty())
            return true;
        zemMessageBox(error, "Error", wxOK | wxCENTRE);
        return false;
    }
    // Reports of the setup come with its printing.
    m_formatHint = FormatHintFromPath(path);
    m_saving = true;
    m_viewing = false;
    NotAvailable();
    return false;
}

void zemSetupTabWnd::Upload(wxCommandEvent&)
{
    if (!LeaveCurrentPage())
        return;
    NotAvailable();
}

// --- zemFlowComputerSetupWnd ---------------------------------------------------

zemFlowComputerSetupWnd::zemFlowComputerSetupWnd(zemFlowComputer* unit, int mode, wxWindow* parent)
    : zemSetupTabWnd(unit, mode, parent)
{
    // Called here and not in the base constructor, where a virtual call would not yet reach this
    // class's BuildPageTree.
    BuildTabs();
}

// The order of the calls is the order of the tabs, and the first one is shown when the window
// opens.
void zemFlowComputerSetupWnd::BuildPageTree()
{
    auto record = [](int number, zemPageFactory factory, const wxString& className, const wxString& title,
                     int value) {
        return CPageClassInfo::Create(number, factory, className, title, wxBitmap(), wxString(), value, false);
    };
    // Looks a page up by its class name, so this code needs no header for it.
    auto named = [](const char* className) { return zemFindPageFactory(className); };
    zemMainCallback* host = zemGetMainCallback();
    // Without a host there are no rights, and the Custom Calculations tab is left out.
    const unsigned int rights = host ? host->GetUserRights() : 0;

    AddRootPage(record(1, &zemSetupSummaryPage::Create, "zemSetupSummaryPage", zemTranslate("Summary"), 0), true);
    AddRootPage(record(2, named("zemIOPage"), "zemIOPage", zemTranslate("Hardware"), 0), true);
    AddRootPage(record(4, named("zemLoggingTab"), "zemLoggingTab", zemTranslate("Logging"), 0), true);
    if (rights & RIGHT_CUSTOM_CALCULATIONS)
        AddRootPage(record(8, named("zemCustomCalc"), "zemCustomCalc", zemTranslate("Custom Calculations"), 0),
                    false);
    AddRootPage(record(0, &zemGeneralPage::Create, "zemGeneralPage", zemTranslate("General"), 0), false);
    const int streams = GetUnit() ? GetUnit()->GetStreamCount() : 0;
    // The value is the stream's index from 0 and the title counts from 1: with two streams,
    // "Stream 1" carries value 0 and "Stream 2" value 1.
    for (int n = 0; n < streams; ++n)
        AddRootPage(record(0, named("zemStreamPageList"), "zemStreamPageList",
                           wxString::Format(zemTranslate("Stream %d"), n + 1), n),
                    false);
}
