/*
 * Table tests for the free functions behind the web server settings: list rows, default page
 * choice, size texts, access level parsing and save names. They work on plain values, so no setup
 * or fixture is needed.
 */
#include <gtest/gtest.h>

#include "setup/zemWebServerRules.h"

namespace
{
TEST(zemWebServerRules, Rows_PasswordNeverShown)
{
    // The access level is padded to three places; a longer number such as 65535 simply takes more
    // room.
    EXPECT_EQ(zemWebUserRow("bob", 7), "name:bob password: ******** access:  7");
    EXPECT_EQ(zemWebUserRow("alice", 65535), "name:alice password: ******** access:65535");
    EXPECT_EQ(zemWebFileRow("/tmp/index.html", "/index.html"), "/tmp/index.html , web path: /index.html");
}

TEST(zemWebServerRules, DefaultPageCandidates)
{
    const struct
    {
        const char* name;
        bool offered;
    } cases[] = {{"index.HTML", true}, {"index.html", true}, {"xhtml", true}, {"index.htm", false},
                 {"logo.png", false},  {"html.txt", false},  {"htm", false},  {"", false}};
    // What counts is the ending "html" in any letter case, with no dot required: "xhtml" is
    // offered, "index.htm" is not.
    for (const auto& c : cases)
        EXPECT_EQ(zemIsDefaultPageCandidate(c.name), c.offered) << c.name;
}

TEST(zemWebServerRules, SizeTexts)
{
    const struct
    {
        uint64_t size;
        // The unit changes only above a limit: 1024 stays in Bytes, while 1025 / 1024 gives 1.001
        // KB.
        const char* text;
    } cases[] = {{0, "0 Bytes"},           {1024, "1024 Bytes"},  {1025, "1.001 KB"},
                 {1048576, "1024.000 KB"}, {1048577, "1.000 MB"}, {3 * 1048576 + 524288, "3.500 MB"}};
    for (const auto& c : cases)
        EXPECT_EQ(zemWebSizeText(c.size), c.text) << c.size;
}

TEST(zemWebServerRules, AccessLevels)
{
    const struct
    {
        const char* text;
        bool accepted;
        uint16_t level;
    } cases[] = {{"7", true, 7},      {"0", true, 0},
                 {"abc", false, 0},   {"", false, 0},
                 {"-3", false, 0},    {"12abc", false, 0},
                 {" 7", false, 0},    {"65535", true, 65535},
                 {"65536", false, 0}, {"99999999999999999999", false, 0}};
    for (const auto& c : cases)
    {
        // No row expects 99, so an accepted text must really have stored its level.
        uint16_t level = 99;
        EXPECT_EQ(zemParseWebAccessLevel(c.text, &level), c.accepted) << c.text;
        if (c.accepted)
        {
            EXPECT_EQ(level, c.level) << c.text;
        }
    }
}

TEST(zemWebServerRules, SaveNamesLoseDirectories)
{
    const struct
    {
        const char *name, *safe;
    } cases[] = {{"index.html", "index.html"},     {"../x", "x"}, {"a/b/c.txt", "c.txt"},
                 {"..\\..\\evil.exe", "evil.exe"}, {"..", ""},    {"dir/", ""}};
    // Both slash kinds separate directories; a name with nothing usable after the last one becomes
    // empty.
    for (const auto& c : cases)
        EXPECT_EQ(zemSafeSaveName(c.name), c.safe) << c.name;
}
} // namespace
