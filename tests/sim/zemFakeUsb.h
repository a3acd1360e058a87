#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class zemSimUnit;

// The state of the fake libusb 0.1 library (libzemFakeUsb.so). Tests reach it
// through the one exported function zemFakeUsb_State, found with dlsym on the
// loaded library. Lock `mutex` when changing it while a channel may run.
struct zemFakeUsbDevice
{
    std::string bus = "001";
    uint32_t location = 1;
    uint8_t devnum = 1;
    uint16_t vendor = 0xB510;
    uint16_t product = 0xA512;
    std::string manufacturer = "QUELMA";
    std::string productName = "VELTRANOX T36";
    std::string serial = "SN0001";
    // A value of 0 or less makes usb_get_string_simple return it for that
    // string: [0] manufacturer, [1] product, [2] serial number.
    int stringResult[3] = {1, 1, 1};
    bool plugged = true;        // seen by the next usb_find_devices
    zemSimUnit* unit = nullptr; // plays the unit; not owned
};

// One call into the library, as it was made.
struct zemFakeUsbCall
{
    std::string name;
    int args[4] = {0, 0, 0, 0}; // control: type, request, value, index; bulk: endpoint; others: the int argument
    int size = 0;
    int timeout = 0;
    std::vector<uint8_t> data; // bytes sent (control out, bulk write)
};

struct zemFakeUsbState
{
    std::recursive_mutex mutex;
    std::vector<zemFakeUsbDevice> devices;
    std::vector<zemFakeUsbCall> calls;
    // The next call of that name fails with that (negative) result.
    std::map<std::string, int> failNext;
    std::string errorText;          // what usb_strerror answers
    int bulkLimit = 0;              // most bytes one bulk call moves; 0: all asked for
    std::function<void()> bulkHook; // runs inside every bulk transfer
    int debugLevel = -1;
    int initCalls = 0;

    int CallCount(const std::string& name)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        int n = 0;
        for (const zemFakeUsbCall& c : calls)
            n += c.name == name;
        return n;
    }
    std::vector<zemFakeUsbCall> Calls(const std::string& name)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        std::vector<zemFakeUsbCall> out;
        for (const zemFakeUsbCall& c : calls)
            if (c.name == name)
                out.push_back(c);
        return out;
    }
};

extern "C" typedef zemFakeUsbState* (*zemFakeUsbStateFn)();
