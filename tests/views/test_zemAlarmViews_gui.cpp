/*
 * Runs the alarm log and the alarm list on a unit whose alarms the tests make up, and compares
 * what reaches the rows, the report and the toolbar. The tests about rows fill unit.alarms through
 * the fixture helpers, create a view on the fixture's frame and then call Reload, which has to
 * come after the filling. The tree list or the report is flattened to plain strings, so that a
 * whole table can be compared with literals. After a column click the rows are read again, because
 * the click changes their order.
 */
#include <memory>

#include <gtest/gtest.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "views/zemAlarmViews.h"
#include "zemRecordViewFixture.h"

namespace
{
// One list row as it is shown. texts is indexed by column, so texts[2] is the off time in the log
// but the time of the event in the list.
struct Row
{
    std::vector<wxString> texts;
    wxColour colour;
    bool bold;
};

// Walks the direct children of the root from first to last, so index 0 is the top row. Deeper
// levels would not be visited.
std::vector<Row> Rows(zemListReportWnd* view)
{
    std::vector<Row> rows;
    zemListReportList* list = view->GetList();
    wxTreeItemIdValue cookie;
    const wxTreeItemId root = list->GetRootItem();
    for (wxTreeItemId item = list->GetFirstChild(root, cookie); item.IsOk(); item = list->GetNextChild(root, cookie))
    {
        Row row{{}, list->GetItemTextColour(item), list->IsBold(item)};
        for (int c = 0; c < list->GetColumnCount(); ++c)
            row.texts.push_back(list->GetItemText(item, c));
        rows.push_back(row);
    }
    return rows;
}

// The cells of a report's table rows, in order.
std::vector<std::vector<wxString>> ReportRows(const zemReport& report)
{
    std::vector<std::vector<wxString>> rows;
    for (int i = 0; i < report.GetElementCount(); ++i)
    {
        const zemReportElement& e = report.GetElement(i);
        // Text before the first row has no row to go to and is dropped. Text, RowBegin, "a", "b",
        // RowBegin gives two rows: {"a", "b"} and an empty one.
        if (e.kind == zemRK_RowBegin)
            rows.emplace_back();
        else if (e.kind == zemRK_Text && !rows.empty())
            rows.back().push_back(e.text);
    }
    return rows;
}

class AlarmViewsTest : public ::testing::Test
{
protected:
    void SetUp() override { ZEM_REQUIRE_GUI(); }

    // The fixture owns the value and the caller gets a plain pointer. It stays valid when the
    // vector grows, since only the unique_ptrs move and not the values.
    zemAlarmValue* Value(const char* name, double v)
    {
        values.emplace_back(new zemAlarmValue(1, 0, 2, name));
        values.back()->SetDouble(v);
        return values.back().get();
    }
    // Group and text follow from the number: 7 gives "G7" and "Alarm 7". An invalid off time makes
    // an alarm that is no longer active but has no known end.
    void Cleared(uint32_t number, uint32_t cls, const wxDateTime& on, const wxDateTime& off,
                 zemAlarmValueList onValues = {}, zemAlarmValueList offValues = {}, uint32_t onRef = 0,
                 uint32_t offRef = 0)
    {
        unit.alarms.push_back(CAlarmItem::Create(number, on, off, wxString::Format("G%u", number),
                                                 wxString::Format("Alarm %u", number), cls, onValues, offValues, onRef,
                                                 offRef));
    }
    // An alarm that is still on: it has no off time, no values and zero for both references.
    void Active(uint32_t number, uint32_t cls, const wxDateTime& on)
    {
        unit.alarms.push_back(CAlarmItem::CreateActive(number, on, 1, wxString::Format("G%u", number),
                                                       wxString::Format("Alarm %u", number), cls, {}, {}, 0, 0));
    }

    // Members are destroyed in reverse order: first the frame, then the unit with its alarms, then
    // the values. Keep this order, so that the values outlive the alarms that were created with
    // pointers to them.
    std::vector<std::unique_ptr<zemAlarmValue>> values;
    zemRecordSourceUnit unit;
    zemViewFrame frame;
};
} // namespace

// The alarms are added in an order that matches none of the expected ones, so a missing sort shows
// up. By default 4, 2 and 6 come first as active alarms, with activations (3, 10), (2, 9) and
// none. Then follow 3, 1 and 5 with (1, 12), (1, 10) and (1, 9).
TEST_F(AlarmViewsTest, AlarmLog_ActiveFirstNewestOnTopWithClassColours)
{
    Cleared(1, ZEM_ALARM_ACCOUNTABLE, zemViewTime(1, 10), zemViewTime(1, 11), {}, {}, 7, 0);
    Active(2, ZEM_ALARM_ACCOUNTABLE, zemViewTime(2, 9));
    Cleared(3, ZEM_ALARM_WARNING, zemViewTime(1, 12), zemViewTime(3, 8));
    // Class 9 has no name of its own, so the row shows "Unknown" in the plain text colour.
    Active(4, 9, zemViewTime(3, 10));
    Cleared(5, ZEM_ALARM_FAULT, zemViewTime(1, 9), wxDateTime()); // went, but no time was recorded
    Active(6, ZEM_ALARM_UNKNOWN, wxDateTime());

    auto* view = new zemAlarmView(&unit, frame.frame);
    ASSERT_TRUE(view->Reload());
    // Taken from the system, because the plain text colour depends on the desktop theme.
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    // Formatted by the same function as the expected times, so the test does not depend on how an
    // invalid time is written.
    const wxString invalid = zemFormatDateTime(wxDateTime(), 0x80);
    struct Expected
    {
        const char* number;
        const char* type;
        wxColour colour;
        bool bold;
        wxString offTime;
        const char* onRef;
    } expected[] = {
        {"4", "Unknown", text, true, invalid, "None"},
        {"2", "Accountable", wxColour(255, 0, 0), true, invalid, "None"},
        {"6", "Unknown", text, true, invalid, "None"}, // an invalid activation sorts as the oldest
        {"3", "Warning", wxColour(255, 192, 128), false, zemFormatDateTime(zemViewTime(3, 8), 0x80), "None"},
        {"1", "Accountable", wxColour(255, 128, 128), false, zemFormatDateTime(zemViewTime(1, 11), 0x80), "Ref: 7"},
        {"5", "Fault", wxColour(128, 128, 128), false, invalid, "None"},
    };
    const std::vector<Row> rows = Rows(view);
    // Has to stop the test on a mismatch, because the loop indexes expected by the number of rows.
    ASSERT_EQ(std::size(expected), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].number, rows[i].texts[0]);
        EXPECT_EQ(expected[i].offTime, rows[i].texts[2]);
        EXPECT_EQ(expected[i].type, rows[i].texts[3]);
        EXPECT_EQ(expected[i].onRef, rows[i].texts[6]);
        EXPECT_EQ(expected[i].colour, rows[i].colour);
        EXPECT_EQ(expected[i].bold, rows[i].bold);
    }
    EXPECT_EQ(zemFormatDateTime(zemViewTime(3, 10), 0x80), rows[0].texts[1]);
    EXPECT_EQ("G4", rows[0].texts[4]);
    EXPECT_EQ("Alarm 4", rows[0].texts[5]);

    // "#" sorts by number ascending, a second click turns it round.
    zemClickColumn(view, 0);
    EXPECT_EQ((std::vector<wxString>{"1", "2", "3", "4", "5", "6"}), zemListColumn(view, 0));
    zemClickColumn(view, 0);
    EXPECT_EQ((std::vector<wxString>{"6", "5", "4", "3", "2", "1"}), zemListColumn(view, 0));
    // The order is by class and not by the type text, which would put "Accountable" before
    // "Fault". In the Accountable pair the cleared alarm 1 comes before the active alarm 2.
    zemClickColumn(view, 3); // by class, ties by state then time
    EXPECT_EQ((std::vector<wxString>{"5", "1", "2", "3", "6", "4"}), zemListColumn(view, 0));
}

TEST_F(AlarmViewsTest, AlarmList_RowsPerEventWithTheirValues)
{
    // One value belongs to the activation and two to the deactivation. The deactivation row is
    // expected to list P first and then T and Q, while the activation row has P alone. A " | "
    // follows each value, the last one too.
    Cleared(7, ZEM_ALARM_NON_ACCOUNTABLE, zemViewTime(5, 10), zemViewTime(5, 12), {Value("P", 1.5)},
            {Value("T", 20), Value("Q", 0.25)});
    Active(8, ZEM_ALARM_DETAIL, zemViewTime(5, 11));
    Cleared(6, ZEM_ALARM_WARNING, zemViewTime(4, 10), wxDateTime()); // no deactivation row

    auto* view = new zemAlarmListView(&unit, frame.frame);
    ASSERT_TRUE(view->Reload());
    struct Expected
    {
        const char* number;
        const char* event;
        wxDateTime time;
        const char* type;
        const char* ids;
        // An invalid colour stands for a row that has no colour set, as on the deactivation row.
        wxColour colour;
    } expected[] = {
        {"7", "Activation", zemViewTime(5, 10), "Non-Accountable", "P: 1.50000 | ", wxColour(0, 0, 255)},
        {"7", "Deactivation", zemViewTime(5, 12), "Non-Accountable", "P: 1.50000 | T: 20.00000 | Q: 0.25000 | ",
         wxColour()},
        {"8", "Activation", zemViewTime(5, 11), "Detail", "", wxColour(40, 220, 40)},
        {"6", "Activation", zemViewTime(4, 10), "Warning", "", wxColour(255, 128, 0)},
    };
    std::vector<Row> rows = Rows(view);
    ASSERT_EQ(std::size(expected), rows.size()) << "no sort column: the order read";
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].number, rows[i].texts[0]);
        EXPECT_EQ(expected[i].event, rows[i].texts[1]);
        EXPECT_EQ(zemFormatDateTime(expected[i].time, 0x80), rows[i].texts[2]);
        EXPECT_EQ(wxString::Format("Alarm %s", expected[i].number), rows[i].texts[3]);
        EXPECT_EQ(wxString::Format("G%s", expected[i].number), rows[i].texts[4]);
        EXPECT_EQ(expected[i].type, rows[i].texts[5]);
        EXPECT_EQ(expected[i].ids, rows[i].texts[6]);
        // Validity is compared first, so a row that is coloured by mistake fails here. The colours
        // themselves are compared only where one is expected.
        EXPECT_EQ(expected[i].colour.IsOk(), rows[i].colour.IsOk());
        if (expected[i].colour.IsOk())
        {
            EXPECT_EQ(expected[i].colour, rows[i].colour);
        }
    }

    zemClickColumn(view, 0); // each activation directly before its deactivation
    EXPECT_EQ((std::vector<wxString>{"6", "7", "7", "8"}), zemListColumn(view, 0));
    EXPECT_EQ((std::vector<wxString>{"Activation", "Activation", "Deactivation", "Activation"}),
              zemListColumn(view, 1));
    // The two rows of alarm 7 are torn apart here: 6 at (4, 10), 7 at (5, 10), 8 at (5, 11), then
    // the deactivation of 7 at (5, 12).
    zemClickColumn(view, 2); // by the time of the row
    EXPECT_EQ((std::vector<wxString>{"6", "7", "8", "7"}), zemListColumn(view, 0));
}

TEST_F(AlarmViewsTest, Report_FollowsTheOrderAndIsKeptUntilItChanges)
{
    Cleared(1, ZEM_ALARM_FAULT, zemViewTime(1, 10), zemViewTime(1, 11));
    Cleared(2, ZEM_ALARM_FAULT, zemViewTime(2, 10), zemViewTime(2, 11));
    auto* view = new zemAlarmView(&unit, frame.frame);
    ASSERT_TRUE(view->Reload());

    zemReport* first = view->BuildReport();
    ASSERT_NE(nullptr, first);
    // The title serves as a marker. It survives as long as the same report is handed out and is
    // gone once a new one is built.
    first->SetTitle("kept");
    EXPECT_EQ(first, view->BuildReport());
    EXPECT_EQ("kept", view->BuildReport()->GetTitle());
    std::vector<std::vector<wxString>> rows = ReportRows(*first);
    // The heading counts as a row: one heading and two alarms.
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ((std::vector<wxString>{"#", "On Time / Date", "Off Time / Date", "Type", "Group", "Alarm", "On Ref",
                                     "Off Ref"}),
              rows[0]);
    EXPECT_EQ("2", rows[1][0]);

    zemClickColumn(view, 0);
    zemReport* sorted = view->BuildReport();
    // Checked by the title and not by the pointer, since a new report could get the address of the
    // old one.
    EXPECT_EQ("", sorted->GetTitle()) << "a column click builds a new report";
    rows = ReportRows(*sorted);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("1", rows[1][0]);
    EXPECT_EQ("Fault", rows[1][3]);

    // A failed read keeps the rows; a reload with nothing read leaves only the heading.
    unit.readsFail = true;
    EXPECT_FALSE(view->Reload());
    EXPECT_EQ(2u, Rows(view).size());
    unit.readsFail = false;
    ASSERT_TRUE(view->Reload());
    // No alarms were added after the first read, so this one succeeds and brings none.
    EXPECT_TRUE(Rows(view).empty());
    EXPECT_EQ(1u, ReportRows(*view->BuildReport()).size());
}

TEST_F(AlarmViewsTest, Toolbar_ViewToolsCallThePage)
{
    auto* view = new zemAlarmListView(&unit, frame.frame);
    wxToolBar* bar = frame.frame->CreateToolBar();
    view->CreateToolBar(bar, frame.frame);
    // Separators are marked by wxID_SEPARATOR. Their text is not compared.
    const std::vector<std::pair<int, const char*>> expected = {
        {zemID_TOOL_SAVE, "Save"},   {wxID_SEPARATOR, ""},
        {zemID_TOOL_PRINT, "Print"}, {zemID_TOOL_PREVIEW, "Print Preview"},
        {wxID_SEPARATOR, ""},        {zemID_TOOL_RELOAD, "Reload Data"},
        {zemID_TOOL_HELP, "Help"}};
    ASSERT_EQ(expected.size(), size_t(bar->GetToolsCount()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const wxToolBarToolBase* tool = bar->GetToolByPos(int(i));
        if (expected[i].first == wxID_SEPARATOR)
        {
            EXPECT_TRUE(tool->IsSeparator()) << i;
            continue;
        }
        EXPECT_EQ(expected[i].first, tool->GetId()) << i;
        EXPECT_EQ(expected[i].second, tool->GetShortHelp()) << i;
    }
    EXPECT_EQ("Preview", bar->FindById(zemID_TOOL_PREVIEW)->GetLabel());

    // Sent to the frame and not to the view, so the test also covers the way from the frame's tool
    // to the page. ProcessEvent returns after the handlers have run, so the counter can be checked
    // at once. Reload was not called before, so the one read comes from the tool.
    wxCommandEvent reload(wxEVT_MENU, zemID_TOOL_RELOAD);
    frame.frame->GetEventHandler()->ProcessEvent(reload);
    EXPECT_EQ(1, unit.alarmReads);
    wxCommandEvent help(wxEVT_MENU, zemID_TOOL_HELP);
    frame.frame->GetEventHandler()->ProcessEvent(help); // does nothing in these views
    EXPECT_EQ(1, unit.alarmReads);
}
