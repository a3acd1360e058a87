/*
 * Tests a block of table data, rows of typed columns, whose numbers can be switched between byte
 * orders in place. A helper builds a filled buffer, and the tests compare its bytes before and
 * after SwapBytes. The last two use blocks that do not fit their row or column sizes, where the
 * swap must stop at the end of the data.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "common/plugin/zemRWBuffer.h"
#include "zemTestSupport.h"

namespace
{
// Columns: RAW of 8 (4 used-length bytes + 4 data), double, UINT16, INT8, TIME.
std::unique_ptr<zemRWBuffer> MakeBuffer(uint32_t rows, uint32_t extra = 0)
{
    // 27 bytes a row. Any extra bytes follow the last row and belong to no column.
    const uint32_t width = 8 + 8 + 2 + 1 + 8;
    std::unique_ptr<zemRWBuffer> b(new zemRWBuffer(4, "Batches", rows * width + extra, rows, 5, width, 0));
    b->SetColumns({{"raw", "", ZEM_RW_RAW, 8},
                   {"value", "bar", ZEM_RW_DOUBLE, 8},
                   {"count", "", ZEM_RW_UINT16, 2},
                   {"flag", "", ZEM_RW_INT8, 1},
                   {"when", "", ZEM_RW_TIME, 8}});
    // Neighbouring bytes differ by 7, so a swapped pair cannot pass for an untouched one.
    std::vector<uint8_t> bytes(b->GetTotalSize());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    b->SetData(bytes.data());
    return b;
}
} // namespace

TEST(zemRWBuffer, ColumnQueriesPastTheEndGiveZero)
{
    // The last valid column index is 4. Two rows of 27 bytes give the 54.
    auto b = MakeBuffer(2);
    EXPECT_EQ(uint32_t(ZEM_RW_TIME), b->GetColumnType(4));
    EXPECT_EQ(0u, b->GetColumnType(5));
    EXPECT_EQ(8u, b->GetColumnSize(4));
    EXPECT_EQ(0u, b->GetColumnSize(5));
    EXPECT_EQ(54u, b->ComputeTotalSize());
}

TEST(zemRWBuffer, SwapReversesOnlyNumericPrefixesAndIsItsOwnInverse)
{
    // 59 bytes in all: two rows up to byte 54, then five that must stay as they are.
    auto b = MakeBuffer(2, 5);
    std::vector<uint8_t> before(b->GetData(), b->GetData() + b->GetTotalSize());
    b->SwapBytes();
    const uint8_t* d = b->GetData();
    for (uint32_t row = 0; row < 2; ++row)
    {
        const size_t at = row * 27;
        // RAW: the used length is reversed, its data bytes are not.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(before[at + 3 - i], d[at + i]);
        for (int i = 4; i < 8; ++i)
            EXPECT_EQ(before[at + i], d[at + i]);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(before[at + 8 + 7 - i], d[at + 8 + i]);
        EXPECT_EQ(before[at + 17], d[at + 16]);
        EXPECT_EQ(before[at + 16], d[at + 17]);
        EXPECT_EQ(before[at + 18], d[at + 18]); // INT8
        for (int i = 19; i < 27; ++i)
            EXPECT_EQ(before[at + i], d[at + i]); // TIME
    }
    for (size_t i = 54; i < 59; ++i)
        EXPECT_EQ(before[i], d[i]) << "bytes after the last row are carried along";
    // A second swap has to restore the block exactly, trailing bytes included.
    b->SwapBytes();
    EXPECT_EQ(before, std::vector<uint8_t>(b->GetData(), b->GetData() + b->GetTotalSize()));
}

TEST(zemRWBuffer, ChangedRowsAreKeptOnceInOrder)
{
    auto b = MakeBuffer(10);
    b->AddChangedRow(7);
    b->AddChangedRow(2);
    b->AddChangedRow(7);
    EXPECT_TRUE(b->IsRowChanged(2));
    EXPECT_TRUE(b->IsRowChanged(7));
    EXPECT_FALSE(b->IsRowChanged(3));
}

TEST(zemRWBuffer, ColumnsLargerThanTheBlockAreNotSwappedPastIt)
{
    // The double needs 8 bytes but the block has 6, so the column is left alone instead of being
    // swapped in part.
    zemRWBuffer b(0, "Short", 6, 1, 1, 8, 0);
    b.SetColumns({{"value", "", ZEM_RW_DOUBLE, 8}});
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    b.SetData(bytes);
    b.SwapBytes();
    EXPECT_EQ(0, std::memcmp(bytes, b.GetData(), 6));
}

TEST(zemRWBuffer, SwapEndsWithTheBlockWhateverTheRowCount)
{
    // Regression: a row count of 0xFFFFFFFF over 8 bytes spun for minutes.
    zemRWBuffer b(0, "Huge", 8, 0xFFFFFFFFu, 3, 0, 0);
    // The columns take 0 + 2 + 2 = 4 bytes, so 8 bytes hold two rows whatever the count says. Only
    // the first two bytes of each row change places; the empty column moves nothing.
    b.SetColumns({{"empty", "", ZEM_RW_UINT32, 0}, {"value", "", ZEM_RW_UINT16, 2}, {"pad", "", ZEM_RW_INT8, 2}});
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    b.SetData(bytes);
    b.SwapBytes();
    const uint8_t swapped[8] = {2, 1, 3, 4, 6, 5, 7, 8};
    EXPECT_EQ(0, std::memcmp(swapped, b.GetData(), 8));
}
