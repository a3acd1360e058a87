/*
 * Checks how zemSystemInfoBlock reads its tree from a unit, using a simulated unit behind a TCP
 * server on the loopback address. The fixture nests records into a block of bytes, places it in
 * the unit's state, then starts the server and opens the channel, so a test begins with a working
 * connection. Results are judged by a value looked up through its dotted path, by the number of
 * blocks left in the unit and by the two-letter codes of the requests it logged. Faults and
 * handlers set on the unit make later reads fail.
 */
#include <gtest/gtest.h>

#include "common/plugin/zemSystemInfoBlock.h"
#include "comms/zemNetworkComms.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"

namespace
{
// The name fills 12 bytes padded with zeros, followed by type and value length as big-endian
// 16-bit numbers and then the value. The firmware record thus takes 12 + 2 + 2 + 4 = 20 bytes. The
// length field limits a value to 65535 bytes.
std::vector<uint8_t> Record(const char* name, uint16_t type, std::vector<uint8_t> value)
{
    std::vector<uint8_t> r(12, 0);
    for (size_t i = 0; name[i] && i < 12; ++i)
        r[i] = (uint8_t)name[i];
    r.push_back(uint8_t(type >> 8));
    r.push_back(uint8_t(type));
    r.push_back(uint8_t(value.size() >> 8));
    r.push_back(uint8_t(value.size()));
    r.insert(r.end(), value.begin(), value.end());
    return r;
}

class SystemInfoReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Built from the inside out, because a record states the length of its finished value. The
        // 20 bytes of firmware grow to 36, 52 and 68 as the three outer records wrap them.
        std::vector<uint8_t> main = Record("firmware", 4, {0x00, 0x09, 0x00, 0x00});
        std::vector<uint8_t> versions = Record("main", 1, main);
        std::vector<uint8_t> software = Record("versions", 1, versions);
        {
            std::lock_guard<std::recursive_mutex> lock(unit.Lock());
            unit.GetState().systemInfo = Record("software", 1, software);
        }
        ASSERT_TRUE(server.Start());
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        comms.reset(new zemNetworkComms(address, "Sim", server.Port()));
        ASSERT_TRUE(comms->Open()) << comms->GetLastError();
    }

    zemSimUnit unit;
    // Members are destroyed in reverse order: the channel goes first, then the server, and last
    // the unit it was built on.
    zemSimTcpServer server{unit};
    std::unique_ptr<zemNetworkComms> comms;
};
} // namespace

TEST_F(SystemInfoReadTest, ReadsTheUnitsBlockAndFreesItsMemory)
{
    zemSystemInfoBlock info;
    ASSERT_TRUE(info.ReadFromUnit(comms.get())) << comms->GetLastError();
    EXPECT_EQ(0x00090000u, info.GetUInt32("software.versions.main.firmware"));
    EXPECT_EQ(0u, unit.BlockCount());
    std::vector<std::string> codes;
    for (const auto& request : unit.Requests())
        codes.emplace_back(request.begin(), request.begin() + 2);
    ASSERT_GE(codes.size(), 5u);
    EXPECT_EQ("IS", codes.front());
    EXPECT_EQ("MD", codes.back());
}

TEST_F(SystemInfoReadTest, AFailedStepKeepsTheOldTreeAndStillFrees)
{
    zemSystemInfoBlock info;
    // A first good read fills the tree, so the value checked after the failure can only be the
    // kept one.
    ASSERT_TRUE(info.ReadFromUnit(comms.get()));
    unit.InjectFault({"IC", zemSimUnit::FaultKind::ErrorByte, 3, 1});
    EXPECT_FALSE(info.ReadFromUnit(comms.get()));
    EXPECT_EQ(0x00090000u, info.GetUInt32("software.versions.main.firmware"));
    EXPECT_EQ(0u, unit.BlockCount());
    EXPECT_FALSE(info.ReadFromUnit(nullptr));
}

TEST_F(SystemInfoReadTest, ASizeAboveWhatAUnitHoldsFailsWithoutAllocating)
{
    // Regression: the host took any stated size, up to 4 GiB, also from a
    // machine that merely answered the discovery.
    zemSystemInfoBlock info;
    ASSERT_TRUE(info.ReadFromUnit(comms.get()));
    // The smallest size above the limit, and one so near 4 GiB that adding 16 to it wraps to 0 in
    // 32 bits.
    for (uint32_t stated : {ZEM_MAX_SYSTEM_INFO_SIZE + 1, 0xFFFFFFF0u})
    {
        SCOPED_TRACE(stated);
        unit.SetHandler("IS", [stated](zemSimUnit&, const std::vector<uint8_t>&, std::vector<uint8_t>& r) {
            r = {'I', 'S', 0, uint8_t(stated >> 24), uint8_t(stated >> 16), uint8_t(stated >> 8), uint8_t(stated)};
        });
        // Drops the requests of earlier reads, so the count of one below belongs to this read.
        unit.ClearRequests();
        EXPECT_FALSE(info.ReadFromUnit(comms.get()));
        EXPECT_TRUE(comms->GetLastError().Contains(wxString::Format("states %u bytes of system information", stated)))
            << comms->GetLastError();
        EXPECT_EQ(0x00090000u, info.GetUInt32("software.versions.main.firmware"));
        // Only the size was asked: nothing was allocated in the unit either.
        ASSERT_EQ(1u, unit.Requests().size());
        EXPECT_EQ('S', unit.Requests()[0][1]);
    }
}
