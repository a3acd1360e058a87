/*
 * Checks the HTML strings behind the audit log's cells, the row colours and the refusal to open
 * URLs, without putting a window on the screen. Log bytes are put together with Record and
 * payloads built by Add16, Add32 and TextPayload, then zemAuditTestUnit decodes them into records.
 * Those records go to static renderer functions, and the returned strings are compared. Decoded
 * records keep the order in which their bytes were joined, so the tests pick them by index. Text
 * and time cells are checked for the same record because the labels in one stand beside the lines
 * in the other.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/zemCommon.h"
#include "diagnostics/zemAuditLogCellRenderer.h"
#include "zemAuditTestUnit.h"

using namespace zemSimAudit;

// A less-than sign followed by a letter is copied as the start of a tag; followed by a space, an
// equals sign or the end of the text it becomes an entity. The entities are expected without a
// semicolon, and an ampersand is copied unchanged, so entities already in a text keep working.
TEST(zemAuditLogCellRenderer, TextToHtml_KeepsTagsAndEscapesLoneBrackets)
{
    struct Case
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<b>c", "a<b>c"},
        {"a < b", "a &lt b"},
        {"x>y", "x&gty"},
        {"a<=b", "a&lt=b"},
        {"<", "&lt"},
        {"one\ntwo", "one<br>two"},
        {"a\tb", "a&nbsp;&nbsp;&nbsp;&nbsp;b"},
        {">a", "&gta"},
        {"a & b", "a & b"},
        {"<p align=\"x\">", "<p align=\"x\">"},
        {"<i>a<b</i>", "<i>a<b</i>"}, // a "<" inside a tag is copied
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, zemAuditLogCellRenderer::TextToHtml(c.in)) << c.in;
}

// The selected colours lie close to four parts row grey and one part highlight. For green in row 3
// that is 230 * 0.8 + 120 * 0.2 = 208, yet 207 is expected: the sum falls just short in single
// precision and the fraction is cut off. Rounding the result, or computing in double, would break
// these numbers.
TEST(zemAuditLogCellRenderer, RowColours_StripesAndTheHighlightBlendInSinglePrecision)
{
    const wxColour highlight(0, 120, 215);
    struct Case
    {
        int row;
        bool selected;
        wxColour rowColour, text, line;
    } cases[] = {
        {3, true, wxColour(183, 207, 226), wxColour(0, 24, 43), wxColour(119, 143, 163)},
        {2, true, wxColour(195, 219, 238), wxColour(0, 24, 43), wxColour(119, 143, 163)},
        {3, false, wxColour(230, 230, 230), *wxBLACK, wxColour(150, 150, 150)},
        {0, false, wxColour(245, 245, 245), *wxBLACK, wxColour(150, 150, 150)},
    };
    for (const Case& c : cases)
    {
        wxColour rowColour, text, line;
        zemAuditLogCellRenderer::RowColours(c.row, c.selected, highlight, rowColour, text, line);
        EXPECT_EQ(c.rowColour, rowColour) << c.row << c.selected;
        EXPECT_EQ(c.text, text) << c.row << c.selected;
        EXPECT_EQ(c.line, line) << c.row << c.selected;
    }
}

TEST(zemAuditLogCellRenderer, CellTexts_DetailsOfAnExpandedRow)
{
    zemAuditTestUnit u;
    std::vector<uint8_t> attached;
    // An attached value takes eight bytes: the id, a second 16-bit field and the 32-bit value. A
    // change record's payload has the same start but two values, old before new.
    Add16(attached, 120);
    Add16(attached, 0);
    Add32(attached, 0x40400000); // 3.0f
    std::vector<uint8_t> change;
    Add16(change, 120);
    Add16(change, 0);
    Add32(change, 0x3FC00000); // 1.5f
    Add32(change, 0x40200000); // 2.5f
    const std::vector<uint8_t> text = Record(5, 0, TextPayload(u"Ann", u"a < b"));
    const std::vector<uint8_t> value = Record(4, 1, change);
    // The fourth argument is the number of attached values and has to agree with the bytes that
    // follow it.
    const std::vector<uint8_t> general = Record(1, 1, {}, 1, attached);
    std::vector<uint8_t> log = text;
    log.insert(log.end(), value.begin(), value.end());
    log.insert(log.end(), general.begin(), general.end());
    const zemAuditLogRecords records = u.Decode(log);
    ASSERT_EQ(3u, records.size());

    // The collapsed text leaves its bold tag open; the expanded one has to close it before the
    // detail paragraph starts.
    EXPECT_EQ("<b>a &lt b", zemAuditLogCellRenderer::TextCellText(*records[0], false));
    EXPECT_EQ("<b>a &lt b</b><p align=\"left\">a &lt b<br>Ann</p>",
              zemAuditLogCellRenderer::TextCellText(*records[0], true));
    const wxString time = zemFormatDateTime(records[0]->time, 0);
    EXPECT_EQ(time + " ", zemAuditLogCellRenderer::TimeCellText(*records[0], false, 0));
    EXPECT_EQ(time + "<p align=\"right\"><b>Change:&nbsp;<br>User:</p> ",
              zemAuditLogCellRenderer::TimeCellText(*records[0], true, 0));

    const wxString changed = zemAuditLogCellRenderer::TextCellText(*records[1], true);
    EXPECT_TRUE(changed.StartsWith("<b>Value Changed: Flow</b><p align=\"left\">Modbus<br>Flow<br>")) << changed;
    EXPECT_TRUE(changed.Contains("1.5")) << changed;
    EXPECT_TRUE(changed.Contains("2.5")) << changed;
    EXPECT_TRUE(zemAuditLogCellRenderer::TimeCellText(*records[1], true, 0).Contains("ID Changed:&nbsp;<br>From:"));

    const wxString values = zemAuditLogCellRenderer::TextCellText(*records[2], true);
    EXPECT_TRUE(values.StartsWith("<b>General: Powerup</b><p align=\"left\"></p><table cellpadding=\"1\">"
                                  "<tr><td align = \"right\"><b>Flow:&nbsp;&nbsp;</b></td><td>"))
        << values;
    EXPECT_TRUE(values.EndsWith("</td></tr></table>")) << values;
}

// A record can attach a million values; its table lists the first ones and
// counts the rest in one row.
TEST(zemAuditLogCellRenderer, CellTexts_AnExpandedRowListsAtMostItsShareOfValues)
{
    zemAuditTestUnit u;
    const size_t listed = zemAuditLogCellRenderer::MAX_VALUE_ROWS;
    // The three counts sit at the limit, one past it and far past it. At the limit there must be
    // no closing count row, not even one saying 0; one past it the row says 1.
    for (const size_t count : {listed, listed + 1, 3 * listed + 7})
    {
        std::vector<uint8_t> attached;
        for (size_t i = 0; i < count; ++i)
        {
            Add16(attached, 120);
            Add16(attached, 0);
            Add32(attached, 0x40400000); // 3.0f
        }
        const zemAuditLogRecords records = u.Decode(Record(1, 1, {}, uint32_t(count), attached));
        ASSERT_EQ(1u, records.size());
        ASSERT_EQ(count, records[0]->values.size());
        const wxString text = zemAuditLogCellRenderer::TextCellText(*records[0], true);
        size_t listedRows = 0;
        // Counts the label cells of the value rows. The closing count row has an empty first cell,
        // so it is not counted here.
        for (size_t at = text.find("<td align = \"right\"><b>Flow:"); at != wxString::npos;
             at = text.find("<td align = \"right\"><b>Flow:", at + 1))
            ++listedRows;
        EXPECT_EQ(std::min(count, listed), listedRows) << count;
        const wxString rest = wxString::Format("<tr><td></td><td>Values not shown: %u</td></tr></table>",
                                               unsigned(count - std::min(count, listed)));
        EXPECT_EQ(count > listed, text.EndsWith(rest)) << count;
        EXPECT_TRUE(text.EndsWith("</td></tr></table>")) << count;
    }
}

TEST(zemAuditHtmlHelper, OpensNoFileOrUrl)
{
    // Regression: the record's HTML could name an image path that the layout then read.
    zemAuditHtmlHelper html;
    // The redirect pointer is null, so the answer has to come without writing a replacement URL
    // through it.
    for (wxHtmlURLType type : {wxHTML_URL_PAGE, wxHTML_URL_IMAGE, wxHTML_URL_OTHER})
        EXPECT_EQ(wxHTML_BLOCK, html.OnHTMLOpeningURL(type, "file:///etc/passwd", nullptr));
}
