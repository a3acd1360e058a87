/*
 * Builds small reports and checks, mostly byte by byte, what saving writes as text, tab-separated
 * text, Excel, CSV, HTML and RTF. Content goes into a zemReport as a sequence of elements, and
 * SaveAs turns that sequence into a file whose format follows from the name when zemRF_Auto is
 * given. Row adds one table row, and SaveText saves and reads back a single file. Tests that look
 * at several files or at the folder call SaveAs themselves. The last tests cover how a file is
 * replaced, its mode and the message on failure.
 */
#include <algorithm>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include "report/zemReport.h"
#include "zemTestSupport.h"

namespace
{
struct ReportPtr
{
    zemReport* r = zemReport::Create();
    ~ReportPtr() { zemReport::Delete(r); }
    zemReport* operator->() { return r; }
};

// Reads raw bytes, so line ends arrive exactly as written and the expected texts must spell out
// \r\n.
std::string ReadText(const wxString& path)
{
    const std::vector<unsigned char> bytes = zemReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Only the named file comes back. A report that writes more, such as pictures or a second part,
// needs its own zemTempDir in the test.
std::string SaveText(zemReport* r, const wxString& name, int format = zemRF_Auto)
{
    zemTempDir dir;
    EXPECT_TRUE(r->SaveAs(format, dir.File(name)));
    return ReadText(dir.File(name));
}

// An empty string makes a cell without any content element, which is not the same as adding empty
// text: the writers treat such a cell specially.
void Row(zemReport* r, std::initializer_list<const char*> cells)
{
    r->BeginRow(*wxWHITE);
    for (const char* c : cells)
    {
        r->BeginCell(*wxWHITE);
        if (*c)
            r->AddText(c);
        r->EndCell();
    }
    r->EndRow();
}
} // namespace

// Case is ignored and the last four characters decide. "a.jpeg" gives "jpeg", which is not known
// and falls back to text, as does a name shorter than four characters.
TEST(zemReportWriters, FormatFromName_ByLastFourCharacters)
{
    struct Case
    {
        const char* name;
        int format;
    } cases[] = {{"a.HTM", 1}, {"a.html", 1}, {"a.Html", 1}, {"a.PDF", 6},  {"a.tab", 3}, {"a.rtf", 0},
                 {"a.xls", 5}, {"a.csv", 4},  {"a.txt", 2},  {"a.jpeg", 2}, {"noext", 2}, {"ab", 2}};
    for (const Case& c : cases)
        EXPECT_EQ(c.format, zemReport::FormatFromName(c.name)) << c.name;
}

TEST(zemReportWriters, Text_PadsColumnsToWidestCell)
{
    ReportPtr r;
    r->HideHeader();
    r->BeginTable(*wxWHITE, 1);
    Row(r.r, {"ab", "c"});
    Row(r.r, {"d", "efgh"});
    r->EndTable();
    // Each column is as wide as its longest cell plus two spaces: "ab" gives 2 + 2 = 4 and "efgh"
    // gives 4 + 2 = 6, so "c" is followed by five spaces.
    EXPECT_EQ("ab  c     \r\nd   efgh  \r\n", SaveText(r.r, "t.txt"));
    int widths[2] = {0, 0}, n = 0;
    // The text writer leaves the padded width in the end element of each cell, so this has to run
    // after the save.
    for (int i = 0; i < r->GetElementCount() && n < 2; ++i)
        if (r->GetElement(i).kind == zemRK_CellEnd)
            widths[n++] = r->GetElement(i).extent;
    EXPECT_EQ(4, widths[0]);
    EXPECT_EQ(6, widths[1]);
}

TEST(zemReportWriters, Text_HeaderAndMarkup)
{
    ReportPtr r;
    r->SetTitle("Title");
    r->SetReference("R1");
    r->SetSerialNumber("S9");
    r->SetTime(wxDateTime(5, wxDateTime::Mar, 2024, 13, 4, 9));
    // AddText interprets entities and tags: &alpha; becomes (alpha) and the raised 2 becomes one
    // character of two UTF-8 bytes. AddPlainText does not, so its "&lt;" comes out as typed.
    r->AddText("x &alpha;<sup>2</sup>");
    r->AddPlainText("&lt;");
    r->AddLineBreak();
    EXPECT_EQ("Reference: R1 - Time/Date: 05/Mar/2024 13:04.09 - Serial No.: S9\r\nTitle\r\n"
              "x (alpha)\xC2\xB2&lt;\r\n",
              SaveText(r.r, "h.txt"));
}

TEST(zemReportWriters, Tab_GuardsFormulasAndXlsMarksNumbers)
{
    // A spreadsheet would evaluate a cell that begins with "=" or "@", so that character is put in
    // parentheses. Markup is removed before the check, which is why <B>=1+1</B> is caught too.
    // Whole numbers stay bare in .tab and get "=" in .xls. A tab inside a cell becomes a space,
    // because a tab ends the cell.
    struct Case
    {
        const char* in;
        const char* tab;
        const char* xls;
    } cases[] = {
        {"-12", "-12", "=-12"},
        {"12", "12", "=12"},
        {"-1.5", "(-) 1.5", "(-) 1.5"},
        {"+a----b", "+a----b", "+a----b"},
        {"abc", "abc", "abc"},
        {"=HYPERLINK(1)", "(=) HYPERLINK(1)", "(=) HYPERLINK(1)"},
        {"@SUM(A1)", "(@) SUM(A1)", "(@) SUM(A1)"},
        {"<B>=1+1</B>", "(=) 1+1", "(=) 1+1"},
        {"a\tb", "a b", "a b"},
        {"-", "-", "-"},
    };
    for (const Case& c : cases)
    {
        ReportPtr r;
        r->HideHeader();
        r->BeginTable(*wxWHITE, 0);
        Row(r.r, {c.in});
        r->EndTable();
        EXPECT_EQ(std::string(c.tab) + "\t\r\n", SaveText(r.r, "a.tab")) << c.in;
        EXPECT_EQ(std::string(c.xls) + "\t\r\n", SaveText(r.r, "a.xls")) << c.in;
    }
}

TEST(zemReportWriters, Tab_SplitsEvery60000Rows)
{
    // One row above the limit, and exactly at it. The second file is begun once row 60000 is
    // complete, so even 60000 rows leave a data-1.tab that holds only the header.
    for (int rows : {60001, 60000})
    {
        ReportPtr r;
        r->SetTitle("T");
        r->BeginTable(*wxWHITE, 0);
        for (int i = 0; i < rows; ++i)
            Row(r.r, {"v"});
        r->EndTable();
        zemTempDir dir;
        ASSERT_TRUE(r->SaveAs(zemRF_Auto, dir.File("data.tab")));
        const std::string first = ReadText(dir.File("data.tab"));
        const std::string header = "Reference:\t\tTime/Date:\t\tSerial No.:\t\r\nT\r\n";
        // Each row is "v", a tab, \r and \n, four bytes, so a full first file holds the header and
        // 240000 bytes.
        EXPECT_EQ(header.size() + 60000 * 4, first.size()) << rows;
        const std::string second = ReadText(dir.File("data-1.tab"));
        EXPECT_EQ(rows == 60001 ? header + "v\t\r\n" : header, second) << rows;
        EXPECT_FALSE(wxFileExists(dir.File("data-2.tab")));
    }
}

TEST(zemReportWriters, Csv_FieldsAndQuoting)
{
    ReportPtr r;
    r->SetTitle("My, title");
    r->SetReference("R");
    r->SetSerialNumber("S\"1");
    r->BeginTable(*wxWHITE, 0);
    Row(r.r, {"a", "", "b"});
    Row(r.r, {"x,y", "say \"hi\""});
    r->EndTable();
    // Each field written ends with a comma, the last one included. The empty cell writes no field,
    // while the unset time in the header line does. Fields with a comma or a quote are quoted, and
    // quotes inside them are doubled.
    EXPECT_EQ("R,,\"S\"\"1\",\r\n\"My, title\",\r\na,b,\r\n\"x,y\",\"say \"\"hi\"\"\",\r\n", SaveText(r.r, "c.csv"));
}

TEST(zemReportWriters, Html_ElementsAndEscaping)
{
    ReportPtr r;
    r->SetTitle("<script>");
    r->SetReference("a&b");
    r->AddText("two words");
    r->AddPlainText("a<b");
    r->AddPlainText("& ");
    // The "." in the name becomes "_" in the link and in the anchor alike. Both must be changed by
    // the same rule, or the link would lead nowhere.
    r->BeginLink("LINK_1A.x");
    r->EndLink();
    r->AddAnchor("LINK_1A.x");
    r->BeginStyle(zemRS_Bold | zemRS_Right);
    r->EndStyle(zemRS_Bold | zemRS_Right);
    r->BeginTable(wxColour(255, 0, 0), 1);
    Row(r.r, {"", "t"});
    r->EndTable();
    const std::string html = SaveText(r.r, "r.htm");
    EXPECT_EQ(
        0u, html.find("<HTML><HEAD><TITLE>&lt;script&gt;</TITLE></HEAD><BODY><TABLE WIDTH=\"100%\"  STYLE=\"font-size: "
                      "8pt\"><TR><TD ALIGN=LEFT>Reference: a&amp;b</TD>"));
    // Spaces become &nbsp;, the plain texts have "<" and "&" escaped, and combined styles close in
    // reverse order so that the tags nest. The cell without content gets &nbsp;.
    const std::string body =
        "two&nbsp;words"
        "a&lt;b"
        "&amp;&nbsp;"
        "<A HREF=\"#LINK_1A_x\"></A><A NAME=\"LINK_1A_x\"/>"
        "<B><DIV ALIGN=\"right\"></DIV></B>"
        "<TABLE BORDER=\"1\" BGCOLOR=\"#FF0000\" CELLPADDING=\"5\" WIDTH=\"100%\">\r\n"
        "<TR BGCOLOR=\"#FFFFFF\"><TD BGCOLOR=\"#FFFFFF\">&nbsp;</TD><TD BGCOLOR=\"#FFFFFF\">t</TD></TR>\r\n"
        "</TABLE>\r\n</BODY></HTML>";
    EXPECT_NE(std::string::npos, html.find(body)) << html;

    // The page made in memory is a different form of the same report: its lines end in \n, the
    // header uses FONT instead of a style, and text in a cell is followed by &nbsp;.
    const wxString page = r->ToHtmlPage();
    EXPECT_TRUE(page.StartsWith("<HTML><HEAD><TITLE>&lt;script&gt;</TITLE></HEAD><BODY><TABLE WIDTH=\"100%\"><TR>"
                                "<TD ALIGN=LEFT><FONT SIZE=1>Reference:a&amp;b</FONT></TD><TD ALIGN=CENTER>"));
    EXPECT_TRUE(page.Contains("<A HREF=\"#LINK_1A_x\"></A><A NAME=\"LINK_1A_x\"><B>"));
    EXPECT_TRUE(page.Contains("<TD BGCOLOR=\"#FFFFFF\">t&nbsp;</TD></TR>\n</TABLE>\n</BODY></HTML>"));
}

TEST(zemReportWriters, Html_PicturesBesideTheFile)
{
    ReportPtr r;
    wxImage picture(10, 4);
    // The scales multiply the size given in the tag: 10 x 2.0 = 20 wide and 4 x 0.5 = 2 high.
    // Adding the same picture again still writes a second file, numbered in order of use.
    r->AddImage(picture, 2.0, 0.5);
    r->AddImage(picture, 1.0, 1.0);
    zemTempDir dir;
    ASSERT_TRUE(r->SaveAs(zemRF_Auto, dir.File("r.htm")));
    const std::string html = ReadText(dir.File("r.htm"));
    EXPECT_NE(
        std::string::npos,
        html.find("<IMG SRC=\"r1.jpg\" WIDTH=\"20\" HEIGHT=\"2\"/><IMG SRC=\"r2.jpg\" WIDTH=\"10\" HEIGHT=\"4\"/>"));
    const std::vector<unsigned char> jpg = zemReadBytes(dir.File("r1.jpg"));
    ASSERT_GT(jpg.size(), 2u);
    // FF D8 is the marker a JPEG file starts with.
    EXPECT_EQ(0xFF, jpg[0]);
    EXPECT_EQ(0xD8, jpg[1]);
    EXPECT_TRUE(wxFileExists(dir.File("r2.jpg")));
}

TEST(zemReportWriters, Html_PicturesNamedAfterTheFileNameOnlyBesideTheReport)
{
    // Regression: the stem was the whole path up to its last ".", so a report
    // in "my.reports" wrote "my1.jpg" into the folder above and linked to it.
    struct Case
    {
        const char* folder;
        const char* file;
        const char* stem;
    } cases[] = {{"plain", "report.htm", "report"},
                 {"plain", "r.v2.html", "r.v2"},
                 {"plain", "flowhtml", "flowhtml"},
                 {"my.reports", "flowhtml", "flowhtml"},
                 {"my.reports", "r.htm", "r"},
                 {"a.b", "x.y.HTML", "x.y"},
                 {"my.reports/in.side", "deep.htm", "deep"},
                 {"my.reports/in.side", "archivehtml", "archivehtml"}};
    for (const Case& c : cases)
    {
        ReportPtr r;
        // Widths of 4, 5 and 6 tell the pictures apart, so the test also sees that each number
        // goes with the right one.
        for (int i = 0; i < 3; ++i)
            r->AddImage(wxImage(4 + i, 2), 1.0, 1.0);
        zemTempDir dir;
        const wxString folder = dir.Path() + "/" + c.folder;
        ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) << c.folder;
        // A file of the name the old rule gave lies where it put it.
        const std::vector<unsigned char> keep = {'k', 'e', 'e', 'p'};
        // This file must survive unchanged. It also appears in the expected list, so a picture
        // written to the top folder is noticed either way.
        zemWriteBytes(dir.File("my1.jpg"), keep);
        const wxString path = folder + "/" + c.file;
        ASSERT_TRUE(r->SaveAs(zemRF_Auto, path)) << path;

        const std::string html = ReadText(path);
        const std::string stem = c.stem;
        EXPECT_NE(std::string::npos, html.find("<IMG SRC=\"" + stem + "1.jpg\" WIDTH=\"4\" HEIGHT=\"2\"/><IMG SRC=\"" +
                                               stem + "2.jpg\" WIDTH=\"5\" HEIGHT=\"2\"/><IMG SRC=\"" + stem +
                                               "3.jpg\" WIDTH=\"6\" HEIGHT=\"2\"/>"))
            << path << "\n"
            << html;
        // Every file under the folder, by its path below it.
        wxArrayString found;
        wxDir::GetAllFiles(dir.Path(), &found);
        std::vector<std::string> files;
        // Cuts off the temporary folder and the separator after it, which leaves paths such as
        // "a.b/x.y1.jpg".
        for (const wxString& name : found)
            files.push_back(name.Mid(dir.Path().length() + 1).ToStdString());
        // wxDir promises no order, so both lists are sorted. Comparing them whole also shows files
        // that should not be there.
        std::sort(files.begin(), files.end());
        const std::string in = std::string(c.folder) + "/";
        std::vector<std::string> expected = {in + c.file, "my1.jpg", in + stem + "1.jpg", in + stem + "2.jpg",
                                             in + stem + "3.jpg"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, files) << path;
        EXPECT_EQ(keep, zemReadBytes(dir.File("my1.jpg"))) << path;
        const std::vector<unsigned char> jpg = zemReadBytes(folder + "/" + stem + "3.jpg");
        ASSERT_GT(jpg.size(), 2u) << path;
        EXPECT_EQ(0xFF, jpg[0]);
        EXPECT_EQ(0xD8, jpg[1]);
    }
}

TEST(zemReportWriters, Rtf_ControlWords)
{
    ReportPtr r;
    r->HideHeader();
    r->BeginStyle(0x05);
    r->EndStyle(0x05);
    r->EndStyle(0x10);
    r->PushFont("", 2);
    r->PopFont();
    r->PopFont(); // unbalanced: the base entry stays
    r->AddText("a{b}\\c &alpha;");
    r->BeginTable(*wxWHITE, 0);
    Row(r.r, {"1", "2"});
    // Has the same two cells as the row before, so the row definition is not written again. The
    // spanning row and the one-cell row after it each bring their own.
    Row(r.r, {"3", "4"});
    r->BeginRow(*wxWHITE);
    // A span of 3 is written as one \clmgf and two \clmrg cells, and three \cell marks must follow
    // to match them.
    r->BeginCell(*wxWHITE, 3);
    r->AddText("w");
    r->EndCell();
    r->EndRow();
    Row(r.r, {"5"});
    r->EndTable();
    r->AddText("after");
    r->AddAnchor("LINK_1A.x");
    const std::string rtf = SaveText(r.r, "r.rtf");
    const std::string head = "{\\rtf\\ansi\\deff0\\uc0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fswiss Arial;}}"
                             "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}{";
    EXPECT_EQ(0u, rtf.find(head)) << rtf;
    std::string body = rtf.substr(head.size());
    const std::string def =
        "\\trowd\\trgaph108\\trleft-108\\trautofit1"
        "\\trbrdrt\\brdrs\\brdrw10\\trbrdrl\\brdrs\\brdrw10\\trbrdrb\\brdrs\\brdrw10\\trbrdrr\\brdrs\\brdrw10"
        "\\trftsWidth2\\trwWidth5000";
    // \pard before "after" takes the text out of the table.
    const std::string expected =
        "\\b\\ul\\b0\\ul0\\fs20\\f0\\fs20\\f0\\fs20 a\\{b\\}\\\\c \\u945"
        "\\par" +
        def +
        "\\cellx1\\cellx2 1\\cell 2\\cell\\row\\lastrow"
        " 3\\cell 4\\cell\\row" +
        def + "\\clmgf\\cellx1\\clmrg\\cellx2\\clmrg\\cellx2 w\\cell\\cell\\cell\\row\\lastrow" + def +
        "\\cellx1 5\\cell\\row\\lastrow\\pard after"
        "{\\*\\bkmkstart LINK_1A_x}{\\*\\bkmkend LINK_1A_x}\\par}}";
    EXPECT_EQ(expected, body);
}

TEST(zemReportWriters, Rtf_HeaderEscapesUnitTexts)
{
    ReportPtr r;
    r->SetReference("R{1}");
    r->SetSerialNumber(wxString::FromUTF8("\xC3\xA9"));
    const std::string rtf = SaveText(r.r, "h.rtf");
    EXPECT_NE(std::string::npos, rtf.find("{\\f0\\fs16 Reference: R\\{1\\} - Time/Date:  - Serial No.: \\u233  \\par"))
        << rtf;
}

TEST(zemReportWriters, Save_UnwritableFolderReportsFailure)
{
    // Has to exist before SaveAs, which reports the failure in a message box as well as by
    // returning false.
    zemMessageRecorder recorder;
    ReportPtr r;
    r->AddText("x");
    const wxString name = "/nonexistent-dir-zem/x.txt";
    EXPECT_FALSE(r->SaveAs(zemRF_Auto, name));
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Unable to open file: " + name + ".\nIs it open elsewhere?", boxes[0].message);
    EXPECT_EQ("Data not saved!", boxes[0].caption);
}

TEST(zemReportWriters, Save_ReplacesExistingFileAndLeavesNoTemporary)
{
    zemTempDir dir;
    zemWriteBytes(dir.File("o.txt"), {'o', 'l', 'd'});
    ReportPtr r;
    r->HideHeader();
    r->AddText("new");
    ASSERT_TRUE(r->SaveAs(zemRF_Auto, dir.File("o.txt")));
    EXPECT_EQ("new", ReadText(dir.File("o.txt")));
    wxArrayString files;
    // wxDIR_HIDDEN makes a leftover temporary file count even if its name starts with a dot.
    wxDir::GetAllFiles(dir.Path(), &files, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(1u, files.size());
}

TEST(zemReportWriters, Rtf_PictureAsHexBmp)
{
    ReportPtr r;
    r->HideHeader();
    r->AddText("t");
    r->AddImage(wxImage(3, 2), 9.0, 9.0); // scales are not used in RTF
    const std::string rtf = SaveText(r.r, "p.rtf");
    // Three pixels of 3 bytes make 9, and BMP rows are padded to a multiple of 4, hence 12 bytes
    // per row. 424D is "BM", the start of a BMP file, in hex.
    const std::string pict = "\\par{\\pict\\dibitmap0\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes12\\picw3\\pich2 424D";
    const size_t at = rtf.find(pict);
    ASSERT_NE(std::string::npos, at) << rtf;
    // 14-byte file header, 40-byte info header, 2 rows of 12 bytes.
    const size_t end = rtf.find('}', at + pict.size());
    // 78 bytes make 156 hex digits. The four digits of 424D belong to the search text and are
    // added back.
    EXPECT_EQ(2 * (14 + 40 + 24), end - (at + pict.size()) + 4);
}

// Regression: the temporary file's private mode used to reach the saved file.
TEST(zemReportWriters, Save_NewFileGetsUsualMode)
{
    zemTempDir dir;
    ReportPtr r;
    r->AddText("x");
    ASSERT_TRUE(r->SaveAs(zemRF_Auto, dir.File("m.txt")));
    struct stat st;
    ASSERT_EQ(0, ::stat(dir.File("m.txt").utf8_str(), &st));
    // umask can only be read by setting it, so the old value is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this is 0666 & ~022 = 0644; & 0777 drops the file type bits from st_mode.
    EXPECT_EQ(0666 & ~mask, st.st_mode & 0777);
}
