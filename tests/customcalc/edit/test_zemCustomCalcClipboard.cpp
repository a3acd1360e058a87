/*
 * Checks copying, cutting, pasting and clearing cells, from the bytes of the clipboard buffer up
 * to undo and redo of whole commands. A test places cells and blocks, copies a selection into the
 * copy list, and either serialises that list and parses it back or pastes it elsewhere and looks
 * at the sheet, the messages and the undo entries. MemoryClipboard takes the place of the system
 * clipboard where the choice between formats matters. Moves need a fixed order: copy, clear, then
 * paste, since the clear empties the cells that the copy list was made from.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <string>

#include "common/zemClipboardPort.h"
#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/formula/zemCustomCalcRecheck.h"
#include "customcalc/zemCustomCalcClipboardBuffer.h"
#include "zemClipboardFixture.h"
#include "zemSheetEditFixture.h"

namespace
{
void U16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t(v >> 8));
}
void U32(std::vector<uint8_t>& b, uint32_t v)
{
    U16(b, uint16_t(v & 0xFFFF));
    U16(b, uint16_t(v >> 16));
}
// Puts the bytes together lowest first, the reverse of U32, so the result does not depend on the
// byte order of the machine. An offset past the end throws from at() and fails the test instead of
// reading beyond the vector.
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}
uint16_t ReadU16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}

// The system clipboard in memory: what a copy put there, and what a paste
// is offered.
class MemoryClipboard : public zemClipboardPort
{
public:
    // A clipboard that does not open refuses before storing, so what an earlier copy left in text,
    // format and bytes stays as it was.
    bool Put(const wxString& t, const wxString& f, const std::vector<uint8_t>& b) override
    {
        if (offer == NOT_OPENED)
            return false;
        text = t;
        format = f;
        bytes = b;
        return true;
    }
    // Notes the format asked for on each call, then fills the one output that fits the offer. For
    // NOT_OPENED, NOTHING and UNREADABLE both outputs stay untouched and the return value alone
    // tells them apart.
    Offer Get(const wxString& f, std::vector<uint8_t>& b, wxString& t) override
    {
        asked.push_back(f);
        if (offer == FORMAT)
            b = bytes;
        else if (offer == TEXT)
            t = text;
        return offer;
    }

    // Set by a test to choose how the clipboard behaves; it steers Put as well as Get.
    Offer offer = FORMAT;
    wxString text, format;
    std::vector<uint8_t> bytes;
    std::vector<wxString> asked;
};

class Clipboard : public zemClipboardFixture
{
protected:
    std::vector<uint8_t> Buffer()
    {
        return zemCustomCalcClipboardBuffer::BuildBuffer(sheet, nullptr, clipboard.CopyList(),
                                                         clipboard.GetCopyOriginColumn(), clipboard.GetCopyOriginRow());
    }
    // The buffer of the copy and what a paste reads back from it.
    struct Copied
    {
        std::vector<uint8_t> bytes;
        std::vector<zemCustomCalcCell> cells;
        std::vector<zemCustomCalcLogBlock> logs;
        std::vector<zemCustomCalcRWBufBlock> rws;
    };
    // False when the buffer does not read back.
    bool ReadBack(Copied& copied)
    {
        copied.bytes = Buffer();
        return zemCustomCalcClipboardBuffer::ParseBuffer(copied.bytes.data(), copied.bytes.size(), copied.cells,
                                                         copied.logs, copied.rws);
    }
    // Moves the cells as the grid's mouse drag does: copied, cleared with the
    // clear chained to the paste at the cursor, which takes the move's offsets.
    void MoveByMouse(const char* from, int row, int column, int rowOffset, int columnOffset)
    {
        // The copy has to come first, because the clear with kind 3 removes both text and format
        // from the source cells.
        clipboard.CopySelection(Select(from), false);
        clipboard.SetNested(true);
        ASSERT_TRUE(clipboard.ClearCells(Select(from), 3, true));
        clipboard.SetNested(false);
        std::vector<zemCustomCalcUndoEntry> history;
        // The position is the index of the entry the clear has just recorded. Marking that entry
        // as chained ties it to the paste that follows, so a single Undo takes back both; without
        // an entry, at() would throw.
        const int position = sheet.GetUndoHistory(history);
        history.at(size_t(position)).chained = true;
        sheet.SetUndoHistory(history, position);
        ASSERT_TRUE(clipboard.PasteCells(row, column, true, true, rowOffset, columnOffset));
    }
};
} // namespace

// The 40 bytes are three 4-byte counts (cells, Log Data blocks, RW-buffer blocks) and one cell of
// 28 bytes with no text. Other size sums in these tests build on the same 12 and 28, adding 2
// bytes for each UTF-16 unit of text.
TEST_F(Clipboard, EmptyCellCopiesToFortyBytes)
{
    zemCustomCalcSelection cursor;
    cursor.cursorRow = 4;
    cursor.cursorColumn = 2;
    clipboard.CopySelection(cursor, false);
    std::vector<uint8_t> expected;
    U32(expected, 1);         // one cell
    U16(expected, 0);         // empty text
    U16(expected, 0);         // its terminator
    U16(expected, 0);         // column, relative
    U16(expected, 0);         // row, relative
    U32(expected, 0);         // kind text
    expected.push_back(0x05); // left, top
    expected.insert(expected.end(), {0, 0, 0, 255, 255, 255});
    expected.push_back(0); // border edges before width
    expected.push_back(1);
    expected.insert(expected.end(), {0, 0, 0});
    U32(expected, 0); // block index
    U32(expected, 0); // no Log Data blocks
    U32(expected, 0); // no RW-buffer blocks
    EXPECT_EQ(Buffer(), expected);
    EXPECT_EQ(clipboard.GetCopyOriginRow(), 4);
    EXPECT_EQ(clipboard.GetCopyOriginColumn(), 2);
}

TEST_F(Clipboard, CopyIsRelativeToItsOrigin)
{
    // C4 is the bottom right cell of B3:C4, so in the copy list it is last and its relative
    // position is row 1, column 1, counted from B3 at row 2, column 1.
    Put("C4", "=B3*2")->formatFlags = 0x4F;
    clipboard.CopySelection(Select("B3:C4"), false);
    EXPECT_EQ(clipboard.GetCopyOriginRow(), 2);
    EXPECT_EQ(clipboard.GetCopyOriginColumn(), 1);
    ASSERT_EQ(clipboard.CopyList().size(), 4u);
    EXPECT_EQ(clipboard.CopyList().front().row, 0);
    EXPECT_EQ(clipboard.CopyList().front().column, 0);
    EXPECT_EQ(clipboard.CopyList().back().row, 1);
    EXPECT_EQ(clipboard.CopyList().back().column, 1);

    // And back: the same cells, formats and texts (one outside the BMP).
    sheet.GetCell(3, 2)->text = wxString::FromUTF8("=B3 \xF0\x9F\x98\x80");
    clipboard.CopySelection(Select("B3:C4"), false);
    Copied copied;
    ASSERT_TRUE(ReadBack(copied));
    const auto& [bytes, cells, logs, rws] = copied;
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[3].text, sheet.GetCell(3, 2)->text);
    EXPECT_EQ(cells[3].formatFlags, 0x4F);
    // Adds up to 136 bytes: 12 for the counts, 112 for four cells and 12 for the one text. That
    // text takes 6 units, 4 for "=B3 " and 2 for the character outside the BMP, so counting
    // characters instead of units would come out 2 bytes short.
    EXPECT_EQ(bytes.size(), 12u + 4 * 28 + 2 * 6); // "=B3 " and a surrogate pair
}

TEST_F(Clipboard, AccessCellsBringTheirBlocksOnce)
{
    PlaceLog("B2", "Log A", 2, {0, 1});      // B2:D4
    PlaceRWBuf("F2", "Buf 1", 1, 2, {0});    // F2:F4
    PlaceRWBuf("H2", "Buf 2", 2, 1, {0, 1}); // H2:I3

    clipboard.CopySelection(Select("C3"), false);
    EXPECT_EQ(clipboard.CopyList().size(), 9u) << "the whole Log Data block";
    std::vector<uint8_t> bytes = Buffer();
    // The Log Data count follows the last cell: 4 bytes of cell count, 9 * 28 = 252 of cells and 2
    // * 33 = 66 of text put it at offset 322.
    const size_t logCountAt = 4 + 9 * 28 + 2 * (9 + 3 + 3 + 6 * 3); // "Time/Date", "id1", "id2", six "---"
    ASSERT_EQ(ReadU32(bytes, 0), 9u);
    EXPECT_EQ(ReadU32(bytes, logCountAt), 1u);

    zemCustomCalcSelection two;
    // F2 and F3 lie in the same block, which still comes over once: 3 cells for F2:F4 and 4 for
    // H2:I3 make the 7 expected below. Block indices in the buffer count within its own list, 0
    // and then 1.
    two.cells = {{1, 5}, {2, 5}, {1, 7}}; // F2, F3 and H2
    clipboard.CopySelection(two, false);
    Copied copied;
    ASSERT_TRUE(ReadBack(copied));
    const auto& [second, cells, logs, rws] = copied;
    ASSERT_EQ(rws.size(), 2u);
    ASSERT_EQ(cells.size(), 3u + 4u);
    EXPECT_EQ(cells.front().blockIndex, 0u);
    EXPECT_EQ(cells.back().blockIndex, 1u);
    EXPECT_EQ(rws[1].name, "Buf 2");
    // Reported size: 4 bytes a block more than written.
    size_t written = 12;
    for (const auto& c : cells)
        written += 28 + 2 * c.text.length();
    // Besides its fixed 26 bytes a block takes 2 bytes for each character of its name and 2 for
    // each column. "Buf 1" with one column comes to 26 + 10 + 2 = 38, "Buf 2" with two to 40.
    for (const auto& b : rws)
        written += 26 + 2 * b.name.length() + 2 * b.columnList.size();
    EXPECT_EQ(second.size(), written + 4 * 2);
}

TEST_F(Clipboard, LogBlockAnchorsRoundTripInTheirOrder)
{
    PlaceLog("D8", "L", 1, {3});       // anchor row 7, column 3
    PlaceRWBuf("H10", "B", 0, 1, {0}); // anchor row 9, column 7
    // Two settings get values of their own, so that the comparison of the whole block further down
    // also covers fields that do not show in the cells.
    sheet.LogBlocks()[0].retrievalMode = 2;
    sheet.LogBlocks()[0].periodOption2 = 9;
    zemCustomCalcSelection s;
    s.cells = {{7, 3}, {9, 7}};
    clipboard.CopySelection(s, false);
    Copied copied;
    ASSERT_TRUE(ReadBack(copied));
    const auto& [bytes, cells, logs, rws] = copied;
    ASSERT_EQ(logs.size(), 1u);
    ASSERT_EQ(rws.size(), 1u);
    EXPECT_EQ(logs[0], sheet.LogBlocks()[0]);
    EXPECT_EQ(rws[0], sheet.RWBufBlocks()[0]);
    // On the wire the Log Data block gives its column first, the RW block its row.
    size_t at = 4;
    // Walks over the cells to reach the block lists, whose place depends on the length of the
    // texts before them.
    for (const auto& c : cells)
        at += 28 + 2 * c.text.length();
    ASSERT_EQ(ReadU32(bytes, at), 1u);
    // A name takes 6 bytes here: a 2-byte length, one character and a 2-byte terminator.
    at += 4 + 6; // the count, then the name "L"
    EXPECT_EQ(ReadU16(bytes, at), 3);
    EXPECT_EQ(ReadU16(bytes, at + 2), 7);
    // The step starts at the anchor, which has been read but not yet passed, so the 30 bytes
    // include its 4. The last 2 are the single id; a block with more ids would need a longer step.
    at += 30 + 2; // the rest of the record with its one id
    ASSERT_EQ(ReadU32(bytes, at), 1u);
    at += 4 + 6 + 2; // the count, the name "B", the buffer number
    EXPECT_EQ(ReadU16(bytes, at), 9);
    EXPECT_EQ(ReadU16(bytes, at + 2), 7);
}

TEST_F(Clipboard, EmulationModeCopiesWhatTheCellShows)
{
    PlaceLog("B2", "Log A", 1, {0}); // B2:C3
    zemCustomCalcLogBlock& b = sheet.LogBlocks()[0];
    b.emulatedLog = 0;
    zemCustomCalcLogBlock::Row row;
    const uint8_t packed[8] = {0, 0, 10, 0, 1, 2, 12, 0}; // (01/02/12) 10:00.00
    std::memcpy(row.dateTime, packed, sizeof packed);
    const double invalid = zemCustomCalcCell::INVALID_VALUE;
    uint64_t bits;
    // The row keeps its values as raw 64-bit patterns, so the double is copied bit for bit. An
    // ordinary conversion would turn the number into an integer and lose the pattern that marks it
    // as invalid.
    std::memcpy(&bits, &invalid, sizeof bits);
    row.values = {bits};
    b.retrieved = {row};
    struct Case
    {
        bool emulation;
        const char* time;
        const char* value;
    } cases[] = {{false, "---", "---"}, {true, "(01/02/12) 10:00.00", "#Invalid"}};
    // The same block is copied twice and the mode is the one thing that changes, so the difference
    // in text comes from the mode alone.
    for (const Case& c : cases)
    {
        sheet.SetEmulationMode(c.emulation);
        clipboard.CopySelection(Select("B3"), false);
        Copied copied;
        ASSERT_TRUE(ReadBack(copied));
        const auto& [bytes, cells, logs, rws] = copied;
        ASSERT_EQ(cells.size(), 4u);
        EXPECT_EQ(cells[0].text, "Time/Date"); // the header keeps its own text
        // The copy list runs row by row: B2, C2, B3, C3. Index 2 is therefore the time in B3 and
        // index 3 the value in C3.
        EXPECT_EQ(cells[2].text, c.time);
        EXPECT_EQ(cells[3].text, c.value);
        EXPECT_EQ(logs[0].emulatedLog, 0xFFFF) << "blocks from the clipboard are not emulated yet";
        EXPECT_TRUE(logs[0].retrieved.empty());
    }
}

// The clipboard is outside input: whatever bytes arrive, nothing past them is
// read, and a buffer shorter than its counts claim changes nothing.
TEST_F(Clipboard, ShortOrLyingBuffersAreRefused)
{
    PlaceLog("B2", "Log A", 1, {0});
    PlaceRWBuf("E2", "Buf", 1, 1, {0, 1});
    zemCustomCalcSelection s;
    s.cells = {{1, 1}, {1, 4}};
    clipboard.CopySelection(s, false);
    const std::vector<uint8_t> bytes = Buffer();
    // Each of the two blocks adds 4 bytes to the buffer's size that carry no data. A buffer that
    // lacks just those bytes is not missing content, so the loop below stops before them.
    const size_t padding = 4 * 2;
    // Starts with one cell in the list, so that the size check after the loop notices a refused
    // buffer that emptied or extended it.
    std::vector<zemCustomCalcCell> cells{zemCustomCalcCell()};
    std::vector<zemCustomCalcLogBlock> logs;
    std::vector<zemCustomCalcRWBufBlock> rws;
    for (size_t length = 0; length < bytes.size() - padding; ++length)
    {
        // A copy of exactly that length, so a sanitizer sees any read past it.
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(length));
        // At length 0 the vector is empty and data() may be null, so this also covers a parse with
        // no bytes to look at.
        EXPECT_FALSE(zemCustomCalcClipboardBuffer::ParseBuffer(part.data(), part.size(), cells, logs, rws)) << length;
    }
    EXPECT_EQ(cells.size(), 1u);
    EXPECT_TRUE(logs.empty());

    struct Lie
    {
        size_t at;
        uint32_t value;
        const char* what;
    } lies[] = {
        {0, 0xFFFFFFFF, "cell count"},
        {4, 0xFFFF, "text length"},
    };
    for (const Lie& lie : lies)
    {
        std::vector<uint8_t> bad = bytes;
        // The size of the value decides the width of the field: the cell count at offset 0 takes 4
        // bytes, the text length at offset 4 takes 2. With all bits set the byte order makes no
        // difference.
        if (lie.value > 0xFFFF)
            std::memcpy(&bad[lie.at], &lie.value, 4);
        else
            bad[lie.at] = bad[lie.at + 1] = 0xFF;
        EXPECT_FALSE(zemCustomCalcClipboardBuffer::ParseBuffer(bad.data(), bad.size(), cells, logs, rws)) << lie.what;
    }
    // An access cell naming a block the buffer does not carry.
    std::vector<uint8_t> bad = bytes;
    // Comes to offset 46: the cell count (4), the text (18), its length and terminator (4), then
    // column, row, kind, format, colours, borders and three zero bytes (20). The block index of
    // the cell comes next.
    const size_t firstIndex = 4 + 2 * 9 + 4 + 20; // first cell: "Time/Date", then its fields
    // Changing the low byte makes the index 9, while the buffer carries a single Log Data block at
    // index 0.
    bad[firstIndex] = 9;
    EXPECT_FALSE(zemCustomCalcClipboardBuffer::ParseBuffer(bad.data(), bad.size(), cells, logs, rws));
    EXPECT_FALSE(clipboard.ReadClipboardBuffer(bad.data(), bad.size()));
    // The unchanged bytes are accepted, which shows that the refusals above come from the changes
    // and not from the way the buffer was built.
    EXPECT_TRUE(clipboard.ReadClipboardBuffer(bytes.data(), bytes.size()));
}

TEST_F(Clipboard, TextPasteKeepsFormats)
{
    Put("B2", "old")->formatFlags = 0x4F;
    sheet.CreateCell(2, 2)->cellColour[0] = 10; // C3
    // Tabs part the columns and line ends the rows, so the four numbers land in B2:C3. Plain text
    // brings no format of its own, and the cells keep the flags and colour they were given above.
    ASSERT_TRUE(clipboard.ReadClipboardText("1\t2\r\n3\t4", 1, 1));
    ASSERT_TRUE(clipboard.PasteCopyList(1, 1, false, false));
    EXPECT_EQ(Text("B2"), "1");
    EXPECT_EQ(Text("C2"), "2");
    EXPECT_EQ(Text("B3"), "3");
    EXPECT_EQ(Text("C3"), "4");
    EXPECT_EQ(Get("B2")->formatFlags, 0x4F);
    EXPECT_EQ(Get("C3")->cellColour[0], 10);
    ASSERT_EQ(sheet.GetUndoEntries().size(), 1u);
    EXPECT_EQ(sheet.GetUndoEntries()[0].kind, uint32_t(zemCustomCalcUndoEntry::KIND_FILL_OR_PASTE));
    EXPECT_EQ(sheet.GetUndoEntries()[0].before[0].text, "old");
    EXPECT_TRUE(clipboard.CopyList().empty()) << "a second paste reads the clipboard again";
}

TEST_F(Clipboard, PastePastTheLastRowIsRefused)
{
    Put("A999", "keep");
    // Three lines from row index 998 would end at row 1000, and so would the two rows pasted from
    // 999 below. A999 is row index 998, the first target of the text, so a paste that stopped
    // halfway would overwrite "keep".
    EXPECT_FALSE(clipboard.ReadClipboardText("1\n2\n3", 998, 0));
    ASSERT_TRUE(CopyThroughBuffer("A1:B2"));
    EXPECT_FALSE(clipboard.PasteCopyList(999, 998, false, false));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], zemCustomCalcClipboard::TooFarMessage());
    EXPECT_EQ(Text("A999"), "keep");
    EXPECT_TRUE(sheet.GetUndoEntries().empty());
    EXPECT_EQ(sheet.GetCell(999, 999), nullptr);
}

TEST_F(Clipboard, CopyPutsTheTextAndTheCellFormatInOneOffer)
{
    Put("B3", "=1+2");
    Put("C3", "x");
    MemoryClipboard system;
    clipboard.SetPort(&system);
    ASSERT_TRUE(clipboard.CopySelection(Select("B3:C3"), true));
    EXPECT_EQ(system.format, "ZEM_CCCAL_CELLS");
    EXPECT_EQ(system.text, "=1+2\tx\r\n");
    EXPECT_EQ(system.bytes, Buffer());

    // A clipboard that does not open, or none, fails the copy; the copy list is made all the same.
    system.offer = zemClipboardPort::NOT_OPENED;
    // With a new text in C3, the final check can tell a copy list made by the failing copies from
    // the one left by the successful copy, which holds "x".
    Put("C3", "y");
    EXPECT_FALSE(clipboard.CopySelection(Select("C3"), true));
    clipboard.SetPort(nullptr);
    EXPECT_FALSE(clipboard.CopySelection(Select("C3"), true));
    ASSERT_EQ(clipboard.CopyList().size(), 1u);
    EXPECT_EQ(clipboard.CopyList()[0].text, "y");
}

TEST_F(Clipboard, PasteTakesTheCellFormatThenTextThenTheLastCopy)
{
    zemCustomCalcCell offered;
    offered.text = "cells";
    const std::vector<uint8_t> cells = zemCustomCalcClipboardBuffer::BuildBuffer(sheet, nullptr, {offered}, 0, 0);
    using P = zemClipboardPort;
    // Each case pastes at a row of its own, so a cell left by one case cannot pass for the result
    // of the next.
    struct Case
    {
        const char* what;
        P::Offer offer;
        std::vector<uint8_t> bytes;
        const char* text;
        int row;
        bool pasted;
        const char* shown; // at the row, column A
        bool tooFar;
    } cases[] = {
        {"not opened: the last copy", P::NOT_OPENED, {}, "", 10, true, "own", false},
        {"nothing offered: the last copy", P::NOTHING, {}, "", 20, true, "own", false},
        {"the cell format", P::FORMAT, cells, "", 30, true, "cells", false},
        {"a cell format that does not parse", P::FORMAT, {1, 2, 3}, "", 40, false, "", false},
        {"text", P::TEXT, {}, "7\t8", 50, true, "7", false},
        {"text past row 999", P::TEXT, {}, "1\n2\n3", 998, false, "", true},
        {"offered but unreadable", P::UNREADABLE, {}, "", 60, false, "", false},
    };
    Put("A1", "own");
    MemoryClipboard system;
    clipboard.SetPort(&system);
    for (const Case& c : cases)
    {
        // Copied anew for each case, because a paste that reads the clipboard can replace or use
        // up the copy list, and the first two cases depend on it as the fallback.
        clipboard.CopySelection(Select("A1"), false);
        system.offer = c.offer;
        system.bytes = c.bytes;
        system.text = c.text;
        messages.clear();
        EXPECT_EQ(clipboard.PasteCells(c.row, 0, false, false), c.pasted) << c.what;
        const zemCustomCalcCell* cell = sheet.GetCell(c.row, 0);
        EXPECT_EQ(cell ? cell->text : wxString(), c.shown) << c.what;
        EXPECT_EQ(messages,
                  c.tooFar ? std::vector<wxString>{zemCustomCalcClipboard::TooFarMessage()} : std::vector<wxString>{})
            << c.what;
    }
    // One request per case, for the cell format. Text comes back in answer to the same call, so
    // there is no second request for it.
    EXPECT_EQ(system.asked, std::vector<wxString>(std::size(cases), "ZEM_CCCAL_CELLS"));
    ASSERT_TRUE(sheet.GetCell(50, 1));
    EXPECT_EQ(sheet.GetCell(50, 1)->text, "8");

    // A paste of the copy list itself never reads the clipboard.
    clipboard.CopySelection(Select("A1"), false);
    ASSERT_TRUE(clipboard.PasteCells(70, 0, true, false));
    EXPECT_EQ(system.asked.size(), std::size(cases));
}

TEST_F(Clipboard, CutRevivesTheBlockCopyMakesANewOne)
{
    // The pasted copy is expected to take its emulatedLog from the first number, 4. Without a
    // setup under this name the paste would give plain text cells.
    seam.logs["Log A"] = {4, 2, 100};
    for (bool cut : {true, false})
    {
        sheet.Clear();
        PlaceLog("B2", "Log A", 2, {0, 1}); // B2:D4
        ASSERT_TRUE(CopyThroughBuffer("C3"));
        if (cut)
        {
            ASSERT_TRUE(clipboard.ClearCells(Select("C3"), 3, true));
        }
        ASSERT_TRUE(clipboard.PasteCopyList(9, 4, false, false)); // E10
        const auto& logs = sheet.LogBlocks();
        // The clear marks the block as deleted but keeps it in the list, so a paste after a cut
        // takes up that same block and the list stays at 1. After a plain copy the block is still
        // in use and a second one is appended.
        ASSERT_EQ(logs.size(), cut ? 1u : 2u) << (cut ? "cut" : "copy");
        const zemCustomCalcLogBlock& pasted = logs.back();
        EXPECT_EQ(pasted.deleted, 0);
        EXPECT_EQ(pasted.anchorRow, 9);
        EXPECT_EQ(pasted.anchorColumn, 4);
        if (!cut)
        {
            EXPECT_EQ(pasted.emulatedLog, 4);
            EXPECT_EQ(logs[0].anchorRow, 1) << "the original stays";
        }
        // F11 lies inside the pasted block E10:G12, away from its anchor. Its index has to name
        // the block just pasted, 0 after the cut and 1 after the copy.
        EXPECT_EQ(Get("F11")->kind, uint32_t(zemCustomCalcCell::KIND_LOG_DATA));
        EXPECT_EQ(Get("F11")->blockIndex, uint32_t(logs.size() - 1));
        EXPECT_EQ(Text("E10"), "Time/Date");
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Clipboard, MissingSetupsGivePlainCellsAndOneWarning)
{
    PlaceLog("B2", "Gone Log", 1, {0});
    PlaceRWBuf("E2", "Gone Buf", 3, 1, {0});
    zemCustomCalcSelection s;
    s.cells = {{1, 1}, {1, 4}};
    clipboard.CopySelection(s, false);
    const std::vector<uint8_t> bytes = Buffer();
    ASSERT_TRUE(clipboard.ReadClipboardBuffer(bytes.data(), bytes.size()));
    ASSERT_TRUE(clipboard.PasteCopyList(20, 0, false, false));
    // The cells keep the text they had on the sheet; what they lose is the tie to a block, since
    // no setup carries either name. Both kinds are reported in a single message, buffers before
    // logs.
    EXPECT_EQ(Get("A21")->kind, uint32_t(zemCustomCalcCell::KIND_TEXT));
    EXPECT_EQ(Text("A21"), "Time/Date");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Warning: Failed to find matching RW Buffer setup data for :\r\nGone Buf\r\n(These RW Buffer "
              "references will be inserted as text/number cells).\r\n\r\nWarning: Failed to find matching "
              "Log setup data for :\r\nGone Log\r\n(These Log references will be inserted as text/number "
              "cells).\r\n\r\n");
}

TEST_F(Clipboard, OverwritingAccessCellsAsksOnce)
{
    PlaceLog("B2", "Log A", 2, {0}); // B2:C4
    // The refusal has to come first: it leaves the block in place for the second pass, and the
    // single undo entry counted at the end shows that it recorded nothing.
    for (int reply : {wxNO, wxYES})
    {
        messages.clear();
        answer = reply;
        ASSERT_TRUE(clipboard.ReadClipboardText("x\ty\nz", 1, 1));
        EXPECT_EQ(clipboard.PasteCopyList(1, 1, false, false), reply == wxYES);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(captions[0], "Confirm...");
        EXPECT_EQ(messages[0], zemCustomCalcClipboard::OverwriteQuestion());
    }
    // Yes: the block is gone, its other cells cleared in the same entry.
    EXPECT_EQ(sheet.LogBlocks()[0].deleted, 1);
    EXPECT_EQ(Text("B2"), "x");
    EXPECT_EQ(Get("B2")->kind, uint32_t(zemCustomCalcCell::KIND_TEXT));
    EXPECT_EQ(Text("C4"), "");
    EXPECT_EQ(Get("C4")->kind, uint32_t(zemCustomCalcCell::KIND_TEXT));
    ASSERT_EQ(sheet.GetUndoEntries().size(), 1u);
    // Three cells are written (B2, C2, B3) and the other three of the block (C3, B4, C4) are
    // cleared, which makes the 6 cells of B2:C4.
    EXPECT_EQ(sheet.GetUndoEntries()[0].after.size(), 6u);
}

TEST_F(Clipboard, ClearingNothingRecordsNothing)
{
    zemCustomCalcSelection s = Select("D4:E9");
    EXPECT_FALSE(clipboard.ClearCells(s, 1, true));
    EXPECT_TRUE(sheet.GetUndoEntries().empty());
    Put("E5", "=1+2")->formatFlags = 0x4F;
    // Kind 2 resets the format and keeps the text, 1 and 7 remove the text and keep the format, 3
    // does both.
    struct Case
    {
        int kind;
        const char* text;
        uint8_t format;
    } cases[] = {{2, "=1+2", zemCustomCalcCell::DEFAULT_FORMAT},
                 {1, "", 0x4F},
                 {7, "", 0x4F},
                 {3, "", zemCustomCalcCell::DEFAULT_FORMAT}};
    for (const Case& c : cases)
    {
        // Text and flags are set again for each kind, since the pass before has changed them. The
        // pointer is read after the clear too, so the test relies on ClearCells changing the cell
        // in place.
        zemCustomCalcCell* cell = sheet.GetCell(4, 4);
        cell->text = "=1+2";
        cell->formatFlags = 0x4F;
        EXPECT_TRUE(clipboard.ClearCells(s, c.kind, true));
        EXPECT_EQ(cell->text, c.text) << c.kind;
        EXPECT_EQ(cell->formatFlags, c.format) << c.kind;
    }
    EXPECT_EQ(sheet.GetUndoEntries().size(), 4u);
    EXPECT_EQ(sheet.GetUndoEntries()[0].kind, uint32_t(zemCustomCalcUndoEntry::KIND_CLEAR));
    sheet.SetEmulationMode(true);
    sheet.GetCell(4, 4)->text = "=1+2";
    // The program has to hold the formula before the last clear, otherwise finding it empty
    // afterwards would prove nothing.
    zemCustomCalcRecheckSheet(sheet, &testMode);
    ASSERT_EQ(testMode.GetCompiledCells().size(), 1u);
    // In emulation mode the clear checks the sheet again: the formula leaves the program.
    clipboard.ClearCells(s, 1, true);
    EXPECT_TRUE(testMode.GetCompiledCells().empty());
}

// A move that carries a call's range with its label column's cells at the
// range's rows takes the label along; one that leaves the label column
// keeps it. The label used to stay, reading the column the move left.
TEST_F(Clipboard, ChainedMoveTakesTheLabelColumnItCarries)
{
    // Everything moves one column to the right. In the first case range and label column both
    // move, giving B1:B3 and D; in the second the range moves alone and C stays. In the third row
    // 3 is left behind, so the formula keeps its old range.
    const struct
    {
        const char* moved;
        const char* text;
    } cases[] = {
        {"A1:C3", "=INTPOL(1.5, B1:B3, D)"},
        {"A1:A3", "=INTPOL(1.5, B1:B3, C)"},
        {"A1:C2", "=INTPOL(1.5, A1:A3, C)"}, // the range did not move whole
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.moved);
        sheet.Clear();
        // Column A counts 1, 2, 3, column B 100, 200, 300 and column C 10, 20, 30, so the 1.5 in
        // the formula falls between the first two values of the range.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                Put(zemCustomCalcTestMode::CellName(row, column).c_str(),
                    wxString::Format("%d", (row + 1) * (column == 0   ? 1
                                                        : column == 1 ? 100
                                                                      : 10)));
        Put("E5", "=INTPOL(1.5, A1:A3, C)");
        // Source and target overlap here: A1:C3 moves onto B1:D3. That works because the cells are
        // held in the copy list before the clear, and the paste comes after it.
        clipboard.CopySelection(Select(c.moved), false);
        clipboard.SetNested(true);
        ASSERT_TRUE(clipboard.ClearCells(Select(c.moved), 3, true));
        clipboard.SetNested(false);
        ASSERT_TRUE(clipboard.PasteCells(0, 1, true, true, 0, 1)); // one column to the right
        EXPECT_EQ(Text("E5"), c.text);
        // Undo gives the formula back as it was.
        zemCustomCalcEditTarget target;
        target.sheet = &sheet;
        target.testMode = &testMode;
        target.validation = &validation;
        ASSERT_TRUE(Undo(target));
        EXPECT_EQ(Text("E5"), "=INTPOL(1.5, A1:A3, C)");
    }
}

// A move by mouse: the clear, then the paste chained to it; formulas follow.
TEST_F(Clipboard, ChainedMoveUpdatesReferences)
{
    Put("A1", "5");
    Put("C1", "=A1*2");
    clipboard.CopySelection(Select("A1"), false);
    clipboard.SetNested(true);
    ASSERT_TRUE(clipboard.ClearCells(Select("A1"), 3, true));
    clipboard.SetNested(false);
    ASSERT_TRUE(clipboard.PasteCells(2, 1, true, true, 2, 1)); // to B3
    EXPECT_EQ(Text("B3"), "5");
    EXPECT_EQ(Text("C1"), "=B3*2");
    ASSERT_EQ(sheet.GetUndoEntries().size(), 2u);
    // The rewritten formula is recorded in the paste's entry, after the pasted cells, so undoing
    // the paste also restores the reference.
    EXPECT_EQ(sheet.GetUndoEntries()[1].before.back().text, "=A1*2");
}

// Regression: a cut pasted elsewhere left formulas naming the emptied cells,
// where the same move by mouse makes them follow.
TEST_F(Clipboard, EveryWayOfMovingCellsMakesTheirFormulasFollow)
{
    MemoryClipboard port;
    clipboard.SetPort(&port);
    const auto mouse = [&] { MoveByMouse("A1:A2", 2, 1, 2, 1); }; // to B3
    // Returns the command instead of running it. The inner lambda copies offer, since the
    // parameter is gone by the time the command is called; port and clipboard outlive it and can
    // be held by reference.
    const auto cutAndPaste = [&](zemClipboardPort::Offer offer) {
        return [&, offer] {
            // The offer is set before the cut because it governs Put as well. With NOT_OPENED
            // nothing reaches the clipboard, and the paste has to fall back on the copy list.
            port.offer = offer;
            clipboard.CutSelection(Select("A1:A2"));
            ASSERT_TRUE(clipboard.PasteCells(2, 1, false, false)); // B3
        };
    };
    const struct
    {
        const char* way;
        std::function<void()> move;
        size_t steps; // each undone by one Undo
    } ways[] = {
        {"move by mouse", mouse, 1},
        {"cut, paste from the clipboard", cutAndPaste(zemClipboardPort::FORMAT), 2},
        {"cut, paste without a clipboard", cutAndPaste(zemClipboardPort::NOT_OPENED), 2},
    };
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.way);
        sheet.Clear();
        Put("A1", "5");
        Put("A2", "6");
        Put("C1", "=A1*2");
        // Covers a range and an absolute reference in one formula. The dollar signs do not hold it
        // back: $A$2 becomes $B$4, because the cell itself has moved.
        Put("C2", "=SUM(A1:A2)+$A$2");
        Put("D1", "=A3"); // a cell that did not move
        w.move();
        EXPECT_EQ(Text("A1"), "");
        EXPECT_EQ(Text("B3"), "5");
        EXPECT_EQ(Text("B4"), "6");
        EXPECT_EQ(Text("C1"), "=B3*2");
        EXPECT_EQ(Text("C2"), "=SUM(B3:B4)+$B$4");
        EXPECT_EQ(Text("D1"), "=A3");

        zemCustomCalcEditTarget target;
        target.sheet = &sheet;
        target.testMode = &testMode;
        target.validation = &validation;
        ASSERT_TRUE(Undo(target));
        // A cut and its paste are two user actions. The first Undo takes back the paste together
        // with the formulas, leaving A1:A2 still empty; the second brings the cut cells back.
        if (w.steps == 2)
        {
            EXPECT_EQ(Text("C1"), "=A1*2") << "the paste's undo gives the formulas back";
            EXPECT_EQ(Text("B3"), "");
            ASSERT_TRUE(Undo(target));
        }
        EXPECT_EQ(Text("A1"), "5");
        EXPECT_EQ(Text("C1"), "=A1*2");
        EXPECT_EQ(Text("C2"), "=SUM(A1:A2)+$A$2");
    }
    EXPECT_TRUE(messages.empty());
}

// A cut moves its cells once, and only while the sheet is as it left it:
// otherwise its paste is a copy.
TEST_F(Clipboard, CutPastedAgainOrAfterAnotherEditIsACopy)
{
    MemoryClipboard port;
    clipboard.SetPort(&port);
    zemCustomCalcEditTarget target;
    target.sheet = &sheet;
    target.testMode = &testMode;
    target.validation = &validation;
    // C1 shows whether the paste at B3 was a move: "=B3*2" if so, "=A1*2" if it was a copy. After
    // a first paste at E5 the move is used up, so C1 stays at "=E5*2" while B3 gets a copy.
    const struct
    {
        const char* between; // done after the cut, before the paste at B3
        std::function<void()> step;
        const char* c1;
    } cases[] = {
        {"nothing", [] {}, "=B3*2"},
        {"a paste of it at E5 first", [&] { ASSERT_TRUE(clipboard.PasteCells(4, 4, false, false)); }, "=E5*2"},
        {"an undo and a redo",
         [&] {
             ASSERT_TRUE(Undo(target));
             ASSERT_TRUE(Redo(target));
         },
         "=B3*2"},
        {"an undo", [&] { ASSERT_TRUE(Undo(target)); }, "=A1*2"},
        {"an undo and another edit",
         [&] {
             // After the undo the new clear takes the place of the cut in the history, so there is
             // again one entry at position 0. Comparing position or number of entries alone would
             // mistake it for the cut.
             ASSERT_TRUE(Undo(target));
             ASSERT_TRUE(clipboard.ClearCells(Select("D4"), 3, true));
         },
         "=A1*2"},
        {"a copy of another cell", [&] { clipboard.CopySelection(Select("D4"), true); }, "=A1*2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.between);
        sheet.Clear();
        Put("A1", "5");
        Put("C1", "=A1*2");
        Put("D4", "1");
        clipboard.CutSelection(Select("A1"));
        c.step();
        ASSERT_TRUE(clipboard.PasteCells(2, 1, false, false));
        EXPECT_EQ(Text("C1"), c.c1);
    }
}

// A paste revives, re-anchors, appends and overwrites blocks; undo and redo
// of its entry give every block back its anchor and mark, so the sheet is
// exactly as it was at each step.
TEST_F(Clipboard, UndoAndRedoOfPastesGiveBackTheirBlocks)
{
    // Both names need a setup, or the pastes would give plain text cells and there would be no
    // blocks to follow through undo and redo.
    seam.logs["Log A"] = {4, 2, 100};
    seam.buffers["Buf A"] = {2, 2, 10};
    const auto cutAndPaste = [&] {
        ASSERT_TRUE(CopyThroughBuffer("C3"));
        ASSERT_TRUE(clipboard.ClearCells(Select("C3"), 3, true));
        ASSERT_TRUE(clipboard.PasteCopyList(9, 4, false, false)); // E10
    };
    const auto copyAndPaste = [&] {
        ASSERT_TRUE(CopyThroughBuffer("C3"));
        ASSERT_TRUE(clipboard.PasteCopyList(9, 4, false, false));
    };
    // B2 is row 1, column 1, and the offsets of 5 rows and 1 column lead to row 6, column 2, which
    // is C7. Target and offsets have to agree, since the paste is given both.
    const auto move = [&] { MoveByMouse("B2:C4", 6, 2, 5, 1); }; // to C7
    const auto overwrite = [&] {
        // Writes C3 and D3, both inside the block at B2:D4, which deletes that block and clears
        // its remaining cells in the same entry.
        ASSERT_TRUE(clipboard.ReadClipboardText("x\ty", 2, 2));
        ASSERT_TRUE(clipboard.PasteCopyList(2, 2, false, false));
    };
    const struct Case
    {
        const char* name;
        bool rwBuffer;
        std::function<void()> command;
        // Differs from steps for the mouse move, where the clear and the paste are two entries
        // but, being chained, go back and forth as one action.
        size_t entries;
        size_t steps; // user actions, each undone by one Undo
    } cases[] = {
        {"cut, then paste: the block revived at the paste", false, cutAndPaste, 2, 2},
        {"cut, then paste of a buffer block", true, cutAndPaste, 2, 2},
        {"copy, then paste: a block appended", false, copyAndPaste, 1, 1},
        {"move by mouse", true, move, 2, 1},
        {"paste over access cells: the block deleted", false, overwrite, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sheet.Clear();
        Put("A1", "=1+2");
        if (c.rwBuffer)
            PlaceRWBuf("B2", "Buf A", 2, 2, {0, 1}); // B2:C4
        else
            PlaceLog("B2", "Log A", 2, {0, 1}); // B2:D4
        const std::string start = zemSheetStoredForm(sheet);
        c.command();
        ASSERT_EQ(sheet.GetUndoEntries().size(), c.entries);
        const std::string done = zemSheetStoredForm(sheet);
        // Guards the comparisons that follow: if the command had changed nothing, undo and redo
        // would seem to work without doing anything.
        ASSERT_NE(done, start);

        zemCustomCalcEditTarget target;
        target.sheet = &sheet;
        target.testMode = &testMode;
        target.validation = &validation;
        for (size_t step = 0; step < c.steps; ++step)
            ASSERT_TRUE(Undo(target));
        // Position -1 means that no entry is applied any more. The entries themselves are kept,
        // which is what the redo below goes through.
        EXPECT_EQ(sheet.GetUndoPosition(), -1);
        EXPECT_EQ(zemSheetStoredForm(sheet), start);
        for (size_t step = 0; step < c.steps; ++step)
            ASSERT_TRUE(Redo(target));
        EXPECT_EQ(zemSheetStoredForm(sheet), done);
        EXPECT_FALSE(Redo(target));
    }
}
