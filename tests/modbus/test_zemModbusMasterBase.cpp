/*
 * Tests the Modbus master blocks: which master types a user is offered, how parameters become Lua
 * text, and how a block survives its image and its file. The usual path is a type key and
 * parameters, then UpdateScript, which builds the script from templates and parameters, then
 * GetScript, whose text the Lua compiler must accept. IsValid and the setup's Validate check a
 * script before it is sent and leave their reason in the setup's last error. The blocks share the
 * fixture's host, unit and setup; a block reads the user's rights when it is made, so rights are
 * set before NewBlock.
 */
#include <gtest/gtest.h>

#include <set>

#include "modbus/zemLuaCodeTools.h"
#include "modbus/zemUltrasonicMaster.h"
#include "report/zemReport.h"
#include "setup/zemEthernetMbmaBlock.h"
#include "setup/zemSetupBlockHelpers.h"
#include "zemModbusTestSupport.h"

namespace
{
class ModbusMasterTest : public testing::Test
{
protected:
    std::unique_ptr<zemModbusMasterBlock> NewBlock()
    {
        auto block = std::unique_ptr<zemModbusMasterBlock>(
            static_cast<zemModbusMasterBlock*>(m_setup.CreateBlock(zemMakeTag("MBMA"))));
        block->SetDefaults();
        return block;
    }
    static std::vector<wxString> Keys(const std::vector<zemModbusMasterType*>& types)
    {
        std::vector<wxString> keys;
        for (zemModbusMasterType* type : types)
            keys.push_back(type->GetKey());
        return keys;
    }

    zemTemplateHost m_host;
    // The scope holds a pointer to m_host and is declared after it, so it is destroyed first. The
    // setup likewise points to the unit declared before it, and this order has to stay.
    zemScopedMainCallback m_hostScope{&m_host};
    zemStreamsTestUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};
} // namespace

TEST_F(ModbusMasterTest, Types_FollowTheRightsAtConstruction)
{
    auto plain = NewBlock();
    EXPECT_EQ(Keys(plain->GetUltrasonicAndCustomTypes()), std::vector<wxString>{"ULTRASONIC_SINGLE"});
    const std::vector<wxString> chromats = {"Daniels2251", "Daniels2350", "Daniels2551", "ABB8200", "SiemensMaxumII"};
    EXPECT_EQ(Keys(plain->GetTypesWithoutUltrasonic()), chromats);
    EXPECT_EQ(plain->GetCustomType(), nullptr);

    // Rights 0x2000 add CUSTOM at the end of both lists, in a block made after the change;
    // GetCustomType was null for the block made before.
    m_host.rights = 0x2000;
    auto scripter = NewBlock();
    EXPECT_EQ(Keys(scripter->GetUltrasonicAndCustomTypes()), (std::vector<wxString>{"ULTRASONIC_SINGLE", "CUSTOM"}));
    std::vector<wxString> withCustom = chromats;
    withCustom.push_back("CUSTOM");
    EXPECT_EQ(Keys(scripter->GetTypesWithoutUltrasonic()), withCustom);
    EXPECT_EQ(scripter->GetCustomType()->GetName(), "Custom...");
    m_host.rights = 0;
    EXPECT_EQ(Keys(plain->GetUltrasonicAndCustomTypes()).size(), 1u) << "rights are read once";

    struct
    {
        const char* key;
        bool offered;
        const char* name;
    } cases[] = {
        {"ULTRASONIC_SINGLE", true, "Gas Ultrasonic (Single)"},
        {"ultrasonic_single", false, "Unknown"},
        {"ABB8200", true, "Chromat (ABB 82000)"},
        {"daniels2251", false, "Unknown"},
        {"CUSTOM", false, "Unknown"}, // not offered to this user
        {"", false, "Unknown"},
    };
    for (const auto& c : cases)
    {
        // Any key is stored as given, even an empty or unknown one, and HasType is true from then
        // on. A key that is not offered resolves to the unknown type; the comparison respects
        // case, so daniels2251 is not Daniels2251.
        plain->SetMasterType(c.key);
        EXPECT_EQ(plain->GetTypeKey(), c.key);
        EXPECT_EQ(plain->GetCurrentType() != plain->GetUnknownType(), c.offered) << c.key;
        EXPECT_EQ(plain->GetTypeName(), c.name) << c.key;
        EXPECT_TRUE(plain->HasType());
    }
}

TEST_F(ModbusMasterTest, ApplyParameters_HeaderAndPlaceholders)
{
    // NUM occurs only as the placeholder ${NUM}, so its value goes into the text and it gets no
    // header line. NAME is used as a plain Lua global and needs the line that assigns it. The
    // order in which the two are set must not matter.
    const wxString code = "x = ${NUM}\nprint(NAME)";
    const wxString expected = "NAME = \"abc\"\n\nx = 3\nprint(NAME)";
    for (bool numberFirst : {true, false})
    {
        auto block = NewBlock();
        if (numberFirst)
            block->SetParameterInt("NUM", 3);
        block->SetParameter("NAME", "abc");
        if (!numberFirst)
            block->SetParameterInt("NUM", 3);
        EXPECT_EQ(block->ApplyParameters(code), expected) << numberFirst;
    }
    auto block = NewBlock();
    EXPECT_EQ(block->ApplyParameters(code), code) << "no parameters, no header";
}

// Values from files and unit images used to be spliced raw, so a quote or a
// line end in one changed the script the unit runs.
TEST_F(ModbusMasterTest, ApplyParameters_OutsideValuesStayData)
{
    // Kind 0 is written as a quoted Lua string with escapes; kinds 1 and 2 are written bare, so a
    // value that is not a plain decimal number becomes nil. The last name is no Lua identifier and
    // gets no header line, yet its placeholder is still filled. The length 9 keeps the text behind
    // the zero byte in the wxString.
    struct
    {
        const char* name;
        uint8_t kind;
        wxString value;
        wxString header; // the header line, empty for none
    } cases[] = {
        {"A", 0, "say \"hi\"", "A = \"say \\\"hi\\\"\""},
        {"A", 0, "back\\slash", "A = \"back\\\\slash\""},
        {"A", 0, "two\nlines\r", "A = \"two\\nlines\\r\""},
        {"A", 0, "]]", "A = \"]]\""},
        {"A", 0, wxString("zero\0byte", 9), "A = \"zero\\000byte\""},
        {"A", 0, wxString::FromUTF8("caf\xC3\xA9"), wxString::FromUTF8("A = \"caf\xC3\xA9\"")},
        {"A", 1, "1 os.exit()", "A = nil"},
        {"A", 2, "0x10", "A = nil"},
        {"A", 2, "-1.5e3", "A = -1.5e3"},
        {"x = os.exit() --", 0, "v", ""},
    };
    for (const auto& c : cases)
    {
        auto block = NewBlock();
        block->SetParameter(c.name, c.value);
        // The kind as a file or image would carry it.
        zemModbusMasterBase& master = *block;
        // The kind is written straight into the stored parameter, the block's only one and so at
        // index 0, because the text setter used above is not given one.
        const_cast<std::vector<zemModbusMasterBase::Parameter>&>(master.GetParameters())[0].kind = c.kind;
        // The name is used both as a placeholder inside a string and, for A, as a plain global, so
        // the value has to be valid Lua in the two places at once.
        const wxString code = wxString("s = \"${") + c.name + "}\"\nprint(A)\nprint(s)\n";
        const wxString applied = block->ApplyParameters(code);
        if (c.header.empty())
            EXPECT_TRUE(applied.StartsWith("s = \"v\"")) << applied;
        else
            EXPECT_TRUE(applied.StartsWith(c.header + "\n\n")) << applied;
        EXPECT_EQ(zemLuacCheck(applied, m_dir), "") << applied;
    }
}

TEST_F(ModbusMasterTest, Ultrasonic_ScriptFromTheTemplates)
{
    auto block = NewBlock();
    block->SetMasterType("ULTRASONIC_SINGLE");
    EXPECT_NE(block->GenerateCode().find("table.insert(streams_used, { stream = 0, modbus_id = 1 } )"), wxString::npos);
    block->SetParameterInt("MODBUS_ID", 17);
    block->SetParameterInt("TIMEOUT", 500);
    const wxString code = block->GenerateCode();
    EXPECT_NE(code.find("table.insert(streams_used, { stream = 0, modbus_id = 17 } )"), wxString::npos);
    EXPECT_TRUE(code.StartsWith("TIMEOUT = 500\n\n")) << "MODBUS_ID occurs nowhere else";
    block->UpdateScript();
    EXPECT_EQ(zemLuacCheck(block->GetScript(), m_dir), "");

    m_host.resources.clear();
    // With the templates gone, only the table line that the type makes itself is left. TIMEOUT no
    // longer occurs in the text, so its header line is gone as well.
    EXPECT_EQ(block->GenerateCode(), "\ntable.insert(streams_used, { stream = 0, modbus_id = 17 } )\n");
}

TEST_F(ModbusMasterTest, Ultrasonic_OfferedForAGasUltrasonicStream)
{
    auto block = NewBlock();
    zemModbusMasterType* type = block->GetUltrasonicAndCustomTypes().at(0);
    // One stream of type 1 anywhere in the list is enough. The unit is asked at each call, unlike
    // the rights, which are read when the block is made.
    struct
    {
        std::vector<int> streams;
        bool available;
    } cases[] = {{{}, false}, {{3, 2}, false}, {{3, 1}, true}, {{1}, true}};
    for (const auto& c : cases)
    {
        m_unit.types = c.streams;
        EXPECT_EQ(type->IsAvailable(&m_unit), c.available) << c.streams.size();
    }
    zemTestSetupUnit noStreams;
    EXPECT_FALSE(type->IsAvailable(&noStreams));
}

TEST_F(ModbusMasterTest, Image_SizeMatchesAndReadsBack)
{
    struct
    {
        const char* key;
        std::vector<std::pair<wxString, wxString>> parameters;
    } cases[] = {
        {"", {}},
        {"ULTRASONIC_SINGLE", {}},
        {"ULTRASONIC_SINGLE", {{"MODBUS_ID", "9"}, {"TIMEOUT", "100"}}},
        {"ULTRASONIC_MULTI", {{"Name", "x\"y"}}},
    };
    for (const auto& c : cases)
    {
        auto block = NewBlock();
        // An empty key is skipped because setting it would still count as having a type; the first
        // case is a block that was never given one.
        if (*c.key)
            block->SetMasterType(c.key);
        for (const auto& p : c.parameters)
            block->SetParameter(p.first, p.second);
        block->ResetCachedSize();
        const Bytes image = zemBlockImage(*block);
        EXPECT_EQ(image.size(), block->GetCachedSize()) << c.key;
        // ULTRASONIC_MULTI is not among the offered types; its key and its parameter, with a quote
        // in the value, still have to come back unchanged.
        auto back = NewBlock();
        ASSERT_TRUE(back->ReadImage(image.data(), image.size())) << c.key;
        EXPECT_TRUE(back->IsEqual(block.get())) << c.key;
        EXPECT_EQ(zemLuacCheck(back->GetScript(), m_dir), "") << c.key;
    }
}

// A count beyond the bytes used to leave the parameters read before it in the
// description.
TEST_F(ModbusMasterTest, Image_ALyingCountChangesNothing)
{
    auto block = NewBlock();
    block->SetMasterType("HELD");
    block->SetParameter("P", "1");
    Bytes image = zemBlockImage(*block);
    // Settings, section size, script length, the key "HELD" (4 + 8 bytes).
    const size_t count = 26 + 8 + 12;
    ASSERT_EQ(image[count + 1], 1);
    image[count + 1] = 2;
    std::fill(image.begin() + 8, image.begin() + 12, 0);
    auto back = NewBlock();
    // The block gets a parameter of its own, so a read that stops halfway would show as a lost
    // Keep or an added P. The description is replaced as a whole or not at all.
    back->SetParameter("Keep", "me");
    back->ReadImage(image.data(), image.size());
    EXPECT_TRUE(m_setup.GetLastError(nullptr, nullptr));
    ASSERT_EQ(back->GetParameters().size(), 1u);
    EXPECT_EQ(back->GetParameters()[0].name, "Keep");
    EXPECT_EQ(back->GetTypeKey(), "");
}

TEST_F(ModbusMasterTest, File_GeneratedScriptsAreRegeneratedHeldOnesKept)
{
    // Without rights CUSTOM is not offered, so it is treated here like ULTRASONIC_MULTI: a held
    // type, whose script is carried over from the file as it was written.
    m_host.rights = 0;
    struct
    {
        const char* key;
        bool kept;
    } cases[] = {{"ULTRASONIC_SINGLE", false}, {"ULTRASONIC_MULTI", true}, {"CUSTOM", true}};
    for (const auto& c : cases)
    {
        auto block = NewBlock();
        block->SetMasterType(c.key);
        block->SetParameterInt("MODBUS_ID", 4);
        // For ULTRASONIC_SINGLE this code must not last: reading the file builds the script from
        // the templates again, and the line with modbus_id = 4 shows it.
        block->SetUserCode("-- from the file\n");
        // A file's CODE: written as it is by a held type.
        const wxString written = block->GetScript();
        auto back = NewBlock();
        ASSERT_TRUE(zemFileRoundTrip(*block, *back, m_dir.File(c.key), 0)) << c.key;
        EXPECT_EQ(back->GetTypeKey(), c.key);
        if (c.kept)
            EXPECT_EQ(back->GetScript(), written) << c.key;
        else
            EXPECT_NE(back->GetScript().find("modbus_id = 4 } )"), wxString::npos) << c.key;
        EXPECT_TRUE(back->IsEqual(block.get())) << c.key;
    }
}

TEST_F(ModbusMasterTest, Print_CustomAndUltrasonic)
{
    m_host.rights = 0x2000;
    auto texts = [](zemModbusMasterBlock& block) {
        zemReport* report = zemReport::Create();
        block.PrintSettings(*report, 0);
        std::vector<wxString> out;
        int rows = 0;
        for (int i = 0; i < report->GetElementCount(); ++i)
        {
            if (report->GetElement(i).kind == zemRK_Text || report->GetElement(i).kind == zemRK_PlainText)
                out.push_back(report->GetElement(i).text);
            rows += report->GetElement(i).kind == zemRK_RowBegin;
        }
        zemReport::Delete(report);
        out.push_back(wxString::Format("rows %d", rows));
        return out;
    };
    auto block = NewBlock();
    block->SetMasterType("CUSTOM");
    block->SetUserCode("a = 1\n\nb = \"<b>\"\n");
    // The blank line of the script is not among the texts and makes no row: three lines of code
    // give two rows.
    EXPECT_EQ(texts(*block), (std::vector<wxString>{"Script:", "a = 1", "b = \"<b>\"", "rows 2"}));
    block->SetUserCode("");
    EXPECT_EQ(texts(*block), (std::vector<wxString>{"Script:", "rows 0"}));

    block->SetMasterType("ULTRASONIC_SINGLE");
    // Unset parameters print as empty texts, which keeps the positions fixed: the delay is text 3
    // and the id text 6, as the checks below use.
    EXPECT_EQ(texts(*block), (std::vector<wxString>{"Stream:", "0", "Interpacket Delay:", "", "milliseconds",
                                                    "Modbus ID:", "", "rows 3"}));
    block->SetParameterInt("INTERPACKET_DELAY", 50);
    block->SetParameterInt("MODBUS_ID", 7);
    EXPECT_EQ(texts(*block)[3], "50");
    EXPECT_EQ(texts(*block)[6], "7");
}

TEST_F(ModbusMasterTest, Scripts_EveryGeneratedScriptCompiles)
{
    m_host.rights = 0x2000;
    // These values contain what can end or break a Lua string: a quote, a backslash, a line end,
    // closing brackets, a zero byte. One name is itself Lua code.
    const std::vector<std::pair<wxString, wxString>> hostile = {
        {"INTERPACKET_DELAY", "\""},
        {"TIMEOUT", "\\"},
        {"RETRIES", "a\nb"},
        {"MODBUS_ID", "]]"},
        {"x = os.exit() --", "v"},
        {"NAME", wxString("z\0z", 3)},
        {"TEXT", wxString::FromUTF8("\xC3\xA9")},
    };
    for (const char* key :
         {"", "ULTRASONIC_SINGLE", "CUSTOM", "Daniels2251", "Daniels2350", "Daniels2551", "ABB8200", "SiemensMaxumII"})
        for (bool withValues : {false, true})
        {
            auto block = NewBlock();
            block->SetMasterType(key);
            if (withValues)
            {
                for (const auto& p : hostile)
                    block->SetParameter(p.first, p.second);
                // The new value for RETRIES, given kind 1 below, is text where a bare number would
                // be written, so the script may only show nil for it.
                block->SetParameter("RETRIES", "1 os.exit()");
                zemModbusMasterBase& master = *block;
                for (auto& p : const_cast<std::vector<zemModbusMasterBase::Parameter>&>(master.GetParameters()))
                    if (p.name == "RETRIES")
                        p.kind = 1;
            }
            block->UpdateScript();
            EXPECT_EQ(zemLuacCheck(block->GetScript(), m_dir), "") << key << withValues;
            EXPECT_EQ(zemCheckLuaSyntax(block->GetScript()), "") << key << withValues;
        }
}

// Each zem name found in a template must be in the table of script functions. The scan works on
// plain text, so a name in a Lua comment or string counts as well.
TEST_F(ModbusMasterTest, Templates_CallOnlyTheScriptInterface)
{
    std::set<wxString> known;
    for (const auto& group : zemScriptApiTable())
        for (const char* member : group.members)
            known.insert(wxString(group.name) + "." + member);
    // Without this an empty resource list would pass, since the loop below would have nothing to
    // check.
    ASSERT_FALSE(m_host.resources.empty());
    for (const auto& resource : m_host.resources)
    {
        ASSERT_FALSE(resource.second.empty()) << resource.first;
        const wxString& text = resource.second;
        for (size_t at = text.find("zem."); at != wxString::npos; at = text.find("zem.", at + 4))
        {
            // Four is the length of "zem."; the name runs on over letters, digits and underscores,
            // so in zem.abc(1) the text looked up is zem.abc.
            size_t end = at + 4;
            while (end < text.length() && (wxIsalnum(text[end]) || text[end] == '_'))
                ++end;
            EXPECT_EQ(known.count(text.substr(at, end - at)), 1u)
                << resource.first << ": " << text.substr(at, end - at);
        }
        for (wxUniChar c : text)
            EXPECT_LT(c.GetValue(), 128u) << resource.first;
        EXPECT_EQ(zemLuacCheck(text, m_dir), "") << resource.first;
    }
}

// The image counts parameters in 16 bits; a file may hold any number.
TEST_F(ModbusMasterTest, File_MoreParametersThanTheImageCountsAreRefused)
{
    // 65535 is the largest count that fits in 16 bits and has to work in full; 65536 would wrap to
    // 0.
    for (uint32_t count : {65535u, 65536u})
    {
        SCOPED_TRACE(count);
        const wxString path = m_dir.File(wxString::Format("many%u", count));
        {
            zemFileOutPtr out(CFileOut::Create());
            ASSERT_TRUE(out->Open(path, 0));
            out->WriteKey("_MASTER");
            out->WriteKey("\n");
            zemWriteLineString(*out, "MASTERTYPE", "HELD");
            for (uint32_t i = 0; i < count; ++i)
            {
                out->WriteKey("PARAMETER");
                out->WriteString(wxString::Format("P%u", i));
                out->WriteUInt8(0);
                out->WriteString("v");
                out->WriteKey("\n");
            }
            out->WriteKey("_MASTER_END");
            out->WriteKey("\n");
            out->WriteKey("_BLOCK_DATA_END");
            ASSERT_TRUE(out->Close(false));
        }
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        auto block = NewBlock();
        // Only the file to be refused is read into a block that already holds something, since
        // there the old contents must stay. For 65535 the exact count is compared, which Keep
        // would disturb.
        if (count > 65535)
            block->SetParameter("Keep", "me");
        block->DoReadFile(*in);
        wxString message, detail;
        const bool error = m_setup.GetLastError(&message, &detail);
        if (count > 65535)
        {
            ASSERT_TRUE(error);
            EXPECT_EQ("More than 65535 parameters in a Modbus master: the master is not read.", message);
            ASSERT_EQ(1u, block->GetParameters().size()) << "the description stays as it was";
            EXPECT_EQ("me", block->GetParameter("Keep", ""));
            EXPECT_EQ("", block->GetTypeKey());
            continue;
        }
        EXPECT_FALSE(error) << message;
        ASSERT_EQ(count, block->GetParameters().size());
        EXPECT_EQ("HELD", block->GetTypeKey());
        EXPECT_EQ("v", block->GetParameter("P65534", ""));
        // Every parameter the description holds fits the image's count.
        auto back = NewBlock();
        block->ResetCachedSize();
        const Bytes image = zemBlockImage(*block);
        EXPECT_EQ(image.size(), block->GetCachedSize());
        ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
        EXPECT_EQ(block->GetParameters().size(), back->GetParameters().size());
        EXPECT_TRUE(back->IsEqual(block.get()));
    }
}

// A value Lua 5.1 cannot read or a name that replaces a global the script
// calls used to reach the unit, where the script then failed.
TEST_F(ModbusMasterTest, Scripts_OnlyLuaNumbersAndNoNameTheScriptReliesOn)
{
    m_host.rights = 0x2000;
    // Lua 5.1 numbers have no leading plus, so +5 becomes nil and the block is refused; in 1e+3
    // the plus belongs to the exponent and is allowed. An empty value also becomes nil, but the
    // block stays valid. The names type, tonumber, zem and ipairs are globals the script needs: a
    // header line would overwrite them.
    struct
    {
        const char* key;
        const char* name;
        uint8_t kind;
        const char* value;
        const char* header; // the parameter's line in the script; empty: none
        bool valid;
    } cases[] = {
        {"ULTRASONIC_SINGLE", "TIMEOUT", 1, "+5", "TIMEOUT = nil", false},
        {"ULTRASONIC_SINGLE", "TIMEOUT", 1, "", "TIMEOUT = nil", true},
        {"ULTRASONIC_SINGLE", "TIMEOUT", 2, "-5.5", "TIMEOUT = -5.5", true},
        {"ULTRASONIC_SINGLE", "TIMEOUT", 2, "1e+3", "TIMEOUT = 1e+3", true},
        {"ULTRASONIC_SINGLE", "type", 0, "x", "", false},
        {"ULTRASONIC_SINGLE", "tonumber", 1, "1", "", false},
        {"ULTRASONIC_SINGLE", "zem", 1, "1", "", false},
        {"ULTRASONIC_SINGLE", "ipairs", 1, "1", "", false},
        // The template's own local function.
        {"ULTRASONIC_SINGLE", "setting", 1, "1", "", false},
        {"Daniels2251", "run", 1, "1", "", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(wxString(c.key) + " " + c.name + " " + c.value);
        auto block = NewBlock();
        block->SetMasterType(c.key);
        block->SetParameter(c.name, c.value);
        zemModbusMasterBase& master = *block;
        const_cast<std::vector<zemModbusMasterBase::Parameter>&>(master.GetParameters())[0].kind = c.kind;
        block->UpdateScript();
        const wxString script = block->GetScript();
        EXPECT_EQ(zemLuacCheck(script, m_dir), "");
        if (*c.header)
        {
            // The line is searched with a line end before it, because the script's prefix and
            // marker lines come ahead of the header.
            EXPECT_NE(wxString::npos, script.find("\n" + wxString(c.header) + "\n")) << script.Left(200);
        }
        // A refused case without a header line is one refused for its name; with a header line it
        // is the value that is wrong.
        const bool misnamed = !c.valid && !*c.header;
        if (misnamed)
        {
            EXPECT_EQ(wxString::npos, script.find(wxString("\n") + c.name + " = ")) << "no global of that name";
            EXPECT_FALSE(script.StartsWith(wxString(c.name) + " = "));
        }
        // Errors left from earlier steps are cleared, so that what GetLastError returns below
        // comes from IsValid alone.
        m_setup.ClearError();
        EXPECT_EQ(c.valid, block->IsValid());
        wxString message, detail;
        EXPECT_EQ(!c.valid, m_setup.GetLastError(&message, &detail));
        if (!c.valid)
        {
            EXPECT_EQ("The script of the Modbus master on port 1 cannot be sent.", message);
            EXPECT_EQ(misnamed ? wxString::Format(
                                     "The parameter \"%s\" has the name of a function that the script uses.", c.name)
                               : wxString::Format("The parameter \"%s\" is not a number: \"%s\".", c.name, c.value),
                      detail);
        }
    }
    // A custom script that does not load is not sent either.
    auto custom = NewBlock();
    custom->SetMasterType("CUSTOM");
    // No parameter is at fault here; the message of the syntax check, with its line number,
    // becomes the detail.
    custom->SetUserCode("x = = 1\n");
    m_setup.ClearError();
    EXPECT_FALSE(custom->IsValid());
    wxString message, detail;
    ASSERT_TRUE(m_setup.GetLastError(&message, &detail));
    EXPECT_TRUE(detail.StartsWith("Line ")) << detail;
    EXPECT_NE(wxString::npos, detail.find("unexpected symbol near '='")) << detail;
}

// The Ethernet port's two masters are uploaded in the port's block: the setup's
// check before upload refuses the port as it refuses a serial master.
TEST_F(ModbusMasterTest, Scripts_EthernetMastersAreCheckedBeforeUploadAsSerialOnes)
{
    // The rights have to be set before the port is created below, as a master reads them when it
    // is made.
    m_host.rights = 0x2000;
    struct
    {
        int master; // which of the port's two
        const char* key;
        const char* name;   // a parameter set to 1; null for none
        const char* code;   // the custom script; null for the template's
        const char* detail; // empty: the port may be sent
    } cases[] = {
        {0, "ULTRASONIC_SINGLE", "TIMEOUT", nullptr, ""},
        {1, "Daniels2251", "NUM_STREAMS", nullptr, ""},
        {1, "CUSTOM", nullptr, "function run()\nend\n", ""},
        {0, "ULTRASONIC_SINGLE", "tonumber", nullptr,
         "The parameter \"tonumber\" has the name of a function that the script uses."},
        {1, "ULTRASONIC_SINGLE", "zem", nullptr,
         "The parameter \"zem\" has the name of a function that the script uses."},
        // The template's own local function.
        {1, "ULTRASONIC_SINGLE", "setting", nullptr,
         "The parameter \"setting\" has the name of a function that the script uses."},
        {0, "Daniels2251", "run", nullptr, "The parameter \"run\" has the name of a function that the script uses."},
        {0, "CUSTOM", nullptr, "x = = 1\n", "unexpected symbol near '='"},
        {1, "CUSTOM", nullptr, "function run()\n", "'end' expected"},
    };
    for (const auto& c : cases)
    {
        // Each case has a name or a code, and the one that is null must not reach Format.
        SCOPED_TRACE(wxString::Format("master %d %s %s", c.master, c.key, c.name ? c.name : c.code));
        zemSetupData setup(&m_unit);
        auto* port = static_cast<zemEthernetBlock*>(setup.CreateBlock(zemMakeTag("NET1")));
        ASSERT_NE(port, nullptr);
        // Validate works on the setup, so the port has to be added to it first, unlike the serial
        // blocks above, whose IsValid is called directly.
        ASSERT_TRUE(setup.AddBlock(port));
        auto* master = dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(port->FindInnerBlock("MBMA", c.master));
        ASSERT_NE(master, nullptr);
        master->SetEnabled(true);
        master->SetMasterType(c.key);
        ASSERT_EQ(c.key, master->GetTypeKey());
        if (c.name)
            master->SetParameterInt(c.name, 1);
        if (c.code)
            master->SetUserCode(c.code);
        const bool valid = !*c.detail;
        EXPECT_EQ(valid, setup.Validate());
        wxString message, detail;
        ASSERT_EQ(!valid, setup.GetLastError(&message, &detail)) << message << ": " << detail;
        if (valid)
        {
            EXPECT_EQ(zemLuacCheck(master->GetScript(), m_dir), "");
            continue;
        }
        EXPECT_EQ("The script of an Ethernet Modbus master cannot be sent.", message);
        // A syntax error comes with a line number in front of the compiler's text, so only a part
        // is compared; a bad name gives a fixed sentence that must match in full.
        if (c.code)
        {
            EXPECT_TRUE(detail.StartsWith("Line ")) << detail;
            EXPECT_NE(wxString::npos, detail.find(c.detail)) << detail;
        }
        else
        {
            EXPECT_EQ(c.detail, detail);
            // Refusing the port is not enough: the line that would replace the function must also
            // be missing from the script.
            EXPECT_EQ(wxString::npos, master->GetScript().find(wxString("\n") + c.name + " = ")) << "no global";
        }
    }
}
