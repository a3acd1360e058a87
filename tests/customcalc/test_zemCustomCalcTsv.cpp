#include <filesystem>

#include <gtest/gtest.h>

#include "common/files/zemTextCodec.h"
#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "zemClipboardFixture.h"
#include "zemTestSupport.h"

namespace
{
// UTF-16LE bytes of an ASCII text, made without the codec under test.
std::vector<unsigned char> Le(const std::string& ascii)
{
    std::vector<unsigned char> out;
    for (char c : ascii)
    {
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(0);
    }
    return out;
}

class Tsv : public zemClipboardFixture
{
protected:
    zemTempDir dir;
};
} // namespace

TEST_F(Tsv, ExportWritesUtf16LeLinesWithoutBom)
{
    Put("A1", "=A1");
    Put("B3", "x");
    Put("D9", ""); // no text: does not widen the page
    const wxString path = dir.File("page.tsv");
    ASSERT_TRUE(clipboard.ExportTsv(path, zemCustomCalcTsv::GetTsvText(sheet)));
    EXPECT_EQ(zemReadBytes(path), Le("=A1\t\r\n\t\r\n\tx\r\n"));

    sheet.Clear();
    ASSERT_TRUE(clipboard.ExportTsv(path, zemCustomCalcTsv::GetTsvText(sheet)));
    EXPECT_TRUE(zemReadBytes(path).empty());

    EXPECT_FALSE(clipboard.ExportTsv(dir.Path() + "/missing/page.tsv", "x"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Unable to create file!");
}

TEST_F(Tsv, SelectionAndCleanedTexts)
{
    Put("A1", "a\r\nb\tc");
    Put("C1", "far");
    EXPECT_EQ(zemCustomCalcTsv::CleanTsvText("a\r\nb\tc"), "a b c");
    // One whole row of a 26-column grid: 26 fields.
    const wxString row = zemCustomCalcTsv::GetTsvText(sheet, {{0, 0, 0, 25}});
    EXPECT_EQ(row, "a b c\t\tfar" + wxString(23, '\t') + "\r\n");
    // Two blocks: the rectangle around both, the gap between them empty.
    EXPECT_EQ(zemCustomCalcTsv::GetTsvText(sheet, {{0, 0, 0, 0}, {1, 2, 0, 2}}), "a b c\t\tfar\r\n\t\t\r\n");
    EXPECT_EQ(zemCustomCalcTsv::GetTsvText(sheet, {}), "");
}

TEST(TsvField, ReadsFieldByField)
{
    struct Step
    {
        const char* field;
        int row;
        int column;
        bool atEnd;
    };
    struct Case
    {
        const char* text;
        std::vector<Step> steps;
    } cases[] = {
        {"1\t2\r\n3", {{"1", 0, 1, false}, {"2", 1, 0, false}, {"3", 1, 0, true}}},
        {"a\rb", {{"a", 0, 0, false}, {"b", 0, 0, true}}},
        {"a\t", {{"a", 0, 1, true}}},
        {"", {{"", 0, 0, true}}},
        {"x\n", {{"x", 1, 0, true}}},
    };
    for (const Case& c : cases)
    {
        size_t position = 0;
        int row = 0, column = 0;
        for (const Step& s : c.steps)
        {
            bool atEnd = !s.atEnd;
            EXPECT_EQ(zemCustomCalcTsv::ReadTsvField(c.text, position, row, column, atEnd), s.field) << c.text;
            EXPECT_EQ(row, s.row) << c.text << " " << s.field;
            EXPECT_EQ(column, s.column) << c.text << " " << s.field;
            EXPECT_EQ(atEnd, s.atEnd) << c.text << " " << s.field;
        }
    }
}

TEST_F(Tsv, ImportWritesAtTheCursorAsOnePaste)
{
    Put("D6", "old")->formatFlags = 0x4F;
    const wxString path = dir.File("in.tsv");
    std::vector<unsigned char> bytes = Le("A\tB\nC");
    bytes.push_back('!'); // a trailing odd byte carries nothing
    zemWriteBytes(path, bytes);
    ASSERT_TRUE(clipboard.ImportTsv(path, 4, 3)); // D5
    EXPECT_EQ(Text("D5"), "A");
    EXPECT_EQ(Text("E5"), "B");
    EXPECT_EQ(Text("D6"), "C");
    EXPECT_EQ(Get("D6")->formatFlags, 0x4F);
    ASSERT_EQ(sheet.GetUndoEntries().size(), 1u);
    EXPECT_EQ(sheet.GetUndoEntries()[0].kind, uint32_t(zemCustomCalcUndoEntry::KIND_FILL_OR_PASTE));
    EXPECT_EQ(sheet.GetUndoEntries()[0].after.size(), 3u);
}

TEST_F(Tsv, ImportEdgeFiles)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        wxString cursorText;
        size_t written;
    } cases[] = {
        {{0xFF, 0xFE, 'x', 0}, "x", 1}, // the mark is no text of the first field
        {{}, "", 1},                    // one field is always read
        {Le("a\rb\n"), "b", 1},         // a lone CR: the cell ends with the second
    };
    const wxString path = dir.File("edge.tsv");
    for (const Case& c : cases)
    {
        sheet.Clear();
        Put("B2", "before");
        zemWriteBytes(path, c.bytes);
        ASSERT_TRUE(clipboard.ImportTsv(path, 1, 1));
        EXPECT_EQ(Text("B2"), c.cursorText);
        ASSERT_EQ(sheet.GetUndoEntries().size(), 1u);
        EXPECT_EQ(sheet.GetUndoEntries()[0].after.size(), c.written);
    }
    // More than one chunk of 512 units, with a character outside the BMP
    // across the chunk boundary.
    wxString big(wxString('y', 511));
    big += wxString::FromUTF8("\xF0\x9F\x98\x80");
    std::vector<unsigned char> bytes = Le(std::string(511, 'y'));
    bytes.insert(bytes.end(), {0x3D, 0xD8, 0x00, 0xDE});
    zemWriteBytes(path, bytes);
    ASSERT_TRUE(clipboard.ImportTsv(path, 0, 0));
    EXPECT_EQ(Text("A1"), big);

    EXPECT_FALSE(clipboard.ImportTsv(dir.File("none.tsv"), 0, 0));
    EXPECT_EQ(messages.back(), "Unable to open file!");
    // Regression: an 8-bit or UTF-8 file became one cell of CJK glyphs.
    sheet.Clear();
    zemWriteBytes(path, {0xEF, 0xBB, 0xBF, 'E', '1', '\t', 0xC2, 0xB0, 'F', '\n', '2'});
    ASSERT_TRUE(clipboard.ImportTsv(path, 0, 0));
    EXPECT_EQ(Text("A1"), "E1");
    EXPECT_EQ(Text("B1"), wxString::FromUTF8("\xC2\xB0"
                                             "F"));
    EXPECT_EQ(Text("A2"), "2");
    zemWriteBytes(path, {'a', '\t', 'b', '\r', '\n'});
    ASSERT_TRUE(clipboard.ImportTsv(path, 0, 0));
    EXPECT_EQ(Text("B1"), "b");
    // Neither UTF-16 nor UTF-8 (a Windows-1252 degree sign): refused, nothing changes.
    zemWriteBytes(path, {'x', '\t', 0xB0, 'F'});
    const size_t before = sheet.GetUndoEntries().size();
    EXPECT_FALSE(clipboard.ImportTsv(path, 0, 0));
    EXPECT_EQ(messages.back(), "The file is neither UTF-16 nor UTF-8 text: nothing was imported.");
    EXPECT_EQ(sheet.GetUndoEntries().size(), before);
    EXPECT_EQ(Text("A1"), "a");
    // Past the last row: refused before anything changes.
    zemWriteBytes(path, Le("1\n2"));
    const size_t entries = sheet.GetUndoEntries().size();
    EXPECT_FALSE(clipboard.ImportTsv(path, 999, 0));
    EXPECT_EQ(sheet.GetUndoEntries().size(), entries);
    EXPECT_EQ(sheet.GetCell(999, 0), nullptr);
}

// Export read back by import lands the same texts at the cursor.
TEST_F(Tsv, ExportReadBackByImport)
{
    Put("A1", "=B2+1");
    Put("B2", "2");
    Put("C1", wxString::FromUTF8("t\xC3\xA9xt"));
    const wxString path = dir.File("round.tsv");
    ASSERT_TRUE(clipboard.ExportTsv(path, zemCustomCalcTsv::GetTsvText(sheet)));
    ASSERT_TRUE(clipboard.ImportTsv(path, 10, 5)); // F11
    EXPECT_EQ(Text("F11"), "=B2+1");
    EXPECT_EQ(Text("G12"), "2");
    EXPECT_EQ(Text("H11"), wxString::FromUTF8("t\xC3\xA9xt"));
    EXPECT_EQ(Text("G11"), "");
}

TEST_F(Tsv, ExportAsksWholePageOrSelection)
{
    struct Case
    {
        int answer;
        bool chosen;
        bool whole;
        const char* title;
    } cases[] = {{wxYES, true, true, "Export Entire Page"},
                 {wxNO, true, false, "Export Current Selection"},
                 {wxCANCEL, false, false, ""}};
    for (const Case& c : cases)
    {
        answer = c.answer;
        bool whole = !c.whole;
        wxString title;
        EXPECT_EQ(zemCustomCalcClipboard::AskExportScope(whole, title), c.chosen);
        EXPECT_EQ(title, c.title);
        if (c.chosen)
        {
            EXPECT_EQ(whole, c.whole);
        }
    }
    EXPECT_EQ(messages.back(), "Export Entire Page as Tab seperated file?\n(No = Export current selection).");
}

// Files beyond what the sheet takes: the size is looked at before anything
// is read, a field past the sheet refuses the whole file, and a field longer
// than a cell keeps is cut with a word. What is refused changes nothing.
TEST_F(Tsv, ImportBoundedBySheetAndCellText)
{
    const size_t cellUnits = zemCustomCalcTsv::MAX_CELL_TEXT_UNITS;
    ASSERT_EQ(32766u, cellUnits) << "what a stored sheet keeps of a text";
    std::string wide(1005 * 2, '\t');
    for (size_t i = 0; i < wide.size(); i += 2)
        wide[i] = '1';
    wide.back() = '\n';
    std::string wideFile;
    for (int row = 0; row < 1100; ++row)
        wideFile += wide;
    std::vector<unsigned char> astral = Le(std::string(cellUnits - 1, 'a'));
    astral.insert(astral.end(), {0x3D, 0xD8, 0x00, 0xDE}); // would need units 32766 and 32767
    const wxString cut = "A cell keeps at most 32766 characters: the rest of a longer text was cut off.";
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        size_t sparseSize; // a file of this many zero bytes instead
        bool imported;
        wxString message;
        wxString a1;
    } cases[] = {
        {"1100 rows of 1005 columns", Le(wideFile), 0, false, zemCustomCalcClipboard::TooFarMessage(), "keep"},
        {"larger than the import takes",
         {},
         zemCustomCalcTsv::MAX_IMPORT_BYTES + 2,
         false,
         zemCustomCalcClipboard::TooLargeMessage(),
         "keep"},
        {"one cell of 200,000 characters", Le("x\t" + std::string(200000, 'b') + "\n"), 0, true, cut, "x"},
        {"a character outside the BMP at the cut", astral, 0, true, cut, wxString('a', cellUnits - 1)},
        {"at most what fits", Le("y\t" + std::string(cellUnits, 'c')), 0, true, "", "y"},
    };
    const wxString path = dir.File("bounded.tsv");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sheet.Clear();
        messages.clear();
        Put("A1", "keep");
        Put("C3", "=A1");
        if (c.sparseSize)
        {
            zemWriteBytes(path, {});
            std::filesystem::resize_file(path.utf8_string(), c.sparseSize);
        }
        else
            zemWriteBytes(path, c.bytes);
        EXPECT_EQ(c.imported, clipboard.ImportTsv(path, 0, 0));
        if (c.message.empty())
            EXPECT_TRUE(messages.empty());
        else
        {
            ASSERT_EQ(1u, messages.size());
            EXPECT_EQ(c.message, messages[0]);
        }
        EXPECT_EQ(c.a1, Text("A1"));
        EXPECT_EQ("=A1", Text("C3"));
        if (!c.imported)
        {
            EXPECT_TRUE(sheet.GetUndoEntries().empty());
            EXPECT_EQ(2u, sheet.GetUsedCount());
            continue;
        }
        ASSERT_EQ(1u, sheet.GetUndoEntries().size());
        const zemCustomCalcCell* b1 = Get("B1");
        if (b1)
        {
            EXPECT_LE(zemUtf16Length(b1->text), cellUnits);
        }
    }
    EXPECT_EQ(cellUnits, size_t(zemUtf16Length(Text("B1"))));

    // Regression: a file whose size says nothing (a device, a file that
    // grows) was read to its end after the size check.
    sheet.Clear();
    messages.clear();
    Put("A1", "keep");
    EXPECT_FALSE(clipboard.ImportTsv("/dev/zero", 0, 0));
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(zemCustomCalcClipboard::TooLargeMessage(), messages[0]);
    EXPECT_EQ("keep", Text("A1"));
}
