#include <gtest/gtest.h>

#include "report/zemReport.h"
#include "zemFixedRenderer.h"

namespace
{
// Deletes the report when the test ends, also when a failed ASSERT returns early. Header and page
// lines are off, so the pages hold just the text a test adds. Do not copy it: both copies would
// delete the same report.
struct ReportPtr
{
    zemReport* r = zemReport::Create();
    ReportPtr()
    {
        r->HideHeader();
        r->HidePageNumbers();
    }
    ~ReportPtr() { zemReport::Delete(r); }
    zemReport* operator->() { return r; }
    // A white cell holding one text.
    void TextCell(const wxString& text, int span = 1)
    {
        r->BeginCell(*wxWHITE, span);
        r->AddText(text);
        r->EndCell();
    }
};

// Converts without laying out, so the blob list can be read.
class zemConvertOnly : public zemFixedRenderer
{
public:
    void Layout() override {}
    // Set kind before Build, as it selects the markup translation: 2 gives the Greek letter
    // itself, 1 a spelled-out name such as (alpha).
    int GetKind() override { return kind; }
    int kind = 2;
};

// Joins the pages in order, so one index runs across page ends. It collects pointers and copies no
// blob.
std::vector<const CReportBuilderBlob*> AllText(const zemFixedRenderer& b)
{
    std::vector<const CReportBuilderBlob*> out;
    for (int p = 0; p < b.GetPageCount(); ++p)
        for (const CReportBuilderBlob* blob : b.PageBlobs(p))
            out.push_back(blob);
    return out;
}
} // namespace

// Three fonts exist before any element is converted, so the first font a report adds gets index 3.
TEST(CReportBuilder, Convert_EmptyReportHasStartingFonts)
{
    ReportPtr r;
    zemConvertOnly b;
    b.SetReport(r.r);
    b.Build();
    EXPECT_TRUE(b.GetBlobs().empty());
    ASSERT_EQ(3, b.GetFontCount());
    EXPECT_EQ(12, b.GetFont(0).size);
    EXPECT_EQ(8, b.GetFont(1).size);
    EXPECT_EQ("Arial", b.GetFont(2).face);
}

// Bold adds font 3, bold with italic font 4, and italic alone, once bold has ended, font 5. The
// two PushFont calls add 6 and 7. Returning to an earlier state reuses its index, so the count
// stays at 8 and both texts have font 5.
TEST(CReportBuilder, Convert_FontsStylesAndMarkup)
{
    ReportPtr r;
    r->BeginStyle(zemRS_Bold);
    r->BeginStyle(zemRS_Italic);
    r->EndStyle(zemRS_Bold);
    r->AddText("a<sub>2</sub>&alpha;");
    r->PushFont("", 1);
    r->PushFont("Courier", 7);
    r->PopFont();
    r->PopFont();
    r->PopFont(); // nothing to restore
    r->AddText("b");
    for (int kind : {2, 1})
    {
        zemConvertOnly b;
        b.kind = kind;
        b.SetReport(r.r);
        b.Build();
        ASSERT_EQ(8, b.GetFontCount());
        EXPECT_TRUE(b.GetFont(3).bold);
        EXPECT_TRUE(b.GetFont(4).bold && b.GetFont(4).italic);
        EXPECT_TRUE(!b.GetFont(5).bold && b.GetFont(5).italic);
        EXPECT_EQ(8, b.GetFont(6).size); // value 1 of the size table
        EXPECT_EQ(48, b.GetFont(7).size);
        EXPECT_EQ("Courier", b.GetFont(7).face);
        ASSERT_EQ(2u, b.GetBlobs().size());
        EXPECT_EQ(kind == 2 ? wxString(L"a2\x03B1") : wxString("a2(alpha)"), b.GetBlobs()[0]->text);
        EXPECT_EQ(5, b.GetBlobs()[0]->font);
        EXPECT_EQ(5, b.GetBlobs()[1]->font);
    }
}

// A page break recorded inside a cell moves to the top-level list behind the table, so that list
// holds the table, the break and the last text.
TEST(CReportBuilder, Convert_TablesCellsLinksAndBreaks)
{
    ReportPtr r;
    r->BeginTable(*wxWHITE, 0);
    r->BeginRow(*wxWHITE);
    r->EndRow();
    r->EndTable(); // no cells: leaves nothing
    r->BeginTable(*wxWHITE, 0);
    r->BeginRow(*wxWHITE);
    r->BeginCell(*wxWHITE, 3, true);
    r->AddText("wide");
    r->AddPageBreak();
    r->EndCell();
    r->BeginCell(*wxWHITE, 0);
    r->BeginLink("L");
    r->AddText("linked");
    r->AddLineBreak();
    r->EndLink();
    r->EndCell();
    r->EndRow();
    r->EndTable();
    r->AddText("plain");
    zemConvertOnly b;
    b.SetReport(r.r);
    b.Build();
    ASSERT_EQ(3u, b.GetBlobs().size());
    const CReportBuilderBlob* table = b.GetBlobs()[0];
    ASSERT_EQ(CReportBuilderBlob::Table, table->kind);
    EXPECT_EQ(CReportBuilderBlob::PageBreak, b.GetBlobs()[1]->kind);
    // The first cell covers columns 0 to 2; the second, whose span 0 counts as 1, takes column 3.
    EXPECT_EQ(4, table->columns);
    EXPECT_EQ(1, table->rows);
    ASSERT_NE(nullptr, table->table->GetCell(0, 0));
    EXPECT_TRUE(table->table->GetCell(0, 0)->key);
    // A column covered by a span gives null, as does a position outside the table, so callers must
    // check.
    EXPECT_EQ(nullptr, table->table->GetCell(0, 1));
    const CReportBuilderCell* second = table->table->GetCell(0, 3);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(1, second->span);
    ASSERT_EQ(2u, second->blobs.size());
    EXPECT_EQ("L", second->blobs[0]->link);
    // The line break was recorded while the link was open, yet only the text carries the link.
    EXPECT_EQ("", second->blobs[1]->link);
    EXPECT_EQ("", b.GetBlobs()[2]->link);
    EXPECT_EQ(nullptr, table->table->GetCell(5, 9));
}

TEST(CReportBuilder, Layout_WrapsTextIntoLines)
{
    ReportPtr r;
    r->BeginStyle(zemRS_Centre);
    r->AddText("aaaa bbbb cccc"); // 140 units on a 100-unit line... three lines at 60
    r->EndStyle(zemRS_Centre);
    zemFixedRenderer b(wxRect(0, 0, 60, 1000));
    b.SetReport(r.r);
    b.Build();
    const auto blobs = AllText(b);
    ASSERT_EQ(3u, blobs.size());
    const char* words[] = {"aaaa", "bbbb", "cccc"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(words[i], blobs[i]->text);
        EXPECT_EQ(10, blobs[i]->x) << i; // (60 - 40) / 2, each centred on its own width
        EXPECT_EQ(i * 12, blobs[i]->y) << i;
    }
}

// Five characters of a long word go on a line, although six would measure exactly 60. Blanks at
// the start are dropped and do not shift x.
TEST(CReportBuilder, Layout_CutsLongWordsAndLeadingBlanks)
{
    struct Case
    {
        const char* text;
        std::vector<const char*> lines;
    } cases[] = {
        {"abcdefghij", {"abcde", "fghij"}},
        {"  one two", {"one", "two"}},
        {"x", {"x"}},
    };
    for (const Case& c : cases)
    {
        ReportPtr r;
        r->AddText(c.text);
        zemFixedRenderer b(wxRect(0, 0, 60, 1000));
        b.SetReport(r.r);
        b.Build();
        const auto blobs = AllText(b);
        ASSERT_EQ(c.lines.size(), blobs.size()) << c.text;
        for (size_t i = 0; i < blobs.size(); ++i)
        {
            EXPECT_EQ(c.lines[i], blobs[i]->text) << c.text;
            EXPECT_EQ(0, blobs[i]->x);
        }
    }
    // One character that does not fit still goes out, one per line.
    ReportPtr r;
    r->AddText("abc");
    // Each line has to take at least one character, or 10-unit characters in a 5-unit width would
    // never use up the text.
    zemFixedRenderer narrow(wxRect(0, 0, 5, 1000));
    narrow.SetReport(r.r);
    narrow.Build();
    ASSERT_EQ(3u, AllText(narrow).size());
    EXPECT_EQ("c", AllText(narrow)[2]->text);
}

TEST(CReportBuilder, Layout_PageBreaksAndPageLines)
{
    // ReportPtr would switch off the page lines checked here, so the report is created directly
    // and deleted at the end.
    zemReport* rep = zemReport::Create();
    rep->HideHeader();
    rep->AddPageBreak(); // at the very top: no empty page
    rep->AddText("one");
    rep->AddPageBreak();
    rep->AddText("two");
    // Seven breaks lead from 0 to 84, where a 12-unit line still ends at 96. The eighth would lead
    // to 96 and a line ending at 108, past 100, so page 3 starts there and the ninth moves to 12.
    for (int i = 0; i < 9; ++i)
        rep->AddLineBreak(); // runs past the bottom
    rep->AddText("three");
    zemFixedRenderer b(wxRect(0, 0, 200, 100));
    b.SetReport(rep);
    b.Build();
    ASSERT_EQ(3, b.GetPageCount());
    const char* expected[] = {"Page 1 / 3", "Page 2 / 3", "Page 3 / 3"};
    for (int p = 0; p < 3; ++p)
    {
        const auto texts = b.PageBlobs(p);
        ASSERT_EQ(2u, texts.size()) << p;
        EXPECT_EQ(expected[p], texts.back()->text);
        EXPECT_EQ(100 + 12, texts.back()->y); // one line below the area
        EXPECT_EQ(100 - 50, texts.back()->x);
    }
    EXPECT_EQ("three", b.PageBlobs(2)[0]->text);
    EXPECT_EQ(12, b.PageBlobs(2)[0]->y); // the last line break moved on from the top
    EXPECT_EQ(nullptr, b.GetPage(3));
    EXPECT_EQ(nullptr, b.GetPage(-1));
    zemReport::Delete(rep);
}

// The header is stacked upwards from the area's top at 40. The 8-unit lines run from 28 to 36,
// leaving 4 units clear, and the 12-unit title from 16 to 28. The serial number ends 10 units
// before the right edge.
TEST(CReportBuilder, Layout_HeaderBlock)
{
    zemReport* rep = zemReport::Create();
    rep->HidePageNumbers();
    rep->SetTitle("Title");
    rep->SetReference("R");
    rep->SetSerialNumber("S");
    rep->AddText("x");
    zemFixedRenderer b(wxRect(20, 40, 300, 100));
    b.SetReport(rep);
    b.Build();
    ASSERT_EQ(1, b.GetPageCount());
    const auto texts = b.PageBlobs(0);
    ASSERT_EQ(5u, texts.size());
    EXPECT_EQ("Title", texts[0]->text);
    EXPECT_EQ(40 - 8 - 4 - 12, texts[0]->y); // on the header line
    EXPECT_EQ(150 - 25 + 20, texts[0]->x);
    EXPECT_EQ("Reference: R", texts[1]->text);
    EXPECT_EQ(40 - 8 - 4, texts[1]->y); // half a line clear of the area
    EXPECT_EQ(40 - 8 - 4, texts[3]->y);
    EXPECT_EQ(20, texts[1]->x);
    EXPECT_EQ("Serial No: S", texts[3]->text);
    EXPECT_EQ(300 - 120 - 10 + 20, texts[3]->x);
    EXPECT_EQ("x", texts[4]->text);
    zemReport::Delete(rep);
}

namespace
{
// Puts the column number behind the text, so "col" gives "col5" in column 5 and a blob shows which
// column it came from. Rows are alike.
void TableReport(zemReport* r, int columns, int rows, const wxString& text, bool keyFirst)
{
    r->BeginTable(*wxWHITE, 1);
    for (int row = 0; row < rows; ++row)
    {
        r->BeginRow(*wxWHITE);
        for (int c = 0; c < columns; ++c)
        {
            r->BeginCell(*wxWHITE, 1, keyFirst && c == 0);
            r->AddText(wxString::Format("%s%d", text, c));
            r->EndCell();
        }
        r->EndRow();
    }
    r->EndTable();
}
} // namespace

// Two 38-unit columns leave 124 of 200 units. Each column gains half of that, 62, so the second
// starts at 100.
TEST(CReportBuilder, Layout_NarrowTableSpreadsSpareWidth)
{
    ReportPtr r;
    TableReport(r.r, 2, 1, "ab", false); // cells "ab0": 30 + 12 - 4 = 38 each
    zemFixedRenderer b(wxRect(0, 0, 200, 1000));
    b.SetReport(r.r);
    b.Build();
    const auto cells = AllText(b);
    ASSERT_EQ(2u, cells.size());
    EXPECT_EQ(0, cells[0]->x);
    EXPECT_EQ(38 + (200 - 76) / 2, cells[1]->x);
    EXPECT_EQ(1, cells[0]->font); // table text in 8 points
}

// Three 48-unit columns take 144 of 170 units and a fourth would need 192, so the table is split.
// Later bands repeat the key column and have room for two others. Spare width is not shared out
// here: columns stay at 0, 48 and 96.
TEST(CReportBuilder, Layout_WideTableInBandsWithKeyColumns)
{
    ReportPtr r;
    TableReport(r.r, 6, 2, "col", true); // each cell "colN": 40 + 8 = 48 units
    zemFixedRenderer b(wxRect(0, 0, 170, 10000));
    b.SetReport(r.r);
    b.Build();
    ASSERT_EQ(1, b.GetPageCount());
    std::vector<const CReportBuilderBlob*> key, other;
    for (const CReportBuilderBlob* blob : b.PageBlobs(0))
        (blob->text == "col0" ? key : other).push_back(blob);
    // Bands: {0,1,2} then key + {3,4}, then key + {5}.
    ASSERT_EQ(6u, key.size());
    // Two rows give 4, 4 and 2 texts in the three bands, so other[4] opens the second band and
    // other[8] the third.
    ASSERT_EQ(10u, other.size());
    for (const CReportBuilderBlob* k : key)
        EXPECT_EQ(0, k->x);
    EXPECT_EQ("col1", other[0]->text);
    EXPECT_EQ(48, other[0]->x);
    EXPECT_EQ("col3", other[4]->text);
    EXPECT_EQ(48, other[4]->x);
    EXPECT_EQ(96, other[5]->x);
    EXPECT_EQ("col5", other[8]->text);
    // Each band sits below the previous with two line heights between.
    EXPECT_EQ(0, key[0]->y);
    EXPECT_EQ(12, key[1]->y); // row height starts at the sample line
    EXPECT_EQ(24 + 2 * 8, key[2]->y);
    const auto rules = b.PageBlobs(0, CReportBuilderBlob::Rule);
    ASSERT_EQ(6u, rules.size());
    EXPECT_EQ(44, rules[0]->x);
    EXPECT_DOUBLE_EQ(44, rules[0]->a);
    EXPECT_EQ(0, rules[1]->x);
    EXPECT_EQ(rules[1]->y, static_cast<int>(rules[1]->b));
}

// A spanning cell adds its whole width to its first column. With 18 units for "b" the table takes
// 218, each column gains 91, and "b" starts at 200 + 91 = 291.
TEST(CReportBuilder, Layout_SpanningAndClippedCells)
{
    ReportPtr r;
    r->BeginTable(*wxWHITE, 0);
    r->BeginRow(*wxWHITE);
    r.TextCell("spanning over both", 2);
    r->EndRow();
    r->BeginRow(*wxWHITE);
    for (const char* t : {"a", "b"})
        r.TextCell(t);
    r->EndRow();
    r->EndTable();
    zemFixedRenderer b(wxRect(0, 0, 400, 1000));
    b.SetReport(r.r);
    b.Build();
    const auto cells = AllText(b);
    ASSERT_EQ(3u, cells.size());
    // The spanning cell counts 180 + 24 - 4 = 200 in column 0; the spare
    // (400 - 218) / 2 goes to both columns.
    EXPECT_EQ("spanning over both", cells[0]->text);
    EXPECT_EQ("b", cells[2]->text);
    EXPECT_EQ(291, cells[2]->x);
}

// Either column fits into 200 units, but together they need 266. There is no key column to repeat,
// so the second band starts at x 0, and both texts stay whole.
TEST(CReportBuilder, Layout_CellPastRightEdgeIsNarrowed)
{
    ReportPtr r;
    r->BeginTable(*wxWHITE, 0);
    r->BeginRow(*wxWHITE);
    r.TextCell("aaaaaaaaaa");
    r.TextCell("bbbbbbbbbb bbbb");
    r->EndRow();
    r->EndTable();
    // Widths 108 and 158 are wider than 200 together: one band each.
    zemFixedRenderer b(wxRect(0, 0, 200, 1000));
    b.SetReport(r.r);
    b.Build();
    const auto cells = AllText(b);
    ASSERT_EQ(2u, cells.size());
    EXPECT_EQ("aaaaaaaaaa", cells[0]->text);
    EXPECT_EQ("bbbbbbbbbb bbbb", cells[1]->text);
    EXPECT_EQ(0, cells[1]->x);
    EXPECT_GT(cells[1]->y, cells[0]->y);
}
