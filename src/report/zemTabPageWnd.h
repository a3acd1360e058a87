#pragma once

#include <cstdint>

#include <wx/containr.h>
#include <wx/event.h>
#include <wx/window.h>

class wxToolBar;
class zemReport;
class zemUnit;

// Commands of the view tools a page binds.
enum : int
{
    zemID_TOOL_SAVE = 5003,
    zemID_TOOL_HELP = 5009,
    zemID_TOOL_PRINT = 5010,
    zemID_TOOL_PREVIEW = 5013,
    zemID_TOOL_RELOAD = 5123,
};

// Base of every page a unit window shows as a closable tab. Pages describe
// their content once in BuildReport; viewing, printing and saving are built
// on it. Slot order of the virtuals is shared by both deliverables; append only.
class zemTabPageWnd : public wxNavigationEnabled<wxWindow>
{
public:
    // Created hidden; the data source is not owned.
    zemTabPageWnd(zemUnit* dataSource, wxWindow* parent, wxWindowID id = wxID_ANY,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                  const wxString& name = "zemTabPageWnd");
    ~zemTabPageWnd() override;

    virtual void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame);
    virtual void OnToolHook(wxToolBar* toolBar, wxWindow* tabFrame);
    virtual bool Reload();
    // The report stays the page's.
    virtual zemReport* BuildReport();
    virtual void OnPageHook1(wxCommandEvent& event);
    virtual void OnPageHook2(wxCommandEvent& event);
    virtual void ViewReport(wxCommandEvent& event);
    virtual void PrintReport(wxCommandEvent& event);
    virtual void OnReload(wxCommandEvent& event);
    virtual void SaveAs(wxCommandEvent& event);
    virtual void CloseView(wxCloseEvent& event);
    virtual void OnChildFocus(wxChildFocusEvent& event);
    // The path "Save as..." writes to; empty when the user cancels.
    virtual wxString ChooseSavePath();
    // Asked before the page goes at the user's word, also where the close
    // cannot be refused (Close Tab, "Log off and close"): false keeps it. A
    // page holding work not yet saved asks the user; the base has none.
    virtual bool ConfirmDiscard();
    // Takes what the page's cell editors still hold into its models: a
    // toolbar tool moves no focus, so no editor has closed before it.
    void TakeOpenEdits();
    // The open edits taken, then ConfirmDiscard: what every close of the page asks.
    bool MayGo();
    // The page's close step (CloseView) as a close that cannot be refused
    // runs it, asking nothing, unless a close of the page has run it
    // already. Every holder runs it before the page loses its unit
    // (zemDisposeUnitPage), whatever road the page goes by.
    void RunCloseStep();
    bool HasClosed() const { return m_closed; }

    zemUnit* GetDataSource() const { return m_dataSource; }
    void SetDataSource(zemUnit* unit) { m_dataSource = unit; }
    bool IsSaving() const { return m_saving; }
    bool IsViewing() const { return m_viewing; }
    int32_t GetFormatHint() const { return m_formatHint; }
    wxWindow* GetLastFocusedChild() const { return m_lastFocus; }

    // Format hint of a save path: 6 PDF, 0 RTF, 5 XLS, -1 any other.
    static int32_t FormatHintFromPath(const wxString& path);

protected:
    // Builds the report and stamps it with the time and the unit's serial
    // number and name; null when the page has none.
    zemReport* PrepareReport();

    zemUnit* m_dataSource = nullptr;
    bool m_saving = false;
    bool m_viewing = false;
    int32_t m_formatHint = -1;

private:
    wxWindow* m_lastFocus = nullptr;
    bool m_closed = false; // a close was not refused: the close step ran
};
