#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "common/zemExport.h"

// The raw drive of an SD card, read-only. The host finds and opens it and
// hands it to the plug-in's SD-card reading; the host closes and releases it.
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemDrive
{
public:
    virtual ~zemDrive() {}      // 0
    virtual void Release() = 0; // 1
    virtual bool Open() = 0;    // 2
    // Harmless on a drive that is not open.
    virtual void Close() = 0;             // 3
    virtual bool IsOpen() = 0;            // 4
    virtual wxString GetName() = 0;       // 5
    virtual uint32_t GetSectorSize() = 0; // 6
    // In bytes; known once the drive is open.
    virtual uint64_t GetSize() = 0; // 7
    // False when the range does not lie wholly on the drive or the read fails.
    virtual bool Read(uint64_t offset, void* bytes, uint32_t length) = 0; // 8
    // Why the last Open or Read failed.
    virtual wxString GetLastError() = 0; // 9
};

// A whole disk of the system's block devices, or an image file behind the
// same interface.
class zemWin32Drive : public zemDrive
{
public:
    zemWin32Drive(const wxString& devicePath, const wxString& name, uint32_t sectorSize);
    ~zemWin32Drive() override;

    // Removable whole disks (sd*, mmcblk*) that hold a medium, in name order,
    // found under /sys/block and opened from /dev. The caller owns them.
    static std::vector<zemDrive*> GetRemovableDrives();
    // Tests point both folders elsewhere; empty texts restore the system's.
    static void SetRootsForTests(const wxString& sysRoot, const wxString& devRoot);

    void Release() override { delete this; }
    bool Open() override;
    void Close() override;
    bool IsOpen() override { return m_fd >= 0; }
    wxString GetName() override { return m_name; }
    uint32_t GetSectorSize() override { return m_sectorSize; }
    uint64_t GetSize() override { return m_size; }
    bool Read(uint64_t offset, void* bytes, uint32_t length) override;
    wxString GetLastError() override { return m_lastError; }

    const wxString& GetDevicePath() const { return m_path; }

private:
    wxString m_path;
    wxString m_name;
    uint32_t m_sectorSize;
    uint64_t m_size = 0;
    int m_fd = -1;
    wxString m_lastError;
};

// Releases a list of drives (each closed first).
void zemReleaseDrives(std::vector<zemDrive*>& drives);
