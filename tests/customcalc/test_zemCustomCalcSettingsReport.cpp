/*
 * Tests the settings report that zemWriteCustomCalcSettings builds from a list of calculation
 * sheets. Each test fills the fixture with Sheet and Cell, runs the writer through Write with a
 * RecordingGate standing in for the password questions, and then reads the report back. Row checks
 * go through the report's elements; the mark-up and PDF checks save the report and search the
 * file. The row counts rest on one layout: five rows of settings for a sheet, a sixth when it runs
 * on an event, then a row for each cell that has text.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/zemTextCodec.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSettingsReport.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "report/zemReport.h"
#include "zemCalcTestUnit.h"
#include "zemTestSupport.h"

namespace
{
// Never shown or touched: the report only hands it on.
int g_progressStandIn = 0;
// A non-null address that can be told from nullptr, which is what the password test needs to see
// which question got the window.
wxWindow* const kProgress = reinterpret_cast<wxWindow*>(&g_progressStandIn);

// Reports are released through zemReport::Delete, so a ReportPtr can hold one the writer made as
// well as one from zemReport::Create.
struct ReportDeleter
{
    void operator()(zemReport* r) const { zemReport::Delete(r); }
};
using ReportPtr = std::unique_ptr<zemReport, ReportDeleter>;

// The texts of every table row, mark-up and plain text alike.
std::vector<std::vector<wxString>> Rows(const zemReport& report)
{
    // Texts outside a row, such as the title, are dropped. Texts are not grouped by cell, and a
    // row without texts still counts, as an empty entry.
    std::vector<std::vector<wxString>> rows;
    bool inRow = false;
    for (int i = 0; i < report.GetElementCount(); ++i)
    {
        const zemReportElement& e = report.GetElement(i);
        if (e.kind == zemRK_RowBegin || e.kind == zemRK_RowEnd)
        {
            inRow = e.kind == zemRK_RowBegin;
            if (inRow)
                rows.emplace_back();
        }
        else if (inRow && (e.kind == zemRK_Text || e.kind == zemRK_PlainText))
            rows.back().push_back(e.text);
    }
    return rows;
}

using Texts = std::vector<wxString>;

// Answers the password questions from a list and remembers them.
class RecordingGate : public zemCustomCalcSheetQuestions
{
public:
    // Questions beyond the end of the list are answered with yes, so a gate without a list allows
    // every sheet.
    explicit RecordingGate(std::vector<bool> answers = {}) : m_answers(std::move(answers)) {}
    bool AllowPrinting(size_t index, const zemCustomCalcBlock& sheet, wxWindow* progress) override
    {
        asked.push_back({index, progress});
        names.push_back(sheet.name);
        // The question is already recorded here, so its own number is the size less one. With
        // answers {false, true} the first question reads entry 0 and is refused, the second reads
        // entry 1 and is allowed.
        const size_t n = asked.size() - 1;
        return n < m_answers.size() ? m_answers[n] : true;
    }
    std::vector<std::pair<size_t, wxWindow*>> asked;
    std::vector<wxString> names;

private:
    std::vector<bool> m_answers;
};

class SettingsReport : public ::testing::Test
{
protected:
    // The fixture owns the block. The pointer stays good while more sheets are added, since the
    // vector moves the unique_ptrs and not the blocks, but it dangles after m_sheets.clear().
    zemCustomCalcBlock* Sheet(const wxString& name)
    {
        m_sheets.emplace_back(new zemCustomCalcBlock(nullptr));
        zemCustomCalcBlock* b = m_sheets.back().get();
        b->name = name;
        b->checkInvalids = 0;
        return b;
    }
    // Row and column count from zero, while the report prints grid names: row 0, column 28 is AC1,
    // as columns 0 to 25 are A to Z and 26 is AA. Cells stay in the order of the calls.
    static void Cell(zemCustomCalcBlock* b, int row, int column, const wxString& text)
    {
        zemCustomCalcCell c;
        c.row = uint16_t(row);
        c.column = uint16_t(column);
        c.text = text;
        b->cells.push_back(c);
    }
    // The order of creation is the order in the report, and a sheet's position here is the index
    // the gate is asked about.
    std::vector<zemCustomCalcBlock*> All() const
    {
        std::vector<zemCustomCalcBlock*> list;
        for (const auto& s : m_sheets)
            list.push_back(s.get());
        return list;
    }
    // The result is owned by the returned ReportPtr, also when it is the report passed in as into,
    // so a caller must not delete that one as well.
    ReportPtr Write(RecordingGate& gate, zemReport* into = nullptr)
    {
        return ReportPtr(zemWriteCustomCalcSettings(into, "Main Calc Setup", All(), ids(), gate, kProgress));
    }
    zemFCIdManager* ids() const { return unit.Get()->GetIdManager(); }
    // AlarmName dereferences the result, so the test unit must have an id of this name.
    zemIdType* AlarmId() const { return ids()->FindByName("id_calc_alarm", false); }
    wxString AlarmName() const { return zemIdFormat::GetFullName(*AlarmId()); }

    // Declared before the sheets, so it is destroyed after them: the blocks hold references to ids
    // that belong to this unit.
    zemCalcTestUnit unit;
    std::vector<std::unique_ptr<zemCustomCalcBlock>> m_sheets;
};
} // namespace

TEST_F(SettingsReport, NoSheets_HeaderAndOneCell)
{
    RecordingGate gate;
    ReportPtr report = Write(gate);
    ASSERT_GT(report->GetElementCount(), 0);
    bool title = false;
    for (int i = 0; i < report->GetElementCount(); ++i)
        title |= report->GetElement(i).text == "Main Calc Setup";
    EXPECT_TRUE(title);
    EXPECT_EQ((std::vector<Texts>{{"No Custom Calculation pages configured."}}), Rows(*report));

    // Into a given report: no header of its own.
    zemReport* given = zemReport::Create();
    // From here same owns the given report, and given is just a second pointer to it.
    ReportPtr same = Write(gate, given);
    EXPECT_EQ(given, same.get());
    // The table comes first, with no title element before it.
    EXPECT_EQ(zemRK_TableBegin, given->GetElement(0).kind);
}

TEST_F(SettingsReport, SettingsRows_FrequencyEventAndConditions)
{
    zemCustomCalcBlock* freq = Sheet("Freq");
    freq->intervalType = 17;
    freq->intervalOption = 22;
    freq->checkInvalids = 1;
    // One gate serves every report of this test. No sheet here has a password, so its list of
    // questions must still be empty at the end.
    RecordingGate gate;
    ReportPtr report = Write(gate);
    const auto rows = Rows(*report);
    ASSERT_EQ(5u, rows.size());
    EXPECT_EQ((Texts{"Calculation Page:", "Freq", " "}), rows[0]);
    EXPECT_EQ((Texts{" "}), rows[1]);
    EXPECT_EQ((Texts{" ", "Run on Frequency:", "Monthly on 22nd"}), rows[2]);
    EXPECT_EQ((Texts{" ", "Check for invalid formulas:", "[X]"}), rows[3]);
    EXPECT_EQ((Texts{" ", "Password protected:", "[ ]"}), rows[4]);

    // Every condition code, with a value, an id and the run modes.
    const struct
    {
        uint8_t logic, valueOrId, runMode;
        const char* condition;
        const char* outcome; // %s: the comparison id's name
    } cases[] = {
        {0, 0, 0, "Changes", "then Run Once."},
        {1, 0, 1, "equals", "2.50000 then Run while true."},
        {2, 0, 0, "is not equal to", "2.50000 then Run Once."},
        {3, 1, 0, "is less than", "%s then Run Once."},
        {4, 0, 1, "is greater than", "2.50000 then Run while true."},
        {5, 1, 7, "is less than or equal to", "%s then Run while true."},
        {6, 0, 0, "is greater than or equal to", "2.50000 then Run Once."},
        {7, 0, 0, "Unknown selection", "2.50000 then Run Once."},
    };
    for (const auto& c : cases)
    {
        // Each case needs a report of one sheet, or the fixed row numbers below would point at an
        // earlier case.
        m_sheets.clear();
        zemCustomCalcBlock* b = Sheet("Ev");
        b->runType = 1;
        b->eventId = zemIdReference(AlarmId());
        b->comparisonId = zemIdReference(AlarmId());
        b->logicSelection = c.logic;
        b->valueOrIdSelection = c.valueOrId;
        b->comparisonValue = 2.5;
        // The mode 7 case shows that a value other than 0 and 1 reads as "Run while true", like 1.
        b->runMode = c.runMode;
        ReportPtr r = Write(gate);
        const auto ev = Rows(*r);
        // Six rows, because the condition has a row of its own between the event heading and the
        // formula check.
        ASSERT_EQ(6u, ev.size()) << int(c.logic);
        EXPECT_EQ((Texts{" ", "Run on Event:", " "}), ev[2]);
        // Replace changes nothing in outcomes without "%s", so the cases that compare with a value
        // pass through as written.
        wxString expected = c.outcome;
        expected.Replace("%s", AlarmName());
        EXPECT_EQ((Texts{" ", "If " + AlarmName() + " " + c.condition, expected}), ev[3]) << int(c.logic);
    }

    // A run type from a file outside 0 and 1: the event heading, no event row.
    m_sheets.clear();
    Sheet("Odd")->runType = 2;
    ReportPtr odd = Write(gate);
    const auto oddRows = Rows(*odd);
    ASSERT_EQ(5u, oddRows.size());
    EXPECT_EQ((Texts{" ", "Run on Event:", " "}), oddRows[2]);
    EXPECT_TRUE(gate.asked.empty());
}

TEST_F(SettingsReport, Cells_ListOrderEmptyLeftOutAndPlainText)
{
    zemCustomCalcBlock* b = Sheet("<b>Sheet</b>");
    Cell(b, 0, 28, "=A1+1");
    Cell(b, 4, 1, "");
    Cell(b, 0, 0, "=IF(A1<B1; 1; 0)");
    RecordingGate gate;
    ReportPtr report = Write(gate);
    const auto rows = Rows(*report);
    // Five rows of settings and two cells: the one with empty text at row 4 is left out. AC1 comes
    // before A1 because it was added first; the cells are not sorted.
    ASSERT_EQ(7u, rows.size());
    EXPECT_EQ((Texts{"\t\tAC1 :  =A1+1"}), rows[5]);
    EXPECT_EQ((Texts{"\t\tA1 :  =IF(A1<B1; 1; 0)"}), rows[6]);

    // Regression: outside texts went in as mark-up, so a saved HTML report
    // lost "<B1; 1; 0)" and took the sheet name's tags.
    zemTempDir dir;
    const wxString file = dir.File("sheets.html");
    ASSERT_TRUE(report->SaveAs(zemRF_Html, file));
    const std::vector<unsigned char> bytes = zemReadBytes(file);
    const std::string html(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, html.find("=IF(A1&lt;B1;")) << html;
    EXPECT_NE(std::string::npos, html.find("&lt;b&gt;Sheet&lt;/b&gt;"));
    EXPECT_EQ(std::string::npos, html.find("<b>Sheet"));
}

TEST_F(SettingsReport, Passwords_RefusedSheetWithoutCellsAndWindowWithTheFirstQuestionOnly)
{
    zemCustomCalcBlock* open = Sheet("Open");
    Cell(open, 0, 0, "open cell");
    zemCustomCalcBlock* first = Sheet("First");
    first->passwordEnabled = true;
    Cell(first, 0, 0, "first cell");
    zemCustomCalcBlock* second = Sheet("Second");
    second->passwordEnabled = true;
    Cell(second, 1, 1, "second cell");

    // Refuses "First" and allows "Second". "Open" has no password and uses up no answer.
    RecordingGate gate({false, true});
    ReportPtr report = Write(gate);
    ASSERT_EQ(2u, gate.asked.size());
    EXPECT_EQ(1u, gate.asked[0].first);
    EXPECT_EQ(kProgress, gate.asked[0].second);
    EXPECT_EQ(2u, gate.asked[1].first);
    // The window goes with the first question alone, even though that one was refused.
    EXPECT_EQ(nullptr, gate.asked[1].second);
    EXPECT_EQ((std::vector<wxString>{"First", "Second"}), gate.names);

    std::vector<wxString> cells;
    // A cell row is a single text that starts with two tabs. The tabs must be checked too, as the
    // blank row under a sheet's heading also has a single text.
    for (const Texts& row : Rows(*report))
        if (row.size() == 1 && row[0].StartsWith("\t\t"))
            cells.push_back(row[0]);
    EXPECT_EQ((std::vector<wxString>{"\t\tA1 :  open cell", "\t\tB2 :  second cell"}), cells);
}

TEST_F(SettingsReport, Pdf_ReadBackWithPdftotext)
{
    zemCustomCalcBlock* b = Sheet("Flow sheet");
    b->runType = 1;
    b->eventId = zemIdReference(AlarmId());
    b->logicSelection = 4;
    b->comparisonValue = 2.5;
    b->runMode = 1;
    b->checkInvalids = 1;
    b->passwordEnabled = true;
    Cell(b, 0, 28, "=A1+1");
    Cell(b, 2, 0, "=IF(A1<B1; 1; 0)");

    // The settings must be printed with either answer; just the cell texts depend on it.
    for (bool allowed : {true, false})
    {
        RecordingGate gate({allowed});
        ReportPtr report = Write(gate);
        zemTempDir dir;
        const wxString file = dir.File("sheets.pdf");
        ASSERT_TRUE(report->SaveAs(zemRF_Pdf, file));
        // Needs pdftotext on the machine. Its error output is merged in, so a failed run shows up
        // in the messages of the checks below.
        const std::string text = zemRunOutput("pdftotext -layout '" + file + "' - 2>&1");
        for (const char* expected : {"Main Calc Setup", "Calculation Page:", "Flow sheet", "Run on Event:",
                                     "is greater than", "2.50000 then Run while true.", "Password protected:"})
            EXPECT_NE(std::string::npos, text.find(expected)) << expected << "\n" << text;
        EXPECT_NE(std::string::npos, text.find(AlarmName().utf8_string())) << text;
        // Compares the answer with whether the text was found, so one line checks both presence
        // and absence.
        EXPECT_EQ(allowed, text.find("AC1 :") != std::string::npos) << text;
        EXPECT_EQ(allowed, text.find("=IF(A1<B1; 1; 0)") != std::string::npos) << text;
    }
}

TEST_F(SettingsReport, CellMarkupPrintsAsTheGridShowsItInEveryFormat)
{
    // A unit dropped on the grid: the grid shows "°F", "m³" and "Qb".
    zemCustomCalcBlock* b = Sheet("Units");
    // Row 4, column 4 is E5. The fourth cell has a "<" that starts no tag and must come through
    // whole, while the mark-up in the other three is resolved.
    Cell(b, 4, 4, "&deg;F");
    Cell(b, 4, 5, "m<sup>3</sup>");
    Cell(b, 4, 6, "Q<sub>b</sub>");
    Cell(b, 4, 7, "=IF(A1<B1; 1; 0)");
    RecordingGate gate;
    ReportPtr report = Write(gate);
    const auto rows = Rows(*report);
    ASSERT_EQ(9u, rows.size());
    EXPECT_EQ((Texts{wxString::FromUTF8("\t\tE5 :  °F")}), rows[5]);
    EXPECT_EQ((Texts{wxString::FromUTF8("\t\tF5 :  m³")}), rows[6]);
    EXPECT_EQ((Texts{"\t\tG5 :  Qb"}), rows[7]);
    EXPECT_EQ((Texts{"\t\tH5 :  =IF(A1<B1; 1; 0)"}), rows[8]);

    // Regression: the text report and the PDF printed "E5 :  &deg;F".
    zemTempDir dir;
    const struct
    {
        int format;
        const char* name;
    } formats[] = {{zemRF_Text, "s.txt"},  {zemRF_Tab, "s.tab"}, {zemRF_Csv, "s.csv"},
                   {zemRF_Html, "s.html"}, {zemRF_Rtf, "s.rtf"}, {zemRF_Pdf, "s.pdf"}};
    for (const auto& f : formats)
    {
        const wxString file = dir.File(f.name);
        ASSERT_TRUE(report->SaveAs(f.format, file)) << f.name;
        std::string text;
        // A PDF has to go through pdftotext. The other files are decoded and turned into UTF-8, so
        // the same searches work for each format.
        if (f.format == zemRF_Pdf)
            text = zemRunOutput("pdftotext -layout '" + file + "' - 2>&1");
        else
        {
            const std::vector<unsigned char> bytes = zemReadBytes(file);
            wxString decoded;
            ASSERT_TRUE(zemDecodeTextFile(bytes.data(), bytes.size(), decoded)) << f.name;
            text = decoded.utf8_string();
        }
        // Searching without the ampersand also catches an escaped "&amp;deg;F".
        EXPECT_EQ(std::string::npos, text.find("deg;")) << f.name << "\n" << text;
        EXPECT_EQ(std::string::npos, text.find("<sub>")) << f.name << "\n" << text;
        if (f.format != zemRF_Rtf) // RTF writes the sign as a code
            EXPECT_NE(std::string::npos, text.find("°F")) << f.name << "\n" << text;
    }
}
