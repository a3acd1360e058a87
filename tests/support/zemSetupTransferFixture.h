/*
 * Runs setup transfers between a test unit object and a simulated unit reached over loopback TCP.
 * SetUp starts the server, installs the channel maker and stores an image of three blocks in the
 * simulator. A transfer gets its channel through CloneComms, and what it reports to the unit
 * object stays in public fields for a test to read. The requests the simulated unit received can
 * then be reduced to a short string and compared.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/socket.h>

#include "common/plugin/zemSystemInfoBlock.h"
#include "common/plugin/zemUserRights.h"
#include "common/threads/zemProgressThread.h"
#include "comms/zemNetworkComms.h"
#include "unit/zemSetupTransfer.h"
#include "zemFakeMainCallback.h"
#include "zemRunningCallback.h"
#include "zemSetupTestSupport.h"
#include "zemSimSetup.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemTestSupport.h"

// A unit object with just what the setup transfers ask of it.
class zemTransferTestUnit : public zemSetupUnit, public zemSetupTransferUnit
{
public:
    // While this is empty, CloneComms returns null, which lets a test play a unit without a
    // channel.
    std::function<zemComms*()> makeChannel;
    zemSystemInfoBlock info;
    zemSetupData setup{this};
    zemCachedSetup cache;
    bool offline = false;
    bool usb = false;
    uint8_t switches = 0;
    bool repaired = false;
    uint32_t sizes[3] = {};

    zemVersionNumber GetVersion() const override { return zemVersionNumber(0x00090000u); }
    bool IsOffline() const override { return offline; }
    zemFCIdManager* GetIdManager() override { return nullptr; }
    void SetMachineTypeFromSetup() override {}

    zemComms* CloneComms() override { return makeChannel ? makeChannel() : nullptr; }
    zemSystemInfoBlock* GetSystemInfo(bool force, zemComms* channel) override
    {
        // Offline, an empty info block is not enough to cause a refresh: with force false it
        // refreshes online but is handed back empty offline.
        if (offline ? force : (force || info.IsEmpty()))
            zemRefreshSystemInfo(&info, channel);
        return &info;
    }
    zemSetupData* GetSetupData() override { return &setup; }
    zemCachedSetup* GetCachedSetup() override { return &cache; }
    void SetUsbFlag(bool flag) override { usb = flag; }
    uint8_t GetSecuritySwitches() const override { return switches; }
    void SetSecuritySwitches(uint8_t value) override { switches = value; }
    bool IsCalcRepaired() const override { return repaired; }
    void SetCalcRepaired(bool value) override { repaired = value; }
    void SetSetupSizes(uint32_t setupSize, uint32_t loggingSize, uint32_t loggingBlockSize) override
    {
        sizes[0] = setupSize;
        sizes[1] = loggingSize;
        sizes[2] = loggingBlockSize;
    }
    // Zero until SetSetupSizes has run, then the first of its three sizes.
    uint32_t GetSetupSizeLimit() const override { return sizes[0]; }
};

constexpr uint32_t kTagUnit = zemMakeTag("UNIT");
constexpr uint32_t kTagLogs = zemMakeTag("LOGS");
constexpr uint32_t kTagCalc = zemMakeTag("CALC");

// The simulated unit over TCP with a stored setup of three test blocks.
class zemSetupTransferTest : public testing::Test
{
public:
    void SetUp() override
    {
        // A failure leaves SetUp here and the test body is not run, so no test works against a
        // server that did not start.
        ASSERT_TRUE(server.Start());
        host.rights = ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT; // a user who may upload
        // The port is asked for at each call. The fixture keeps no pointer to the new channel, so
        // its receiver has to dispose of it.
        fc.makeChannel = [this]() -> zemComms* {
            wxIPV4address address;
            address.Hostname("127.0.0.1");
            return new zemNetworkComms(address, "Sim", server.Port());
        };
        StoreSetup({{kTagUnit, 7, "Station"}, {kTagLogs, 1, "Hourly"}, {kTagCalc, 3, "Calc"}});
    }

    struct BlockContent
    {
        uint32_t tag;
        uint32_t value;
        wxString label;
    };
    // Builds an image from test blocks and puts it into the unit.
    std::vector<uint8_t> StoreSetup(const std::vector<BlockContent>& contents, uint32_t counter = 41)
    {
        zemTestSetupUnit owner;
        zemSetupData source(&owner);
        for (const BlockContent& content : contents)
        {
            // The cast is unchecked, so a tag must be one of those registered in `blocks`; another
            // tag would not yield a zemTestBlock.
            auto* block = static_cast<zemTestBlock*>(source.CreateBlock(content.tag));
            block->value = content.value;
            block->label = content.label;
            source.AddBlock(block);
        }
        source.SetSetupCounter(counter);
        uint32_t size = 0;
        uint8_t* raw = source.BuildImage(&size);
        std::vector<uint8_t> image(raw, raw + size);
        // The image comes as a raw buffer to be released with free, not delete, once its bytes are
        // copied.
        free(raw);
        sim.StoreImage(image);
        return image;
    }

    zemTestBlock* Block(zemTransferTestUnit& unit, int slot)
    {
        return dynamic_cast<zemTestBlock*>(unit.setup.GetBlock(slot));
    }

    // Two-letter codes of the requests since the last ClearRequests.
    std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        // Needs at least two bytes in each request.
        for (const auto& r : unit.Requests())
            codes.emplace_back(r.begin(), r.begin() + 2);
        return codes;
    }
    static std::string Join(const std::vector<std::string>& codes)
    {
        std::string s;
        for (const std::string& c : codes)
            s += (s.empty() ? "" : " ") + c;
        return s;
    }
    // Collapses runs of one code into "XX*" so polls of any length compare.
    static std::string Squash(const std::vector<std::string>& codes)
    {
        std::vector<std::string> out;
        for (const std::string& c : codes)
        {
            // The second test keeps a run going once it is starred: AA AA AA BB gives AA, then
            // AA*, stays AA*, and ends as "AA* BB". A lone code stays bare.
            if (!out.empty() && (out.back() == c || out.back() == c + "*"))
            {
                out.back() = c + "*";
                continue;
            }
            out.push_back(c);
        }
        return Join(out);
    }

    // Members are destroyed in reverse order, so the order here matters: `fc` goes first, the
    // server and simulator go before the unit they refer to, and the block factory is restored
    // last, after the setup in `fc` is gone.
    zemScopedTestBlocks blocks = zemScopedTestBlocks::Make<kTagUnit, kTagLogs, kTagCalc>();
    zemTestClock clock;
    zemMessageRecorder boxes;
    zemRunningCallback host;
    zemScopedMainCallback hostScope{&host};
    zemSimUnit unit;
    zemSimSetup sim{unit};
    zemSimTcpServer server{unit};
    zemTransferTestUnit fc;
};
