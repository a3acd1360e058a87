#pragma once

#include <vector>

#include "common/zemDrive.h"

// A removable whole disk of the system's block devices, or an image file
// behind the same interface (tests).
class zemWin32Drive : public zemDrive
{
public:
    zemWin32Drive(const wxString& devicePath, uint32_t sectorSize);
    ~zemWin32Drive() override;

    // Removable whole disks that hold a medium, found under /sys/block and
    // opened from /dev, in name order (sdb before sdaa). The caller owns them.
    static std::vector<zemWin32Drive*> GetRemovableDrives();
    // Tests point both folders elsewhere; empty texts restore the system's.
    static void SetRootsForTests(const wxString& sysRoot, const wxString& devRoot);

    void Release() override { delete this; }
    wxString GetName() override { return m_path; }
    bool Open() override;
    bool Close() override;
    uint64_t GetSize() override { return m_size; }
    bool Read(uint32_t offset, uint32_t count, void* buffer) override;
    bool Write(uint32_t, uint32_t, const void*) override { return false; }

    bool IsOpen() const { return m_fd >= 0; }
    uint32_t GetSectorSize() const { return m_sectorSize; }
    // Why the last Open or Read failed, for the user.
    const wxString& GetLastError() const { return m_lastError; }
    // The last Open failed because this user may not read the device.
    bool WasRefused() const { return m_refused; }

private:
    wxString m_path;
    uint32_t m_sectorSize;
    uint64_t m_size = 0;
    int m_fd = -1;
    bool m_refused = false;
    wxString m_lastError;
};

// What a user who may not read a device is told, with how to get access.
wxString zemDriveRefusedText(const wxString& name);

// Closes and releases every drive of the list and empties it.
void zemReleaseDrives(std::vector<zemWin32Drive*>& drives);
