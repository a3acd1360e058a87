#pragma once

#include <cstdint>

#include <wx/weakref.h>

#include "report/zemTabPageWnd.h"
#include "views/zemLogDataGrid.h"
#include "views/zemLogDataViewInterface.h"
#include "views/zemLogReport.h"

class zemLog;

// One log in a read-only grid that draws its cells from the log. Reads its
// log through the unit ("Read Log Data") or is handed one (alarm details, the
// plug-in's card reader through the host's view service).
class zemLogDataView : public zemTabPageWnd, public zemLogDataViewInterface
{
public:
    // View flags: bit 0, the log comes from outside (no Reload tool).
    static constexpr uint32_t FLAG_EXTERNAL_LOG = 0x1;
    // Column widths: beyond this many records the texts of rows spread evenly
    // over the log stand for all, and of those only the longest few (by
    // characters) are measured, so opening a large log stays quick.
    static constexpr unsigned kWidthSampleRows = 200;
    static constexpr size_t kMeasuredPerColumn = 4;

    zemLogDataView(zemUnit* unit, wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxPanelNameStr,
                   uint32_t viewFlags = 0);
    ~zemLogDataView() override;

    // False for a null log (nothing changes).
    bool SetLog(zemLog* log) override;
    bool Reload() override;
    // The cached report while it serves the current purpose; it stays the view's.
    zemReport* BuildReport() override;
    void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame) override;

    void FillGrid();

    zemLogDataGrid* GetGrid() const { return m_grid; }
    const zemLog* GetLog() const { return m_log; }
    int GetLogSelection() const { return m_selection; }
    unsigned char GetDateFormat() const { return m_dateFormat; }
    uint32_t GetViewFlags() const { return m_viewFlags; }

private:
    void DropReport();
    // Row 0's height and the column widths; FillGrid's rows and columns first.
    void SizeToContents();

    // The unit window destroys a page's children before the page.
    wxWeakRef<zemLogDataGrid> m_grid;
    zemLog* m_log = nullptr;
    zemReport* m_report = nullptr;
    zemReportPurpose m_cachedPurpose;
    int m_selection = -1;
    wxString m_logName; // the log read, as the unit names it
    int m_defaultLabelHeight = -1;
    unsigned char m_dateFormat = 0;
    uint32_t m_viewFlags = 0;
};
