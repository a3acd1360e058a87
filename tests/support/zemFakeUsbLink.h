#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include "zemFakeUsb.h"
#include "zemSimUnit.h"
#include "zemTestPaths.h"

// The fake libusb in place of the real one, with one simulated unit as its
// only device. Attach before the program starts; the program binds the
// library named by ZEM_LIBUSB when it first looks for USB units.
class zemFakeUsbLink
{
public:
    ~zemFakeUsbLink() { Detach(); }

    bool Attach(zemSimUnit& sim)
    {
        setenv("ZEM_LIBUSB", zemTestFakeUsbLibrary(), 1);
        m_library = dlopen(zemTestFakeUsbLibrary(), RTLD_NOW | RTLD_LOCAL);
        if (!m_library)
            return false;
        m_reset = reinterpret_cast<void (*)()>(dlsym(m_library, "zemFakeUsb_Reset"));
        auto state = reinterpret_cast<zemFakeUsbStateFn>(dlsym(m_library, "zemFakeUsb_State"));
        if (!m_reset || !state)
            return false;
        m_reset();
        zemFakeUsbDevice device;
        device.unit = &sim;
        state()->devices.push_back(device);
        return true;
    }
    void Detach()
    {
        if (m_reset)
            m_reset();
        m_reset = nullptr;
        if (m_library)
            dlclose(m_library);
        m_library = nullptr;
        unsetenv("ZEM_LIBUSB");
    }

private:
    void* m_library = nullptr;
    void (*m_reset)() = nullptr;
};
