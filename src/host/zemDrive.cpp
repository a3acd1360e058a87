/*
 * Finds the removable disks that hold a medium and reads raw bytes from them, or from an image
 * file, without writing. The listing asks sysfs which disks qualify and creates one closed object
 * for each; Open then learns the size that later reads are checked against. The descriptor is the
 * open state, with -1 for closed. The listed objects are created with new and end in Release, for
 * a whole list through zemReleaseDrives.
 */
#include "host/zemDrive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace
{
// One number from a sysfs attribute; 0 when it cannot be read.
uint64_t ReadSysNumber(const wxString& path)
{
    if (!wxFileName::FileExists(path))
        return 0;
    wxLogNull quiet; // sysfs attributes come and go with the hardware
    wxFFile file(path, "r");
    wxString text;
    if (!file.IsOpened() || !file.ReadAll(&text))
        return 0;
    unsigned long long value = 0;
    return text.Trim().ToULongLong(&value) ? value : 0;
}

wxString g_sysRoot, g_devRoot;

bool IsCardDiskName(const wxString& name)
{
    // The length test refuses a bare "sd"; "sda" and "mmcblk0" pass.
    return (name.StartsWith("sd") && name.length() > 2) || name.StartsWith("mmcblk");
}
} // namespace

zemWin32Drive::zemWin32Drive(const wxString& devicePath, const wxString& name, uint32_t sectorSize)
    : m_path(devicePath), m_name(name), m_sectorSize(sectorSize ? sectorSize : 512)
{
}

zemWin32Drive::~zemWin32Drive()
{
    Close();
}

void zemWin32Drive::SetRootsForTests(const wxString& sysRoot, const wxString& devRoot)
{
    g_sysRoot = sysRoot;
    g_devRoot = devRoot;
}

std::vector<zemDrive*> zemWin32Drive::GetRemovableDrives()
{
    const wxString sysRoot = g_sysRoot.empty() ? wxString("/sys/block") : g_sysRoot;
    const wxString devRoot = g_devRoot.empty() ? wxString("/dev") : g_devRoot;
    std::vector<wxString> names;
    if (!wxDir::Exists(sysRoot))
        return {};
    wxDir dir(sysRoot);
    wxString entry;
    for (bool more = dir.IsOpened() && dir.GetFirst(&entry); more; more = dir.GetNext(&entry))
    {
        const wxString base = sysRoot + "/" + entry;
        // sysfs lists whole disks here; their partitions are folders below them.
        if (!IsCardDiskName(entry))
            continue;
        // A card reader without a card still has its folder, but a size of 0. An attribute that
        // cannot be read also counts as 0, so such a disk is left out.
        if (ReadSysNumber(base + "/removable") != 1 || ReadSysNumber(base + "/size") == 0)
            continue;
        names.push_back(entry);
    }
    std::sort(names.begin(), names.end());
    std::vector<zemDrive*> drives;
    for (const wxString& name : names)
    {
        // An unreadable sector size gives 0, which the constructor turns into 512.
        const uint32_t sector = (uint32_t)ReadSysNumber(sysRoot + "/" + name + "/queue/logical_block_size");
        drives.push_back(new zemWin32Drive(devRoot + "/" + name, name, sector));
    }
    return drives;
}

bool zemWin32Drive::Open()
{
    if (m_fd >= 0)
        return true;
    const int fd = ::open(m_path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        m_lastError = m_path + ": " + wxString(std::strerror(errno));
        return false;
    }
    struct stat st;
    uint64_t size = 0;
    if (::fstat(fd, &st) == 0 && S_ISBLK(st.st_mode))
    {
        unsigned long long bytes = 0;
        int sector = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0)
            size = bytes;
        if (::ioctl(fd, BLKSSZGET, &sector) == 0 && sector > 0)
            m_sectorSize = (uint32_t)sector;
    }
    else
    {
        // The block device queries do not apply to an image file, so its end gives the size. The
        // moved file position does not matter, as Read passes its own offset to pread.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        size = end > 0 ? (uint64_t)end : 0;
    }
    m_fd = fd;
    m_size = size;
    m_lastError.clear();
    return true;
}

void zemWin32Drive::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool zemWin32Drive::Read(uint64_t offset, void* bytes, uint32_t length)
{
    if (m_fd < 0)
    {
        m_lastError = m_path + ": not open";
        return false;
    }
    // Subtracting keeps the test from wrapping round, as offset + length could. With a size of
    // 1000, 200 bytes at 900 are refused because only 100 remain.
    if (offset > m_size || length > m_size - offset)
    {
        m_lastError = wxString::Format("%s: read of %u bytes at %llu lies beyond the end (%llu)", m_path, length,
                                       (unsigned long long)offset, (unsigned long long)m_size);
        return false;
    }
    auto* out = static_cast<unsigned char*>(bytes);
    uint32_t done = 0;
    while (done < length)
    {
        // pread may deliver less than asked, so the loop goes on behind what has arrived. An
        // interrupted call is repeated; 0 bytes means an early end, and the buffer may then be
        // partly filled.
        const ssize_t got = ::pread(m_fd, out + done, length - done, (off_t)(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            m_lastError = m_path + ": " + (got < 0 ? wxString(std::strerror(errno)) : wxString("unexpected end"));
            return false;
        }
        done += (uint32_t)got;
    }
    return true;
}

void zemReleaseDrives(std::vector<zemDrive*>& drives)
{
    for (zemDrive* drive : drives)
    {
        drive->Close();
        drive->Release();
    }
    drives.clear();
}
