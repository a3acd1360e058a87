/*
 * Converts texts to and from UTF-16 units, UTF-16 bytes in either order, and Windows-1252 bytes,
 * decodes imported text files and escapes text for HTML. Decoding of UTF-16 goes through one
 * template that asks for units by index, so arrays and both byte orders share the same pairing
 * rules. A file's form is judged from its bytes first, and the decoding follows that verdict.
 * Faulty UTF-16 is repaired with U+FFFD, whereas one fault in UTF-8 refuses the whole file.
 * Nothing is kept between calls.
 */
#include "common/zemTextCodec.h"

#include <cstring>

#include "common/zemCommon.h"

namespace
{
// Windows-1252 bytes 0x80-0x9F; 0 marks the five undefined bytes, which map
// to the C1 control of the same value, as Windows does.
const char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000 && cp <= 0x10FFFF)
    {
        // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
        // 0x200, give 0xDE00.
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
    out.resize(at + 4 * text.length()); // at most two units a character
    // Taken after the resize, which may move the buffer.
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
    // Cuts off what was not used: three characters below U+10000 reserve 12 bytes and keep 6.
    out.resize(size_t(p - out.data()));
}

template <bool BigEndian> char16_t GetUnit(const unsigned char* p)
{
    // Built from single bytes, so the data need no alignment and the byte order of the machine
    // does not matter.
    return BigEndian ? char16_t((p[0] << 8) | p[1]) : char16_t((p[1] << 8) | p[0]);
}

// UTF-16 units, taken one at a time by `unit` (index to unit), as a text:
// pairs joined, a stray surrogate replaced by U+FFFD.
template <typename Unit> wxString DecodeUnits(size_t count, Unit unit)
{
    auto surrogate = [](char16_t u) { return u >= 0xD800 && u <= 0xDFFF; };
    // Short texts without surrogates, the common case, skip the wide copy.
    if (count <= 128)
    {
        wchar_t buffer[128];
        size_t n = 0;
        for (; n < count && !surrogate(unit(n)); ++n)
            buffer[n] = wchar_t(unit(n));
        // A surrogate stops the loop early; the text is then decoded again from its start, with
        // pairing, below.
        if (n == count)
            return wxString(buffer, n);
    }
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const char16_t u = unit(i);
        // A high surrogate in the last place has no partner to look at and falls through to the
        // replacement.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count)
        {
            const char16_t next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF)
            {
                // 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which needs a
                // 32-bit wchar_t. The extra step then passes the low half. Without a fitting
                // partner only the first unit is replaced, and the next one is judged on its own.
                out.push_back(wchar_t(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00)));
                ++i;
                continue;
            }
        }
        out.push_back(surrogate(u) ? wchar_t(0xFFFD) : wchar_t(u));
    }
    return wxString(out);
}

// Decoded straight from the bytes: no copy of the units on the way.
template <bool BigEndian> wxString ReadUnits(const unsigned char* bytes, size_t count)
{
    return DecodeUnits(count, [bytes](size_t i) { return GetUnit<BigEndian>(bytes + 2 * i); });
}

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
// Appends the characters to `out` when it is given; false at the first fault.
bool DecodeUtf8(const unsigned char* bytes, size_t size, std::wstring* out)
{
    for (size_t i = 0; i < size;)
    {
        const unsigned char lead = bytes[i];
        char32_t cp;
        size_t length;
        // The gaps between the ranges are deliberate refusals: 0x80-0xBF are continuation bytes,
        // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above would pass U+10FFFF.
        if (lead < 0x80)
            cp = lead, length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            cp = lead & 0x1F, length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            cp = lead & 0x0F, length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            cp = lead & 0x07, length = 4;
        else
            return false;
        // Compared with what is left, so a sequence cut off by the end of the data fails before
        // its missing bytes are read.
        if (length > size - i)
            return false;
        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        // The least code point that needs each length. E0 80 80 decodes to 0, which is below
        // 0x800, and is refused as overlong.
        const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // Characters before a fault stay in the output, so a caller that wants all or nothing has
        // to check the bytes first.
        if (out)
            out->push_back(wchar_t(cp));
        i += length;
    }
    return true;
}

bool HasUtf8Mark(const unsigned char* bytes, size_t size)
{
    return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}
} // namespace

// The order of the tests decides. A UTF-8 mark settles the form before zero bytes are looked for;
// without it, one zero byte anywhere means UTF-16, where ASCII characters have a zero half. Only
// then is plain UTF-8 tried. An empty file counts as UTF-8 and gives an empty text.
zemTextFileForm zemTextFileFormOf(const unsigned char* bytes, size_t size)
{
    if (HasUtf8Mark(bytes, size))
        return DecodeUtf8(bytes + 3, size - 3, nullptr) ? zemTextFileForm::Utf8 : zemTextFileForm::NotText;
    if ((size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) || (size > 0 && std::memchr(bytes, 0, size)))
        return zemTextFileForm::Utf16LE;
    return DecodeUtf8(bytes, size, nullptr) ? zemTextFileForm::Utf8 : zemTextFileForm::NotText;
}

bool zemDecodeTextFile(const unsigned char* bytes, size_t size, wxString& text)
{
    text.clear();
    switch (zemTextFileFormOf(bytes, size))
    {
    case zemTextFileForm::Utf16LE:
        // Counts whole units, so an odd last byte is left out.
        text = zemReadUtf16LE(bytes, size / 2);
        return true;
    case zemTextFileForm::Utf8: {
        const size_t skip = HasUtf8Mark(bytes, size) ? 3 : 0;
        std::wstring out;
        out.reserve(size - skip);
        // The result needs no test: the form was found by running the same decoder over the same
        // bytes.
        DecodeUtf8(bytes + skip, size - skip, &out);
        text = wxString(out);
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

// Counts without converting: U+1F600 is two units, and a stray surrogate is one, just as its
// U+FFFD replacement would be.
size_t zemUtf16Length(const wxString& text)
{
    size_t n = 0;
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

wxString zemNotTextFileMessage()
{
    return zemTranslate("The file is neither UTF-16 nor UTF-8 text: nothing was imported.");
}

std::string zemToCp1252(const wxString& text)
{
    // Straight over the characters: whole Lua programs come through here.
    const size_t n = text.length();
    const wchar_t* chars = text.wx_str();
    // One character gives exactly one byte, so the result has its final size from the start.
    std::string out(n, '?');
    char* bytes = out.data();
    for (size_t k = 0; k < n; ++k)
    {
        const char32_t cp = (char32_t)chars[k];
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        {
            bytes[k] = (char)cp;
            continue;
        }
        char byte = '?';
        // U+20AC matches entry 0 and becomes 0x80. U+0081 matches the zero entry 1, read as 0x81,
        // and becomes that byte. U+0391 matches none and stays a question mark.
        for (int i = 0; i < 32; ++i)
        {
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
    std::wstring out(count, L'\0');
    for (size_t i = 0; i < count; ++i)
    {
        // A plain char may be signed; without the cast, bytes from 0x80 up would turn negative and
        // miss the table range.
        const unsigned char b = (unsigned char)bytes[i];
        if (b >= 0x80 && b <= 0x9F)
            out[i] = wchar_t(kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : b);
        else
            out[i] = wchar_t(b);
    }
    return wxString(out);
}

wxString zemEscapeHtmlText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    // One pass over the source, so the ampersand of an inserted entity is not escaped again.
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
