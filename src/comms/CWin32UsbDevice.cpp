/*
 * Drives one USB unit through libusb 0.1: control messages carry requests and replies, and bulk
 * transfers carry memory data in whole blocks. The device is remembered by its bus and file names,
 * not by libusb's record, so Open looks the record up anew and ties the handle to the current
 * library generation. The command layer comes in through SendRequest, ReadReply, MemWriteChunk and
 * MemReadData, which end in CtlMsg or Bulk. A transfer that libusb fails sets m_failed, which
 * blocks further ones until Open clears it, except control messages during a release.
 */
#include "comms/CWin32UsbDevice.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/threads/zemClock.h"
#include "common/zemCommon.h"
#include "comms/zemChannelGate.h"
#include "comms/zemLibUsb.h"

namespace
{
typedef std::lock_guard<std::recursive_mutex> UsbLock;

// The system texts of the invalid-handle and invalid-parameter errors.
wxString InvalidHandleText()
{
    return zemTranslate("The handle is invalid.");
}

wxString InvalidParameterText()
{
    return zemTranslate("The parameter is incorrect.");
}

// Rounds up to whole blocks: 0 stays 0, 1 becomes kBlock, and kBlock stays as it is. The length
// must leave room for kBlock - 1 more in 32 bits.
uint32_t Padded(uint32_t length)
{
    return (length + CWin32UsbDevice::kBlock - 1) / CWin32UsbDevice::kBlock * CWin32UsbDevice::kBlock;
}

// libusb's strings are in the system's 8-bit encoding.
wxString FromDevice(const char* text)
{
    wxString s(text, wxConvLibc);
    // An empty result from a text that is not empty means the conversion failed. Latin-1 has a
    // character for every byte, so something is still shown.
    if (s.empty() && *text)
        s = wxString(text, wxConvISO8859_1);
    return s;
}
} // namespace

CWin32UsbDevice::CWin32UsbDevice(usb_device* device)
    : zemCommandChannel<zemUsbDevice>(static_cast<zemFrameTransport&>(*this))
{
    // These texts remain when there is no record or the device cannot be opened for reading them.
    m_name = m_vendor = m_serial = zemTranslate("Uninitialized");
    if (!device)
        return;
    m_busLocation = device->bus ? device->bus->location : 0;
    m_deviceNumber = device->devnum;
    m_busName = device->bus ? std::string(device->bus->dirname, strnlen(device->bus->dirname, zemLibUsbPathMax)) : "";
    m_deviceName = std::string(device->filename, strnlen(device->filename, zemLibUsbPathMax));
    ReadStrings(device);
}

// Copies which device is meant, not the open handle, and reads the texts again. The base is built
// on this object's own transport; copying the other's base could send this object's commands
// through the other device.
CWin32UsbDevice::CWin32UsbDevice(const CWin32UsbDevice& other)
    : zemCommandChannel<zemUsbDevice>(static_cast<zemFrameTransport&>(*this)), zemFrameTransport()
{
    m_name = m_vendor = m_serial = zemTranslate("Uninitialized");
    m_busLocation = other.m_busLocation;
    m_deviceNumber = other.m_deviceNumber;
    m_busName = other.m_busName;
    m_deviceName = other.m_deviceName;
    // Covers the lookup and the reading together, since a rescan in between could free the record.
    UsbLock lock(zemLibUsb::Mutex());
    if (usb_device* device = FindRecord())
        ReadStrings(device);
}

CWin32UsbDevice::~CWin32UsbDevice()
{
    Close();
}

zemComms* CWin32UsbDevice::Clone()
{
    return new CWin32UsbDevice(*this);
}

zemCommandDialect CWin32UsbDevice::FrameDialect()
{
    return zemCommandDialect{{'A', 'P'}, 1, 3, 1000, false};
}

// Takes no lock itself: the copy constructor holds the mutex, and so does FindDevices while it
// builds devices from records. The handle opened here is only for the texts and is closed again at
// the end.
void CWin32UsbDevice::ReadStrings(usb_device* device)
{
    const zemLibUsb* usb = zemLibUsb::Get();
    if (!usb)
        return;
    usb_dev_handle* handle = usb->usb_open(device);
    if (!handle)
        return;
    char buffer[256];
    auto read = [&](int index, wxString& text, const char* failure, bool zeroIsText) {
        // Index 0 in the descriptor means that the device has no such string, which is no failure.
        if (index == 0)
        {
            text.clear();
            return;
        }
        std::memset(buffer, 0, sizeof(buffer));
        // One byte less than the buffer is offered, so the zeroed last byte remains as terminator.
        const int n = usb->usb_get_string_simple(handle, index, buffer, sizeof(buffer) - 1);
        // An empty product name is accepted, while an empty vendor or serial number counts as a
        // failed read.
        if (n > 0 || (n == 0 && zeroIsText))
            text = FromDevice(buffer);
        else
        {
            text = zemTranslate(failure);
            m_failed = true;
        }
    };
    read(device->descriptor.iProduct, m_name, "Unable to read name", true);
    read(device->descriptor.iManufacturer, m_vendor, "Unable to read vendor", false);
    read(device->descriptor.iSerialNumber, m_serial, "Unable to read serial number", false);
    usb->usb_close(handle);
}

// Walks the list from the last scan without scanning again. The caller must hold the mutex for as
// long as it uses the record, which libusb owns.
usb_device* CWin32UsbDevice::FindRecord() const
{
    const zemLibUsb* usb = zemLibUsb::Get();
    if (!usb)
        return nullptr;
    for (usb_bus* bus = usb->usb_get_busses(); bus; bus = bus->next)
    {
        if (strncmp(bus->dirname, m_busName.c_str(), zemLibUsbPathMax) != 0)
            continue;
        for (usb_device* device = bus->devices; device; device = device->next)
            if (strncmp(device->filename, m_deviceName.c_str(), zemLibUsbPathMax) == 0)
                return device;
    }
    return nullptr;
}

// Gives null once the service is gone or the generation has changed since Open, so that transfers
// do not hand libusb a handle from an earlier generation.
usb_dev_handle* CWin32UsbDevice::LiveHandle() const
{
    return m_handle && zemLibUsb::Get() && m_generation == zemLibUsb::Generation() ? m_handle : nullptr;
}

// Only sets a flag and takes no lock: Bulk holds the mutex for its whole transfer, and a locking
// Abort would wait for the very transfer it is meant to end. m_aborted becomes true when Bulk has
// stopped for it.
void CWin32UsbDevice::Abort()
{
    m_abortRequest = true;
    m_aborted = false;
}

bool CWin32UsbDevice::Open()
{
    m_commands.Opened();
    UsbLock lock(zemLibUsb::Mutex());
    // Close takes the same mutex again, which works because it is recursive.
    if (m_handle)
        Close();
    // Reset after Close, because a Close that fails sets m_failed.
    m_abortRequest = false;
    m_aborted = false;
    m_failed = false;
    const zemLibUsb* usb = zemLibUsb::Get();
    wxString& lastError = m_commands.LastError();
    const wxString refused = zemChannelRefusal();
    if (!refused.empty())
    {
        lastError = "(CWin32UsbDevice::Open) " + refused;
        m_failed = true;
        return false;
    }
    if (!usb)
    {
        lastError = "(CWin32UsbDevice::Open) " + zemLibUsb::ErrorText(nullptr);
        m_failed = true;
        return false;
    }
    usb_device* device = FindRecord();
    if (!device)
    {
        lastError = "(CWin32UsbDevice::Open) " + zemTranslate("The device is no longer connected");
        m_failed = true;
        return false;
    }
    usb_dev_handle* handle = usb->usb_open(device);
    if (!handle)
    {
        lastError = "(CWin32UsbDevice::Open) " + zemLibUsb::ErrorText(usb);
        m_failed = true;
        return false;
    }
    // The order matters: an interface is claimed within the chosen configuration, and an alternate
    // setting needs the claim. The chain stops at the first failure, so the error text belongs to
    // that step. Only product 0x2000 gets the alternate setting.
    if (usb->usb_set_configuration(handle, 1) < 0 || usb->usb_claim_interface(handle, 0) < 0 ||
        (device->descriptor.idProduct == 0x2000 && usb->usb_set_altinterface(handle, 1) < 0))
    {
        // The text is fetched before the handle is closed, as closing could replace the library's
        // last error.
        lastError = "(CWin32UsbDevice::Open) " + zemLibUsb::ErrorText(usb);
        m_failed = true;
        usb->usb_close(handle);
        return false;
    }
    // Stored and counted only after every step has succeeded. Failed attempts close their handle
    // directly, since Close would also report a HandleClosed that had no HandleOpened before it.
    m_handle = handle;
    m_generation = zemLibUsb::Generation();
    zemLibUsb::HandleOpened();
    return true;
}

void CWin32UsbDevice::Close()
{
    if (!m_handle)
        return;
    UsbLock lock(zemLibUsb::Mutex());
    usb_dev_handle* handle = m_handle;
    // Cleared before anything can fail, so a second Close does nothing.
    m_handle = nullptr;
    // Still closable after the service went: the library stays for it.
    const zemLibUsb* usb = zemLibUsb::Table();
    // A handle from another generation is dropped without a call, since the present library does
    // not know it.
    if (!usb || m_generation != zemLibUsb::Generation())
        return;
    const bool released = usb->usb_release_interface(handle, 0) >= 0;
    // The handle is closed even if the release failed; the error text then tells of the release,
    // the first failure.
    wxString text = released ? wxString() : zemLibUsb::ErrorText(usb);
    const bool closed = usb->usb_close(handle) >= 0;
    if (!closed && released)
        text = zemLibUsb::ErrorText(usb);
    zemLibUsb::HandleClosed();
    if (!released || !closed)
    {
        m_commands.LastError() = "(CWin32UsbDevice::Close) " + text;
        m_failed = true;
    }
}

void CWin32UsbDevice::Pause()
{
    if (m_delayMs)
        zemGetClock().SleepMs(m_delayMs);
}

bool CWin32UsbDevice::CtlMsg(int type, int request, int value, int index, uint8_t* buffer, uint32_t length,
                             int timeoutMs)
{
    // After a failure only a release still goes: the unit would keep the block.
    if (m_failed && !m_releasing)
        return false;
    // Bit 7 of the request type is the USB direction: 0xC0 reads from the unit, 0x40 writes to it.
    const char* prefix = (type & 0x80) ? "(CWin32UsbDevice::CtlMsg[R]) " : "(CWin32UsbDevice::CtlMsg[W]) ";
    UsbLock lock(zemLibUsb::Mutex());
    usb_dev_handle* handle = LiveHandle();
    if (!handle)
    {
        m_failed = true;
        m_commands.LastError() = prefix + InvalidHandleText();
        return false;
    }
    const zemLibUsb* usb = zemLibUsb::Get();
    const int rc = usb->usb_control_msg(handle, type, request, value, index, reinterpret_cast<char*>(buffer),
                                        int(length), timeoutMs);
    if (rc < 0)
    {
        m_failed = true;
        m_commands.LastError() = prefix + zemLibUsb::ErrorText(usb);
        return false;
    }
    return true;
}

bool CWin32UsbDevice::BlkWrite(int mode, uint32_t length, const uint8_t* buffer, int timeoutMs)
{
    return Bulk(true, mode, length, const_cast<uint8_t*>(buffer), timeoutMs);
}

bool CWin32UsbDevice::BlkRead(int mode, uint32_t length, uint8_t* buffer, int timeoutMs)
{
    return Bulk(false, mode, length, buffer, timeoutMs);
}

bool CWin32UsbDevice::Bulk(bool out, int mode, uint32_t length, uint8_t* buffer, int timeoutMs)
{
    if (m_failed)
        return false;
    const wxString prefix = out ? "(CWin32UsbDevice::BlkWrite) " : "(CWin32UsbDevice::BlkRead) ";
    wxString& lastError = m_commands.LastError();
    UsbLock lock(zemLibUsb::Mutex());
    usb_dev_handle* handle = LiveHandle();
    if (!handle)
    {
        lastError = prefix + InvalidHandleText();
        return false;
    }
    // With a buffer, length zero means there is nothing to do. Without one, a write sends an empty
    // transfer, and a read is refused as a wrong parameter.
    if (length == 0 && buffer)
        return true;
    if (mode != 0 || (length == 0 && !out))
    {
        lastError = prefix + InvalidParameterText();
        return false;
    }
    const zemLibUsb* usb = zemLibUsb::Get();
    if (length == 0)
    {
        if (usb->usb_bulk_write(handle, kEndpointOut, nullptr, 0, timeoutMs) < 0)
        {
            m_failed = true;
            lastError = prefix + zemLibUsb::ErrorText(usb);
            return false;
        }
        return true;
    }

    // Every transfer is a whole number of blocks.
    uint8_t block[kBlock] = {};
    uint8_t* data = buffer;
    uint32_t total = length;
    // Short data go through a zeroed block: a write is filled up with zeros, and a read takes in
    // the full block. A longer length must already be a multiple of the block, which MemWriteChunk
    // and MemReadData ensure with Padded.
    if (length < kBlock)
    {
        if (out)
            std::memcpy(block, buffer, length);
        data = block;
        total = kBlock;
    }
    // The time-out bounds the whole transfer, however few bytes each call
    // moves; between calls an abort or a cancel ends it.
    zemClock& clock = zemGetClock();
    const wxLongLong deadline = clock.MonotonicMs() + wxLongLong(timeoutMs);
    uint32_t done = 0;
    while (done < total)
    {
        // The first call goes out untested. An abort requested before it is still noticed in the
        // next round or after the loop; a cancel is not looked at after the loop, so a transfer
        // that has moved all its bytes counts as done.
        if (done)
        {
            if (m_abortRequest)
            {
                lastError = prefix + zemTranslate("User Aborted");
                m_aborted = true;
                return false;
            }
            if (m_commands.CancelRequested())
            {
                lastError = "Aborted!";
                return false;
            }
        }
        // With a time-out of 1000 ms, of which 300 ms are used, the next call gets 700 ms. A
        // time-out of zero ends here before the first call.
        const wxLongLong left = deadline - clock.MonotonicMs();
        if (left <= 0)
        {
            m_failed = true;
            lastError = prefix + zemTranslate("The transfer did not complete within its time-out");
            return false;
        }
        const int callTimeout = int(std::min<wxLongLong>(left, timeoutMs).ToLong());
        char* at = reinterpret_cast<char*>(data + done);
        const int rc = out ? usb->usb_bulk_write(handle, kEndpointOut, at, int(total - done), callTimeout)
                           : usb->usb_bulk_read(handle, kEndpointIn, at, int(total - done), callTimeout);
        if (rc < 0)
        {
            m_failed = true;
            lastError = prefix + zemLibUsb::ErrorText(usb);
            return false;
        }
        if (rc == 0)
        {
            // Never spin on a transfer that makes no progress.
            m_failed = true;
            lastError = prefix + zemTranslate("The transfer moved no data");
            return false;
        }
        // Limited to what was asked for, so that total - done cannot wrap below zero.
        done += std::min(uint32_t(rc), total - done);
    }
    // The caller's buffer has room for length bytes only, not for the whole block.
    if (!out && data == block)
        std::memcpy(buffer, block, length);
    // An abort fails even a transfer that has just completed. The request stays set until Open, so
    // the next data transfer ends the same way.
    if (m_abortRequest)
    {
        lastError = prefix + zemTranslate("User Aborted");
        m_aborted = true;
        return false;
    }
    return true;
}

// The error text parameter goes unused, because CtlMsg writes the command layer's last error
// itself.
bool CWin32UsbDevice::SendRequest(const char* op, const uint8_t* request, uint32_t length, wxString&)
{
    if (!CtlMsg(0x40, kRequest, 0, kIndex, const_cast<uint8_t*>(request), length, kTimeoutMs))
        return false;
    // Memory reads skip the delay here and after the reply; other operations wait both times.
    if (std::strcmp(op, "MemRead") != 0)
        Pause();
    return true;
}

bool CWin32UsbDevice::ReadReply(const char* op, uint8_t* reply, uint32_t length, wxString&)
{
    if (!CtlMsg(0xC0, kRequest, 0, kIndex, reply, length, kTimeoutMs))
        return false;
    if (std::strcmp(op, "MemRead") != 0)
        Pause();
    return true;
}

bool CWin32UsbDevice::MemWriteChunk(const uint8_t* head, const uint8_t* data, uint32_t length, uint8_t* reply,
                                    wxString&)
{
    const uint32_t padded = Padded(length);
    std::vector<uint8_t> copy;
    const uint8_t* bytes = data;
    // The padded copy is made before the head is sent: if memory runs out, the unit has not yet
    // been told to expect data.
    if (padded != length)
    {
        try
        {
            copy.assign(padded, 0);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        std::memcpy(copy.data(), data, length);
        bytes = copy.data();
    }
    // The unit answers the 14-byte head with 3 bytes before any data flow. Only the reply M, S, 0
    // lets the bulk write start.
    if (!CtlMsg(0x40, kRequest, 0, kIndex, const_cast<uint8_t*>(head), 14, kTimeoutMs) ||
        !CtlMsg(0xC0, kRequest, 0, kIndex, reply, 3, kTimeoutMs))
        return false;
    // The layer reports a bad reply; no data follow one.
    if (reply[0] != 'M' || reply[1] != 'S' || reply[2] != 0)
        return true;
    return BlkWrite(0, padded, bytes, kTimeoutMs);
}

bool CWin32UsbDevice::MemReadData(uint8_t* data, uint32_t length, wxString& lastError)
{
    const uint32_t padded = Padded(length);
    // Whole blocks go straight into the caller's buffer. Any other length is read into a larger
    // one, since the padding would run past the caller's end.
    if (padded == length)
        return BlkRead(0, padded, data, kTimeoutMs);
    std::vector<uint8_t> buffer;
    try
    {
        buffer.assign(padded, 0);
    }
    catch (const std::bad_alloc&)
    {
        lastError = "(CWin32UsbDevice::MemRead) " + zemTranslate("Out of memory");
        return false;
    }
    // On failure the caller's data stay untouched on this path.
    if (!BlkRead(0, padded, buffer.data(), kTimeoutMs))
        return false;
    std::memcpy(data, buffer.data(), length);
    return true;
}
