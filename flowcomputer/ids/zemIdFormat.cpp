/*
 * Turns an id's value, name, unit and place in the group tree into text, guided by the id's
 * display words. FormatValue enters FormatValueAt, whose switch on the display format decides how
 * the stored value is read; format 8 calls it again for the selector id that supplies the unit.
 * Floating-point numbers go through Fixed, which builds the digits itself and falls back to
 * CFormat, where the C locale keeps the decimal point a point. Labels, units and choices are
 * looked up by text id in the id's manager, so an id without one gets empty texts.
 */
#include "ids/zemIdFormat.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <vector>

#include "common/files/zemTextCodec.h"
#include "common/logs/zemEventItem.h"
#include "common/zemCommon.h"
#include "ids/zemBuiltInIds.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdGroupItem.h"
#include "report/zemReport.h"

namespace
{
// Unit rules may name ids whose own format is 8 again; a loop in the table
// must not recurse without end.
constexpr int MAX_SELECTOR_DEPTH = 8;

// Made on the first call and kept for the life of the process, so CFormat and CReadDouble share
// one locale object and nobody frees it.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

wxString Text(const zemIdType& id, uint32_t textId)
{
    zemFCIdManager* m = id.GetManager();
    return m ? m->GetText(textId) : wxString();
}

// The text of the label's text id, and for the built-in ids that share it
// with another id of their folder the words that tell them apart.
wxString Label(const zemIdType& id)
{
    wxString label = Text(id, id.GetTextId());
    if (const char16_t* words = zemBuiltInLabelQualifier(id.GetIdNumber()))
        label += " (" + zemTranslate(zemFromUtf16(words, std::char_traits<char16_t>::length(words))) + ")";
    return label;
}

// The selector is looked up with the id's own element index, so each element of an array follows
// the selector element of the same index.
zemIdType* Selector(const zemIdType& id, int32_t number)
{
    zemFCIdManager* m = id.GetManager();
    return m ? m->FindById(uint16_t(number), id.GetElementIndex()) : nullptr;
}

// Zero ends the list, so text id 0 can't be an entry. A null list counts as empty, which puts any
// choice out of range for the callers.
size_t CountTerminated(const uint32_t* list)
{
    size_t n = 0;
    if (list)
        while (list[n] != 0)
            ++n;
    return n;
}

size_t CountRows(const uint32_t* const* table)
{
    size_t n = 0;
    if (table)
        while (table[n])
            ++n;
    return n;
}

// "%s" twice in a caller's format, filled without handing it to printf.
wxString FillTwo(const wxString& format, const wxString& first, const wxString& second)
{
    wxString out;
    int used = 0;
    for (size_t i = 0; i < format.length(); ++i)
    {
        // "%s [%s]" with "Flow" and "bar" gives "Flow [bar]". A third "%s" is replaced by nothing,
        // and a "%" before any other character is copied as it stands.
        if (format[i] == '%' && i + 1 < format.length() && format[i + 1] == 's')
        {
            out += used == 0 ? first : used == 1 ? second : wxString();
            ++used;
            ++i;
        }
        else if (format[i] == '%' && i + 1 < format.length() && format[i + 1] == '%')
        {
            out += '%';
            ++i;
        }
        else
            out += format[i];
    }
    return out;
}

// Plain numbers are made here rather than by printf: a log formats every
// cell of every record it reads, and printf costs more than the rest of the
// record. The texts are printf's: to_chars with a precision rounds as printf
// does in the C locale. Digits right-aligned in width, as "%*" does.
bool Padded(const char* digits, size_t n, int width, wxString& out)
{
    constexpr size_t kMost = 64;
    // On false, out is left untouched and the caller has to make the text another way. Digits
    // longer than the width are not cut: the width is a minimum, as in printf.
    if (width < 0 || size_t(width) > kMost || n > kMost)
        return false;
    wchar_t text[kMost];
    const size_t pad = size_t(width) > n ? size_t(width) - n : 0;
    std::fill(text, text + pad, L' ');
    std::copy(digits, digits + n, text + pad);
    out.assign(text, pad + n);
    return true;
}

// "%.*f" of a finite value with up to 9 decimals by whole numbers, where
// that gives printf's digits. Below 2^52 every half is a double, and
// rounding the product v * 10^decimals never crosses a double, so the
// rounded product lies on the same side of each half as the exact one; only
// a product that rounded onto a half is left to the exact conversion (it
// may be a tie, which printf rounds to even). Returns the length made, 0
// when left.
size_t FixedByWholeNumber(double v, int decimals, char* out)
{
    static const double scales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0 || decimals > 9)
        return 0;
    // 1234.5678 with 2 decimals gives about 123456.78 here, which rounds up to 123457 and, with
    // the point put back before the last two digits, becomes "1234.57".
    const double scaled = std::fabs(v) * scales[decimals];
    // Written as a negated "less than" so that NaN is turned away too. The limit also keeps the
    // conversion to uint64_t in range.
    if (!(scaled < 4503599627370496.0))
        return 0;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole; // exact
    if (fraction == 0.5)
        return 0;
    const uint64_t rounded = uint64_t(whole) + (fraction > 0.5 ? 1 : 0);
    char digits[24];
    const size_t n = size_t(std::to_chars(digits, digits + sizeof digits, rounded).ptr - digits);
    // At least one digit before the point.
    const size_t length = std::max(n, size_t(decimals) + 1);
    // Zeros fill the front when there are too few digits: 0.05 with 2 decimals leaves the single
    // digit 5, which is padded to "005" and split into "0" and "05".
    char padded[24];
    std::fill(padded, padded + (length - n), '0');
    std::copy(digits, digits + n, padded + (length - n));
    char* at = out;
    // The sign bit is tested rather than v < 0, so -0.001 with 2 decimals gives "-0.00", as printf
    // does.
    if (std::signbit(v))
        *at++ = '-';
    const size_t before = length - size_t(decimals);
    at = std::copy(padded, padded + before, at);
    if (decimals > 0)
    {
        *at++ = '.';
        at = std::copy(padded + before, padded + length, at);
    }
    return size_t(at - out);
}

// "%*.*f"
wxString Fixed(double v, int width, int decimals)
{
    // One text returned on every path: wxString has no move, and a second
    // one would be copied.
    wxString out;
    // Values with at most 17 digits before the point and 17 after it.
    if (std::isfinite(v) && std::fabs(v) < 1e17 && decimals >= 0 && decimals <= 17)
    {
        // A sign, 17 digits, the point and 17 decimals need 36 characters at most.
        char digits[40];
        const size_t quick = FixedByWholeNumber(v, decimals, digits);
        if (quick && Padded(digits, quick, width, out))
            return out;
        const auto made = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, decimals);
        if (made.ec == std::errc() && Padded(digits, size_t(made.ptr - digits), width, out))
            return out;
    }
    // Takes what the quick ways refuse: infinities, NaN, more than 17 decimals, very large values,
    // and widths that are negative or above 64.
    out = zemIdFormat::CFormat("%*.*f", width, decimals, v);
    return out;
}

// "%*u" of an unsigned value, "%*d" of a signed one.
template <typename T> wxString Decimal(T v, int width = 0)
{
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    wxString out;
    // The result needs no check: the widths used are 0 and 10, and the digits of an integer stay
    // far below Padded's limit.
    Padded(digits, size_t(end - digits), width, out);
    return out;
}

wxString FormatDouble(double v, uint32_t width, uint32_t decimals)
{
    // The marker is compared exactly and shown as dashes, without padding to the field width.
    if (v == zemIdFormat::INVALID_VALUE)
        return zemTranslate("--------");
    return Fixed(v, int(width), int(decimals));
}

wxString FormatTime(const zemIdType& id, uint32_t first, uint32_t second)
{
    zemFCIdManager* m = id.GetManager();
    zemIdDateSource* dates = m ? dynamic_cast<zemIdDateSource*>(m->GetUnit()) : nullptr;
    const uint8_t order = dates ? dates->GetDateTimeFormat() : 0;
    // A top byte of 0xFF in the second word marks a time that isn't set. It is formatted as an
    // invalid date, as is any time when the unit is no date source to decode it.
    if ((second >> 24) == 0xFF || !dates)
        return zemFormatDateTime(wxInvalidDateTime, order);
    return zemFormatDateTime(dates->DecodeDateTime(first, second), order);
}
} // namespace

wxString zemIdFormat::CFormat(const char* format, ...)
{
    // uselocale changes the calling thread only, so other threads keep their locale. The old one
    // has to be put back before returning, or later formatting on this thread would stay in the C
    // locale.
    locale_t old = uselocale(CLocale());
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a text of 128 bytes or more needs this copy for its
    // second pass into the larger buffer.
    va_copy(copy, args);
    char small[128];
    const int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    wxString result;
    if (n >= 0 && size_t(n) < sizeof small)
        result = wxString::FromUTF8(small, size_t(n));
    else if (n >= 0)
    {
        std::vector<char> big(size_t(n) + 1);
        vsnprintf(big.data(), big.size(), format, copy);
        result = wxString::FromUTF8(big.data(), size_t(n));
    }
    va_end(copy);
    uselocale(old);
    return result;
}

bool zemIdFormat::CReadDouble(const char* text, double* value)
{
    char* end = nullptr;
    errno = 0;
    const double v = strtod_l(text, &end, CLocale());
    // The whole text has to be a number: "1,5" stops at the comma and is refused, as are an empty
    // text and "1e999", which is out of range. On failure *value keeps what it held.
    if (end == text || *end != '\0' || errno == ERANGE)
        return false;
    *value = v;
    return true;
}

wxString zemIdFormat::FormatValue(zemIdType& id, const zemIdValue* value)
{
    return FormatValueAt(id, value, 0);
}

wxString zemIdFormat::FormatValueAt(zemIdType& id, const zemIdValue* given, int depth)
{
    // A null value means the id's current one. Formats 8 and 12 add their bracketed unit or status
    // only then; a value handed in is shown as the bare number.
    const zemIdValue& v = given ? *given : *id.GetValue();
    const zemDisplayWords* d = id.GetDisplayWords();
    const int width = int(d->fieldWidth);
    const int decimals = int(d->decimals);

    switch (d->displayFormat)
    {
    case 0:
        return Decimal(unsigned(v.GetUChar()));
    case 1:
        return Decimal(unsigned(v.GetUShort()));
    case 2:
        return Decimal(unsigned(v.GetULong()));
    case 3:
        return Decimal(int(v.GetChar()));
    case 4:
        return Decimal(int(v.GetShort()));
    case 5:
        return Decimal(int(v.GetLong()));
    case 6:
        return Fixed(double(v.GetFloat()), width, decimals);
    case 7:
        return FormatDouble(v.GetDouble(), d->fieldWidth, d->decimals);
    case 8: {
        if (given)
            return FormatDouble(v.GetDouble(), d->fieldWidth, d->decimals);
        wxString unit;
        for (const zemUnitRule* r = d->unitRules; r && r->kind != 0; ++r)
        {
            if (r->kind != 2)
                continue;
            zemIdType* sel = Selector(id, r->value);
            if (!sel)
                continue;
            // Each matching rule overwrites the unit, so the last one whose selector is found
            // wins. At depth 8 the unit stays empty, which ends a loop of selectors with "()".
            unit = depth < MAX_SELECTOR_DEPTH ? FormatValueAt(*sel, nullptr, depth + 1) : wxString();
        }
        if (v.GetDouble() == INVALID_VALUE)
            return CFormat("-------- (%s)", static_cast<const char*>(unit.utf8_str()));
        return CFormat("%*.*f (%s)", width, decimals, v.GetDouble(), static_cast<const char*>(unit.utf8_str()));
    }
    case 9:
        // Padded with zeros instead of blanks: 3.14159 with width 8 and 2 decimals gives
        // "00003.14".
        return CFormat("%0*.*f", width, decimals, v.GetDouble());
    case 10: {
        uint32_t first = 0, second = 0;
        v.GetTime(first, second);
        return FormatTime(id, first, second);
    }
    case 11: {
        uint32_t first = 0, second = 0;
        v.GetTime(first, second);
        // The first word packs hours, minutes and seconds in its lower three bytes, and the days
        // are the low byte of the second: 0x00051E0F with 2 gives "02 days 05:30:15".
        return CFormat("%02u days %02u:%02u:%02u", unsigned(second & 0xFF), unsigned((first >> 16) & 0xFF),
                       unsigned((first >> 8) & 0xFF), unsigned(first & 0xFF));
    }
    case 12: {
        const zemIdComposite x = v.GetXMtr();
        if (given)
            return FormatDouble(x.value, d->fieldWidth, d->decimals);
        // The status is the upper half of the word: 0x00030000 shows as 3.
        const wxString status = CFormat("%d", int(x.word >> 16));
        if (x.value == INVALID_VALUE)
            return CFormat("-------- (%s)", static_cast<const char*>(status.utf8_str()));
        return CFormat("%*.*f (%s)", width, decimals, x.value, static_cast<const char*>(status.utf8_str()));
    }
    case 13:
        return CFormat("0x%08X", unsigned(v.GetULong()));
    case 14: {
        const unsigned choice = v.GetUShort();
        if (!d->choiceTexts)
            return CFormat("%u", choice);
        // With three texts, choices 0 to 2 show their text and 3 shows "Unknown (3)". Without a
        // list the number itself is shown.
        if (choice < CountTerminated(d->choiceTexts))
            return Text(id, d->choiceTexts[choice]);
        return CFormat("Unknown (%d)", int(choice));
    }
    case 15: {
        const zemIdComposite p = v.GetMeterIP();
        // One word carries two numbers: 0x0002000A gives 10 after the slash and 2 in the brackets.
        return CFormat("%f / %u (%d)", p.value, unsigned(p.word & 0xFFFF), int(p.word >> 16));
    }
    case 16: {
        zemIdType* ref = v.GetId();
        // Shows the name of the id referred to and not its value, so ids that refer to each other
        // can't recurse here.
        if (!zemIdType::IsEmptyId(ref))
            return GetFullName(*ref);
        return zemTranslate("NULL");
    }
    case 18: {
        const uint32_t a = v.GetULong();
        return CFormat("%d.%d.%d.%d", int(a >> 24), int((a >> 16) & 0xFF), int((a >> 8) & 0xFF), int(a & 0xFF));
    }
    case 19: {
        const uint8_t* mac = v.GetMAC();
        return CFormat("%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    }
    case 21: {
        char16_t units[ZEM_ID_STRING_UNITS];
        v.GetString(units);
        size_t n = 0;
        // A string that fills the whole buffer has no terminating zero, so the length has to be
        // tested before the unit is read.
        while (n < ZEM_ID_STRING_UNITS && units[n] != 0)
            ++n;
        return zemFromUtf16(units, n);
    }
    default:
        return FormatDouble(v.GetDouble(), d->fieldWidth, d->decimals);
    }
}

wxString zemIdFormat::FormatRawValue(zemIdType& id)
{
    const zemIdValue& v = *id.GetValue();
    // Goes by the stored type and ignores the display words. Whole numbers are right-aligned in 10
    // places, which -2147483648 exceeds by one, and it is still shown in full.
    switch (id.GetType())
    {
    case ZEM_TYPE_DOUBLE:
        return Fixed(v.GetDouble(), 5, 5);
    case ZEM_TYPE_FLOAT:
        return Fixed(double(v.GetFloat()), 5, 5);
    case ZEM_TYPE_UCHAR:
        return Decimal(unsigned(v.GetUChar()), 10);
    case ZEM_TYPE_USHORT:
        return Decimal(unsigned(v.GetUShort()), 10);
    case ZEM_TYPE_ULONG:
        return Decimal(unsigned(v.GetULong()), 10);
    case ZEM_TYPE_CHAR:
        return Decimal(int(v.GetChar()), 10);
    case ZEM_TYPE_SHORT:
        return Decimal(int(v.GetShort()), 10);
    case ZEM_TYPE_LONG:
        return Decimal(int(v.GetLong()), 10);
    default:
        return "No Value";
    }
}

wxString zemIdFormat::GetFullName(const zemIdType& id)
{
    // The qualified call runs the base class's own GetName and no override. Only when that name is
    // empty is one built from the label.
    const wxString cached = id.zemBaseIdType::GetName();
    if (!cached.empty())
        return cached;
    const wxString label = Label(id);
    // Elements are numbered from 1 in names, so element index 0 ends in ".1".
    if (id.IsElement())
        return CFormat("%s.%d", static_cast<const char*>(label.utf8_str()), int(id.GetElementIndex()) + 1);
    return label;
}

zemAlarmValue* zemIdFormat::CreateLogColumn(const zemIdType& id)
{
    return new zemAlarmValue(id.GetIdNumber(), id.GetElementIndex(), id.GetType(), GetFullName(id));
}

wxString zemIdFormat::GetName(const zemIdType& id)
{
    return Label(id);
}

bool zemIdFormat::NamesReference(const zemIdReference& ref, zemFCIdManager& ids)
{
    const zemIdType* id = ref.GetId(ids);
    // The lookup may lead to an id with another reference, so the found id's own is compared. An
    // empty id counts as the default reference, which therefore names itself.
    return (zemIdType::IsEmptyId(id) ? zemIdReference() : id->GetReference()) == ref;
}

wxString zemIdFormat::GetReferenceText(const zemIdReference& ref, zemFCIdManager& ids)
{
    const zemIdType* id = ref.GetId(ids);
    // A matching default reference may come with a null id, hence the test and the empty text.
    if (NamesReference(ref, ids))
        return id ? GetFullName(*id) : wxString();
    const wxString numbers = wxString::Format(zemTranslate("ID %u, element %u"), unsigned(ref.GetIdNumber()),
                                              unsigned(ref.GetElementIndex()));
    if (zemIdType::IsEmptyId(id))
        return numbers;
    return GetFullName(*id) + " (" + numbers + ")";
}

wxString zemIdFormat::GetUnitText(const zemIdType& id)
{
    const zemDisplayWords* d = id.GetDisplayWords();
    // A unit made from selectors needs both the table and the rules; otherwise the fixed text is
    // used, where text id 0 means no unit.
    if (!d->unitTable || !d->unitRules)
        return d->unitTextId ? Text(id, d->unitTextId) : wxString();

    const size_t rows = CountRows(d->unitTable);
    wxString result;
    size_t rowIndex = 0;
    // A rule of kind 4 chooses the table row, and one of kind 1 adds a text from the current row
    // and moves to the next. With selector values 2 and then 1, a rule 4 followed by a rule 1 adds
    // unitTable[2][1]. Without a rule 4, the first text comes from row 0 and the second from row
    // 1.
    for (const zemUnitRule* r = d->unitRules; r->kind != 0; ++r)
    {
        if (r->kind != 1 && r->kind != 4)
            continue;
        zemIdType* sel = Selector(id, r->value);
        // A missing selector ends the unit but keeps the texts already added.
        if (zemIdType::IsEmptyId(sel))
            break;
        const uint32_t choice = sel->GetValue()->GetULong();
        if (r->kind == 4)
        {
            // A selector value beyond the table ends the text rather than reading past it.
            if (choice >= rows)
                break;
            rowIndex = choice;
            continue;
        }
        if (rowIndex >= rows || choice >= CountTerminated(d->unitTable[rowIndex]))
            break;
        result += Text(id, d->unitTable[rowIndex][choice]);
        if (rowIndex + 1 >= rows)
            break;
        ++rowIndex;
    }
    return result;
}

wxString zemIdFormat::GetLabelWithUnit(const zemIdType& id, const wxString& format)
{
    const wxString unit = GetUnitText(id);
    // Without a unit the format is not used at all, so the name appears without the format's empty
    // brackets or separators.
    if (unit.empty())
        return GetFullName(id);
    return FillTwo(format, GetFullName(id), unit);
}

wxString zemIdFormat::GetSampleText(const zemIdType& id, uint8_t decimalsOverride, uint8_t widthOverride)
{
    const zemDisplayWords* d = id.GetDisplayWords();
    switch (d->displayFormat)
    {
    case 0:
    case 3:
        return "123";
    case 1:
    case 4:
        return "12345";
    case 2:
    case 5:
        return "1234567890";
    case 10: {
        zemFCIdManager* m = id.GetManager();
        zemIdDateSource* dates = m ? dynamic_cast<zemIdDateSource*>(m->GetUnit()) : nullptr;
        const uint8_t order = dates ? dates->GetDateTimeFormat() : 0;
        static const char* const kDates[] = {"(DD/MM/YY)", "(DD/YY/MM)", "(MM/DD/YY)",
                                             "(MM/YY/DD)", "(YY/MM/DD)", "(YY/DD/MM)"};
        // The low seven bits pick the date pattern, with the first one for values above 5, and the
        // top bit puts the date before the time: 0x82 gives "(MM/DD/YY) HH:MM:SS".
        const unsigned pick = order & 0x7F;
        const wxString date = pick < 6 ? kDates[pick] : kDates[0];
        return (order & 0x80) ? date + " HH:MM:SS" : "HH:MM:SS " + date;
    }
    case 11:
        return "HH:MM:SS";
    case 13:
        return "0x12345678";
    case 14: {
        if (!d->choiceTexts)
            return "SEL";
        // The length is measured after TranslateMarkup, and the longest choice decides how many
        // question marks are returned.
        size_t longest = 0;
        for (const uint32_t* t = d->choiceTexts; *t; ++t)
            longest = std::max(longest, zemReport::TranslateMarkup(Text(id, *t), 1).length());
        return wxString('?', longest);
    }
    case 15:
        return "1.23456780 / 1234567890 (STAT)";
    case 16:
        return "??????????";
    case 18:
        return "???.???.???.???";
    case 19:
        return "??:??:??:??:??:??";
    default: {
        // An override of 0 means the id's own setting, so no caller can ask for 0 decimals this
        // way. Width 10 with 2 decimals gives "0001234.57".
        const int width = widthOverride ? widthOverride : int(d->fieldWidth);
        const int decimals = decimalsOverride ? decimalsOverride : int(d->decimals);
        return CFormat("%0*.*f", width, decimals, 1234.56789);
    }
    }
}

wxString zemIdFormat::GetUnitPlaceholder(const zemIdType& id, bool withStatus)
{
    const zemDisplayWords* d = id.GetDisplayWords();
    // Only formats 8 and 12 print something in brackets after the number, so only they get the
    // status mark.
    const wxString suffix = withStatus && (d->displayFormat == 8 || d->displayFormat == 12) ? " (STAT)" : "";
    if ((d->unitTable && d->unitRules) || d->unitTextId)
        return "?????" + suffix;
    return suffix;
}

std::vector<zemIdType*> zemIdFormat::GetUnitSelectorIds(const zemIdType& id)
{
    std::vector<zemIdType*> result;
    const zemDisplayWords* d = id.GetDisplayWords();
    // Rules of every kind count here, unlike in GetUnitText. Selectors keep the order of the
    // rules, and one named by several rules is listed once.
    for (const zemUnitRule* r = d->unitRules; r && r->kind != 0; ++r)
    {
        zemIdType* sel = Selector(id, r->value);
        if (sel && std::find(result.begin(), result.end(), sel) == result.end())
            result.push_back(sel);
    }
    return result;
}

wxString zemIdFormat::GetGroupPath(const zemIdType& id)
{
    std::vector<const id_group_item*> chain;
    for (const id_group_item* item = id.GetParentGroupItem(); item; item = item->parent)
        chain.push_back(item);
    wxString path;
    const wxString separator = zemTranslate(" :: ");
    // The chain was gathered from the id's own group up to the root, so it is walked backwards to
    // put the root first. An id without a parent group gives an empty path.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (it != chain.rbegin())
            path += separator;
        path += (*it)->name;
    }
    return path;
}

wxString zemIdFormat::GetSearchText(const zemIdType& id)
{
    wxString text = id.zemBaseIdType::GetName();
    if (text.empty())
    {
        // Builds the same name as GetFullName, element number included, so that a search matches
        // what is shown.
        text = Label(id);
        if (id.IsElement())
            text += "." + std::to_wstring(int(id.GetElementIndex()) + 1);
    }
    // The display name is added only when there is one, which avoids a double blank before the
    // unique name.
    if (!id.GetDisplayName().empty())
        text += " " + id.GetDisplayName();
    text += " " + id.GetUniqueName();
    return text;
}
