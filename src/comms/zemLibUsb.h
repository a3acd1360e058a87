#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include <wx/string.h>

// The parts of the libusb 0.1 interface this program uses, declared here so the
// library is bound at run time and never needed to build.
extern "C"
{
    struct usb_device_descriptor
    {
        uint8_t bLength;
        uint8_t bDescriptorType;
        uint16_t bcdUSB;
        uint8_t bDeviceClass;
        uint8_t bDeviceSubClass;
        uint8_t bDeviceProtocol;
        uint8_t bMaxPacketSize0;
        uint16_t idVendor;
        uint16_t idProduct;
        uint16_t bcdDevice;
        uint8_t iManufacturer;
        uint8_t iProduct;
        uint8_t iSerialNumber;
        uint8_t bNumConfigurations;
    };

    struct usb_bus;
    struct usb_config_descriptor;
    struct usb_dev_handle;

    const size_t zemLibUsbPathMax = PATH_MAX + 1;

    struct usb_device
    {
        usb_device* next;
        usb_device* prev;
        char filename[zemLibUsbPathMax];
        usb_bus* bus;
        usb_device_descriptor descriptor;
        usb_config_descriptor* config;
        void* dev;
        uint8_t devnum;
        unsigned char num_children;
        usb_device** children;
    };

    struct usb_bus
    {
        usb_bus* next;
        usb_bus* prev;
        char dirname[zemLibUsbPathMax];
        usb_device* devices;
        uint32_t location;
        usb_device* root_dev;
    };
}

static_assert(sizeof(usb_device_descriptor) == 18, "libusb 0.1 device descriptor");
static_assert(PATH_MAX == 4096, "libusb 0.1 records are laid out for PATH_MAX 4096");
static_assert(offsetof(usb_device, bus) == 4120 && offsetof(usb_device, descriptor) == 4128 &&
                  offsetof(usb_device, devnum) == 4168,
              "libusb 0.1 device record");
static_assert(offsetof(usb_bus, devices) == 4120 && offsetof(usb_bus, location) == 4128, "libusb 0.1 bus record");

// The process-wide table of libusb entry points, in the order they are looked
// up. libusb 0.1 is not thread-safe: every call into it, and every walk of its
// bus and device records, happens under Mutex().
struct zemLibUsb
{
    usb_dev_handle* (*usb_open)(struct usb_device*);
    int (*usb_close)(usb_dev_handle*);
    int (*usb_get_string)(usb_dev_handle*, int, int, char*, size_t);
    int (*usb_get_string_simple)(usb_dev_handle*, int, char*, size_t);
    int (*usb_get_descriptor_by_endpoint)(usb_dev_handle*, int, unsigned char, unsigned char, void*, int);
    int (*usb_get_descriptor)(usb_dev_handle*, unsigned char, unsigned char, void*, int);
    int (*usb_bulk_write)(usb_dev_handle*, int, const char*, int, int);
    int (*usb_bulk_read)(usb_dev_handle*, int, char*, int, int);
    int (*usb_interrupt_write)(usb_dev_handle*, int, const char*, int, int);
    int (*usb_interrupt_read)(usb_dev_handle*, int, char*, int, int);
    int (*usb_control_msg)(usb_dev_handle*, int, int, int, int, char*, int, int);
    int (*usb_set_configuration)(usb_dev_handle*, int);
    int (*usb_claim_interface)(usb_dev_handle*, int);
    int (*usb_release_interface)(usb_dev_handle*, int);
    int (*usb_set_altinterface)(usb_dev_handle*, int);
    int (*usb_resetep)(usb_dev_handle*, unsigned int);
    int (*usb_clear_halt)(usb_dev_handle*, unsigned int);
    int (*usb_reset)(usb_dev_handle*);
    char* (*usb_strerror)();
    void (*usb_init)();
    void (*usb_set_debug)(int);
    int (*usb_find_busses)();
    int (*usb_find_devices)();
    struct usb_device* (*usb_device)(usb_dev_handle*);
    struct usb_bus* (*usb_get_busses)();

    // The bound table, or null while the library is not loaded. Call and keep
    // the result only while holding Mutex().
    static const zemLibUsb* Get();
    // The table while the library stays loaded: bound, or kept after Unload
    // for the handles still open, so they can be closed.
    static const zemLibUsb* Table();
    static void HandleOpened();
    static void HandleClosed();
    static std::recursive_mutex& Mutex();
    // Binds every entry point or none. True when bound (already or now). A
    // library kept for open handles is bound again as it is.
    static bool Load();
    static void Unload();
    // Counts bindings, so a handle from an earlier binding is never used.
    static unsigned Generation();
    // The file to load: $ZEM_LIBUSB, else the setting "communications/libusb",
    // else "libusb-0.1.so.4".
    static wxString LibraryName();
    // The library's text for its last failure.
    static wxString ErrorText(const zemLibUsb* usb);
};
