#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "common/files/zemTextCodec.h"
#include "customcalc/sheet/rules/zemCustomCalcEmuConfigRules.h"
#include "ids/zemTextTable.h"
#include "setup/zemSetupData.h"
#include "setup/zemTextBlock.h"
#include "setup/zemTranslationCsv.h"
#include "unit/zemFlowComputer.h"
#include "views/zemRWBufferCells.h"
#include "zemClipboardFixture.h"
#include "zemTestSupport.h"

namespace
{
enum class Form
{
    Utf8,
    Utf8Marked,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE
};

// The text's bytes in the form, the mark first, made without the codec.
std::vector<unsigned char> Encode(const std::u32string& text, Form form)
{
    std::vector<unsigned char> out;
    auto unit16 = [&](char32_t u, bool big) {
        out.push_back(uint8_t(big ? u >> 8 : u));
        out.push_back(uint8_t(big ? u : u >> 8));
    };
    auto unit32 = [&](char32_t u, bool big) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(u >> (8 * (big ? 3 - i : i))));
    };
    const bool big = form == Form::Utf16BE || form == Form::Utf32BE;
    if (form == Form::Utf8Marked)
        out = {0xEF, 0xBB, 0xBF};
    else if (form == Form::Utf16LE || form == Form::Utf16BE)
        unit16(0xFEFF, big);
    else if (form == Form::Utf32LE || form == Form::Utf32BE)
        unit32(0xFEFF, big);
    for (char32_t c : text)
    {
        if (form == Form::Utf8 || form == Form::Utf8Marked)
        {
            if (c < 0x80)
                out.push_back(uint8_t(c));
            else if (c < 0x800)
                out.insert(out.end(), {uint8_t(0xC0 | c >> 6), uint8_t(0x80 | (c & 0x3F))});
            else if (c < 0x10000)
                out.insert(out.end(),
                           {uint8_t(0xE0 | c >> 12), uint8_t(0x80 | (c >> 6 & 0x3F)), uint8_t(0x80 | (c & 0x3F))});
            else
                out.insert(out.end(), {uint8_t(0xF0 | c >> 18), uint8_t(0x80 | (c >> 12 & 0x3F)),
                                       uint8_t(0x80 | (c >> 6 & 0x3F)), uint8_t(0x80 | (c & 0x3F))});
        }
        else if (form == Form::Utf16LE || form == Form::Utf16BE)
        {
            if (c >= 0x10000)
            {
                unit16(0xD800 + ((c - 0x10000) >> 10), big);
                unit16(0xDC00 + ((c - 0x10000) & 0x3FF), big);
            }
            else
                unit16(c, big);
        }
        else
            unit32(c, big);
    }
    return out;
}

wxString Wx(const std::u32string& text)
{
    wxString out;
    for (char32_t c : text)
        out += wxUniChar(uint32_t(c));
    return out;
}

class zemTextFileMarksTest : public zemClipboardFixture
{
protected:
    zemTextFileMarksTest() : unit(new zemFlowComputer()) {}
    ~zemTextFileMarksTest() override { unit->Release(); }

    wxString File(const std::vector<unsigned char>& bytes)
    {
        const wxString path = dir.File(wxString::Format("f%d", ++files));
        zemWriteBytes(path, bytes);
        return path;
    }

    // What a reader makes of a file: the text it read, or its message, as
    // the reader's window shows it.
    using Read = std::function<wxString(const std::vector<unsigned char>&, bool& refused)>;
    struct TsvReader
    {
        const char* name;
        Read read;
    };
    std::vector<TsvReader> TsvReaders()
    {
        return {
            {"sheet TSV import",
             [this](const std::vector<unsigned char>& bytes, bool& refused) {
                 sheet.Clear();
                 messages.clear();
                 refused = !clipboard.ImportTsv(File(bytes), 0, 0);
                 return refused ? (messages.empty() ? wxString() : messages.back()) : Text("A1") + "|" + Text("B1");
             }},
            {"R/W buffer TSV import",
             [](const std::vector<unsigned char>& bytes, bool& refused) {
                 wxString text;
                 refused = !zemRWTsvFromBytes(bytes, text);
                 return refused ? zemNotTextFileMessage(bytes) : text;
             }},
            {"emulation TSV import",
             [](const std::vector<unsigned char>& bytes, bool& refused) {
                 wxString text;
                 refused = !zemEmuConfigRules::DecodeTsv(bytes, text);
                 return refused ? zemNotTextFileMessage(bytes) : text;
             }},
        };
    }

    zemFlowComputer* unit;
    zemTempDir dir;
    int files = 0;
};
} // namespace

// Every reader of text files with every byte-order mark: the text as it is
// written, or the refusal its other refusals give.
TEST_F(zemTextFileMarksTest, EveryReaderTakesEveryMarkForWhatItSays)
{
    // Two fields, one of them outside the BMP.
    const std::u32string tsv = U"A\tB\U0001F600\n";
    const wxString powerup = unit->GetTextTable()->GetSymbol(5444);
    std::u32string csv = U"LANGUAGE,Deutsch\n";
    for (wxUniChar c : powerup)
        csv += char32_t(c.GetValue());
    csv += U",Hochgefahren\n";

    enum Outcome
    {
        READS,
        REFUSED
    };
    struct Reader
    {
        const char* name;
        const std::u32string& text;
        Read read;
        wxString refusal;
    };
    std::vector<Reader> readers;
    for (const TsvReader& r : TsvReaders())
        readers.push_back({r.name, tsv, r.read, zemNotTextFileMessage({})});
    readers.push_back(
        // The translation page says "Unable to open file!" for no block.
        Reader{"translation CSV import", csv,
               [&](const std::vector<unsigned char>& bytes, bool& refused) {
                   std::unique_ptr<zemTextBlock> block(ImportTranslationCsv(*unit->GetSetupData(), File(bytes)));
                   refused = !block;
                   return refused ? wxString("Unable to open file!")
                                  : block->GetLanguageName() + "|" + block->GetText(5444);
               },
               "Unable to open file!"});
    auto wanted = [&](const Reader& r) {
        return r.text == tsv
                   ? (std::string(r.name) == "sheet TSV import" ? wxString("A|B") + Wx(U"\U0001F600") : Wx(tsv))
                   : wxString("Deutsch|Hochgefahren");
    };

    struct Mark
    {
        const char* what;
        Form form;
        Outcome tsv, csv; // the three TSV readers, the translation CSV
    } const marks[] = {
        {"no mark, UTF-8", Form::Utf8, READS, READS},
        // The translation reader reads 8-bit or UTF-16 files: a UTF-8 mark
        // starts no header.
        {"UTF-8 mark", Form::Utf8Marked, READS, REFUSED},
        {"UTF-16LE mark", Form::Utf16LE, READS, READS},
        // Regression: these were read as UTF-16LE, byte-swapped or full of NULs.
        {"UTF-16BE mark", Form::Utf16BE, READS, READS},
        {"UTF-32LE mark", Form::Utf32LE, READS, REFUSED},
        {"UTF-32BE mark", Form::Utf32BE, READS, REFUSED},
    };
    for (const Mark& mark : marks)
        for (const Reader& reader : readers)
        {
            SCOPED_TRACE(std::string(reader.name) + ", " + mark.what);
            const Outcome outcome = reader.text == tsv ? mark.tsv : mark.csv;
            bool refused = false;
            const wxString got = reader.read(Encode(reader.text, mark.form), refused);
            EXPECT_EQ(outcome == REFUSED, refused) << got;
            if (outcome == REFUSED)
                EXPECT_EQ(reader.refusal, got);
            else
                EXPECT_EQ(wanted(reader), got);
        }
}

// A file whose content is not what its mark says, and files without a mark
// that are no text, on every TSV reader: the message each one shows.
TEST_F(zemTextFileMarksTest, EveryTsvReaderTellsWhatTheMarkOfAFileItRefusesSays)
{
    const auto with = [](Form form, std::initializer_list<unsigned char> tail) {
        std::vector<unsigned char> bytes = Encode(U"A\t", form);
        bytes.insert(bytes.end(), tail);
        return bytes;
    };
    const wxString plain = "The file is neither UTF-16 nor UTF-8 text: nothing was imported.";
    const wxString le = "The file is marked as UTF-32LE text but is not UTF-32LE text: nothing was imported.";
    const wxString be = "The file is marked as UTF-32BE text but is not UTF-32BE text: nothing was imported.";
    const wxString utf8 = "The file is marked as UTF-8 text but is not UTF-8 text: nothing was imported.";
    // Regression: a marked file was told it is neither UTF-16 nor UTF-8.
    const struct
    {
        const char* what;
        std::vector<unsigned char> bytes;
        wxString message;
    } files[] = {
        {"UTF-32LE mark, a surrogate", with(Form::Utf32LE, {0x00, 0xD8, 0x00, 0x00}), le},
        {"UTF-32BE mark, beyond U+10FFFF", with(Form::Utf32BE, {0x00, 0x11, 0x00, 0x00}), be},
        {"UTF-32LE mark, FFFFFFFF", with(Form::Utf32LE, {0xFF, 0xFF, 0xFF, 0xFF}), le},
        {"UTF-8 mark, a byte that starts nothing", with(Form::Utf8Marked, {0xFF}), utf8},
        // After a marked file, an unmarked one is told what it always was.
        {"no mark, a lead byte without its follower", with(Form::Utf8, {0xC3, 0x28}), plain},
        {"no mark, a lone follower", with(Form::Utf8, {0x80}), plain},
    };
    for (const TsvReader& reader : TsvReaders())
        for (const auto& file : files)
        {
            SCOPED_TRACE(std::string(reader.name) + ", " + file.what);
            bool refused = false;
            EXPECT_EQ(file.message, reader.read(file.bytes, refused));
            EXPECT_TRUE(refused);
        }
}

// A file whose last character is cut short, in every form, on every TSV
// reader: a UTF-8 sequence or a UTF-32 unit cut short is no text of its form;
// a last odd byte of UTF-16 text is ignored.
TEST_F(zemTextFileMarksTest, EveryTsvReaderTakesAFileCutInsideItsLastCharacterAsItsFormSays)
{
    const auto cut = [](Form form, size_t bytesLeft) {
        std::vector<unsigned char> bytes = Encode(U"A\tB", form);
        const std::vector<unsigned char> last = Encode(U"\U0001F600", form);
        const size_t mark = form == Form::Utf8 ? 0 : form == Form::Utf8Marked ? 3 : form <= Form::Utf16BE ? 2 : 4;
        bytes.insert(bytes.end(), last.begin() + long(mark), last.begin() + long(mark + bytesLeft));
        return bytes;
    };
    const wxString le = "The file is marked as UTF-32LE text but is not UTF-32LE text: nothing was imported.";
    const wxString be = "The file is marked as UTF-32BE text but is not UTF-32BE text: nothing was imported.";
    const wxString utf8 = "The file is marked as UTF-8 text but is not UTF-8 text: nothing was imported.";
    const wxString plain = "The file is neither UTF-16 nor UTF-8 text: nothing was imported.";
    const wxString read = "A\tB";
    struct File
    {
        std::string what;
        std::vector<unsigned char> bytes;
        wxString message; // empty: read
        wxString text;    // what is read, its fields apart by a tab
    };
    // Every form, cut after each byte of its last character, by the rule of
    // the form: UTF-8 and UTF-32 refuse what they hold part of; UTF-16 drops
    // an odd byte and reads a half pair left alone as U+FFFD.
    // Regression: a UTF-32 file's cut character was dropped without a word.
    std::vector<File> files;
    const struct
    {
        const char* name;
        Form form;
        wxString message;
    } forms[] = {{"no mark, UTF-8", Form::Utf8, plain}, {"UTF-8 mark", Form::Utf8Marked, utf8},
                 {"UTF-16LE mark", Form::Utf16LE, ""},  {"UTF-16BE mark", Form::Utf16BE, ""},
                 {"UTF-32LE mark", Form::Utf32LE, le},  {"UTF-32BE mark", Form::Utf32BE, be}};
    for (const auto& form : forms)
        for (size_t left = 1; left < 4; ++left)
        {
            const bool utf16 = form.form == Form::Utf16LE || form.form == Form::Utf16BE;
            files.push_back({std::string(form.name) + ", " + std::to_string(left) + " of 4 bytes", cut(form.form, left),
                             form.message, utf16 ? (left < 2 ? read : read + wxUniChar(0xFFFD)) : wxString()});
        }
    for (const TsvReader& reader : TsvReaders())
        for (const auto& file : files)
        {
            SCOPED_TRACE(std::string(reader.name) + ", " + file.what);
            bool refused = false;
            const wxString got = reader.read(file.bytes, refused);
            EXPECT_EQ(!file.message.empty(), refused);
            if (!file.message.empty())
                EXPECT_EQ(file.message, got);
            else
            {
                wxString text = file.text;
                if (std::string(reader.name) == "sheet TSV import")
                    text.Replace("\t", "|");
                EXPECT_EQ(text, got);
            }
        }
}
