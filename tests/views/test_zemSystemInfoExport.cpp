/*
 * Checks the text export of a system information block, from single items up to the saved file.
 * The tests build records with zemSimSystemInfoBuilder, parse its bytes into a zemSystemInfoBlock
 * and compare the written text character by character, including padding, tabs and CRLF line ends.
 * The item and nesting tests call the tree writer directly, while the others go through the
 * function that puts the header lines in front. The save test takes that same text as the expected
 * file content.
 */
#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "common/plugin/zemSystemInfoBlock.h"
#include "views/zemSystemInfoExport.h"
#include "zemSimSystemInfoBuilder.h"
#include "zemTestSupport.h"

namespace
{
// Fills the vector from its end, lowest byte first. For 258 in 2 bytes, i = 0 puts 0x02 in out[1]
// and i = 1 puts 0x01 in out[0], which gives 01 02.
std::vector<uint8_t> BigEndian(uint64_t value, size_t bytes)
{
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[bytes - 1 - i] = uint8_t(value >> (8 * i));
    return out;
}

zemSystemInfoBlock Parse(const zemSimSystemInfoBuilder& records)
{
    zemSystemInfoBlock block;
    block.Parse(records.Bytes().data(), records.Bytes().size());
    return block;
}
} // namespace

// The decimal field of an integer is right-aligned to two characters per byte of its type: 7 in
// one byte becomes " 7", and 70000 in four bytes is padded to eight characters. A type number that
// is not known still gives a line, with a fixed text as its value.
TEST(zemSystemInfoExport, Items_ShowEachTypeInItsOwnFormat)
{
    struct Case
    {
        const char* name;
        uint16_t type;
        std::vector<uint8_t> value;
        const char* shown; // after " = "
    } const cases[] = {
        {"u8", 2, {7}, " 7 (0x07)"},
        {"u16", 3, BigEndian(258, 2), " 258 (0x0102)"},
        {"u32", 4, BigEndian(70000, 4), "   70000 (0x00011170)"},
        {"u64", 5, BigEndian(5000000000ull, 8), "      5000000000 (0x000000012A05F200)"},
        // Signed values widen with their sign before the hexadecimal field.
        {"s8", 6, {0xFF}, "-1 (0xFFFFFFFF)"},
        {"s16", 7, BigEndian(0xFFFE, 2), "  -2 (0xFFFFFFFE)"},
        {"s32", 8, BigEndian(0xFFFFFFFD, 4), "      -3 (0xFFFFFFFD)"},
        {"s64", 9, BigEndian(uint64_t(-5000000000ll), 8), "     -5000000000 (0xFFFFFFFED5FA0E00)"},
        {"f32", 10, BigEndian(0x3FC00000, 4), "1.500000"},             // 1.5f
        {"f64", 11, BigEndian(0xBFD0000000000000ull, 8), "-0.250000"}, // -0.25
        {"raw", 12, {1, 2, 3, 0xAB, 5, 6, 7, 8}, "01-02-03-AB-05-06-07-08"},
        {"odd", 99, {1, 2, 3, 4}, "(invalid item)"},
    };
    // One loop feeds both the records and the expected text, so items must be written in the order
    // they were added.
    zemSimSystemInfoBuilder records;
    std::string expected = "{\r\n";
    for (const Case& c : cases)
    {
        records.Add(c.name, c.type, c.value);
        expected += std::string("\t") + c.name + " = " + c.shown + "\r\n";
    }
    expected += "}\r\n";
    std::string out;
    WriteSystemInfoItems(out, Parse(records), 0);
    EXPECT_EQ(expected, out);
}

TEST(zemSystemInfoExport, NestedBlocks_StandAtTheIndentOfTheirParentsItems)
{
    const uint8_t id[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3};
    zemSimSystemInfoBuilder inner, records;
    inner.Raw8("id", id);
    // The inner block is an item of the outer one. Its braces take one tab, like "first" and
    // "board", and its own items take two.
    records.U32("first", 1).Block("board", inner);
    std::string out;
    WriteSystemInfoItems(out, Parse(records), 0);
    EXPECT_EQ("{\r\n"
              "\tfirst =        1 (0x00000001)\r\n"
              "\tboard = \r\n"
              "\t{\r\n"
              "\t\tid = DE-AD-BE-EF-00-01-02-03\r\n"
              "\t}\r\n"
              "}\r\n",
              out);
}

TEST(zemSystemInfoExport, Text_HeaderLinesThenTheTreeInTheSingleByteCodePage)
{
    zemSimSystemInfoBuilder records;
    // 200 needs three digits where a one-byte value is padded to two, so the field grows and
    // nothing is cut.
    records.Add("Cal", 2, {200});
    // The u-umlaut goes in as the two UTF-8 bytes C3 BC and must come out as the single byte FC.
    const zemUnitHeader header{"flow computer", "0.9.0.0", wxString::FromUTF8("Z\xC3\xBCrich 2"),
                               "1 Stream Gas Ultrasonic", "0012-3456"};
    EXPECT_EQ("type = flow computer\r\n"
              "version = 0.9.0.0\r\n"
              "name = Z\xFCrich 2\r\n"
              "machinetype = 1 Stream Gas Ultrasonic\r\n"
              "serialnumber = 0012-3456\r\n"
              "system_info = \r\n"
              "{\r\n"
              "\tcal = 200 (0xC8)\r\n" // names are kept in lower case
              "}\r\n",
              zemSystemInfoText(header, Parse(records)));
}

TEST(zemSystemInfoExport, Save_ReplacesTheFileOnlyWhenTheWholeTextIsWritten)
{
    zemTempDir dir;
    zemSimSystemInfoBuilder records;
    records.U32("a", 5);
    const zemSystemInfoBlock info = Parse(records);
    const zemUnitHeader header{"t", "v", "n", "m", "s"};
    const std::string text = zemSystemInfoText(header, info);

    // Old content makes the byte comparison below show that the file was replaced and not appended
    // to.
    zemWriteBytes(dir.File("info.txt"), {'o', 'l', 'd'});
    ASSERT_TRUE(zemSaveSystemInfo(dir.File("info.txt"), header, info));
    EXPECT_EQ(std::vector<unsigned char>(text.begin(), text.end()), zemReadBytes(dir.File("info.txt")));

    // A target that cannot take the file: nothing is left behind, nothing replaced.
    wxLogNull quiet;
    // A directory that already has the target's name cannot be replaced by a file. It must survive
    // the attempt.
    ASSERT_TRUE(wxFileName::Mkdir(dir.File("taken")));
    EXPECT_FALSE(zemSaveSystemInfo(dir.File("taken"), header, info));
    EXPECT_TRUE(wxFileName::DirExists(dir.File("taken")));
    EXPECT_FALSE(zemSaveSystemInfo(dir.Path() + "/missing/info.txt", header, info));
    wxArrayString left;
    // Hidden files are included so that a leftover temporary file would be counted too. Without
    // wxDIR_DIRS the search stays in the top directory.
    wxDir::GetAllFiles(dir.Path(), &left, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(1u, left.size()) << "only info.txt";
}
