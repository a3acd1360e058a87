/*
 * Exercises a memory map that places named, typed items in one byte image. The tests declare items
 * with AddItem, call Allocate to give them storage, and then reach them through FindItem, reading
 * and writing zemDataItemValue objects. GetDataPointer shows the raw bytes behind the same items,
 * so value conversion and byte order can be checked separately. Further cases cover overlays,
 * structures, duplicate names, cloning and items added once the image exists.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "unit/CMemMap.h"

namespace
{
struct MapDeleter
{
    // The map is given up through Release, so a MapPtr must not fall back on the default deleter,
    // which would call delete.
    void operator()(zemMemMap* map) const { map->Release(); }
};
using MapPtr = std::unique_ptr<zemMemMap, MapDeleter>;

MapPtr ControlValueMap()
{
    // One byte followed by two gives the three-byte layout several tests rely on: control at
    // offset 0, value at 1 and 2.
    MapPtr map(CMemMap::Create());
    map->AddItem("UINT8", "control", true);
    map->AddItem("UINT16", "value", true);
    map->Allocate();
    return map;
}
} // namespace

TEST(MemMap, LaysOutItemsAndZeroesTheImage)
{
    MapPtr map = ControlValueMap();
    EXPECT_EQ(3u, map->GetSize());
    EXPECT_EQ(0u, map->FindItem("control")->GetOffset());
    EXPECT_EQ(1u, map->FindItem("value")->GetOffset());
    const uint8_t* image = map->GetDataPointer(0);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0, image[0] | image[1] | image[2]);
}

TEST(MemMap, WritesBigEndianAndReadsEveryForm)
{
    MapPtr map = ControlValueMap();
    map->FindItem("value")->Write(zemDataItemValue(uint16_t(0x1234)));
    const uint8_t* image = map->GetDataPointer(0);
    EXPECT_EQ(0x12, image[1]);
    EXPECT_EQ(0x34, image[2]);
    EXPECT_EQ(0, image[0]);

    const zemDataItemValue v = map->FindItem("value")->Read();
    // 0x1234 is 4660, which fits every form wider than a byte; the 8-bit forms keep the low byte,
    // 0x34.
    EXPECT_EQ(4660, v.s16);
    EXPECT_EQ(4660, v.s32);
    EXPECT_EQ(4660, v.s64);
    EXPECT_EQ(4660u, v.u16);
    EXPECT_EQ(4660u, v.u32);
    EXPECT_EQ(4660u, v.u64);
    EXPECT_EQ(0x34, v.s8);
    EXPECT_EQ(0x34u, v.u8);
    EXPECT_EQ(4660.0, v.d);
    EXPECT_EQ(4660.0f, v.f);
}

TEST(MemMap, SignedByteExtendsIntoEveryWidth)
{
    MapPtr map(CMemMap::Create());
    map->AddItem("SINT8", "state", true);
    map->Allocate();
    const uint8_t ff = 0xFF;
    // Raw bytes bypass the item's conversion, so the read alone has to interpret 0xFF as -1.
    map->WriteBytes(&ff, 0, 1);
    const zemDataItemValue v = map->FindItem("state")->Read();
    EXPECT_EQ(-1, v.s8);
    EXPECT_EQ(-1, v.s16);
    EXPECT_EQ(-1, v.s64);
    EXPECT_EQ(0xFFu, v.u8);
    // The wider unsigned forms hold the sign-extended value, hence 0xFFFF here rather than 0x00FF.
    EXPECT_EQ(0xFFFFu, v.u16);
    EXPECT_EQ(0xFFFFFFFFu, v.u32);
    EXPECT_EQ(~uint64_t(0), v.u64);
    EXPECT_EQ(-1.0, v.d);
    EXPECT_EQ(-1.0f, v.f);
}

TEST(MemMap, FloatingItemsRoundTripAndTruncateIntoIntegers)
{
    MapPtr map(CMemMap::Create());
    map->AddItem("DOUBLE", "range", true);
    map->AddItem("FLOAT", "offset", true);
    map->Allocate();
    map->FindItem("range")->Write(zemDataItemValue(-2.75));
    map->FindItem("offset")->Write(zemDataItemValue(1.5f));
    // 1.5f is 0x3FC00000 in the image after the eight bytes of the double.
    const uint8_t* image = map->GetDataPointer(0);
    EXPECT_EQ(0x3F, image[8]);
    EXPECT_EQ(0xC0, image[9]);
    EXPECT_EQ(0xC0, image[0]); // sign and exponent of -2.75
    const zemDataItemValue r = map->FindItem("range")->Read();
    EXPECT_EQ(-2.75, r.d);
    // Conversion to an integer drops the fraction toward zero: -2.75 becomes -2, not -3.
    EXPECT_EQ(-2, r.s32);
    EXPECT_EQ(1.5f, map->FindItem("offset")->Read().f);
    // Values no integer can hold do not wrap into nonsense by accident.
    const zemDataItemValue big(1e300);
    // A double too large for the integer is held at the limit, and NaN becomes 0.
    EXPECT_EQ(INT64_MAX, big.s64);
    EXPECT_EQ(0, zemDataItemValue(std::nan("")).s64);
}

TEST(MemMap, OverlayItemTakesTheNextOffsetAndNoSpace)
{
    MapPtr map(CMemMap::Create());
    map->AddItem("UINT16", "control", true);
    // Passing false gives raw the next free offset without advancing it. Control ends at 2, so raw
    // and value both start there, and the size is 2 + 4 = 6.
    map->AddItem("UINT32", "raw", false);
    map->AddItem("UINT32", "value", true);
    map->Allocate();
    EXPECT_EQ(6u, map->GetSize());
    EXPECT_EQ(2u, map->FindItem("raw")->GetOffset());
    EXPECT_EQ(2u, map->FindItem("value")->GetOffset());
    map->FindItem("value")->Write(zemDataItemValue(uint32_t(0xA1B2C3D4)));
    EXPECT_EQ(0xA1B2C3D4u, map->FindItem("raw")->Read().u32);
}

TEST(MemMap, BufferItemsNeedALengthInBrackets)
{
    struct Case
    {
        const char* type;
        bool added;
    } cases[] = {{"BUFFER[16]", true}, {"BUFFER[x]", false}, {"BUFFER16", false}, {"BUFFER[16", false}};
    for (const Case& c : cases)
    {
        MapPtr map(CMemMap::Create());
        map->AddItem(c.type, "data", true);
        // A malformed length adds no item at all, so the lookup returns null.
        EXPECT_EQ(c.added, map->FindItem("data") != nullptr) << c.type;
    }

    MapPtr map(CMemMap::Create());
    map->AddItem("UINT8", "control", true);
    map->AddItem("BUFFER[16]", "data", true);
    map->Allocate();
    zemDataItem* data = map->FindItem("data");
    EXPECT_EQ(16u, data->GetSize());
    EXPECT_EQ("BUFFER[16]", data->GetDescription());
    uint8_t* bytes = data->Read().bytes;
    EXPECT_EQ(map->GetDataPointer(1), bytes);
    // Writing a number to a buffer item leaves its bytes as they were.
    data->Write(zemDataItemValue(uint8_t(7)));
    EXPECT_EQ(0, bytes[0]);
}

TEST(MemMap, StructureItemsAddressTheRootImage)
{
    MapPtr type(CMemMap::Create());
    type->AddItem("DOUBLE", "measured", true);
    type->AddItem("UINT16", "calibrated", true);

    MapPtr map(CMemMap::Create());
    map->AddStructType("cal_active_dac", type.get());
    type.reset(); // the map keeps its own copy

    MapPtr other(CMemMap::Create());
    other->AddItem("UINT8", "x", true);
    map->AddStructType("cal_active_dac", other.get()); // the first registration stays

    map->AddItem("cal_active_dac", "DAC[0]", true);
    map->Allocate();
    // The structure takes 8 bytes for the DOUBLE and 2 for the UINT16. Had the second registration
    // replaced the first, the size would be 1.
    EXPECT_EQ(10u, map->GetSize());
    zemDataItem* dac = map->FindItem("DAC[0]");
    ASSERT_NE(nullptr, dac);
    EXPECT_TRUE(dac->IsStructure());
    zemDataItem* calibrated = map->FindItem("DAC[0].calibrated");
    ASSERT_NE(nullptr, calibrated);
    // The member's offset counts from the start of the root image, which is why the two bytes
    // appear at 8 and 9.
    EXPECT_EQ(8u, calibrated->GetOffset());
    calibrated->Write(zemDataItemValue(uint16_t(0xBEEF)));
    EXPECT_EQ(0xBE, map->GetDataPointer(8)[0]);
    EXPECT_EQ(0xEF, map->GetDataPointer(9)[0]);
    EXPECT_EQ(nullptr, map->FindItem("DAC[0].missing"));
}

TEST(MemMap, PathPastAPlainItemReturnsTheItem)
{
    MapPtr map = ControlValueMap();
    EXPECT_EQ(map->FindItem("control"), map->FindItem("control.anything"));
    EXPECT_EQ(nullptr, map->FindItem("nothing"));
}

TEST(MemMap, LaterItemOfTheSameNameIsFound)
{
    MapPtr map(CMemMap::Create());
    map->AddItem("UINT8", "value", true);
    map->AddItem("UINT16", "value", true);
    map->Allocate();
    EXPECT_EQ(3u, map->GetSize());
    // Both items keep their space; the name leads to the second, which starts after the first
    // one's byte.
    EXPECT_EQ(1u, map->FindItem("value")->GetOffset());
    EXPECT_EQ(2u, map->GetItems().size());
}

TEST(MemMap, CloneCopiesItemsTypesAndImage)
{
    MapPtr map = ControlValueMap();
    map->FindItem("value")->Write(zemDataItemValue(uint16_t(99)));
    MapPtr copy(map->Clone(nullptr));
    EXPECT_EQ(99u, copy->FindItem("value")->Read().u16);
    // Writing to the copy must not reach the original, so the two images are separate.
    copy->FindItem("value")->Write(zemDataItemValue(uint16_t(5)));
    EXPECT_EQ(99u, map->FindItem("value")->Read().u16);
    EXPECT_EQ(5u, copy->FindItem("value")->Read().u16);
}

TEST(MemMap, ItemsAddedAfterAllocateStayOutsideTheImage)
{
    MapPtr map = ControlValueMap();
    map->AddItem("UINT32", "late", true);
    // Layout leaves the image at its earlier size, so late has no bytes behind it: the write is
    // dropped and the read gives 0 until Allocate runs again.
    map->Layout(0);
    zemDataItem* late = map->FindItem("late");
    late->Write(zemDataItemValue(uint32_t(1))); // must not write past the image
    EXPECT_EQ(0u, late->Read().u32);
    map->Allocate();
    late->Write(zemDataItemValue(uint32_t(1)));
    EXPECT_EQ(1u, late->Read().u32);
}
