#pragma once

#include <vector>

#include <wx/string.h>

class wxWindow;
class zemFlowComputer;
class zemIdType;
class zemRecordUnit;
class zemTabPageWnd;

// One id report of the setup (an ACTD block): its name and its ids in order.
struct zemDataReportDefinition
{
    wxString name;
    std::vector<zemIdType*> ids;
};

// The id reports the unit's setup defines, in setup order.
class zemDataReportSource
{
public:
    virtual ~zemDataReportSource() = default;
    virtual std::vector<zemDataReportDefinition> GetDataReports() = 0;
};

// Kinds of the id list window over a whole data area.
enum : int
{
    ZEM_DATA_REPORT_ACTIVE = 1,
    ZEM_DATA_REPORT_BATTERY = 2
};

// Lets the user choose an id report (a service user also the whole active
// or battery data) and opens the id list window over it with its values
// read. Null when nothing was opened. `windowUnit` is the unit the window
// is made for.
zemTabPageWnd* zemReadDataReports(zemRecordUnit& unit, zemDataReportSource& setup, zemFlowComputer* windowUnit,
                                  wxWindow* parent);
