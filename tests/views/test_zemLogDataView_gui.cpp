/*
 * Drives zemLogDataView through a subclass whose save path comes from the test, with a recording
 * host and a fixture unit as its surroundings. A test typically fills a CLog, hands it to SetLog,
 * or lets Reload fetch one from the unit, and then checks the grid: texts, widths, heights and
 * drawn pixels. Other tests follow the one report that PrintReport, SaveAs and BuildReport share,
 * or the toolbar's Reload. Logs are filled completely before SetLog, because the columns are sized
 * from their contents at that point.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/toolbar.h>

#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "views/zemLogDataGrid.h"
#include "views/zemLogDataView.h"
#include "zemFakeMainCallback.h"
#include "zemRecordViewFixture.h"

namespace
{
// Print hands the report to the host; Save as writes to the path the test names.
class RecordingHost : public zemFakeMainCallback
{
public:
    void PrintReport(zemReport* report) override { printedReports.push_back(report); }
    std::vector<zemReport*> printedReports;
};

// Overrides the step that supplies the save path, so SaveAs runs without a user. The path's ending
// is all the tests change to get another format; set path before calling SaveAs.
class SavingLogView : public zemLogDataView
{
public:
    using zemLogDataView::zemLogDataView;
    wxString ChooseSavePath() override { return path; }
    wxString path;
};

// A log with a value, an invalid cell, an empty cell and markup in row 1.
CLog* MixedLog()
{
    // Kind 0 puts a time column in front, so log column c appears as grid column c + 1: the
    // invalid cell in log column 1 is grid cell (0, 2).
    CLog* log = CLog::Create(0);
    for (const char* title : {"Pressure<br>(bar)", "Flow<br>(m3/h)", "Temp<br>(&deg;C)"})
        log->AddColumnName(title);
    CLogRow* first = CLogRow::Create(zemViewTime(4, 8, 15), 41);
    first->AddText(0, "12.5");
    first->AddEmpty(1, ZEM_CELL_INVALID);
    first->AddEmpty(2, ZEM_CELL_NOTHING);
    log->AddRow(first);
    // The invalid wxDateTime and the empty text still count as values: their state is
    // ZEM_CELL_VALUE, unlike that of the cells made with AddEmpty.
    CLogRow* second = CLogRow::Create(wxDateTime(), 42);
    second->AddText(0, "");
    second->AddText(1, "7&deg;");
    second->AddText(2, "19.25");
    log->AddRow(second);
    return log;
}

class LogDataViewTest : public ::testing::Test
{
protected:
    void SetUp() override { ZEM_REQUIRE_GUI(); }

    // The view is a child of the frame, which deletes it along with its other children; a test
    // calls Destroy only when the view should go earlier.
    SavingLogView* NewView(zemUnit* source, uint32_t flags = 0)
    {
        return new SavingLogView(source, frame.frame, wxID_ANY, wxDefaultPosition, wxSize(800, 500), 0, wxPanelNameStr,
                                 flags);
    }
    void Click(int id)
    {
        // Sent straight to the frame. Command events travel from child to parent, not down, so the
        // view reacts only if it is hooked into the frame that CreateToolBar was given.
        wxCommandEvent click(wxEVT_MENU, id);
        frame.frame->GetEventHandler()->ProcessEvent(click);
    }
    static int ColumnsWidth(const zemLogDataGrid* grid)
    {
        int width = 0;
        for (int c = 0; c < grid->GetNumberCols(); ++c)
            width += grid->GetColSize(c);
        return width;
    }

    // Members are destroyed in reverse order, so the frame helper goes first, while the unit and
    // the host still exist. The host must be declared before scoped, which is given its address.
    RecordingHost host;
    zemScopedMainCallback scoped{&host};
    zemRecordSourceUnit unit;
    zemViewFrame frame;
};
} // namespace

TEST_F(LogDataViewTest, Cells_ComeFromTheLogWithTheirStates)
{
    SavingLogView* view = NewView(nullptr);
    ASSERT_TRUE(view->SetLog(MixedLog()));
    zemLogDataGrid* grid = view->GetGrid();
    ASSERT_EQ(4, grid->GetNumberCols());
    ASSERT_EQ(2, grid->GetNumberRows());
    EXPECT_EQ("Time / Date", grid->GetColLabelValue(0));
    EXPECT_EQ("Flow<br>(m3/h)", grid->GetColLabelValue(2));
    EXPECT_EQ("42", grid->GetRowLabelValue(1));

    zemCellRenderer renderer(view->GetLog(), grid, 0);
    struct Case
    {
        int row, col;
        wxString shown;
        int32_t state;
    } cases[] = {
        {0, 0, zemFormatDateTime(zemViewTime(4, 8, 15), 0), ZEM_CELL_VALUE}, // a handed-over log: format 0
        {0, 1, "12.5", ZEM_CELL_VALUE},
        {0, 2, "Invalid", ZEM_CELL_INVALID},
        {0, 3, "None", ZEM_CELL_NOTHING},
        {1, 0, zemFormatDateTime(wxDateTime(), 0), ZEM_CELL_VALUE},
        {1, 1, "", ZEM_CELL_VALUE},
        {5, 1, "None", ZEM_CELL_NOTHING}, // beyond the log's rows
    };
    // Asks for the same cell in three ways. GetCellText gives the state, while the shown text and
    // the grid's value must both carry the word for that state, such as "Invalid" at row 0, column
    // 2. Row 5 lies beyond the two rows and must read as "None".
    for (const Case& c : cases)
    {
        wxString raw;
        EXPECT_EQ(c.state, renderer.GetCellText(c.row, c.col, raw)) << c.row << "," << c.col;
        EXPECT_EQ(c.shown, renderer.GetShownText(c.row, c.col)) << c.row << "," << c.col;
        EXPECT_EQ(c.shown, grid->GetCellValue(c.row, c.col)) << c.row << "," << c.col;
    }

    // Drawn: an empty value on pale red, any other unselected cell on white.
    wxBitmap bitmap(40, 20, 24);
    wxMemoryDC dc(bitmap);
    wxGridCellAttrPtr attr = grid->GetOrCreateCellAttrPtr(0, 0);
    for (const auto& cell : {std::make_pair(std::make_pair(1, 1), wxColour(255, 192, 192)),
                             std::make_pair(std::make_pair(0, 1), wxColour(255, 255, 255)),
                             std::make_pair(std::make_pair(0, 3), wxColour(255, 255, 255))})
    {
        // Black is none of the expected colours, so a corner that Draw leaves unpainted fails the
        // check instead of passing on the previous cell's colour.
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        renderer.Draw(*grid, *attr, dc, wxRect(0, 0, 40, 20), cell.first.first, cell.first.second, false);
        wxColour corner;
        ASSERT_TRUE(dc.GetPixel(0, 0, &corner));
        EXPECT_EQ(cell.second, corner) << cell.first.first << "," << cell.first.second;
    }
    dc.SelectObject(wxNullBitmap);
}

TEST_F(LogDataViewTest, KindWithoutTimeColumn_ShowsLogColumnZeroFirst)
{
    SavingLogView* view = NewView(nullptr);
    // Kind 1 has no time column, so grid and log columns share their indexes and cell (1, 0) reads
    // "1.0", for row 1 and column 0.
    ASSERT_TRUE(view->SetLog(zemMakeLog(3, 2, 1)));
    zemLogDataGrid* grid = view->GetGrid();
    ASSERT_EQ(3, grid->GetNumberCols());
    EXPECT_EQ("C0<br>(bar)", grid->GetColLabelValue(0));
    EXPECT_EQ("1.0", grid->GetCellValue(1, 0));
    // The caller owns the built report and frees it with zemReport::Delete.
    std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemBuildLogReport(view->GetLog(), 0, true),
                                                            zemReport::Delete);
    int texts = 0;
    for (int i = 0; i < report->GetElementCount(); ++i)
        texts += report->GetElement(i).kind == zemRK_Text && report->GetElement(i).text == "Time / Date";
    EXPECT_EQ(0, texts);
    EXPECT_FALSE(view->SetLog(nullptr)) << "a null log changes nothing";
    EXPECT_EQ(3, grid->GetNumberCols());
}

TEST_F(LogDataViewTest, Reports_AreKeptPerPurpose)
{
    SavingLogView* view = NewView(&unit);
    ASSERT_TRUE(view->SetLog(zemMakeLog(20, 3)));
    EXPECT_EQ(21, view->GetGrid()->GetNumberCols());
    zemTempDir dir;

    wxCommandEvent none;
    view->PrintReport(none);
    ASSERT_EQ(1u, host.printedReports.size());
    zemReport* preview = host.printedReports[0];
    EXPECT_EQ("00-12-34-56-78-9A-BC-DE", preview->GetSerialNumber());
    EXPECT_EQ("Station 4", preview->GetReference());
    // The title serves as a mark on the report. A newly built one has an empty title, so reading
    // "first" back later shows that the report was reused, and reading an empty title shows a
    // rebuild.
    preview->SetTitle("first");
    view->PrintReport(none);
    EXPECT_EQ("first", host.printedReports[1]->GetTitle()) << "a second print reuses the report";

    view->path = dir.File("log.pdf");
    view->SaveAs(none);
    zemReport* pdf = view->BuildReport();
    EXPECT_EQ("", pdf->GetTitle()) << "a save after a print builds anew";
    pdf->SetTitle("pdf");
    view->SaveAs(none);
    EXPECT_EQ("pdf", view->BuildReport()->GetTitle()) << "the second PDF save reuses it";
    view->path = dir.File("log.html");
    view->SaveAs(none);
    EXPECT_EQ("", view->BuildReport()->GetTitle()) << "another format builds anew";
    EXPECT_TRUE(wxFileExists(dir.File("log.pdf")));
    EXPECT_TRUE(wxFileExists(dir.File("log.html")));

    // A new log drops the report.
    view->BuildReport()->SetTitle("html");
    ASSERT_TRUE(view->SetLog(zemMakeLog(2, 1)));
    EXPECT_EQ("", view->BuildReport()->GetTitle());
}

TEST_F(LogDataViewTest, SavedPdf_ReadsBackAsTheLog)
{
    SavingLogView* view = NewView(nullptr, zemLogDataView::FLAG_EXTERNAL_LOG);
    ASSERT_TRUE(view->SetLog(MixedLog()));
    zemTempDir dir;
    view->path = dir.File("mixed.pdf");
    wxCommandEvent none;
    view->SaveAs(none);
    ASSERT_TRUE(wxFileExists(view->path));
    // Needs the pdftotext tool on the machine. The dash sends the text to standard output, and
    // 2>&1 adds the tool's error messages, which then appear in a failing check. In the stripping
    // below, the cast to unsigned char matters because isspace is undefined for negative values.
    std::string text = zemRunOutput("pdftotext '" + view->path + "' - 2>&1");
    // The text extractor splits words where glyphs are spaced: compare without blanks.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace((unsigned char)c); }),
               text.end());
    for (const char* expected :
         {"LogNo.", "Time/Date", "Pressure", "(bar)", "41", "42", "12.5", "Invalid", "None", "19.25"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n" << text;
    // C2 B0 is the degree sign in UTF-8. The log holds it only as an entity, so a match means it
    // was decoded on the way to the PDF.
    EXPECT_NE(std::string::npos, text.find("\xC2\xB0")) << "the entity comes out as a degree sign\n" << text;
}

TEST_F(LogDataViewTest, Reload_ReadsTheChosenLogAgain)
{
    unit.makeLog = [] { return zemMakeLog(2, 3); };
    unit.dateFormat = 0x84;
    SavingLogView* view = NewView(&unit);
    ASSERT_TRUE(view->Reload());
    EXPECT_EQ("Hourly", view->GetLabel());
    EXPECT_EQ(3, view->GetGrid()->GetNumberRows());
    EXPECT_EQ(zemFormatDateTime(zemViewTime(1, 0), 0x84), view->GetGrid()->GetCellValue(0, 0));

    unit.makeLog = [] { return zemMakeLog(2, 5); };
    wxToolBar* bar = frame.frame->CreateToolBar();
    view->CreateToolBar(bar, frame.frame);
    EXPECT_NE(nullptr, bar->FindById(zemID_TOOL_RELOAD));
    Click(zemID_TOOL_RELOAD);
    EXPECT_EQ((std::vector<int>{-1, int(0x80000003u)}), unit.selectionsAsked) << "the second read asks for no log";
    // Used to go wrong: the Reload named its log by number alone, which the
    // Data Logs page's store and an Upload give to another log.
    EXPECT_EQ((std::vector<wxString>{"", "Hourly"}), unit.titlesAsked) << "the second read names the log shown";
    EXPECT_EQ(5, view->GetGrid()->GetNumberRows());

    // A failed read keeps what the view shows.
    unit.readsFail = true;
    EXPECT_FALSE(view->Reload());
    EXPECT_EQ(5, view->GetGrid()->GetNumberRows());
    EXPECT_EQ(2, view->GetGrid()->GetNumberCols() - 1);
}

TEST_F(LogDataViewTest, Toolbar_HasNoReloadWithoutAUnitOrForAnOutsideLog)
{
    for (SavingLogView* view : {NewView(nullptr), NewView(&unit, zemLogDataView::FLAG_EXTERNAL_LOG)})
    {
        wxToolBar bar(frame.frame, wxID_ANY);
        view->CreateToolBar(&bar, frame.frame);
        EXPECT_EQ(nullptr, bar.FindById(zemID_TOOL_RELOAD));
        // Separators count as tools, hence four buttons and two lines.
        EXPECT_EQ(6u, bar.GetToolsCount()) << "Save, line, Print, Preview, line, Help";
        EXPECT_NE(nullptr, bar.FindById(zemID_TOOL_HELP));
    }
}

TEST_F(LogDataViewTest, Columns_AreWideEnoughForTheirLongestTextAndHeading)
{
    CLog* log = zemMakeLog(2, 600);
    // A long value far down the log in a column whose heading is wider still than its values.
    log->AddColumnName("A much longer heading than any value");
    // Index 2 is the column added above, shown as grid column 3. The long value sits in the last
    // of 600 rows, where measuring only the first rows would miss it.
    for (unsigned r = 0; r < log->GetRowCount(); ++r)
        static_cast<CLogRow*>(log->GetRow(r))->AddText(2, r == 599 ? "123456789.123456789" : "1");
    SavingLogView* view = NewView(nullptr);
    ASSERT_TRUE(view->SetLog(log));
    zemLogDataGrid* grid = view->GetGrid();
    ASSERT_EQ(4, grid->GetNumberCols());
    wxClientDC dc(grid->GetGridWindow());
    zemCellRenderer renderer(view->GetLog(), grid, 0);
    EXPECT_GE(grid->GetColSize(3), renderer.MeasureCell(dc, 599, 3).x)
        << "the last record is always among those measured";
    EXPECT_GE(grid->GetColSize(3), zemLogDataGrid::ColumnLabelWidth(grid->GetColLabelValue(3)));
    EXPECT_GE(grid->GetColSize(0), renderer.MeasureCell(dc, 0, 0).x);
}

TEST_F(LogDataViewTest, Columns_AHeadingIsMeasuredInTheFontOverrideOfItsOpen)
{
    // Headings' widths are kept for every view: a font override set between two
    // opens of the same log must not leave the second with the first's width.
    std::vector<int> headingWidths, margins;
    // The empty face comes back in the third round, which catches a width left over from the
    // second.
    for (const char* face : {"", "DejaVu Sans Mono", ""})
    {
        host.config["Appearance/FontOverride"] = face;
        CLog* log = zemMakeLog(2, 3);
        log->AddColumnName("A much longer heading than any value");
        for (unsigned r = 0; r < log->GetRowCount(); ++r)
            static_cast<CLogRow*>(log->GetRow(r))->AddText(2, "1");
        SavingLogView* view = NewView(nullptr);
        ASSERT_TRUE(view->SetLog(log));
        zemLogDataGrid* grid = view->GetGrid();
        headingWidths.push_back(zemLogDataGrid::ColumnLabelWidth(grid->GetColLabelValue(3)));
        // The margin is what the column has beyond its heading as measured now. Were a heading 200
        // wide in the first font and 260 in the second, a kept width would shrink the margin by 60
        // and fail below.
        margins.push_back(grid->GetColSize(3) - headingWidths.back());
        view->Destroy();
    }
    // Guards the test itself: with equal widths, for instance if the font is not installed, the
    // margin checks would prove nothing.
    ASSERT_NE(headingWidths[0], headingWidths[1]) << "the two faces measure alike";
    EXPECT_EQ(margins[1], margins[0]);
    EXPECT_EQ(margins[2], margins[0]);
}

TEST_F(LogDataViewTest, Headings_DrawnAgainFromTheirKeptParsesLookAsDrawnFirst)
{
    // One helper draws every heading in turn and keeps each one's parse;
    // its layout width is the column's, whatever the heading before it had.
    CLog* log = MixedLog();
    log->AddColumnName("A much longer heading<br>than any value");
    SavingLogView* view = NewView(nullptr);
    ASSERT_TRUE(view->SetLog(log));
    zemLogDataGrid* grid = view->GetGrid();
    const int columns = grid->GetNumberCols();
    const int width = ColumnsWidth(grid);
    // Captures grid by reference, so it draws from whichever grid the variable names at the time
    // of the call, while width and columns stay those of the first view.
    auto drawn = [&](bool backwards) {
        wxBitmap bitmap(width, grid->GetColLabelSize(), 24);
        {
            // The inner scope ends the DC before ConvertToImage, so the bitmap is no longer
            // selected into it when its pixels are read.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            for (int i = 0; i < columns; ++i)
                grid->DrawColLabel(dc, backwards ? columns - 1 - i : i);
        }
        return bitmap.ConvertToImage();
    };
    auto same = [](const wxImage& a, const wxImage& b) {
        // The sizes are compared first because std::equal reads as many bytes from b as a has,
        // three per pixel.
        return a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
    };
    const wxImage first = drawn(false);
    EXPECT_TRUE(same(first, drawn(false)));
    // The image is thrown away; the call only changes which heading is drawn before which. With
    // five columns, column 2 now follows 3 instead of 1, and the next forward run must look no
    // different for it.
    drawn(true);
    EXPECT_TRUE(same(first, drawn(false)));
    // A fresh view's first drawing, parsed anew.
    SavingLogView* other = NewView(nullptr);
    CLog* copy = MixedLog();
    copy->AddColumnName("A much longer heading<br>than any value");
    ASSERT_TRUE(other->SetLog(copy));
    view->Destroy();
    // Makes drawn work on the second view. The first view's grid is gone by now, so this has to
    // come before the next call.
    grid = other->GetGrid();
    EXPECT_TRUE(same(first, drawn(false)));
    other->Destroy();
}

namespace
{
// The grid keeps a row's minimal height to itself.
struct GridAccess : wxGrid
{
    // The access rules allow naming the protected member through the derived struct. The pointer's
    // type still belongs to wxGrid, so it can be applied to a grid that is not a GridAccess,
    // without a cast.
    static int RowMinimalHeight(const wxGrid& grid, int row) { return (grid.*(&GridAccess::GetRowMinimalHeight))(row); }
};
} // namespace

TEST_F(LogDataViewTest, FirstRow_IsFittedAsTheGridsOwnRowSizingFitsIt)
{
    // Plain texts in row 0; markup (drawn bold) in row 0; no time column; a tall heading font.
    CLog* markupFirst = zemMakeLog(2, 3);
    static_cast<CLogRow*>(markupFirst->GetRow(0))->AddText(2, "<big><big>7&deg;</big></big>");
    markupFirst->AddColumnName("Big");
    const std::vector<std::pair<const char*, CLog*>> cases = {
        {"mixed", MixedLog()}, {"markup in row 0", markupFirst}, {"no time column", zemMakeLog(3, 2, 1)}};
    for (const auto& [name, log] : cases)
    {
        SavingLogView* view = NewView(nullptr);
        ASSERT_TRUE(view->SetLog(log));
        zemLogDataGrid* grid = view->GetGrid();
        // Both are read before AutoSizeRow, which sets them anew: its second argument also stores
        // the fitted height as the row's minimum. The values after the call are the reference.
        const int height = grid->GetRowSize(0), minimal = GridAccess::RowMinimalHeight(*grid, 0);
        grid->AutoSizeRow(0, true);
        EXPECT_EQ(grid->GetRowSize(0), height) << name;
        EXPECT_EQ(GridAccess::RowMinimalHeight(*grid, 0), minimal) << name;
        EXPECT_EQ(height, minimal) << name;
        view->Destroy();
    }
}

TEST_F(LogDataViewTest, Headings_StayInsideTheirColumnsAndTheLabelRow)
{
    // Headings as ids give them: a label and its unit on a second line, with
    // entities, sub- and superscripts, and labels wider than their values.
    CLog* log = zemMakeLog(3, 5);
    for (const char* title :
         {"USM QLine<br>(m<sup>3</sup>/hr)", "&rho;<sub>1</sub> alarm", "Line Density AGA8 (display status)",
          "meter process temperature SD pv id<br>(&deg;C)", "HS<sub>v</sub> GPA 2172 minimum<br>(MJ/m<sup>3</sup>)"})
        log->AddColumnName(title);
    for (unsigned r = 0; r < log->GetRowCount(); ++r)
        for (unsigned c = 2; c < 7; ++c)
            static_cast<CLogRow*>(log->GetRow(r))->AddText(c, "1");
    SavingLogView* view = NewView(nullptr);
    ASSERT_TRUE(view->SetLog(log));
    zemLogDataGrid* grid = view->GetGrid();
    const int columns = grid->GetNumberCols();
    const int width = ColumnsWidth(grid);
    const int height = grid->GetColLabelSize();
    int columnLeft = 0;
    for (int c = 0; c < columns; ++c)
    {
        const int columnRight = columnLeft + grid->GetColSize(c);
        // The extra 200 by 40 pixels show ink that leaves the headings' area; without them it
        // would be cut off at the bitmap's edge and go unseen. Drawing one heading per bitmap
        // tells whose ink it is.
        wxBitmap bitmap(width + 200, height + 40, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            grid->DrawColLabel(dc, c);
        }
        const wxImage image = bitmap.ConvertToImage();
        int left = image.GetWidth(), right = -1, bottom = -1;
        // A pixel counts as ink only when all three channels are below 128, so light lines and the
        // pale rims of smoothed letters are left out.
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) < 128 && image.GetGreen(x, y) < 128 && image.GetBlue(x, y) < 128)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
        const wxString label = grid->GetColLabelValue(c);
        EXPECT_GE(left, columnLeft) << label;
        EXPECT_LT(right, columnRight) << label;
        EXPECT_LT(bottom, height) << label;
        columnLeft = columnRight;
    }
    view->Destroy();
}
