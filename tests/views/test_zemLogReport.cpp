/*
 * Checks how a log becomes a report and how long its shown cell texts are, without opening a
 * window. Read turns a report's flat element list back into tables, rows and texts, so that the
 * column split can be compared by index. The other tests call the functions that decide on paging
 * and reuse, and compare the shown length with the shown text for indexes inside and outside the
 * log.
 */
#include <memory>

#include <gtest/gtest.h>

#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "views/zemLogReport.h"
#include "zemRecordViewFixture.h"

namespace
{
using ReportPtr = std::unique_ptr<zemReport, void (*)(zemReport*)>;
using LogPtr = std::unique_ptr<zemLog, void (*)(zemLog*)>;

// Takes over the caller's log and gives it back with Release instead of delete.
LogPtr Log(CLog* log)
{
    return LogPtr(log, [](zemLog* l) { l->Release(); });
}

// The report's tables: each a list of rows, each a list of cell texts; and
// whether a page break follows each table.
struct Tables
{
    std::vector<std::vector<std::vector<wxString>>> tables;
    std::vector<bool> breakAfter;
};

// Relies on the order of the elements: a row must come after a table's start and a text after a
// row's start, since back() on an empty vector is undefined. A page break counts only if it
// directly follows the table's end.
Tables Read(const zemReport& report)
{
    Tables out;
    for (int i = 0; i < report.GetElementCount(); ++i)
    {
        const zemReportElement& e = report.GetElement(i);
        if (e.kind == zemRK_TableBegin)
            out.tables.emplace_back();
        else if (e.kind == zemRK_RowBegin)
            out.tables.back().emplace_back();
        else if (e.kind == zemRK_Text)
            out.tables.back().back().push_back(e.text);
        else if (e.kind == zemRK_TableEnd)
            out.breakAfter.push_back(i + 1 < report.GetElementCount() &&
                                     report.GetElement(i + 1).kind == zemRK_PageBreak);
    }
    return out;
}
} // namespace

TEST(zemLogReport, PagedOutputSplitsTwentyColumnsIntoThreeTables)
{
    LogPtr log = Log(zemMakeLog(20, 2));
    ReportPtr paged(zemBuildLogReport(log.get(), 0x80, true), zemReport::Delete);
    const Tables t = Read(*paged);
    ASSERT_EQ(3u, t.tables.size());
    const size_t widths[] = {8, 8, 5}; // grid columns 0-7, 8-15, 16-20
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(3u, t.tables[i].size()); // heading and two records
        // One more than the grid columns, because the log number is repeated at the front of each
        // table.
        ASSERT_EQ(widths[i] + 1, t.tables[i][0].size());
        EXPECT_EQ("Log No.", t.tables[i][0][0]);
        EXPECT_EQ("100", t.tables[i][1][0]);
        EXPECT_EQ("101", t.tables[i][2][0]);
        // The last table has a break after it too.
        EXPECT_TRUE(t.breakAfter[i]);
    }
    EXPECT_EQ("Time / Date", t.tables[0][0][1]);
    EXPECT_EQ(zemFormatDateTime(zemViewTime(1, 0), 0x80), t.tables[0][1][1]);
    EXPECT_EQ("C6<br>(bar)", t.tables[0][0][8]);
    EXPECT_EQ("C7<br>(bar)", t.tables[1][0][1]);
    // Last table, second record, text 5: with the log number at 0, text 5 is grid column 20, which
    // is log column 19 behind the time column. Cell texts are made of row and column, hence
    // "1.19".
    EXPECT_EQ("1.19", t.tables[2][2][5]);
    EXPECT_EQ(zemRK_FontBegin, paged->GetElement(0).kind);
    EXPECT_EQ(zemRK_FontEnd, paged->GetElement(paged->GetElementCount() - 1).kind);

    ReportPtr whole(zemBuildLogReport(log.get(), 0x80, false), zemReport::Delete);
    const Tables h = Read(*whole);
    ASSERT_EQ(1u, h.tables.size());
    EXPECT_EQ(22u, h.tables[0][0].size());
    EXPECT_EQ(22u, h.tables[0][2].size());

    ReportPtr empty(zemBuildLogReport(nullptr, 0, true), zemReport::Delete);
    ASSERT_EQ(2, empty->GetElementCount()) << "a grid without columns: the font elements only";
}

TEST(zemLogReport, PurposeDecidesSplitAndReuse)
{
    struct Case
    {
        bool saving, viewing;
        int32_t format;
        bool paged;
    } split[] = {
        {false, true, -1, true}, {false, true, 6, true},  {true, false, 6, true},
        {true, false, 0, true},  {true, false, 5, false}, {true, false, -1, false},
    };
    // Viewing is paged whatever the format; saving is paged for 6 and 0 but not for 5 or -1.
    for (const Case& c : split)
        EXPECT_EQ(c.paged, zemReportIsPaged({c.saving, c.viewing, c.format})) << c.saving << c.format;

    const zemReportPurpose view{false, true, -1}, pdf{true, false, 6}, rtf{true, false, 0}, none{};
    EXPECT_TRUE(zemReportServes(view, view));
    EXPECT_TRUE(zemReportServes(view, {false, true, 6})) << "print after preview, whatever the format hint";
    EXPECT_TRUE(zemReportServes(pdf, pdf));
    EXPECT_FALSE(zemReportServes(pdf, rtf));
    EXPECT_FALSE(zemReportServes(view, pdf));
    EXPECT_FALSE(zemReportServes(pdf, view));
    EXPECT_FALSE(zemReportServes(none, none)) << "a report asked for no use is never reused";
}

TEST(zemLogReport, ShownLengthIsTheLengthOfTheShownText)
{
    // Values, an empty value, invalid and empty cells, a cell beyond the row,
    // the time column, a row beyond the log and a negative column; with and
    // without the time column.
    for (int32_t kind : {0, 1})
    {
        LogPtr log = Log(CLog::Create(kind));
        log->AddColumnName("A");
        log->AddColumnName("B");
        CLogRow* row = CLogRow::Create(zemViewTime(3, 4), 7);
        row->AddText(0, "12.75");
        row->AddEmpty(1, ZEM_CELL_INVALID);
        log->AddRow(row);
        row = CLogRow::Create(wxDateTime(), 8);
        row->AddText(0, "");
        row->AddEmpty(1, ZEM_CELL_NOTHING);
        log->AddRow(row);
        // The indexes run past both ends. Rows -1 and 2 lie outside the two rows. In kind 0 column
        // 0 is the time and column 3 lies beyond the log; in kind 1 column 2 is already beyond it.
        for (int r = -1; r <= 2; ++r)
            for (int c = -1; c <= 3; ++c)
            {
                wxString text;
                const int32_t state = zemLogGridCellText(log.get(), r, c, 0x84, text);
                EXPECT_EQ(zemLogShownText(state, text).length(), zemLogGridShownLength(log.get(), r, c, 0x84))
                    << "kind " << kind << " row " << r << " column " << c;
            }
    }
    EXPECT_EQ(zemLogShownText(ZEM_CELL_NOTHING, "").length(), zemLogGridShownLength(nullptr, 0, 0, 0));
}
