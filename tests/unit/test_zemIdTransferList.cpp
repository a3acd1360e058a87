/*
 * Checks the byte image of a transfer list against a hand-built one: an 8-byte header with the
 * count, 87 bytes an entry, one trailing byte, multi-byte values high byte first.
 */
#include <gtest/gtest.h>

#include "unit/zemIdTransferList.h"

TEST(zemIdTransferList, Image_HeaderEntriesAndTrailingByteBigEndian)
{
    zemIdTransferList list(2);
    ASSERT_TRUE(list.IsValid());
    list.SetEntry(1, zemIdTransferList::READ, 0x1234, 0x0102, 5);
    list.SetDouble(1, 1.0);
    std::vector<uint8_t> expected(8 + 2 * 87 + 1, 0);
    expected[3] = 2;
    // The double starts at offset 6 of the entry; 1.0 is 3F F0 and six zeros, which the zero fill
    // supplies.
    const std::vector<uint8_t> entry = {'R', 0x12, 0x34, 0x01, 0x02, 5, 0x3F, 0xF0};
    std::copy(entry.begin(), entry.end(), expected.begin() + 8 + 87);
    EXPECT_EQ(expected, std::vector<uint8_t>(list.GetImage(), list.GetImage() + list.GetImageSize()));
    EXPECT_EQ(list.GetImageSize() - 1, list.GetListSize());
    EXPECT_EQ(0x1234, list.GetIdNumber(1));
    EXPECT_EQ(0x0102, list.GetElement(1));
    EXPECT_EQ(1.0, list.GetDouble(1));

    // The unit marks an entry read in its last byte.
    list.GetImage()[8 + 87 + 86] = 1;
    EXPECT_EQ(zemIdTransferList::STATUS_READ, list.GetStatus(1));
    EXPECT_EQ(0, list.GetStatus(0));
}

TEST(zemIdTransferList, Count_BeyondA32BitBlockGivesNoList)
{
    EXPECT_EQ(9u, zemIdTransferList(0).GetImageSize());
    // Sizes are compared in 64 bits, so one entry too many shows as too large instead of wrapping
    // to a small size.
    EXPECT_LE(zemIdTransferList::ImageSize(zemIdTransferList::MAX_ENTRIES), uint64_t(0xFFFFFFFFu));
    EXPECT_GT(zemIdTransferList::ImageSize(uint64_t(zemIdTransferList::MAX_ENTRIES) + 1), uint64_t(0xFFFFFFFFu));
    EXPECT_FALSE(zemIdTransferList(zemIdTransferList::MAX_ENTRIES + 1).IsValid());
}
