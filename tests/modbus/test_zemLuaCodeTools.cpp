/*
 * Checks four helpers for Lua code: the table of script functions, the completion after a typed
 * dot, the syntax check and the printing of code into a report. Completion cases pass through
 * Complete, which offers a fixed list of ids, and Entries, which splits the result into words
 * again. The syntax cases put user code into a Modbus master block and give its whole script to
 * both zemCheckLuaSyntax and zemLuacCheck, which must agree.
 */
#include <gtest/gtest.h>

#include <wx/tokenzr.h>

#include "modbus/zemLuaCodeTools.h"
#include "report/zemReport.h"
#include "zemModbusTestSupport.h"

namespace
{
// wxTOKEN_STRTOK drops empty tokens, so the space that ends a completion list adds no entry to the
// count.
std::vector<wxString> Entries(const zemCompletion& completion)
{
    std::vector<wxString> entries;
    wxStringTokenizer words(completion.list, " ", wxTOKEN_STRTOK);
    while (words.HasMoreTokens())
        entries.push_back(words.GetNextToken());
    return entries;
}

// Asks for the completion with the caret at the end of the text. Three of the four ids are
// elements of id_flow, which must come out as one entry, so "ids." gives 2.
zemCompletion Complete(const wxString& text)
{
    return zemCompleteAfterDot(text, long(text.length()), [] {
        return std::vector<wxString>{"id_flow[0]", "id_flow[1]", "id_pressure", "id_flow[2]"};
    });
}
} // namespace

TEST(LuaCodeTools, ApiTable_GroupsAndCounts)
{
    std::vector<std::pair<wxString, size_t>> counts;
    size_t total = 0;
    for (const auto& group : zemScriptApiTable())
    {
        counts.emplace_back(group.name, group.members.size());
        total += group.members.size();
    }
    EXPECT_EQ(counts, (std::vector<std::pair<wxString, size_t>>{
                          {"stream", 55}, {"zem", 113}, {"station", 5}, {"string", 14}, {"table", 5}, {"math", 30}}));
    EXPECT_EQ(total, 222u);
}

TEST(LuaCodeTools, Completion_AfterADot)
{
    struct
    {
        const char* text;
        int entered;
        size_t count;
        const char* first;
        const char* last;
    } cases[] = {
        {"x = math.", 5, 30, "math.abs", "math.tanh"},
        {"x = Math.", 5, 0, "", ""},
        {"foo.", 4, 0, "", ""},
        {".", 1, 0, "", ""},
        {"  stream..", 8, 55, "stream.initialise", "stream.process_steam_viscosity"},
        {"if ids.", 4, 2, "ids.id_flow", "ids.id_pressure"},
        {"math", 0, 0, "", ""}, // no dot typed
    };
    for (const auto& c : cases)
    {
        const zemCompletion completion = Complete(c.text);
        const auto entries = Entries(completion);
        EXPECT_EQ(entries.size(), c.count) << c.text;
        EXPECT_EQ(size_t(completion.count), c.count) << c.text;
        if (!c.count)
            continue;
        // The length of the typed word with its dots, without what stands before it: "stream.."
        // gives 8 although two spaces precede it. Cases without entries are not compared here.
        EXPECT_EQ(completion.entered, c.entered) << c.text;
        EXPECT_EQ(entries.front(), c.first) << c.text;
        EXPECT_EQ(entries.back(), c.last) << c.text;
        EXPECT_TRUE(completion.list.EndsWith(" ")) << c.text;
    }
}

TEST(LuaCodeTools, SyntaxCheck_AgreesWithTheCompiler)
{
    zemTempDir dir;
    zemTestSetupUnit unit;
    zemSetupData setup(&unit);
    std::unique_ptr<zemModbusMasterBlock> block(
        static_cast<zemModbusMasterBlock*>(setup.CreateBlock(zemMakeTag("MBMA"))));
    struct
    {
        const char* code;
        bool valid;
    } cases[] = {
        {"function run()\nend\n", true},
        {"function run()\n\tundefined_call()\nend\n", true},
        {"function run()\nend\nx y\n", false},
        {"s = \"caf\xE9\"\n", true},
    };
    for (const auto& c : cases)
    {
        // Read as Latin-1, the lone byte E9 becomes a character; as UTF-8 it would not be valid.
        block->SetUserCode(wxString(c.code, wxConvISO8859_1));
        const wxString script = block->GetScript();
        const wxString message = zemCheckLuaSyntax(script);
        EXPECT_EQ(message.empty(), c.valid) << c.code << message;
        EXPECT_EQ(zemLuacCheck(script, dir).empty(), c.valid) << c.code;
        if (c.valid)
            continue;
        // The line of the whole script: prefix and marker lines come first.
        const wxString upToUserCode = script.Left(script.find(zemLuaBase::BEGIN_MARKER)) + zemLuaBase::BEGIN_MARKER;
        // The faulty "x y" is the third line of the user code, hence 3 after the line ends counted
        // through the marker.
        const int line = int(upToUserCode.Freq('\n')) + 3;
        EXPECT_TRUE(message.StartsWith(wxString::Format("Line %d:", line))) << message;
    }
}

TEST(LuaCodeTools, PrintCode_OneRowPerLine)
{
    struct
    {
        const char* code;
        std::vector<wxString> rows;
    } cases[] = {
        {"a = 1\nb = 2", {"a = 1", "b = 2"}},
        {"a = 1\n", {"a = 1"}},
        {"", {}},
        {"x = a<b\n\n", {"x = a<b", ""}},
    };
    // A final line end closes its row and opens no other: "a = 1\n" is one row, and of the two
    // line ends after a<b only the second makes an empty row.
    for (const auto& c : cases)
    {
        zemReport* report = zemReport::Create();
        zemPrintCodeTable(*report, c.code);
        std::vector<wxString> rows;
        int spacers = 0;
        for (int i = 0; i < report->GetElementCount(); ++i)
        {
            const auto& element = report->GetElement(i);
            if (element.kind == zemRK_PlainText)
                rows.push_back(element.text);
            spacers += element.kind == zemRK_Text && element.text == " ";
        }
        zemReport::Delete(report);
        EXPECT_EQ(rows, c.rows) << c.code;
        EXPECT_EQ(spacers, 2) << c.code;
    }
}
