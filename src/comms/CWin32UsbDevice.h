#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "comms/zemCommandChannel.h"
#include "comms/zemUsb.h"

struct usb_dev_handle;
struct usb_device;

// The device channel over libusb 0.1: each frame is a vendor control transfer
// and its reply a second one; memory data move in whole 128-byte blocks over
// bulk endpoints 3 (out) and 0x84 (in). The channel keeps the bus and device
// names, not libusb's record, and looks the record up again whenever it needs
// it, since a rescan frees the records of unplugged devices.
class CWin32UsbDevice : public zemCommandChannel<zemUsbDevice>, private zemFrameTransport
{
public:
    static constexpr uint32_t kBlock = 128;
    static constexpr uint32_t kChunk = 65408; // 511 blocks
    static constexpr int kTimeoutMs = 10000;
    static constexpr int kRequest = 12;
    static constexpr int kIndex = 0xB510;
    static constexpr int kEndpointOut = 3;
    static constexpr int kEndpointIn = 0x84;

    // Reads the device's strings. Call with zemLibUsb::Mutex() held and a
    // record from the current scan.
    explicit CWin32UsbDevice(usb_device* device);
    ~CWin32UsbDevice() override;

    bool IsUsb() override { return true; }
    void Release() override { delete this; }
    zemComms* Clone() override;
    wxString GetName() override { return m_name; }
    wxString GetDescription() override { return wxString(); }
    bool Open() override;
    void Close() override;
    void Abort() override;
    bool IsAborted() override { return m_aborted; }
    void SetTransferDelay(uint32_t milliseconds) override { m_delayMs = milliseconds; }

    wxString GetVendor() override { return m_vendor; }
    wxString GetSerialNumber() override { return m_serial; }
    uint32_t GetBusLocation() override { return m_busLocation; }
    uint8_t GetDeviceNumber() override { return m_deviceNumber; }

    bool CtlMsg(int type, int request, int value, int index, uint8_t* buffer, uint32_t length, int timeoutMs);
    bool BlkWrite(int mode, uint32_t length, const uint8_t* buffer, int timeoutMs);
    bool BlkRead(int mode, uint32_t length, uint8_t* buffer, int timeoutMs);

    bool IsOpen() const { return m_handle != nullptr; }

private:
    CWin32UsbDevice(const CWin32UsbDevice& other);

    const char* FrameClassName() override { return "CWin32UsbDevice"; }
    zemCommandDialect FrameDialect() override;
    uint32_t MemChunkLimit() override { return kChunk; }
    bool SendRequest(const char* op, const uint8_t* request, uint32_t length, wxString& lastError) override;
    bool ReadReply(const char* op, uint8_t* reply, uint32_t length, wxString& lastError) override;
    bool MemWriteChunk(const uint8_t* head, const uint8_t* data, uint32_t length, uint8_t* reply,
                       wxString& lastError) override;
    bool MemReadData(uint8_t* data, uint32_t length, wxString& lastError) override;
    void SetReleasing(bool releasing) override { m_releasing = releasing; }

    void ReadStrings(usb_device* device);
    // The record of this device in libusb's current scan, or null. Mutex held.
    usb_device* FindRecord() const;
    // The handle, when it belongs to the library's current binding.
    usb_dev_handle* LiveHandle() const;
    bool Bulk(bool out, int mode, uint32_t length, uint8_t* buffer, int timeoutMs);
    void Pause();

    uint32_t m_delayMs = 0;
    std::atomic<bool> m_abortRequest{false}; // Abort may come from another thread
    std::atomic<bool> m_aborted{false};
    bool m_failed = false;
    bool m_releasing = false; // a release goes through the failure latch
    uint32_t m_busLocation = 0;
    uint8_t m_deviceNumber = 0;
    wxString m_name;
    wxString m_vendor;
    wxString m_serial;
    std::string m_busName;    // libusb's bus directory name
    std::string m_deviceName; // libusb's device file name on that bus
    usb_dev_handle* m_handle = nullptr;
    unsigned m_generation = 0; // the library binding m_handle belongs to
};
