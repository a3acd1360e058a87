#include "setup/zemTranslationCsv.h"

#include <memory>
#include <string>

#include <wx/ffile.h>
#include <wx/filename.h>

#include "common/files/zemSaveFile.h"
#include "common/files/zemTextCodec.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemTextTable.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemSetupUnit.h"
#include "setup/zemTextBlock.h"

namespace
{
constexpr int END = -1;

// Escape sign and the character it stands for, in the order escaping replaces them.
struct Escape
{
    wchar_t character;
    wchar_t sign;
};
constexpr Escape ESCAPES[] = {{L'\\', L'\\'}, {L'"', L'"'},  {L'\'', L'\''},
                              {L'\n', L'n'},  {L'\r', L'r'}, {L'\t', L't'}};

// Counts the lines as it reads: a message names the line of the character
// that does not belong.
class LineCount
{
public:
    void Read(int c)
    {
        m_lineOfLast = m_line;
        if (c == '\n')
            ++m_line;
    }
    void Unread(int c)
    {
        if (c == '\n')
            --m_line;
    }
    // The line of the character read last.
    unsigned LineOfLast() const { return m_lineOfLast; }
    unsigned Line() const { return m_line; }

private:
    unsigned m_line = 1;
    unsigned m_lineOfLast = 1;
};

// Bytes of an 8-bit file, Windows-1252.
class ByteSource : public LineCount
{
public:
    using Text = std::string;
    explicit ByteSource(FILE* file) : m_file(file) {}
    int Raw()
    {
        const int c = fgetc(m_file);
        Read(c);
        return c == EOF ? END : c;
    }
    void Unget(int c)
    {
        Unread(c);
        fseek(m_file, -1, SEEK_CUR);
    }
    static void Append(wxString& text, const Text& chars) { zemAppendFromCp1252(text, chars.data(), chars.size()); }

private:
    FILE* m_file;
};

// 16-bit units; the unit 0xFFFF is an end that stays where it is.
class WideSource : public LineCount
{
public:
    using Text = std::u16string;
    WideSource(FILE* file, bool swap) : m_file(file), m_swap(swap) {}
    int Raw()
    {
        unsigned char b[2];
        if (fread(b, 1, 2, m_file) != 2)
            return END;
        const int unit = m_swap ? (b[0] << 8 | b[1]) : (b[0] | b[1] << 8);
        if (unit == 0xFFFF)
        {
            fseek(m_file, -2, SEEK_CUR);
            return END;
        }
        Read(unit);
        return unit;
    }
    void Unget(int c)
    {
        Unread(c);
        fseek(m_file, -2, SEEK_CUR);
    }
    static void Append(wxString& text, const Text& chars) { zemAppendFromUtf16(text, chars.data(), chars.size()); }

private:
    FILE* m_file;
    bool m_swap;
};

// A character after escape decoding; an escaped one is never a quote,
// separator or line end.
struct Char
{
    int code;
    bool literal;
};

template <class Source> Char Next(Source& source)
{
    const int c = source.Raw();
    if (c != '\\')
        return {c, false};
    const int sign = source.Raw();
    if (sign == END)
        return {END, false};
    for (const Escape& e : ESCAPES)
        if (sign == int(e.sign))
            return {int(e.character), true};
    return {'\\', true};
}

bool IsLineEnd(const Char& c)
{
    return !c.literal && (c.code == '\r' || c.code == '\n');
}
bool IsSeparator(const Char& c)
{
    return !c.literal && (c.code == ',' || c.code == ';');
}

// A line end is one or two of CR and LF: takes the second one when it is there.
template <class Source> void TakeSecondLineEnd(Source& source)
{
    const int c = source.Raw();
    if (c != END && c != '\r' && c != '\n')
        source.Unget(c);
}

// Whether only the end of the file follows a line end (CR LF counts as
// one); what it looked at is left to be read.
template <class Source> bool EndsAfterLineEnd(Source& source, int lineEnd)
{
    const int next = source.Raw();
    if (next == END)
        return true;
    bool ends = false;
    if (lineEnd == '\r' && next == '\n')
    {
        const int after = source.Raw();
        ends = after == END;
        if (!ends)
            source.Unget(after);
    }
    source.Unget(next);
    return ends;
}

// What a message quotes of a field: its last few dozen characters.
template <class Source> wxString Near(const typename Source::Text& chars)
{
    constexpr size_t TAIL = 33;
    const size_t from = chars.size() > TAIL ? chars.size() - TAIL : 0;
    wxString tail;
    Source::Append(tail, typename Source::Text(chars.begin() + from, chars.end()));
    return zemQuoteTail(tail);
}

// With a name, a message names the file and the line; quiet, there is none.
template <class Source>
bool ReadField(Source& source, bool lastField, wxString& text, bool quiet, const wxString& name = wxString())
{
    typename Source::Text chars;
    auto fail = [&](const wxString& message, unsigned line) {
        if (!quiet)
            zemMessageBox(name.empty() ? wxString::Format(zemTranslate("Line %u: %s"), line, message)
                                       : wxString::Format(zemTranslate("%s, line %u: %s"), name, line, message));
        return false;
    };
    auto endOfFile = [&](unsigned line) { return fail(zemTranslate("Unexpected end of file"), line); };
    // A line end that only the end of the file follows is where the file was cut.
    auto unexpected = [&](const Char& got) {
        const unsigned line = source.LineOfLast();
        if (IsLineEnd(got))
        {
            if (EndsAfterLineEnd(source, got.code))
                return endOfFile(line);
            return fail(
                wxString::Format(zemTranslate("Expected , or ; but the line ends near %s"), Near<Source>(chars)), line);
        }
        wxString shown;
        Source::Append(shown, typename Source::Text(1, typename Source::Text::value_type(got.code)));
        return fail(wxString::Format(zemTranslate("Expected , or ; but got %c near %s"),
                                     shown.empty() ? wxUniChar('?') : shown[0], Near<Source>(chars)),
                    line);
    };

    Char c = Next(source);
    if (c.code == END)
        return false;
    if (c.literal || c.code != '"')
    {
        for (;;)
        {
            if (!lastField && IsSeparator(c))
                break;
            if (lastField && IsLineEnd(c))
            {
                TakeSecondLineEnd(source);
                break;
            }
            chars.push_back(typename Source::Text::value_type(c.code));
            c = Next(source);
            // A bare field cut off by the end of the file is dropped.
            if (c.code == END)
                return false;
        }
        Source::Append(text, chars);
        return true;
    }
    for (;;)
    {
        c = Next(source);
        if (c.code == END)
            return endOfFile(source.Line());
        if (c.literal || c.code != '"')
        {
            chars.push_back(typename Source::Text::value_type(c.code));
            continue;
        }
        const Char after = Next(source);
        if (!after.literal && after.code == '"')
        {
            chars.push_back('"');
            continue;
        }
        if (!lastField)
        {
            if (IsSeparator(after))
                break;
            if (after.code == END)
                return endOfFile(source.Line());
            return unexpected(after);
        }
        if (after.code == END)
            break;
        if (IsLineEnd(after))
        {
            TakeSecondLineEnd(source);
            break;
        }
        return unexpected(after);
    }
    Source::Append(text, chars);
    return true;
}

template <class Source> bool ReadHeader(Source& source, wxString& name)
{
    wxString key;
    return ReadField(source, false, key, true) && key == "LANGUAGE" && ReadField(source, true, name, true);
}

const zemTextTable& TextTableOf(zemSetupData& setup)
{
    if (auto* source = dynamic_cast<zemSetupTextTableSource*>(setup.GetUnit()))
        if (const zemTextTable* table = source->GetTextTable())
            return *table;
    static const zemTextTable builtIn;
    return builtIn;
}

// Reads records up to the first that cannot be read; the header is behind.
template <class Source>
void ReadRecords(Source& source, const zemTextTable& table, zemTextBlock& block, const wxString& name)
{
    for (;;)
    {
        wxString key, text;
        if (!ReadField(source, false, key, false, name) || !ReadField(source, true, text, false, name))
            return;
        const int32_t id = table.FindTextId(key);
        // "#NAME?" is what spreadsheets put into cells they could not evaluate.
        if (id <= 0 || text == "#NAME?" || text == table.GetText(uint32_t(id)))
            continue;
        block.SetText(uint32_t(id), text);
    }
}

bool StandsBare(const wxString& text)
{
    return !text.empty() && text.Find(',') == wxNOT_FOUND && wxIsalnum(text[0]);
}
} // namespace

wxString EscapeCsvText(const wxString& text)
{
    wxString escaped = text;
    for (const Escape& e : ESCAPES)
        escaped.Replace(wxString(e.character), wxString('\\') + wxString(e.sign));
    return escaped;
}

wxString UnescapeCsvText(const wxString& text)
{
    wxString plain;
    plain.reserve(text.length());
    for (size_t i = 0; i < text.length(); ++i)
    {
        const wxUniChar c = text[i];
        if (c == '\\' && i + 1 < text.length())
        {
            const wxUniChar sign = text[i + 1];
            bool known = false;
            for (const Escape& e : ESCAPES)
                if (sign == e.sign)
                {
                    plain += e.character;
                    known = true;
                    break;
                }
            if (known)
            {
                ++i;
                continue;
            }
        }
        plain += c;
    }
    return plain;
}

bool ReadTranslationCsvField(FILE* file, bool lastField, wxString& text)
{
    if (!file)
        return false;
    ByteSource source(file);
    return ReadField(source, lastField, text, false);
}

bool ReadCsvFieldWide(FILE* file, bool lastField, wxString& text, bool swap)
{
    if (!file)
        return false;
    WideSource source(file, swap);
    return ReadField(source, lastField, text, false);
}

zemTextBlock* ImportTranslationCsv(zemSetupData& setup, const wxString& path)
{
    // An optional file: a missing one means no language, and no box.
    if (!wxFileName::FileExists(path))
        return nullptr;
    wxFFile opened(path, "rb");
    if (!opened.IsOpened())
        return nullptr;
    FILE* file = opened.fp();

    wxString name;
    ByteSource bytes(file);
    const bool eightBit = ReadHeader(bytes, name);
    bool swap = true;
    std::unique_ptr<WideSource> wide;
    if (!eightBit)
    {
        name.clear();
        rewind(file);
        unsigned char mark[2];
        if (fread(mark, 1, 2, file) != 2)
            return nullptr;
        const int unit = mark[0] | mark[1] << 8;
        if (unit == 0xFEFF)
            swap = false;
        else if (unit != 0xFFFE)
            rewind(file); // big-endian without a mark
        wide = std::make_unique<WideSource>(file, swap);
        if (!ReadHeader(*wide, name))
            return nullptr;
    }

    auto* block = dynamic_cast<zemTextBlock*>(setup.CreateBlock(zemMakeTag("LANG")));
    if (!block)
        return nullptr;
    block->SetLanguageName(name);
    const zemTextTable& table = TextTableOf(setup);
    const wxString fileName = wxFileName(path).GetFullName();
    if (eightBit)
        ReadRecords(bytes, table, *block, fileName);
    else
        ReadRecords(*wide, table, *block, fileName);
    return block;
}

std::vector<unsigned char> zemTranslationCsvBytes(const wxString& languageName, const zemTextTable& table,
                                                  const std::function<wxString(uint32_t textId)>& textOf)
{
    // The name is escaped like every text, so a quote or a line break in it reads back.
    wxString content = "LANGUAGE,\"" + EscapeCsvText(languageName) + "\"\n";
    for (uint32_t id = 1; id <= zemTextTable::COUNT; ++id)
    {
        const wxString text = textOf(id);
        const wxString escaped = EscapeCsvText(text);
        content << EscapeCsvText(table.GetSymbol(id)) << ',' << (StandsBare(text) ? escaped : "\"" + escaped + "\"")
                << '\n';
    }
    // Converted at once: appending line by line would copy the buffer for every line.
    std::vector<unsigned char> out = {0xFF, 0xFE};
    zemAppendUtf16LE(out, content);
    return out;
}

bool zemWriteTranslationCsv(const wxString& path, const wxString& languageName, const zemTextTable& table,
                            const std::function<wxString(uint32_t textId)>& textOf)
{
    const std::vector<unsigned char> bytes = zemTranslationCsvBytes(languageName, table, textOf);
    return zemSaveBytes(path, bytes.data(), bytes.size());
}
