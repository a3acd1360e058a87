#pragma once

#include <cstdlib>
#include <vector>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "comms/CUsbInterface.h"
#include "comms/CWin32UsbDevice.h"
#include "zemFakeUsb.h"
#include "zemSimUnit.h"
#include "zemTestPaths.h"

// The USB bus service over the fake libusb, with one simulated unit plugged in.
// The fixture holds its own reference to the fake library, so the library's
// state outlives the service's binding.
class zemUsbFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("ZEM_LIBUSB", zemTestFakeUsbLibrary(), 1);
        m_library = dlopen(zemTestFakeUsbLibrary(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << dlerror();
        fake = reinterpret_cast<zemFakeUsbStateFn>(dlsym(m_library, "zemFakeUsb_State"))();
        m_reset = reinterpret_cast<void (*)()>(dlsym(m_library, "zemFakeUsb_Reset"));
        m_reset();
        zemFakeUsbDevice device;
        device.unit = &unit;
        fake->devices.push_back(device);
        service = CUsbInterface::Create(nullptr);
        ASSERT_NE(service, nullptr);
    }

    void TearDown() override
    {
        for (zemComms* c : channels)
            c->Release();
        channels.clear();
        if (service)
            service->Release();
        if (m_reset)
            m_reset();
        if (m_library)
            dlclose(m_library);
        unsetenv("ZEM_LIBUSB");
    }

    // Adds a device; it shows after the next rescan.
    zemFakeUsbDevice& Plug(const char* bus, uint8_t devnum, uint16_t vendor, uint16_t product)
    {
        zemFakeUsbDevice device;
        device.bus = bus;
        device.devnum = devnum;
        device.vendor = vendor;
        device.product = product;
        device.unit = &unit;
        fake->devices.push_back(device);
        return fake->devices.back();
    }

    std::vector<zemComms*> Find(uint16_t vendor, uint16_t product)
    {
        std::vector<zemComms*> found = service->FindDevices(vendor, product);
        channels.insert(channels.end(), found.begin(), found.end());
        return found;
    }

    // The first unit's channel, opened; the fixture releases it.
    CWin32UsbDevice* OpenUnit()
    {
        std::vector<zemComms*> found = Find(0xB510, 0xA512);
        if (found.empty())
            return nullptr;
        CWin32UsbDevice* device = dynamic_cast<CWin32UsbDevice*>(found[0]);
        if (device && !device->Open())
            ADD_FAILURE() << device->GetLastError();
        return device;
    }

    zemSimUnit unit;
    zemFakeUsbState* fake = nullptr;
    zemUsb* service = nullptr;
    std::vector<zemComms*> channels;

private:
    void* m_library = nullptr;
    void (*m_reset)() = nullptr;
};
