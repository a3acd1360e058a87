/*
 * Converts text between wxString and several encodings, and works out which form a file's bytes
 * are in. For a file, zemTextFileFormOf looks at the mark first, then for zero bytes, then at
 * whether the bytes are valid UTF-8; zemDecodeTextFile takes that answer, steps over the mark and
 * reads the rest. The UTF-8 and UTF-32 readers do no checks of their own and rely on the validity
 * test having passed the same bytes. The UTF-16 code instead puts U+FFFD where a surrogate stands
 * alone.
 */
#include "common/files/zemTextCodec.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "common/zemCommon.h"

namespace
{
// Windows-1252 bytes 0x80-0x9F; 0 marks the five undefined bytes, which map
// to the C1 control of the same value, as Windows does.
const char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A character beyond 0xFFFF becomes two units: U+1F600 less 0x10000 is 0xF600, whose upper ten
// bits give D83D and lower ten DE00. A lone surrogate or a value past U+10FFFF becomes U+FFFD, so
// the output stays well-formed.
void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000 && cp <= 0x10FFFF)
    {
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
    else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        out.push_back(char16_t(0xFFFD));
    else
        out.push_back(char16_t(cp));
}

template <bool BigEndian> unsigned char* PutUnit(unsigned char* p, char16_t u)
{
    const unsigned char lo = (unsigned char)(u & 0xFF), hi = (unsigned char)(u >> 8);
    *p++ = BigEndian ? hi : lo;
    *p++ = BigEndian ? lo : hi;
    return p;
}

// Written in place: an exact reserve per text would copy a growing buffer
// on every call.
template <bool BigEndian> void AppendUnits(std::vector<unsigned char>& out, const wxString& text)
{
    const size_t at = out.size();
    // Grown to the worst case, written through p, then cut at the end to what was used. p is taken
    // after the resize, which may move the bytes.
    out.resize(at + 4 * text.length()); // at most two units a character
    unsigned char* p = out.data() + at;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        char32_t cp = (char32_t)(*it).GetValue();
        if (cp >= 0x10000 && cp <= 0x10FFFF)
        {
            cp -= 0x10000;
            p = PutUnit<BigEndian>(p, char16_t(0xD800 + (cp >> 10)));
            p = PutUnit<BigEndian>(p, char16_t(0xDC00 + (cp & 0x3FF)));
        }
        else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            p = PutUnit<BigEndian>(p, char16_t(0xFFFD));
        else
            p = PutUnit<BigEndian>(p, char16_t(cp));
    }
    out.resize(size_t(p - out.data()));
}

template <bool BigEndian> char16_t GetUnit(const unsigned char* p)
{
    return BigEndian ? char16_t((p[0] << 8) | p[1]) : char16_t((p[1] << 8) | p[0]);
}

// UTF-16 units, taken one at a time by `unit` (index to unit), appended to
// a text: pairs joined, a stray surrogate replaced by U+FFFD. The text grows
// once: a field of a file may be as long as the file.
template <typename Unit> void AppendUnits16(wxString& text, size_t count, Unit unit)
{
    auto surrogate = [](char16_t u) { return u >= 0xD800 && u <= 0xDFFF; };
    // An upper bound, as a pair makes one character out of two units.
    text.reserve(text.length() + count);
    for (size_t i = 0; i < count; ++i)
    {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count)
        {
            const char16_t next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF)
            {
                // D83D with DE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600; the second unit
                // is then skipped.
                text += wchar_t(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        // An unpaired unit costs only itself: what follows it is looked at afresh.
        text += surrogate(u) ? wchar_t(0xFFFD) : wchar_t(u);
    }
}

template <typename Unit> wxString DecodeUnits(size_t count, Unit unit)
{
    auto surrogate = [](char16_t u) { return u >= 0xD800 && u <= 0xDFFF; };
    // Short texts without surrogates, the common case, skip the wide copy.
    if (count <= 128)
    {
        wchar_t buffer[128];
        size_t n = 0;
        // Stops at the first surrogate, and the general path then begins again from unit 0, so
        // unit must give the same answer when asked twice.
        for (; n < count && !surrogate(unit(n)); ++n)
            buffer[n] = wchar_t(unit(n));
        if (n == count)
            return wxString(buffer, n);
    }
    wxString out;
    AppendUnits16(out, count, unit);
    return out;
}

// The length of the text valid UTF-8 bytes hold, or npos when they are not
// valid: no overlong forms, no surrogates, nothing beyond U+10FFFF.
size_t Utf8Length(const unsigned char* p, size_t count)
{
    size_t characters = 0;
    for (size_t i = 0; i < count; ++characters)
    {
        const unsigned char b = p[i];
        size_t extra = 0;
        // The smallest value that needs this many bytes; a lower one is an overlong form.
        char32_t least = 0;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        // C0 and C1 could begin only overlong forms and F5 upward only values past U+10FFFF, so no
        // branch takes them; 80 to BF are continuation bytes.
        if (b >= 0xC2 && b <= 0xDF)
            extra = 1, least = 0x80;
        else if (b >= 0xE0 && b <= 0xEF)
            extra = 2, least = 0x800;
        else if (b >= 0xF0 && b <= 0xF4)
            extra = 3, least = 0x10000;
        else
            return wxString::npos;
        // A sequence cut short by the end is refused here, which keeps the loop below within
        // count.
        if (count - i <= extra)
            return wxString::npos;
        // Keeps the lead byte's 5, 4 or 3 payload bits. E2 82 AC goes 2, 0x82, 0x20AC.
        char32_t cp = b & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return wxString::npos;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 comes to 0, below 0x800, and ED A0
        // 80 to the surrogate D800.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return wxString::npos;
        i += extra + 1;
    }
    return characters;
}

// Decoded straight from the bytes: no copy of the units on the way.
template <bool BigEndian> wxString ReadUnits(const unsigned char* bytes, size_t count)
{
    return DecodeUnits(count, [bytes](size_t i) { return GetUnit<BigEndian>(bytes + 2 * i); });
}

// Appends the characters of bytes Utf8Length found valid.
void AppendValidUtf8(wxString& text, const unsigned char* p, size_t count)
{
    for (size_t i = 0; i < count;)
    {
        const unsigned char b = p[i];
        // Valid text has no lead byte from 80 to C1, so simple upper bounds tell the lengths
        // apart.
        const size_t extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t cp = extra ? b & (0x3F >> extra) : b;
        for (size_t k = 1; k <= extra; ++k)
            cp = cp << 6 | (p[i + k] & 0x3F);
        text += wchar_t(cp);
        i += extra + 1;
    }
}

bool HasUtf8Mark(const unsigned char* bytes, size_t size)
{
    return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

bool Starts(const unsigned char* bytes, size_t size, std::initializer_list<unsigned char> mark)
{
    return size >= mark.size() && std::equal(mark.begin(), mark.end(), bytes);
}

template <bool BigEndian> char32_t GetUnit32(const unsigned char* p)
{
    // The shifted bytes are widened first, since a byte promoted to int could overflow when moved
    // up by 24.
    return BigEndian ? char32_t(p[0]) << 24 | char32_t(p[1]) << 16 | char32_t(p[2]) << 8 | p[3]
                     : char32_t(p[3]) << 24 | char32_t(p[2]) << 16 | char32_t(p[1]) << 8 | p[0];
}

// Whether the bytes after the mark are whole units and all characters: no
// surrogate, nothing beyond U+10FFFF. A unit cut short is no character, as a
// UTF-8 sequence cut short is none.
template <bool BigEndian> bool Utf32Valid(const unsigned char* p, size_t size)
{
    // No bytes at all pass: a file holding just its mark is valid empty text.
    if (size % 4)
        return false;
    const size_t units = size / 4;
    for (size_t i = 0; i < units; ++i)
    {
        const char32_t c = GetUnit32<BigEndian>(p + 4 * i);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
    }
    return true;
}

template <bool BigEndian> wxString ReadUnits32(const unsigned char* p, size_t units)
{
    wxString text;
    text.reserve(units);
    // Takes each value as a character unchecked, so Utf32Valid must have passed the same bytes.
    for (size_t i = 0; i < units; ++i)
        text += wchar_t(GetUnit32<BigEndian>(p + 4 * i));
    return text;
}

// The bytes a form's mark takes.
size_t MarkSize(zemTextFileForm form, const unsigned char* bytes, size_t size)
{
    switch (form)
    {
    case zemTextFileForm::Utf8:
        return HasUtf8Mark(bytes, size) ? 3 : 0;
    case zemTextFileForm::Utf16LE:
        // UTF-16LE is also chosen for unmarked files with a zero byte, so the mark has to be
        // looked for; UTF-16BE and the UTF-32 forms are given only for a mark.
        return Starts(bytes, size, {0xFF, 0xFE}) ? 2 : 0;
    case zemTextFileForm::Utf16BE:
        return 2;
    case zemTextFileForm::Utf32LE:
    case zemTextFileForm::Utf32BE:
        return 4;
    case zemTextFileForm::NotText:
        break;
    }
    return 0;
}

// The form named by a mark whose content is checked before it is read;
// NotText for a file without one of those marks.
zemTextFileForm CheckedMark(const unsigned char* bytes, size_t size)
{
    if (HasUtf8Mark(bytes, size))
        return zemTextFileForm::Utf8;
    // FF FE 00 00 is the UTF-32LE mark before it is the UTF-16LE one.
    if (Starts(bytes, size, {0xFF, 0xFE, 0, 0}))
        return zemTextFileForm::Utf32LE;
    if (Starts(bytes, size, {0, 0, 0xFE, 0xFF}))
        return zemTextFileForm::Utf32BE;
    // UTF-16 marks end here too, since their content is not checked.
    return zemTextFileForm::NotText;
}

const char* MarkName(const unsigned char* bytes, size_t size)
{
    switch (CheckedMark(bytes, size))
    {
    case zemTextFileForm::Utf8:
        return "UTF-8";
    case zemTextFileForm::Utf32LE:
        return "UTF-32LE";
    case zemTextFileForm::Utf32BE:
        return "UTF-32BE";
    default:
        return nullptr;
    }
}
} // namespace

zemTextFileForm zemTextFileFormOf(const unsigned char* bytes, size_t size)
{
    switch (CheckedMark(bytes, size))
    {
    case zemTextFileForm::Utf8:
        // A marked file that fails its check is NotText; no other form is tried, since the mark
        // has said what it should be.
        return Utf8Length(bytes + 3, size - 3) != wxString::npos ? zemTextFileForm::Utf8 : zemTextFileForm::NotText;
    case zemTextFileForm::Utf32LE:
        return Utf32Valid<false>(bytes + 4, size - 4) ? zemTextFileForm::Utf32LE : zemTextFileForm::NotText;
    case zemTextFileForm::Utf32BE:
        return Utf32Valid<true>(bytes + 4, size - 4) ? zemTextFileForm::Utf32BE : zemTextFileForm::NotText;
    default:
        break;
    }
    if (Starts(bytes, size, {0xFE, 0xFF}))
        return zemTextFileForm::Utf16BE;
    // Without a mark, a zero byte decides for UTF-16LE, where 'A' is 41 00. This must precede the
    // UTF-8 check, which takes a zero byte as a valid character.
    if (Starts(bytes, size, {0xFF, 0xFE}) || (size > 0 && std::memchr(bytes, 0, size)))
        return zemTextFileForm::Utf16LE;
    // An empty file ends here as UTF-8 of length 0.
    return Utf8Length(bytes, size) != wxString::npos ? zemTextFileForm::Utf8 : zemTextFileForm::NotText;
}

bool zemDecodeTextFile(const unsigned char* bytes, size_t size, wxString& text)
{
    text.clear();
    const zemTextFileForm form = zemTextFileFormOf(bytes, size);
    // The mark says how the file is written; it is no character of its text.
    const size_t skip = MarkSize(form, bytes, size);
    switch (form)
    {
    case zemTextFileForm::Utf16LE:
        // The division drops an odd last byte.
        text = zemReadUtf16LE(bytes + skip, (size - skip) / 2);
        return true;
    case zemTextFileForm::Utf16BE:
        text = zemReadUtf16BE(bytes + skip, (size - skip) / 2);
        return true;
    case zemTextFileForm::Utf32LE:
        text = ReadUnits32<false>(bytes + skip, (size - skip) / 4);
        return true;
    case zemTextFileForm::Utf32BE:
        text = ReadUnits32<true>(bytes + skip, (size - skip) / 4);
        return true;
    case zemTextFileForm::Utf8: {
        // The form was given only after Utf8Length passed these bytes, so it cannot be npos here.
        text.reserve(Utf8Length(bytes + skip, size - skip));
        AppendValidUtf8(text, bytes + skip, size - skip);
        return true;
    }
    case zemTextFileForm::NotText:
        break;
    }
    return false;
}

std::u16string zemToUtf16(const wxString& text)
{
    std::u16string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        AppendCodePoint(out, (char32_t)(*it).GetValue());
    return out;
}

wxString zemFromUtf16(const char16_t* units, size_t count)
{
    return DecodeUnits(count, [units](size_t i) { return units[i]; });
}

size_t zemUtf16Length(const wxString& text)
{
    size_t n = 0;
    // Counts the units without building them: 'a' and U+1F600 make 3.
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        n += ((*it).GetValue() >= 0x10000) ? 2 : 1;
    return n;
}

void zemAppendUtf16LE(std::vector<unsigned char>& out, const wxString& text)
{
    AppendUnits<false>(out, text);
}

void zemAppendUtf16BE(std::vector<unsigned char>& out, const wxString& text)
{
    AppendUnits<true>(out, text);
}

wxString zemReadUtf16LE(const unsigned char* bytes, size_t count)
{
    return ReadUnits<false>(bytes, count);
}

wxString zemReadUtf16BE(const unsigned char* bytes, size_t count)
{
    return ReadUnits<true>(bytes, count);
}

wxString zemNotTextFileMessage(const unsigned char* bytes, size_t size)
{
    if (const char* mark = MarkName(bytes, size))
        return wxString::Format(zemTranslate("The file is marked as %s text but is not %s text: nothing was imported."),
                                mark, mark);
    return zemTranslate("The file is neither UTF-16 nor UTF-8 text: nothing was imported.");
}

std::string zemToCp1252(const wxString& text)
{
    // Straight over the characters: whole Lua programs come through here.
    const size_t n = text.length();
    const wchar_t* chars = text.wx_str();
    std::string out(n, '?');
    char* bytes = out.data();
    for (size_t k = 0; k < n; ++k)
    {
        const char32_t cp = (char32_t)chars[k];
        // These ranges have the same value in both encodings, so only the rest needs the table
        // search.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        {
            bytes[k] = (char)cp;
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i)
        {
            // Undefined slots stand for their own value, so U+0081 goes to byte 0x81 and
            // zemFromCp1252 brings it back. U+20AC matches at i = 0 and gives 0x80; a character
            // found nowhere stays '?'.
            const char32_t mapped = kCp1252High[i] ? kCp1252High[i] : char32_t(0x80 + i);
            if (mapped == cp)
            {
                byte = (char)(0x80 + i);
                break;
            }
        }
        bytes[k] = byte;
    }
    return out;
}

wxString zemFromCp1252(const char* bytes, size_t count)
{
    wxString out;
    zemAppendFromCp1252(out, bytes, count);
    return out;
}

void zemAppendFromCp1252(wxString& text, const char* bytes, size_t count)
{
    text.reserve(text.length() + count);
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char b = (unsigned char)bytes[i];
        // 0x80 turns into U+20AC through the table; 0x81 has no entry and stays U+0081.
        if (b >= 0x80 && b <= 0x9F)
            text += wchar_t(kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : b);
        else
            text += wchar_t(b);
    }
}

void zemAppendFromUtf16(wxString& text, const char16_t* units, size_t count)
{
    AppendUnits16(text, count, [units](size_t i) { return units[i]; });
}

void zemAppendFromUtf8OrCp1252(wxString& text, const char* bytes, size_t count)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    // The choice is made for the whole run: a single bad sequence sends all of it through
    // Windows-1252. A lone E9 at the end is cut short as UTF-8 and so becomes U+00E9.
    const size_t characters = Utf8Length(p, count);
    if (characters == wxString::npos)
    {
        zemAppendFromCp1252(text, bytes, count);
        return;
    }
    text.reserve(text.length() + characters);
    AppendValidUtf8(text, p, count);
}

// The dots come on top of characters, so the result may be three longer: abcdef with 3 gives
// ...def.
wxString zemQuoteTail(const wxString& text, size_t characters)
{
    if (text.length() <= characters)
        return text;
    return "..." + text.Right(characters);
}

wxString zemEscapeHtmlText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    // One pass over the source, so the ampersand of an entity just added is not escaped again.
    for (wxUniChar c : text)
    {
        switch (c.GetValue())
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}
