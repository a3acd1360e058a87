/*
 * Checks the edit model behind a raw cell, whose bytes are a four-byte used length followed by
 * data. The model turns the data into a fixed-width hex and text view, and typing, caret moves and
 * clicks are all given as character positions in that view. Edits change the model's data and used
 * length, and WriteTo puts both into a cell buffer. The cases concentrate on the borders: line
 * ends, a short last line, the last byte, and cells too small for data.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "views/zemRAWCellDialog.h"

namespace
{
// A cell of the column size: the used length, then data bytes 0, 1, 2 ...
std::vector<uint8_t> Cell(uint32_t size, uint32_t used)
{
    // A size below 4 leaves out the length and gives plain zero bytes. From 256 data bytes on, the
    // pattern starts again at 0.
    std::vector<uint8_t> cell(size, 0);
    if (size >= 4)
        std::memcpy(cell.data(), &used, 4);
    for (uint32_t i = 4; i < size; ++i)
        cell[i] = uint8_t(i - 4);
    return cell;
}

int At(int line, int column)
{
    // A line has 75 characters: the offset in columns 0 to 7, a tab, sixteen groups of two digits
    // and a tab from column 9, a tab at 57, the text in 58 to 73 and the line feed at 74. Byte n
    // of a line thus has its digits at 9 + 3n and 10 + 3n and its character at 58 + n.
    return line * zemRAWCellEdit::kLineLength + column;
}
} // namespace

TEST(zemRAWCellEdit, HexViewHasSixteenBytesALineAndAShortLastLine)
{
    std::vector<uint8_t> cell = Cell(24, 3);
    cell[4 + 17] = 'Q';
    zemRAWCellEdit edit(cell.data(), 24);
    EXPECT_EQ(20u, edit.GetMaxSize());
    EXPECT_EQ(3u, edit.GetUsedSize());
    const wxString text = edit.HexText();
    const wxString first =
        "00000000\t00\t01\t02\t03\t04\t05\t06\t07\t08\t09\t0A\t0B\t0C\t0D\t0E\t0F\t\t................\n";
    ASSERT_EQ(size_t(zemRAWCellEdit::kLineLength), first.length());
    EXPECT_EQ(first, text.Left(75));
    // Bytes 16 to 19 fill four groups and twelve blank ones keep the text column in place. The
    // text itself is not padded, so this line is shorter than 75.
    wxString expected = "00000010\t10\t51\t12\t13\t";
    for (int k = 0; k < 12; ++k)
        expected << "  \t";
    expected << "\t.Q..\n";
    EXPECT_EQ(expected, text.Mid(75));
}

TEST(zemRAWCellEdit, TypingEditsBytesMovesTheCaretAndGrowsTheUsedSize)
{
    std::vector<uint8_t> cell = Cell(36, 3); // 32 data bytes: two full lines
    zemRAWCellEdit edit(cell.data(), 36);
    // Byte 0 starts as 00: the first digit sets its high half to A, the second its low half to 5.
    // The caret then skips the tab at column 11.
    int caret = edit.TypeHexDigit(At(0, 9), 0xA);
    EXPECT_EQ(At(0, 10), caret);
    caret = edit.TypeHexDigit(caret, 5);
    EXPECT_EQ(0xA5, edit.GetByte(0));
    EXPECT_EQ(At(0, 12), caret) << "on to the first digit of byte 1";
    EXPECT_EQ(wxUniChar('.'), edit.HexText()[58]);
    EXPECT_EQ(3u, edit.GetUsedSize());

    // The second digit of byte 15 goes on to the next line.
    EXPECT_EQ(At(1, 9), edit.TypeHexDigit(At(0, 55), 1));
    // A character at byte 17 of a cell using 3 bytes makes it use 18.
    EXPECT_EQ(At(1, 60), edit.TypeChar(At(1, 59), 'z'));
    EXPECT_EQ(uint8_t('z'), edit.GetByte(17));
    EXPECT_EQ(18u, edit.GetUsedSize());
    EXPECT_EQ(At(1, 73), edit.TypeChar(At(1, 73), 'y')) << "the last byte keeps the caret";

    // Set on the last character of a text line: that byte + 1.
    edit.SetUsedFromCaret(At(0, 73));
    EXPECT_EQ(16u, edit.GetUsedSize());
    // Column 55 is the second digit of byte 15 of its line, here byte 31 of the cell, so the used
    // size becomes 32.
    edit.SetUsedFromCaret(At(1, 55));
    EXPECT_EQ(32u, edit.GetUsedSize());
    edit.Reset();
    EXPECT_EQ(0u, edit.GetUsedSize());
    EXPECT_EQ(std::vector<uint8_t>(36, 0), edit.GetCopy());
}

TEST(zemRAWCellEdit, CaretMovesStayOnBytesTheCellHolds)
{
    std::vector<uint8_t> cell = Cell(24, 0); // bytes 0 to 19
    zemRAWCellEdit edit(cell.data(), 24);
    struct Case
    {
        const char* move;
        int from, to;
    } cases[] = {
        {"right", At(0, 3), At(0, 9)},   {"right", At(0, 9), At(0, 12)},  {"right", At(0, 10), At(0, 12)},
        {"right", At(0, 54), At(1, 9)},  {"right", At(0, 73), At(1, 58)}, {"right", At(1, 18), At(1, 18)},
        {"right", At(1, 61), At(1, 61)}, {"digit", At(1, 18), At(1, 19)}, {"digit", At(1, 19), At(1, 19)},
        {"left", At(1, 9), At(0, 54)},   {"left", At(1, 58), At(0, 73)},  {"left", At(0, 12), At(0, 9)},
        {"left", At(0, 9), At(0, 9)},    {"left", At(0, 13), At(0, 12)},  {"up", At(1, 12), At(0, 12)},
        {"up", At(0, 12), At(0, 12)},    {"down", At(0, 12), At(1, 12)},  {"down", At(0, 21), At(0, 21)},
        {"down", At(0, 60), At(1, 60)},
    };
    for (const Case& c : cases)
    {
        int to = -1;
        if (std::string(c.move) == "right")
            to = edit.MoveRight(c.from, false);
        else if (std::string(c.move) == "digit")
            to = edit.MoveRight(c.from, true);
        else if (std::string(c.move) == "left")
            to = edit.MoveLeft(c.from);
        else if (std::string(c.move) == "up")
            to = edit.MoveUp(c.from);
        else
            to = edit.MoveDown(c.from);
        EXPECT_EQ(c.to, to) << c.move << " from line " << c.from / 75 << " column " << c.from % 75;
    }
    // Clicks: offset -> first digit, a tab -> the next byte, the gap -> the text.
    EXPECT_EQ(At(0, 9), edit.ClickAt(At(0, 2)));
    EXPECT_EQ(At(0, 12), edit.ClickAt(At(0, 11)));
    EXPECT_EQ(At(0, 58), edit.ClickAt(At(0, 57)));
    EXPECT_EQ(-1, edit.ClickAt(At(1, 21))) << "byte 20 is beyond the cell";
    EXPECT_EQ(-1, edit.ClickAt(At(1, 20))) << "the tab after the last byte";
}

TEST(zemRAWCellEdit, ImportCutsToTheCellAndExportNeverReadsPastIt)
{
    std::vector<uint8_t> cell = Cell(12, 0); // 8 data bytes
    zemRAWCellEdit edit(cell.data(), 12);
    // Import returns true when the data had to be cut: 8 bytes fit, 9 do not.
    EXPECT_FALSE(edit.Import(std::vector<uint8_t>(8, 0x11))) << "exactly the maximum";
    EXPECT_EQ(8u, edit.GetUsedSize());
    EXPECT_FALSE(edit.Import({1, 2, 3}));
    EXPECT_EQ(3u, edit.GetUsedSize());
    EXPECT_EQ(0x11, edit.GetByte(3)) << "bytes after the file keep their values";
    EXPECT_TRUE(edit.Import(std::vector<uint8_t>(9, 0x22)));
    EXPECT_EQ(8u, edit.GetUsedSize());
    EXPECT_EQ(std::vector<uint8_t>(8, 0x22), edit.ExportBytes());

    // A used length from the unit above the maximum is shown as it is, but
    // exports only the cell's bytes.
    std::vector<uint8_t> wild = Cell(12, 5000);
    zemRAWCellEdit big(wild.data(), 12);
    EXPECT_EQ(5000u, big.GetUsedSize());
    EXPECT_EQ(8u, big.ExportBytes().size());

    // The filler 0xEE would show up in any of the 12 bytes that WriteTo left out.
    std::vector<uint8_t> out(12, 0xEE);
    edit.WriteTo(out.data());
    uint32_t used = 0;
    std::memcpy(&used, out.data(), 4);
    EXPECT_EQ(8u, used);
    EXPECT_EQ(std::vector<uint8_t>(8, 0x22), std::vector<uint8_t>(out.begin() + 4, out.end()));
}

TEST(zemRAWCellEdit, CellsWithoutRoomForDataHaveAMaximumOfZero)
{
    // Size 4: only the used length; OK writes it back.
    std::vector<uint8_t> four = Cell(4, 7);
    zemRAWCellEdit edit(four.data(), 4);
    EXPECT_EQ(0u, edit.GetMaxSize());
    EXPECT_EQ("", edit.HexText());
    EXPECT_EQ(0, edit.TypeHexDigit(0, 1));
    EXPECT_TRUE(edit.ExportBytes().empty());
    edit.WriteTo(four.data());
    EXPECT_EQ(Cell(4, 7), four);

    // Narrower than the used length: nothing is read or written past its 2 bytes.
    std::unique_ptr<uint8_t[]> two(new uint8_t[2]{9, 8});
    zemRAWCellEdit narrow(two.get(), 2);
    EXPECT_EQ(0u, narrow.GetMaxSize());
    EXPECT_EQ(0u, narrow.GetUsedSize());
    narrow.WriteTo(two.get());
    EXPECT_EQ(9, two[0]);
    EXPECT_EQ(8, two[1]);
}
