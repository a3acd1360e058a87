/*
 * Checks the way from a report to a PDF at three depths: the builder's text blobs, the positioned
 * items of the document in memory, and the finished file as read by the poppler command line
 * tools. Most tests fill a report, build it and look items up by their exact text, so texts are
 * chosen to be unique. Positions are in millimetres on a 210 x 297 page, and a cell's text starts
 * 1 mm inside its left edge. Tests that change the working directory, the environment or the PDF
 * openers put them back, as these are shared by the whole process.
 */
#include <cstdio>
#include <memory>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "report/CPDFBuilder.h"
#include "report/zemReport.h"
#include "zemTestSupport.h"

namespace
{
// Owns a report for the length of a test: use -> to fill it and r to pass it on. Do not copy it,
// since both copies would delete the same report.
struct ReportPtr
{
    zemReport* r = zemReport::Create();
    ~ReportPtr() { zemReport::Delete(r); }
    zemReport* operator->() { return r; }
};

// The document returned by the builder belongs to the caller.
std::unique_ptr<PdfHeaderFooter> Build(zemReport* report)
{
    return std::unique_ptr<PdfHeaderFooter>(zemBuildPdfDocument(report));
}

// The first text item with exactly this text, and its page (1-based).
const zemPdfItem* FindText(const zemPdfDocument& doc, const wxString& text, int* page = nullptr, int skip = 0)
{
    // skip is counted down only on a match, as it is tested last: 0 gives the first match, 1 the
    // second. The result points into the document and is valid only as long as that is.
    int p = 0;
    for (const zemPdfPage& pg : doc.GetPages())
    {
        ++p;
        for (const zemPdfItem& item : pg.items)
            if (item.kind == zemPdfItem::Text && item.text == text && skip-- == 0)
            {
                if (page)
                    *page = p;
                return &item;
            }
    }
    return nullptr;
}

// Cells are named by prefix, row and column, so "e" gives "e1.3" for row 1, column 3. With an
// empty prefix the cells get no text element at all, which differs from an empty text.
void AddTable(zemReport* r, int rows, int columns, const wxString& prefix)
{
    r->BeginTable(*wxWHITE, 0);
    for (int row = 0; row < rows; ++row)
    {
        r->BeginRow(*wxWHITE);
        for (int c = 0; c < columns; ++c)
        {
            r->BeginCell(*wxWHITE);
            if (!prefix.empty())
                r->AddText(wxString::Format("%s%d.%d", prefix, row, c));
            r->EndCell();
        }
        r->EndRow();
    }
    r->EndTable();
}

// The page count pdfinfo reads from the file; -1 when it reads none.
int PageCount(const wxString& file)
{
    const std::string info = zemRunOutput("pdfinfo '" + file + "' 2>&1");
    const size_t pages = info.find("Pages:");
    // Skips the six characters of "Pages:"; atoi then passes over the blanks before the number.
    return pages == std::string::npos ? -1 : atoi(info.c_str() + pages + 6);
}

// The openers are plain function pointers and cannot carry state, so the calls are recorded in
// globals.
int g_viewed = 0;
wxString g_lastViewed;
bool RecordView(const wxString& file)
{
    ++g_viewed;
    g_lastViewed = file;
    return true;
}
} // namespace

TEST(CPDFBuilder, PrepareElement_ReplacesMarkupAndBlanks)
{
    // Expected texts are given as code points ending in 0. Superscript one, two and three (0x00B9,
    // 0x00B2, 0x00B3) lie apart from the other superscripts, so "20" becomes 0x00B2, 0x2070.
    const wchar_t sub2[] = {'a', 0x2082, 'b', 0};
    const wchar_t sup3[] = {'m', 0x00B3, 0};
    const wchar_t supMinus1[] = {0x207B, 0x00B9, 0};
    const wchar_t sup20[] = {0x00B2, 0x2070, 0};
    // Both &micro; and &mu; are expected as the Greek letter 0x03BC, not as the separate micro
    // sign.
    const wchar_t greek[] = {0x03C3, 0x03C2, 0x03BC, 0x03BC, 0x03A3, 0x221A, 0x00B0, 0};
    const struct
    {
        wxString in;
        wxString out;
    } cases[] = {
        {"a<sub>2</sub>b", sub2},
        {"m<sup>3</sup>", sup3},
        {"<sup>-1</sup>", supMinus1},
        {"<sup>20</sup>", sup20},
        {"&sigma;&sigmaf;&micro;&mu;&Sigma;&radic;&deg;", greek},
        {"a\tb\nc\rd", "a b c d"},
    };
    for (const auto& c : cases)
    {
        ReportPtr r;
        r->AddText(c.in);
        CPDFBuilder b;
        // Build is enough to see the cleaned texts; no PDF document is needed.
        b.SetReport(r.r);
        b.Build();
        ASSERT_EQ(1u, b.GetBlobs().size()) << c.in;
        EXPECT_EQ(c.out, b.GetBlobs()[0]->text) << c.in;
    }
    // Every element kind loses its tabs, not only text.
    ReportPtr r;
    r->AddPlainText("x\ty");
    CPDFBuilder b;
    b.SetReport(r.r);
    b.Build();
    EXPECT_EQ("x y", b.GetBlobs()[0]->text);
}

TEST(CPDFBuilder, WriteBlobs_HeadingIndentByPoints)
{
    ReportPtr r;
    r->AddText("Intro");
    r->AddLineBreak();
    r->AddText("1.1 Part");
    r->AddLineBreak();
    r->AddText("1.1.1 Detail");
    r->AddLineBreak();
    r->AddText("1.1.1. More");
    auto doc = Build(r.r);
    // The indent grows by 2 mm for each point, from 16 with none to 20 with two. The last text has
    // three points and falls back to 16.
    const struct
    {
        const char* text;
        double x;
    } cases[] = {{"Intro", 16}, {"1.1 Part", 18}, {"1.1.1 Detail", 20}, {"1.1.1. More", 16}};
    for (const auto& c : cases)
    {
        const zemPdfItem* item = FindText(*doc, c.text);
        ASSERT_NE(nullptr, item) << c.text;
        // Cells draw their text one padding in.
        EXPECT_NEAR(c.x + doc->GetCellMargin(), item->x, 1e-9) << c.text;
        EXPECT_EQ("B", item->style);
        EXPECT_EQ(9, item->size);
    }
}

TEST(CPDFBuilder, WriteBlobs_MarkersChooseTableLayout)
{
    // A text of just "existing" or "huge" before a table selects its layout. The first is
    // swallowed, while the second is also drawn.
    ReportPtr r;
    r->AddText("existing");
    AddTable(r.r, 2, 5, "e");
    AddTable(r.r, 2, 5, "f");
    r->AddText("huge");
    AddTable(r.r, 2, 12, "h");
    auto doc = Build(r.r);
    EXPECT_EQ(nullptr, FindText(*doc, "existing"));
    ASSERT_NE(nullptr, FindText(*doc, "huge"));
    // The first column is 23.99 mm wide and the later ones 33.99. The 1 added below is the cell
    // margin.
    const double existing[] = {20, 43.99, 77.98, 111.97, 145.96};
    for (int c = 0; c < 5; ++c)
    {
        const zemPdfItem* item = FindText(*doc, wxString::Format("e1.%d", c));
        ASSERT_NE(nullptr, item);
        EXPECT_NEAR(existing[c] + 1, item->x, 1e-9);
    }
    // The second table is back to the 5-column layout: columns 0 and 1 on lines of their own.
    const double five[] = {20, 30, 20, 126.66, 168.32};
    for (int c = 0; c < 5; ++c)
    {
        const zemPdfItem* item = FindText(*doc, wxString::Format("f1.%d", c));
        ASSERT_NE(nullptr, item);
        EXPECT_NEAR(five[c] + 1, item->x, 1e-9);
    }
    // Columns 0, 1 and 2 must each start lower than the one before, although 0 and 2 share the
    // same x.
    EXPECT_LT(FindText(*doc, "f1.0")->y, FindText(*doc, "f1.1")->y);
    EXPECT_LT(FindText(*doc, "f1.1")->y, FindText(*doc, "f1.2")->y);
    // Huge layout for ten columns, the two extra ones split the page equally.
    const double huge[] = {10, 15, 35.4, 55.84, 76.28, 96.72, 117.16, 137.6, 158.04, 178.48};
    for (int c = 0; c < 12; ++c)
    {
        const zemPdfItem* item = FindText(*doc, wxString::Format("h1.%d", c));
        ASSERT_NE(nullptr, item);
        // Columns 10 and 11 follow the equal split of 210 / 12 = 17.5 mm, so column 11 is expected
        // at 192.5 + 1.
        EXPECT_NEAR((c < 10 ? huge[c] : c * 210.0 / 12) + 1, item->x, 1e-9) << c;
    }
    // The widths are static and describe the table laid out last, here the huge one.
    EXPECT_EQ(12u, CPDFBuilder::GetColumnWidths().size());
    EXPECT_NEAR(20.44, CPDFBuilder::GetColumnWidths()[9], 1e-9);
}

TEST(CPDFBuilder, WriteBlobs_TwelveColumnsAndEmptyCells)
{
    ReportPtr r;
    AddTable(r.r, 2, 12, "c");
    AddTable(r.r, 3, 3, "");
    auto doc = Build(r.r);
    for (int c = 0; c < 12; ++c)
    {
        const zemPdfItem* item = FindText(*doc, wxString::Format("c0.%d", c));
        ASSERT_NE(nullptr, item);
        EXPECT_NEAR(c * 17.5 + 1, item->x, 1e-9);
    }
    int blanks = 0;
    for (const zemPdfItem& item : doc->GetPages()[0].items)
        blanks += item.kind == zemPdfItem::Text && item.text == " ";
    // Each of the 3 * 3 cells without text is drawn with a single blank.
    EXPECT_EQ(9, blanks);
    // Rows alternate between shaded and plain, starting shaded.
    int shaded = 0;
    for (const zemPdfItem& item : doc->GetPages()[0].items)
        if (item.kind == zemPdfItem::Rect && item.fill)
        {
            ++shaded;
            EXPECT_EQ((zemPdfColour{119, 205, 255}), item.colour);
            EXPECT_DOUBLE_EQ(0.65, item.fillAlpha);
        }
    // Of the first table's two rows one is shaded, with 12 cells; of the second table's three rows
    // the first and last are, with 3 cells each. That makes 18.
    EXPECT_EQ(12 + 3 * 2, shaded);
}

TEST(CPDFBuilder, WriteBlobs_TablesTakeTheirSizeFromTheGrid)
{
    // Regression: the size came from the builder's counters, so a last cell
    // spanning two columns gave three columns and an empty trailing row one more.
    ReportPtr r;
    r->BeginTable(*wxWHITE, 0);
    for (int row = 0; row < 2; ++row)
    {
        r->BeginRow(*wxWHITE);
        r->BeginCell(*wxWHITE);
        r->AddText(wxString::Format("a%d", row));
        r->EndCell();
        // Spans two columns, yet the grid holds two cells per row and must be laid out as two
        // columns.
        r->BeginCell(*wxWHITE, 2);
        r->AddText(wxString::Format("b%d", row));
        r->EndCell();
        r->EndRow();
    }
    r->BeginRow(*wxWHITE);
    r->EndRow();
    r->EndTable();
    auto doc = Build(r.r);
    for (int row = 0; row < 2; ++row)
    {
        const zemPdfItem* b = FindText(*doc, wxString::Format("b%d", row));
        ASSERT_NE(nullptr, b);
        // The two columns share 210 - 40 = 170 mm, so the second text starts at 20 + 85 + 1 = 106.
        EXPECT_NEAR(20 + (210.0 - 40) / 2 + 1, b->x, 1e-9); // the second of two halves
    }
    EXPECT_EQ(2u, CPDFBuilder::GetColumnWidths().size());
    int blanks = 0;
    for (const zemPdfItem& item : doc->GetPages()[0].items)
        blanks += item.kind == zemPdfItem::Text && item.text == " ";
    // The row without cells must not be filled up with blank ones.
    EXPECT_EQ(0, blanks);
}

TEST(CPDFBuilder, WriteBlobs_LinksLeadToLaterAnchorsOnly)
{
    ReportPtr r;
    // This anchor comes before the link to it, the other one after its link, so both orders are
    // covered.
    r->AddAnchor("early");
    r->BeginLink("late");
    r->AddText("to late");
    r->EndLink();
    r->BeginLink("early");
    r->AddText("to early");
    r->EndLink();
    r->AddPageBreak();
    r->AddPageBreak();
    r->AddAnchor("late");
    r->AddText("target");
    auto doc = Build(r.r);
    const zemPdfItem* toLate = FindText(*doc, "to late");
    ASSERT_NE(nullptr, toLate);
    EXPECT_EQ("U", toLate->style);
    EXPECT_EQ((zemPdfColour{0, 0, 255}), toLate->colour);
    int linkLate = 0, linkEarly = 0;
    // Items keep the order of the report, so the first link number found belongs to "late" and the
    // next to "early". 0 means not found yet.
    for (const zemPdfItem& item : doc->GetPages()[0].items)
        if (item.kind == zemPdfItem::Link)
            (linkLate ? linkEarly : linkLate) = item.link;
    ASSERT_NE(0, linkLate);
    ASSERT_NE(0, linkEarly);
    int page = 0;
    double y = -1;
    ASSERT_TRUE(doc->GetLinkTarget(linkLate, page, y));
    // Two page breaks put the anchor on page 3, at the very top.
    EXPECT_EQ(3, page);
    EXPECT_EQ(0, y);
    // The anchor had already gone by when the link was made, so the link exists but leads nowhere.
    EXPECT_FALSE(doc->GetLinkTarget(linkEarly, page, y));
    EXPECT_EQ((zemPdfColour{0, 0, 0}), FindText(*doc, "target")->colour);
}

TEST(CPDFBuilder, HeaderFooter_TextsAndPositions)
{
    ReportPtr r;
    // The percent sign shows that the reference is taken as text and never as a format.
    r->SetReference("ref %d");
    r->SetSerialNumber("SN-1");
    r->SetTime(wxDateTime(1, wxDateTime::Feb, 2024, 13, 4, 5));
    r->AddText("body");
    auto doc = Build(r.r);
    // Closing ends the last page, which is when its footer is drawn.
    doc->Close();
    const zemPdfItem* ref = FindText(*doc, "Reference: ref %d");
    ASSERT_NE(nullptr, ref);
    EXPECT_NEAR(10 + 1, ref->x, 1e-9);
    EXPECT_EQ(6, ref->size);
    const zemPdfItem* date = FindText(*doc, "Date/Time: 01/Feb/2024 13:04.05");
    ASSERT_NE(nullptr, date);
    const zemPdfItem* serial = FindText(*doc, "Serial No: SN-1");
    ASSERT_NE(nullptr, serial);
    EXPECT_LT(serial->x, date->x);
    // In memory the total is still the placeholder {nb}; it becomes a number in the written file.
    const zemPdfItem* footer = FindText(*doc, "Page 1/{nb}");
    ASSERT_NE(nullptr, footer);
    EXPECT_EQ("I", footer->style);
    EXPECT_EQ("DejaVu Sans", zemPdfDocument::MapFamily(footer->family));
    // The footer's top border sits 15 mm above the page bottom.
    bool border = false;
    // Looks for a horizontal line, with no height, at 297 - 15 = 282 mm from the top.
    for (const zemPdfItem& item : doc->GetPages()[0].items)
        border = border || (item.kind == zemPdfItem::Line && std::abs(item.y - (297 - 15)) < 1e-9 && item.h == 0);
    EXPECT_TRUE(border);

    ReportPtr bare;
    bare->HideHeader();
    bare->SetReference("hidden");
    bare->AddText("body");
    auto plain = Build(bare.r);
    plain->Close();
    for (const zemPdfItem& item : plain->GetPages()[0].items)
        EXPECT_FALSE(item.kind == zemPdfItem::Text && item.text.Contains("hidden"));
    // Hiding the header must not take the footer with it.
    EXPECT_NE(nullptr, FindText(*plain, "Page 1/{nb}"));
}

TEST(CPDFBuilder, WriteReport_SevenPagesShowPageCount)
{
    zemTempDir dir;
    ReportPtr r;
    r->SetReference("%d ref");
    for (int p = 0; p < 7; ++p)
    {
        if (p)
            r->AddPageBreak();
        r->AddText(wxString::Format("Body of page %d", p + 1));
    }
    const wxString file = dir.File("seven.pdf");
    ASSERT_TRUE(CPDFBuilder::WriteReport(r.r, file, "view"));
    EXPECT_EQ(7, PageCount(file));
    // Limits the extraction to page 2, so a match cannot come from another page; the "-" sends the
    // text to the output.
    const std::string page2 = zemRunOutput("pdftotext -f 2 -l 2 '" + file + "' - 2>&1");
    EXPECT_NE(std::string::npos, page2.find("Page 2/7")) << page2;
    EXPECT_NE(std::string::npos, page2.find("Body of page 2")) << page2;
    EXPECT_NE(std::string::npos, page2.find("%d ref")) << page2;

    // The first page renders; kept for a look by hand.
    const wxString artifacts = wxGetCwd() + "/../artifacts";
    wxFileName::Mkdir(artifacts, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // With -singlefile the image is named exactly pdf_page1.png, without a page number. The echo
    // adds the exit status to the captured output, where it can be checked.
    const std::string render = zemRunOutput("pdftoppm -f 1 -l 1 -r 50 -png -singlefile '" + file + "' '" + artifacts +
                                            "/pdf_page1' 2>&1; echo rc=$?");
    EXPECT_NE(std::string::npos, render.find("rc=0")) << render;
    EXPECT_TRUE(wxFileExists(artifacts + "/pdf_page1.png"));
}

TEST(CPDFBuilder, WriteReport_LinkDestinationInFile)
{
    zemTempDir dir;
    ReportPtr r;
    r->BeginLink("goal");
    r->AddText("jump");
    r->EndLink();
    r->AddPageBreak();
    r->AddPageBreak();
    r->AddAnchor("goal");
    r->AddText("here");
    const wxString file = dir.File("link.pdf");
    ASSERT_TRUE(CPDFBuilder::WriteReport(r.r, file, "view"));
    const std::vector<unsigned char> raw = zemReadBytes(file);
    const std::string bytes(raw.begin(), raw.end());
    // The link names a destination, and that destination is on page 3.
    const size_t annot = bytes.find("/Subtype /Link");
    ASSERT_NE(std::string::npos, annot);
    // Searches from the annotation onwards, so the name found is the one this link uses.
    const size_t dest = bytes.find("/Dest (", annot);
    ASSERT_NE(std::string::npos, dest) << bytes.substr(annot, 300);
    // The 7 is the length of "/Dest ("; the name runs up to the closing bracket.
    const std::string name = bytes.substr(dest + 7, bytes.find(')', dest) - dest - 7);
    const std::string dests = zemRunOutput("pdfinfo -dests '" + file + "' 2>&1");
    const size_t line = dests.find(name);
    ASSERT_NE(std::string::npos, line) << dests;
    // pdfinfo starts each destination's line with its page number, so go back to the start of the
    // line. When no line break comes before it, that is the start of the output.
    const size_t start = dests.rfind('\n', line);
    EXPECT_EQ(3, atoi(dests.c_str() + (start == std::string::npos ? 0 : start + 1))) << dests;
}

TEST(CPDFBuilder, WriteReport_ModesPickTheFile)
{
    zemTempDir dir;
    const wxString old = wxGetCwd();
    // Printing writes doc.pdf into the current folder, so the test moves to its own one first.
    ASSERT_TRUE(wxSetWorkingDirectory(dir.Path()));
    ReportPtr r;
    r->AddText("x");
    EXPECT_TRUE(CPDFBuilder::WriteReport(r.r, dir.File("ignored.pdf"), "print"));
    EXPECT_TRUE(wxFileExists(dir.File("doc.pdf")));
    EXPECT_FALSE(wxFileExists(dir.File("ignored.pdf")));
    // An unknown mode fails and leaves no file behind.
    EXPECT_FALSE(CPDFBuilder::WriteReport(r.r, dir.File("other.pdf"), "other"));
    EXPECT_FALSE(wxFileExists(dir.File("other.pdf")));
    wxSetWorkingDirectory(old);
}

TEST(CPDFBuilder, SaveAs_PdfByNameAndFailure)
{
    zemTempDir dir;
    zemMessageRecorder boxes;
    ReportPtr r;
    r->AddText("saved");
    // The -1 names no format, so the extension decides, and it must do so in capitals too.
    const wxString file = dir.File("out.PDF");
    EXPECT_TRUE(r->SaveAs(-1, file));
    const std::vector<unsigned char> bytes = zemReadBytes(file);
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ("%PDF-", std::string(bytes.begin(), bytes.begin() + 5));
    EXPECT_TRUE(boxes.Boxes().empty());

    // Regression: a PDF that could not be written was reported as saved.
    const wxString missing = dir.Path() + "/no/such/dir/out.pdf";
    EXPECT_FALSE(r->SaveAs(-1, missing));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Unable to open file: " + missing + ".\nIs it open elsewhere?", boxes.Boxes()[0].message);
    EXPECT_EQ("Data not saved!", boxes.Boxes()[0].caption);
}

TEST(CPDFBuilder, ViewAsPdf_TwoViewsTwoFilesInTheTemporaryFolder)
{
    zemTempDir dir;
    const wxString old = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(dir.Path()));
    const wxString tmp = dir.File("tmp");
    ASSERT_TRUE(wxMkdir(tmp));
    wxString oldTmp;
    // Remembers whether the variable existed, because an unset one must be unset again and not
    // left empty.
    const bool hadTmp = wxGetEnv("TMPDIR", &oldTmp);
    wxSetEnv("TMPDIR", tmp);
    // Drops a preview folder left from earlier, so that the next preview makes one under the new
    // TMPDIR.
    zemRemovePreviewFiles();
    // Recording functions stand in for the real openers, so no viewer starts and the file names
    // can be read.
    zemSetPdfOpeners(&RecordView, &RecordView);
    g_viewed = 0;
    ReportPtr r;
    r->AddText("view");
    ASSERT_TRUE(r->ViewAsPdf(wxString(), "view"));
    const wxString first = g_lastViewed;
    ASSERT_TRUE(r->ViewAsPdf(wxString(), "view"));
    const wxString second = g_lastViewed;
    EXPECT_EQ(2, g_viewed);
    EXPECT_NE(first, second);
    const wxString folder = wxFileName(first).GetPath();
    // Regression: previews piled up in "tempFiles" under the current folder and were never removed.
    EXPECT_FALSE(wxDirExists(dir.File("tempFiles")));
    EXPECT_TRUE(folder.StartsWith(tmp + "/")) << folder;
    for (const wxString& f : {first, second})
    {
        EXPECT_TRUE(f.EndsWith(".pdf")) << f;
        EXPECT_TRUE(wxFileExists(f.Left(f.length() - 4))) << "the temporary file stays as the name's claim";
        EXPECT_EQ(folder, wxFileName(f).GetPath());
        EXPECT_TRUE(wxFileExists(f));
    }
    zemRemovePreviewFiles();
    EXPECT_FALSE(wxDirExists(folder)) << "the previews go with the program";
    // A later preview makes a new folder.
    ASSERT_TRUE(r->ViewAsPdf(wxString(), "view"));
    EXPECT_TRUE(wxFileExists(g_lastViewed));
    zemRemovePreviewFiles();
    EXPECT_FALSE(wxFileExists(g_lastViewed));
    if (hadTmp)
        wxSetEnv("TMPDIR", oldTmp);
    else
        wxUnsetEnv("TMPDIR");

    // The given name is not used: printing goes to doc.pdf in the current folder, so this must run
    // before the old folder is restored.
    ASSERT_TRUE(r->PrintPdf("unused", "print"));
    EXPECT_EQ(dir.Path() + "/doc.pdf", g_lastViewed);
    zemSetPdfOpeners(nullptr, nullptr);
    wxSetWorkingDirectory(old);
}

TEST(CPDFBuilder, WriteReport_TitlePageReadsCleanAndNoBlankLastPage)
{
    zemTempDir dir;
    ReportPtr r;
    r->SetReference("Reference text");
    r->SetSerialNumber("123456");
    r->BeginStyle(zemRS_Bold | zemRS_Centre);
    const char* const titles[] = {"Zem Flow Computer", "Serial number: 123456", "Hardware Revision: 5"};
    for (const char* title : titles)
    {
        r->AddText(title);
        r->AddLineBreak();
    }
    r->EndStyle(zemRS_Bold | zemRS_Centre);
    r->AddPageBreak();
    r->AddText("Hardware");
    r->AddPageBreak(); // every part ends with a break

    // Regression: titles one line break apart overlapped (4 mm steps for 14-point text).
    auto doc = Build(r.r);
    // 0 means there is no title above to compare with.
    double last = 0;
    for (const char* title : titles)
    {
        const zemPdfItem* item = FindText(*doc, title);
        ASSERT_NE(nullptr, item) << title;
        if (last > 0)
        {
            // A point is 1/72 inch, so a 14-point line needs 14 * 25.4 / 72 = 4.94 mm, more than a
            // step of 4 mm gives.
            EXPECT_GE(item->y - last, item->size * 25.4 / 72) << title;
        }
        last = item->y;
    }

    const wxString file = dir.File("title.pdf");
    ASSERT_TRUE(CPDFBuilder::WriteReport(r.r, file, "view"));
    // Regression: a report ending in a page break got a blank last page.
    EXPECT_EQ(2, PageCount(file));
    // Regression: glyphs sat on whole millimetres, so words fell apart ("Ser ial N o").
    const std::string text = zemRunOutput("pdftotext -f 1 -l 2 '" + file + "' - 2>&1");
    // Each phrase must come back in one piece, which fails if the letters are placed so unevenly
    // that the extraction puts blanks inside words.
    for (const char* words : {"Reference: Reference text", "Serial No: 123456", "Zem Flow Computer",
                              "Serial number: 123456", "Hardware Revision: 5", "Hardware", "Page 2/2"})
        EXPECT_NE(std::string::npos, text.find(words)) << words << " in\n" << text;
}
