/*
 * Checks audit records for the unit: their exact bytes, how several are sent as one batch, and how
 * strings too long for a 16-bit length are cut. The tests either write a record into a local
 * buffer and take the bytes apart, or send records through a zemRecordingComms and compare its
 * command log as one string. A record takes an 8-byte head plus GetSize() payload bytes, with its
 * numbers big-endian, so a buffer must have room for both before Write is called.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/files/zemTextCodec.h"
#include "unit/zemSendAuditRecord.h"
#include "zemFakeMainCallback.h"
#include "zemIdTestDictionary.h"
#include "zemRecordingComms.h"

namespace
{
std::string Join(const std::vector<std::string>& log)
{
    std::string s;
    for (const std::string& e : log)
        s += (s.empty() ? "" : " ") + e;
    return s;
}
} // namespace

TEST(zemSendAuditRecord, Text_WritesLengthsUnitsAndTheLoggedOnUser)
{
    // The callback has to be in place before the records are built: the second case passes an
    // empty user name and expects "Ann" from the host instead.
    zemFakeMainCallback host;
    host.userName = "Ann";
    zemScopedMainCallback scope(&host);
    struct Case
    {
        wxString user, text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"abc", "", {0, 0, 0, 5, 0, 0, 0, 14, 0, 8, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 2, 0, 0}},
        {"", "", {0, 0, 0, 5, 0, 0, 0, 14, 0, 8, 0, 'A', 0, 'n', 0, 'n', 0, 0, 0, 2, 0, 0}},
        // A character outside the BMP counts two UTF-16 units.
        {"x", wxString::FromUTF8("\xF0\x9F\x98\x80"), {0,   0, 0, 5, 0, 0,    0,    14,   0,    4, 0,
                                                       'x', 0, 0, 0, 6, 0xD8, 0x3D, 0xDE, 0x00, 0, 0}},
    };
    for (const Case& c : cases)
    {
        zemSendAuditRecord_Text record(c.user, c.text);
        ASSERT_EQ(c.bytes.size() - 8, record.GetSize());
        // Three bytes of 0xEE in front make the record start at a position other than 0, so a
        // Write that ignored its position would fail both comparisons below.
        std::vector<uint8_t> buffer(c.bytes.size() + 3, 0xEE);
        record.Write(buffer.data(), 3);
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(buffer.begin() + 3, buffer.end()));
        EXPECT_EQ(0xEE, buffer[2]) << "nothing before the position is touched";
    }
}

TEST(zemSendAuditRecord, Send_OneBatchReleasedOnEveryPath)
{
    struct Case
    {
        // Names the step that fails; an empty string means none does. MD is expected wherever MA
        // succeeded, because a buffer then exists in the unit, while a failed MA leaves nothing to
        // release. A failing wait logs the same commands as a success, so only the result and the
        // error tell them apart.
        const char* failing;
        bool ok;
        std::string commands;
    } cases[] = {
        {"", true, "MA(54) MW(0,54) AE(2) MQ MD"},
        {"MA", false, "MA(54)"},
        {"MW", false, "MA(54) MW(0,54) MD"},
        {"AE", false, "MA(54) MW(0,54) AE(2) MD"},
        {"wait", false, "MA(54) MW(0,54) AE(2) MQ MD"},
    };
    // The first record takes 8 + (2 + 8) + (2 + 2) = 22 bytes and the second 8 + (2 + 6) + (2 +
    // 14) = 32, which makes the 54 bytes allocated and written in one piece.
    zemSendAuditRecord_Text first("abc", "");
    zemSendAuditRecord_Text second("ab", "cdefgh");
    for (const Case& c : cases)
    {
        zemRecordingComms comms;
        if (*c.failing)
            comms.failOn[c.failing] = 1;
        EXPECT_EQ(c.ok, zemSendAuditRecords(&comms, {&first, &second})) << c.failing;
        EXPECT_EQ(c.commands, Join(comms.log)) << c.failing;
        EXPECT_EQ(0u, comms.LiveBuffers()) << c.failing;
        if (!c.ok)
        {
            // The error must still name the step that failed, although the MD that releases the
            // buffer may have run after it.
            EXPECT_EQ(std::string("(zemRecordingComms::") + c.failing + ") error", comms.GetLastError().ToStdString());
        }
    }
}

TEST(zemSendAuditRecord, IdChange_FromTheFactoryInTheIdsOwnForm)
{
    zemIdRows rows;
    zemFCIdManager ids;
    ids.AddId(rows.Row(120, "id_flow", ZEM_TYPE_FLOAT));
    ids.AddId(rows.Row(121, "id_total"));
    zemSendAuditFactory factory;
    // Both ids get the same two values, and the id decides their width. The payload is 2 bytes of
    // id, 2 of element and the two values: 4 + 2 x 4 = 12 bytes for the float id, 4 + 2 x 8 = 20
    // for the other.
    std::unique_ptr<zemSendAuditRecord> flt(factory.MakeIdChangeRecord(ids.FindById(120, 0), 1.5, -2.0));
    std::unique_ptr<zemSendAuditRecord> dbl(factory.MakeIdChangeRecord(ids.FindById(121, 0), 1.5, -2.0));
    ASSERT_TRUE(flt && dbl);
    EXPECT_EQ(12u, flt->GetSize());
    EXPECT_EQ(20u, dbl->GetSize());
    std::vector<uint8_t> bytes(20, 0);
    flt->Write(bytes.data(), 0);
    // Event 4, payload 12, id 120 element 0, 1.5f and -2.0f big-endian.
    const std::vector<uint8_t> expected = {0, 0, 0, 4, 0, 0, 0, 12, 0, 120, 0, 0, 0x3F, 0xC0, 0, 0, 0xC0, 0, 0, 0};
    EXPECT_EQ(expected, bytes);
}

TEST(zemSendAuditRecord, Text_TooLongForItsSixteenBitLengthIsCutWithANote)
{
    // The length field counts 2 x units + 2 bytes in 16 bits: 32,766 units
    // is the most a string can have.
    const wxString limit(wxUniChar('a'), 32766);
    // These are 32,767 units, one over the limit, but only 32,766 characters where wxString counts
    // the pair as one, so a check by characters would let them through. Their length would be
    // 65,536, which is 0 in 16 bits.
    const wxString surrogates = wxString(wxUniChar('b'), 32765) + wxString::FromUTF8("\xF0\x9F\x98\x80");
    struct Case
    {
        const char* what;
        wxString user, text;
        bool cut;
    } cases[] = {
        {"at the limit", "u", limit, false},
        {"one unit more", "u", limit + "a", true},
        {"far beyond", "u", wxString(wxUniChar('z'), 70000), true},
        {"a pair across the limit", "u", surrogates, true},
        {"a long user name", wxString(wxUniChar('n'), 40000), "t", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemSendAuditRecord_Text record(c.user, c.text);
        std::vector<uint8_t> bytes(record.GetSize() + 8, 0);
        record.Write(bytes.data(), 0);
        ASSERT_EQ(bytes.size() - 8, (uint32_t(bytes[4]) << 24 | uint32_t(bytes[5]) << 16 | bytes[6] << 8 | bytes[7]));
        // Walk the two strings by their own lengths: they must end exactly
        // at the payload's end, each with its 0 unit.
        size_t at = 8;
        std::u16string strings[2];
        for (std::u16string& units : strings)
        {
            ASSERT_LE(at + 2, bytes.size());
            const size_t length = size_t(bytes[at]) << 8 | bytes[at + 1];
            ASSERT_LE(at + 2 + length, bytes.size());
            // The length includes the closing 0 unit, so the loop ends 2 bytes early: a length of
            // 4 gives one unit, at i = 0.
            for (size_t i = 0; i + 2 < length; i += 2)
                units.push_back(char16_t(bytes[at + 2 + i] << 8 | bytes[at + 3 + i]));
            EXPECT_EQ(0, bytes[at + length] | bytes[at + length + 1]) << "the closing 0 unit";
            at += 2 + length;
        }
        EXPECT_EQ(bytes.size(), at);
        const wxString user = zemFromUtf16(strings[0]), text = zemFromUtf16(strings[1]);
        // Each case pairs one long string with one of a single character, so a user name longer
        // than 1 means that the user name is the string under test.
        const wxString& whole = c.user.length() > 1 ? c.user : c.text;
        const wxString& sent = c.user.length() > 1 ? user : text;
        if (!c.cut)
        {
            EXPECT_EQ(whole, sent);
            continue;
        }
        EXPECT_LE((c.user.length() > 1 ? strings[0] : strings[1]).size(), 32766u);
        EXPECT_TRUE(sent.EndsWith(wxString::Format("(cut from %u characters)", unsigned(whole.length()))))
            << sent.Right(40);
        const size_t note = sent.rfind("... (cut from ");
        ASSERT_NE(wxString::npos, note);
        EXPECT_TRUE(whole.StartsWith(sent.Left(note))) << "the start is kept";
        // With a five-digit count the note has 31 units, which leaves 32,766 - 31 = 32,735 for the
        // start. The bound of 32,700 catches a cut that drops much more than it needs to.
        EXPECT_GT(note, 32700u);
        const char16_t last = (c.user.length() > 1 ? strings[0] : strings[1]).back();
        EXPECT_FALSE(last >= 0xD800 && last < 0xDC00) << "no half of a pair";
        // No surrogate may remain at all: the only pair in these cases comes after 32,765 single
        // units, well behind the point where the note begins.
        for (char16_t u : (c.user.length() > 1 ? strings[0] : strings[1]))
            ASSERT_FALSE(u >= 0xD800 && u < 0xE000) << "the pair across the limit is dropped whole";
    }
}

// The note moves the cut below the limit: the pair has to straddle the cut
// itself for the back-off to matter.
TEST(zemSendAuditRecord, Text_APairAcrossTheCutItselfIsDroppedWhole)
{
    // Every text here has 37,735 characters: the note "... (cut from 37735
    // characters)" has 31 units, so the text is cut after unit 32,735.
    const size_t characters = 37735;
    const std::u16string note = u"... (cut from 37735 characters)";
    const size_t cut = 32766 - note.size();
    const std::u16string pair = u"\U0001F600";
    ASSERT_EQ(2u, pair.size());
    // The cut is at 32,735 units. A pair after 32,734 of them would leave its first half there, so
    // one unit less is kept and 32,765 are sent. A pair after 32,733 just fits and one after
    // 32,735 is dropped with the rest; both of these send the full 32,766.
    const struct
    {
        const char* what;
        size_t before; // units before the pair
        std::u16string kept;
    } cases[] = {
        {"the pair across the cut", cut - 1, std::u16string(cut - 1, u'a')},
        {"the pair ending at the cut", cut - 2, std::u16string(cut - 2, u'a') + pair},
        {"the pair just after the cut", cut, std::u16string(cut, u'a')},
    };
    for (const auto& c : cases)
        for (bool inUserName : {false, true})
        {
            SCOPED_TRACE(wxString(c.what) + (inUserName ? " (user name)" : " (text)"));
            const wxString text = wxString(wxUniChar('a'), c.before) + zemFromUtf16(pair) +
                                  wxString(wxUniChar('b'), characters - 1 - c.before);
            ASSERT_EQ(characters, text.length());
            zemSendAuditRecord_Text record(inUserName ? text : wxString("u"), inUserName ? wxString("t") : text);
            std::vector<uint8_t> bytes(record.GetSize() + 8, 0);
            record.Write(bytes.data(), 0);
            // The units as sent, by the string's own length field.
            size_t at = 8;
            // The text comes after the user name, which is stepped over by its own length: "u" has
            // length 4, so the position moves from 8 to 14.
            if (!inUserName)
                at += 2 + (size_t(bytes[at]) << 8 | bytes[at + 1]);
            const size_t length = size_t(bytes[at]) << 8 | bytes[at + 1];
            ASSERT_LE(at + 2 + length, bytes.size());
            std::u16string sent;
            for (size_t i = 0; i + 2 < length; i += 2)
                sent.push_back(char16_t(bytes[at + 2 + i] << 8 | bytes[at + 3 + i]));
            EXPECT_LE(sent.size(), 32766u);
            ASSERT_EQ(c.kept.size() + note.size(), sent.size());
            const std::u16string expected = c.kept + note;
            EXPECT_TRUE(sent == expected)
                << "first difference at unit "
                << std::mismatch(sent.begin(), sent.end(), expected.begin()).first - sent.begin();
        }
}

TEST(zemSendAuditRecord, Send_MoreEntriesThanOneBatchCountsGoInSeveralBatches)
{
    // The unit's event count is 16-bit.
    std::vector<std::unique_ptr<zemSendAuditRecord>> owned;
    std::vector<zemSendAuditRecord*> entries;
    // The total is two more than a 16-bit count can hold, so 65,535 entries go first and the other
    // 2 follow with 36 bytes in a buffer of their own, written from offset 0 again.
    for (uint32_t i = 0; i < 65537; ++i)
    {
        owned.emplace_back(new zemSendAuditRecord_Text("u", ""));
        entries.push_back(owned.back().get());
    }
    zemRecordingComms comms;
    EXPECT_TRUE(zemSendAuditRecords(&comms, entries));
    // Each entry: 8-byte head and a payload of 2 x 1 + 8.
    const std::string first =
        "MA(" + std::to_string(65535 * 18) + ") MW(0," + std::to_string(65535 * 18) + ") AE(65535) MQ MD";
    EXPECT_EQ(first + " MA(36) MW(0,36) AE(2) MQ MD", Join(comms.log));
    EXPECT_EQ(0u, comms.LiveBuffers());
}
