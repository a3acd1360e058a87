/*
 * Writes the gas data report and the GPA 2145 report into a zemReport and compares the tables read
 * back from it with the expected texts. The fixture owns a dictionary of the built-in ids, and a
 * test sets values in it before it writes. The writers get no dictionary: they ask callbacks for
 * texts by a 32-bit key, and the callbacks look the id up and format it. zemReportTables then
 * turns the report's elements into rows and column spans.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ids/zemFCIdManager.h"
#include "ids/zemGasComponents.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "ids/zemTextTable.h"
#include "pages/stream/zemGasReports.h"
#include "report/zemReport.h"
#include "zemReportTables.h"

namespace
{
class BuiltInTexts : public zemIdTextSource
{
public:
    wxString GetTranslatedText(uint32_t id) override { return m_table.GetText(id); }
    // Returning false leaves the output untouched, so the expected names come from the built-in
    // table alone.
    bool GetCustomText(uint32_t, wxString&) override { return false; }

private:
    zemTextTable m_table;
};

// A report written from a real dictionary, the way a page built for printing
// answers: the id's full name and its own formatted value.
class zemGasReportsTest : public ::testing::Test
{
protected:
    void SetUp() override { ids.RegisterBuiltInIds(); }
    // The result is not checked here, so tests may pass only numbers that the built-in ids
    // contain.
    zemIdType* Id(uint16_t number, int stream) { return ids.FindById(number, uint16_t(stream)); }
    // The deleter is part of the pointer's type because a report is made by Create and has to go
    // back through Delete.
    std::unique_ptr<zemReport, void (*)(zemReport*)> Write(int stream)
    {
        std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
        // A key holds the id number in its upper 16 bits and the stream in its lower 16. Methane
        // keypad 472 on stream 2 is 0x01D80002, which splits back into 472 and 2.
        auto find = [this](uint32_t key) { return ids.FindById(uint16_t(key >> 16), uint16_t(key & 0xFFFF)); };
        zemWriteGasDataReport(
            *report, stream,
            [&](uint32_t key) {
                zemIdType* id = find(key);
                return zemIdType::IsEmptyId(id) ? wxString("Unknown") : zemIdFormat::GetFullName(*id);
            },
            [&](uint32_t key) {
                // Only the value callback records its keys, so the count checked later is one of
                // values and not of names.
                keys.push_back(key);
                zemIdType* id = find(key);
                return zemIdType::IsEmptyId(id) ? wxString("Unknown") : zemIdFormat::FormatValue(*id);
            });
        return report;
    }
    // Declared before ids, which keeps its address: members are built in this order and destroyed
    // in reverse, so the texts outlive the dictionary.
    BuiltInTexts texts;
    zemFCIdManager ids{&texts};
    std::vector<uint32_t> keys;
};

TEST_F(zemGasReportsTest, TwoTablesOfSixAndFiftyEightRows)
{
    auto report = Write(0);
    const std::vector<zemReportTable> tables = zemReportTables(*report);
    ASSERT_EQ(tables.size(), 2u);
    ASSERT_EQ(tables[0].rows.size(), 6u);
    // Two heading rows, 22 standard gases in rows 2 to 23, the Extended row 24 and 33 gases in
    // rows 25 to 57 make 58.
    ASSERT_EQ(tables[1].rows.size(), 58u);
    EXPECT_EQ(tables[0].rows[0], std::vector<wxString>{"Selection"});
    EXPECT_EQ(tables[0].spans[0], std::vector<int>{2});
    EXPECT_EQ(tables[0].rows[1][0], "Gas select1");
    for (size_t r = 1; r < 6; ++r)
        EXPECT_NE(tables[0].rows[r][0], "Normalise Gas") << "the normalisation is not printed";

    const zemReportTable& gas = tables[1];
    EXPECT_EQ(gas.rows[0], std::vector<wxString>{"Standard"});
    EXPECT_EQ(gas.spans[0], std::vector<int>{6});
    EXPECT_EQ(gas.rows[1], (std::vector<wxString>{"", "Keypad", "Max", "Min", "High", "Low"}));
    EXPECT_EQ(gas.rows[2][0], "Methane:");
    EXPECT_EQ(gas.rows[23][0], "Carbon Dioxide:");
    EXPECT_EQ(gas.rows[24], std::vector<wxString>{"Extended"});
    EXPECT_EQ(gas.rows[25][0], "2 Methylpentane:") << "no column titles after Extended";
    EXPECT_EQ(gas.rows[57][0], "Sulfur Dioxide:");
    for (size_t r = 2; r < 58; ++r)
    {
        // A gas row has its label and five values; the Extended row is a single cell.
        EXPECT_EQ(gas.rows[r].size(), r == 24 ? 1u : 6u) << r;
    }
    // The font pushed at the start is popped at the end.
    EXPECT_EQ(report->GetElement(0).kind, zemRK_FontBegin);
    EXPECT_EQ(report->GetElement(report->GetElementCount() - 1).kind, zemRK_FontEnd);
}

TEST_F(zemGasReportsTest, ValuesUseTheIdsOwnFormats)
{
    const int stream = 2;
    Id(472, stream)->GetValue()->SetDouble(85.5); // methane keypad
    // 1e38 is the number that stands for no value and prints as dashes.
    Id(538, stream)->GetValue()->SetDouble(1e38); // methane high
    Id(560, stream)->GetValue()->SetDouble(-5);
    Id(466, stream)->GetValue()->SetUShort(1);
    Id(467, stream)->GetValue()->SetUShort(9); // past the list
    // The report is a temporary that is deleted at the end of this statement, so the tables must
    // hold their own copies of the texts.
    const std::vector<zemReportTable> tables = zemReportTables(*Write(stream));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].rows[1][1], "Chromatograph");
    EXPECT_EQ(tables[0].rows[2][1], "Unknown (9)");
    const std::vector<wxString>& methane = tables[1].rows[2];
    ASSERT_EQ(methane.size(), 6u);
    // The format pads to ten characters with five decimals.
    EXPECT_EQ(methane[1], "  85.50000");
    EXPECT_EQ(methane[4], "--------");
    EXPECT_EQ(methane[5], "  -5.00000");
    // Every value asked for must belong to the stream that was passed in; a key with another lower
    // half would print a different stream's value.
    for (uint32_t key : keys)
        EXPECT_EQ(key & 0xFFFFu, 2u) << (key >> 16);
    // Five selections in the first table, then 55 gases with five values each, which is 275.
    EXPECT_EQ(keys.size(), 5u + 275u);
}

// Ids the dictionary lacks print "Unknown" and every row keeps its place.
TEST_F(zemGasReportsTest, MissingIdsPrintUnknown)
{
    // RegisterBuiltInIds is not called on this dictionary, so the lookups find nothing.
    zemFCIdManager empty(&texts);
    std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
    auto text = [&](uint32_t key) {
        zemIdType* id = empty.FindById(uint16_t(key >> 16), uint16_t(key & 0xFFFF));
        return zemIdType::IsEmptyId(id) ? wxString("Unknown") : wxString("known");
    };
    zemWriteGasDataReport(*report, 0, text, text);
    const std::vector<zemReportTable> tables = zemReportTables(*report);
    ASSERT_EQ(tables.size(), 2u);
    ASSERT_EQ(tables[0].rows.size(), 6u);
    ASSERT_EQ(tables[1].rows.size(), 58u);
    EXPECT_EQ(tables[0].rows[1], (std::vector<wxString>{"Unknown", "Unknown"}));
    // The gas label survives because it comes from the writer and not from a callback.
    EXPECT_EQ(tables[1].rows[57],
              (std::vector<wxString>{"Sulfur Dioxide:", "Unknown", "Unknown", "Unknown", "Unknown", "Unknown"}));
}
} // namespace

namespace
{
// This report needs a value callback only; its labels and column titles come from the writer
// itself.
std::unique_ptr<zemReport, void (*)(zemReport*)> WriteGpa(zemFCIdManager& ids, int stream)
{
    std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
    zemWriteGpa2145Report(*report, stream, [&](uint32_t key) {
        zemIdType* id = ids.FindById(uint16_t(key >> 16), uint16_t(key & 0xFFFF));
        return zemIdType::IsEmptyId(id) ? wxString("Unknown") : zemIdFormat::FormatValue(*id);
    });
    return report;
}

TEST_F(zemGasReportsTest, Gpa2145_OneTableOfBothFamilies)
{
    // The range holds 385 ids, 55 gases with seven values each. Setting them all to zero first
    // makes any cell that is not set below predictable.
    for (uint16_t n = 748; n <= 1132; ++n)
        Id(n, 1)->GetValue()->SetDouble(0);
    Id(748, 1)->GetValue()->SetDouble(16.043); // methane Mr
    Id(1132, 1)->GetValue()->SetDouble(1e38);  // sulfur dioxide bi
    Id(913, 1)->GetValue()->SetDouble(23891);  // methane Hmid, third column
    auto report = WriteGpa(ids, 1);
    const std::vector<zemReportTable> tables = zemReportTables(*report);
    ASSERT_EQ(tables.size(), 1u);
    const zemReportTable& table = tables[0];
    ASSERT_EQ(table.rows.size(), 58u);
    EXPECT_EQ(table.rows[0], std::vector<wxString>{"Standard"});
    EXPECT_EQ(table.spans[0], std::vector<int>{6});
    EXPECT_EQ(table.rows[1], (std::vector<wxString>{"", "Mr", "Gid", "Hmid", "Hvid", "hmid", "hvid", "bi"}));
    // Ten characters is a minimum width: 23891.00000 takes eleven and is not cut. Id 913 lies 165
    // above 748 yet fills the third value column.
    EXPECT_EQ(table.rows[2], (std::vector<wxString>{"Methane:", "  16.04300", "   0.00000", "23891.00000", "   0.00000",
                                                    "   0.00000", "   0.00000", "   0.00000"}));
    EXPECT_EQ(table.rows[24], std::vector<wxString>{"Extended"});
    EXPECT_EQ(table.rows[25][0], "2 Methylpentane:") << "no header row after Extended";
    EXPECT_EQ(table.rows[57].back(), "--------");
    int zeros = 0;
    for (size_t r = 2; r < 58; ++r)
    {
        if (r == 24)
            continue;
        ASSERT_EQ(table.rows[r].size(), 8u) << r;
        for (size_t c = 1; c < 8; ++c)
            zeros += table.rows[r][c] == "   0.00000" ? 1 : 0;
    }
    // All 385 values are zero except the three set above, so a value printed twice or a column
    // left out would change the count.
    EXPECT_EQ(zeros, 385 - 3);
    EXPECT_EQ(report->GetElement(0).kind, zemRK_FontBegin);
    EXPECT_EQ(report->GetElement(report->GetElementCount() - 1).kind, zemRK_FontEnd);
}
} // namespace
