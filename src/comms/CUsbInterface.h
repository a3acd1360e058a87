#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "comms/zemUsb.h"

class wxEventLoopSource;

// Where arrivals and removals of USB devices come from: a file descriptor that
// becomes readable, and a non-blocking read of one event.
class zemUsbDeviceEvents
{
public:
    enum Event
    {
        None,
        Arrival,
        Removal,
    };
    virtual ~zemUsbDeviceEvents() {}
    virtual int GetFd() = 0;
    // Called when the descriptor is readable; None when nothing (more) is there.
    virtual Event ReadEvent() = 0;
};

// The udev monitor of USB device nodes; null when udev cannot be reached.
std::unique_ptr<zemUsbDeviceEvents> zemCreateUdevDeviceEvents();

// The USB bus service over libusb 0.1, bound at run time. Arrivals and
// removals are read on the GUI thread from a watch on the event source's
// descriptor. On Linux there is no remove-pending or query-remove.
class CUsbInterface : public zemUsb
{
public:
    // Null when libusb (or one of its entry points) is missing; the host then
    // runs without USB.
    static zemUsb* Create();
    // The same with a given event source (owned; null for none).
    static zemUsb* Create(std::unique_ptr<zemUsbDeviceEvents> events);

    void Release() override;
    void AddListener(zemUsbListener* listener) override;
    void RemoveListener(zemUsbListener* listener) override;
    std::vector<zemComms*> FindDevices(uint16_t vendorId, uint16_t productId) override;

    // Tells the listeners, in list order; the list may change meanwhile.
    void DeviceEvent(zemUsbDeviceEvents::Event event);
    // Reads and passes on every event that is waiting.
    void PollEvents();
    bool IsWatching() const { return m_watch != nullptr; }

private:
    class Watch;
    CUsbInterface() = default;
    ~CUsbInterface() override;

    std::vector<zemUsbListener*> m_listeners;
    std::unique_ptr<zemUsbDeviceEvents> m_events;
    std::unique_ptr<Watch> m_handler;
    wxEventLoopSource* m_watch = nullptr;
};
