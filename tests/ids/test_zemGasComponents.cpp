/*
 * Checks the gas component table and the arithmetic that turns a component plus a column or group
 * into an id number. The fixture fills one id manager for the whole suite, and the tests look
 * computed numbers up in it and compare the names found. Fixed numbers are pinned too, so a shift
 * in the numbering shows up directly.
 */
#include <gtest/gtest.h>

#include <set>

#include "ids/zemFCIdManager.h"
#include "ids/zemGasComponents.h"
#include "ids/zemIdType.h"

namespace
{
class zemGasComponentsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Built once before the first test and shared by them all, so a test that changed it would
        // affect later ones.
        s_ids = new zemFCIdManager();
        s_ids->RegisterBuiltInIds();
    }
    static void TearDownTestSuite()
    {
        delete s_ids;
        s_ids = nullptr;
    }
    static wxString NameOf(uint16_t number)
    {
        zemIdType* id = s_ids->FindById(number, 0);
        // The placeholder text turns a failed lookup into a readable name mismatch.
        return zemIdType::IsEmptyId(id) ? wxString("(none)") : id->GetUniqueName();
    }
    static zemFCIdManager* s_ids;
};
zemFCIdManager* zemGasComponentsTest::s_ids = nullptr;

TEST_F(zemGasComponentsTest, TableHoldsBothFamiliesInOrder)
{
    std::set<wxString> suffixes, labels;
    for (int c = 0; c < zemGAS_COMPONENT_COUNT; ++c)
    {
        const zemGasComponent& component = zemGasComponents[c];
        EXPECT_EQ(component.index, c);
        // Rows 0 to 21 must be standard and 22 to 54 extended.
        EXPECT_EQ(component.family, c < 22 ? zemGF_Standard : zemGF_Extended) << c;
        EXPECT_TRUE(wxString(component.label).EndsWith(":")) << component.label;
        suffixes.insert(component.suffix);
        labels.insert(component.label);
    }
    // A set drops duplicates, so a size of 55 proves there are that many distinct suffixes.
    EXPECT_EQ(suffixes.size(), 55u);
    EXPECT_EQ(labels.size(), 55u);
}

// Every computed id number names the component's own id in the dictionary.
TEST_F(zemGasComponentsTest, IdRulesMatchTheDictionaryNames)
{
    // Indexed by column value, so the order must follow the enum.
    const char* const gasColumns[] = {"keypad", "max", "min", "hi", "lo"};
    // Hvid and hvid differ only in case, and the comparison is case-sensitive.
    const char* const gpaGroups[] = {"Mr", "Gid", "Hvid", "Hmid", "hvid", "hmid", "GPA2145_bi"};
    for (const zemGasComponent& component : zemGasComponents)
    {
        for (int column = 0; column < zemGDC_COUNT; ++column)
            EXPECT_EQ(NameOf(zemGasDataIdNumber(component, zemGasDataColumn(column))),
                      wxString("id_spv_gas_") + gasColumns[column] + "_" + component.suffix);
        for (int group = 0; group < zemGPA_GROUP_COUNT; ++group)
            EXPECT_EQ(NameOf(zemGpaIdNumber(zemGpaGroup(group), component.index)),
                      wxString("id_spv_gas_") + gpaGroups[group] + "_" + component.suffix);
    }
}

TEST_F(zemGasComponentsTest, PinnedNumbersAndStreamKeys)
{
    EXPECT_EQ(zemGasDataIdNumber(zemGasComponents[0], zemGDC_Keypad), 472);
    // Standard columns lie 22 apart: 472 + 3 * 22 = 538.
    EXPECT_EQ(zemGasDataIdNumber(zemGasComponents[0], zemGDC_High), 538);
    EXPECT_EQ(wxString(zemGasComponents[54].label), "Sulfur Dioxide:");
    // Extended columns lie 33 apart, starting at 582: 582 + 4 * 33 + 32 = 746.
    EXPECT_EQ(zemGasDataIdNumber(zemGasComponents[54], zemGDC_Low), 746);
    EXPECT_EQ(zemGasDataIdNumber(zemGasComponents[22], zemGDC_Keypad), 582);
    EXPECT_EQ(zemGpaIdNumber(zemGPA_Mr, 44), 792);
    // Six groups of 55 after Mr: 792 + 330 = 1122.
    EXPECT_EQ(zemGpaIdNumber(zemGPA_bi, 44), 1122);
    EXPECT_EQ(zemGpaIdNumber(zemGPA_bi, 21), 1099);
    EXPECT_EQ(zemStreamIdKey(472, 2), (472u << 16) | 2u);
    for (const zemGasComponent& component : zemGasComponents)
        for (int column = 0; column < zemGDC_COUNT; ++column)
        {
            const uint32_t key = zemStreamIdKey(zemGasDataIdNumber(component, zemGasDataColumn(column)), 2);
            EXPECT_EQ(key & 0xFFFFu, 2u);
            // Splits the key back into id number (high 16 bits) and stream (low 16 bits).
            zemIdType* id = s_ids->FindById(uint16_t(key >> 16), uint16_t(key & 0xFFFF));
            ASSERT_FALSE(zemIdType::IsEmptyId(id)) << component.label;
        }
}
} // namespace
