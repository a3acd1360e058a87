/*
 * Checks the chromatograph master types from their key to the Lua script and the printed report. A
 * test creates a master block, sets its type by key, changes parameters, ids or the unit's stream
 * list, and then reads the result of UpdateScript or the rows of PrintSettings. Scripts come from
 * the host's resource texts with a stream count put in front, and reports are reduced to the cell
 * texts of each row. The unit, the host and the setup data live in the fixture and are shared by
 * the blocks of one test.
 */
#include <gtest/gtest.h>

#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "modbus/zemChromatMaster.h"
#include "report/zemReport.h"
#include "ui/controls/zemIntervalControl.h"
#include "zemModbusTestSupport.h"

namespace
{
// The order counts: the unit below numbers these from 42 and picks the value type by number.
const char* const kSplitSuffixes[] = {"_split_type", "_split_code", "_C2_percent", "_C3_percent",
                                      "_C4_percent", "_C5_percent", "_C6_percent", "_C7_percent",
                                      "_C8_percent", "_C9_percent", "_C10_percent"};

// A unit with the component-split ids of configuration "a".
class ChromatUnit : public zemStreamsTestUnit
{
public:
    ChromatUnit()
    {
        ids.AddGroup("Gas Chromatograph");
        uint32_t number = 42;
        for (const char* suffix : kSplitSuffixes)
        {
            // Numbers 42 and 43, the split type and code, become USHORT; the nine percentages from
            // 44 to 52 become DOUBLE.
            const bool code = number < 44;
            ids.AddId(rows.Row(number++, std::string("id_cpv_a") + suffix, code ? ZEM_TYPE_USHORT : ZEM_TYPE_DOUBLE));
        }
        ids.EndGroup();
    }
};

class ChromatMasterTest : public testing::Test
{
protected:
    // The namer is set on the class and not on a block, so one call here serves the blocks that a
    // test creates later.
    void SetUp() override { zemChromatMaster::SetIntervalNamer(&zemIntervalCodes::GetIntervalName); }
    std::unique_ptr<zemModbusMasterBlock> NewBlock(const char* key)
    {
        // The block created is owned by the returned pointer. The cast is unchecked and relies on
        // the MBMA tag giving a master block.
        auto block = std::unique_ptr<zemModbusMasterBlock>(
            static_cast<zemModbusMasterBlock*>(m_setup.CreateBlock(zemMakeTag("MBMA"))));
        block->SetDefaults();
        block->SetMasterType(key);
        return block;
    }
    // Each row of the report as its cells' texts.
    static std::vector<std::vector<wxString>> Rows(zemModbusMasterBlock& block)
    {
        zemReport* report = zemReport::Create();
        block.PrintSettings(*report, 0);
        std::vector<std::vector<wxString>> rows;
        for (int i = 0; i < report->GetElementCount(); ++i)
        {
            // Cell texts go to the row begun last. Texts before the first row, such as headings,
            // are dropped, and other element kinds are ignored.
            const auto& e = report->GetElement(i);
            if (e.kind == zemRK_RowBegin)
                rows.emplace_back();
            else if ((e.kind == zemRK_Text || e.kind == zemRK_PlainText) && !rows.empty())
                rows.back().push_back(e.text);
        }
        // The texts were copied into rows, so the report can be given back before they are
        // returned.
        zemReport::Delete(report);
        return rows;
    }

    // The order of these members matters: the scope takes the address of m_host and the setup data
    // that of m_unit, so both must be built before their users and destroyed after them.
    zemTemplateHost m_host;
    zemScopedMainCallback m_hostScope{&m_host};
    ChromatUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};
} // namespace

TEST_F(ChromatMasterTest, Types_KeysNamesAndScripts)
{
    // Two entries make two streams, hence NUM_STREAMS = 2 in the scripts below.
    m_unit.types = {2, 3};
    struct
    {
        const char* key;
        const char* name;
        const char* file;
    } cases[] = {
        {"Daniels2251", "Chromat (Daniels 2251)", "lua/mbma_chromat_daniels_2251.lua"},
        {"Daniels2350", "Chromat (Daniels 2350)", "lua/mbma_chromat_daniels_2350.lua"},
        {"Daniels2551", "Chromat (Daniels 2551)", "lua/mbma_chromat_daniels_2551.lua"},
        {"ABB8200", "Chromat (ABB 82000)", "lua/mbma_chromat_abb_8200.lua"},
        {"SiemensMaxumII", "Chromat (Siemens Maxum II)", "lua/mbma_chromat_siemens_maxum2.lua"},
    };
    for (const auto& c : cases)
    {
        auto block = NewBlock(c.key);
        zemModbusMasterType* type = block->GetCurrentType();
        ASSERT_NE(type, block->GetUnknownType()) << c.key;
        EXPECT_EQ(type->GetName(), c.name);
        EXPECT_TRUE(type->IsAvailable(&m_unit)) << "no gas ultrasonic stream needed";
        // The script is the stream count line, a blank line, the resource text and a closing
        // newline. The at() call throws if the host has no such resource, so a wrong file name
        // fails too.
        EXPECT_EQ(type->GenerateScript(), "NUM_STREAMS = 2\n\n" + m_host.resources.at(c.file) + "\n") << c.key;
        block->SetParameterInt("GC_STREAM2", 4);
        block->UpdateScript();
        EXPECT_NE(block->GetUserCode().find("GC_STREAM2 = 4\n"), wxString::npos) << c.key;
        EXPECT_EQ(zemLuacCheck(block->GetScript(), m_dir), "") << c.key;
    }
    // With neither resources nor streams the same frame remains: a count of 0, the blank line, an
    // empty text and the closing newline.
    m_host.resources.clear();
    m_unit.types.clear();
    EXPECT_EQ(NewBlock("ABB8200")->GetCurrentType()->GenerateScript(), "NUM_STREAMS = 0\n\n\n");
}

TEST_F(ChromatMasterTest, Report_FixedRowsAndEmptyValues)
{
    auto block = NewBlock("Daniels2251");
    const auto rows = Rows(*block);
    // Seven settings rows come first and nine component rows after them, so index 7 is the first
    // component and 15 the last. With nothing stored there are no stream or split type rows.
    ASSERT_EQ(rows.size(), 7u + 9u);
    EXPECT_EQ(rows[0], (std::vector<wxString>{"Chromat Config:", ""}));
    EXPECT_EQ(rows[2], (std::vector<wxString>{"Read Interval:", "Off"}));
    EXPECT_EQ(rows[3], (std::vector<wxString>{"Chromat Delay:", "", "seconds"}));
    EXPECT_EQ(rows[7], (std::vector<wxString>{"C<sub>2</sub>H<sub>6</sub>:", "0", "%"}));
    EXPECT_EQ(rows[15][0], "NC<sub>10</sub>H<sub>22</sub>:");
}

TEST_F(ChromatMasterTest, Report_RowsFollowTheParameters)
{
    m_unit.types = {2, 2, 2};
    m_unit.ids.FindByName("id_cpv_a_C2_percent", false)->GetValue()->SetDouble(12.3456789);
    m_unit.ids.FindByName("id_cpv_a_C10_percent", false)->GetValue()->SetDouble(100);
    auto block = NewBlock("Daniels2350");
    block->SetParameter("CHROMAT_CONFIG", "a");
    block->SetParameterInt("CHROMAT_TIME", 1);
    // Stream 1 is stored as 0 and prints as "None", stream 3 prints its number, and stream 2 stays
    // unset and gets no row. The text "two" is no number and prints as "No", and 8 is one past the
    // last split type.
    block->SetParameterInt("GC_STREAM1", 0);
    block->SetParameterInt("GC_STREAM3", 2);
    block->SetParameter("USE_GC_STREAM", "two");
    block->SetParameterInt("SPLIT_TYPE", 8);
    block->SetParameter("HB_ANALYSER", "<x>");
    block->SetParameter("ADDR_C6_PLUS", "17");
    const auto rows = Rows(*block);
    std::vector<std::vector<wxString>> expected = {
        {"Chromat Config:", "a"},
        {"Chromat ID:", ""},
        {"Read Interval:", "Every Cycle"},
        {"Chromat Delay:", "", "seconds"},
        {"Interpacket Delay:", "", "milliseconds"},
        {"Timeout:", "", "milliseconds"},
        {"Retries:", ""},
        {"FC Stream 1", "None"},
        {"FC Stream 3", "GC Stream 2"},
        {"Use GC Stream:", "No"},
        {"Split Type:", "Unknown"},
        {"C<sub>2</sub>H<sub>6</sub>:", "12.3457", "%"},
    };
    // Guards the indexing below. The sum is 12 + 8 + 1 + 2 + 14 = 37, the exact size checked at
    // the end: expected rows, remaining components, analyser, two headings and address rows.
    ASSERT_GE(rows.size(), expected.size() + 8 + 1 + 2 + 14);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << i;
    EXPECT_EQ(rows[expected.size() + 7], (std::vector<wxString>{"NC<sub>10</sub>H<sub>22</sub>:", "100", "%"}));
    const size_t after = expected.size() + 8;
    EXPECT_EQ(rows[after], (std::vector<wxString>{"Anaylser:", "<x>"}));
    EXPECT_EQ(rows[after + 1], std::vector<wxString>{"Additional Addresses:"});
    EXPECT_EQ(rows[after + 2], (std::vector<wxString>{"Component", "Address", "Min", "Max"}));
    EXPECT_EQ(rows[after + 3], (std::vector<wxString>{"C6+ Split:", "17", "", ""}));
    EXPECT_EQ(rows.size(), after + 3 + 14);

    // Types 0 to 7 print as C2+ to C9+, the number plus two. A text that is no number counts as 0
    // and so prints as C2+, while -1 is unknown.
    struct
    {
        const char* value;
        const char* shown;
    } types[] = {{"0", "C2+"}, {"7", "C9+"}, {"-1", "Unknown"}, {"x", "C2+"}};
    for (const auto& t : types)
    {
        auto other = NewBlock("ABB8200");
        other->SetParameter("SPLIT_TYPE", t.value);
        const auto printed = Rows(*other);
        // With no stream rows stored, the split type comes right after the seven settings rows.
        EXPECT_EQ(printed[7], (std::vector<wxString>{"Split Type:", t.shown})) << t.value;
    }
}

TEST_F(ChromatMasterTest, Refresh_FollowsEveryChangeOfItsInputs)
{
    // The steps build on one block: typed code, a parameter, the stream count and the master type
    // change in turn, and UpdateScript has to pick up each change.
    m_unit.types = {2};
    auto block = NewBlock("Daniels2251");
    block->UpdateScript();
    const wxString first = block->GetScript();
    block->SetUserCode("-- typed over\n");
    block->UpdateScript();
    EXPECT_EQ(block->GetScript(), first) << "user code gives way";
    block->SetParameterInt("CHROMAT_ID", 9);
    block->UpdateScript();
    EXPECT_NE(block->GetUserCode().find("CHROMAT_ID = 9\n"), wxString::npos);
    m_unit.types = {2, 2, 2};
    block->UpdateScript();
    EXPECT_TRUE(block->GetUserCode().Contains("NUM_STREAMS = 3\n"));
    block->SetMasterType("ABB8200");
    block->UpdateScript();
    EXPECT_TRUE(block->GetUserCode().Contains("ABB 8200"));
}
