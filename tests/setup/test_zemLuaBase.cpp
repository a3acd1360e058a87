#include <memory>

#include <gtest/gtest.h>

#include "setup/zemLuaBase.h"
#include "zemSetupDictionary.h"

namespace
{
const char* const kSuffix = "function _lua_init()\n"
                            "\tif (init) then init() end\n"
                            "end\n\n"
                            "function _lua_entry()\n"
                            "\tzem.initialise()\n"
                            "\trun()\n"
                            "\tcollectgarbage(\"collect\")\n"
                            "end\n\n"
                            "function _lua_cleanup()\n"
                            "\tif (cleanup) then cleanup() end\n"
                            "\tcollectgarbage(\"collect\")\n"
                            "end\n\n";

class LuaBaseTest : public testing::Test
{
protected:
    zemDictionarySetupUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemLuaBlock m_block{&m_setup};
    zemTempDir m_dir;
};
} // namespace

TEST_F(LuaBaseTest, Script_IsHeaderMarkersCodeAndEntryPoints)
{
    const wxString code = "function run()\nend\n";
    m_block.SetUserCode(code);
    const wxString expected =
        wxString("ids = {}\n") + "\n-- ZEM~USER CODE BEGINS HERE\n" + code + "\n-- ZEM~USER CODE ENDS HERE\n" + kSuffix;
    EXPECT_EQ(m_block.GetScript(), expected);
    EXPECT_EQ(m_block.GetUserCode(), code);
    EXPECT_EQ(wxString("\n-- ZEM~USER CODE BEGINS HERE\n").length(), 30u);
    EXPECT_EQ(wxString("\n-- ZEM~USER CODE ENDS HERE\n").length(), 28u);

    // Whatever header the code produces, the user code comes back unchanged.
    for (const wxString& user : {wxString(), wxString("x = ids.id_pressure + ids.id_count\n"), wxString("-- ids.")})
    {
        m_block.SetUserCode(user);
        EXPECT_EQ(m_block.GetUserCode(), user) << user;
    }
}

TEST_F(LuaBaseTest, Header_OneLinePerDistinctKnownName)
{
    struct Case
    {
        const char* code;
        const char* header;
    };
    const Case cases[] = {
        {"a = ids.id_pressure\nb = ids.id_pressure * ids.id_pressure\nc = ids.id_missing\n",
         "ids = {}\nids.id_pressure = 10\n"},
        // First use decides the order; a trailing part after the name is not part of it.
        {"x = ids.id_count.value + ids.id_pressure", "ids = {}\nids.id_count = 11\nids.id_pressure = 10\n"},
        // The four characters count anywhere: inside a word, a comment or a string.
        {"myids.id_status -- ids.id_count\ns = \"ids.id_time\"",
         "ids = {}\nids.id_status = 12\nids.id_count = 11\nids.id_time = 13\n"},
        {"return ids.", "ids = {}\n"},
        // The search goes on after the name, so "ids" as a name hides what follows.
        {"ids.ids.id_count", "ids = {}\n"},
        {"ids.id_flow[2]", "ids = {}\n"},
        // A name found through the retry gets a line of its own.
        {"ids.id_pressure_imp + ids.id_pressure", "ids = {}\nids.id_pressure_imp = 10\nids.id_pressure = 10\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_block.GetScriptPrefix(c.code), c.header) << c.code;

    // Without a dictionary the header is only the table.
    zemTestSetupUnit bare;
    zemSetupData setup(&bare);
    zemLuaBlock block(&setup);
    EXPECT_EQ(block.GetScriptPrefix("ids.id_pressure"), "ids = {}\n");
}

TEST_F(LuaBaseTest, ExtractUserCode_CutsBetweenTheMarkers)
{
    const wxString begin = zemLuaBase::BEGIN_MARKER, end = zemLuaBase::END_MARKER;
    struct Case
    {
        wxString script, code;
    };
    const Case cases[] = {
        {"head" + begin + "body" + end + "tail", "body"},
        {"no markers at all", "no markers at all"},
        {"before" + end + "after", "before"},
        {"before" + begin + "after", "after"},
        // Only the first begin marker and the first end marker after it count.
        {"h" + begin + "a" + end + "b" + end, "a"},
        {"h" + begin + "x" + begin + "y" + end, "x" + begin + "y"},
        // A marker without its line feeds is not a marker.
        {"-- ZEM~USER CODE BEGINS HERE\ncode", "-- ZEM~USER CODE BEGINS HERE\ncode"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zemLuaBase::ExtractUserCode(c.script), c.code) << c.script;
}

TEST_F(LuaBaseTest, Payload_CountBytesAndAnUnwrittenZero)
{
    struct Case
    {
        wxString script;
        Bytes payload;
    };
    const Case cases[] = {
        {"", {0, 0, 0, 0, 0}},
        {"abcde", {0, 0, 0, 5, 0x61, 0x62, 0x63, 0x64, 0x65, 0}},
        // One byte per character in Windows-1252: e-acute and the euro sign.
        {wxString::FromUTF8("\xC3\xA9\xE2\x82\xAC"), {0, 0, 0, 2, 0xE9, 0x80, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        zemLuaBlock plain(&m_setup);
        zemLuaBlock source(&m_setup);
        Bytes image;
        {
            // A script read in is stored and sent back as it came, without a new header.
            Bytes made = {'N', 'U', 'L', 'L'};
            zemPutBE(made, 16 + c.payload.size(), 4);
            zemPutBE(made, zemZlibCrc(c.payload.data(), c.payload.size()), 4);
            zemPutBE(made, m_unit.version, 4);
            made.insert(made.end(), c.payload.begin(), c.payload.end());
            ASSERT_TRUE(source.ReadImage(made.data(), made.size()));
            EXPECT_EQ(source.GetScript(), c.script);
            image = zemBlockImage(source);
            EXPECT_EQ(image, made);
        }
        EXPECT_EQ(source.GetCachedSize(), 21u + c.payload.size() - 5);
        ASSERT_TRUE(plain.ReadImage(image.data(), image.size()));
        EXPECT_TRUE(plain.IsEqual(&source));
    }

    // A count far beyond the block reads only the bytes that are there.
    Bytes image = {'N', 'U', 'L', 'L', 0, 0, 0, 24, 0, 0, 0, 0, 0, 0x09, 0, 0};
    zemPutBE(image, 0x7FFFFFFF, 4);
    image.insert(image.end(), {'o', 'k', 0, 0});
    zemLuaBlock bounded(&m_setup);
    ASSERT_TRUE(bounded.ReadImage(image.data(), image.size()));
    EXPECT_EQ(bounded.GetScript().length(), 4u);
    EXPECT_TRUE(bounded.GetScript().StartsWith("ok"));
}

TEST_F(LuaBaseTest, Equality_FileAndErrorText)
{
    zemLuaBlock a(&m_setup), b(&m_setup);
    a.SetUserCode("function run() X = 1 end");
    b.SetUserCode("function run() x = 1 end");
    EXPECT_FALSE(a.IsEqual(&b));
    b.SetUserCode("function run() X = 1 end");
    EXPECT_TRUE(a.IsEqual(&b));
    zemSetupBlock other(&m_setup);
    EXPECT_FALSE(a.IsEqual(&other));

    a.SetUserCode("s = \"quoted\\t\" -- ids.id_count\n\tlocal t = {}\r\n");
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        zemLuaBlock back(&m_setup);
        ASSERT_TRUE(zemFileRoundTrip(a, back, m_dir.File("lua"), mode));
        EXPECT_EQ(back.GetScript(), a.GetScript());
    }

    struct Case
    {
        uint32_t code;
        std::vector<wxString> lines;
    };
    const Case cases[] = {
        {0x300, {"Error code 0x00000300", " -> Incorrect Size", " -> Script Error"}},
        {0x200, {"Error code 0x00000200", " -> Script Error"}},
        {0x4FF, {"Error code 0x000004FF"}},
    };
    for (const Case& c : cases)
    {
        zemRecordingMonitor monitor;
        a.GetErrorText(&monitor, c.code);
        EXPECT_EQ(monitor.Texts(), c.lines) << c.code;
        for (const auto& line : monitor.lines)
            EXPECT_EQ(line.first, ZEM_MSG_INFO);
    }
}
