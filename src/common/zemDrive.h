#pragma once

#include <cstdint>

#include <wx/string.h>

#include "common/plugin/zemExport.h"

// The raw, read-only view of an SD card: its bytes addressed from the first
// byte of the physical card. The host finds, opens, closes and releases it;
// the plug-in's SD-card reading only calls GetSize and Read.
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemDrive
{
public:
    virtual ~zemDrive() {}      // 0
    virtual void Release() = 0; // 1
    // The device as the user knows it (its path).
    virtual wxString GetName() = 0; // 2
    virtual bool Open() = 0;        // 3
    // True also when the drive was not open.
    virtual bool Close() = 0; // 4
    // In bytes, as found by the last successful Open; 0 before.
    virtual uint64_t GetSize() = 0; // 5
    // Copies count bytes from the byte offset into buffer; false when the
    // drive is not open or the bytes do not all lie on it.
    virtual bool Read(uint32_t offset, uint32_t count, void* buffer) = 0; // 6
    // The drive is opened for reading only: always false.
    virtual bool Write(uint32_t offset, uint32_t count, const void* buffer) = 0; // 7
};
