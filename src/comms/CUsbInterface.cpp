/*
 * Announces arrivals and removals of USB devices and finds the connected ones through libusb.
 * Events run from a udev monitor's descriptor through an event loop watch to PollEvents, which
 * drains them, and on to DeviceEvent, which calls the listeners. The listener list has no lock and
 * belongs to the thread of that loop, while the libusb calls here are made under the library's
 * shared mutex. Create loads the library and Release unloads it, so each service must end through
 * Release.
 */
#include "comms/CUsbInterface.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <libudev.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include "comms/CWin32UsbDevice.h"
#include "comms/zemLibUsb.h"

namespace
{
zemUsb* s_service = nullptr;

class UdevDeviceEvents : public zemUsbDeviceEvents
{
public:
    UdevDeviceEvents(udev* context, udev_monitor* monitor) : m_udev(context), m_monitor(monitor) {}
    ~UdevDeviceEvents() override
    {
        udev_monitor_unref(m_monitor);
        udev_unref(m_udev);
    }
    int GetFd() override { return udev_monitor_get_fd(m_monitor); }
    Event ReadEvent() override
    {
        // Actions other than add and remove are read and dropped, so None means that the monitor
        // has nothing left.
        while (udev_device* device = udev_monitor_receive_device(m_monitor))
        {
            const char* action = udev_device_get_action(device);
            Event event = None;
            if (action && std::strcmp(action, "add") == 0)
                event = Arrival;
            else if (action && std::strcmp(action, "remove") == 0)
                event = Removal;
            // The action string belongs to the device, so it is compared before the reference is
            // given up.
            udev_device_unref(device);
            if (event != None)
                return event;
        }
        return None;
    }

private:
    udev* m_udev;
    udev_monitor* m_monitor;
};
} // namespace

void zemSetUsbService(zemUsb* service)
{
    s_service = service;
}

zemUsb* zemGetUsbService()
{
    return s_service;
}

std::unique_ptr<zemUsbDeviceEvents> zemCreateUdevDeviceEvents()
{
    udev* context = udev_new();
    if (!context)
        return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(monitor) < 0)
    {
        if (monitor)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    const int fd = udev_monitor_get_fd(monitor);
    // PollEvents reads until nothing is left; on a blocking descriptor that last read would stall
    // the GUI thread.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<zemUsbDeviceEvents>(new UdevDeviceEvents(context, monitor));
}

class CUsbInterface::Watch : public wxEventLoopSourceHandler
{
public:
    explicit Watch(CUsbInterface& service) : m_service(service) {}
    void OnReadWaiting() override { m_service.PollEvents(); }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override { m_service.PollEvents(); }

private:
    CUsbInterface& m_service;
};

zemUsb* CUsbInterface::Create()
{
    return Create(zemCreateUdevDeviceEvents());
}

zemUsb* CUsbInterface::Create(std::unique_ptr<zemUsbDeviceEvents> events)
{
    if (!zemLibUsb::Load())
        return nullptr;
    CUsbInterface* service = new CUsbInterface;
    {
        std::lock_guard<std::recursive_mutex> lock(zemLibUsb::Mutex());
        const zemLibUsb* usb = zemLibUsb::Get();
        usb->usb_set_debug(1);
        usb->usb_init();
    }
    service->m_events = std::move(events);
    // Without an event loop or a monitor the service works, only unannounced.
    if (service->m_events && wxTheApp)
    {
        service->m_handler.reset(new Watch(*service));
        // The loop source keeps a bare pointer to the handler, so the handler has to outlive the
        // watch. If no source can be added, the watch stays null and IsWatching is false.
        service->m_watch = wxEventLoopBase::AddSourceForFD(service->m_events->GetFd(), service->m_handler.get(),
                                                           wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
    }
    return service;
}

CUsbInterface::~CUsbInterface()
{
    delete m_watch;
}

void CUsbInterface::Release()
{
    // Another service may have been installed meanwhile; that one stays.
    if (s_service == this)
        s_service = nullptr;
    // The watch goes before the events, because the descriptor it listens on closes with the udev
    // monitor.
    delete m_watch;
    m_watch = nullptr;
    m_events.reset();
    zemLibUsb::Unload();
    delete this;
}

void CUsbInterface::AddListener(zemUsbListener* listener)
{
    // Null and repeated listeners are ignored, so an event reaches a listener once and a single
    // removal is enough.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CUsbInterface::RemoveListener(zemUsbListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

void CUsbInterface::DeviceEvent(zemUsbDeviceEvents::Event event)
{
    // A callback may change the list: those it removes are not called any
    // more, those it adds hear the next event.
    const std::vector<zemUsbListener*> listeners = m_listeners;
    for (zemUsbListener* listener : listeners)
    {
        // Looked up in the live list before each call: a listener removed by an earlier callback
        // may be gone, and its pointer is only compared, not followed.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            continue;
        if (event == zemUsbDeviceEvents::Arrival)
            listener->OnDeviceArrival();
        else if (event == zemUsbDeviceEvents::Removal)
            listener->OnDeviceRemoved();
    }
}

void CUsbInterface::PollEvents()
{
    if (!m_events)
        return;
    for (;;)
    {
        const zemUsbDeviceEvents::Event event = m_events->ReadEvent();
        if (event == zemUsbDeviceEvents::None)
            return;
        DeviceEvent(event);
    }
}

std::vector<zemComms*> CUsbInterface::FindDevices(uint16_t vendorId, uint16_t productId)
{
    std::vector<zemComms*> found;
    // Held to the end of the walk, because the records belong to libusb and another thread's
    // rescan could free them.
    std::lock_guard<std::recursive_mutex> lock(zemLibUsb::Mutex());
    const zemLibUsb* usb = zemLibUsb::Get();
    if (!usb)
        return found;
    // Busses come first: the search for devices runs over the busses already known.
    usb->usb_find_busses();
    usb->usb_find_devices();
    for (usb_bus* bus = usb->usb_get_busses(); bus; bus = bus->next)
        for (usb_device* device = bus->devices; device; device = device->next)
        {
            // A zero id matches any device. The objects found are not kept here, so the caller
            // owns them.
            if ((productId == 0 || productId == device->descriptor.idProduct) &&
                (vendorId == 0 || vendorId == device->descriptor.idVendor))
                found.push_back(new CWin32UsbDevice(device));
        }
    return found;
}
