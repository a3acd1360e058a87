/*
 * Checks that event and alarm items give back what they were created with, and that an alarm value
 * converts between number widths and formats itself by its type code. Items come from static
 * Create functions and go away through Release. Alarm items only point to their value records,
 * which therefore have to outlive them. A value record takes a number through any setter, and each
 * getter then sees it converted to its own width.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "common/logs/CEventItem.h"

TEST(CEventItem, KeepsNumberTimeAndText)
{
    const wxDateTime t(4, wxDateTime::Mar, 2026, 5, 6, 7);
    CEventItem* item = CEventItem::Create(99, t, "Power up");
    ASSERT_NE(nullptr, item);
    // Reads and releases through the base interface, so the calls must reach CEventItem by virtual
    // dispatch.
    zemEventItem* e = item;
    EXPECT_EQ(99u, e->GetNumber());
    EXPECT_EQ(t, e->GetTime());
    EXPECT_EQ("Power up", e->GetText());
    e->Release();
}

TEST(CAlarmItem, ClearedAndActiveForms)
{
    zemAlarmValue v1(100, 0, 1, "Pressure"), v2(101, 1, 5, "Count.1");
    const wxDateTime on(1, wxDateTime::Feb, 2026, 10, 0, 0), off(1, wxDateTime::Feb, 2026, 11, 0, 0);

    // The group text comes before the alarm text in the arguments. No state is passed: a cleared
    // alarm always reads as state 0 here, with flag 1.
    zemAlarmItem* cleared = CAlarmItem::CreateCleared(5, on, off, "Stream 1", "High pressure", 3, {&v1}, {&v2}, 11, 12);
    ASSERT_NE(nullptr, cleared);
    EXPECT_EQ(5u, cleared->GetNumber());
    EXPECT_EQ(on, cleared->GetActivationTime());
    EXPECT_EQ(off, cleared->GetDeactivationTime());
    EXPECT_EQ(0u, cleared->GetState());
    EXPECT_EQ("High pressure", cleared->GetText());
    EXPECT_EQ("Stream 1", cleared->GetGroupText());
    EXPECT_EQ(3u, cleared->GetClass());
    EXPECT_EQ(11u, cleared->GetOnRef());
    EXPECT_EQ(12u, cleared->GetOffRef());
    EXPECT_EQ(1, cleared->GetFlag());
    ASSERT_EQ(1u, cleared->GetDeactivationValues().size());
    // The same pointer is expected, so the record itself is listed and not a copy of it.
    EXPECT_EQ(&v2, cleared->GetDeactivationValues()[0]);

    // Takes a state but no deactivation time, which must then read as an invalid date.
    zemAlarmItem* active = CAlarmItem::CreateActive(6, on, 1, "G", "T", 0, {&v1, &v2}, {}, 0, 0);
    ASSERT_NE(nullptr, active);
    EXPECT_FALSE(active->GetDeactivationTime().IsValid());
    EXPECT_EQ(1u, active->GetState());
    EXPECT_EQ(0, active->GetFlag());
    EXPECT_TRUE(active->GetDeactivationValues().empty());

    // Takes its arguments in the order of CreateCleared and must give the cleared form too, so the
    // 5 is the class and not the state.
    zemAlarmItem* viaCreate = CAlarmItem::Create(7, on, off, "G", "T", 5, {}, {}, 0, 0);
    EXPECT_EQ(0u, viaCreate->GetState());
    EXPECT_EQ(off, viaCreate->GetDeactivationTime());

    // Releasing items leaves the value records alone (they live on the stack here).
    cleared->Release();
    active->Release();
    viaCreate->Release();
    EXPECT_EQ("Pressure", v1.GetName());
}

TEST(CAlarmItem, ValueLists_AreCopies)
{
    zemAlarmValue a(1, 0, 1, "a"), b(2, 0, 1, "b");
    zemAlarmItem* item = CAlarmItem::CreateActive(1, wxDateTime::Now(), 1, "", "", 0, {&a, &b}, {}, 0, 0);
    zemAlarmValueList first = item->GetActivationValues();
    zemAlarmValueList second = item->GetActivationValues();
    EXPECT_EQ(first, second);
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ(&a, first[0]);
    EXPECT_EQ(&b, first[1]);
    // Empties the caller's list only; the item must still list both records afterwards.
    first.clear();
    EXPECT_EQ(2u, item->GetActivationValues().size());
    item->Release();
}

TEST(zemAlarmValue, ValueText_ByTypeCode)
{
    struct Case
    {
        const char* name;
        // Picks the width and sign that are read for the text, independently of the setter used.
        // An int8 of -1 read as type 4 is widened to 0xFFFF and shows 65535. Integers are padded
        // on the left to ten characters, reals have five decimals, and codes outside 1 to 8 give
        // "No Value".
        uint16_t type;
        std::function<void(zemAlarmValue&)> set;
        const char* text;
    };
    const Case cases[] = {
        {"double zero", 1, [](zemAlarmValue& v) { v.SetDouble(0); }, "0.00000"},
        {"double", 1, [](zemAlarmValue& v) { v.SetDouble(-12.345678); }, "-12.34568"},
        {"fresh float", 2, [](zemAlarmValue&) {}, "0.00000"},
        {"float", 2, [](zemAlarmValue& v) { v.SetFloat(0.5f); }, "0.50000"},
        {"u32 7", 5, [](zemAlarmValue& v) { v.SetUInt32(7); }, "         7"},
        {"u32 max", 5, [](zemAlarmValue& v) { v.SetUInt32(4294967295u); }, "4294967295"},
        {"u8 255", 3, [](zemAlarmValue& v) { v.SetUInt8(255); }, "       255"},
        {"u16 from s8 -1", 4, [](zemAlarmValue& v) { v.SetInt8(-1); }, "     65535"},
        {"s8 -1", 6, [](zemAlarmValue& v) { v.SetInt8(-1); }, "        -1"},
        {"s16", 7, [](zemAlarmValue& v) { v.SetInt16(-300); }, "      -300"},
        {"s32 from double", 8, [](zemAlarmValue& v) { v.SetDouble(-2.9); }, "        -2"},
        {"type 0", 0, [](zemAlarmValue& v) { v.SetInt32(1); }, "No Value"},
        {"type 9", 9, [](zemAlarmValue& v) { v.SetInt32(1); }, "No Value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zemAlarmValue v(10, 2, c.type, "Id");
        c.set(v);
        EXPECT_EQ(wxString(c.text), v.GetValueText());
    }
}

TEST(zemAlarmValue, Setters_FillEveryWidth)
{
    zemAlarmValue v(1234, 3, 8, "Temp.3");
    EXPECT_EQ(1234, v.GetIdNumber());
    EXPECT_EQ(3, v.GetElementIndex());
    EXPECT_EQ(8, v.GetTypeCode());
    EXPECT_EQ("Temp.3", v.GetName());
    EXPECT_EQ(0u, v.GetUInt32());
    EXPECT_EQ(0.0, v.GetDouble());

    // 300 is 0x12C, so the 8-bit getters see its low byte 0x2C, which is 44.
    v.SetInt32(300);
    EXPECT_EQ(44, v.GetUInt8());
    EXPECT_EQ(44, v.GetInt8());
    EXPECT_EQ(300, v.GetInt16());
    EXPECT_EQ(300, v.GetUInt16());
    EXPECT_EQ(300.0, v.GetDouble());
    EXPECT_EQ(300.0f, v.GetFloat());

    // A signed source is sign-extended, so all wider unsigned getters see only one bits.
    v.SetInt8(-1);
    EXPECT_EQ(0xFFFF, v.GetUInt16());
    EXPECT_EQ(0xFFFFFFFFu, v.GetUInt32());
    EXPECT_EQ(-1, v.GetInt32());
    EXPECT_EQ(-1.0, v.GetDouble());

    // An unsigned source is zero-extended: the wider getters keep 200, while the signed byte reads
    // 200 - 256 = -56.
    v.SetUInt8(200);
    EXPECT_EQ(-56, v.GetInt8());
    EXPECT_EQ(200, v.GetInt16());
    EXPECT_EQ(200u, v.GetUInt32());

    v.SetUInt32(0xFFFFFFFFu);
    EXPECT_EQ(-1, v.GetInt32());
    // The double comes from the unsigned number, not from the -1 that the same bits mean as a
    // signed one.
    EXPECT_EQ(4294967295.0, v.GetDouble());

    // Integers drop the fraction towards zero, giving -3, or 2^32 - 3 when unsigned. The float is
    // made from the double and keeps the fraction.
    v.SetDouble(-3.7);
    EXPECT_EQ(-3, v.GetInt32());
    EXPECT_EQ(0xFFFFFFFDu, v.GetUInt32());
    EXPECT_EQ(static_cast<float>(-3.7), v.GetFloat());

    v.SetDouble(5000000000.0); // above 32 bits: the low 32 bits of the 64-bit value
    // 5000000000 - 4294967296 = 705032704 is what remains in the low 32 bits.
    EXPECT_EQ(static_cast<uint32_t>(5000000000ull), v.GetUInt32());
}

TEST(zemAlarmValue, Setters_OutOfRangeFloatsAreDefined)
{
    // Regression guard: casting NaN or 1e300 to an integer is undefined behaviour.
    zemAlarmValue v(1, 0, 8, "x");
    // NaN has no integer value, so the integer getters must give 0.
    v.SetDouble(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(0, v.GetInt32());
    // Beyond the range of a float, which becomes infinite instead of holding some arbitrary
    // number.
    v.SetDouble(1e300);
    EXPECT_TRUE(std::isinf(v.GetFloat()));
    v.SetFloat(-1e30f);
    EXPECT_EQ(0u, v.GetUInt32()); // low 32 bits of the smallest 64-bit integer
}
