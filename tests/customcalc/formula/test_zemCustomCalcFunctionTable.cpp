/*
 * Checks the table of formula functions and the table of log periods through the instances that
 * Get() returns. Both tables end in a marker row, and walking up to it proves their length. Rows
 * are addressed by number, so inserting or moving one shifts the indexes expected here and those
 * FindFunction returns. Build fills the tables with texts from the catalogue in force at that
 * moment, so the test that builds them under a catalogue has to build them again before it ends.
 */
#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "zemTestSupport.h"

namespace
{
// Turns row indexes into names, so that a failed group comparison prints readable names and also
// shows a wrong order.
std::vector<wxString> NamesOf(const zemCustomCalcFunctionTable& table, const std::vector<int>& entries)
{
    std::vector<wxString> names;
    for (int i : entries)
        names.push_back(table[i].name);
    return names;
}
} // namespace

TEST(zemCustomCalcFunctionTable, Walk_StopsAtTheTerminatorAfter56Entries)
{
    const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
    int walked = 0;
    // The loop has no bound of its own: it relies on the terminator row being present.
    while (table[walked].kind != zemCustomCalcFunctionDef::KIND_TERMINATOR)
        ++walked;
    EXPECT_EQ(walked, 56);
    // GetCount includes the terminator, so it is one more than the 56 rows walked, and the
    // terminator sits at index 56.
    EXPECT_EQ(table.GetCount(), 57);
    const zemCustomCalcFunctionDef& end = table[56];
    EXPECT_TRUE(end.name.empty() && end.syntax.empty() && end.example.empty() && end.help.empty());
    EXPECT_EQ(end.flags, 0u);

    // A few rows read back whole: flags, group and the escaped texts.
    EXPECT_EQ(table[30].name, "ISALARMSET");
    EXPECT_EQ(table[30].flags, 0x88Du);
    EXPECT_EQ(table[30].category, 5);
    EXPECT_EQ(table[30].syntax, "ISALARMSET( unique id name, \"ids alarm name\")");
    EXPECT_EQ(table[51].flags, 0x1001003u);
    EXPECT_EQ(table[55].example, "RND(10,20)");
    EXPECT_EQ(table[0].help,
              "NOTE: Nested IF statements are not supported at present.\n Supported logic operators are: '<', '>', "
              "'=', '<=', '>=', '!='");
    // Rows 1 to 5 are the keywords that accompany IF; they carry no help text, while IF in row 0
    // does.
    for (int keyword = 1; keyword <= 5; ++keyword)
        EXPECT_TRUE(table[keyword].help.empty()) << table[keyword].name;
}

TEST(zemCustomCalcFunctionTable, Groups_ListTheirEntriesInTableOrder)
{
    const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
    EXPECT_EQ(zemCustomCalcFunctionTable::GetGroupName(0), "Logical");
    EXPECT_EQ(zemCustomCalcFunctionTable::GetGroupName(8), "Diagnostics");
    // A group number without a name gives an empty text, not an error.
    EXPECT_EQ(zemCustomCalcFunctionTable::GetGroupName(10), "");
    EXPECT_EQ(NamesOf(table, table.GetGroupEntries(0)),
              (std::vector<wxString>{"IF", "ELSE", "THEN", "AND", "OR", "NOT"}));
    EXPECT_EQ(NamesOf(table, table.GetGroupEntries(8)),
              (std::vector<wxString>{"INTPOL", "CHK", "CHKADV", "BWCHK", "BWCHKADV", "LOGICCHK", "LOGICCHKADV"}));
    EXPECT_EQ(NamesOf(table, table.GetGroupEntries(9)),
              (std::vector<wxString>{"DEBUGCELL", "SETCELLBGCOL", "SETCELLTXTCOL", "RND"}));
    // The groups together hold as many entries as the walk finds before the terminator, so the
    // terminator belongs to no group.
    size_t total = 0;
    for (int g = 0; g < zemCustomCalcFunctionTable::GROUP_COUNT; ++g)
        total += table.GetGroupEntries(g).size();
    EXPECT_EQ(total, 56u);
}

TEST(zemCustomCalcFunctionTable, FindFunction_ExactNamesOutsideTheKeywords)
{
    // The match is case-sensitive and trims nothing, so "sum" and " SUM" fail. The six keywords
    // are in the table but are still answered with -1, and so is the empty name, although the
    // terminator row has one.
    const struct
    {
        const char* name;
        int index;
    } cases[] = {{"SUM", 6},   {"RND", 55},  {"GETIDVAL", 27}, {"sum", -1}, {"Sum", -1}, {" SUM", -1}, {"IF", -1},
                 {"THEN", -1}, {"ELSE", -1}, {"AND", -1},      {"OR", -1},  {"NOT", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(zemCustomCalcValidation::FindFunction(c.name), c.index) << c.name;
}

TEST(zemCustomCalcFunctionTable, Build_TranslatesHelpTextsPieceByPiece)
{
    {
        // The catalogue is in force only inside this block, and both Build calls must come after
        // it is set up.
        zemScopedCatalog catalog({{"Returns the sum of all arguments.", "Summe."},
                                  {"They are used to define the Total Range for the Inputs (IVal/WL/AL) and Outputs "
                                   "(WVal,AVal,Function Return Value).\n",
                                   "[piece 5]"},
                                  {"1 Week", "1 Woche"}});
        zemCustomCalcFunctionTable::Build();
        zemCustomCalcLogPeriodTable::Build();
        const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
        EXPECT_EQ(table[6].help, "Summe.");
        const wxString chkadv = table[37].help;
        EXPECT_TRUE(chkadv.StartsWith("Checks Input Value against WL and AL, returning an Interpolated value"));
        // This help text is joined from pieces that are looked up one at a time. Only the fifth
        // has a translation here, so it appears between neighbours that stay in English.
        EXPECT_NE(chkadv.Find("100.\n[piece 5]Using default values"), wxNOT_FOUND) << chkadv;
        EXPECT_EQ(zemCustomCalcLogPeriodTable::Get()[13].name, "1 Woche");
        EXPECT_EQ(table[6].name, "SUM"); // names are never translated
    }
    // Built again without a catalogue: the texts as written.
    zemCustomCalcFunctionTable::Build();
    // Without this second build the translated period names would remain for later tests.
    zemCustomCalcLogPeriodTable::Build();
    EXPECT_EQ(zemCustomCalcFunctionTable::Get()[6].help, "Returns the sum of all arguments.");
    EXPECT_EQ(zemCustomCalcFunctionTable::Get()[40].help.Freq('\n'), 11u);
}

TEST(zemCustomCalcLogPeriodTable, Walk_17RowsMonthsCountedInMonths)
{
    const zemCustomCalcLogPeriodTable& periods = zemCustomCalcLogPeriodTable::Get();
    int rows = 0;
    while (periods[rows].amount != 0)
        ++rows;
    EXPECT_EQ(rows, 17);
    EXPECT_TRUE(periods[17].name.empty());
    for (int i = 0; i < rows; ++i)
    {
        // Rows 14 to 16 count months because a month has no fixed length in seconds: 1 Year is 12.
        // The rows before them count seconds, so 1 Week is 7 * 86400 = 604800.
        const bool months = i >= 14;
        EXPECT_EQ(periods[i].unit, months ? zemCustomCalcLogPeriod::UNIT_MONTHS : zemCustomCalcLogPeriod::UNIT_SECONDS)
            << periods[i].name;
    }
    EXPECT_EQ(periods[0].name, "1 Minute");
    EXPECT_EQ(periods[0].amount, 60);
    EXPECT_EQ(periods[13].amount, 604800);
    EXPECT_EQ(periods[14].name, "1 Month");
    EXPECT_EQ(periods[15].amount, 6);
    EXPECT_EQ(periods[16].name, "1 Year");
    EXPECT_EQ(periods[16].amount, 12);
}
