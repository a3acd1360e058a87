/*
 * Checks the element list that a zemReport records, the numbering of its contents entries and its
 * text helpers. Calls append elements in order, and a table of contents is at first a single
 * placeholder. Prepare replaces each placeholder with the finished list, which is why entries may
 * be added after the place where the list appears. Clone and SaveAs give expanded output without a
 * separate Prepare call in the test.
 */
#include <gtest/gtest.h>

#include "common/files/zemTextCodec.h"
#include "report/zemReport.h"
#include "zemTestSupport.h"

namespace
{
// Leaves header and page numbers as Create sets them, because the first test checks those
// defaults. The unnamed namespace keeps it apart from the struct of the same name in the renderer
// tests.
struct ReportPtr
{
    zemReport* r = zemReport::Create();
    ~ReportPtr() { zemReport::Delete(r); }
    zemReport* operator->() { return r; }
};

// Reduces a report to its kind numbers, so whole sequences can be compared. Among them are 0 for
// text, 1 for a line break, 5 and 6 for font begin and end, and 14 and 15 for link begin and end.
std::vector<uint32_t> Kinds(const zemReport* r)
{
    std::vector<uint32_t> kinds;
    for (int i = 0; i < r->GetElementCount(); ++i)
        kinds.push_back(r->GetElement(i).kind);
    return kinds;
}
} // namespace

TEST(zemReport, Create_StartsEmptyWithArial)
{
    ReportPtr r;
    EXPECT_EQ(0, r->GetElementCount());
    r->Prepare();
    EXPECT_EQ(0, r->GetElementCount());
    ASSERT_EQ(1u, r->GetFontList().size());
    EXPECT_EQ("Arial", r->GetFontList()[0]);
    EXPECT_EQ(0u, r->GetFontMapSize());
    EXPECT_TRUE(r->HasHeader());
    EXPECT_TRUE(r->HasPageNumbers());
    EXPECT_EQ(1u, r->GetOrientation());
    EXPECT_FALSE(r->GetTime().IsValid());
}

// Each push records an element, but a face enters the list only once, and an empty face adds none.
// The element's value is the size argument as passed in.
TEST(zemReport, PushFont_RecordsNewFacesOnce)
{
    ReportPtr r;
    r->PushFont("", 3);
    EXPECT_EQ(1u, r->GetFontList().size());
    r->PushFont("Courier", 2);
    r->PushFont("Courier", 4);
    ASSERT_EQ(2u, r->GetFontList().size());
    EXPECT_EQ("Courier", r->GetFontList()[1]);
    EXPECT_EQ(1, r->FindFontIndex("Courier"));
    EXPECT_EQ(0, r->FindFontIndex("Arial"));
    EXPECT_EQ(3, r->GetElementCount());
    EXPECT_EQ(4, r->GetElement(2).value);
}

TEST(zemReport, BeginCell_StoresSpanZeroAsOne)
{
    ReportPtr r;
    r->BeginCell(*wxWHITE, 0, true);
    r->BeginCell(*wxWHITE, 3, false);
    EXPECT_EQ(1, r->GetElement(0).extent);
    EXPECT_EQ(1, r->GetElement(0).key);
    EXPECT_EQ(3, r->GetElement(1).extent);
}

// The second argument names the parent's key. An empty or unknown parent puts the entry at the top
// level, so E becomes number 3. Levels count from 0, which gives D, below C and A, level 2.
TEST(zemReport, TOCEntry_NumbersByParent)
{
    ReportPtr r;
    r->TOCEntry("A", "", "Alpha", 4);
    r->TOCEntry("B", "", "Beta", 4);
    r->TOCEntry("C", "A", "Gamma", 3);
    r->TOCEntry("D", "C", "Delta", 3, "Delta heading");
    r->TOCEntry("E", "nobody", "Eps", 4);

    const auto& top = r->GetContents();
    ASSERT_EQ(3u, top.size());
    EXPECT_EQ("1) Alpha", top[0]->line);
    EXPECT_EQ("2) Beta", top[1]->line);
    EXPECT_EQ("3) Eps", top[2]->line);
    ASSERT_EQ(1u, top[0]->children.size());
    EXPECT_EQ("1.1) Gamma", top[0]->children[0]->line);
    const zemReportTocEntry* d = top[0]->children[0]->children.at(0);
    EXPECT_EQ("1.1.1) Delta", d->line);
    EXPECT_EQ("1.1.1) Delta heading", d->heading);
    EXPECT_EQ(2, d->level);

    // Each entry writes anchor, font, bold+underline, heading, style end, font end.
    ASSERT_EQ(30, r->GetElementCount());
    const std::vector<uint32_t> one = {16, 5, 3, 0, 4, 6};
    // Three entries of six elements come before D, so its elements are 18 to 23.
    const std::vector<uint32_t> kinds = Kinds(r.r);
    EXPECT_EQ(one, std::vector<uint32_t>(kinds.begin() + 18, kinds.begin() + 24));
    EXPECT_EQ("D", r->GetElement(18).text);
    EXPECT_EQ(3, r->GetElement(19).value);
    EXPECT_EQ(0x05, r->GetElement(20).value);
    EXPECT_EQ("1.1.1) Delta heading", r->GetElement(21).text);

    r->AddTableOfContents();
    r->Prepare();
    // D's contents line comes after two runs of five blanks.
    int at = -1;
    for (int i = 30; i < r->GetElementCount(); ++i)
        if (r->GetElement(i).kind == zemRK_Text && r->GetElement(i).text == "1.1.1) Delta")
            at = i;
    // The placeholder was element 30, so a position above 33 keeps at - 4 inside the expanded
    // list.
    ASSERT_GT(at, 33);
    EXPECT_EQ(zemRK_LinkBegin, r->GetElement(at - 1).kind);
    EXPECT_EQ("D", r->GetElement(at - 1).text);
    EXPECT_EQ("     ", r->GetElement(at - 2).text);
    EXPECT_EQ("     ", r->GetElement(at - 3).text);
    EXPECT_NE("     ", r->GetElement(at - 4).text);
}

// Tags in either case and a plain newline all become one blank. Without a heading argument the
// title serves as heading too.
TEST(zemReport, TOCEntry_ALineBreakInAPageTitleReadsAsASpace)
{
    ReportPtr r;
    r->AddTableOfContents();
    r->TOCEntry("M", "", "Meter Stats<br>variable frequency", 4);
    r->TOCEntry("N", "M", "Two\nlines", 3, "Two<BR>lines heading");
    ASSERT_EQ(1u, r->GetContents().size());
    const zemReportTocEntry* m = r->GetContents()[0];
    // Regression: the contents read "1) Meter Statsvariable frequency".
    EXPECT_EQ("1) Meter Stats variable frequency", m->line);
    EXPECT_EQ("1) Meter Stats variable frequency", m->heading);
    EXPECT_EQ("1.1) Two lines", m->children.at(0)->line);
    EXPECT_EQ("1.1) Two lines heading", m->children.at(0)->heading);

    zemTempDir dir;
    const wxString file = dir.File("contents.txt");
    ASSERT_TRUE(r->SaveAs(zemRF_Text, file));
    const std::vector<unsigned char> bytes = zemReadBytes(file);
    wxString text;
    ASSERT_TRUE(zemDecodeTextFile(bytes.data(), bytes.size(), text));
    // Replace changes the string and returns the number of replacements, so it works on a copy and
    // the full text remains for the failure message.
    wxString rest = text;
    EXPECT_EQ(2u, rest.Replace("Meter Stats variable frequency", "")) << "the contents line and the heading in\n"
                                                                      << text;
}

// Without entries a placeholder still leaves a font begin and end. With one entry each placeholder
// becomes seven elements, so 9 elements turn into 9 - 2 + 14 = 21. A second Prepare finds no
// placeholder and changes nothing.
TEST(zemReport, Prepare_ExpandsEveryContentsPlace)
{
    ReportPtr empty;
    empty->AddTableOfContents();
    empty->Prepare();
    EXPECT_EQ((std::vector<uint32_t>{5, 6}), Kinds(empty.r));
    EXPECT_EQ(2, empty->GetElement(0).value);

    ReportPtr r;
    r->AddTableOfContents();
    r->AddText("between");
    r->AddTableOfContents();
    r->TOCEntry("A", "", "Alpha", 4);
    const int before = r->GetElementCount();
    r->Prepare();
    // font begin, link begin, text, link end, line break, extra line break, font end
    const std::vector<uint32_t> list = {5, 14, 0, 15, 1, 1, 6};
    std::vector<uint32_t> expected = list;
    expected.push_back(0);
    expected.insert(expected.end(), list.begin(), list.end());
    const std::vector<uint32_t> kinds = Kinds(r.r);
    EXPECT_EQ(expected, std::vector<uint32_t>(kinds.begin(), kinds.begin() + 15));
    EXPECT_EQ(before - 2 + 14, r->GetElementCount());
    const int after = r->GetElementCount();
    r->Prepare();
    EXPECT_EQ(after, r->GetElementCount());
}

// Clone expands the source report as well, so neither report may keep a placeholder. The copy
// receives the finished elements but no contents entries, and the caller has to delete it.
TEST(zemReport, Clone_CopiesExpandedDocument)
{
    ReportPtr r;
    r->SetTitle("T");
    r->SetSerialNumber("S1");
    r->HidePageNumbers();
    r->PushFont("Courier", 2);
    r->AddTableOfContents();
    r->TOCEntry("A", "", "Alpha", 4);
    wxImage picture(4, 2);
    r->AddImage(picture, 0.5, 0.25);
    zemReport* copy = r->Clone();
    for (const zemReport* rep : {static_cast<const zemReport*>(r.r), static_cast<const zemReport*>(copy)})
        for (int i = 0; i < rep->GetElementCount(); ++i)
            EXPECT_NE(zemRK_Contents, rep->GetElement(i).kind);
    EXPECT_EQ(Kinds(r.r), Kinds(copy));
    EXPECT_EQ("T", copy->GetTitle());
    EXPECT_EQ("S1", copy->GetSerialNumber());
    EXPECT_FALSE(copy->HasPageNumbers());
    EXPECT_EQ(1, copy->FindFontIndex("Courier"));
    EXPECT_TRUE(copy->GetContents().empty());
    const zemReportElement& img = copy->GetElement(copy->GetElementCount() - 1);
    EXPECT_EQ(4, img.picture.GetWidth());
    EXPECT_DOUBLE_EQ(0.25, img.scaleY);
    zemReport::Delete(copy);
}

TEST(zemReport, TranslateMarkup_PerColumn)
{
    // Column 0 returns the input unchanged, 1 spells out Greek letters, 2 gives Unicode characters
    // and 3 RTF codes with decimal numbers, so alpha, hexadecimal 3B1, becomes 945. Entities are
    // decoded once: "&amp;lt;" ends as "&lt;", not as "<". Tag names ignore case, but entity names
    // do not.
    struct Case
    {
        const wchar_t* in;
        int column;
        const wchar_t* out;
    } cases[] = {
        {L"x &alpha;<sup>2</sup>", 0, L"x &alpha;<sup>2</sup>"},
        {L"x &alpha;<sup>2</sup>", 1, L"x (alpha)\x00B2"},
        {L"x &alpha;<sup>2</sup>", 2, L"x \x03B1\x00B2"},
        {L"x &alpha;<sup>2</sup>", 3, L"x \\u945\x00B2"},
        {L"&amp;lt;", 1, L"&lt;"},
        {L"&lt;", 1, L"<"},
        {L"&lt;", 2, L"<"},
        {L"&lt;", 3, L"<"},
        {L"<B>a</B><br>b<sub>c</sub>", 1, L"abc"},
        {L"a<sub>c</sub>", 3, L"a{\\sub c}"},
        {L"&micro;&Micro;&radic;", 1, L"(mu)(Mu)(sqrt)"},
        {L"&sigmaf;&Sigmaf;&upsih;&Upsih;&omega;&Omega;", 2, L"\x03C2\x03A2\x03D2\x03D2\x03C9\x03A9"},
        {L"&Omega;&radic;&deg;", 3, L"\\u937\\u8730\x00B0"},
        {L"<sup>3</sup>", 2, L"\x00B3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wxString(c.out), zemReport::TranslateMarkup(c.in, c.column)) << c.in << " column " << c.column;
}

// Each replaced character gives its own underscore, so the quote and the bracket before "c" leave
// two. Colours use two upper-case digits per part, 10 giving 0A.
TEST(zemReport, MakeAnchorName_ReplacesNonAlphanumerics)
{
    EXPECT_EQ("LINK_1A_x", zemReport::MakeAnchorName("LINK_1A.x"));
    EXPECT_EQ("a_b__c", zemReport::MakeAnchorName("a b\"<c"));
    EXPECT_EQ("#0A0BFF", zemReport::ColourText(wxColour(10, 11, 255)));
}

namespace
{
wxString g_assertMessage;
// The handler is a plain function pointer and cannot capture, so the message goes into a global.
// Returning normally lets the asserting code carry on.
void RecordAssert(const wxString&, int, const wxString&, const wxString&, const wxString& msg)
{
    g_assertMessage = msg;
}
} // namespace

TEST(zemReport, TOCEntry_DuplicateKeyAssertsAndContinues)
{
    ReportPtr r;
    r->TOCEntry("A", "", "First", 4);
    g_assertMessage.clear();
    wxAssertHandler_t previous = wxSetAssertHandler(RecordAssert);
    r->TOCEntry("A", "", "Second", 4);
    // The handler applies to the whole process, so the previous one is put back before any check
    // can leave the test.
    wxSetAssertHandler(previous);
    // This is the asserted expression as text, so rewording it in TOCEntry means changing it here
    // too.
    EXPECT_EQ("m_tocMap.find(sUnique) == m_tocMap.end()", g_assertMessage);
    ASSERT_EQ(2u, r->GetContents().size());
    r->TOCEntry("C", "A", "Child", 3);
    EXPECT_EQ("2.1) Child", r->GetContents()[1]->children.at(0)->line); // the key names the newer entry
}
