/*
 * Checks the log window's layout arithmetic and its printed report through static functions, so no
 * window is created. Built log bytes are decoded into records; heights are computed from those
 * records, while column widths and icon hits are computed from plain numbers and rectangles. The
 * report tests walk the elements that MakeReport returns and collect the plain texts in print
 * order. What users typed must print literally, whereas id names and units must lose their
 * mark-up.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "common/zemCommon.h"
#include "diagnostics/zemAuditLogCellRenderer.h"
#include "diagnostics/zemAuditLogWnd.h"
#include "report/zemReport.h"
#include "zemAuditTestUnit.h"

using namespace zemSimAudit;

TEST(zemAuditLogWnd, Layout_ExpandedHeightsTextColumnAndTheIconZone)
{
    zemAuditTestUnit u;
    std::vector<uint8_t> attached;
    Add16(attached, 120);
    Add16(attached, 0);
    Add32(attached, 0);
    std::vector<uint8_t> change;
    Add16(change, 120);
    Add16(change, 0);
    Add32(change, 0);
    Add32(change, 0);
    // Repeats the one eight-byte value n times, to go with a record whose count field says n.
    const auto many = [&attached](size_t n) {
        std::vector<uint8_t> values;
        for (size_t i = 0; i < n; ++i)
            values.insert(values.end(), attached.begin(), attached.end());
        return values;
    };
    const size_t listed = zemAuditLogCellRenderer::MAX_VALUE_ROWS;
    struct Case
    {
        std::vector<uint8_t> record;
        bool expandable;
        int height; // default 20, line 16, value row 18
    } cases[] = {
        {Record(1, 1, {}), false, 20 + 16 + 3},
        {Record(1, 1, {}, 1, attached), true, 20 + 16 + 18 + 3},
        // Values past those listed share one row.
        {Record(1, 1, {}, uint32_t(listed), many(listed)), true, 20 + 16 + int(listed) * 18 + 3},
        {Record(1, 1, {}, uint32_t(listed + 1), many(listed + 1)), true, 20 + 16 + int(listed + 1) * 18 + 3},
        {Record(1, 1, {}, 5000, many(5000)), true, 20 + 16 + int(listed + 1) * 18 + 3},
        {Record(4, 0, change), true, 20 + 5 * 16 + 3},
        {Record(5, 0, TextPayload(u"a", u"b")), true, 20 + 3 * 16 + 3},
    };
    for (const Case& c : cases)
    {
        const zemAuditLogRecords records = u.Decode(c.record);
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.expandable, records[0]->IsExpandable());
        // An expanded row is the default height, 16 per text line, 18 per value row and 3 more.
        // One attached value gives 20 + 16 + 18 + 3 = 57. With 5000 values the height stays that
        // of the listed rows plus one, matching the table the renderer builds.
        EXPECT_EQ(c.height, zemAuditLogWnd::ExpandedRowHeight(*records[0], 20, 16, 18));
    }

    // The text column takes what the time column and the 20 pixel icon column leave: 1000 - 150 -
    // 20 = 830. For a width of 400 that would be 230, but 280 is expected, so a narrow window has
    // columns wider than itself.
    EXPECT_EQ(280, zemAuditLogWnd::TextColumnWidth(400, 150));
    EXPECT_EQ(830, zemAuditLogWnd::TextColumnWidth(1000, 150));

    // Cells taken in one coordinate system, here a row scrolled far down.
    const wxRect cell0(0, 4000, 150, 40), cell2(430, 4000, 20, 40), cell1(150, 4000, 280, 40);
    struct Click
    {
        wxRect cell;
        int column;
        wxPoint at;
        bool onIcon;
    } clicks[] = {
        {cell0, 0, {5, 4005}, true},    {cell0, 0, {5, 4030}, false},   {cell0, 0, {19, 4017}, true},
        {cell0, 0, {20, 4005}, false},  {cell0, 0, {5, 4018}, false},   {cell2, 2, {449, 4005}, true},
        {cell2, 2, {429, 4005}, false}, {cell1, 1, {151, 4001}, false},
    };
    // The zone is measured from the cell's corner. In column 0, x offset 19 and y offset 17 still
    // hit, while 20 and 18 miss. Column 2 has its own zone, and the text column gives no hit even
    // near its corner.
    for (const Click& c : clicks)
        EXPECT_EQ(c.onIcon, zemAuditLogWnd::IsOnExpandIcon(c.cell, c.at, c.column)) << c.at.x << "," << c.at.y;
}

// The user name and text look like HTML on purpose: they must come out letter for letter as plain
// text elements. The changed text is expected twice, in the head row and beside its label.
TEST(zemAuditLogWnd, Report_RowsPerRecordWithUnitTextsAsPlainText)
{
    zemAuditTestUnit u;
    const zemAuditLogRecords records = u.Decode(Record(5, 0, TextPayload(u"<b>Ann", u"<img src=x>")));
    ASSERT_EQ(1u, records.size());
    zemReport* report = zemAuditLogWnd::MakeReport(records, 0);
    ASSERT_NE(nullptr, report);
    std::vector<wxString> plain;
    int rows = 0, tables = 0, markup = 0;
    for (int i = 0; i < report->GetElementCount(); ++i)
    {
        const zemReportElement& e = report->GetElement(i);
        rows += e.kind == zemRK_RowBegin;
        tables += e.kind == zemRK_TableBegin;
        markup += e.kind == zemRK_Text;
        // Empty cells are left out, so the expected list holds just the visible texts.
        if (e.kind == zemRK_PlainText && !e.text.empty())
            plain.push_back(e.text);
    }
    EXPECT_EQ(1, tables);
    EXPECT_EQ(4, rows) << "head, Change, User and the blank row";
    EXPECT_EQ(0, markup) << "no text goes in as mark-up";
    const std::vector<wxString> expected = {
        "<img src=x>", zemFormatDateTime(records[0]->time, 0), "Change:", "<img src=x>", "User:", "<b>Ann"};
    EXPECT_EQ(expected, plain);
    // The report is freed by hand. After the null check the test uses EXPECT and not ASSERT, so a
    // mismatch still reaches this call.
    zemReport::Delete(report);
}

TEST(zemAuditLogWnd, Report_IdNamesAndUnitsPrintAsTheWindowShowsThem)
{
    zemAuditTestUnit u;
    zemIdDefinition temperature = u.rows.Row(122, "id_te", ZEM_TYPE_FLOAT);
    temperature.unitTextId = 901;
    // The id and its texts are in place before Decode, so the record can be resolved against them.
    u.unit.ids.AddId(temperature);
    u.unit.texts[122] = "T<sub>e</sub>";
    u.unit.texts[901] = "&deg;C";
    std::vector<uint8_t> change;
    Add16(change, 122);
    Add16(change, 0);
    Add32(change, 0);
    Add32(change, 0);
    const zemAuditLogRecords records = u.Decode(Record(4, 0, change));
    ASSERT_EQ(1u, records.size());
    zemReport* report = zemAuditLogWnd::MakeReport(records, 0);
    ASSERT_NE(nullptr, report);
    std::vector<wxString> plain;
    for (int i = 0; i < report->GetElementCount(); ++i)
        if (report->GetElement(i).kind == zemRK_PlainText)
            plain.push_back(report->GetElement(i).text);
    // The collected texts are copies, so the report can go before they are checked.
    zemReport::Delete(report);
    // Regression: the printed log read "T<sub>e</sub>" and "&deg;C".
    const wxString degrees = wxString::FromUTF8("°C");
    // Counts elements that equal the unit exactly, so the unit must stand in an element of its own
    // for both values.
    EXPECT_EQ(2, std::count(plain.begin(), plain.end(), degrees)) << "the unit beside From and To";
    EXPECT_NE(plain.end(),
              std::find_if(plain.begin(), plain.end(), [](const wxString& t) { return t.Contains("Te"); }));
    for (const wxString& text : plain)
        EXPECT_FALSE(text.Contains("&deg;") || text.Contains("<sub>")) << text;
}
