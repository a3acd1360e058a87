#include "unit/zemGetSetupThread.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "common/plugin/zemComms.h"
#include "common/plugin/zemSystemInfoBlock.h"
#include "common/zemCommon.h"
#include "setup/zemSetupData.h"
#include "unit/zemPacket.h"
#include "unit/zemSetupSize.h"
#include "unit/zemSetupTransfer.h"

namespace
{
uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Gives the unit's buffer back on every path, as a batch does; false when
// the unit refused the release.
bool Release(zemComms* channel, zemMemoryHandle*& handle)
{
    channel->WaitForMemoryReady(handle, nullptr);
    const bool released = channel->Deallocate(handle);
    delete handle;
    handle = nullptr;
    return released;
}
} // namespace

bool zemGetSetupThread::ReadImage(uint32_t address, uint32_t size, std::vector<uint8_t>& image)
{
    image.clear();
    zemMemoryHandle* handle = m_channel->Allocate(std::min(size, ZEM_DEVICE_MEMORY_CHUNK));
    if (!handle)
    {
        ReportChannelError();
        return false;
    }
    uint32_t position = 0;
    while (position < size)
    {
        const uint32_t chunk = std::min(size - position, ZEM_DEVICE_MEMORY_CHUNK);
        if (!m_channel->CopyRead(handle, address + position, 0, chunk) ||
            !m_channel->WaitForMemoryReady(handle, nullptr))
        {
            ReportChannelError();
            Release(m_channel, handle);
            return false;
        }
        // The size is the unit's word: the buffer grows by what is about to
        // arrive, never to what the header claims.
        try
        {
            image.resize(size_t(position) + chunk);
        }
        catch (const std::bad_alloc&)
        {
            Release(m_channel, handle);
            std::vector<uint8_t>().swap(image);
            SetError(wxString::Format(zemTranslate("Not enough memory for a setup image of %u bytes!"), size));
            return false;
        }
        if (!m_channel->MemRead(handle, 0, chunk, image.data() + position, nullptr))
        {
            ReportChannelError();
            Release(m_channel, handle);
            return false;
        }
        position += chunk;
    }
    if (Release(m_channel, handle))
        return true;
    ReportChannelError();
    return false;
}

wxThread::ExitCode zemGetSetupThread::Work()
{
    m_success = false;
    // A failed allocation is a refusal of what was read, never the end of
    // the program.
    try
    {
        if (m_unit && m_channel)
        {
            if (m_openFirst && !OpenFirst())
                return nullptr;
            Run();
        }
    }
    catch (const std::bad_alloc&)
    {
        SetError(zemTranslate("Not enough memory to read the setup!"));
    }
    m_success = !IsCancelled() && !HasError();
    return nullptr;
}

bool zemGetSetupThread::OpenFirst()
{
    if (!m_channel->Open())
    {
        m_opening = Opening::OpenFailed;
        return false;
    }
    uint8_t switches = 0;
    if (!m_channel->GetSecuritySwitches(&switches))
    {
        m_opening = Opening::SwitchesFailed;
        return false;
    }
    m_unit->SetSecuritySwitches(switches);
    m_unit->SetCalcRepaired(false);
    return true;
}

void zemGetSetupThread::ReportChannelError()
{
    SetError(m_channel->GetLastError());
}

void zemGetSetupThread::Run()
{
    // A failed read has set the error through the channel's monitor; the
    // steps below still run on the previous values.
    zemSystemInfoBlock* info = m_unit->GetSystemInfo(true, m_channel);
    // A cancel departs here: no step starts after it.
    if (IsCancelled())
        return;
    SetStatus(zemTranslate("Reading Setup..."), true);
    const uint32_t address = info->GetUInt32("software.setup.address");
    const uint32_t limit = info->GetUInt32("software.setup.size");

    uint8_t header[20];
    std::vector<uint8_t> bytes;
    if (!ReadImage(address, sizeof header, bytes))
        return;
    std::memcpy(header, bytes.data(), sizeof header);
    const uint32_t size = GetBE32(header + 4);
    // An image too small for its directory and trailer is as corrupt as a
    // wrong tag: nothing of it may be parsed. One larger than any unit holds
    // is refused before it is read, whatever area the unit reports.
    const uint32_t largest = std::min(limit, ZEM_SETUP_CAPACITY);
    if (std::memcmp(header, "SETP", 4) != 0 || size > largest || size < MIN_IMAGE_SIZE)
    {
        SetError(zemTranslate("Unit not setup, or configuration is corrupt!"));
        if (size > largest)
            AddMessage(ZEM_MSG_INFO,
                       wxString::Format(zemTranslate("The setup in the unit claims %s (%u bytes); the unit holds at "
                                                     "most %s (%u bytes)."),
                                        zemFormatByteSize(size), unsigned(size), zemFormatByteSize(largest),
                                        unsigned(largest)));
        return;
    }
    uint8_t trailer[8];
    if (!ReadImage(address + size - 8, sizeof trailer, bytes))
        return;
    std::memcpy(trailer, bytes.data(), sizeof trailer);

    zemCachedSetup* cache = m_unit->GetCachedSetup();
    const uint32_t checksum = info->GetUInt32("software.preset.datachsm");
    const bool reuse = std::memcmp(trailer, "FOOT", 4) == 0 && std::memcmp(trailer, cache->trailerTag, 4) == 0 &&
                       std::memcmp(trailer + 4, cache->trailerCrc, 4) == 0 &&
                       std::memcmp(header, cache->header, 20) == 0 && cache->hasImage && cache->image.size() == size &&
                       checksum == cache->presetChecksum;
    if (!reuse)
    {
        cache->DropImage();
        SetRange(size, true);
        std::vector<uint8_t> image;
        if (!ReadImage(address, size, image))
            return;
        // The cache keeps the one copy; the setup is read from it.
        cache->Store(std::move(image), checksum);
    }

    m_unit->SetSetupSizes(limit, info->GetUInt32("software.logging.size"), info->GetUInt32("software.logging.blksize"));

    zemSetupData* setup = m_unit->GetSetupData();
    // The error of an earlier operation must not be taken for this read's.
    setup->ClearError();
    setup->ReadTheSetup(cache->image.data(), cache->image.size(), false);
    wxString title, text;
    if (setup->GetLastError(&title, &text))
    {
        SetError(title);
        AddMessage(ZEM_MSG_INFO, text);
    }
    if (!IsCancelled() && !HasError())
    {
        if (!reuse)
            setup->ApplyIdValues();
        AddMessage(ZEM_MSG_INFO, zemTranslate("Finished!"));
    }
}
