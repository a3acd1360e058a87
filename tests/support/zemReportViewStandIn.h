#pragma once

#include <wx/colour.h>

#include "report/zemReport.h"
#include "report/zemTabPageWnd.h"

// A view's page with one report of its own: a text and a row of two cells,
// so that every text form of it differs from the others.
class zemReportViewStandIn : public zemTabPageWnd
{
public:
    explicit zemReportViewStandIn(wxWindow* parent) : zemTabPageWnd(nullptr, parent) {}
    ~zemReportViewStandIn() override { zemReport::Delete(report); }
    zemReport* BuildReport() override
    {
        if (!report)
        {
            report = zemReport::Create();
            report->AddText("content");
            report->BeginTable(*wxWHITE, 1);
            report->BeginRow(*wxWHITE);
            for (const char* cell : {"-1.5", "12"})
            {
                report->BeginCell(*wxWHITE);
                report->AddText(cell);
                report->EndCell();
            }
            report->EndRow();
            report->EndTable();
        }
        return report;
    }
    zemReport* report = nullptr;
};
