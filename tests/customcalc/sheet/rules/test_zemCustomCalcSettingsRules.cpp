/*
 * Checks the rules for the settings of a custom calculation sheet (texts for codes, number
 * parsing, password checks) and the model that keeps a working copy of them during editing. A
 * model is built from a block; SelectRunType chooses the event row (1) or the frequency row (0),
 * the save calls take over what was typed, and Commit either writes the block or returns a
 * message. An empty string from Commit or SaveEventRow means success. The model tests start from
 * the known values of Sheet, so a write that should not have happened shows up as a changed value.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "customcalc/sheet/rules/zemCustomCalcSettingsRules.h"
#include "customcalc/zemCustomCalcBlock.h"

namespace
{
using R = zemCustomCalcSettingsRules;
using Model = zemCustomCalcSettingsModel;

// Digest bytes as hexadecimal, for comparison with vectors computed apart
// (Python's hashlib over the text's UTF-16LE bytes).
std::string Hex(const uint8_t digest[16])
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i)
    {
        // High half of the byte first, so 0xA5 gives "a5", the same order as the reference
        // strings.
        s += digits[digest[i] >> 4];
        s += digits[digest[i] & 0xF];
    }
    return s;
}

// A block filled with known values. The 0xA5 digest reads as a run of "a5" in hexadecimal until a
// new one is written, and 1.25 has an exact binary form, so it passes through the text "1.25000"
// and back without loss.
struct Sheet
{
    zemCustomCalcBlock block{nullptr};
    Sheet()
    {
        std::memset(block.digest, 0xA5, sizeof(block.digest));
        block.runType = 1;
        block.eventId = zemIdReference(7, 0);
        block.logicSelection = 4;
        block.comparisonValue = 1.25;
        block.runMode = 1;
        block.intervalType = 15;
        block.intervalOption = 6;
        block.checkInvalids = 1;
    }
};

// Entries of the password part of the window. checkInvalids is set to true here, so a Commit that
// passes stores 1 in the block; a test that expects a refusal starts it at 0 to see the
// difference.
Model::Entries Passwords(bool enable, bool setReset, const wxString& a, const wxString& b)
{
    Model::Entries e;
    e.enablePassword = enable;
    e.setResetPassword = setReset;
    e.password = a;
    e.passwordAgain = b;
    e.checkInvalids = true;
    return e;
}
} // namespace

// Days 11 to 13 take "th" although 21 to 23 take "st", "nd" and "rd". From 29 on, the option
// counts back from the end of the month: 29 is the last day and 31 gives 31 - 29 = 2 days before
// it. Weekdays run from 1 to 7, so 0 and 8 are unknown, and hour 24 stands for the contract time.
// The unknown frequency text ends with a blank that belongs to it.
TEST(zemCustomCalcSettingsRules, FrequencyText_Table)
{
    const struct
    {
        uint32_t code, option;
        const char* text;
    } cases[] = {
        {0, 0, "Off"},
        {1, 9, "Every Cycle"},
        {14, 0, "Every 12 Hours"},
        {17, 11, "Monthly on 11th"},
        {17, 22, "Monthly on 22nd"},
        {17, 21, "Monthly on 21st"},
        {17, 12, "Monthly on 12th"},
        {17, 29, "Monthly on Last Day"},
        {18, 31, "Quarterly on Last Day -2"},
        {19, 23, "Yearly on 23rd"},
        {19, 13, "Yearly on 13th"},
        {19, 30, "Yearly on Last Day -1"},
        {15, 24, "Daily at Contract Time."},
        {15, 7, "Daily at 07:00"},
        {16, 1, "Weekly on Sunday"},
        {16, 7, "Weekly on Saturday"},
        {16, 0, "Weekly on Unknown"},
        {16, 8, "Weekly on Unknown"},
        {20, 3, "Unknown "},
        {255, 0, "Unknown "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, R::GetFrequencyText(c.code, c.option)) << c.code << "/" << c.option;
}

TEST(zemCustomCalcSettingsRules, ConditionAndListPositions_CodesOutsideTheListsOpenAtTheFirstEntry)
{
    // The known conditions are 0 to 6; 7 is the first code past them.
    EXPECT_EQ("Changes", R::GetConditionText(0));
    EXPECT_EQ("is greater than or equal to", R::GetConditionText(6));
    EXPECT_EQ("Unknown selection", R::GetConditionText(7));

    Sheet s;
    // Each of these codes lies outside its list. They go into the block before the model is built
    // from it, as a block with odd stored codes would arrive.
    s.block.logicSelection = 9;
    s.block.valueOrIdSelection = 3;
    s.block.runMode = 200;
    s.block.intervalType = 25;
    s.block.intervalOption = 17;
    Model model(s.block);
    const zemCustomCalcEventRow row = model.GetEventRow();
    EXPECT_EQ(0, row.logicSelection);
    EXPECT_EQ(0, row.valueOrIdSelection);
    EXPECT_EQ(0, row.runMode);
    EXPECT_EQ(0, model.GetIntervalToShow());
    EXPECT_EQ(0, model.GetOptionToShow());
    // The comparison value has no list to fall out of, so it comes through unchanged, with five
    // decimals.
    EXPECT_EQ("1.25000", row.valueText);
}

// Blanks around a number are accepted, but text after it ("2.5x") and a decimal comma are not.
// "1e999" has the form of a number and is refused because it does not fit in a double.
TEST(zemCustomCalcSettingsRules, ParseValue_OnlyFiniteNumbersInCForm)
{
    const struct
    {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"2.5", true, 2.5},  {" -1e3 ", true, -1000}, {"0.000", true, 0}, {".5", true, 0.5},
        {"2,5", false, 0},   {"abc", false, 0},       {"nan", false, 0},  {"inf", false, 0},
        {"1e999", false, 0}, {"", false, 0},          {"TRUE", false, 0}, {"2.5x", false, 0},
    };
    for (const auto& c : cases)
    {
        // -7 occurs nowhere in the table, so finding it afterwards proves that a refused text
        // leaves the caller's variable untouched.
        double v = -7;
        EXPECT_EQ(c.ok, R::ParseValue(c.text, &v)) << c.text;
        EXPECT_DOUBLE_EQ(c.ok ? c.value : -7, v) << c.text;
    }
}

// The flags are setReset, enable and blockEnabled. With neither of the first two set, the texts
// are not looked at, so "x" and "y" pass. Enabling without Set/Reset needs a digest that is
// already in force, otherwise the password counts as empty. "abcde" and "abcdE" are both long
// enough and differ in case alone, which shows that the comparison is case sensitive.
TEST(zemCustomCalcSettingsRules, CheckPassword_RulesInOrder)
{
    const struct
    {
        bool setReset, enable, blockEnabled;
        const char *a, *b;
        R::PasswordCheck result;
    } cases[] = {
        {false, false, false, "x", "y", R::PASSWORD_NOT_NEEDED},
        {false, true, true, "", "", R::PASSWORD_NOT_NEEDED}, // enabled already: the old digest stays
        {false, true, false, "", "", R::PASSWORD_EMPTY},
        {true, false, false, "abcde", "abcdE", R::PASSWORDS_DIFFER},
        {true, false, false, "abcd", "abcd", R::PASSWORD_TOO_SHORT},
        {true, true, true, "abcde", "abcde", R::PASSWORD_ACCEPTED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, R::CheckPassword(c.setReset, c.enable, c.blockEnabled, c.a, c.b)) << c.a << "/" << c.b;
    EXPECT_EQ("Error, passwords do not match!", R::PasswordMessage(R::PASSWORDS_DIFFER));
    EXPECT_EQ("Error, password not set.", R::PasswordMessage(R::PASSWORD_EMPTY));
    EXPECT_EQ("Error, password too short. Minimum length is 5 characters", R::PasswordMessage(R::PASSWORD_TOO_SHORT));
}

// The run type and interval given here (0 and 9) differ from those in the block (1 and 15), as
// does checkInvalids. A Commit that wrote anything ahead of the password check would therefore
// fail one of the comparisons.
TEST(zemCustomCalcSettingsModel, Commit_RefusalsLeaveTheBlockAsItWas)
{
    const struct
    {
        Model::Entries entries;
        const char* message;
    } cases[] = {
        {Passwords(true, true, "abcde", "abcdf"), "Error, passwords do not match!"},
        {Passwords(true, false, "", ""), "Error, password not set."},
        {Passwords(false, true, "abcd", "abcd"), "Error, password too short. Minimum length is 5 characters"},
    };
    for (const auto& c : cases)
    {
        Sheet s;
        s.block.checkInvalids = 0;
        Model model(s.block);
        model.SelectRunType(0);
        // No event row is passed because the frequency row is the one selected; 9 and 0 are the
        // interval type and option picked there.
        EXPECT_EQ(c.message, model.Commit(s.block, nullptr, 9, 0, c.entries));
        EXPECT_EQ(15, s.block.intervalType);
        EXPECT_EQ(1, s.block.runType);
        EXPECT_EQ(0, s.block.checkInvalids);
        EXPECT_FALSE(s.block.passwordEnabled);
        EXPECT_EQ("a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5", Hex(s.block.digest));
    }
}

TEST(zemCustomCalcSettingsModel, Commit_DigestsAndTheEnabledFlag)
{
    // Five characters, the last outside the BMP: its two UTF-16 units are hashed.
    {
        Sheet s;
        Model model(s.block);
        model.SelectRunType(0);
        // FromUTF8 names the encoding of the four escaped bytes instead of leaving it to the
        // default conversion. Hashed as UTF-16LE, the text is 4 * 2 + 4 = 12 bytes.
        const wxString password = wxString::FromUTF8("abcd\xF0\x9F\x98\x80");
        EXPECT_EQ("", model.Commit(s.block, nullptr, 2, 0, Passwords(true, true, password, password)));
        EXPECT_EQ("911914a5abfd458f8e363a1ce919099f", Hex(s.block.digest));
        EXPECT_TRUE(s.block.passwordEnabled);
    }
    // Set with "Enable Password:" unticked: the digest is stored, the flag is 0.
    {
        Sheet s;
        Model model(s.block);
        model.SelectRunType(0);
        EXPECT_EQ("", model.Commit(s.block, nullptr, 2, 0, Passwords(false, true, "abcde", "abcde")));
        EXPECT_EQ("459dd5fdf19b9f95081752a93ab14c05", Hex(s.block.digest));
        EXPECT_FALSE(s.block.passwordEnabled);
    }
    // Enable on a protected sheet without Set/Reset keeps the old digest;
    // unticking keeps the digest bytes too.
    for (bool enable : {true, false})
    {
        // The block starts out protected, so empty password fields are no error for either value
        // of enable. Just the flag follows the tick.
        Sheet s;
        s.block.passwordEnabled = true;
        Model model(s.block);
        model.SelectRunType(0);
        EXPECT_EQ("", model.Commit(s.block, nullptr, 2, 0, Passwords(enable, false, "", "")));
        EXPECT_EQ("a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5", Hex(s.block.digest));
        EXPECT_EQ(enable, s.block.passwordEnabled);
    }
}

TEST(zemCustomCalcSettingsModel, WorkingCopy_KeepsBothRowsOverRunTypeSwitches)
{
    // Follows one model through several switches of run type, with an interval and an event row
    // that both differ from the block's own values.
    Sheet s;
    Model model(s.block);
    ASSERT_TRUE(model.SelectRunType(1));
    // True means that the row has to be built; choosing the type that is already showing returns
    // false, so the caller does not rebuild a row over what the user typed.
    EXPECT_FALSE(model.SelectRunType(1)); // built already
    zemCustomCalcEventRow typed = model.GetEventRow();
    EXPECT_EQ(4, typed.logicSelection);
    EXPECT_EQ(1, typed.runMode);
    typed.eventId = zemIdReference(9, 2);
    typed.logicSelection = 2;
    typed.valueText = "3.75";
    typed.valueOrIdSelection = 1;
    typed.comparisonId = zemIdReference(11, 0);

    // Event -> Frequency -> Event: the typed values come back, not the stored ones.
    ASSERT_TRUE(model.SelectRunType(0));
    // The switch comes first and the row being left is saved after it, so SaveEventRow has to work
    // while the frequency row is already the selected one.
    model.SaveEventRow(typed);
    ASSERT_TRUE(model.SelectRunType(1));
    model.SaveFrequencyRow(17, 22);
    const zemCustomCalcEventRow back = model.GetEventRow();
    EXPECT_EQ(zemIdReference(9, 2), back.eventId);
    EXPECT_EQ(2, back.logicSelection);
    // The text was parsed and formatted again, hence the five decimals. The number is taken
    // although "ID" is chosen and the value field is hidden.
    EXPECT_EQ("3.75000", back.valueText);
    EXPECT_EQ(1, back.valueOrIdSelection);
    EXPECT_EQ(zemIdReference(11, 0), back.comparisonId);

    // OK on the event row still writes the interval kept from the other row.
    EXPECT_EQ("", model.Commit(s.block, &back, 0, 0, Passwords(false, false, "", "")));
    EXPECT_EQ(1, s.block.runType);
    // The interval arguments of that Commit were 0 and 0. They are ignored while the event row is
    // selected, and 17/22 comes from SaveFrequencyRow.
    EXPECT_EQ(17, s.block.intervalType);
    EXPECT_EQ(22, s.block.intervalOption);
    EXPECT_EQ(zemIdReference(9, 2), s.block.eventId);
    EXPECT_DOUBLE_EQ(3.75, s.block.comparisonValue);
    EXPECT_EQ(1, s.block.checkInvalids);
}

TEST(zemCustomCalcSettingsModel, Commit_ValueFieldAndRunOnceRules)
{
    // A visible value that is not a number stops OK.
    {
        Sheet s;
        Model model(s.block);
        model.SelectRunType(1);
        zemCustomCalcEventRow row = model.GetEventRow();
        for (const char* bad : {"2,5", "abc", "nan"})
        {
            // The same row and model serve each bad text, so a refusal must also leave the model
            // fit for another try.
            row.valueText = bad;
            EXPECT_EQ("Please enter a valid number!",
                      model.Commit(s.block, &row, 0, 0, Passwords(false, false, "", "")));
            EXPECT_DOUBLE_EQ(1.25, s.block.comparisonValue);
        }
        // Hidden behind "ID": the value held stays and OK passes.
        row.valueOrIdSelection = 1;
        // The text is still "nan" from the last round of the loop; it passes because a hidden
        // value is not checked.
        EXPECT_EQ("", model.Commit(s.block, &row, 0, 0, Passwords(false, false, "", "")));
        EXPECT_DOUBLE_EQ(1.25, s.block.comparisonValue);
        EXPECT_EQ(1, s.block.valueOrIdSelection);
    }
    // "Changes" runs once, whatever the run-mode list held.
    {
        Sheet s;
        Model model(s.block);
        model.SelectRunType(1);
        zemCustomCalcEventRow row = model.GetEventRow();
        row.logicSelection = 0;
        row.runMode = 1;
        // Condition 0 has no comparison value, so this text is hidden as well and must not stop
        // the Commit.
        row.valueText = "junk";
        EXPECT_EQ("", model.Commit(s.block, &row, 0, 0, Passwords(false, false, "", "")));
        EXPECT_EQ(0, s.block.runMode);
        EXPECT_EQ(0, s.block.logicSelection);
    }
}

// Regression: OK stored the value as "%0.5f" showed it, so opening the
// settings and pressing OK rounded a comparison value of 1/3 to 0.33333.
TEST(zemCustomCalcSettingsModel, Commit_TheValueAsShownKeepsTheStoredNumber)
{
    // 1/3 cannot be written in five decimals: "0.33333" read back is about 0.0000033 too small.
    // Text equal to what was shown therefore counts as unchanged, and the stored number stays.
    Sheet s;
    s.block.comparisonValue = 1.0 / 3;
    Model model(s.block);
    model.SelectRunType(1);
    zemCustomCalcEventRow row = model.GetEventRow();
    EXPECT_EQ("0.33333", row.valueText);
    EXPECT_EQ("", model.Commit(s.block, &row, 0, 0, Passwords(false, false, "", "")));
    // An exact comparison on purpose; the point is that no bit of the number changes.
    EXPECT_EQ(1.0 / 3, s.block.comparisonValue);
    row.valueText = "0.5";
    EXPECT_EQ("", model.Commit(s.block, &row, 0, 0, Passwords(false, false, "", "")));
    EXPECT_EQ(0.5, s.block.comparisonValue);
}

// Every road that leaves the event row saves it through the model: for each
// condition, either choice of Value/ID and any text, the save refuses just
// what OK refuses, a refusal changes nothing, and a save that passes shows
// the value taken (or the one kept) when the row is built again.
TEST(zemCustomCalcSettingsModel, SaveEventRow_RefusesWhatOkRefusesForEveryConditionAndText)
{
    // "1.25000" is just what the row shows for the stored 1.25, the case of an untouched field.
    // Whether a text counts as a number is asked of ParseValue below, so this list holds no
    // expectations of its own.
    const char* texts[] = {"2,5", "abc", "", " ", "inf", "-nan", "1e999", "0x1A", " 2.5 ", "-0.125", "1.25000", "7"};
    for (int condition = 0; condition < zemCustomCalcSettingsRules::CONDITION_COUNT; ++condition)
        for (int valueOrId = 0; valueOrId < 2; ++valueOrId)
            for (const char* text : texts)
            {
                SCOPED_TRACE(wxString::Format("condition %d, %s, \"%s\"", condition, valueOrId ? "ID" : "Value", text));
                Sheet s;
                Model model(s.block);
                model.SelectRunType(1);
                zemCustomCalcEventRow row = model.GetEventRow();
                row.logicSelection = condition;
                row.valueOrIdSelection = valueOrId;
                row.valueText = text;
                row.runMode = 1;
                // A copy, not a reference, so that it still holds the old settings after the save.
                const zemCustomCalcRunSettings before = model.GetSettings();

                // OK runs on a block and model of its own, so both roads start from the same state
                // and neither sees the other's changes.
                Sheet okSheet;
                Model ok(okSheet.block);
                ok.SelectRunType(1);
                const wxString okRefusal = ok.Commit(okSheet.block, &row, 0, 0, Passwords(false, false, "", ""));

                const double held = model.GetSettings().comparisonValue;
                const wxString refusal = model.SaveEventRow(row);
                EXPECT_EQ(okRefusal, refusal);
                // The value field shows for conditions other than "Changes", and then with "Value"
                // chosen. Bad text is refused in that case and ignored in the others.
                const bool shown = condition != 0 && valueOrId == 0;
                double parsed = 0;
                const bool number = zemCustomCalcSettingsRules::ParseValue(text, &parsed);
                EXPECT_EQ(shown && !number, !refusal.empty());
                if (!refusal.empty())
                {
                    EXPECT_EQ("Please enter a valid number!", refusal);
                    const zemCustomCalcRunSettings& after = model.GetSettings();
                    EXPECT_EQ(before.logicSelection, after.logicSelection) << "nothing saved";
                    EXPECT_EQ(before.valueOrIdSelection, after.valueOrIdSelection);
                    EXPECT_EQ(before.runMode, after.runMode);
                    EXPECT_EQ(held, after.comparisonValue);
                    continue;
                }
                // "7" gives "7.00000", while "abc" behind "ID" keeps the held 1.25 and gives
                // "1.25000". The text as first shown also keeps the held number.
                const double expected = number && wxString(text) != "1.25000" ? parsed : held;
                EXPECT_EQ(zemCustomCalcSettingsRules::FormatValue(expected), model.GetEventRow().valueText);
                EXPECT_EQ(condition, model.GetEventRow().logicSelection);
                EXPECT_EQ(okSheet.block.comparisonValue, model.GetSettings().comparisonValue) << "as OK stores it";
            }
}
