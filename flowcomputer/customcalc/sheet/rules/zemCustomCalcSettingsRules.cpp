/*
 * Turns the stored codes of a calculation's run settings into translated texts, checks typed
 * numbers and passwords, and edits a working copy of the settings. The rules class works from its
 * arguments alone, while the model keeps two things between calls: the copy taken from the block
 * at construction and the run type last selected. The row getters bring stored codes into the
 * range of their lists, and the save methods write the rows back to the copy. Commit runs its
 * checks first, then updates the copy, and writes to the block last.
 */
#include "customcalc/sheet/rules/zemCustomCalcSettingsRules.h"

#include <cmath>
#include <cstring>

#include "common/files/zemMD5.h"
#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "ids/zemIdFormat.h"

// --- texts -------------------------------------------------------------------

namespace
{
// Indexed by the interval code, 0 to 14, so the order is part of the stored format: code 8 reads
// "Every 30 Minutes". An entry added here would hide case 15 of GetFrequencyText, which tests the
// table first.
const char* const kFixedIntervals[] = {
    "Off",
    "Every Cycle",
    "Every Minute",
    "Every 2 Minutes",
    "Every 5 Minutes",
    "Every 10 Minutes",
    "Every 15 Minutes",
    "Every 20 Minutes",
    "Every 30 Minutes",
    "Every Hour",
    "Every 2 Hours",
    "Every 4 Hours",
    "Every 6 Hours",
    "Every 8 Hours",
    "Every 12 Hours",
};

const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Indexed by the stored condition code. The number of entries has to equal CONDITION_COUNT,
// because GetConditionText checks its index against that constant and not against the table.
const char* const kConditions[] = {
    "Changes",
    "equals",
    "is not equal to",
    "is less than",
    "is greater than",
    "is less than or equal to",
    "is greater than or equal to",
};

wxString DayOfPeriod(uint32_t option)
{
    // Options 29 to 31 count back from the end of the period, so they never reach the ordinal code
    // below.
    switch (option)
    {
    case 29:
        return zemTranslate("Last Day");
    case 30:
        return zemTranslate("Last Day -1");
    case 31:
        return zemTranslate("Last Day -2");
    default:
        break;
    }
    // The last digit picks the suffix, and the last two digits exclude 11, 12 and 13: 21 gives
    // "21st", but 11 gives "11th". Each suffix is a format text of its own, so a translation can
    // replace it whole.
    const uint32_t last = option % 10;
    const uint32_t tens = option % 100;
    const char* format = "%dth";
    if (last == 1 && tens != 11)
        format = "%dst";
    else if (last == 2 && tens != 12)
        format = "%dnd";
    else if (last == 3 && tens != 13)
        format = "%drd";
    return wxString::Format(zemTranslate(format), int(option));
}
} // namespace

wxString zemCustomCalcSettingsRules::GetFrequencyText(uint32_t interval, uint32_t option)
{
    // Codes below 15 need no option, so it is ignored for them. From 15 on the option gives the
    // hour, weekday or day.
    if (interval < sizeof(kFixedIntervals) / sizeof(kFixedIntervals[0]))
        return zemTranslate(kFixedIntervals[interval]);
    switch (interval)
    {
    case 15:
        // Option 24 stands for the contract time; other options are printed as an hour, so 6 reads
        // "Daily at 06:00".
        return zemTranslate("Daily at ") +
               (option == 24 ? zemTranslate("Contract Time.") : wxString::Format("%02d:00", int(option)));
    case 16:
        // Weekdays count from 1, Sunday, to 7, Saturday. The range test comes before the
        // subtraction, as an unsigned 0 minus 1 would wrap far past the table.
        return zemTranslate("Weekly on ") +
               (option >= 1 && option <= 7 ? zemTranslate(kWeekdays[option - 1]) : zemTranslate("Unknown"));
    case 17:
        return zemTranslate("Monthly on ") + DayOfPeriod(option);
    case 18:
        return zemTranslate("Quarterly on ") + DayOfPeriod(option);
    case 19:
        return zemTranslate("Yearly on ") + DayOfPeriod(option);
    default:
        return zemTranslate("Unknown ");
    }
}

wxString zemCustomCalcSettingsRules::GetConditionText(uint32_t logicSelection)
{
    if (logicSelection < uint32_t(CONDITION_COUNT))
        return zemTranslate(kConditions[logicSelection]);
    return zemTranslate("Unknown selection");
}

wxString zemCustomCalcSettingsRules::GetRunTypeText(int runType)
{
    // A code other than RUN_ON_EVENT reads as frequency, so an unexpected value still gets a text.
    return runType == RUN_ON_EVENT ? zemTranslate("Run on Event") : zemTranslate("Run on Frequency");
}

wxString zemCustomCalcSettingsRules::GetRunModeText(int runMode)
{
    return runMode == 0 ? zemTranslate("Run Once") : zemTranslate("Run while true");
}

wxString zemCustomCalcSettingsRules::GetValueOrIdText(int selection)
{
    return selection == 0 ? zemTranslate("Value") : zemTranslate("ID");
}

bool zemCustomCalcSettingsRules::ParseValue(const wxString& text, double* value)
{
    // Trimming works on a copy, so the caller's text keeps its blanks.
    wxString token = text;
    token.Trim(true).Trim(false);
    // The sheet's own number form, without its TRUE and FALSE words.
    if (token.empty() || token == "TRUE" || token == "FALSE" || !zemCustomCalcValidation::IsValue(token))
        return false;
    const double v = zemCustomCalcValidation::ToValue(token);
    // Infinity and NaN are refused even when the sheet's number form accepts the text. The output
    // is written only after this test, so a failed parse leaves the caller's variable as it was.
    if (!std::isfinite(v))
        return false;
    // A null pointer asks only whether the text is a number, as CheckEventRow does.
    if (value)
        *value = v;
    return true;
}

wxString zemCustomCalcSettingsRules::FormatValue(double value)
{
    // Five decimals can lose digits: 0.123456789 becomes "0.12346". SaveEventRow therefore
    // compares texts before it replaces a stored number.
    return zemIdFormat::CFormat("%0.5f", value);
}

zemCustomCalcSettingsRules::PasswordCheck zemCustomCalcSettingsRules::CheckPassword(bool setReset, bool enable,
                                                                                    bool blockEnabled,
                                                                                    const wxString& first,
                                                                                    const wxString& second)
{
    // The order of the tests decides the message. An empty first entry with a filled second one
    // counts as different; only two empty entries count as empty. "abcd" typed twice is too short,
    // and five characters pass.
    if (!NeedsPassword(setReset, enable, blockEnabled))
        return PASSWORD_NOT_NEEDED;
    if (first != second)
        return PASSWORDS_DIFFER;
    if (first.empty())
        return PASSWORD_EMPTY;
    if (first.length() < MIN_PASSWORD_LENGTH)
        return PASSWORD_TOO_SHORT;
    return PASSWORD_ACCEPTED;
}

wxString zemCustomCalcSettingsRules::PasswordMessage(PasswordCheck check)
{
    switch (check)
    {
    case PASSWORDS_DIFFER:
        return zemTranslate("Error, passwords do not match!");
    case PASSWORD_EMPTY:
        return zemTranslate("Error, password not set.");
    case PASSWORD_TOO_SHORT:
        // The 5 is part of the translated text and has to follow MIN_PASSWORD_LENGTH by hand.
        return zemTranslate("Error, password too short. Minimum length is 5 characters");
    default:
        return wxString();
    }
}

// --- the working copy --------------------------------------------------------

zemCustomCalcSettingsModel::zemCustomCalcSettingsModel(const zemCustomCalcBlock& block) : m_settings(block) {}

bool zemCustomCalcSettingsModel::SelectRunType(int runType)
{
    // The built type starts at -1, so the first selection of either run type returns true. The new
    // type is recorded before the caller builds its row.
    if (runType == m_builtType)
        return false;
    m_builtType = runType;
    return true;
}

wxString zemCustomCalcSettingsModel::CheckEventRow(const zemCustomCalcEventRow& row)
{
    // The value field counts only for a real comparison, condition 1 or higher, against "Value",
    // selection 0. With "Changes" or with "ID" selected its text is not checked.
    const bool valueShown = ComparesSomething(row.logicSelection) && row.valueOrIdSelection == 0;
    if (valueShown && !zemCustomCalcSettingsRules::ParseValue(row.valueText, nullptr))
        return zemTranslate("Please enter a valid number!");
    return wxString();
}

wxString zemCustomCalcSettingsModel::SaveEventRow(const zemCustomCalcEventRow& row)
{
    const wxString refusal = CheckEventRow(row);
    if (!refusal.empty())
        return refusal;
    // Past the check nothing refuses any more, so the row is saved as a whole or not at all.
    m_settings.eventId = row.eventId;
    // With 0.123456789 stored, an untouched field reads "0.12346" and the full number stays;
    // typing "0.5" replaces it. A hidden field may hold text that is no number, and then the parse
    // fails and the stored value remains.
    double value = 0;
    // The text as shown keeps the stored number, which "%0.5f" may round.
    if (row.valueText != zemCustomCalcSettingsRules::FormatValue(m_settings.comparisonValue) &&
        zemCustomCalcSettingsRules::ParseValue(row.valueText, &value))
        m_settings.comparisonValue = value;
    m_settings.comparisonId = row.comparisonId;
    m_settings.logicSelection = uint8_t(row.logicSelection);
    m_settings.valueOrIdSelection = uint8_t(row.valueOrIdSelection);
    // "Changes" always runs once, whatever the list showed before.
    m_settings.runMode = ComparesSomething(row.logicSelection) ? uint8_t(row.runMode) : 0;
    return wxString();
}

void zemCustomCalcSettingsModel::SaveFrequencyRow(uint8_t interval, uint8_t option)
{
    m_settings.intervalType = interval;
    m_settings.intervalOption = option;
}

zemCustomCalcEventRow zemCustomCalcSettingsModel::GetEventRow() const
{
    using R = zemCustomCalcSettingsRules;
    zemCustomCalcEventRow row;
    row.eventId = m_settings.eventId;
    // A stored condition of 9 opens as 0, "Changes". Saving the row then writes that 0 to the
    // copy.
    row.logicSelection = R::ListPosition(m_settings.logicSelection, R::CONDITION_COUNT);
    row.valueOrIdSelection = R::ListPosition(m_settings.valueOrIdSelection, 2);
    row.valueText = R::FormatValue(m_settings.comparisonValue);
    row.comparisonId = m_settings.comparisonId;
    row.runMode = R::ListPosition(m_settings.runMode, 2);
    return row;
}

uint8_t zemCustomCalcSettingsModel::GetIntervalToShow() const
{
    // Code 19 is still shown; 20 and above open as 0, "Off".
    return m_settings.intervalType <= zemCustomCalcSettingsRules::LAST_INTERVAL ? m_settings.intervalType : 0;
}

uint8_t zemCustomCalcSettingsModel::GetOptionToShow() const
{
    // An option has a meaning only together with its interval. When the interval was replaced by
    // 0, the option goes to 0 too: a stored 25 with option 7 shows as 0 and 0.
    return GetIntervalToShow() == m_settings.intervalType ? m_settings.intervalOption : 0;
}

wxString zemCustomCalcSettingsModel::Commit(zemCustomCalcBlock& block, const zemCustomCalcEventRow* eventRow,
                                            uint8_t interval, uint8_t option, const Entries& entries)
{
    using R = zemCustomCalcSettingsRules;
    if (eventRow)
    {
        // Checked before the password, so a bad number is the refusal reported when both are
        // wrong. Nothing is written until both checks have passed.
        const wxString refusal = CheckEventRow(*eventRow);
        if (!refusal.empty())
            return refusal;
    }
    // Has to read the block's old protection state, which is overwritten further down.
    const R::PasswordCheck check = R::CheckPassword(entries.setResetPassword, entries.enablePassword,
                                                    block.passwordEnabled, entries.password, entries.passwordAgain);
    if (check != R::PASSWORD_NOT_NEEDED && check != R::PASSWORD_ACCEPTED)
        return R::PasswordMessage(check);

    // The same row passed CheckEventRow above, so the returned text is empty here and can be
    // ignored.
    if (eventRow)
        SaveEventRow(*eventRow);
    else
        SaveFrequencyRow(interval, option);
    // Without a selected run type, still -1, the copy keeps the type it was opened with.
    if (m_builtType >= 0)
        m_settings.runType = uint8_t(m_builtType);
    m_settings.checkInvalids = entries.checkInvalids ? 1 : 0;

    // The digest is replaced only for a newly accepted password; otherwise the block keeps the one
    // it has, even when protection is switched off.
    if (check == R::PASSWORD_ACCEPTED)
    {
        unsigned char digest[16];
        zemMD5OfString(entries.password, digest);
        std::memcpy(block.digest, digest, sizeof(digest));
    }
    block.passwordEnabled = entries.enablePassword;
    // Assigns only the run settings base of the block; the members the block itself adds are not
    // touched by this line.
    static_cast<zemCustomCalcRunSettings&>(block) = m_settings;
    return wxString();
}
