#include "setup/zemCsvField.h"

#include <string>

#include "common/zemCommon.h"
#include "common/zemMessageSeam.h"
#include "common/zemTextCodec.h"

namespace
{
wxString Decode(const std::string& bytes)
{
    if (bytes.empty())
        return wxString();
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    return text.empty() ? zemFromCp1252(bytes) : text;
}

// A byte after escape decoding; an escaped one is never a quote, separator
// or line end.
struct Byte
{
    int code;
    bool literal;
};

Byte Next(FILE* file)
{
    const int c = fgetc(file);
    if (c != '\\')
        return {c, false};
    const int sign = fgetc(file);
    switch (sign)
    {
    case EOF:
        return {EOF, false};
    case 'n':
        return {'\n', true};
    case 'r':
        return {'\r', true};
    case 't':
        return {'\t', true};
    case '"':
    case '\'':
        return {sign, true};
    default:
        return {'\\', true};
    }
}

bool IsSeparator(const Byte& b)
{
    return !b.literal && (b.code == ',' || b.code == ';');
}

// A line end: LF, or CR LF (a lone CR counts as one too).
bool TakeLineEnd(FILE* file, const Byte& b)
{
    if (b.literal)
        return false;
    if (b.code == '\n')
        return true;
    if (b.code != '\r')
        return false;
    const int next = fgetc(file);
    if (next != '\n' && next != EOF)
        ungetc(next, file);
    return true;
}
} // namespace

bool ReadCsvField(FILE* file, bool lastField, wxString& text, wxString* problem)
{
    if (!file)
        return false;
    auto fail = [&](const wxString& message) {
        if (problem)
            *problem = message;
        else
            zemMessageBox(message);
        return false;
    };
    auto refuse = [&](int got, const std::string& near) {
        return fail(
            wxString::Format(zemTranslate("Expected , or ; but got %c near %s"), wchar_t(got & 0xFF), Decode(near)));
    };
    Byte c = Next(file);
    if (c.code == EOF)
        return false;
    std::string bytes;
    if (!c.literal && c.code == '"')
    {
        for (;;)
        {
            c = Next(file);
            if (c.code == EOF)
                return fail(zemTranslate("Unexpected end of file"));
            if (!c.literal && c.code == '"')
            {
                c = Next(file);
                if (!c.literal && c.code == '"')
                {
                    bytes += '"';
                    continue;
                }
                break;
            }
            bytes += char(c.code);
        }
        text += Decode(bytes);
        if (!lastField)
        {
            if (IsSeparator(c))
                return true;
            if (c.code == EOF)
                return fail(zemTranslate("Unexpected end of file"));
            return refuse(c.code, bytes);
        }
        if (c.code == EOF || TakeLineEnd(file, c))
            return true;
        return refuse(c.code, bytes);
    }
    for (;;)
    {
        if (!lastField && IsSeparator(c))
            break;
        if (lastField && TakeLineEnd(file, c))
            break;
        bytes += char(c.code);
        c = Next(file);
        if (c.code == EOF)
            break;
    }
    text += Decode(bytes);
    return true;
}
