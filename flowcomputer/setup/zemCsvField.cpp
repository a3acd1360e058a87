#include "setup/zemCsvField.h"

#include <string>

#include "common/files/zemTextCodec.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"

namespace
{
// What a message quotes of a field: its last few dozen characters, decoded
// from its last bytes only (a field may be as long as the file).
wxString Near(const std::string& bytes)
{
    constexpr size_t TAIL = 128;
    size_t from = bytes.size() > TAIL ? bytes.size() - TAIL : 0;
    // Not inside a UTF-8 sequence.
    for (size_t k = 0; k < 3 && from > 0 && (static_cast<unsigned char>(bytes[from]) & 0xC0) == 0x80; ++k)
        --from;
    wxString tail;
    zemAppendFromUtf8OrCp1252(tail, bytes.data() + from, bytes.size() - from);
    return from > 0 && tail.length() <= 32 ? "..." + tail : zemQuoteTail(tail);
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
    // The byte that does not belong is left to be read again, so that the
    // caller finds the line it stands on. A line end that only the end of
    // the file follows is where the file was cut.
    auto refuse = [&](const Byte& got, const std::string& field) {
        const long after = ftell(file);
        if (!got.literal && (got.code == '\n' || got.code == '\r'))
        {
            int next = fgetc(file);
            if (got.code == '\r' && next == '\n')
                next = fgetc(file);
            if (after > 0)
                fseek(file, after - 1, SEEK_SET);
            if (next == EOF)
                return fail(zemTranslate("Unexpected end of file"));
            return fail(wxString::Format(zemTranslate("Expected , or ; but the line ends near %s"), Near(field)));
        }
        if (after > 0)
            fseek(file, after - 1, SEEK_SET);
        return fail(wxString::Format(zemTranslate("Expected , or ; but got %c near %s"), wchar_t(got.code & 0xFF),
                                     Near(field)));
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
        if (!lastField)
        {
            if (c.code == EOF)
                return fail(zemTranslate("Unexpected end of file"));
            if (!IsSeparator(c))
                return refuse(c, bytes);
        }
        else if (c.code != EOF && !TakeLineEnd(file, c))
            return refuse(c, bytes);
        zemAppendFromUtf8OrCp1252(text, bytes.data(), bytes.size());
        return true;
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
    zemAppendFromUtf8OrCp1252(text, bytes.data(), bytes.size());
    return true;
}
