/*
 * Checks the table that maps numeric text ids to a symbol name and a display text, and the search
 * that leads back from symbol to id. One test compares chosen ids, two of them past the end of the
 * table. The other two walk ids 1 to COUNT and test the symbols for form, uniqueness and the way
 * back, and the texts for emptiness. Id 0 is both the null entry and the answer for a symbol that
 * is not found.
 */
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ids/zemTextTable.h"

TEST(zemTextTable, Lookups)
{
    zemTextTable t;
    struct Case
    {
        uint32_t id;
        const char* symbol;
        const char* text;
    };
    // The last real id is 6716, so 6717 gets a made-up symbol and text that carry its number. That
    // number is printed signed, which is why 0xFFFFFFFF comes out as -1.
    const Case cases[] = {
        {0, "TXT_NULL", ""},
        {1, "TXT_CurrentRTC", "Time"},
        {3, "TXT_Yes", "Yes"},
        {9, "TXT_Dash", "---"},
        {19, "TXT_Ten", "10"},
        {131, "TXT_Unm3", "m<sup>3</sup>"},
        {336, "TXT_UnKgCm2", "kg/cm<sup>2</sup>"},
        {359, "TXT_UnDegC", "&deg;C"},
        {1236, "TXT_OnAlm", "ON:ALM"},
        {5503, "TXT_Nac_Gen_QLow", "Lo flow"},
        {6704, "TXT_Alarms_Acknowledged", "Alarms Acknowledged"},
        {6714, "TXT_GUI_EJECT_SDCARD", "Safely Remove\nSD Card"},
        {6716, "TXT_GUI_SDCARD_CAN_BE_REMOVED", "SD Card can now be safely removed."},
        {6717, "TXT_UNKNOWN_6717", "[TextId:6717]"},
        {0xFFFFFFFFu, "TXT_UNKNOWN_-1", "[TextId:-1]"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(t.GetSymbol(c.id), c.symbol) << c.id;
        EXPECT_EQ(t.GetText(c.id), wxString::FromUTF8(c.text)) << c.id;
    }
    EXPECT_EQ(t.FindTextId("TXT_Yes"), 3);
    // The search is case-sensitive. The placeholder symbol made for 6717 is not found either, so
    // it cannot be turned back into its id.
    EXPECT_EQ(t.FindTextId("txt_yes"), 0);
    EXPECT_EQ(t.FindTextId("TXT_NULL"), 0);
    EXPECT_EQ(t.FindTextId("TXT_UNKNOWN_6717"), 0);
    EXPECT_EQ(t.FindTextId(""), 0);
}

TEST(zemTextTable, Symbols_AllUniqueAndFoundAgain)
{
    zemTextTable t;
    auto wellFormed = [](const wxString& s) {
        // Length 4 is the bare prefix with no name after it.
        if (!s.StartsWith("TXT_") || s.length() == 4)
            return false;
        for (wxUniChar c : s)
            if (!(c.IsAscii() && (isalnum(int(c.GetValue())) || c == '_')))
                return false;
        return true;
    };
    std::set<wxString> seen;
    for (uint32_t id = 1; id <= zemTextTable::COUNT; ++id)
    {
        const wxString s = t.GetSymbol(id);
        // Assertions end the test at the first bad id, where expectations could report thousands.
        ASSERT_TRUE(wellFormed(s)) << id << " " << s;
        ASSERT_TRUE(seen.insert(s).second) << "duplicate " << s;
        ASSERT_EQ(t.FindTextId(s), int32_t(id)) << s;
    }
    EXPECT_EQ(seen.size(), 6716u);
    // The first name of a few hundred-id runs.
    EXPECT_EQ(t.GetSymbol(101), "TXT_VolumeHrUnit");
    EXPECT_EQ(t.GetSymbol(3001), "TXT_AGA10");
    EXPECT_EQ(t.GetSymbol(6101), "TXT_hardware_hart1_xmtr1_per_sf_request");
    EXPECT_EQ(t.GetSymbol(6701), "TXT_SDC_NO7461DAT");
    EXPECT_EQ(t.GetSymbol(1235), "TXT_OnOK");
}

TEST(zemTextTable, Texts_OthersAreReadableAndOneEmpty)
{
    zemTextTable t;
    // The empty one is the "no prefix" entry of the energy units.
    std::vector<uint32_t> empty;
    for (uint32_t id = 1; id <= zemTextTable::COUNT; ++id)
        if (t.GetText(id).empty())
            empty.push_back(id);
    EXPECT_EQ(empty, std::vector<uint32_t>{66});
    EXPECT_EQ(t.GetSymbol(66), "TXT_NONE");
    EXPECT_EQ(t.GetText(6), "Waiting");
    EXPECT_EQ(t.GetText(6709), "Diagnostics Board reset request received");
    EXPECT_EQ(t.GetText(5444), "Powerup");
}
