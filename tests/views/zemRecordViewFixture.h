#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/frame.h>

#include "common/logs/CEventItem.h"
#include "common/logs/CLog.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "views/zemListReportWnd.h"
#include "zemStubUnit.h"
#include "zemTestSupport.h"

// A unit that hands the views the records a test gives it: every read moves
// the prepared records out (the view owns them) or fails as told.
class zemRecordSourceUnit : public zemStubUnit
{
public:
    std::vector<zemAlarmItem*> alarms;
    std::vector<zemEventItem*> events;
    std::function<zemLog*()> makeLog; // the records of the next log read; none fails
    bool readsFail = false;
    uint8_t dateFormat = 0x80;
    int alarmReads = 0, logReads = 0;
    std::vector<int> selectionsAsked;
    std::vector<wxString> titlesAsked; // the names the reads were given
    wxString logTitle = "Hourly";

    ~zemRecordSourceUnit() override
    {
        for (zemAlarmItem* a : alarms)
            a->Release();
        for (zemEventItem* e : events)
            e->Release();
    }
    bool Connect() override { return true; }
    uint32_t GetCapabilities() override { return 0x7F; }
    bool ReadAlarmLog(std::vector<zemAlarmItem*>& items) override
    {
        ++alarmReads;
        if (readsFail)
            return false;
        items.insert(items.end(), alarms.begin(), alarms.end());
        alarms.clear();
        return true;
    }
    bool ReadEvents(std::vector<zemEventItem*>& items) override
    {
        if (readsFail)
            return false;
        items.insert(items.end(), events.begin(), events.end());
        events.clear();
        return true;
    }
    bool ReadLogData(zemLog* log, int& selection, wxString& title, wxWindow*) override
    {
        ++logReads;
        selectionsAsked.push_back(selection);
        titlesAsked.push_back(title);
        if (readsFail || !makeLog)
            return false;
        std::unique_ptr<zemLog, void (*)(zemLog*)> source(makeLog(), [](zemLog* l) { l->Release(); });
        log->SetKind(source->GetKind());
        for (unsigned c = 0; c < source->GetColumnCount(); ++c)
            log->AddColumnName(source->GetColumnName(c));
        for (unsigned r = 0; r < source->GetRowCount(); ++r)
        {
            const zemLogRow* from = source->GetRow(r);
            CLogRow* row = CLogRow::Create(from->GetTime(), from->GetNumber());
            for (unsigned c = 0; c < source->GetColumnCount(); ++c)
            {
                if (from->GetCellState(c) == ZEM_CELL_VALUE)
                    row->AddText(c, from->GetCellText(c));
                else
                    row->AddEmpty(c, from->GetCellState(c));
            }
            log->AddRow(row);
        }
        selection = int(0x80000003u);
        title = logTitle;
        return true;
    }
    bool ReadSetup() override { return true; }
    wxString GetSerialNumberText() override { return "00-12-34-56-78-9A-BC-DE"; }
    wxString GetUnitName() override { return "Station 4"; }
    uint8_t GetDateTimeFormat() override { return dateFormat; }
};

// Record makers for the tables of the tests.
inline wxDateTime zemViewTime(int day, int hour, int minute = 0)
{
    return wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Mar, 2026, wxDateTime::wxDateTime_t(hour),
                      wxDateTime::wxDateTime_t(minute));
}

// A log of `columns` columns ("C0<br>(bar)", ...) and `rows` records; cell
// (r, c) holds "r.c". kind bit 0: no time column.
inline CLog* zemMakeLog(unsigned columns, unsigned rows, int32_t kind = 0)
{
    CLog* log = CLog::Create(kind);
    for (unsigned c = 0; c < columns; ++c)
        log->AddColumnName(wxString::Format("C%u<br>(bar)", c));
    for (unsigned r = 0; r < rows; ++r)
    {
        CLogRow* row = CLogRow::Create(zemViewTime(1 + r % 28, r % 24), 100 + r);
        for (unsigned c = 0; c < columns; ++c)
            row->AddText(c, wxString::Format("%u.%u", r, c));
        log->AddRow(row);
    }
    return log;
}

// A plain frame that holds the views of one test; destroyed with it.
class zemViewFrame
{
public:
    zemViewFrame() : frame(new wxFrame(nullptr, wxID_ANY, "views", wxDefaultPosition, wxSize(900, 600))) {}
    ~zemViewFrame()
    {
        frame->DestroyChildren();
        frame->Destroy();
    }
    wxFrame* frame;
};

// The texts of one column of a list view, in the order shown.
inline std::vector<wxString> zemListColumn(zemListReportWnd* view, int column)
{
    std::vector<wxString> out;
    zemListReportList* list = view->GetList();
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = list->GetRootItem();
    for (wxTreeItemId item = list->GetFirstChild(root, cookie); item.IsOk(); item = list->GetNextChild(root, cookie))
        out.push_back(list->GetItemText(item, column));
    return out;
}

// A click on a column header of a list view, as the list sends it.
inline void zemClickColumn(zemListReportWnd* view, int column)
{
    wxListEvent click(wxEVT_LIST_COL_CLICK, zemListReportWnd::ID_LIST);
    click.SetColumn(column);
    view->GetList()->GetEventHandler()->ProcessEvent(click);
}
