/*
 * Drives the program's command line handling from both ends. Parse sends a list of words through
 * the real option table and reader and returns the outcome as plain fields. The scrub tests hand
 * writable arguments to zemScrubPasswordArgument, which overwrites the digest in place and returns
 * a copy of the words as they were. The last test joins the two by parsing that copy.
 */
#include <cstring>

#include <gtest/gtest.h>
#include <wx/cmdline.h>

#include "host/zemConfigApp.h"

namespace
{
// When ok is false the other fields keep their zero or empty values.
struct Parsed
{
    bool ok, readSd, userGiven;
    wxString user, pass;
};

Parsed Parse(std::vector<const char*> args)
{
    // The parser takes the first word as the program's name and does not read it as an option.
    args.insert(args.begin(), "zemConfig");
    // argv points into these strings, so the vector must stay alive and unchanged while argv is in
    // use.
    std::vector<wxString> wide(args.begin(), args.end());
    std::vector<const wxChar*> argv;
    for (const wxString& a : wide)
        argv.push_back(a.wc_str());
    wxCmdLineParser parser((int)argv.size(), const_cast<wxChar**>(argv.data()));
    zemAddCommandLineOptions(parser);
    Parsed p{};
    // Parse returns 0 only for a good command line, -1 for a help request and a positive number
    // for errors; false keeps it from showing the usage text.
    p.ok = parser.Parse(false) == 0;
    if (!p.ok)
        return p;
    const zemCommandLine line = zemReadCommandLine(parser);
    p.readSd = line.readSd;
    p.userGiven = line.userGiven;
    p.user = line.userName;
    p.pass = line.passDigest;
    return p;
}
} // namespace

TEST(zemConfigApp, CommandLineForms)
{
    struct Case
    {
        std::vector<const char*> args;
        bool readSd, userGiven;
        const char* user;
    } cases[] = {
        {{}, false, false, ""},
        {{"--read_sd"}, true, false, ""},
        {{"-sd"}, true, false, ""},
        {{"--user", "admin", "--pass", "ABCD"}, false, true, "admin"},
        {{"-u=admin", "-p", "ABCD"}, false, true, "admin"},
        {{"--user=op"}, false, true, "op"},
        {{"-p", "ABCD"}, false, false, ""}, // "pass" counts only with "user"
    };
    EXPECT_EQ("ABCD", Parse({"--user", "a", "--pass", "ABCD"}).pass);
    EXPECT_EQ("", Parse({"-p", "ABCD"}).pass);
    for (const Case& c : cases)
    {
        const Parsed p = Parse(c.args);
        EXPECT_TRUE(p.ok);
        EXPECT_EQ(c.readSd, p.readSd);
        EXPECT_EQ(c.userGiven, p.userGiven);
        EXPECT_EQ(wxString(c.user), p.user);
    }
    EXPECT_FALSE(Parse({"--bogus"}).ok);
}

TEST(zemConfigApp, PasswordDigestLeavesTheProcessArguments)
{
    // The words are arrays and not literals because they are written to: eight digest characters
    // become eight x, and in "--pass=ABCD" only the four after the equals sign change.
    char a0[] = "zemConfig", a1[] = "-u", a2[] = "admin", a3[] = "-p", a4[] = "D29E9E16", a5[] = "--pass=ABCD";
    char* argv[] = {a0, a1, a2, a3, a4, a5, nullptr};
    const std::vector<std::string> copy = zemScrubPasswordArgument(6, argv);
    EXPECT_EQ("D29E9E16", copy[4]);
    EXPECT_EQ("--pass=ABCD", copy[5]);
    EXPECT_STREQ("xxxxxxxx", argv[4]);
    EXPECT_STREQ("--pass=xxxx", argv[5]);
    EXPECT_STREQ("admin", argv[2]);
}

TEST(zemConfigApp, PasswordScrubCoversEveryFormTheParserTakes)
{
    // Regression: "-pX", "-p:X" and "--pass:X" reached the parser but kept the digest in the process list.
    const std::string secret = "D29E9E16";
    // The @ marks where the digest goes. "-sdp" is the switch -sd with p joined to it, and "-@" is
    // a value that itself starts with a dash.
    const std::vector<std::vector<std::string>> forms = {
        {"-p", "@"}, {"-p@"},       {"-p=@"},   {"-p:@"},     {"--pass", "@"}, {"--pass=@"},     {"--pass:@"},
        {"-sdp@"},   {"-sdp", "@"}, {"-sdp:@"}, {"-p", "-@"}, {"-p:", "@"},    {"--pass=", "@"},
    };
    for (const std::vector<std::string>& form : forms)
    {
        std::vector<std::string> words = {"zemConfig", "-u", "admin"};
        for (std::string word : form)
        {
            const size_t at = word.find('@');
            if (at != std::string::npos)
                word.replace(at, 1, secret);
            words.push_back(word);
        }
        // Pointers are taken only once words is complete, since a later push_back could move the
        // strings. The scrub then writes into words itself.
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(&w[0]);
        const std::vector<std::string> copy = zemScrubPasswordArgument((int)argv.size(), argv.data());

        std::string label;
        for (const std::string& f : form)
            label += f + " ";
        for (size_t i = 0; i < argv.size(); ++i)
        {
            EXPECT_EQ(std::string(argv[i]).find(secret), std::string::npos) << label;
            EXPECT_EQ(std::string(argv[i]).size(), copy[i].size()) << label; // scrubbed in place
        }
        EXPECT_STREQ("admin", argv[2]) << label;

        // The parser still gets the digest from the copy.
        std::vector<const char*> rest;
        // Starts at 1 because Parse puts the program's name in front again.
        for (size_t i = 1; i < copy.size(); ++i)
            rest.push_back(copy[i].c_str());
        const Parsed parsed = Parse(rest);
        // A form the parser refuses is checked for scrubbing only. Otherwise the digest has to be
        // contained in the value, which allows extra characters such as the dash of "-@".
        if (parsed.ok)
        {
            EXPECT_NE(parsed.pass.Find(secret), wxNOT_FOUND) << label;
        }
    }
}
