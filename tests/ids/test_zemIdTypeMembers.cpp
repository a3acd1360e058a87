/*
 * Checks how a composite id type splits into parts numbered from 1, and that a type or number
 * without a part stands for the whole value.
 */
#include <gtest/gtest.h>

#include "ids/zemIdTypeMembers.h"
#include "ids/zemIdValue.h"

TEST(zemIdTypeMember, FindTypeMember_MembersAndWholeValue)
{
    const zemIdTypeMember msec = zemIdTypeMember::FindTypeMember(ZEM_TYPE_TIME, 8);
    EXPECT_EQ(msec.number, 8);
    EXPECT_EQ(msec.partType, ZEM_TYPE_UCHAR);
    EXPECT_EQ(msec.suffix, ".msec");
    EXPECT_EQ(msec.caption, "Millisec");

    const struct
    {
        // XMTR has parts 1 to 3, so 0 and 4 miss on either side; ID ends at 2 and DOUBLE has none.
        // The type code comes back as given, even 99.
        int32_t type, number;
    } whole[] = {{ZEM_TYPE_DOUBLE, 2}, {ZEM_TYPE_XMTR, 0}, {ZEM_TYPE_XMTR, 4}, {ZEM_TYPE_ID, 3}, {99, 1}};
    for (const auto& w : whole)
    {
        const zemIdTypeMember m = zemIdTypeMember::FindTypeMember(w.type, w.number);
        EXPECT_EQ(m.number, 0);
        EXPECT_EQ(m.partType, w.type);
        EXPECT_TRUE(m.suffix.empty());
        EXPECT_TRUE(m.caption.empty());
    }
    EXPECT_TRUE(zemIdTypeMember::GetTypeMembers(ZEM_TYPE_DOUBLE).empty());

    zemIdTypeMember copy;
    copy.Assign(msec);
    EXPECT_EQ(copy.suffix, ".msec");
    EXPECT_EQ(copy.partType, ZEM_TYPE_UCHAR);
}

TEST(zemIdTypeMember, GetTypeMembers_PartsFillTheType)
{
    const struct
    {
        int32_t type;
        size_t count;
    } types[] = {
        {ZEM_TYPE_XMTR, 3}, {ZEM_TYPE_TIME, 8}, {ZEM_TYPE_METERIP, 3}, {ZEM_TYPE_ID, 2}, {ZEM_TYPE_LIQUIDIP, 8}};
    for (const auto& t : types)
    {
        const std::vector<zemIdTypeMember> members = zemIdTypeMember::GetTypeMembers(t.type);
        ASSERT_EQ(members.size(), t.count) << t.type;
        // The part sizes must add up to the size of the whole type, so a missing part or a wrong
        // partType shows here: the eight parts of TIME fill its 8 bytes.
        uint32_t bytes = 0;
        for (size_t i = 0; i < members.size(); ++i)
        {
            EXPECT_EQ(members[i].number, int32_t(i + 1));
            bytes += zemIdTypeSize(uint16_t(members[i].partType));
        }
        EXPECT_EQ(bytes, zemIdTypeSize(uint16_t(t.type))) << t.type;
    }
    EXPECT_EQ(zemIdTypeMember::GetTypeMembers(ZEM_TYPE_LIQUIDIP)[4].suffix, ".additionalA");
}
