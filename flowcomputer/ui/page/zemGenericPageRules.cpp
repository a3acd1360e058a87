/*
 * Decides, without a window, whether page rows are hidden or disabled, what number text means, and
 * which items a choice list offers. Row rules combine lists of comparisons with stored id values;
 * an empty list has no influence on the result. Number text is reduced to ASCII bytes, its numeric
 * part is measured, and only that part is converted, so both strict and lenient reading accept the
 * same syntax. Limit checks build on the strict reading. Nothing here keeps state between calls,
 * though row results follow the ids' current values.
 */
#include "ui/page/zemGenericPageRules.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/zemCommon.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"

namespace
{
constexpr uint32_t FORMAT_CHOICE = 14;

// Length of the number at the start of `s` (sign, digits, one point,
// exponent); 0 when there is none.
size_t NumberLength(const std::string& s, size_t start)
{
    size_t i = start;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i])))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        while (i < s.size() && isdigit(static_cast<unsigned char>(s[i])))
            ++i, ++digits;
    }
    // Digits on either side of the point are enough: ".5" and "5." count as numbers, while "-" or
    // "." alone gives 0.
    if (digits == 0)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        // The exponent is looked at with a second index and taken only if it has a digit. For
        // "2e+" the length stays 1, so Parse rejects the text while LeadingValue still reads 2.
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        size_t expDigits = 0;
        while (j < s.size() && isdigit(static_cast<unsigned char>(s[j])))
            ++j, ++expDigits;
        if (expDigits)
            i = j;
    }
    return i - start;
}

size_t SkipSpaces(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return i;
}

double ReadC(const std::string& number)
{
    // The syntax was checked already; this only reads it in the C locale.
    double v = 0;
    if (!zemIdFormat::CReadDouble(number.c_str(), &v))
        return NAN; // out of range
    return v;
}

// n of the format "%.<n>g" (one or two digits); -1 for any other format.
int GeneralPrecision(const wxString& format)
{
    const size_t n = format.length();
    // Four or five characters leave room for one or two digits: "%.3g" gives 3 and "%.12g" gives
    // 12, so the result is at most 99.
    if (n < 4 || n > 5 || format[0] != '%' || format[1] != '.' || format[n - 1] != 'g')
        return -1;
    int precision = 0;
    for (size_t i = 2; i + 1 < n; ++i)
    {
        if (format[i] < '0' || format[i] > '9')
            return -1;
        precision = precision * 10 + int(format[i].GetValue() - '0');
    }
    return precision;
}

// The text as bytes without a conversion through the locale: a character
// that is not ASCII (no number holds one) becomes "?".
std::string AsciiOf(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar c = *it;
        out += c.IsAscii() && c != 0 ? char(c.GetValue()) : '?';
    }
    return out;
}
} // namespace

bool GenericPageCondition::Compare(double stored, double value, uint8_t comparison)
{
    switch (comparison)
    {
    case EQUAL:
        return stored == value;
    case NOT_EQUAL:
        return stored != value;
    case GREATER:
        return stored > value;
    case GREATER_OR_EQUAL:
        return stored >= value;
    case LESS:
        return stored < value;
    case LESS_OR_EQUAL:
        return stored <= value;
    default:
        return false;
    }
}

bool GenericPageCondition::Holds() const
{
    // A condition without an id doesn't hold, whatever its comparison, even NOT_EQUAL.
    return id && Compare(id->GetValue()->GetDouble(), value, comparison);
}

bool GenericPageCondition::ListHolds(const std::vector<GenericPageCondition>& list, int mode)
{
    if (list.empty())
        return false;
    // Any mode other than MODE_ALL is treated as MODE_ANY.
    if (mode == MODE_ALL)
    {
        for (const GenericPageCondition& c : list)
            if (!c.Holds())
                return false;
        return true;
    }
    for (const GenericPageCondition& c : list)
        if (c.Holds())
            return true;
    return false;
}

// Differs from the negation of ListHolds only for an empty list, where both return false. Without
// that, a row with no enable or show conditions would always be disabled or hidden.
bool GenericPageCondition::ListFails(const std::vector<GenericPageCondition>& list, int mode)
{
    if (list.empty())
        return false;
    if (mode == MODE_ALL)
    {
        for (const GenericPageCondition& c : list)
            if (!c.Holds())
                return true;
        return false;
    }
    for (const GenericPageCondition& c : list)
        if (c.Holds())
            return false;
    return true;
}

bool zemRowConditions::IsDisabled() const
{
    using C = GenericPageCondition;
    // One reason to disable is enough and outweighs fulfilled enable lists. If both enable lists
    // have entries, both must hold: every condition of enableAll and at least one of enableAny.
    return disableAlways || C::ListHolds(disableAll, C::MODE_ALL) || C::ListHolds(disableAny, C::MODE_ANY) ||
           C::ListFails(enableAll, C::MODE_ALL) || C::ListFails(enableAny, C::MODE_ANY);
}

bool zemRowConditions::IsHidden() const
{
    using C = GenericPageCondition;
    // Same precedence as in IsDisabled: a hide reason wins over fulfilled show lists.
    return hideAlways || C::ListHolds(hideAll, C::MODE_ALL) || C::ListHolds(hideAny, C::MODE_ANY) ||
           C::ListFails(showAll, C::MODE_ALL) || C::ListFails(showAny, C::MODE_ANY);
}

// ---------------------------------------------------------------------------

const char* const zemNumberText::INVALID_TEXT = "--------";

bool zemNumberText::Parse(const wxString& text, double* value)
{
    const std::string s = AsciiOf(text);
    const size_t start = SkipSpaces(s);
    const size_t length = NumberLength(s, start);
    // The number must reach the end of the text. Leading blanks are skipped but trailing ones are
    // not, so " 12" passes and "12 " fails.
    if (length == 0 || start + length != s.size())
        return false;
    const double v = ReadC(s.substr(start, length));
    // Catches the NaN that ReadC returns for a failed read; `value` is left untouched on every
    // failure.
    if (!std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

double zemNumberText::LeadingValue(const wxString& text)
{
    const std::string s = AsciiOf(text);
    const size_t start = SkipSpaces(s);
    const size_t length = NumberLength(s, start);
    if (length == 0)
        return 0;
    const double v = ReadC(s.substr(start, length));
    return std::isfinite(v) ? v : 0;
}

zemNumberText::Check zemNumberText::CheckText(const wxString& text, double minimum, double maximum)
{
    double v = 0;
    if (!Parse(text, &v))
        return NOT_A_NUMBER;
    // Only a limit of exactly 1e38 is switched off. With limits 0 and 10, "10" is OK and "10.5" is
    // ABOVE_MAXIMUM.
    if (minimum != NO_LIMIT && v < minimum)
        return BELOW_MINIMUM;
    if (maximum != NO_LIMIT && v > maximum)
        return ABOVE_MAXIMUM;
    return OK;
}

wxString zemNumberText::Message(Check check, double minimum, double maximum)
{
    switch (check)
    {
    case NOT_A_NUMBER:
        return zemTranslate("Please enter a valid number!");
    case BELOW_MINIMUM:
        // The translated text serves as the format string, so each translation must keep exactly
        // one %g for the limit.
        return zemIdFormat::CFormat(zemTranslate("Please enter a value greater than or equal to %g!").utf8_str(),
                                    minimum);
    case ABOVE_MAXIMUM:
        return zemIdFormat::CFormat(zemTranslate("Please enter a value less than or equal to %g!").utf8_str(), maximum);
    default:
        return wxString();
    }
}

wxString zemNumberText::Format(const wxString& format, double value)
{
    if (value == INVALID_VALUE)
        return INVALID_TEXT;
    // The fields' format without printf: to_chars writes what printf writes
    // in the C locale, at a fraction of the cost per field.
    const int precision = GeneralPrecision(format);
    if (precision >= 0)
    {
        // Large enough for the highest precision, 99: sign, first digit, point, 98 digits and an
        // exponent such as e-308 make 106 characters. The result has no terminating zero, hence
        // the explicit length below.
        char text[128];
        const std::to_chars_result written =
            std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
        if (written.ec == std::errc())
            return wxString::FromAscii(text, size_t(written.ptr - text));
    }
    // Handles other formats, such as "%.2f"; the format must consume one double.
    return zemIdFormat::CFormat(format.utf8_str(), value);
}

// ---------------------------------------------------------------------------

std::vector<zemChoiceItem> zemChoiceItems::FromChoiceTexts(const uint32_t* texts)
{
    std::vector<zemChoiceItem> items;
    // The index also advances over gaps, so later items keep their position as value: {101, -1,
    // 103, 0} gives {101, 0} and {103, 2}.
    for (int32_t i = 0; texts && texts[i] != 0; ++i)
        if (texts[i] != uint32_t(-1))
            items.push_back({texts[i], i});
    return items;
}

std::vector<zemChoiceItem> zemChoiceItems::FromPairs(const int32_t* pairs)
{
    std::vector<zemChoiceItem> items;
    // The ending 0 needs no partner, since the value is read only after the text id has been
    // checked.
    for (size_t i = 0; pairs && pairs[i] != 0; i += 2)
        if (pairs[i] != -1)
            items.push_back({uint32_t(pairs[i]), pairs[i + 1]});
    return items;
}

std::vector<zemChoiceItem> zemChoiceItems::ForId(const zemIdType& id, const int32_t* pairs)
{
    // A given table replaces the id's own texts even when it yields no items.
    if (pairs)
        return FromPairs(pairs);
    const zemDisplayWords* words = id.GetDisplayWords();
    if (words && words->displayFormat == FORMAT_CHOICE)
        return FromChoiceTexts(words->choiceTexts);
    return {};
}

int zemChoiceItems::SelectionFor(const std::vector<zemChoiceItem>& items, int32_t value)
{
    int selection = -1;
    // The loop runs on after a match so that the last one wins: values 1, 2, 1 searched for 1
    // select index 2.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].value == value)
            selection = int(i);
    return selection;
}

bool zemNumberText::KeyChangesText(int keyCode, int character, bool control, bool alt, bool shift)
{
    if (alt)
        return false;
    // These keys are decided before the general Ctrl test, so Ctrl+Delete and Ctrl+Backspace count
    // as changes too.
    switch (keyCode)
    {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
    case WXK_BACK:
        return true;
    case WXK_INSERT:
    case WXK_NUMPAD_INSERT:
        return shift && !control;
    default:
        break;
    }
    // Must come before the character tests, or Ctrl+C would count as typing through its key code.
    if (control)
        return !shift && (keyCode == 'X' || keyCode == 'V');
    if (character >= ' ' && character != WXK_DELETE)
        return true;
    // A printable key whose event carries no character.
    if (character == 0 && keyCode >= ' ' && keyCode < WXK_DELETE)
        return true;
    // Keypad keys that type, where the toolkit gives no character.
    return (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9) || keyCode == WXK_NUMPAD_SPACE ||
           (keyCode >= WXK_NUMPAD_MULTIPLY && keyCode <= WXK_NUMPAD_DIVIDE && keyCode != WXK_NUMPAD_SEPARATOR) ||
           keyCode == WXK_NUMPAD_EQUAL;
}
