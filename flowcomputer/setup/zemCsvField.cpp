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

bool Refuse(int got, const std::string& near)
{
    zemMessageBox(
        wxString::Format(zemTranslate("Expected , or ; but got %c near %s"), wchar_t(got & 0xFF), Decode(near)));
    return false;
}

// A line end: LF, or CR LF (a lone CR counts as one too).
bool TakeLineEnd(FILE* file, int c)
{
    if (c == '\n')
        return true;
    if (c != '\r')
        return false;
    const int next = fgetc(file);
    if (next != '\n' && next != EOF)
        ungetc(next, file);
    return true;
}
} // namespace

bool ReadCsvField(FILE* file, bool lastField, wxString& text)
{
    if (!file)
        return false;
    int c = fgetc(file);
    if (c == EOF)
        return false;
    std::string bytes;
    if (c == '"')
    {
        for (;;)
        {
            c = fgetc(file);
            if (c == EOF)
            {
                zemMessageBox(zemTranslate("Unexpected end of file"));
                return false;
            }
            if (c == '"')
            {
                c = fgetc(file);
                if (c == '"')
                {
                    bytes += '"';
                    continue;
                }
                break;
            }
            bytes += char(c);
        }
        text += Decode(bytes);
        if (!lastField)
        {
            if (c == ',' || c == ';')
                return true;
            if (c == EOF)
            {
                zemMessageBox(zemTranslate("Unexpected end of file"));
                return false;
            }
            return Refuse(c, bytes);
        }
        if (c == EOF || TakeLineEnd(file, c))
            return true;
        return Refuse(c, bytes);
    }
    for (;;)
    {
        if (!lastField && (c == ',' || c == ';'))
            break;
        if (lastField && TakeLineEnd(file, c))
            break;
        bytes += char(c);
        c = fgetc(file);
        if (c == EOF)
            break;
    }
    text += Decode(bytes);
    return true;
}
