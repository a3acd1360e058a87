#pragma once

#include <functional>
#include <map>
#include <vector>

#include <wx/weakref.h>

#include "report/zemTabPageWnd.h"
#include "ui/page/zemPage.h"
#include "ui/setupwindow/zemPageView.h"

class wxBookCtrlEvent;
class wxNotebook;
class zemFlowComputer;
class zemPageClassInfo;
class zemPageContainer;
class zemPrintable;
class zemReport;

// The setup window as the rest of the plug-in knows it.
class zemSetupWindowBase : public zemTabPageWnd, public zemSetupWindowCallback
{
public:
    using zemTabPageWnd::zemTabPageWnd;
};

// Writes the unit's setup file: `binary` the packed typed form, otherwise the
// text form. Written beside the destination and renamed into place, so a
// failure leaves an older file as it was. Empty on success, else what went wrong.
wxString zemSaveSetupFile(zemFlowComputer* unit, const wxString& path, bool binary);

// Makes the ID Information window over the unit's dictionary, a frame that
// clears `*openFlag` when it is destroyed; installed by the id search code.
// Null answers leave the tool without a window.
using zemIdInfoWindowMaker = wxWindow* (*)(wxWindow* parent, const wxString& title, zemFlowComputer* unit,
                                           bool* openFlag);
// Null: the tool says it is not available.
void zemSetIdInfoWindowMaker(zemIdInfoWindowMaker maker);

// The tab in which the user reads and edits a unit's whole setup: a notebook
// with one tab per root page; only the root page on display exists.
class zemSetupTabWnd : public zemSetupWindowBase
{
public:
    enum
    {
        ID_NOTEBOOK = 6003,
        ID_TOOL_UPLOAD = 6000,
        ID_TOOL_IMPORT = 6001,
        ID_TOOL_ID_INFO = 6002,
    };
    // How the unit made the window.
    enum
    {
        MODE_CONNECTED = 0,
        MODE_OFFLINE = 1,
    };

    zemSetupTabWnd(zemFlowComputer* unit, int mode, wxWindow* parent, wxWindowID id = wxID_ANY,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                   const wxString& name = wxASCII_STR(wxPanelNameStr));
    // A connected unit's setup goes back to the image last read or sent, so
    // edits that were not uploaded are dropped.
    ~zemSetupTabWnd() override;

    void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame) override;
    void OnPageHook1(wxCommandEvent& event) override;
    void ViewReport(wxCommandEvent& event) override;
    void PrintReport(wxCommandEvent& event) override;
    void SaveAs(wxCommandEvent& event) override;
    wxString ChooseSavePath() override;
    // The report of the parts the user picks; null when the page on display
    // does not validate or the user cancels. The caller deletes it.
    zemReport* BuildReport() override { return GetReport(); }
    zemReport* GetReport();
    // Stores the page on display; with changes since the setup was last read,
    // loaded, saved or sent (or a page that does not validate) asks whether
    // to discard them. Without changes nothing is asked.
    bool ConfirmDiscard() override;
    // A close the user may refuse asks only that question.
    void CloseView(wxCloseEvent& event) override;
    // The setup as it stands becomes the one last read, loaded, saved or sent.
    void MarkSaved();
    // Whether the stored setup differs from that one; the page on display
    // counts once stored.
    bool HasUnsavedChanges();
    // What Upload says when the page shown refused to be stored.
    static wxString UploadRefusedMessage(const wxString& page);
    // Runs `show`, which makes and loads a page. What loading adds to a setup
    // without changes (a block it lacked) is no edit of the user's.
    void ShowUnedited(const std::function<void()>& show);

    virtual void BuildPageTree() {}
    virtual zemPageClassInfo* MakeTabRecord() { return nullptr; }

    // Takes the record and the part (null for a tab that is not printed);
    // the tab is selected when no root page is current.
    void AddRootPage(zemPageClassInfo* record, bool scroll, zemPrintable* part = nullptr);
    // Removes every tab; the given record's identity is remembered.
    void ClearPages(zemPageClassInfo* record);

    // Writes the setup or a report to the path, by its extension; false
    // (and the user told why) when nothing was written, also for a name
    // whose extension is no form that can be saved.
    bool SaveTo(const wxString& path);
    // A name without an extension takes that of the save filter chosen.
    static wxString WithChosenExtension(const wxString& path, int filterIndex);
    void Upload(wxCommandEvent& event);
    // Copies parts of other setups in; the pages are built again afterwards.
    void OnImport(wxCommandEvent& event);
    // Opens the ID Information window unless one from this window is open.
    void ShowIdInfo(wxCommandEvent& event);
    bool IsIdWindowOpen() const { return m_idWindowOpen; }

    // Forwarded to the root page on display.
    zemPageClassInfo* FindPageInfo(uint32_t pageKey) override;
    void SelectPage(zemPageClassInfo* info) override;
    std::vector<zemPageClassInfo*> GetPageInfos() override;
    void RefreshPageTree() override;

    wxNotebook* GetNotebook() const { return m_notebook; }
    const std::vector<zemPageClassInfo*>& GetRootRecords() const { return m_roots; }
    const std::vector<zemPrintable*>& GetPrintableParts() const { return m_parts; }
    zemPage* GetCurrentPage() const { return m_currentPage; }
    zemPageClassInfo* GetCurrentRecord() const { return m_currentRecord; }
    int GetMode() const { return m_mode; }
    zemFlowComputer* GetUnit() const { return m_unit; }

protected:
    // Adds the root pages; notebook events are ignored meanwhile.
    void BuildTabs();
    // Validates and stores the page on display; false when it refused, or
    // when the user aborted its check (LeaveAborted).
    bool LeaveCurrentPage();
    bool LeaveAborted() const { return m_leaveAborted; }
    void ShowPage(zemPageClassInfo* record, zemPageContainer* container);

private:
    void OnTabChanging(wxBookCtrlEvent& event);
    void OnTabChanged(wxBookCtrlEvent& event);
    void DestroyCurrentPage();
    void DeleteRoots();
    bool IsEditable() const;

    zemFlowComputer* m_unit;
    std::vector<zemPageClassInfo*> m_roots;
    std::vector<zemPrintable*> m_parts; // owned; null for a tab not printed
    wxString m_rememberedClass;
    int m_rememberedPage = 0;
    int m_rememberedValue = 0;
    wxSize m_pageSize; // of the tabs that went, for those that come in their place
    bool m_building = false;
    bool m_leaveAborted = false;
    bool m_restoring = false;
    zemPageClassInfo* m_currentRecord = nullptr;
    // Weak: the host destroys the window's children before the window.
    wxWeakRef<zemPage> m_currentPage;
    wxWeakRef<wxNotebook> m_notebook;
    int m_mode;
    bool m_idWindowOpen = false;
    wxString m_savedDigest;
    // What each root page showed when it last went, by its record's class,
    // number and value: a page shown again shows it again.
    std::map<wxString, zemPageView> m_views;
};

// The flow computer's root pages: "Summary", "Hardware", "Logging",
// "Custom Calculations" (right 0x8000), "General", one "Stream n" per stream.
class zemFlowComputerSetupWnd : public zemSetupTabWnd
{
public:
    static constexpr unsigned int RIGHT_CUSTOM_CALCULATIONS = 0x8000;

    zemFlowComputerSetupWnd(zemFlowComputer* unit, int mode, wxWindow* parent);
    void BuildPageTree() override;
};
