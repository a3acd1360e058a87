#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class zemIdType;

// The rules of generic pages that need no window: conditions on id values,
// the number field's reading and limits, and the items of choice lists.

// One condition of a row: it holds when the id's stored value (not what a
// control shows) compares with `value` as `comparison` says.
struct GenericPageCondition
{
    enum : uint8_t
    {
        EQUAL = 0,
        NOT_EQUAL = 1,
        GREATER = 2,
        GREATER_OR_EQUAL = 3,
        LESS = 4,
        LESS_OR_EQUAL = 5,
    };
    // Modes of a condition list: every condition, or any of them.
    enum : int
    {
        MODE_ALL = 1,
        MODE_ANY = 2,
    };

    zemIdType* id = nullptr; // the dictionary's; not owned
    double value = 0;
    uint8_t comparison = EQUAL;

    // Codes above 5 never hold.
    bool Holds() const;
    static bool Compare(double stored, double value, uint8_t comparison);
    // An empty list neither holds nor fails.
    static bool ListHolds(const std::vector<GenericPageCondition>& list, int mode);
    static bool ListFails(const std::vector<GenericPageCondition>& list, int mode);
};

// The conditions of one row and the rule that combines them.
struct zemRowConditions
{
    bool hideAlways = false;
    bool disableAlways = false;
    std::vector<GenericPageCondition> disableAll, disableAny, hideAll, hideAny;
    std::vector<GenericPageCondition> enableAll, enableAny, showAll, showAny;

    bool IsDisabled() const;
    bool IsHidden() const;
};

// What a number field's text is, against its limits (1e38: no limit).
class zemNumberText
{
public:
    static constexpr double NO_LIMIT = 1e38;
    static constexpr double INVALID_VALUE = 1e38;
    static const char* const INVALID_TEXT; // "--------"

    enum Check
    {
        OK,
        NOT_A_NUMBER,
        BELOW_MINIMUM,
        ABOVE_MAXIMUM,
    };

    // The whole text as a number in the C locale; no "nan", "inf" or hex.
    static bool Parse(const wxString& text, double* value);
    // The longest leading part that reads as a number; 0 without one.
    static double LeadingValue(const wxString& text);
    // Inclusive limits.
    static Check CheckText(const wxString& text, double minimum, double maximum);
    // The message box text of a failed check; empty for OK.
    static wxString Message(Check check, double minimum, double maximum);
    // The text a stored value shows: the format, or "--------" for 1e38.
    static wxString Format(const wxString& format, double value);
    // Whether a key pressed in a "not set" field changes its text, so that
    // the field leaves "not set" first: a character, Delete, Backspace,
    // Ctrl+X, Ctrl+V, Shift+Insert. Keys that move the focus, select, copy
    // or only modify (Tab, arrows, Shift, Ctrl+C, F-keys ...) keep a value
    // the user did not touch. `character` is the key's character, or 0.
    static bool KeyChangesText(int keyCode, int character, bool control, bool alt, bool shift);
};

// One item of a choice list: the text id shown and the value stored.
struct zemChoiceItem
{
    uint32_t textId;
    int32_t value;
};

class zemChoiceItems
{
public:
    // From an id's choice texts (value = position; -1 leaves a gap), ended by 0.
    static std::vector<zemChoiceItem> FromChoiceTexts(const uint32_t* texts);
    // From {text id, value} pairs ended by text id 0; text id -1 gives no item.
    static std::vector<zemChoiceItem> FromPairs(const int32_t* pairs);
    // The items of a list for an id: the pairs when given, else the id's
    // choice texts for a choice id (format 14), else none.
    static std::vector<zemChoiceItem> ForId(const zemIdType& id, const int32_t* pairs);
    // The item a stored value selects: the last that carries it, -1 when none does.
    static int SelectionFor(const std::vector<zemChoiceItem>& items, int32_t value);
};
