#pragma once

#include <cstdint>
#include <vector>

#include <wx/frame.h>

#include "views/zemUnitRef.h"

class wxBookCtrlEvent;
class wxNotebook;
class wxToolBar;
class zemTabPageWnd;
class zemUndockedFrame;

// Flags of a unit window's tab.
enum : int32_t
{
    zemTAB_NO_CLOSE = 0x1,    // not closed while other tabs exist; no Close Tab tool
    zemTAB_NO_UNDOCK = 0x2,   // no Undock tool
    zemTAB_NO_ACTIVATE = 0x4, // an argument of AddPage only, never stored
    zemTAB_SETUP = 0x8,       // the unit's setup window
};

enum : int
{
    zemID_TAB_TOOLBAR = 6002,
    zemID_TAB_NOTEBOOK = 6005,
    zemID_TOOL_UNDOCK = 6006,
    zemID_TOOL_CLOSE_TAB = 6007,
    zemID_TOOL_REDOCK = 6008,
};

struct zemTabPageRecord
{
    wxString title;
    zemTabPageWnd* page;
    int32_t flags;
    wxWindow* holder = nullptr; // the notebook's page that holds `page`
};

// Runs the page's close step while it still has its unit (once: a close
// that ran it already counts), clears the unit's setup window when it is
// this page, then destroys the page. Every holder of a unit's page lets it
// go through here.
void zemDisposeUnitPage(zemTabPageWnd* page, zemUnit* unit);

// The unit's setup window (mode 0 connected, 1 offline), filled by its Reload
// and handed to the unit; null when the unit makes none or it did not fill.
zemTabPageWnd* zemMakeSetupWindow(zemUnit* unit, int mode, wxWindow* parent);

// A frame with a toolbar and a notebook of tab pages over one unit. The
// active tab's page owns the toolbar. The frame holds the unit; the unit is
// released once this frame and every page undocked from it have gone.
class zemTabFrameDialog : public wxFrame
{
public:
    zemTabFrameDialog(zemUnitRef unit = zemUnitRef(), wxWindow* parent = nullptr, wxWindowID id = wxID_ANY,
                      const wxString& title = wxString(), const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
                      const wxString& name = "DialogBox");
    ~zemTabFrameDialog() override;

    // The page becomes the last tab and the active one.
    void AddPage(const wxString& title, zemTabPageWnd* page, int32_t flags);
    // True when a setup tab exists and is now the active one.
    bool SelectSetupPage();
    void RemoveUndockedFrame(zemUndockedFrame* frame);
    // Every page of this window and of the frames undocked from it agrees to
    // go (ConfirmDiscard); false at the first that refuses.
    bool ConfirmDiscardAll();

    zemUnit* GetUnit() const { return m_unit.get(); }
    const zemUnitRef& GetUnitRef() const { return m_unit; }
    wxNotebook* GetNotebook() const { return m_notebook; }
    wxToolBar* GetTools() const { return m_toolBar; }
    const std::vector<zemTabPageRecord*>& GetRecords() const { return m_records; }
    const zemTabPageRecord* GetActiveRecord() const { return m_active; }
    const std::vector<zemUndockedFrame*>& GetUndockedFrames() const { return m_undocked; }

protected:
    bool TryBefore(wxEvent& event) override;
    void OnCloseWindow(wxCloseEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void UndockPage(wxCommandEvent& event);
    void OnCloseTab(wxCommandEvent& event);

private:
    void ActivatePage();
    void DeactivatePage();
    void SwitchToPage(zemTabPageRecord* record);
    zemTabPageRecord* SelectedRecord() const;
    // Takes the selected tab out and makes the notebook's next selection active.
    zemTabPageRecord* RemoveSelected();
    void ActivateSelection();
    void DetachUndockedFrames();
    // A close that cannot be refused: each page's close step runs now, with
    // the frame and the unit still there, before the frame is destroyed.
    void RunCloseSteps();
    // Frees a record taken out of the notebook, and its holder.
    void DropRecord(zemTabPageRecord* record);
    // Closes the selected tab, asking its page unless forced (a forced close
    // still lets the page keep work not yet saved); false when nothing
    // closed. The frame goes with its last tab.
    bool CloseSelectedTab(bool force);

    zemUnitRef m_unit;
    wxNotebook* m_notebook = nullptr;
    wxToolBar* m_toolBar = nullptr;
    std::vector<zemTabPageRecord*> m_records;
    zemTabPageRecord* m_active = nullptr;
    std::vector<zemUndockedFrame*> m_undocked;
    bool m_closing = false;

    wxDECLARE_EVENT_TABLE();
};

// One page shown on its own, taken out of a unit window or (without one) the
// setup window of an offline unit. It keeps its own hold on the unit, so the
// page never outlives what it shows.
class zemUndockedFrame : public wxFrame
{
public:
    // unit: the hold for a frame without a unit window; with one, the frame
    // shares the unit window's hold.
    zemUndockedFrame(zemTabFrameDialog* tabFrame, zemTabPageWnd* page, const wxString& title, int32_t flags,
                     wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
                     const wxString& name = "frame", zemUnitRef unit = zemUnitRef());
    ~zemUndockedFrame() override;

    // The unit window is going: no Redock and no reload tool any more.
    void DetachFromTabFrame();

    zemTabPageWnd* GetPage() const { return m_page; }
    zemTabFrameDialog* GetTabFrame() const { return m_tabFrame; }
    zemUnit* GetUnit() const { return m_unit.get(); }
    wxToolBar* GetTools() const { return m_toolBar; }

protected:
    bool TryBefore(wxEvent& event) override;
    void OnClose(wxCloseEvent& event);
    void OnRedock(wxCommandEvent& event);

private:
    zemTabFrameDialog* m_tabFrame;
    zemTabPageWnd* m_page;
    wxString m_title;
    int32_t m_flags;
    zemUnitRef m_unit;
    wxToolBar* m_toolBar = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The window of a connected unit: its first tab is the operations page.
class zemConnectedDialog : public zemTabFrameDialog
{
public:
    zemConnectedDialog(zemUnitRef unit, wxWindow* parent = nullptr, wxWindowID id = wxID_ANY,
                       const wxString& title = wxString(), const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE,
                       const wxString& name = "DialogBox");
};
