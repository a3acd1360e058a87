/*
 * Covers the USB connection method: its place in the static registry, its fixed answers, the
 * choice of library name and the search for units. The search runs over a faked bus, with a
 * connector callback standing in for the identification of a unit. For a channel found on the bus,
 * FindUnits calls the connector, which records what it was given and returns no unit. The service,
 * the connector, the environment variable and the registry are process-wide, so the tests must put
 * back what they change.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/plugin/zemUnitType.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "comms/zemLibUsb.h"
#include "comms/zemUSBConnectionMethod.h"
#include "comms/zemUnitManager.h"
#include "zemFakeMainCallback.h"
#include "zemUsbFixture.h"

// Reads the registry as the static initialisers left it, before any test
// shuts it down: it needs a process of its own (the suffix says so to ctest).
TEST(zemUSBConnectionMethod, StaticRegistration_OnceAndAfterEveryNetworkMethod_OwnProcess)
{
    const std::vector<zemConnectionMethod*> methods = zemUnitManager::GetConnectionMethods();
    int usb = 0;
    bool seenUsb = false;
    for (zemConnectionMethod* method : methods)
    {
        if (dynamic_cast<zemUSBConnectionMethod*>(method))
        {
            ++usb;
            seenUsb = true;
        }
        else if (seenUsb)
        {
            // A direct method may follow USB without breaking the order; what must not follow is
            // one that searches the network.
            EXPECT_TRUE(method->IsDirect()) << "a network method registered after USB";
        }
    }
    EXPECT_EQ(usb, 1);
    // Ethernet leads whichever initialiser ran first.
    ASSERT_FALSE(methods.empty());
    EXPECT_NE(dynamic_cast<zemEthernetConnectionMethod*>(methods.front()), nullptr);
}

TEST(zemUSBConnectionMethod, Answers_DirectWithoutSavedConnections)
{
    zemUSBConnectionMethod method;
    EXPECT_EQ(method.GetDisplayName(), "USB");
    EXPECT_TRUE(method.IsDirect());
    EXPECT_TRUE(method.IsEnabled());
    method.SetEnabled(false);
    EXPECT_FALSE(method.IsEnabled());
    EXPECT_EQ(method.GetClassName(), "");
    EXPECT_FALSE(method.AddConnection(nullptr));
    EXPECT_FALSE(method.EditConnection(nullptr, 1));
    EXPECT_FALSE(method.DeleteConnection(1));
}

TEST(zemUSBConnectionMethod, LibraryName_EnvironmentBeforeSettingBeforeDefault)
{
    // A value inherited from the shell would win over both other sources, so it has to go before
    // the default can be seen.
    unsetenv("ZEM_LIBUSB");
    EXPECT_EQ(zemLibUsb::LibraryName(), "libusb-0.1.so.4");
    zemFakeMainCallback callback;
    zemScopedMainCallback scoped(&callback);
    callback.config["communications/libusb"] = "/opt/usb/libusb-0.1.so";
    EXPECT_EQ(zemLibUsb::LibraryName(), "/opt/usb/libusb-0.1.so");
    // The setting is still in place here, which shows that the variable outranks it.
    setenv("ZEM_LIBUSB", "/tmp/fake.so", 1);
    EXPECT_EQ(zemLibUsb::LibraryName(), "/tmp/fake.so");
    unsetenv("ZEM_LIBUSB");
}

namespace
{
class zemUSBConnectionMethodTest : public zemUsbFixture
{
protected:
    void TearDown() override
    {
        // Both are global and would outlive the test: the connector captures locals of the test
        // body by reference, and the service belongs to the fixture. They are therefore reset
        // before the base class tears down.
        zemSetUsbService(nullptr);
        zemUSBConnectionMethod::SetConnector(nullptr);
        for (zemUnitType* t : types)
            zemUnitType::Delete(t);
        zemUsbFixture::TearDown();
    }
    // Owned here and deleted in TearDown, so the types are freed even when a test stops at a
    // failed assertion.
    std::vector<zemUnitType*> types;
};
} // namespace

TEST_F(zemUSBConnectionMethodTest, FindUnits_AsksTheBusPerUnitTypeAndReleasesTheChannels)
{
    Plug("001", 2, 0xB510, 0x2000);
    Plug("001", 3, 0x1234, 0x2000); // another maker's device with the same product id
    Plug("002", 1, 0xB510, 0x3000); // a type nobody registered
    types = {new zemUnitType("T36", "zemFlowComputer", 0xA512), new zemUnitType("T20", "zemOther", 0x2000)};

    std::vector<std::pair<uint16_t, int>> seen; // unit type, device number
    zemUSBConnectionMethod::SetConnector([&](zemUnitType* type, zemConnectionMethod* method, zemComms* channel) {
        EXPECT_TRUE(dynamic_cast<zemUSBConnectionMethod*>(method));
        EXPECT_TRUE(channel->IsUsb());
        EXPECT_TRUE(channel->Open()) << channel->GetLastError();
        seen.emplace_back(type->GetProductId(), dynamic_cast<zemUsbDevice*>(channel)->GetDeviceNumber());
        // With null returned, the result of FindUnits is empty whether or not a device was found,
        // so the list of seen channels is what proves the search.
        return static_cast<zemUnitInfo*>(nullptr); // not identified: left out
    });
    zemUSBConnectionMethod method;

    EXPECT_TRUE(method.FindUnits(types).empty()) << "no bus service, no units";
    EXPECT_TRUE(seen.empty());

    zemSetUsbService(service);
    EXPECT_TRUE(method.FindUnits(types).empty());
    // Follows the order of the types, not of the bus. Device 1 comes from the fixture; device 3
    // fails on the vendor and the one on bus 002 on the product id.
    EXPECT_EQ(seen, (std::vector<std::pair<uint16_t, int>>{{0xA512, 1}, {0x2000, 2}}));
    // The channels were closed by their release.
    EXPECT_EQ(fake->CallCount("usb_release_interface"), 2);
}
