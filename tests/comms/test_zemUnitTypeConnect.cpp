/*
 * Tests how zemUnitType picks a creator, both for a live unit and for a saved file. For a unit,
 * ConnectUnit opens the channel, reads the firmware number from the system information, asks one
 * creator for the unit info and closes again. For a file, CanReadFile compares the class name and
 * marks the entry of the version list that fits. The recording creator notes the firmware it is
 * given and makes nothing, so the tests read its list of calls instead of a returned object.
 */
#include <gtest/gtest.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "comms/zemNetworkComms.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemTestSupport.h"

namespace
{
// Records what it was asked for; makes no object.
class RecordingCreator : public zemUnitCreator
{
public:
    // The list belongs to the test and has to outlive the creator, which deletes itself on
    // release.
    explicit RecordingCreator(std::vector<uint32_t>* calls) : m_calls(calls) {}
    void Release() override { delete this; }
    zemUnitInfo* CreateUnitInfo(zemConnectionMethod*, zemUnitType*, zemComms*, zemVersionNumber firmware,
                                uint32_t flag) override
    {
        m_calls->push_back(firmware.GetValue());
        EXPECT_EQ(0u, flag);
        // Null is also what a failed connection gives, so the recorded calls are what tells the
        // two apart.
        return nullptr;
    }
    zemUnit* CreateUnit() override { return nullptr; }

private:
    std::vector<uint32_t>* m_calls;
};

// Wraps the number in four nested records, as the unit would send it. For 0x00090007 the innermost
// value is 00 09 00 07, and the whole comes to 4 + 4 × 16 = 68 bytes.
std::vector<uint8_t> FirmwareRecords(uint32_t firmware)
{
    auto record = [](const char* name, uint16_t type, const std::vector<uint8_t>& value) {
        std::vector<uint8_t> r(12, 0);
        // The loop has no bound of its own, so names must fit the 12 bytes; the longest used here
        // has 8.
        for (size_t i = 0; name[i]; ++i)
            r[i] = (uint8_t)name[i];
        r.insert(r.end(), {uint8_t(type >> 8), uint8_t(type), uint8_t(value.size() >> 8), uint8_t(value.size())});
        r.insert(r.end(), value.begin(), value.end());
        return r;
    };
    const std::vector<uint8_t> fw = {uint8_t(firmware >> 24), uint8_t(firmware >> 16), uint8_t(firmware >> 8),
                                     uint8_t(firmware)};
    return record("software", 1, record("versions", 1, record("main", 1, record("firmware", 4, fw))));
}
} // namespace

TEST(zemUnitType, ConnectUnitAsksTheCreatorForTheFirmwareAndCloses)
{
    zemSimUnit unit;
    zemSimTcpServer server{unit};
    ASSERT_TRUE(server.Start());
    {
        std::lock_guard<std::recursive_mutex> lock(unit.Lock());
        unit.GetState().systemInfo = FirmwareRecords(0x00090007); // no exact version: the first creator
    }
    // Declared before the type, so both lists still exist when the type and its creators are
    // destroyed. One list per creator shows which of them was chosen.
    std::vector<uint32_t> first, second;
    zemUnitType type("Test", "zemTest", 0xA512);
    type.AddVersion("A", zemVersionNumber(0x00080000), new RecordingCreator(&first));
    type.AddVersion("B", zemVersionNumber(0x00010000), new RecordingCreator(&second));

    wxIPV4address address;
    address.Hostname("127.0.0.1");
    zemNetworkComms comms(address, "Sim", server.Port());
    EXPECT_EQ(nullptr, type.ConnectUnit(nullptr, &comms));
    EXPECT_EQ((std::vector<uint32_t>{0x00090007}), first);
    EXPECT_TRUE(second.empty());
    uint32_t size = 0;
    // The channel refuses the request although the server is still running, so it was ConnectUnit
    // that closed it.
    EXPECT_FALSE(comms.GetSystemInfo(&size)); // closed again

    server.Stop();
    EXPECT_EQ(nullptr, type.ConnectUnit(nullptr, &comms)); // nothing to open
    // Still the one call from before: a channel that cannot open must not reach a creator.
    EXPECT_EQ(1u, first.size());
}

TEST(zemUnitType, ConnectUnitListsNoUnitThatStatesAnOversizedSystemInformation)
{
    // Any machine that answers the discovery reaches this read.
    zemSimUnit unit;
    zemSimTcpServer server{unit};
    ASSERT_TRUE(server.Start());
    unit.SetHandler("IS", [](zemSimUnit&, const std::vector<uint8_t>&, std::vector<uint8_t>& r) {
        // States a size of 0xFFFFFFF0 bytes. No creator may be called and no block may stay in the
        // unit.
        r = {'I', 'S', 0, 0xFF, 0xFF, 0xFF, 0xF0};
    });
    std::vector<uint32_t> calls;
    zemUnitType type("Test", "zemTest", 0xA512);
    type.AddVersion("A", zemVersionNumber(0x00010000), new RecordingCreator(&calls));
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    zemNetworkComms comms(address, "Sim", server.Port());
    EXPECT_EQ(nullptr, type.ConnectUnit(nullptr, &comms));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(0u, unit.BlockCount());
}

TEST(zemUnitType, CanReadFileNeedsTheClassNameAndMarksTheVersion)
{
    zemTempDir dir;
    // Writes the start of a saved file in the order the reader expects: class name, the key
    // VERSION, then the number. Each case overwrites the same file.
    auto write = [&](const char* className, uint32_t version) {
        zemFileOut* out = CFileOut::Create();
        EXPECT_TRUE(out->Open(dir.File("s.t36"), 1));
        out->WriteKey(className);
        out->WriteKey("VERSION");
        zemVersionNumber(version).Write(out);
        EXPECT_TRUE(out->Close(false));
        out->Release();
    };
    std::vector<uint32_t> calls;
    zemUnitType type("Test", "zemFlowComputer", 0xA512);
    type.AddVersion("0.9", zemVersionNumber(0x00090000), new RecordingCreator(&calls));
    type.AddVersion("1.0", zemVersionNumber(0x01000000), new RecordingCreator(&calls));

    // Readability and selection are separate answers: a version that matches no entry is still
    // readable but marks nothing, while a wrong class name fails outright.
    struct Case
    {
        const char* className;
        uint32_t version;
        bool readable;
        int selected; // index in the list, -1 none
    } cases[] = {
        {"zemFlowComputer", 0x00090000, true, 0},
        {"zemFlowComputer", 0x01000003, true, 1}, // compatible build
        {"zemFlowComputer", 0x02000000, true, -1},
        {"zemflowcomputer", 0x00090000, false, -1},
    };
    for (const Case& c : cases)
    {
        write(c.className, c.version);
        zemFileIn* in = CFileIn::Create();
        ASSERT_TRUE(in->OpenFile(dir.File("s.t36")));
        // Holds untyped pointers and frees nothing itself, which is why the loop below casts and
        // deletes each entry.
        wxArrayPtrVoid versions;
        EXPECT_EQ(c.readable, type.CanReadFile(in, versions));
        int selected = -1;
        for (size_t i = 0; i < versions.size(); ++i)
            if (static_cast<zemUnitVersion*>(versions[i])->selected)
                selected = (int)i;
        EXPECT_EQ(c.selected, selected) << c.version;
        for (void* p : versions)
            delete static_cast<zemUnitVersion*>(p);
        in->Close();
        in->Release();
    }
}
