#include "common/zemTextCodec.h"

namespace
{
// Windows-1252 bytes 0x80-0x9F; 0 marks the five undefined bytes, which map
// to the C1 control of the same value, as Windows does.
const char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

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

template <bool BigEndian>
void AppendUnits(std::vector<unsigned char>& out, const wxString& text)
{
    const std::u16string units = zemToUtf16(text);
    out.reserve(out.size() + units.size() * 2);
    for (char16_t u : units)
    {
        const unsigned char lo = (unsigned char)(u & 0xFF), hi = (unsigned char)(u >> 8);
        out.push_back(BigEndian ? hi : lo);
        out.push_back(BigEndian ? lo : hi);
    }
}

template <bool BigEndian>
wxString ReadUnits(const unsigned char* bytes, size_t count)
{
    std::u16string units(count, u'\0');
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char a = bytes[2 * i], b = bytes[2 * i + 1];
        units[i] = BigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    }
    return zemFromUtf16(units);
}
} // namespace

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
    wxString out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            out += wxUniChar((unsigned)(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00)));
            ++i;
        }
        else if (u >= 0xD800 && u <= 0xDFFF)
            out += wxUniChar(0xFFFD);
        else
            out += wxUniChar((unsigned)u);
    }
    return out;
}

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

std::string zemToCp1252(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const char32_t cp = (char32_t)(*it).GetValue();
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        {
            out.push_back((char)cp);
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i)
        {
            const char32_t mapped = kCp1252High[i] ? kCp1252High[i] : char32_t(0x80 + i);
            if (mapped == cp)
            {
                byte = (char)(0x80 + i);
                break;
            }
        }
        out.push_back(byte);
    }
    return out;
}

wxString zemFromCp1252(const char* bytes, size_t count)
{
    wxString out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char b = (unsigned char)bytes[i];
        if (b >= 0x80 && b <= 0x9F)
            out += wxUniChar((unsigned)(kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : b));
        else
            out += wxUniChar((unsigned)b);
    }
    return out;
}

wxString zemEscapeHtmlText(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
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
