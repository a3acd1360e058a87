// A stand-in for libusb 0.1: a bus of simulated units, each played by a
// zemSimUnit. Frames arrive as vendor control transfers, memory data over the
// bulk endpoints 3 and 0x84, as a real unit sees them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "comms/zemLibUsb.h"
#include "zemFakeUsb.h"
#include "zemSimSetup.h"
#include "zemSimUnit.h"

// Plays the USB side of a host program's traffic against simulated units held in one shared state.
// A scan (usb_find_busses, then usb_find_devices) turns the state's devices into linked records,
// and usb_open turns a record into a handle holding the device's index. An outgoing control
// transfer hands a frame to the unit and keeps the answer in the handle, and an incoming one
// collects it. Memory contents follow over bulk transfers, which depend on the control frame sent
// before them. Tests steer all this through the state: queued failures, a bulk size limit, a hook
// and unplugging.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

struct usb_dev_handle
{
    size_t device; // index into the state's devices
    // Answer to the last outgoing control frame, waiting for an incoming control transfer, which
    // empties it.
    std::vector<uint8_t> reply;
    // Set when the unit stalls on a frame; incoming control transfers then time out until another
    // frame is handled.
    bool stalled = false;
    // Contents of the last successful memory read, padded to whole 128-byte blocks; bulkInPos
    // marks how much the host has fetched.
    std::vector<uint8_t> bulkIn;
    size_t bulkInPos = 0;
    // The 14-byte head of an accepted memory write: address at byte 2, offset at 6, length at 10.
    // It is kept because the data arrive in later calls.
    std::vector<uint8_t> mwHead;
    // Padded byte count the pending write needs in bulkOut. While it is 0 no write is pending and
    // bulk data are refused.
    uint32_t bulkOutExpected = 0;
    std::vector<uint8_t> bulkOut;
};

namespace
{
// Built on first use, so it exists whichever static initialiser asks for it first.
zemFakeUsbState& State()
{
    static zemFakeUsbState state;
    return state;
}

// Records of the current scan: buses by name, devices by index.
std::vector<usb_bus*> s_buses;
// The key is the index into the state's devices, the same number a handle stores, so records and
// handles can be matched without pointers.
std::map<size_t, usb_device*> s_records;
// Text of the latest failure; successful calls leave it as it is.
std::string s_error;

// The mutex has to be recursive: the bulk hook runs while the transfer holds it, and may call back
// into these functions on the same thread.
typedef std::lock_guard<std::recursive_mutex> Lock;

// Rounds up to a multiple of 128: 0 stays 0, 1 and 128 give 128, 129 gives 256.
uint32_t Padded(uint32_t n)
{
    return (n + 127) / 128 * 128;
}

// Returns `rc` unchanged so that a caller can set the error text and leave in one statement.
int Fail(int rc, const char* text)
{
    s_error = text;
    return rc;
}

// Records the call; a queued failure of that name answers instead.
bool Injected(const zemFakeUsbCall& call, int& rc)
{
    zemFakeUsbState& s = State();
    // Recorded before the failure lookup, so calls that are made to fail show up in the log too.
    s.calls.push_back(call);
    auto it = s.failNext.find(call.name);
    if (it == s.failNext.end())
        return false;
    rc = it->second;
    // A queued failure is used up by one call; the next call of that name goes through normally.
    s.failNext.erase(it);
    s_error = s.errorText.empty() ? call.name + " failed" : s.errorText;
    return true;
}

zemFakeUsbDevice* DeviceOf(usb_dev_handle* h)
{
    // A handle can outlive its device: a reset empties the list, which the index check catches,
    // and unplugging only clears a flag.
    zemFakeUsbState& s = State();
    if (!h || h->device >= s.devices.size() || !s.devices[h->device].plugged)
        return nullptr;
    return &s.devices[h->device];
}

// The start of a transfer: the call recorded (or a queued failure taken), the
// bulk hook run for the bulk endpoints, and the plugged device with a unit
// found. Null, with `rc` the answer, where the call ends there.
zemFakeUsbDevice* Transfer(const zemFakeUsbCall& call, usb_dev_handle* h, bool bulk, int& rc)
{
    zemFakeUsbState& s = State();
    if (Injected(call, rc))
        return nullptr;
    // Runs before the device lookup, so a hook that unplugs the device makes this very transfer
    // fail with -ENODEV. An injected failure skips the hook.
    if (bulk && s.bulkHook)
        s.bulkHook();
    zemFakeUsbDevice* d = DeviceOf(h);
    if (!d || !d->unit)
    {
        rc = Fail(-ENODEV, "No such device");
        return nullptr;
    }
    return d;
}

void FreeRecords()
{
    // Invalidates every bus and device pointer given out by earlier scans. The caller must hold
    // the lock.
    for (auto& r : s_records)
        delete r.second;
    s_records.clear();
    for (usb_bus* b : s_buses)
        delete b;
    s_buses.clear();
}

int SimpleCall(const char* name, usb_dev_handle* h, int arg)
{
    Lock lock(State().mutex);
    zemFakeUsbCall call;
    call.name = name;
    call.args[0] = arg;
    int rc = 0;
    if (Injected(call, rc))
        return rc;
    // Beyond the log entry, the only condition is a plugged device; nothing is passed on to the
    // unit.
    if (!DeviceOf(h))
        return Fail(-ENODEV, "No such device");
    return 0;
}
} // namespace

FAKE_EXPORT zemFakeUsbState* zemFakeUsb_State()
{
    return &State();
}

// Forgets every device, call and fault (open handles become stale).
FAKE_EXPORT void zemFakeUsb_Reset()
{
    zemFakeUsbState& s = State();
    Lock lock(s.mutex);
    // Records must go together with the devices: a record left behind would index past the emptied
    // list at the next scan.
    FreeRecords();
    s.devices.clear();
    s.calls.clear();
    s.failNext.clear();
    s.errorText.clear();
    s.bulkLimit = 0;
    s.bulkHook = nullptr;
    s.debugLevel = -1;
    s.initCalls = 0;
}

// A program started by hand with ZEM_FAKE_USB_UNIT set finds one simulated
// unit with an empty setup on the bus, as tests attach theirs.
static void PlugOwnUnit(zemFakeUsbState& s)
{
    // Static because the device entry keeps only a raw pointer to the unit, which must outlive
    // this call.
    static std::unique_ptr<zemSimUnit> unit;
    static std::unique_ptr<zemSimSetup> setup;
    const char* wanted = std::getenv("ZEM_FAKE_USB_UNIT");
    // Does nothing if the variable is unset or empty, if a test has already attached devices, or
    // if the unit was made before; so it is not plugged in again after a reset.
    if (!wanted || !*wanted || unit || !s.devices.empty())
        return;
    unit.reset(new zemSimUnit);
    unit->SetBusyPolls(2);
    setup.reset(new zemSimSetup(*unit));
    setup->StoreImage(zemSimSetup::EmptyImage());
    zemFakeUsbDevice device;
    device.unit = unit.get();
    s.devices.push_back(device);
}

FAKE_EXPORT void usb_init()
{
    Lock lock(State().mutex);
    ++State().initCalls;
    PlugOwnUnit(State());
}

FAKE_EXPORT void usb_set_debug(int level)
{
    Lock lock(State().mutex);
    State().debugLevel = level;
}

FAKE_EXPORT char* usb_strerror()
{
    // The pointer refers to the shared string, so a caller should copy the text before another
    // call fails.
    return const_cast<char*>(s_error.c_str());
}

FAKE_EXPORT int usb_find_busses()
{
    zemFakeUsbState& s = State();
    Lock lock(s.mutex);
    // Counts only buses new to this scan: devices on "001", "001" and "002" give 2 the first time
    // and 0 the next. Known buses stay listed even when their devices are unplugged.
    int added = 0;
    for (const zemFakeUsbDevice& d : s.devices)
    {
        auto same = [&](usb_bus* b) { return d.bus == b->dirname; };
        if (std::find_if(s_buses.begin(), s_buses.end(), same) != s_buses.end())
            continue;
        usb_bus* b = new usb_bus{};
        std::snprintf(b->dirname, sizeof(b->dirname), "%s", d.bus.c_str());
        b->location = d.location;
        if (!s_buses.empty())
        {
            s_buses.back()->next = b;
            b->prev = s_buses.back();
        }
        s_buses.push_back(b);
        ++added;
    }
    return added;
}

// Like libusb: records of devices that went are freed, new ones made.
FAKE_EXPORT int usb_find_devices()
{
    zemFakeUsbState& s = State();
    Lock lock(s.mutex);
    // Removals and additions both count: one device unplugged and another plugged in since the
    // last scan give 2.
    int changes = 0;
    for (size_t i = 0; i < s.devices.size(); ++i)
    {
        auto it = s_records.find(i);
        if (!s.devices[i].plugged && it != s_records.end())
        {
            std::memset(it->second, 0xDD, sizeof(usb_device));
            delete it->second;
            s_records.erase(it);
            ++changes;
        }
        else if (s.devices[i].plugged && it == s_records.end())
        {
            const zemFakeUsbDevice& d = s.devices[i];
            usb_device* r = new usb_device{};
            std::snprintf(r->filename, sizeof(r->filename), "%03u", unsigned(d.devnum));
            r->descriptor.bLength = 18;
            r->descriptor.bDescriptorType = 1;
            r->descriptor.idVendor = d.vendor;
            r->descriptor.idProduct = d.product;
            // In a USB descriptor, string index 0 means there is no string. The others, 1 to 3,
            // are the indexes usb_get_string_simple accepts.
            r->descriptor.iManufacturer = d.manufacturer.empty() ? 0 : 1;
            r->descriptor.iProduct = d.productName.empty() ? 0 : 2;
            r->descriptor.iSerialNumber = d.serial.empty() ? 0 : 3;
            r->descriptor.bNumConfigurations = 1;
            r->devnum = d.devnum;
            s_records[i] = r;
            ++changes;
        }
    }
    // All links are rebuilt on each scan, since neighbours may still point to records just freed.
    // A device whose bus is not listed yet stays unlinked, so usb_find_busses has to run first.
    for (usb_bus* b : s_buses)
    {
        b->devices = nullptr;
        usb_device* last = nullptr;
        for (auto& rec : s_records)
        {
            if (s.devices[rec.first].bus != b->dirname)
                continue;
            usb_device* r = rec.second;
            r->bus = b;
            r->prev = last;
            r->next = nullptr;
            if (last)
                last->next = r;
            else
                b->devices = r;
            last = r;
        }
    }
    return changes;
}

FAKE_EXPORT usb_bus* usb_get_busses()
{
    Lock lock(State().mutex);
    return s_buses.empty() ? nullptr : s_buses.front();
}

FAKE_EXPORT usb_dev_handle* usb_open(usb_device* dev)
{
    zemFakeUsbState& s = State();
    Lock lock(s.mutex);
    zemFakeUsbCall call;
    call.name = "usb_open";
    int rc = 0;
    if (Injected(call, rc))
        return nullptr;
    // `dev` is only compared, not dereferenced, so a pointer left from an older scan is refused
    // instead of read. A device unplugged since the scan is refused as well.
    for (auto& rec : s_records)
        if (rec.second == dev && s.devices[rec.first].plugged)
        {
            usb_dev_handle* h = new usb_dev_handle;
            h->device = rec.first;
            return h;
        }
    Fail(-ENODEV, "No such device");
    return nullptr;
}

FAKE_EXPORT int usb_close(usb_dev_handle* h)
{
    Lock lock(State().mutex);
    zemFakeUsbCall call;
    call.name = "usb_close";
    int rc = 0;
    const bool failed = Injected(call, rc);
    // The handle is freed even when a failure is injected, so the caller must not use or close it
    // again.
    delete h;
    return failed ? rc : 0;
}

FAKE_EXPORT struct usb_device* usb_device(usb_dev_handle* h)
{
    Lock lock(State().mutex);
    // Looks only at the records, so an unplugged device is still found until the next
    // usb_find_devices.
    auto it = h ? s_records.find(h->device) : s_records.end();
    return it == s_records.end() ? nullptr : it->second;
}

FAKE_EXPORT int usb_get_string_simple(usb_dev_handle* h, int index, char* buf, size_t length)
{
    Lock lock(State().mutex);
    zemFakeUsbDevice* d = DeviceOf(h);
    if (!d || index < 1 || index > 3 || !length)
        return Fail(-EINVAL, "Invalid argument");
    // A result of 0 or below is returned as it stands, leaving the buffer untouched; a positive
    // one selects the device's own text.
    if (d->stringResult[index - 1] <= 0)
        return d->stringResult[index - 1];
    const std::string& text = index == 1 ? d->manufacturer : index == 2 ? d->productName : d->serial;
    // Leaves room for the terminator: a 7-character text with a length of 5 is cut to 4
    // characters, and 4 is returned.
    const size_t n = std::min(text.size(), length - 1);
    std::memcpy(buf, text.data(), n);
    buf[n] = 0;
    return int(n);
}

FAKE_EXPORT int usb_get_string(usb_dev_handle*, int, int, char*, size_t)
{
    // Like the four stubs below, this fails without a log entry or a look at the handle.
    return Fail(-ENOSYS, "Function not implemented");
}

FAKE_EXPORT int usb_get_descriptor_by_endpoint(usb_dev_handle*, int, unsigned char, unsigned char, void*, int)
{
    return Fail(-ENOSYS, "Function not implemented");
}

FAKE_EXPORT int usb_get_descriptor(usb_dev_handle*, unsigned char, unsigned char, void*, int)
{
    return Fail(-ENOSYS, "Function not implemented");
}

FAKE_EXPORT int usb_interrupt_write(usb_dev_handle*, int, const char*, int, int)
{
    return Fail(-ENOSYS, "Function not implemented");
}

FAKE_EXPORT int usb_interrupt_read(usb_dev_handle*, int, char*, int, int)
{
    return Fail(-ENOSYS, "Function not implemented");
}

FAKE_EXPORT int usb_set_configuration(usb_dev_handle* h, int configuration)
{
    return SimpleCall("usb_set_configuration", h, configuration);
}

FAKE_EXPORT int usb_claim_interface(usb_dev_handle* h, int interface)
{
    return SimpleCall("usb_claim_interface", h, interface);
}

FAKE_EXPORT int usb_release_interface(usb_dev_handle* h, int interface)
{
    return SimpleCall("usb_release_interface", h, interface);
}

FAKE_EXPORT int usb_set_altinterface(usb_dev_handle* h, int alternate)
{
    return SimpleCall("usb_set_altinterface", h, alternate);
}

FAKE_EXPORT int usb_resetep(usb_dev_handle* h, unsigned int ep)
{
    return SimpleCall("usb_resetep", h, int(ep));
}

FAKE_EXPORT int usb_clear_halt(usb_dev_handle* h, unsigned int ep)
{
    return SimpleCall("usb_clear_halt", h, int(ep));
}

FAKE_EXPORT int usb_reset(usb_dev_handle* h)
{
    return SimpleCall("usb_reset", h, 0);
}

FAKE_EXPORT int usb_control_msg(usb_dev_handle* h, int type, int request, int value, int index, char* bytes, int size,
                                int timeout)
{
    zemFakeUsbState& s = State();
    Lock lock(s.mutex);
    zemFakeUsbCall call;
    call.name = "usb_control_msg";
    call.args[0] = type;
    call.args[1] = request;
    call.args[2] = value;
    call.args[3] = index;
    call.size = size;
    call.timeout = timeout;
    // Only outgoing data are logged; for an incoming transfer `bytes` is a buffer still to be
    // filled.
    if (type == 0x40 && bytes && size > 0)
        call.data.assign(bytes, bytes + size);
    int rc = 0;
    zemFakeUsbDevice* d = Transfer(call, h, false, rc);
    if (!d)
        return rc;
    if (request != 12 || value != 0 || index != 0xB510 || size < 0 || (size && !bytes))
        return Fail(-EPIPE, "Broken pipe");
    if (type == 0x40)
    {
        std::vector<uint8_t> frame(bytes, bytes + size);
        const bool memWrite = size >= 14 && bytes[0] == 'M' && bytes[1] == 'W';
        // A new frame abandons any write whose bulk data have not fully arrived.
        h->mwHead.clear();
        h->bulkOutExpected = 0;
        if (memWrite)
        {
            // The data come after the reply: answer the head over the bytes the
            // block holds now, and store the real ones when they arrive.
            const uint32_t address = zemSimUnit::Get32(frame.data() + 2);
            const uint32_t offset = zemSimUnit::Get32(frame.data() + 6);
            // The cap of 1 MiB keeps a huge length in the frame from causing a huge allocation.
            const uint32_t length = std::min<uint32_t>(zemSimUnit::Get32(frame.data() + 10), 1u << 20);
            std::vector<uint8_t> now = d->unit->BlockData(address);
            std::vector<uint8_t> data(length, 0);
            // Added in 64 bits because a 32-bit sum could wrap: offset 0xFFFFFFF0 plus 0x20 would
            // become 0x10 and pass. A range that does not fit leaves the data zero, and the unit
            // judges the frame.
            if (uint64_t(offset) + length <= now.size())
                std::copy(now.begin() + offset, now.begin() + offset + length, data.begin());
            frame.resize(14);
            frame.insert(frame.end(), data.begin(), data.end());
        }
        zemSimUnit::Reply reply = d->unit->Handle(frame);
        // A stall lets this transfer succeed and shows up only when the host asks for the reply,
        // while a close fails at once.
        h->stalled = reply.action == zemSimUnit::Reply::Stall;
        if (reply.action == zemSimUnit::Reply::Close)
            return Fail(-EPIPE, "Broken pipe");
        const size_t head = std::min<size_t>(reply.bytes.size(), 3);
        const bool memRead = size >= 14 && bytes[0] == 'M' && bytes[1] == 'R';
        // Splits a successful read: of a 203-byte reply, 3 bytes go back by control transfer and
        // 200 are padded to 256 for the bulk endpoint. A reply of 3 bytes or fewer goes back whole
        // by control transfer.
        if (memRead && reply.bytes.size() > 3)
        {
            h->bulkIn.assign(reply.bytes.begin() + 3, reply.bytes.end());
            h->bulkIn.resize(Padded(uint32_t(h->bulkIn.size())), 0);
            h->bulkInPos = 0;
            reply.bytes.resize(head);
        }
        // A zero third byte means the unit accepted the write. Otherwise the expected count stays
        // 0 and bulk data that follow are refused.
        if (memWrite && reply.bytes.size() >= 3 && reply.bytes[2] == 0)
        {
            h->mwHead.assign(bytes, bytes + 14);
            // The host must send the padding too: a length of 200 needs 256 bytes before anything
            // is stored.
            h->bulkOutExpected = Padded(zemSimUnit::Get32(h->mwHead.data() + 10));
            h->bulkOut.clear();
        }
        h->reply = reply.bytes;
        return size;
    }
    if (type == 0xC0)
    {
        if (h->stalled)
            return Fail(-ETIMEDOUT, "Connection timed out");
        const int n = std::min<int>(size, int(h->reply.size()));
        if (n)
            std::memcpy(bytes, h->reply.data(), size_t(n));
        // The reply can be fetched once. Whatever exceeds `size` is lost, and another fetch
        // without a new frame returns 0.
        h->reply.clear();
        return n;
    }
    return Fail(-EPIPE, "Broken pipe");
}

FAKE_EXPORT int usb_bulk_write(usb_dev_handle* h, int ep, const char* bytes, int size, int timeout)
{
    zemFakeUsbState& s = State();
    Lock lock(s.mutex);
    zemFakeUsbCall call;
    call.name = "usb_bulk_write";
    call.args[0] = ep;
    call.size = size;
    call.timeout = timeout;
    if (bytes && size > 0)
        call.data.assign(bytes, bytes + size);
    int rc = 0;
    zemFakeUsbDevice* d = Transfer(call, h, true, rc);
    if (!d)
        return rc;
    // Data beyond the padded length are refused as a whole, not cut to fit.
    if (ep != 3 || size < 0 || h->bulkOut.size() + size_t(size) > h->bulkOutExpected)
        return Fail(-EPIPE, "Broken pipe");
    // With a limit of 64, a write of 256 takes 64 bytes and returns 64, so the caller has to send
    // the rest itself.
    const int n = s.bulkLimit > 0 ? std::min(size, s.bulkLimit) : size;
    s.calls.back().size = n;
    h->bulkOut.insert(h->bulkOut.end(), bytes, bytes + n);
    // Memory changes only once the last padded byte is in; a transfer broken off earlier stores
    // nothing.
    if (h->bulkOut.size() == h->bulkOutExpected)
    {
        const uint32_t address = zemSimUnit::Get32(h->mwHead.data() + 2);
        const uint32_t offset = zemSimUnit::Get32(h->mwHead.data() + 6);
        const uint32_t length = zemSimUnit::Get32(h->mwHead.data() + 10);
        // Drops the padding, so only the length named in the head reaches the unit.
        h->bulkOut.resize(length);
        d->unit->SetBlockData(address, offset, h->bulkOut);
        h->bulkOutExpected = 0;
        h->bulkOut.clear();
    }
    return n;
}

FAKE_EXPORT int usb_bulk_read(usb_dev_handle* h, int ep, char* bytes, int size, int timeout)
{
    zemFakeUsbState& s = State();
    Lock lock(s.mutex);
    zemFakeUsbCall call;
    call.name = "usb_bulk_read";
    call.args[0] = ep;
    call.size = size;
    call.timeout = timeout;
    int rc = 0;
    zemFakeUsbDevice* d = Transfer(call, h, true, rc);
    if (!d)
        return rc;
    const size_t left = h->bulkIn.size() - h->bulkInPos;
    // Having nothing left to send looks like a timeout to the host, as does a wrong endpoint.
    if (ep != 0x84 || size < 0 || !left)
        return Fail(-ETIMEDOUT, "Connection timed out");
    // Short reads continue where the last one ended: 256 bytes read in steps of 100 give 100, 100
    // and 56, then a timeout.
    size_t n = std::min(left, size_t(size));
    if (s.bulkLimit > 0)
        n = std::min(n, size_t(s.bulkLimit));
    std::memcpy(bytes, h->bulkIn.data() + h->bulkInPos, n);
    h->bulkInPos += n;
    return int(n);
}
