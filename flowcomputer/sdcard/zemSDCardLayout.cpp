/*
 * Interprets the header of an SD card from an image in memory: module chains, object, log and
 * buffer descriptors, and status records, all stored high byte first. Storage is divided into
 * modules of 1 MiB, and an object is a first module plus the links that follow it in the link
 * table. The functions keep no state and do not check the image's length, so the caller must pass
 * a whole header. Indexes and links read from the card are tested before they are followed, as a
 * damaged header can hold any number.
 */
#include "sdcard/zemSDCardLayout.h"

#include <algorithm>

#include <zlib.h>

#include "common/files/zemTextCodec.h"
#include "unit/zemDeviceBytes.h"

using namespace zemSDCard;

uint32_t zemSDCard::Crc(const uint8_t* data, uint32_t length)
{
    return uint32_t(crc32(0, data, length));
}

zemSDModuleInfo zemMakeModuleInfo(uint64_t driveSize)
{
    // Beyond the link table nothing can be addressed, and the card's
    // positions are 32-bit: a larger drive is read as the largest card.
    constexpr uint64_t largest = uint64_t(MODULE_BASE) + uint64_t(MAX_MODULES) * MODULE_SIZE;
    zemSDModuleInfo info;
    info.cardSize = uint32_t(std::min<uint64_t>(driveSize, largest));
    // Only whole modules count: 5.5 MiB beyond MODULE_BASE gives 5. The test before it keeps the
    // unsigned subtraction from wrapping on a drive smaller than the header.
    info.moduleCount = info.cardSize < MODULE_BASE ? 0 : (info.cardSize - MODULE_BASE) >> 20;
    return info;
}

uint32_t GetModuleAddress(uint32_t module, const zemSDModuleInfo& info)
{
    // 0 stands for no address. For a module on the card the result is its start, so module 3 lies
    // 3,145,728 bytes after MODULE_BASE.
    if (module >= info.moduleCount)
        return 0;
    return (module << 20) + MODULE_BASE;
}

zemSDObject zemReadObject(const uint8_t* header, uint32_t object)
{
    zemSDObject result;
    if (object >= OBJECT_COUNT)
        return result;
    const uint8_t* d = header + OBJECT_DESCRIPTORS + OBJECT_DESCRIPTOR_SIZE * object;
    result.firstModule = zemBe16(d + 2);
    result.capacity = zemBe32(d + 4);
    result.used = zemBe32(d + 8);
    return result;
}

namespace
{
// The module after `module` in its object; NO_MODULE past the link table.
uint32_t NextModule(const uint8_t* header, uint32_t module)
{
    if (module >= MAX_MODULES)
        return NO_MODULE;
    return zemBe16(header + LINK_TABLE + LINK_SIZE * module + 4);
}
} // namespace

// Turns an offset within an object into a position on the card and the length of the longest
// contiguous piece from there. An object with scattered modules takes several requests, each
// starting where the last piece ended.
bool ResolveModuleChain(zemSDChunkRequest& request, const uint8_t* header, const zemSDModuleInfo& info)
{
    const zemSDObject object = zemReadObject(header, request.object);
    if (object.used == 0 || object.capacity == 0 || request.offset >= object.capacity)
        return false;
    uint32_t module = object.firstModule;
    if (module == NO_MODULE || module >= MAX_MODULES)
        return false;
    // One link is followed for each whole MiB of the offset, so the walk ends even if the links
    // form a circle.
    for (uint32_t links = request.offset >> 20; links > 0; --links)
    {
        module = NextModule(header, module);
        if (module == NO_MODULE || module >= MAX_MODULES)
            return false;
    }
    if (module >= info.moduleCount)
        return false;

    // With an offset of 2.5 MiB two links were followed and this is 524,288. If the capacity is 5
    // MiB and the next two modules are consecutive, the length grows from 0.5 to 1.5 to 2.5 MiB,
    // the rest of the object.
    const uint32_t inModule = request.offset & MODULE_MASK;
    request.position = GetModuleAddress(module, info) + inModule;
    uint32_t left = object.capacity - request.offset;
    uint32_t length = MODULE_SIZE - inModule;
    if (left <= length)
    {
        request.length = left;
        return true;
    }
    left -= length;
    // A run of consecutive modules is one piece; any other link ends it.
    for (;;)
    {
        const uint32_t next = NextModule(header, module);
        // `next` must be exactly one higher, so the run only climbs and must stop at the card's
        // last module.
        if (next == NO_MODULE || next != module + 1 || next >= info.moduleCount)
            break;
        module = next;
        if (left <= MODULE_SIZE)
        {
            length += left;
            break;
        }
        length += MODULE_SIZE;
        left -= MODULE_SIZE;
    }
    request.length = length;
    return true;
}

bool zemCheckCardVersion(const uint8_t* header, uint32_t unitVersion)
{
    // The lowest byte of the version is ignored: 0x00010203 and 0x000102FF count as the same.
    return (zemBe32(header) >> 8) == (unitVersion >> 8);
}

bool zemCheckHeaderCrc(const uint8_t* header)
{
    return Crc(header, HEADER_CRC) == zemBe32(header + HEADER_CRC);
}

namespace
{
zemSDDescriptorState CheckDescriptor(const uint8_t* bytes, uint32_t crcAt)
{
    const uint32_t stored = zemBe32(bytes + crcAt);
    // The CRC is compared before the test for zero, so a descriptor whose CRC really is 0 still
    // counts as valid.
    if (Crc(bytes, crcAt) == stored)
        return ZEM_SD_DESCRIPTOR_VALID;
    return stored == 0 ? ZEM_SD_DESCRIPTOR_EMPTY : ZEM_SD_DESCRIPTOR_CORRUPTED;
}
} // namespace

zemSDLogDescriptor zemReadLogDescriptor(const uint8_t* header, uint32_t log)
{
    zemSDLogDescriptor result;
    if (log >= LOG_COUNT)
        return result;
    const uint8_t* d = header + LOG_DESCRIPTORS + LOG_DESCRIPTOR_SIZE * log;
    // The other fields are filled whatever the state is, so the caller must look at `state` before
    // relying on them. Both pointers lead into `header` and last only as long as it does.
    result.state = CheckDescriptor(d, LOG_DESCRIPTOR_SIZE - 4);
    result.enabled = d[4] != 0;
    result.bytes = d;
    result.definition = d + LOG_DEFINITION;
    return result;
}

const uint8_t* zemBufferDescriptorBytes(const uint8_t* header, uint32_t buffer)
{
    return buffer < RW_COUNT ? header + RW_DESCRIPTORS + RW_DESCRIPTOR_SIZE * buffer : nullptr;
}

zemSDBufferDescriptor zemParseBufferDescriptor(const uint8_t* d)
{
    zemSDBufferDescriptor result;
    result.state = CheckDescriptor(d, RW_DESCRIPTOR_SIZE - 4);
    result.enabled = d[4] != 0;
    result.number = zemBe16(d + 5);
    std::u16string name;
    // The name has room for 40 UTF-16 units, from byte 7 up to the storage field at byte 87. A
    // name that fills it has no terminating zero, so the count must end the loop.
    for (uint32_t i = 0; i < 40; ++i)
    {
        const char16_t unit = char16_t(zemBe16(d + 7 + 2 * i));
        if (unit == 0)
            break;
        name.push_back(unit);
    }
    result.name = zemFromUtf16(name);
    result.storage = zemBe16(d + 87);
    result.autoTimeIndex = zemBe16(d + 89) == 1;
    result.rows = zemBe32(d + 91);
    result.columns = zemBe32(d + 95);
    result.dataSize = zemBe32(d + 108);
    return result;
}

namespace
{
const uint8_t* StatusCopy(const uint8_t* header, uint32_t record, bool copyB)
{
    return header + STATUS_RECORDS + STATUS_RECORD_SIZE * record + (copyB ? STATUS_COPY_B : 0);
}

// A copy is valid when the CRC over the bytes before its CRC word matches.
bool ValidCopy(const uint8_t* copy, uint32_t crcAt)
{
    return Crc(copy, crcAt) == zemBe32(copy + crcAt);
}
} // namespace

bool zemReadLogStatus(const uint8_t* header, uint32_t log, uint32_t& recordsInUse)
{
    if (log >= LOG_COUNT)
        return false;
    // Copy B is consulted only when copy A fails its CRC. If both fail, `recordsInUse` is left
    // untouched.
    for (bool copyB : {false, true})
    {
        const uint8_t* copy = StatusCopy(header, log, copyB);
        if (ValidCopy(copy, 12))
        {
            recordsInUse = zemBe32(copy + 8);
            return true;
        }
    }
    return false;
}

bool zemReadRecordLogStatus(const uint8_t* header, uint32_t status, uint32_t& bytesInUse)
{
    if (status != AUDIT_STATUS && status != POWER_STATUS)
        return false;
    const uint8_t* a = StatusCopy(header, status, false);
    const uint8_t* b = StatusCopy(header, status, true);
    const bool validA = ValidCopy(a, 16);
    const bool validB = ValidCopy(b, 16);
    // A valid copy A that says 0 does not settle the matter: B is asked first, and 0 stands only
    // if B is invalid or says so too. With A at 0 and B at 512, the result is 512.
    if (validA && zemBe32(a + 12) != 0)
        bytesInUse = zemBe32(a + 12);
    else if (validB)
        bytesInUse = zemBe32(b + 12);
    else if (validA)
        bytesInUse = 0;
    else
        return false;
    return true;
}

uint32_t zemObjectChainBytes(const uint8_t* header, const zemSDModuleInfo& info, uint32_t object)
{
    const zemSDObject o = zemReadObject(header, object);
    if (o.used == 0 || o.capacity == 0)
        return 0;
    std::vector<bool> passed(MAX_MODULES, false);
    uint64_t bytes = 0;
    // `passed` ends the walk when a link leads back to a module already counted, which would
    // otherwise inflate the total.
    for (uint32_t module = o.firstModule; module < info.moduleCount && !passed[module] && bytes < o.capacity;
         module = NextModule(header, module))
    {
        passed[module] = true;
        bytes += MODULE_SIZE;
    }
    // Whole modules are counted, so the sum can exceed the capacity: 2.5 MiB spread over three
    // modules adds up to 3 MiB and is cut to 2.5. A chain that breaks off after two gives 2 MiB.
    return uint32_t(std::min<uint64_t>(bytes, o.capacity));
}

std::vector<uint32_t> zemObjectModules(const uint8_t* header, const zemSDModuleInfo& info, uint32_t object,
                                       uint64_t bytes)
{
    std::vector<uint32_t> modules;
    const zemSDObject o = zemReadObject(header, object);
    std::vector<bool> passed(MAX_MODULES, false);
    // Takes modules in chain order until they cover `bytes`: 2.5 MiB needs three, and 0 gives
    // none. The list is shorter when the chain ends early, so the caller cannot assume that it
    // covers the request.
    for (uint32_t module = o.firstModule; module < info.moduleCount && module < MAX_MODULES && !passed[module] &&
                                          uint64_t(modules.size()) * MODULE_SIZE < bytes;
         module = NextModule(header, module))
    {
        passed[module] = true;
        modules.push_back(module);
    }
    return modules;
}
