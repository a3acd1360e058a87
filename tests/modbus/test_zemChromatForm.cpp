/*
 * Checks the form that edits a chromatograph master's settings as texts and choice values. Load
 * fills the form from the block's parameters and from the split ids whose names carry the
 * configuration letter, Check returns the first error message or an empty text, and Save writes
 * parameters and ids back. The form's model decides which fields are checked and saved. The tests
 * change the block, the ids or the form between these steps and then look at what Save left
 * behind. Block and ids are shared state of the fixture, so tests that loop over cases reset what
 * they use.
 */
#include <gtest/gtest.h>

#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "modbus/zemChromatForm.h"
#include "zemDecimalCommaLocale.h"
#include "zemMasterBlockFixture.h"

namespace
{
// Gives each test a master block and a unit that has split ids for configuration letter "a" alone.
// Tests with another letter rely on that gap.
class ChromatFormTest : public zemMasterBlockTestOf<zemStreamsTestUnit>
{
protected:
    ChromatFormTest()
    {
        m_unit.ids.AddGroup("Gas Chromatograph");
        // Numbers run on through both loops: type and code take 42 and 43, and the percentages
        // follow from 44 in the order of COMPONENT_SUFFIXES.
        uint32_t number = 42;
        for (const char* suffix : {"_split_type", "_split_code"})
            m_unit.ids.AddId(m_unit.rows.Row(number++, std::string("id_cpv_a") + suffix, ZEM_TYPE_USHORT));
        for (const char* suffix : zemChromatForm::COMPONENT_SUFFIXES)
            m_unit.ids.AddId(m_unit.rows.Row(number++, std::string("id_cpv_a") + suffix, ZEM_TYPE_DOUBLE));
        m_unit.ids.EndGroup();
    }
    zemIdValue* Id(const char* suffix)
    {
        // The lookup result is used unchecked, so the suffix has to be one that the constructor
        // registered.
        return m_unit.ids.FindByName(wxString("id_cpv_a") + suffix, false)->GetValue();
    }
    std::vector<wxString> Names() const
    {
        std::vector<wxString> names;
        for (const auto& p : m_block->GetParameters())
            names.push_back(p.name);
        // Sorting takes the order in which Save stores the parameters out of the comparison.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Takes its argument by value, so the caller's list keeps its order.
    static std::vector<wxString> Sorted(std::vector<wxString> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Parameters that a save writes for all three models; the test adds each model's own names and one
// GC_STREAM name per stream.
const std::vector<wxString> kShared = {"CHROMAT_CONFIG",    "CHROMAT_ID", "CHROMAT_TIME", "CHROMAT_DELAY",
                                       "INTERPACKET_DELAY", "TIMEOUT",    "RETRIES",      "USE_GC_STREAM"};
} // namespace

TEST_F(ChromatFormTest, Load_AnEmptyMasterShowsTheDefaults)
{
    // Chosen to show the rounding: percentages appear with six significant digits, so 12.3456789
    // gives "12.3457", while the split code loses its fraction and 7.9 gives "7".
    Id("_C2_percent")->SetDouble(12.3456789);
    Id("_split_code")->SetDouble(7.9);
    Id("_split_type")->SetLong(9);
    zemChromatForm form(zemChromatForm::DANIEL2350);
    // The 3 is the number of streams, which sets the length of form.streams.
    form.Load(*m_block, &m_unit.ids, 3);
    EXPECT_EQ(form.config, "a");
    EXPECT_EQ(std::vector<wxString>(
                  {form.interpacketDelay, form.chromatId, form.delay, form.timeout, form.retries, form.noDataTimeout}),
              std::vector<wxString>({"100", "1", "0", "2000", "3", "300"}));
    EXPECT_EQ(form.readInterval, 1) << "Continuous";
    EXPECT_EQ(std::vector<long>({form.useGcStream, form.useGcStatus, form.useSoftwareStatus, form.useHardwareStatus,
                                 form.clearNewData}),
              std::vector<long>({1, 1, 1, 1, 1}));
    EXPECT_EQ(form.streams, std::vector<long>({1, 1, 1}));
    EXPECT_EQ(form.components[0], "12.3457");
    EXPECT_EQ(form.splitCode, "7");
    EXPECT_EQ(form.splitType, 9) << "kept, though no split type";
    // Masks default to all 32 bits set, 4294967295 being 2^32 - 1.
    EXPECT_EQ(form.softwareMasks[9], 4294967295u);

    // Values no choice offers load as stored (they used to load as the first
    // entries, "Continuous", "None" and "A").
    m_block->SetParameterInt("CHROMAT_TIME", 10);
    // Parameter names count streams from 1 and the form's list from 0, so GC_STREAM2 is
    // streams[1].
    m_block->SetParameterInt("GC_STREAM2", 12);
    m_block->SetParameter("CHROMAT_CONFIG", "A");
    form.Load(*m_block, &m_unit.ids, 3);
    EXPECT_EQ(form.readInterval, 10);
    EXPECT_EQ(form.streams[1], 12);
    EXPECT_EQ(form.config, "A");
}

TEST_F(ChromatFormTest, Save_EachWindowsExactSet)
{
    struct
    {
        zemChromatForm::Model model;
        std::vector<wxString> extra;
    } cases[] = {
        {zemChromatForm::GENERIC, {"USE_GC_STATUS"}},
        {zemChromatForm::MAXUM2, {"USE_GC_STATUS"}},
        {zemChromatForm::DANIEL2350,
         {"USE_GC_STATUS_SW", "USE_GC_STATUS_HW", "CLEAR_NEW_DATA", "NO_DATA_TIMEOUT", "SOFTWARE_MASK_1",
          "SOFTWARE_MASK_2", "SOFTWARE_MASK_3", "SOFTWARE_MASK_4", "SOFTWARE_MASK_5", "SOFTWARE_MASK_6",
          "SOFTWARE_MASK_7", "SOFTWARE_MASK_8", "SOFTWARE_MASK_9", "SOFTWARE_MASK_10", "HARDWARE_MASK_1",
          "HARDWARE_MASK_2"}},
    };
    for (const auto& c : cases)
    {
        // Parameters left by the model before would otherwise show up in the exact name
        // comparison.
        m_block->ClearParameters();
        Id("_split_code")->SetLong(5);
        zemChromatForm form(c.model);
        form.Load(*m_block, &m_unit.ids, 8);
        // 70000 is more than 16 bits can hold, and the id is registered as USHORT, yet the number
        // is expected back whole. The "1e2" below shows that percentages may be written with an
        // exponent and arrive as 100.
        form.splitCode = "70000";
        form.components[8] = "1e2";
        ASSERT_EQ(form.Check(), "") << c.model;
        form.Save(*m_block, &m_unit.ids);
        std::vector<wxString> expected = kShared;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        for (int n = 1; n <= 8; ++n)
            expected.push_back(wxString::Format("GC_STREAM%d", n));
        EXPECT_EQ(Names(), Sorted(expected)) << c.model;
        EXPECT_EQ(m_block->GetParameter("CHROMAT_TIME", ""), "1");
        EXPECT_EQ(m_block->GetParameter("CHROMAT_CONFIG", ""), "a");
        EXPECT_EQ(m_block->GetParameters()[0].kind, 1);
        EXPECT_EQ(Id("_C10_percent")->GetDouble(), 100);
        // MAXUM2 leaves the split code id alone, so the 5 set before Load is still there; the
        // other two models write 70000.
        EXPECT_EQ(int(Id("_split_code")->GetDouble()), c.model == zemChromatForm::MAXUM2 ? 5 : 70000) << c.model;
    }
}

TEST_F(ChromatFormTest, Check_FirstFailingFieldInOrder)
{
    // Each row breaks or stretches a field of a freshly loaded form and names the message
    // expected, empty meaning that the form passes. The number limits are tried from both sides:
    // 255 and 100 pass where 256 and 101 fail, and 2147483648 is one more than a signed 32-bit
    // number holds. The model matters too: an empty split code passes for MAXUM2, and a no data
    // timeout of 6001 fails for DANIEL2350 but passes for GENERIC.
    struct
    {
        std::function<void(zemChromatForm&)> change;
        zemChromatForm::Model model;
        const char* message;
    } cases[] = {
        {[](zemChromatForm& f) {
             // Both fields are wrong here, and the timeout message shows that the timeout is
             // checked before the chromat id.
             f.timeout = "-1";
             f.chromatId = "0";
         },
         zemChromatForm::GENERIC, "Timeout must be a number greater or equal to zero"},
        {[](zemChromatForm& f) { f.timeout = "2147483648"; }, zemChromatForm::GENERIC,
         "Timeout must be a number greater or equal to zero"},
        {[](zemChromatForm& f) { f.chromatId = "12abc"; }, zemChromatForm::GENERIC,
         "Chromat ID must be between 1 and 255!"},
        {[](zemChromatForm& f) { f.chromatId = "256"; }, zemChromatForm::GENERIC,
         "Chromat ID must be between 1 and 255!"},
        {[](zemChromatForm& f) {
             f.chromatId = "255";
             f.delay = "100";
         },
         zemChromatForm::GENERIC, ""},
        {[](zemChromatForm& f) { f.delay = "101"; }, zemChromatForm::GENERIC, "Delay must be between 0 and 100!"},
        {[](zemChromatForm& f) { f.splitCode = "1.5"; }, zemChromatForm::GENERIC, "Split Code must be a valid number!"},
        {[](zemChromatForm& f) { f.splitCode = ""; }, zemChromatForm::MAXUM2, ""},
        {[](zemChromatForm& f) { f.splitCode = "-5"; }, zemChromatForm::GENERIC, ""},
        {[](zemChromatForm& f) { f.components[0] = "100.5"; }, zemChromatForm::GENERIC,
         "C2H6 percentage must be between 0 and 100"},
        {[](zemChromatForm& f) { f.components[8] = ""; }, zemChromatForm::GENERIC,
         "NC10H22 percentage must be between 0 and 100"},
        {[](zemChromatForm& f) { f.components[3] = "1e38"; }, zemChromatForm::GENERIC,
         "NC5H12 percentage must be between 0 and 100"},
        {[](zemChromatForm& f) { f.noDataTimeout = "6001"; }, zemChromatForm::DANIEL2350,
         "No data timeout must be between 0 and 6000"},
        {[](zemChromatForm& f) { f.noDataTimeout = "6001"; }, zemChromatForm::GENERIC, ""},
        {[](zemChromatForm& f) { f.noDataTimeout = "6000"; }, zemChromatForm::DANIEL2350, ""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    {
        zemChromatForm form(cases[i].model);
        // Loading first makes the other fields valid, so a message can come only from the change
        // applied next.
        form.Load(*m_block, &m_unit.ids, 2);
        cases[i].change(form);
        EXPECT_EQ(form.Check(), cases[i].message) << i;
    }
}

TEST_F(ChromatFormTest, Masks_OnlyUnsigned32BitDecimals)
{
    // 4294967295 is the largest value 32 bits hold, so one more is refused. Hex, a sign, a leading
    // space and an empty text are refused as well.
    struct
    {
        const char* text;
        bool valid;
    } cases[] = {{"0", true}, {"4294967295", true}, {"4294967296", false}, {"0xFF", false},
                 {"", false}, {"-1", false},        {" 5", false}};
    for (const auto& c : cases)
    {
        uint32_t value = 0;
        EXPECT_EQ(zemChromatForm::ParseMask(c.text, value), c.valid) << c.text;
        // The other texts in both lists are valid, so the message depends on c.text alone, placed
        // second to show that the check goes past the first entry.
        EXPECT_EQ(zemChromatForm::CheckMasks({"1", c.text}, std::vector<wxString>(10, "2")),
                  c.valid ? "" : "Please enter a valid number!")
            << c.text;
    }
}

// A stored text that did not convert used to be saved as 0 on a type change.
TEST_F(ChromatFormTest, Save_UnconvertedTextsAreNotWritten)
{
    zemChromatForm form(zemChromatForm::GENERIC);
    form.Load(*m_block, &m_unit.ids, 1);
    // Check is left out on purpose, as it would refuse these texts; the test is about what Save
    // does when it meets them.
    form.timeout = "soon";
    form.components[0] = "lots";
    // Set after Load, so that a write of 0 or of the value loaded earlier would both be noticed.
    Id("_C2_percent")->SetDouble(4);
    form.Save(*m_block, &m_unit.ids);
    EXPECT_FALSE(m_block->HasParameter("TIMEOUT"));
    EXPECT_EQ(Id("_C2_percent")->GetDouble(), 4);
}

// With letter "b" every lookup found the shared none id, and a save wrote
// eleven values into it, which later failed lookups showed.
TEST_F(ChromatFormTest, Save_ALetterWithoutSplitIdsChangesNoId)
{
    // Keeps the value of every id in the pool, to be compared one by one after the save. The
    // shared none id is read separately, through its own getter.
    std::vector<double> before;
    const size_t count = m_unit.ids.GetIdPoolCount();
    for (size_t i = 0; i < count; ++i)
        before.push_back(m_unit.ids.GetIdPool()[i].GetValue()->GetDouble());
    const double none = m_unit.ids.GetNoneId()->GetValue()->GetDouble();
    m_block->SetParameter("CHROMAT_CONFIG", "b");
    zemChromatForm form(zemChromatForm::DANIEL2350);
    form.Load(*m_block, &m_unit.ids, 2);
    EXPECT_EQ(form.config, "b");
    // Gives the split fields values that would stand out if the save wrote them to an id.
    form.splitCode = "42";
    for (wxString& component : form.components)
        component = "50";
    form.splitType = 3;
    form.Save(*m_block, &m_unit.ids);
    EXPECT_EQ(m_block->GetParameter("CHROMAT_CONFIG", ""), "b");
    EXPECT_EQ(m_unit.ids.GetNoneId()->GetValue()->GetDouble(), none);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(m_unit.ids.GetIdPool()[i].GetValue()->GetDouble(), before[i]) << i;
}

// Regression: the split percentages were shown with the locale's "%g" and
// read back in the C locale, so under a decimal comma a stored 2.5 showed
// "2,5" and the master could not be stored.
TEST_F(ChromatFormTest, Percentages_OneNumberFormBothWaysUnderADecimalComma)
{
    // Declared before the form, so loading, checking and saving all run while it exists.
    const zemDecimalCommaLocale comma;
    Id("_C3_percent")->SetDouble(2.5);
    zemChromatForm form(zemChromatForm::GENERIC);
    form.Load(*m_block, &m_unit.ids, 1);
    EXPECT_EQ("2.5", form.components[1]);
    EXPECT_EQ("", form.Check());
    // Clears the id after Load, so the 2.5 found at the end can only have come from the text in
    // the form.
    Id("_C3_percent")->SetDouble(0);
    form.Save(*m_block, &m_unit.ids);
    EXPECT_EQ(2.5, Id("_C3_percent")->GetDouble());
    // Skipping comes last so that the expectations above have already run in whatever locale was
    // there.
    if (!comma.Active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed; checked in the C locale only";
}

// The page's road: the form loads the master, the parameters are cleared and
// the form saves them. A value stored outside its choice's entries comes
// back as stored; a parameter the master lacks takes its default.
TEST_F(ChromatFormTest, LoadAndSave_StoredValuesOutsideTheChoicesComeBackAsStored)
{
    struct
    {
        const char* name;
        zemChromatForm::Model model;
        const char* parameter; // empty for the split type id
        const char* stored;    // null: the master lacks it
        // What the master (or the id) holds after the form loaded and saved it.
        const char* left;
    } cases[] = {
        {"read interval 0", zemChromatForm::GENERIC, "CHROMAT_TIME", "0", "0"},
        {"read interval 10", zemChromatForm::GENERIC, "CHROMAT_TIME", "10", "10"},
        {"read interval 5", zemChromatForm::GENERIC, "CHROMAT_TIME", "5", "5"},
        {"read interval absent", zemChromatForm::GENERIC, "CHROMAT_TIME", nullptr, "1"},
        {"gc stream 12", zemChromatForm::GENERIC, "GC_STREAM2", "12", "12"},
        {"gc stream absent", zemChromatForm::GENERIC, "GC_STREAM2", nullptr, "1"},
        {"use gc status 2", zemChromatForm::MAXUM2, "USE_GC_STATUS", "2", "2"},
        {"use gc stream 2", zemChromatForm::GENERIC, "USE_GC_STREAM", "2", "2"},
        {"clear new data 2", zemChromatForm::DANIEL2350, "CLEAR_NEW_DATA", "2", "2"},
        {"use software status 5", zemChromatForm::DANIEL2350, "USE_GC_STATUS_SW", "5", "5"},
        {"config A", zemChromatForm::GENERIC, "CHROMAT_CONFIG", "A", "A"},
        {"config c", zemChromatForm::DANIEL2350, "CHROMAT_CONFIG", "c", "c"},
        {"config b", zemChromatForm::GENERIC, "CHROMAT_CONFIG", "b", "b"},
        {"split type 9", zemChromatForm::GENERIC, "", "9", "9"},
        {"split type 3", zemChromatForm::GENERIC, "", "3", "3"},
    };
    for (const auto& c : cases)
    {
        m_block->ClearParameters();
        // Puts the split type back to a known value, since the id outlives the row and would
        // otherwise carry over the 9 of one row into the next.
        Id("_split_type")->SetLong(2);
        const wxString parameter = c.parameter;
        // Rows with an empty parameter name store their value in the split type id and read it
        // back from there. In the others a null stored value leaves the parameter out, so Load has
        // to supply the default.
        if (parameter.empty())
            Id("_split_type")->SetLong(atoi(c.stored));
        else if (c.stored)
            m_block->SetParameter(parameter, c.stored);
        zemChromatForm form(c.model);
        form.Load(*m_block, &m_unit.ids, 3);
        ASSERT_EQ(form.Check(), "") << c.name;
        // Without this second clearing, the value put in above would still be there and the test
        // would pass even if Save wrote nothing.
        m_block->ClearParameters();
        form.Save(*m_block, &m_unit.ids);
        // The fallback text tells a parameter that Save did not write from one it wrote with a
        // wrong value.
        const wxString left = parameter.empty() ? wxString::Format("%d", int(Id("_split_type")->GetDouble()))
                                                : m_block->GetParameter(parameter, "(none)");
        EXPECT_EQ(left, c.left) << c.name;
    }
}
