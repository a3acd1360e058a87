#include "ui/setupwindow/zemSetupWindow.h"

#include <cstdio>

#include <algorithm>

#include <wx/busyinfo.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "common/files/zemFileOut.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/plugin/zemUserRights.h"
#include "common/threads/zemClock.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemOpenEditors.h"
#include "common/widgets/zemPageContainer.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdChangeListener.h"
#include "report/zemReport.h"
#include "report/zemSaveAsPath.h"
#include "setup/zemSetupData.h"
#include "ui/import/zemImportDialog.h"
#include "ui/page/zemPageFocus.h"
#include "ui/page/zemPageList.h"
#include "ui/page/zemRefusingStorePage.h"
#include "ui/page/zemStoreSizeBound.h"
#include "ui/page/zemToolTable.h"
#include "ui/setupwindow/zemPrintSelectDialog.h"
#include "ui/setupwindow/zemPrintable.h"
#include "ui/setupwindow/zemSetupSummaryPage.h"
#include "ui/setupwindow/zemSetupUpload.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemSetupTransfer.h"

namespace
{
constexpr size_t kSetupFileBuffer = 20971520;

zemIdInfoWindowMaker g_idInfoMaker = nullptr;

// The extension of each entry of the save dialog's filter, in its order;
// none for "All Files".
const std::vector<zemSaveFileType>& SaveFileTypes()
{
    static const std::vector<zemSaveFileType> types = {
        {"Setup File (*.t36)", "*.t36", "t36"},
        {"PDF File (*.pdf)", "*.pdf", "pdf"},
        {"HTML File (*.htm;*.html)", "*.htm;*.html", "htm"},
        {"Rich Text File (*.rtf)", "*.rtf", "rtf"},
        {"Text File (*.txt)", "*.txt", "txt"},
        {"Excel File (*.xls)", "*.xls", "xls"},
        {"Comma Seperated File (*.csv)", "*.csv", "csv"},
        {"All Files (*.*)", "*.*", ""},
    };
    return types;
}

// What the file's extension asks to be written.
enum class SaveForm
{
    None,
    PackedSetup,
    TextSetup,
    Report,
};

SaveForm SaveFormOf(const wxString& path)
{
    const wxString extension = wxFileName(path).GetExt().Upper();
    if (extension == "T36")
        return SaveForm::PackedSetup;
    if (extension == "ZEMTXT")
        return SaveForm::TextSetup;
    return zemIsReportName(path) ? SaveForm::Report : SaveForm::None;
}

void NotAvailable()
{
    zemMessageBox(zemTranslate("This function is not available in this version."));
}
} // namespace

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
    if (FILE* stream = out->GetFile())
        std::setvbuf(stream, nullptr, _IOFBF, kSetupFileBuffer);
    const bool written = unit->SaveConfigFile(out);
    out->SetPacked(true);
    // A failed write discards the new file; the old one stays.
    const bool closed = out->Close(!written);
    out->Release();
    return written && closed ? wxString() : failed;
}

void zemSetIdInfoWindowMaker(zemIdInfoWindowMaker maker)
{
    g_idInfoMaker = maker;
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
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Layout();
        e.Skip();
    });
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &zemSetupTabWnd::OnTabChanging, this);
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &zemSetupTabWnd::OnTabChanged, this);
    // Tab from the window's own tabs goes on into the page shown, as it
    // does within the pages (zemPageFocus.h).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // A key from inside a page is the page's (its own hook walked it).
        auto* from = dynamic_cast<wxWindow*>(e.GetEventObject());
        zemPage* page = GetCurrentPage();
        if ((from && page && (from == page || page->IsDescendant(from))) || !zemMoveFocus(this, e))
            e.Skip();
    });
}

zemSetupTabWnd::~zemSetupTabWnd()
{
    DestroyCurrentPage();
    DeleteRoots();
    // An ID window clears this window's flag when it goes: while the flag exists.
    DestroyChildren();
    if (m_mode != MODE_CONNECTED || !m_unit || !m_unit->GetSetupData())
        return;
    zemCachedSetup* kept = m_unit->GetCachedSetup();
    zemSetupData* setup = m_unit->GetSetupData();
    setup->ClearError();
    // Other windows of the unit show its custom ids.
    zemIdChangeScope change(m_unit->GetIdManager());
    // The edits go on every road: a later read keeps each block whose
    // checksum the unit still has, so an edit left here would show again.
    if (kept->hasImage)
    {
        // Blocks added since the read are not in the image: they go too.
        setup->DeleteAllBlocks();
        setup->ReadTheSetup(kept->image.data(), kept->image.size(), false);
    }
    else
        setup->RevertToReference();
    setup->ApplyIdValues();
}

void zemSetupTabWnd::MarkSaved()
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    m_savedDigest = setup ? setup->GetContentDigest() : wxString();
}

bool zemSetupTabWnd::HasUnsavedChanges()
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return false;
    const wxString digest = setup->GetContentDigest();
    // A setup that cannot be written cannot be compared either: it counts as changed.
    return digest.empty() || digest != m_savedDigest;
}

void zemSetupTabWnd::ShowUnedited(const std::function<void()>& show)
{
    const bool unedited = !HasUnsavedChanges();
    show();
    if (unedited)
        MarkSaved();
}

bool zemSetupTabWnd::ConfirmDiscard()
{
    const bool left = LeaveCurrentPage();
    // An aborted store keeps the window as it was: there is nothing to ask.
    if (!left && m_leaveAborted)
        return false;
    const bool changed = !left || HasUnsavedChanges();
    if (!changed)
        return true;
    return zemMessageBox(zemTranslate("The setup has changed since it was last read, loaded, saved or uploaded.\n"
                                      "Discard the changes?"),
                         zemTranslate("Discard changes?"), wxYES_NO | wxICON_QUESTION | wxCENTRE, this) == wxYES;
}

void zemSetupTabWnd::CloseView(wxCloseEvent& event)
{
    if (event.CanVeto() && !ConfirmDiscard())
    {
        event.Veto();
        return;
    }
    event.Skip(false);
}

void zemSetupTabWnd::BuildTabs()
{
    m_building = true;
    BuildPageTree();
    m_building = false;
}

bool zemSetupTabWnd::IsEditable() const
{
    return m_currentPage && !m_currentPage->IsReadOnly();
}

bool zemSetupTabWnd::LeaveCurrentPage()
{
    m_leaveAborted = false;
    // Every road out of the page comes here, the tools among them, which move
    // no focus: what a grid's cell editor still holds goes into the page first.
    zemCommitOpenEditors(this);
    if (!IsEditable())
        return true;
    auto* refusing = dynamic_cast<zemRefusingStorePage*>(m_currentPage.get());
    if (m_currentPage->Validate())
    {
        m_currentPage->Store();
        // A store that kept the setup as it was keeps the user on the page too.
        if (!refusing || !refusing->StoreRefused())
            return true;
    }
    m_leaveAborted = refusing && refusing->CheckAborted();
    return false;
}

void zemSetupTabWnd::DeleteRoots()
{
    for (zemPrintable* part : m_parts)
        delete part;
    m_parts.clear();
    for (zemPageClassInfo* record : m_roots)
        record->Release();
    m_roots.clear();
}

void zemSetupTabWnd::AddRootPage(zemPageClassInfo* record, bool scroll, zemPrintable* part)
{
    if (!record || !m_notebook)
    {
        delete part;
        return;
    }
    const bool select = m_restoring
                            ? record->GetClassName() == m_rememberedClass &&
                                  record->GetPageNumber() == m_rememberedPage && record->GetValue() == m_rememberedValue
                            : !m_currentRecord;
    auto* container = new zemPageContainer(m_notebook, false, scroll);
    // Made while the window shows (Import builds the tabs again), a container
    // at the toolkit's tiny default size would give its scroll bars a
    // negative size before the notebook sizes it.
    if (m_pageSize.x > 0 && m_pageSize.y > 0)
        container->SetSize(m_pageSize);
    m_roots.push_back(record);
    m_parts.push_back(part);
    if (part)
    {
        part->SetClassInfo(record);
        part->SetParentWindow(this);
        part->SetUnit(m_unit);
    }
    m_notebook->AddPage(container, record->GetTitle(), select);
    if (select && !m_currentRecord)
        ShowPage(record, container);
}

wxString zemSetupTabWnd::UploadRefusedMessage(const wxString& page)
{
    return wxString::Format(zemTranslate("Nothing was sent to the unit: the page \"%s\" holds errors, shown on the "
                                         "page. Put them right and upload again."),
                            page);
}

void zemSetupTabWnd::ShowPage(zemPageClassInfo* record, zemPageContainer* container)
{
    m_currentRecord = record;
    zemBasePage* page = zemCreatePageFor(record, m_unit, container);
    // A page class that is not built yet leaves its tab empty.
    if (!page)
        return;
    ShowUnedited([&] {
        const bool locked = zemIsPageLocked(m_unit, record, nullptr);
        page->PresetReadOnly(locked);
        page->CreateControls();
        m_currentPage = page;
        page->SetReadOnly(locked);
        page->Extract();
        const auto kept = m_views.find(zemPageViewKey(*record));
        if (kept != m_views.end())
            zemRestorePageView(page, kept->second);
    });
    page->SetFocus();
    container->SetPage(page);
}

void zemSetupTabWnd::DestroyCurrentPage()
{
    if (zemPage* page = m_currentPage)
    {
        if (m_currentRecord)
            m_views[zemPageViewKey(*m_currentRecord)] = zemSavePageView(page);
        m_currentPage = nullptr;
        page->BeforeDestroy();
        page->DestroyPage();
    }
}

void zemSetupTabWnd::ClearPages(zemPageClassInfo* record)
{
    if (record)
    {
        m_rememberedPage = record->GetPageNumber();
        m_rememberedClass = record->GetClassName();
        m_rememberedValue = record->GetValue();
    }
    DestroyCurrentPage();
    if (m_notebook && m_notebook->GetCurrentPage())
        m_pageSize = m_notebook->GetCurrentPage()->GetSize();
    if (m_notebook)
        m_notebook->DeleteAllPages();
    DeleteRoots();
    m_currentRecord = nullptr;
}

void zemSetupTabWnd::OnTabChanging(wxBookCtrlEvent& event)
{
    // Notebooks inside the pages send their own changes up through this one.
    if (event.GetEventObject() != m_notebook)
    {
        event.Skip();
        return;
    }
    if (m_building || event.GetOldSelection() == wxNOT_FOUND)
        return;
    // Stored before the tab changes, so that a store the page refuses can
    // still keep the user on it.
    if (!LeaveCurrentPage())
        event.Veto();
}

void zemSetupTabWnd::OnTabChanged(wxBookCtrlEvent& event)
{
    if (event.GetEventObject() != m_notebook)
    {
        event.Skip();
        return;
    }
    if (m_building)
        return;
    const int selection = event.GetSelection();
    if (selection == wxNOT_FOUND || selection >= (int)m_roots.size())
        return;
    DestroyCurrentPage();
    ShowPage(m_roots[(size_t)selection], static_cast<zemPageContainer*>(m_notebook->GetPage((size_t)selection)));
}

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

void zemSetupTabWnd::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    if (!toolBar || !tabFrame)
        return;
    static const zemTool<zemSetupTabWnd> tools[] = {
        {zemID_TOOL_SAVE, "Save", "Save", "png_24/normal/Save24.png", &zemSetupTabWnd::SaveAs},
        {ID_TOOL_ID_INFO, "ID Info", "Lookup information on all IDs.", "search.png", &zemSetupTabWnd::ShowIdInfo},
        {zemID_TOOL_PRINT, "Print", "Print", "png_24/normal/Print24.png", &zemSetupTabWnd::PrintReport},
        {zemID_TOOL_PREVIEW, "Preview", "Print Preview", "png_24/normal/Print-preveiw24.png",
         &zemSetupTabWnd::ViewReport},
        {ID_TOOL_IMPORT, "Import", "Import Configuration elements from setup files (*.zem)(*.t36)",
         "png_24/normal/Import24.png", &zemSetupTabWnd::OnImport},
        {ID_TOOL_UPLOAD, "Upload", "Write current setup to the VELTRANOX T36 Diagnostics Board", "download.png",
         &zemSetupTabWnd::Upload},
        {zemID_TOOL_HELP, "Help", "Help", "png_24/normal/Help24.png", &zemSetupTabWnd::OnPageHook1},
    };
    zemAddTools(toolBar, tabFrame, this, tools);
}

void zemSetupTabWnd::ShowIdInfo(wxCommandEvent&)
{
    if (!g_idInfoMaker)
    {
        NotAvailable();
        return;
    }
    if (m_idWindowOpen || !m_unit)
        return;
    m_idWindowOpen = true;
    wxWindow* window = nullptr;
    {
        wxBusyInfo wait(zemTranslate("Loading... please wait..."));
        // The dictionary keeps its index until its custom ids change.
        zemFCIdManager* ids = m_unit->GetIdManager();
        if (!ids->GetSearchIndex())
            ids->RebuildSearchIndex();
        window = g_idInfoMaker(this, zemTranslate("ID Information"), m_unit, &m_idWindowOpen);
    }
    if (!window)
    {
        m_idWindowOpen = false;
        return;
    }
    // Wholly on the screen, on the display of this window.
    zemFitOnDisplay(window, this, window->GetSize());
    window->Show();
}

void zemSetupTabWnd::OnImport(wxCommandEvent&)
{
    zemMainCallback* host = zemGetMainCallback();
    if (!host || !(host->GetUserRights() & ZEM_RIGHT_EDIT_SETUPS))
    {
        zemMessageBox(zemTranslate("Importing changes the setup: your user account may not edit setups."));
        return;
    }
    if (!LeaveCurrentPage())
        return;
    Freeze();
    ClearPages(m_currentRecord);
    {
        // The setups read for the import register their custom ids too:
        // other windows fill again once the import is over.
        zemIdChangeScope change(m_unit ? m_unit->GetIdManager() : nullptr);
        {
            zemNewImportDialog dialog(this, m_unit);
            dialog.ShowModal();
        }
        // Imported custom ids change the lists.
        if (zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr)
            ids->ClearIdListCache();
    }
    m_restoring = true;
    BuildTabs();
    m_restoring = false;
    Thaw();
}

void zemSetupTabWnd::OnPageHook1(wxCommandEvent&)
{
    if (m_currentPage)
        m_currentPage->ShowHelp();
}

zemReport* zemSetupTabWnd::GetReport()
{
    if (!LeaveCurrentPage())
        return nullptr;
    zemPrintSelectDialog dialog(this, m_parts, m_unit, m_saving);
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    zemReport* report = zemReport::Create();
    report->SetTime(zemGetClock().Now());
    if (m_unit)
    {
        report->SetSerialNumber(m_unit->GetSerialNumberText());
        report->SetReference(m_unit->GetUnitName());
    }
    const std::vector<zemPrintable*> shown = dialog.GetSelectedParts();
    wxProgressDialog progress(zemTranslate("Building Report..."), wxString(), std::max(1, int(shown.size())), this,
                              wxPD_APP_MODAL | wxPD_AUTO_HIDE);
    {
        // The pages built for printing are never seen.
        wxWindowUpdateLocker frozen(this);
        zemWritePrintableParts(report, shown, &progress);
    }
    return report;
}

void zemSetupTabWnd::ViewReport(wxCommandEvent&)
{
    m_saving = false;
    m_viewing = true;
    if (zemReport* report = GetReport())
    {
        report->ViewAsPdf(wxString(), "view");
        zemReport::Delete(report);
    }
}

void zemSetupTabWnd::PrintReport(wxCommandEvent&)
{
    m_saving = false;
    m_viewing = true;
    zemReport* report = GetReport();
    if (!report)
        return;
    if (zemMainCallback* host = zemGetMainCallback())
        host->PrintReport(report);
    zemReport::Delete(report);
}

wxString zemSetupTabWnd::ChooseSavePath()
{
    return zemChooseSavePath(this, SaveFileTypes());
}

wxString zemSetupTabWnd::WithChosenExtension(const wxString& path, int filterIndex)
{
    return zemWithChosenExtension(path, filterIndex, SaveFileTypes());
}

void zemSetupTabWnd::SaveAs(wxCommandEvent&)
{
    if (!LeaveCurrentPage())
        return;
    const wxString path = ChooseSavePath();
    if (!path.empty())
        SaveTo(path);
}

bool zemSetupTabWnd::SaveTo(const wxString& path)
{
    const SaveForm form = SaveFormOf(path);
    if (form == SaveForm::None)
    {
        // Neither a setup file nor a report was chosen or named.
        zemMessageBox(
            wxString::Format(zemTranslate("%s was not saved: choose a file type, or end the name with "
                                          ".t36, .ZemTxt, .pdf, .htm, .html, .rtf, .txt, .xls, .csv or .tab."),
                             path),
            "Error", wxOK | wxCENTRE);
        return false;
    }
    if (form != SaveForm::Report)
    {
        wxString error;
        {
            wxBusyCursor busy;
            error = zemSaveSetupFile(m_unit, path, form == SaveForm::PackedSetup);
        }
        if (error.empty())
        {
            MarkSaved();
            return true;
        }
        zemMessageBox(error, "Error", wxOK | wxCENTRE);
        return false;
    }
    m_formatHint = FormatHintFromPath(path);
    m_saving = true;
    m_viewing = false;
    zemReport* report = GetReport();
    if (!report)
        return false;
    bool saved = false;
    {
        wxBusyInfo wait(zemTranslate("Please wait, saving report..."), this);
        saved = report->SaveAs(zemRF_Auto, path);
    }
    zemReport::Delete(report);
    return saved;
}

void zemSetupTabWnd::Upload(wxCommandEvent&)
{
    // A sheet's store checks and compiles it whole: a setup too big for the
    // unit without what that store adds is refused before it.
    if (auto* bounded = IsEditable() ? dynamic_cast<zemStoreSizeBound*>(m_currentPage.get()) : nullptr)
        if (zemUploadTooBigBeforeStore(m_unit, *bounded))
            return;
    if (!LeaveCurrentPage())
    {
        // The pages that can refuse their store (the calculation sheets) say
        // why only on themselves, in their status line: the upload says that
        // it sent nothing. The others have told the user in a box already,
        // and an Abort's progress window said "Aborted!".
        if (dynamic_cast<zemRefusingStorePage*>(m_currentPage.get()) && !m_leaveAborted)
            zemMessageBox(UploadRefusedMessage(m_currentRecord ? m_currentRecord->GetTitle() : wxString()),
                          zemTranslate("Upload"), wxOK | wxICON_WARNING | wxCENTRE, this);
        return;
    }
    zemDownloadEnd end;
    const bool uploaded = zemUploadSetup(m_unit, m_unit, this, &end);
    if (end.ran)
    {
        // However the run ended, it may have changed the setup: read back
        // from the sent image, counter presets unmarked once they may have
        // been set. The page shown reads the setup again, so leaving it
        // marks no preset anew. The user stays on the page shown: a folder's
        // own Extract would show its first child again, so the child reads
        // the setup (a button folder showing none reads it itself).
        zemPage* shown = m_currentPage.get();
        if (auto* folder = dynamic_cast<zemPageWithList*>(shown))
            if (folder->GetChildPage() || dynamic_cast<zemSetupWindowPage*>(shown))
                shown = folder->GetChildPage();
        if (shown)
            shown->Extract();
    }
    // After an Abort once the image had gone the unit may hold the edit: it
    // counts as sent, and closing asks nothing. The blocks stay marked
    // changed where the unit did not confirm them, so a second Upload sends
    // them again.
    if (uploaded || end.sentThenAborted)
        MarkSaved();
}

// --- zemFlowComputerSetupWnd ---------------------------------------------------

zemFlowComputerSetupWnd::zemFlowComputerSetupWnd(zemFlowComputer* unit, int mode, wxWindow* parent)
    : zemSetupTabWnd(unit, mode, parent)
{
    BuildTabs();
    MarkSaved();
}

void zemFlowComputerSetupWnd::BuildPageTree()
{
    auto record = [](int number, zemPageFactory factory, const wxString& className, const wxString& title, int value) {
        return CPageClassInfo::Create(number, factory, className, title, wxBitmap(), wxString(), value, false);
    };
    auto named = [](const char* className) { return zemFindPageFactory(className); };
    zemMainCallback* host = zemGetMainCallback();
    const unsigned int rights = host ? host->GetUserRights() : 0;

    AddRootPage(record(1, &zemSetupSummaryPage::Create, "zemSetupSummaryPage", zemTranslate("Summary"), 0), true);
    AddRootPage(record(2, named("zemIOPage"), "zemIOPage", zemTranslate("Hardware"), 0), true,
                new zemPrintableSetupPageList);
    AddRootPage(record(4, named("zemLoggingTab"), "zemLoggingTab", zemTranslate("Logging"), 0), true,
                new zemPrintableSetupPageList);
    if (rights & RIGHT_CUSTOM_CALCULATIONS)
        AddRootPage(record(8, named("zemCustomCalc"), "zemCustomCalc", zemTranslate("Custom Calculations"), 0), false,
                    new zemPrintableSetupPage);
    AddRootPage(record(0, &zemGeneralPage::Create, "zemGeneralPage", zemTranslate("General"), 0), false,
                new zemPrintableSetupPageList);
    const int streams = GetUnit() ? GetUnit()->GetStreamCount() : 0;
    for (int n = 0; n < streams; ++n)
        AddRootPage(record(0, named("zemStreamPageList"), "zemStreamPageList",
                           wxString::Format(zemTranslate("Stream %d"), n + 1), n),
                    false, new zemPrintableSetupPageList);
}
