/*
 * Checks the exchange of translations through CSV files, from single fields up to whole languages.
 * Reading goes field by field: a key ends at a comma or semicolon, a text at the line end, and the
 * key is looked up as a symbol in the unit's text table. Import builds a language block that the
 * caller owns; export writes UTF-16 that import must read back unchanged. The last tests create an
 * offline unit with a replaced host callback, which decides where the optional translation file is
 * looked for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/ffile.h>
#include <wx/log.h>

#include "ids/zemTextTable.h"
#include "setup/zemDefaultSetup.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemTextBlock.h"
#include "setup/zemTranslationCsv.h"
#include "unit/zemFlowComputer.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}
// Splits each unit into bytes by hand, so the order does not depend on the machine. No byte order
// mark is added; tests that need one put it in front.
std::vector<unsigned char> Utf16(const std::u16string& text, bool bigEndian)
{
    std::vector<unsigned char> out;
    for (char16_t unit : text)
    {
        const unsigned char low = unit & 0xFF, high = unit >> 8;
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

class zemTranslationCsvTest : public ::testing::Test
{
protected:
    zemTranslationCsvTest() : unit(new zemFlowComputer()) {}
    // The unit is given up with Release, not deleted.
    ~zemTranslationCsvTest() override { unit->Release(); }

    const zemTextTable& Table() { return *unit->GetTextTable(); }
    wxString Symbol(uint32_t id) { return Table().GetSymbol(id); }
    std::string Sym(uint32_t id) { return Symbol(id).ToStdString(); }
    // Widening byte by byte works for symbols made of plain ASCII.
    std::u16string Sym16(uint32_t id)
    {
        const std::string s = Sym(id);
        return std::u16string(s.begin(), s.end());
    }
    wxString File(const std::vector<unsigned char>& bytes)
    {
        // The counter is raised before use, so the first file of a test is t1.csv, a name that one
        // expected message quotes.
        const wxString path = dir.File(wxString::Format("t%d.csv", ++files));
        zemWriteBytes(path, bytes);
        return path;
    }
    std::unique_ptr<zemTextBlock> Import(const std::vector<unsigned char>& bytes)
    {
        // The import returns a bare pointer, or null when the file is refused; wrapping it here
        // makes the test its owner.
        return std::unique_ptr<zemTextBlock>(ImportTranslationCsv(*unit->GetSetupData(), File(bytes)));
    }

    zemFlowComputer* unit;
    zemTempDir dir;
    int files = 0;
};

// With `last` false a comma or semicolon ends the field; with `last` true both are text and the
// line end finishes it. At the end of the file a closed quoted field still counts, while an
// unquoted one without a line end is refused silently.
TEST_F(zemTranslationCsvTest, ReadField_DecodesQuotesEscapesAndLineEnds)
{
    // After a line end, one more CR or LF is swallowed. That covers CR LF, but it also takes the
    // empty line in "t\n\nNEXT", while "t\n\r\nNEXT" leaves a line feed behind. An unknown escape
    // keeps its backslash and loses the character after it, even a separator: "a\,b" gives "a\b".
    // Bytes are read as Windows-1252, so 0x80 becomes the euro sign.
    struct Case
    {
        std::string input;
        bool last;
        bool result;
        wxString text;
        std::string rest; // what the next read starts with
        wxString message; // the box shown, if any
    } cases[] = {
        {"abc,x", false, true, "abc", "x", ""},
        {"abc;x", false, true, "abc", "x", ""},
        {"\"a\"\"b\",x", false, true, "a\"b", "x", ""},
        {"\"a\\\"b\";x", false, true, "a\"b", "x", ""},
        {"\"x\" ,", false, false, "", ",", "Line 1: Expected , or ; but got   near x"},
        {"\"x\"", false, false, "", "", "Line 1: Unexpected end of file"},
        // Regression: the line end was shown as the character found; a cut
        // file said it found one.
        {"\"x\"\nmore", false, false, "", "more", "Line 1: Expected , or ; but the line ends near x"},
        {"\"x\"\r\n", false, false, "", "\n", "Line 1: Unexpected end of file"},
        // Regression: the message quoted the whole field read so far.
        {"\"" + std::string(100000, 'a') + "0123456789\"!", false, false, "", "",
         "Line 1: Expected , or ; but got ! near ...aaaaaaaaaaaaaaaaaaaaaa0123456789"},
        {"\"abc", true, false, "", "", "Line 1: Unexpected end of file"},
        {"a,b;c\r\nNEXT", true, true, "a,b;c", "NEXT", ""},
        {"t\n\nNEXT", true, true, "t", "NEXT", ""},
        {"t\n\r\nNEXT", true, true, "t", "\nNEXT", ""},
        {"a\\tb\\nc\\rd\\\\e\\'f\n", true, true, "a\tb\nc\rd\\e'f", "", ""},
        {"\\q,", false, true, "\\", "", ""},
        {"a\\,b,x", false, true, "a\\b", "x", ""},
        {"\"q\"", true, true, "q", "", ""},
        {"bare", true, false, "", "", ""},
        {"\xE9\x80,", false, true, wxString::FromUTF8("\xC3\xA9\xE2\x82\xAC"), "", ""},
        {"", false, false, "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        zemMessageRecorder boxes;
        // Opened in binary mode so that CR and LF reach the reader as written on each platform.
        wxFFile in(File(Bytes(c.input)), "rb");
        wxString text;
        EXPECT_EQ(ReadTranslationCsvField(in.fp(), c.last, text), c.result);
        // The text is compared only after success; what a failed read leaves in it is not fixed
        // here.
        if (c.result)
        {
            EXPECT_EQ(text, c.text);
        }
        std::string rest;
        // Reads on from the same file handle, so what remains shows exactly how far the field
        // reader went.
        for (int ch = fgetc(in.fp()); ch != EOF; ch = fgetc(in.fp()))
            rest += char(ch);
        // When a field is refused without a message, the position in the file is left open.
        if (c.result || !c.message.empty())
        {
            EXPECT_EQ(rest, c.rest);
        }
        ASSERT_EQ(boxes.Boxes().size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty())
        {
            EXPECT_EQ(boxes.Boxes()[0].message, c.message);
            // A box without a caption of its own carries the program's title.
            const wxAppConsole* app = wxAppConsole::GetInstance();
            EXPECT_EQ(boxes.Boxes()[0].caption, app ? app->GetAppDisplayName() : wxString("Message"));
        }
    }
}

TEST_F(zemTranslationCsvTest, ReadFieldWide_ReadsBothByteOrdersAndStopsAtFFFF)
{
    for (bool bigEndian : {false, true})
    {
        // The sample has no byte order mark, because the order is passed to the reader as an
        // argument. The quoted field holds an escaped quote and characters inside and outside
        // Latin-1.
        wxFFile in(File(Utf16(u"\"\u00E9\\\"\u4E2D\",tail\n\uFFFFmore", bigEndian)), "rb");
        wxString first, second, third;
        EXPECT_TRUE(ReadCsvFieldWide(in.fp(), false, first, bigEndian));
        EXPECT_EQ(first, wxString::FromUTF8("\xC3\xA9\"\xE4\xB8\xAD"));
        EXPECT_TRUE(ReadCsvFieldWide(in.fp(), true, second, bigEndian));
        EXPECT_EQ(second, "tail");
        // A unit of 0xFFFF counts as the end of the input, so "more" behind it is not read.
        EXPECT_FALSE(ReadCsvFieldWide(in.fp(), true, third, bigEndian));
    }
}

TEST_F(zemTranslationCsvTest, Escape_InvertsExactlyAndLeavesUnknownEscapes)
{
    const wxString text = ", ; \" ' \\ \t\n\r \\q";
    // Commas and semicolons stay as they are; only quotes, the backslash, tab and line ends are
    // escaped.
    EXPECT_EQ(EscapeCsvText(text), ", ; \\\" \\' \\\\ \\t\\n\\r \\\\q");
    EXPECT_EQ(UnescapeCsvText(EscapeCsvText(text)), text);
    // A backslash with an unknown character behind it, or with nothing behind it, is kept whole.
    // The field reader differs here, as it drops the unknown character.
    EXPECT_EQ(UnescapeCsvText("\\q\\"), "\\q\\");
}

TEST_F(zemTranslationCsvTest, Import_TakesEitherEncodingAndRefusesAFileWithoutAHeader)
{
    const std::u16string records = u"LANGUAGE,Deutsch\n" + Sym16(2) + u",Zwei\n";
    // The text is split after the hex escape because the "a" that follows would be read as one
    // more hex digit.
    const std::string eightBit = "LANGUAGE;\"Fran\xE7"
                                 "ais\"\n" +
                                 Sym(2) + ",Deux\n";
    // The same records in both byte orders, each behind its own mark. Without a mark, 16-bit text
    // is expected to be big-endian, so the unmarked little-endian file below yields no language.
    std::vector<unsigned char> le = {0xFF, 0xFE}, be = {0xFE, 0xFF};
    for (unsigned char b : Utf16(records, false))
        le.push_back(b);
    for (unsigned char b : Utf16(records, true))
        be.push_back(b);
    // The first key must be exactly LANGUAGE: lower case is refused, and so is a UTF-8 mark, which
    // would stand in front of it.
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* name; // null: no language
    } cases[] = {
        {"8-bit, semicolon, quoted name", Bytes(eightBit),
         "Fran\xC3\xA7"
         "ais"},
        {"quoted key", Bytes("\"LANGUAGE\",X\n"), "X"},
        {"lower-case key", Bytes("language,X\n"), nullptr},
        {"UTF-8 mark", Bytes("\xEF\xBB\xBFLANGUAGE,X\n"), nullptr},
        {"UTF-16LE with mark", le, "Deutsch"},
        {"UTF-16BE with mark", be, "Deutsch"},
        {"UTF-16BE without mark", Utf16(records, true), "Deutsch"},
        {"UTF-16LE without mark", Utf16(records, false), nullptr},
        {"empty", {}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemMessageRecorder boxes;
        std::unique_ptr<zemTextBlock> block = Import(c.bytes);
        // A file without a usable header is turned down without a box, in contrast to a malformed
        // record further down a file.
        EXPECT_TRUE(boxes.Boxes().empty());
        if (!c.name)
        {
            EXPECT_EQ(block, nullptr);
            continue;
        }
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetLanguageName(), wxString::FromUTF8(c.name));
        EXPECT_EQ(unit->GetSetupData()->FindBlock(zemMakeTag("LANG")) == block.get(), false); // not added
    }
    EXPECT_EQ(Import(le)->GetText(2), "Zwei");
    EXPECT_EQ(Import(Bytes(eightBit))->GetText(2), "Deux");
    // A file that does not exist gives null as well.
    EXPECT_EQ(ImportTranslationCsv(*unit->GetSetupData(), dir.File("missing.csv")), nullptr);
}

TEST_F(zemTranslationCsvTest, Import_SkipsWhatIsNoTranslationAndStopsAtAMalformedRecord)
{
    zemMessageRecorder boxes;
    // Lines are counted from the LANGUAGE record as 1. The key without a separator runs on to the
    // next comma and swallows the record for id 5, so both are lost. After CR LF the extra CR LF
    // becomes part of the following key, which then matches no symbol and loses id 6.
    const std::string file =
        "LANGUAGE,X\r\n" + Sym(1) + ",first\r\n" +                            // replaced below
        Sym(2) + ",#NAME?\r\n" +                                              // spreadsheet error value
        Sym(3) + "," + Table().GetText(3).ToStdString() + "\r\n" +            // the built-in text
        "TXT_NO_SUCH_TEXT,x\r\n" + "TXT_NULL,x\r\n" + Sym(4) + "\r\n" +       // no separator: joins the next line
        Sym(5) + ",five\r\n" + "\r\n" + Sym(6) + ",after an empty line\r\n" + // CR LF empty line stays in the key
        Sym(1) + ",second\r\n" + Sym(7) + ",seven\r\n" + "\"" + Sym(8) + "\" ,bad\r\n" + Sym(9) + ",never read\r\n";
    std::unique_ptr<zemTextBlock> block = Import(Bytes(file));
    ASSERT_NE(block, nullptr);
    // A later record for the same id replaces the earlier one.
    EXPECT_EQ(block->GetText(1), "second");
    for (uint32_t skipped : {2u, 3u, 4u, 5u, 6u, 9u})
        EXPECT_EQ(block->GetText(skipped), "") << skipped;
    // The record for id 7 comes after all the skipped ones, so skipping does not end the import.
    EXPECT_EQ(block->GetText(7), "seven");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "t1.csv, line 13: Expected , or ; but got   near " + Symbol(8));
}

TEST_F(zemTranslationCsvTest, Export_WritesTheExactFormAndReadsBackTheSameTranslations)
{
    uint32_t emptyId = 0;
    // Looks for the first id whose built-in text is empty, since an empty text has a written form
    // of its own that is checked below.
    for (uint32_t id = 1; id <= zemTextTable::COUNT && !emptyId; ++id)
        if (Table().GetText(id).empty())
            emptyId = id;
    ASSERT_NE(emptyId, 0u);
    const wxString tricky = ", ; \" ' \\ \t\n";
    std::map<uint32_t, wxString> texts = {{1, tricky},
                                          {2, "Plain text; with semicolon"},
                                          {3, "'quoted"},
                                          {4, wxString::FromUTF8("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80")}};
    // The exporter asks for the text of each id through this function: the translation if there is
    // one, otherwise the built-in text.
    auto textOf = [&](uint32_t id) { return texts.count(id) ? texts[id] : Table().GetText(id); };
    const wxString name = "Name \"with\" a\nline feed";
    const std::vector<unsigned char> bytes = zemTranslationCsvBytes(name, Table(), textOf);

    // The expected beginning: the mark, the name and three records. Texts with something to escape
    // are put in quotes; a semicolon alone brings none, which the reader can cope with because a
    // text ends only at the line end.
    std::vector<unsigned char> start = {0xFF, 0xFE};
    for (unsigned char b :
         Utf16(u"LANGUAGE,\"Name \\\"with\\\" a\\nline feed\"\n" + Sym16(1) + u",\", ; \\\" \\' \\\\ \\t\\n\"\n" +
                   Sym16(2) + u",Plain text; with semicolon\n" + Sym16(3) + u",\"\\'quoted\"\n",
               false))
        start.push_back(b);
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + start.size()), start);
    size_t lineFeeds = 0, carriageReturns = 0;
    // Starts behind the two bytes of the mark and steps one 16-bit unit at a time, so a byte 0x0A
    // inside another character is not counted.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    {
        lineFeeds += bytes[i] == '\n' && bytes[i + 1] == 0;
        carriageReturns += bytes[i] == '\r' && bytes[i + 1] == 0;
    }
    // One line feed for each id plus one for the LANGUAGE record. Any unescaped line feed from the
    // name or the first text would push the count higher.
    EXPECT_EQ(lineFeeds, zemTextTable::COUNT + 1);
    EXPECT_EQ(carriageReturns, 0u);
    // The leading line feed ties the match to the start of a record, so a longer symbol with the
    // same ending cannot satisfy it.
    std::vector<unsigned char> emptyLine;
    for (unsigned char b : Utf16(u"\n" + Sym16(emptyId) + u",\"\"\n", false))
        emptyLine.push_back(b);
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), emptyLine.begin(), emptyLine.end()), bytes.end());

    const wxString path = dir.File("export.csv");
    ASSERT_TRUE(zemWriteTranslationCsv(path, name, Table(), textOf));
    // The file must hold the same bytes as the function that builds them in memory returned.
    EXPECT_EQ(zemReadBytes(path), bytes);
    zemMessageRecorder boxes;
    std::unique_ptr<zemTextBlock> back(ImportTranslationCsv(*unit->GetSetupData(), path));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(back->GetLanguageName(), name);
    for (const auto& text : texts)
        EXPECT_EQ(back->GetText(text.first), text.second) << text.first;
    EXPECT_EQ(back->GetText(5), ""); // the built-in text comes back as no translation
}

// Host services whose localized translation file is the test's.
class zemTranslationHost : public zemFakeMainCallback
{
public:
    // Answers only for the default translation file and gives an empty path for other names.
    // `path` has to be set before the unit is created offline, as the file is looked up then.
    wxString GetLocalizedPath(wxString fileName, bool) override
    {
        return fileName == ZEM_DEFAULT_TRANSLATION_FILE ? path : wxString();
    }
    wxString path;
};

TEST_F(zemTranslationCsvTest, NewOfflineUnit_UsesTheLanguageOfTheResourcesTranslationFile)
{
    zemTranslationHost host;
    host.path = File(Bytes("LANGUAGE,Deutsch\n" + Sym(2) + ",Zwei\n"));
    // Installed before the unit is created so that its lookup goes to this host. The host is
    // declared first and so outlives the installation.
    zemScopedMainCallback installed(&host);
    zemFlowComputer* offline = new zemFlowComputer();
    offline->NewOffline(zemVersionNumber(0x00090000, 0));
    std::vector<zemTextBlock*> languages;
    zemSetupData& setup = *offline->GetSetupData();
    for (int slot = 0; slot < setup.GetSlotCount(); ++slot)
        if (auto* language = dynamic_cast<zemTextBlock*>(setup.GetBlock(slot)))
            languages.push_back(language);
    // Slot order puts the hidden built-in language first and the imported one second, and the
    // imported one is marked as used.
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[0]->m_hidden, 1);
    EXPECT_EQ(languages[1]->GetLanguageName(), "Deutsch");
    EXPECT_EQ(languages[1]->m_used, 1);
    EXPECT_EQ(languages[1]->GetText(2), "Zwei");
    offline->Release();
}

TEST_F(zemTranslationCsvTest, NewOfflineUnit_WithoutTheOptionalFileHasNoLanguageAndSaysNothing)
{
    // Regression: the first Edit offline showed a raw file error for a missing
    // "flowcomputer_translation.csv".
    struct ErrorCount : wxLog
    {
        int errors = 0;
        void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override
        {
            // wxLog levels grow as they become less severe, so this counts warnings and errors and
            // leaves out plain messages.
            if (level <= wxLOG_Warning)
                ++errors;
        }
    };
    ErrorCount* log = new ErrorCount;
    // The previous log target is kept, because it has to be put back before the counter is
    // deleted.
    wxLog* before = wxLog::SetActiveTarget(log);
    zemTranslationHost host;
    // Only the path is made up; no file is created there, so the unit is pointed at a file that is
    // missing.
    host.path = dir.File("flowcomputer_translation.csv");
    zemScopedMainCallback installed(&host);
    zemMessageRecorder boxes;
    zemFlowComputer* offline = new zemFlowComputer();
    EXPECT_TRUE(offline->NewOffline(zemVersionNumber(0x00090000, 0)));
    // Flushed while the counter is still the active target, so that records held back are counted
    // before the old target returns.
    wxLog::FlushActive();
    wxLog::SetActiveTarget(before);
    EXPECT_EQ(0, log->errors);
    EXPECT_TRUE(boxes.Boxes().empty());
    int languages = 0;
    zemSetupData& setup = *offline->GetSetupData();
    for (int slot = 0; slot < setup.GetSlotCount(); ++slot)
        languages += dynamic_cast<zemTextBlock*>(setup.GetBlock(slot)) ? 1 : 0;
    EXPECT_EQ(1, languages); // the built-in one only
    offline->Release();
    // SetActiveTarget does not delete the target it replaces, so the counter is still valid for
    // the check above and is freed here.
    delete log;
}
} // namespace
