#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// The raw layout the unit writes on its SD card: a fixed header followed by
// data modules of 1 MiB. Every number on the card is big-endian and every CRC
// is zlib's crc32 started at 0. The functions here read a header held in
// memory; none of them touches a drive or a window.
namespace zemSDCard
{
constexpr uint32_t HEADER_SIZE = 499996;
constexpr uint32_t MODULE_BASE = 500224;
constexpr uint32_t MODULE_SIZE = 1u << 20;
constexpr uint32_t MODULE_MASK = MODULE_SIZE - 1;
// The link table has room for this many modules; a number at or above it
// cannot be followed and ends a chain.
constexpr uint32_t MAX_MODULES = 2002;
constexpr uint16_t NO_MODULE = 0xFFFF;

constexpr uint32_t LINK_TABLE = 4;
constexpr uint32_t LINK_SIZE = 6;
constexpr uint32_t OBJECT_DESCRIPTORS = 12018;
constexpr uint32_t OBJECT_DESCRIPTOR_SIZE = 14;
constexpr uint32_t OBJECT_COUNT = 102;
constexpr uint32_t HEADER_CRC = 13446;
constexpr uint32_t LOG_DESCRIPTORS = 13450;
constexpr uint32_t LOG_DESCRIPTOR_SIZE = 226;
constexpr uint32_t LOG_DEFINITION = 5;
constexpr uint32_t LOG_DEFINITION_SIZE = 217;
constexpr uint32_t LOG_COUNT = 60;
constexpr uint32_t RW_DESCRIPTORS = 27010;
constexpr uint32_t RW_DESCRIPTOR_SIZE = 116;
constexpr uint32_t RW_COUNT = 40;
constexpr uint32_t ALARM_DETAILS = 31728;
constexpr uint32_t ALARM_DETAILS_LOG_SIZE = 40478;
constexpr uint32_t ALARM_DETAILS_COUNT = 10;
constexpr uint32_t ALARM_DETAILS_SIZE = ALARM_DETAILS_LOG_SIZE * ALARM_DETAILS_COUNT;
constexpr uint32_t STATUS_RECORDS = 436508;
constexpr uint32_t STATUS_RECORD_SIZE = 1024;
constexpr uint32_t STATUS_COPY_B = 512;
constexpr uint32_t AUDIT_STATUS = 60;
constexpr uint32_t POWER_STATUS = 61;

// Object descriptors: audit, power, the data logs, then the R/W buffers.
constexpr uint32_t AUDIT_OBJECT = 0;
constexpr uint32_t POWER_OBJECT = 1;
constexpr uint32_t FIRST_LOG_OBJECT = 2;
constexpr uint32_t FIRST_RW_OBJECT = 62;

uint32_t Crc(const uint8_t* data, uint32_t length);
} // namespace zemSDCard

// The card size and the number of modules on it. A drive of 4 GiB or more
// counts as the largest card the layout addresses; the count never exceeds
// the link table.
struct zemSDModuleInfo
{
    uint32_t cardSize = 0;
    uint32_t moduleCount = 0;
};
zemSDModuleInfo zemMakeModuleInfo(uint64_t driveSize);

// The card position of a module, 0 for one that does not exist.
uint32_t GetModuleAddress(uint32_t module, const zemSDModuleInfo& info);

// A piece of an object: the caller names the object descriptor and the offset
// inside the object; on success position and length say where that offset
// lies on the card and how many bytes can be read there in one go.
struct zemSDChunkRequest
{
    uint32_t object = 0;
    uint32_t offset = 0;
    uint32_t position = 0;
    uint32_t length = 0;
};

// `header` holds the first zemSDCard::HEADER_SIZE bytes of the card.
bool ResolveModuleChain(zemSDChunkRequest& request, const uint8_t* header, const zemSDModuleInfo& info);

// The fields of one object descriptor.
struct zemSDObject
{
    uint16_t firstModule = 0;
    uint32_t capacity = 0;
    uint32_t used = 0; // must be non-zero to be read; audit/power: bytes decoded
};
zemSDObject zemReadObject(const uint8_t* header, uint32_t object);

// Header checks: the version word against the unit's (major, minor and build
// equal) and the header CRC.
bool zemCheckCardVersion(const uint8_t* header, uint32_t unitVersion);
bool zemCheckHeaderCrc(const uint8_t* header);

// What a log or R/W buffer descriptor's CRC says.
enum zemSDDescriptorState
{
    ZEM_SD_DESCRIPTOR_VALID,
    ZEM_SD_DESCRIPTOR_EMPTY,    // CRC word 0: a slot never used
    ZEM_SD_DESCRIPTOR_CORRUPTED // a wrong non-zero CRC word
};

struct zemSDLogDescriptor
{
    zemSDDescriptorState state = ZEM_SD_DESCRIPTOR_EMPTY;
    bool enabled = false;
    const uint8_t* bytes = nullptr;      // the whole descriptor
    const uint8_t* definition = nullptr; // LOG_DEFINITION_SIZE bytes
};
zemSDLogDescriptor zemReadLogDescriptor(const uint8_t* header, uint32_t log);

struct zemSDBufferDescriptor
{
    zemSDDescriptorState state = ZEM_SD_DESCRIPTOR_EMPTY;
    bool enabled = false;
    uint16_t number = 0;
    wxString name;
    uint16_t storage = 0; // 0: on the card
    bool autoTimeIndex = false;
    uint32_t rows = 0;
    uint32_t columns = 0;
    uint32_t dataSize = 0;
};
// `bytes` holds RW_DESCRIPTOR_SIZE bytes (a card's or a backup's copy).
zemSDBufferDescriptor zemParseBufferDescriptor(const uint8_t* bytes);
const uint8_t* zemBufferDescriptorBytes(const uint8_t* header, uint32_t buffer);

// Records in use of data log `log` from the first valid status copy; false
// when neither copy is valid.
bool zemReadLogStatus(const uint8_t* header, uint32_t log, uint32_t& recordsInUse);

// Bytes in use of the audit (AUDIT_STATUS) or power (POWER_STATUS) log; false
// when neither copy is valid.
bool zemReadRecordLogStatus(const uint8_t* header, uint32_t status, uint32_t& bytesInUse);

// The bytes of an object its module chain really holds on this card, never
// more than its capacity: the chain ends at 0xFFFF, at a module that is not
// on the card, or where it runs into a module it already passed. 0 for an
// object that cannot be read (the checks of ResolveModuleChain).
uint32_t zemObjectChainBytes(const uint8_t* header, const zemSDModuleInfo& info, uint32_t object);
// The modules that hold the object's first `bytes` bytes, in chain order
// (as far as the chain goes).
std::vector<uint32_t> zemObjectModules(const uint8_t* header, const zemSDModuleInfo& info, uint32_t object,
                                       uint64_t bytes);
