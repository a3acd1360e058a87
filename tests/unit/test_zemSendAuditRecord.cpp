#include <gtest/gtest.h>

#include "../ids/zemIdTestDictionary.h"
#include "unit/zemSendAuditRecord.h"
#include "zemFakeMainCallback.h"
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
        {"x", wxString::FromUTF8("\xF0\x9F\x98\x80"),
         {0, 0, 0, 5, 0, 0, 0, 14, 0, 4, 0, 'x', 0, 0, 0, 6, 0xD8, 0x3D, 0xDE, 0x00, 0, 0}},
    };
    for (const Case& c : cases)
    {
        zemSendAuditRecord_Text record(c.user, c.text);
        ASSERT_EQ(c.bytes.size() - 8, record.GetSize());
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
    std::unique_ptr<zemSendAuditRecord> flt(factory.MakeIdChangeRecord(ids.FindById(120, 0), 1.5, -2.0));
    std::unique_ptr<zemSendAuditRecord> dbl(factory.MakeIdChangeRecord(ids.FindById(121, 0), 1.5, -2.0));
    ASSERT_TRUE(flt && dbl);
    EXPECT_EQ(12u, flt->GetSize());
    EXPECT_EQ(20u, dbl->GetSize());
    std::vector<uint8_t> bytes(20, 0);
    flt->Write(bytes.data(), 0);
    // Event 4, payload 12, id 120 element 0, 1.5f and -2.0f big-endian.
    const std::vector<uint8_t> expected = {0, 0, 0, 4, 0, 0, 0, 12, 0, 120, 0, 0,
                                           0x3F, 0xC0, 0, 0, 0xC0, 0, 0, 0};
    EXPECT_EQ(expected, bytes);
}
