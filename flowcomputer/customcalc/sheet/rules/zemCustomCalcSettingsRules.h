#pragma once

#include <cstdint>

#include <wx/string.h>

#include "customcalc/zemCustomCalcRunSettings.h"
#include "ids/zemIdType.h"

class zemCustomCalcBlock;

// What the event rows show or hold: choices as list positions and the value
// field's text.
struct zemCustomCalcEventRow
{
    zemIdReference eventId;
    int logicSelection = 0;
    int valueOrIdSelection = 0;
    wxString valueText;
    zemIdReference comparisonId;
    int runMode = 0;
};

// The texts and checks of the page settings, without a window.
class zemCustomCalcSettingsRules
{
public:
    static constexpr int RUN_ON_FREQUENCY = 0;
    static constexpr int RUN_ON_EVENT = 1;
    static constexpr int CONDITION_COUNT = 7;
    static constexpr int LAST_INTERVAL = 19;
    static constexpr size_t MIN_PASSWORD_LENGTH = 5;

    // The run frequency of an interval code and its option, translated.
    static wxString GetFrequencyText(uint32_t interval, uint32_t option);
    // "Changes", "equals" ... in code order; "Unknown selection" past them.
    static wxString GetConditionText(uint32_t logicSelection);
    static wxString GetRunTypeText(int runType);
    static wxString GetRunModeText(int runMode);
    static wxString GetValueOrIdText(int selection);

    // A stored code shown in a list of `count` entries: a code outside the
    // list (a file's) opens at the first entry.
    static int ListPosition(uint32_t code, int count) { return code < uint32_t(count) ? int(code) : 0; }

    // A comparison value as the page framework takes numbers: C form,
    // blanks around it allowed, nothing that is not finite.
    static bool ParseValue(const wxString& text, double* value);
    static wxString FormatValue(double value);

    enum PasswordCheck
    {
        PASSWORD_NOT_NEEDED,
        PASSWORD_ACCEPTED,
        PASSWORDS_DIFFER,
        PASSWORD_EMPTY,
        PASSWORD_TOO_SHORT,
    };
    // A password is needed when it is set or reset, or when protection is
    // switched on for a sheet that has none yet.
    static bool NeedsPassword(bool setReset, bool enable, bool blockEnabled)
    {
        return setReset || (enable && !blockEnabled);
    }
    // Case-sensitive; the length counts characters.
    static PasswordCheck CheckPassword(bool setReset, bool enable, bool blockEnabled, const wxString& first,
                                       const wxString& second);
    // The message of a refusal; empty for the other results.
    static wxString PasswordMessage(PasswordCheck check);
};

// The dialog's working copy: it lives from opening to OK, keeps what either
// run row held when the user switches between them, and writes the block
// only when every check passes.
class zemCustomCalcSettingsModel
{
public:
    explicit zemCustomCalcSettingsModel(const zemCustomCalcBlock& block);

    const zemCustomCalcRunSettings& GetSettings() const { return m_settings; }
    int GetBuiltType() const { return m_builtType; }

    // The run type chosen in the list. False when its row is built already;
    // true when the caller has to build it (after saving the old row).
    bool SelectRunType(int runType);

    // OK's refusal of an event row ("Please enter a valid number!" for a
    // value field shown with a text that is no number); empty when it passes.
    // A hidden field's text refuses nothing: it keeps the value held before.
    static wxString CheckEventRow(const zemCustomCalcEventRow& row);
    // The rows as the user left them. Every road that leaves the event row
    // (a switch of rows, OK) saves it here, so each refuses what OK refuses:
    // the refusal's message is returned and nothing is saved.
    wxString SaveEventRow(const zemCustomCalcEventRow& row);
    void SaveFrequencyRow(uint8_t interval, uint8_t option);

    // What a freshly built row shows: list positions within their lists.
    zemCustomCalcEventRow GetEventRow() const;
    uint8_t GetIntervalToShow() const;
    uint8_t GetOptionToShow() const;

    // Rules of the condition: "Changes" runs once and compares with nothing.
    static bool ComparesSomething(int logicSelection) { return logicSelection != 0; }

    struct Entries
    {
        bool checkInvalids = false;
        bool enablePassword = false;
        bool setResetPassword = false;
        wxString password;
        wxString passwordAgain;
    };
    // OK: reads the built row (`eventRow` for an event row, else the
    // interval), checks and, when all passes, writes the block and returns
    // an empty text. Otherwise the refusal's message; the block is unchanged.
    wxString Commit(zemCustomCalcBlock& block, const zemCustomCalcEventRow* eventRow, uint8_t interval, uint8_t option,
                    const Entries& entries);

private:
    zemCustomCalcRunSettings m_settings;
    int m_builtType = -1;
};
