/*
 * Checks the list of saved connections, as written to and read from a file, and the search for
 * units by UDP broadcast. The list tests build the expected or damaged file byte by byte with
 * zemTypedBytes and read failures from the recorded message boxes. The search tests run against
 * simulated responders on the loopback address, with an identifier function in place of the
 * exchange that normally recognises a unit. Unit types, connection ids, the identifier and the
 * record of list files are shared by the whole process, so the fixture resets them for each test.
 */
#include <chrono>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/plugin/zemUnitType.h"
#include "common/threads/zemProgressThread.h"
#include "comms/zemConnectionList.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "comms/zemNetworkComms.h"
#include "comms/zemUnitManager.h"
#include "zemConnectionFixtures.h"
#include "zemFakeMainCallback.h"
#include "zemSimTcpServer.h"
#include "zemSimUdpResponder.h"
#include "zemSimUnit.h"
#include "zemStubConnectionMethod.h"
#include "zemTestSupport.h"

namespace
{
// A method without saved connections, as the USB method is.
class NoListMethod : public zemStubConnectionMethod
{
public:
    // The counters show whether saving or loading a list ever calls this method.
    NoListMethod() : zemStubConnectionMethod("USB", true) {}
    void LoadConnections(zemFileIn*) override { ++loads; }
    void SaveConnections(zemFileOut*) override { ++saves; }
    int loads = 0, saves = 0;
};

class zemEthernetConnectionMethodTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zemUnitManager::Shutdown();
        // A save is refused when the file is not the one last read or written here, so what an
        // earlier test left on record must not count.
        zemForgetConnectionListFiles();
        // Ids then start at 1 in every test, which the expected bytes and flags rely on.
        zemEthernetConnectionMethod::ResetConnectionCounterForTests();
        zemEthernetConnectionMethod::SetIdentifier(nullptr);
        callback.config["communications/broadcast_address"] = "127.0.0.1";
    }
    void TearDown() override
    {
        // The identifiers set by the tests hold references to local variables, so none may stay
        // installed after the test. TearDown also runs when an ASSERT has left the body early.
        zemEthernetConnectionMethod::SetIdentifier(nullptr);
        zemUnitManager::Shutdown();
    }

    // Declared before scoped, which takes its address, and therefore destroyed after it.
    zemFakeMainCallback callback;
    zemScopedMainCallback scoped{&callback};
    zemTempDir dir;
};

// A saved connection not yet numbered (id 0).
zemNetworkConnection Connection(const char* name, const char* address, uint32_t type, uint32_t version, uint16_t port)
{
    // The record takes the version before the type, while this helper takes the type first. Both
    // are 32-bit numbers here, so the compiler would not notice a swap.
    return {name, address, 0, version, type, port};
}
} // namespace

TEST_F(zemEthernetConnectionMethodTest, ConnectionList_WritesTheExactKeySequence)
{
    zemEthernetConnectionMethod ethernet;
    ethernet.AddConnectionRecord(Connection("North", "10.0.0.5", 0x0102, 0x01090000, 50001));
    ethernet.AddConnectionRecord(Connection("South", "plant-2", 7, 0x02000003, 80));
    NoListMethod usb;
    const wxString path = dir.File("connections.lst");
    zemSaveConnectionList(path, {&ethernet, &usb});

    zemTypedBytes expected;
    expected.Key("_CONN").String("zemEthernetConnectionMethod");
    // Id 1 was given out by AddConnectionRecord, as the connection came in with 0. The record's
    // version stands before its type here as well.
    zemAppendEnetRecord(expected, 1, "North", "10.0.0.5", 0x01090000, 0x0102, 50001);
    zemAppendEnetRecord(expected, 2, "South", "plant-2", 0x02000003, 7, 80);
    expected.Key("ENET_END_LIST").Key("_END_LIST");
    EXPECT_EQ(zemReadBytes(path), expected.Bytes());
    EXPECT_EQ(usb.saves, 0); // a method without a class name writes nothing

    // An empty list still closes its block.
    zemEthernetConnectionMethod empty;
    // Saving to the same path again is allowed, since the file there is the one this process has
    // just written.
    zemSaveConnectionList(path, {&empty});
    zemTypedBytes none;
    none.Key("_CONN").String("zemEthernetConnectionMethod").Key("ENET_END_LIST").Key("_END_LIST");
    EXPECT_EQ(zemReadBytes(path), none.Bytes());
}

// Regression: a save wrote over the list another instance had saved since
// this one read it, and a save that failed said nothing.
TEST_F(zemEthernetConnectionMethodTest, ConnectionList_SavesOnlyOverTheFileItReadAndSaysWhenItCannot)
{
    const wxString path = dir.File("connections.lst");
    zemEthernetConnectionMethod ours;
    ours.AddConnectionRecord(Connection("North", "10.0.0.5", 1, 1, 50001));
    // No file exists yet, so there is nothing that the save could overwrite.
    ASSERT_TRUE(zemSaveConnectionList(path, {&ours}));
    ASSERT_TRUE(zemLoadConnectionList(path, {&ours}));

    // The other instance saves a list of its own.
    zemTypedBytes other;
    other.Key("_CONN").String("zemEthernetConnectionMethod");
    zemAppendEnetRecord(other, 1, "South", "plant-2", 0x02000003, 7, 80);
    other.Key("ENET_END_LIST").Key("_END_LIST");
    // Written directly and not through zemSaveConnectionList, so this process has no record of the
    // new content.
    zemWriteBytes(path, other.Bytes());

    zemMessageRecorder recorder;
    ours.AddConnectionRecord(Connection("East", "10.0.0.6", 1, 1, 50001));
    EXPECT_FALSE(zemSaveConnectionList(path, {&ours}));
    // The refused save leaves the other instance's file the same to the byte.
    EXPECT_EQ(zemReadBytes(path), other.Bytes());
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].message, "The connections list was changed by another instance of the program. It "
                                           "is kept as it is, and the change made here is not saved: " +
                                               path);

    // Read again, the list is this instance's to save.
    ASSERT_TRUE(zemLoadConnectionList(path, {&ours}));
    ours.AddConnectionRecord(Connection("East", "10.0.0.6", 1, 1, 50001));
    EXPECT_TRUE(zemSaveConnectionList(path, {&ours}));
    // A fresh method reads the file back, so the check is on what was saved and not on what ours
    // still holds in memory.
    zemEthernetConnectionMethod next;
    ASSERT_TRUE(zemLoadConnectionList(path, {&next}));
    ASSERT_EQ(next.GetConnections().size(), 2u);
    EXPECT_EQ(next.GetConnections()[1].name, "East");

    const wxString unwritable = dir.Path() + "/no-such-folder/connections.lst";
    // A failed write has a message of its own, so the user can tell it from the refusal above.
    EXPECT_FALSE(zemSaveConnectionList(unwritable, {&ours}));
    ASSERT_EQ(recorder.Boxes().size(), 2u);
    EXPECT_EQ(recorder.Boxes()[1].message, "Error saving connections list: " + unwritable);
    EXPECT_FALSE(wxFileExists(unwritable));
}

TEST_F(zemEthernetConnectionMethodTest, ConnectionList_LoadsRecordsAndContinuesTheIds)
{
    // The port is kept in 16 bits, and 70000 - 65536 is 4464.
    callback.config["communications/tcp_port"] = "70000"; // used as 4464
    zemTypedBytes b;
    b.Key("STRAY").U32(9); // unknown key with a value between blocks
    // This block uses the same record keys as ours but belongs to another method, so its records
    // must be passed over up to its end.
    b.Key("_CONN").String("someOtherMethod").Key("BEGIN_ENET").Key("UID").U32(40).Key("END_ENET").Key("ENET_END_LIST");
    b.Key("_CONN").String("zemEthernetConnectionMethod");
    zemAppendEnetRecord(b, 3, "A", "10.1.1.1", 0x01000001, 5, 1000);
    // Any order, an unknown key with a value inside, no "PORT", a repeated key.
    b.Key("BEGIN_ENET").Key("TAG").String("old").Key("COLOUR").String("red").Key("UCODE").U32(6);
    // "TAG" comes a second time, and the later value "B" wins over "old". The version is written
    // as 64 bits here, where the port and type are smaller, and must not lose its upper half.
    b.Key("UID").U32(7).Key("TAG").String("B").Key("ADDR").String("host").Key("VCODE").U64(0x0100000200000009ull);
    b.Key("END_ENET").Key("ENET_END_LIST").Key("_END_LIST");
    const wxString path = dir.File("connections.lst");
    zemWriteBytes(path, b.Bytes());

    zemEthernetConnectionMethod ethernet;
    // This record took id 1 from the counter. Loading drops it together with the rest of the old
    // list.
    ethernet.AddConnectionRecord(Connection("gone", "x", 1, 1, 1)); // replaced by the file's
    NoListMethod usb;
    zemMessageRecorder recorder;
    EXPECT_TRUE(zemLoadConnectionList(path, {&ethernet, &usb}));
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_EQ(usb.loads, 0);

    // A reference to the method's own list, so it is examined before the calls below add to it.
    const std::vector<zemNetworkConnection>& list = ethernet.GetConnections();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 3u);
    EXPECT_EQ(list[0].name, "A");
    EXPECT_EQ(list[0].address, "10.1.1.1");
    EXPECT_EQ(list[0].version, 0x01000001u);
    EXPECT_EQ(list[0].unitTypeId, 5u);
    EXPECT_EQ(list[0].port, 1000);
    EXPECT_EQ(list[1].id, 7u);
    EXPECT_EQ(list[1].name, "B");
    EXPECT_EQ(list[1].address, "host");
    EXPECT_EQ(list[1].version, 0x0100000200000009ull);
    EXPECT_EQ(list[1].unitTypeId, 6u);
    // The record had no "PORT", so it gets the configured one.
    EXPECT_EQ(list[1].port, 4464);

    // The foreign block's id 40 was not ours to count.
    EXPECT_EQ(ethernet.AddConnectionRecord(Connection("C", "h", 5, 1, 1)), 8u);
    EXPECT_TRUE(ethernet.DeleteConnection(8));
    EXPECT_FALSE(ethernet.DeleteConnection(8));
    // Id 8 is free again after the deletion but is not given out a second time.
    EXPECT_EQ(ethernet.AddConnectionRecord(Connection("D", "h", 5, 1, 1)), 9u);
    EXPECT_EQ(ethernet.GetConnections().back().port, 1);
}

TEST_F(zemEthernetConnectionMethodTest, ConnectionList_DamagedFileKeepsWhatCameBefore)
{
    zemTypedBytes b;
    b.Key("_CONN").String("zemEthernetConnectionMethod");
    zemAppendEnetRecord(b, 2, "kept", "10.0.0.2", 0x01000000, 1, 10);
    zemAppendEnetRecord(b, 4, "cut", "10.0.0.4", 0x01000000, 1, 10);
    b.Key("ENET_END_LIST").Key("_END_LIST");
    std::vector<unsigned char> bytes = b.Bytes();
    const wxString path = dir.File("connections.lst");

    // A missing file loads nothing and says nothing.
    zemEthernetConnectionMethod ethernet;
    ethernet.AddConnectionRecord(Connection("mine", "x", 1, 1, 1));
    {
        zemMessageRecorder recorder;
        // A missing file counts as success and leaves the list in memory alone, so "mine" is still
        // there.
        EXPECT_TRUE(zemLoadConnectionList(path, {&ethernet}));
        EXPECT_TRUE(recorder.Boxes().empty());
        EXPECT_EQ(ethernet.GetConnections().size(), 1u);
    }

    // A file whose data end inside the second record.
    zemTypedBytes head;
    head.Key("_CONN").String("zemEthernetConnectionMethod");
    zemAppendEnetRecord(head, 2, "kept", "10.0.0.2", 0x01000000, 1, 10);
    head.Key("BEGIN_ENET").Key("UID").U32(4).Key("TAG").String("cut");
    // Bytes() closes the data with a matching checksum, so this file passes the check and fails
    // only when the reader runs out of data inside the record.
    const std::vector<unsigned char> truncated = head.Bytes();
    zemWriteBytes(path, truncated);
    zemMessageRecorder recorder;
    EXPECT_FALSE(zemLoadConnectionList(path, {&ethernet}));
    const std::vector<zemMessageRecorder::Box> boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].message, "Error loading connections list (error in file");
    // Reading had begun, so "mine" was already replaced. The complete first record stays and the
    // unfinished second one is dropped.
    ASSERT_EQ(ethernet.GetConnections().size(), 1u);
    EXPECT_EQ(ethernet.GetConnections()[0].name, "kept");

    // A file cut short fails its check; taken as missing, the next save would
    // replace it without a word.
    bytes.resize(bytes.size() - 3);
    zemWriteBytes(path, bytes);
    EXPECT_FALSE(zemLoadConnectionList(path, {&ethernet}));
    ASSERT_EQ(recorder.Boxes().size(), 2u);
    EXPECT_EQ(recorder.Boxes()[1].message, "Error loading connections list (error in file");
    // The file holds two records, so a count of 1 shows that the list from the previous load was
    // left as it was.
    EXPECT_EQ(ethernet.GetConnections().size(), 1u);
}

TEST_F(zemEthernetConnectionMethodTest, ConnectionList_KeyWidthOtherThanOneTwoOrFourIsDamage)
{
    // Regression: with index width 3 every key read as "STRAY" without consuming a byte, for ever.
    zemTypedBytes b;
    b.Key("STRAY").Key("_CONN").String("zemEthernetConnectionMethod").Key("_END_LIST");
    std::vector<unsigned char> bytes = b.Bytes();
    bytes[21] = 0x83; // typed, width 3
    const size_t crcAt = bytes.size() - 4;
    // The last four bytes are a CRC-32 of all those before them, low byte first. It is worked out
    // again after the change, as otherwise the checksum would reject the file before the key width
    // was looked at.
    const uint32_t crc = (uint32_t)crc32(0, bytes.data(), (uInt)crcAt);
    for (int i = 0; i < 4; ++i)
        bytes[crcAt + i] = (unsigned char)(crc >> (8 * i));
    const wxString path = dir.File("connections.lst");
    zemWriteBytes(path, bytes);
    zemEthernetConnectionMethod ethernet;
    ethernet.AddConnectionRecord(Connection("mine", "x", 1, 1, 1));
    zemMessageRecorder recorder;
    EXPECT_FALSE(zemLoadConnectionList(path, {&ethernet}));
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].message, "Error loading connections list (error in file");
    ASSERT_EQ(ethernet.GetConnections().size(), 1u);
    // The damage comes before our block, so the list in memory was not touched.
    EXPECT_EQ(ethernet.GetConnections()[0].name, "mine");
    // A failed load must not alter the file either.
    EXPECT_EQ(zemReadBytes(path), bytes);
}

TEST_F(zemEthernetConnectionMethodTest, ParseReply_TakesFieldsWithinTheDatagram)
{
    const uint16_t configured = 4464;
    // 66 bytes are the least a reply may have: 2 for the type and 64 for the name. Byte 66 is the
    // marker and bytes 67 and 68 the port, high byte first. With marker 2 the port is the reply's
    // own, and a missing byte counts as 0: 68 bytes of 0x1234 give 0x1200, and 67 give 0. Without
    // the marker, or with 0xFFFF, the configured port is used; a port of 0 stays 0.
    struct Case
    {
        const char* what;
        size_t length;
        uint8_t marker;
        uint16_t port;
        bool accepted;
        uint16_t expectedPort;
    } cases[] = {
        {"65 bytes", 65, 2, 1234, false, 0},
        {"66 bytes", 66, 2, 1234, true, configured},
        {"67 bytes: both port bytes missing", 67, 2, 0x1234, true, 0},
        {"68 bytes: low port byte missing", 68, 2, 0x1234, true, 0x1200},
        {"69 bytes", 69, 2, 0x1234, true, 0x1234},
        {"marker not 2", 69, 1, 0x1234, true, configured},
        {"port 0xFFFF", 69, 2, 0xFFFF, true, configured},
        {"port 0", 69, 2, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(512, 0);
        bytes[0] = 0xB5;
        bytes[1] = 0x10;
        // The name is UTF-16 with the low byte first, so 'N' and 'o' are two bytes apart and the
        // zeros after them end it.
        bytes[2] = 'N';
        bytes[4] = 'o';
        bytes[66] = c.marker;
        bytes[67] = uint8_t(c.port >> 8);
        bytes[68] = uint8_t(c.port);
        // Bytes past the datagram are not the reply's, whatever lies there.
        std::vector<uint8_t> datagram(bytes.begin(), bytes.begin() + long(c.length));
        zemDiscoveryReply reply;
        ASSERT_EQ(zemEthernetConnectionMethod::ParseReply(datagram.data(), datagram.size(), configured, reply),
                  c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(reply.typeId, 0xB510);
        EXPECT_EQ(reply.name, "No");
        EXPECT_EQ(reply.port, c.expectedPort);
    }

    // 32 units without a terminator, one of them half of a pair outside the BMP.
    std::vector<uint8_t> full(66, 0);
    // 30 letters and the two halves of one surrogate pair fill all 32 units, leaving no room for a
    // terminator. The pair has to come out as one character, F0 9F 98 80 in UTF-8.
    std::u16string name(30, u'x');
    name += u"\U0001F600";
    for (size_t i = 0; i < 32; ++i)
    {
        full[2 + 2 * i] = uint8_t(name[i]);
        full[3 + 2 * i] = uint8_t(name[i] >> 8);
    }
    zemDiscoveryReply reply;
    ASSERT_TRUE(zemEthernetConnectionMethod::ParseReply(full.data(), full.size(), configured, reply));
    EXPECT_EQ(reply.name, wxString(std::string(30, 'x')) + wxString::FromUTF8("\xF0\x9F\x98\x80"));
}

TEST_F(zemEthernetConnectionMethodTest, FindUnits_AnswersOnLoopbackThenSavedConnections)
{
    zemTestClock clock;
    zemSimUnit unit;
    zemSimTcpServer server(unit);
    ASSERT_TRUE(server.Start());
    zemSimUdpResponder responder(unit);
    ASSERT_TRUE(responder.Start());
    zemSimUdpResponder::Identity identity;
    identity.typeId = 0x0042;
    identity.name = u"Meter <1>";
    // The reply names the simulated server's port, so the Open in the identifier below connects to
    // that server.
    identity.tcpPort = server.Port();
    responder.SetIdentity(identity);
    // Ignored: one byte short, and one of a type nobody registered.
    zemSimUdpResponder::Identity shortOne = identity;
    shortOne.length = 65;
    responder.AddExtraReply(zemSimUdpResponder::BuildReply(shortOne));
    zemSimUdpResponder::Identity foreign = identity;
    foreign.typeId = 0x0099;
    responder.AddExtraReply(zemSimUdpResponder::BuildReply(foreign));
    callback.config["communications/udp_port"] = wxString::Format("%u", unsigned(responder.Port()));

    // The order of registration matters: saved connections are listed type by type, so those of
    // 0x0042 come before those of 0x0043.
    zemUnitType* type = zemUnitManager::RegisterUnitType("Flow computer", "zemFC", 0x0042);
    type->AddVersion("1.9", zemVersionNumber(0x01090000), new zemFixtureCreator);
    zemUnitType* other = zemUnitManager::RegisterUnitType("Other", "zemOther", 0x0043);
    other->AddVersion("3.0", zemVersionNumber(0x03000000), new zemFixtureCreator);

    // Stands in for reading the system information: the unit must be reached over TCP.
    int identified = 0;
    // Called only for replies that were accepted, which is why identified ends at 1 although three
    // replies arrive. A null result means that the unit is not listed.
    zemEthernetConnectionMethod::SetIdentifier([&](zemUnitType* t, zemConnectionMethod* m, zemComms* comms) {
        ++identified;
        if (!comms->Open())
            return static_cast<zemUnitInfo*>(nullptr);
        zemUnitInfo* info = t->FindCreator(zemVersionNumber(0x01090000), true)
                                ->CreateUnitInfo(m, t, comms, zemVersionNumber(0x01090000), 0);
        comms->Close();
        return info;
    });

    zemEthernetConnectionMethod ethernet;
    // Version 0x03000005 is served by the creator registered for 0x03000000, while 0x04000000 in
    // the next record finds none and is left out of the result.
    ethernet.AddConnectionRecord(Connection("saved", "127.0.0.1", 0x0043, 0x03000005, 1)); // compatible
    ethernet.AddConnectionRecord(Connection("no creator", "127.0.0.1", 0x0043, 0x04000000, 1));
    ethernet.AddConnectionRecord(Connection("unknown type", "127.0.0.1", 0x0077, 0x03000000, 1));
    ethernet.AddConnectionRecord(Connection("first type", "127.0.0.1", 0x0042, 0x01090000, 2));

    std::vector<zemUnitInfo*> units = ethernet.FindUnits(zemUnitManager::GetUnitTypes());
    EXPECT_EQ(responder.Requests(), 1);
    EXPECT_EQ(identified, 1);
    EXPECT_EQ(server.Accepted(), 1); // saved connections are not contacted
    // One unit that answered and two saved ones; the records without a creator and with an unknown
    // type are skipped.
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0]->GetName(), "Meter <1>");
    EXPECT_TRUE(units[0]->IsAvailable());
    EXPECT_EQ(units[0]->GetConnectionMethod(), &ethernet);
    EXPECT_EQ(static_cast<zemFixtureUnitInfo*>(units[0])->ChannelDescription(),
              wxString::Format("IP 127.0.0.1:%d", int(server.Port())));
    // Then the saved ones, grouped by unit type in the order given.
    EXPECT_EQ(units[1]->GetName(), "first type");
    // The flag of a saved unit is its connection id. "first type" was added fourth and "saved"
    // first, hence 4 here and 1 below.
    EXPECT_EQ(units[1]->GetFlag(), 4u);
    EXPECT_EQ(units[2]->GetName(), "saved");
    EXPECT_FALSE(units[2]->IsAvailable());
    EXPECT_EQ(units[2]->GetFlag(), 1u);
    EXPECT_EQ(units[2]->GetVersion(), zemVersionNumber(0x03000005));
    EXPECT_GE(clock.MonotonicMs(), wxLongLong(2000)); // the wait after the last reply
    // The caller owns the units returned and has to release each of them.
    for (zemUnitInfo* info : units)
        info->Release();

    // A request that cannot be sent lists nothing, saved connections included.
    callback.config["communications/broadcast_address"] = "not an address";
    EXPECT_TRUE(ethernet.FindUnits(zemUnitManager::GetUnitTypes()).empty());
}

TEST_F(zemEthernetConnectionMethodTest, SavedConnection_AddressThatDoesNotResolveNeverReachesThisMachine)
{
    // Regression: such an address became 0.0.0.0, which connects to a unit listening locally.
    zemSimUnit unit;
    zemSimTcpServer server(unit);
    ASSERT_TRUE(server.Start());
    zemUnitType* type = zemUnitManager::RegisterUnitType("Flow computer", "zemFC", 0x0042);
    type->AddVersion("1.9", zemVersionNumber(0x01090000), new zemFixtureCreator);

    zemEthernetConnectionMethod ethernet;
    // Uses the port of the server running here, so a connection that fell back to the local
    // machine would succeed and be counted.
    ethernet.AddConnectionRecord(Connection("bad", "999.1.2.3", 0x0042, 0x01090000, server.Port()));
    std::vector<zemUnitInfo*> units = ethernet.ListSavedConnections(zemUnitManager::GetUnitTypes());
    // The address is not resolved while listing, so the connection still appears, with its address
    // as saved.
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(static_cast<zemFixtureUnitInfo*>(units[0])->ChannelDescription(),
              wxString::Format("IP 999.1.2.3:%d", int(server.Port())));

    zemComms* comms = units[0]->GetComms();
    ASSERT_NE(comms, nullptr);
    EXPECT_FALSE(comms->Open());
    EXPECT_EQ(comms->GetLastError(), "(zemNetworkComms::Open[Ctrl]) Error: No corresponding host");
    EXPECT_EQ(server.Accepted(), 0);
    // GetComms gives the caller a reference of its own, released apart from the unit's.
    comms->Release();
    units[0]->Release();
}

TEST_F(zemEthernetConnectionMethodTest, FindBroadcastUnits_OnlyIdentifiedUnitsExtendTheSearch)
{
    // Regression: every datagram restarted the 2 s wait, so junk or replies
    // of unreachable units kept the search going for as long as they came.
    zemUnitType* type = zemUnitManager::RegisterUnitType("Flow computer", "zemFC", 0x0042);
    type->AddVersion("1.9", zemVersionNumber(0x01090000), new zemFixtureCreator);
    zemSimUdpResponder::Identity unitIdentity;
    unitIdentity.typeId = 0x0042;
    unitIdentity.name = u"Meter";
    // Nothing connects to this port, as the identifier below decides without opening the channel.
    unitIdentity.tcpPort = 1;
    const std::vector<uint8_t> valid = zemSimUdpResponder::BuildReply(unitIdentity);

    // Only carries the cancel request to the search; its own work is empty.
    struct Watcher : zemProgressThread
    {
        ExitCode Work() override { return nullptr; }
    };
    enum Peer
    {
        Junk,        // datagrams no unit sends
        Unreachable, // good replies whose unit never answers
        Endless,     // units that answer, without end
        Cancelled    // the user cancels at the third unit
    };
    // everyMs is the gap between datagrams, and the unit range and the least clock time are what
    // the search must give. Junk and unreachable units end after the plain 2000 ms wait with
    // nothing found. Endless units keep extending the search until kSearchLimitMs stops it.
    // Cancelling at the third unit gives exactly 3.
    struct Case
    {
        Peer peer;
        int everyMs;
        size_t minUnits, maxUnits;
        long minClockMs;
    } cases[] = {{Junk, 100, 0, 0, 2000},
                 {Unreachable, 100, 0, 0, 2000},
                 {Endless, 20, 10, 30, long(zemEthernetConnectionMethod::kSearchLimitMs)},
                 {Cancelled, 20, 3, 3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.peer));
        zemTestClock clock;
        zemSimUnit unit;
        zemSimUdpResponder responder(unit);
        ASSERT_TRUE(responder.Start());
        zemSimUdpResponder::Identity quiet = unitIdentity;
        // No direct answer to the request, so whatever the search receives comes from the
        // follow-up below.
        quiet.copies = 0;
        responder.SetIdentity(quiet);
        // The junk is 70 bytes long, enough for a reply, but its type reads as 0x5A5A, which is
        // not registered.
        responder.SetFollowUp(c.peer == Junk ? std::vector<uint8_t>(70, 0x5A) : valid, c.everyMs, 200);
        callback.config["communications/udp_port"] = wxString::Format("%u", unsigned(responder.Port()));

        Watcher watcher;
        int identified = 0;
        zemEthernetConnectionMethod::SetIdentifier([&](zemUnitType* t, zemConnectionMethod* m, zemComms* comms) {
            ++identified;
            // Reaching a unit takes a while.
            clock.Advance(1000);
            if (c.peer == Cancelled && identified == 3)
                watcher.Cancel();
            // The third unit is still returned after the cancel, so it counts among the 3
            // expected.
            return c.peer == Unreachable ? nullptr
                                         : static_cast<zemUnitInfo*>(
                                               new zemFixtureUnitInfo(m, t, comms, zemVersionNumber(0x01090000), 0));
        });
        zemEthernetConnectionMethod ethernet;
        const auto start = std::chrono::steady_clock::now();
        std::vector<zemUnitInfo*> units =
            ethernet.FindBroadcastUnits(zemUnitManager::GetUnitTypes(), nullptr, &watcher);
        // Measured with the real clock, so a search that waited in real time or never ended its
        // loop early enough would show here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_GE(units.size(), c.minUnits);
        EXPECT_LE(units.size(), c.maxUnits);
        EXPECT_GE(clock.MonotonicMs(), wxLongLong(c.minClockMs));
        // The limit may be passed by an identification already under way, which takes 1000 ms; the
        // margin leaves room for one but not for two.
        EXPECT_LT(clock.MonotonicMs(), wxLongLong(zemEthernetConnectionMethod::kSearchLimitMs + 1500));
        for (zemUnitInfo* info : units)
            info->Release();
        // The identifier refers to the clock, the watcher and the counter of this pass, so it is
        // removed before they go out of scope.
        zemEthernetConnectionMethod::SetIdentifier(nullptr);
        responder.Stop();
    }
}
