/*
 * Checks the cells of a log row and the way a log holds its columns and rows. Typed adds turn a
 * number into text and append it as a cell with a state, and reading past the end gives a fixed
 * answer instead of failing. A row is filled first and then handed to a log, which owns it from
 * then on and deletes it when released. A row that joins no log is released by the test itself.
 */
#include <clocale>
#include <cstdint>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "common/logs/CLog.h"

namespace
{
struct CellCase
{
    const char* name;
    // Has to add exactly one cell, since the test looks for the result right behind the cell it
    // added first.
    std::function<void(zemLogRow&)> add;
    const char* text;
    // 0 marks a value, 1 reads "Invalid" and 2 reads "Nothing". Another state is kept as given,
    // with an empty text.
    int32_t state;
};

// Counts every cell that reaches AddText, so typed adds are seen to go through it.
class CountingRow : public CLogRow
{
public:
    CountingRow() : CLogRow(wxDateTime(), 1) {}
    // Passes the text on to the base class, so the cells are still stored and can be read back.
    void AddText(unsigned column, const wxString& text) override
    {
        ++texts;
        CLogRow::AddText(column, text);
    }
    int texts = 0;
};
} // namespace

TEST(CLogRow, TypedCells_FormatTheirValues)
{
    // Hex adds pad to the width of their type, but a negative 8-bit or 16-bit number is widened to
    // 32 bits first, so -1 gives FFFFFFFF and not FF. Reals have six decimals. The float 16777217
    // shows as 16777216 because a float has 24 significant bits.
    const CellCase cases[] = {
        {"Int8 min", [](zemLogRow& r) { r.AddInt8(0, -128); }, "-128", 0},
        {"Int16", [](zemLogRow& r) { r.AddInt16(0, -32768); }, "-32768", 0},
        {"Int32", [](zemLogRow& r) { r.AddInt32(0, std::numeric_limits<int32_t>::min()); }, "-2147483648", 0},
        {"Int64 min", [](zemLogRow& r) { r.AddInt64(0, std::numeric_limits<int64_t>::min()); }, "-9223372036854775808",
         0},
        {"UInt8", [](zemLogRow& r) { r.AddUInt8(0, 255); }, "255", 0},
        {"UInt16", [](zemLogRow& r) { r.AddUInt16(0, 65535); }, "65535", 0},
        {"UInt32", [](zemLogRow& r) { r.AddUInt32(0, 4294967295u); }, "4294967295", 0},
        {"UInt64 max", [](zemLogRow& r) { r.AddUInt64(0, std::numeric_limits<uint64_t>::max()); },
         "18446744073709551615", 0},
        {"Float 0.1", [](zemLogRow& r) { r.AddFloat(0, 0.1f); }, "0.100000", 0},
        {"Float widened", [](zemLogRow& r) { r.AddFloat(0, 16777217.0f); }, "16777216.000000", 0},
        {"Double", [](zemLogRow& r) { r.AddDouble(0, -2.5); }, "-2.500000", 0},
        {"Double 1e38", [](zemLogRow& r) { r.AddDouble(0, 1e38); }, "99999999999999997748809823456034029568.000000", 0},
        {"Text", [](zemLogRow& r) { r.AddText(0, "abc"); }, "abc", 0},
        {"HexInt8 -1", [](zemLogRow& r) { r.AddHexInt8(0, -1); }, "FFFFFFFF", 0},
        {"HexInt8 5", [](zemLogRow& r) { r.AddHexInt8(0, 5); }, "05", 0},
        {"HexInt8 127", [](zemLogRow& r) { r.AddHexInt8(0, 127); }, "7F", 0},
        {"HexInt16 -2", [](zemLogRow& r) { r.AddHexInt16(0, -2); }, "FFFFFFFE", 0},
        {"HexInt16 10", [](zemLogRow& r) { r.AddHexInt16(0, 10); }, "000A", 0},
        {"HexInt32", [](zemLogRow& r) { r.AddHexInt32(0, -16); }, "FFFFFFF0", 0},
        {"HexInt32 small", [](zemLogRow& r) { r.AddHexInt32(0, 0xab); }, "000000AB", 0},
        {"HexInt64 -1", [](zemLogRow& r) { r.AddHexInt64(0, -1); }, "FFFFFFFFFFFFFFFF", 0},
        {"HexInt64 small", [](zemLogRow& r) { r.AddHexInt64(0, 1); }, "0000000000000001", 0},
        {"HexUInt8 255", [](zemLogRow& r) { r.AddHexUInt8(0, 255); }, "FF", 0},
        {"HexUInt16", [](zemLogRow& r) { r.AddHexUInt16(0, 0xbeef); }, "BEEF", 0},
        {"HexUInt32", [](zemLogRow& r) { r.AddHexUInt32(0, 0x1f); }, "0000001F", 0},
        {"HexUInt64 upper half", [](zemLogRow& r) { r.AddHexUInt64(0, 0x123456789abcdef0ull); }, "123456789ABCDEF0", 0},
        {"Empty invalid", [](zemLogRow& r) { r.AddEmpty(0, 1); }, "Invalid", 1},
        {"Empty nothing", [](zemLogRow& r) { r.AddEmpty(0, 2); }, "Nothing", 2},
        {"Empty value", [](zemLogRow& r) { r.AddEmpty(0, 0); }, "", 0},
        {"Empty other state", [](zemLogRow& r) { r.AddEmpty(0, 7); }, "", 7},
    };
    for (const CellCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLogRow* row = CLogRow::Create(wxDateTime(), 3);
        ASSERT_NE(nullptr, row);
        row->AddText(0, "first");
        // The cases pass column 0 although it is already taken, yet the cell is expected at index
        // 1: cells are appended in the order of the calls, whatever the column argument says.
        c.add(*row);
        EXPECT_EQ(wxString(c.text), row->GetCellText(1));
        EXPECT_EQ(c.state, row->GetCellState(1));
        EXPECT_EQ("first", row->GetCellText(0));
        row->Release();
    }
}

TEST(CLogRow, TypedCells_IgnoreTheNumericLocale)
{
    // A decimal-comma locale must not leak into cell texts.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
    const char* set = nullptr;
    for (const char* n : names)
        if ((set = std::setlocale(LC_NUMERIC, n)))
            break;
    CLogRow* row = CLogRow::Create(wxDateTime(), 1);
    row->AddDouble(0, 1.5);
    // Set back before the check, so the locale is restored even if the check fails.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ("1.500000", row->GetCellText(0));
    row->Release();
}

TEST(CLogRow, OutOfRangeCells_ReadAsNothing)
{
    CLogRow* row = CLogRow::Create(wxDateTime(2, wxDateTime::Jan, 2026, 3, 4, 5), 42);
    EXPECT_EQ(42u, row->GetNumber());
    EXPECT_EQ(wxDateTime(2, wxDateTime::Jan, 2026, 3, 4, 5), row->GetTime());
    EXPECT_EQ("Nothing", row->GetCellText(0));
    EXPECT_EQ(2, row->GetCellState(0));
    row->AddInt8(0, 1);
    // Index 1 is the first one past the single cell. The last index is the largest possible, where
    // a bounds test written as index + 1 would wrap round to 0.
    for (unsigned index : {1u, 2u, 0xFFFFFFFFu})
    {
        EXPECT_EQ("Nothing", row->GetCellText(index));
        EXPECT_EQ(2, row->GetCellState(index));
    }
    row->Release();
}

TEST(CLogRow, TypedAdds_GoThroughAddText)
{
    CountingRow row;
    row.AddInt8(0, 1);
    row.AddUInt64(1, 2);
    row.AddDouble(2, 3);
    row.AddHexInt8(3, 4);
    row.AddHexUInt64(4, 5);
    row.AddEmpty(5, 1);
    // Five and not six, because AddEmpty stores its cell without going through AddText.
    EXPECT_EQ(5, row.texts);
    EXPECT_EQ("0000000000000005", row.GetCellText(4));
}

TEST(CLogRow, TakenTexts_AreCellsInTheirOrder)
{
    // A reader's cells taken over among added ones keep the order of the calls.
    CLogRow* row = CLogRow::Create(wxDateTime(), 7);
    // Makes room only. If it created cells, the first text would land at index 3 instead of 0.
    row->ReserveCells(3);
    // The second text has a four-byte UTF-8 character, to show that it is taken over whole.
    wxString first("12.50000"), last(wxString::FromUTF8("\xF0\x9F\x98\x80 ok"));
    row->TakeText(first);
    row->AddUInt8(1, 9);
    row->TakeText(last);
    EXPECT_EQ("12.50000", row->GetCellText(0));
    EXPECT_EQ("9", row->GetCellText(1));
    EXPECT_EQ(wxString::FromUTF8("\xF0\x9F\x98\x80 ok"), row->GetCellText(2));
    EXPECT_EQ(0, row->GetCellState(2));
    EXPECT_EQ("Nothing", row->GetCellText(3));
    // The text is moved out of the caller's string, which is left empty.
    EXPECT_TRUE(first.empty());
    row->Release();
}

TEST(CLog, Columns_RowsAndKind)
{
    CLog* log = CLog::Create(7);
    ASSERT_NE(nullptr, log);
    EXPECT_EQ(7, log->GetKind());
    log->SetKind(-3);
    EXPECT_EQ(-3, log->GetKind());
    log->AddColumnName("Value");
    log->AddColumnName("Status");
    EXPECT_EQ(2u, log->GetColumnCount());
    EXPECT_EQ("Status", log->GetColumnName(1));
    // A column past the end has an empty name, unlike a cell past the end, which reads "Nothing".
    EXPECT_EQ("", log->GetColumnName(2));

    for (uint32_t n = 1; n <= 3; ++n)
    {
        CLogRow* row = CLogRow::Create(wxDateTime::Now(), n);
        row->AddUInt32(0, n * 10);
        row->AddText(1, "ok");
        // Hands the row over to the log, so the test must not release it.
        log->AddRow(row);
    }
    // A null row is ignored and takes up no index, so the count stays at 3.
    log->AddRow(nullptr);
    ASSERT_EQ(3u, log->GetRowCount());
    EXPECT_EQ(2u, log->GetRow(1)->GetNumber());
    EXPECT_EQ("30", log->GetRow(2)->GetCellText(0));
    EXPECT_EQ(nullptr, log->GetRow(3));
    // Releasing the log frees its rows (ASan reports a leak or double free otherwise).
    log->Release();
}

TEST(CLog, ReleasingALog_DeletesRowsThroughTheirDestructor)
{
    // A static of the function, because a local class cannot have static data members or use
    // ordinary locals of the function around it.
    static int destroyed = 0;
    struct TrackedRow : CountingRow
    {
        ~TrackedRow() override { ++destroyed; }
    };
    // Starts again from zero in case the test is repeated within one process.
    destroyed = 0;
    CLog* log = CLog::Create(0);
    // The row is of a derived type, so its destructor is counted only if the log deletes it
    // through a virtual one.
    log->AddRow(new TrackedRow);
    log->AddRow(new TrackedRow);
    log->Release();
    EXPECT_EQ(2, destroyed);
}
