/*
 * Declares a page window that joins a pane of drag sources to one hosted sheet page and meets its
 * storing, size and view interfaces by forwarding to that page. Objects come from Create, and
 * CreateControls has to run before the window getters return anything but null. The choices made
 * under the trees are collected in two option words, one for ids and one for status bits, which
 * are passed on to the hosted page.
 */
#pragma once

#include <cstdint>

#include "ui/page/zemPage.h"
#include "ui/page/zemRefusingStorePage.h"
#include "ui/page/zemStoreSizeBound.h"
#include "ui/setupwindow/zemPageView.h"

class wxCheckBox;
class wxComboBox;
class wxCommandEvent;
class wxNotebook;
class wxSashEvent;
class wxSashLayoutWindow;
class wxSizeEvent;
class zemAutoLayoutWnd;
class zemCustomCalcSetupPage;
class zemIDTree;
class zemLogTree;
class zemPageClassInfo;
class zemPageContainer;
class zemStatusBitTree;

// The "Custom Calculations" page: a resizable pane of three trees (ids, log
// fields, status bits) to drag from, beside the one hosted sheet page,
// to which the setup window's page operations are forwarded.
class zemCustomCalc : public zemBasePage,
                      public zemRefusingStorePage,
                      public zemStoreSizeBound,
                      public zemPageViewKeeper
{
public:
    enum
    {
        // The option box ids tie three places together: this list, the event table and the box
        // table in the source file. A new box needs an entry in each.
        ID_ID_NAME = 6000,
        ID_READ_VALUE = 6001,
        ID_WRITE_VALUE = 6002,
        ID_ID_UNIT = 6003,
        ID_STATUS_NAME = 6004,
        ID_STATUS_VALUE = 6005,
        ID_ID_ORIENTATION = 6006,
        ID_STATUS_ORIENTATION = 6007,
        // The same number as ID_WRITE_VALUE. The event table keeps them apart by event type, a
        // sash drag against a check box click.
        ID_SASH = 6002,
    };
    // Goes into the hosted page's info; the unit's lock is looked up with the number that info
    // reports.
    static constexpr int HOSTED_PAGE_NUMBER = 128;

    static zemBasePage* Create();
    ~zemCustomCalc() override;

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    bool StoreRefused() const override;
    bool CheckAborted() const override;
    uint64_t GetImageSizeBeforeStore() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    bool CanPrint() override { return true; }
    void SetPrinting() override;
    void SetReadOnly(bool readOnly) override;
    void DoLayout() override;
    // The sheet on display.
    wxString SaveView() override;
    void RestoreView(const wxString& view) override;

    // Marks the event as skipped, nothing else.
    virtual void PassEvent(wxEvent& event);

    zemCustomCalcSetupPage* GetSheetPage() const { return m_sheetPage; }
    zemIDTree* GetIdTree() const { return m_idTree; }
    zemLogTree* GetLogTree() const { return m_logTree; }
    zemStatusBitTree* GetStatusTree() const { return m_statusTree; }
    wxSashLayoutWindow* GetSashPane() const { return m_sash; }
    wxCheckBox* GetOptionBox(int id) const;
    wxComboBox* GetOrientationBox(int id) const;
    uint32_t GetIdDropOptions() const { return m_idOptions; }
    uint32_t GetStatusDropOptions() const { return m_statusOptions; }

private:
    zemCustomCalc() = default;

    void OnSashDragged(wxSashEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnOptionBox(wxCommandEvent& event);
    void OnOrientation(wxCommandEvent& event);
    void PushOptions();

    wxSashLayoutWindow* m_sash = nullptr;
    // A child window, not owned through this pointer. It stays null if the hosted page could not
    // be created.
    zemCustomCalcSetupPage* m_sheetPage = nullptr;
    // A held reference, given back in the destructor.
    zemPageClassInfo* m_sheetInfo = nullptr;
    zemPageContainer* m_container = nullptr;
    zemIDTree* m_idTree = nullptr;
    zemAutoLayoutWnd* m_variables = nullptr;
    // Same index as the table of boxes in the source file.
    wxCheckBox* m_boxes[6] = {};
    wxComboBox* m_idOrientation = nullptr;
    zemLogTree* m_logTree = nullptr;
    zemAutoLayoutWnd* m_statusPanel = nullptr;
    wxComboBox* m_statusOrientation = nullptr;
    zemStatusBitTree* m_statusTree = nullptr;
    // Start at 0 and get their first bits when CreateControls runs the boxes through their
    // handler.
    uint32_t m_idOptions = 0;
    uint32_t m_statusOptions = 0;

    wxDECLARE_EVENT_TABLE();
};

// Registers "zemCustomCalc" and the hosted sheet page under their class names.
void zemRegisterCustomCalcPageFactories();
