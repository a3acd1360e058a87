/*
 * Turns a unit's big-endian system information into a tree of typed values and answers dotted-key
 * queries on it. ReadFromUnit fetches the bytes and hands them to Parse, which fills one map per
 * level and a child block for each nested record. The getters share Lookup, which lower-cases the
 * key and lets FindValue walk down to the right level. Values are converted once while parsing, so
 * a getter only narrows a stored form, and a missing key gives zero or null.
 */
#include "common/plugin/zemSystemInfoBlock.h"

#include <cstring>

#include "common/files/zemTextCodec.h"
#include "common/plugin/zemComms.h"

namespace
{
// Shared fallback for GetRaw8, static so that the returned pointer stays valid.
const unsigned char kZeroRaw[8] = {};
// Each level costs at least one 16-byte header, but a deep chain of nested
// blocks would still exhaust the stack: deeper levels end their sequence.
const int kMaxDepth = 32;

// The first byte ends up highest: 01 02 gives 0x0102 = 258. The result holds at most 8 bytes.
uint64_t ReadBE(const unsigned char* p, size_t n)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The width the conversions read for a type. Type 1 is sized by its record instead, and 0 for
// unknown types lets ParseLevel skip them by their stated length.
size_t NeededBytes(unsigned short type)
{
    switch (type)
    {
    case 2:
    case 6:
        return 1;
    case 3:
    case 7:
        return 2;
    case 4:
    case 8:
    case 10:
        return 4;
    case 5:
    case 9:
    case 11:
    case 12:
        return 8;
    default:
        return 0;
    }
}

void FillInteger(zemSystemInfoBlock::Value& v, uint64_t bits, size_t width, bool isSigned)
{
    if (isSigned)
    {
        // Moves the value's sign bit to bit 63 and back down, copying it on the way. One byte 0xFE
        // is shifted by 56 and becomes -2; the unsigned form then holds the same 64 bits, so
        // GetUInt16 reads 65534.
        const unsigned shift = unsigned(64 - 8 * width);
        v.s64 = (int64_t)(bits << shift) >> shift;
        v.u64 = (uint64_t)v.s64;
        v.d = (double)v.s64;
    }
    else
    {
        v.u64 = bits;
        v.s64 = (int64_t)bits;
        v.d = (double)bits;
    }
}

// The range is tested before the cast because converting an out-of-range double to an integer is
// undefined. NaN fails both comparisons and ends as 0. For -1.5 the signed form is -1 and the
// unsigned form has all bits set.
void FillFloating(zemSystemInfoBlock::Value& v, double d)
{
    v.d = d;
    // Truncated toward zero to 64 bits; out-of-range values are clamped.
    if (d >= 9.2233720368547758e18)
        v.s64 = INT64_MAX;
    else if (d <= -9.2233720368547758e18)
        v.s64 = INT64_MIN;
    else if (d != d)
        v.s64 = 0;
    else
        v.s64 = (int64_t)d;
    v.u64 = (uint64_t)v.s64;
}
} // namespace

zemSystemInfoBlock::zemSystemInfoBlock() = default;
zemSystemInfoBlock::~zemSystemInfoBlock() = default;

bool zemSystemInfoBlock::ReadFromUnit(zemComms* channel)
{
    if (!channel)
        return false;
    uint32_t size = 0;
    // Channels of the command set refuse a larger size with their own text.
    if (!channel->GetSystemInfo(&size) || size > ZEM_MAX_SYSTEM_INFO_SIZE)
        return false;
    std::vector<uint8_t> data;
    try
    {
        // Reserved before the unit's memory, so running out here leaves nothing to give back.
        data.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        return false; // runs on workers: nothing may escape
    }
    std::unique_ptr<zemMemoryHandle> block(channel->Allocate(size));
    if (!block)
        return false;
    // The first step that fails skips the rest, but control still reaches Deallocate. That call
    // must come before the unique_ptr deletes the record it needs.
    const bool read = channel->SystemInfoCopy(block.get()) && channel->WaitForMemoryReady(block.get(), nullptr) &&
                      channel->MemRead(block.get(), 0, size, data.data(), nullptr);
    channel->Deallocate(block.get());
    if (!read)
        return false;
    // Parse clears the old tree at once, so it runs only when all bytes have arrived.
    Parse(data.data(), data.size());
    return true;
}

// Also destroys the child blocks, so pointers obtained earlier from GetBlock or FindValue into
// them must not be used afterwards.
void zemSystemInfoBlock::Clear()
{
    m_names.clear();
    m_values.clear();
}

void zemSystemInfoBlock::Parse(const unsigned char* data, size_t length)
{
    Clear();
    // Null data counts as length 0 and leaves the tree empty.
    ParseLevel(data, data ? length : 0, 0);
}

// Reads one level of records: 12 bytes of name, 2 of type, 2 of value length, then the value. It
// adds to this block without clearing it. A malformed record ends only its own level; the records
// before it stay, and the parent level goes on after the nested block.
void zemSystemInfoBlock::ParseLevel(const unsigned char* data, size_t length, int depth)
{
    size_t offset = 0;
    while (offset + 16 <= length)
    {
        const unsigned char* rec = data + offset;
        const unsigned short type = (unsigned short)ReadBE(rec + 12, 2);
        const size_t valueLength = (size_t)ReadBE(rec + 14, 2);
        if (type == 0 || valueLength == 0)
            break;
        const size_t available = length - offset - 16;
        // The test uses the bytes that will be read, not the stated length, so no conversion runs
        // past the end. Nested blocks stop at depth 31, the top level being 0.
        const size_t needed = type == 1 ? valueLength : NeededBytes(type);
        if (needed > available || (type == 1 && depth + 1 >= kMaxDepth))
            break;

        size_t nameLength = 0;
        // A name that fills all 12 bytes has no terminator, hence the count limit.
        while (nameLength < 12 && rec[nameLength] != 0)
            ++nameLength;
        const wxString name = zemFromCp1252(reinterpret_cast<const char*>(rec), nameLength).Lower();
        m_names.push_back(name);

        const unsigned char* value = rec + 16;
        Value v;
        v.type = type;
        bool known = true;
        switch (type)
        {
        case 1:
            v.child.reset(new zemSystemInfoBlock);
            v.child->ParseLevel(value, valueLength, depth + 1);
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            FillInteger(v, ReadBE(value, NeededBytes(type)), NeededBytes(type), false);
            break;
        case 6:
        case 7:
        case 8:
        case 9:
            FillInteger(v, ReadBE(value, NeededBytes(type)), NeededBytes(type), true);
            break;
        case 10: {
            const uint32_t bits = (uint32_t)ReadBE(value, 4);
            float f;
            // Copies the bit pattern; a cast would convert the integer's numeric value instead.
            std::memcpy(&f, &bits, 4);
            FillFloating(v, f);
            break;
        }
        case 11: {
            const uint64_t bits = ReadBE(value, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            FillFloating(v, d);
            break;
        }
        case 12:
            std::memcpy(v.raw, value, 8);
            break;
        default:
            known = false;
            break;
        }
        // A repeated name replaces the earlier value, so the last one wins, while the name list
        // keeps both.
        if (known)
            m_values[name] = std::move(v);
        // Steps by the stated length, so surplus value bytes are passed over: a type 4 record of
        // length 8 has 4 bytes read, and the next record starts 24 bytes on. A length beyond the
        // end simply stops the loop.
        offset += 16 + valueLength;
    }
}

void zemSystemInfoBlock::CopyFrom(const zemSystemInfoBlock& other)
{
    // Clear would otherwise empty the source before it is copied.
    if (&other == this)
        return;
    Clear();
    m_names = other.m_names;
    for (const auto& entry : other.m_values)
    {
        Value& v = m_values[entry.first];
        v.type = entry.second.type;
        v.u64 = entry.second.u64;
        v.s64 = entry.second.s64;
        v.d = entry.second.d;
        std::memcpy(v.raw, entry.second.raw, 8);
        if (entry.second.child)
        {
            // Children are held by unique_ptr, so each is rebuilt recursively and the two trees
            // share nothing.
            v.child.reset(new zemSystemInfoBlock);
            v.child->CopyFrom(*entry.second.child);
        }
    }
}

// For "software.versions.main.firmware" it descends through three blocks and leaves "firmware" in
// key, without checking that this last name exists. The key must already be lower-case, as stored
// names are and the map compares exactly. On failure key is left partly consumed.
const zemSystemInfoBlock* zemSystemInfoBlock::FindValue(wxString& key) const
{
    const zemSystemInfoBlock* block = this;
    int dot;
    while ((dot = key.Find('.')) != wxNOT_FOUND)
    {
        const wxString component = key.Left((size_t)dot);
        key = key.Mid((size_t)dot + 1);
        auto it = block->m_values.find(component);
        if (it == block->m_values.end() || !it->second.child)
            return nullptr;
        block = it->second.child.get();
    }
    return block;
}

const zemSystemInfoBlock::Value* zemSystemInfoBlock::Lookup(const wxString& key) const
{
    wxString last = key.Lower();
    const zemSystemInfoBlock* block = FindValue(last);
    if (!block)
        return nullptr;
    auto it = block->m_values.find(last);
    return it == block->m_values.end() ? nullptr : &it->second;
}

// The 0 for a missing key is unambiguous, because ParseLevel stops at type 0 and never stores it.
unsigned short zemSystemInfoBlock::GetType(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? v->type : 0;
}

// Integer forms keep the low bits of the 64-bit forms; block, raw and unknown
// values hold zeros there.
uint8_t zemSystemInfoBlock::GetUInt8(const wxString& key) const
{
    // A stored 300 reads as 44 here, its low 8 bits.
    const Value* v = Lookup(key);
    return v ? (uint8_t)v->u64 : 0;
}
uint16_t zemSystemInfoBlock::GetUInt16(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? (uint16_t)v->u64 : 0;
}
uint32_t zemSystemInfoBlock::GetUInt32(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? (uint32_t)v->u64 : 0;
}
uint64_t zemSystemInfoBlock::GetUInt64(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? v->u64 : 0;
}
int8_t zemSystemInfoBlock::GetInt8(const wxString& key) const
{
    // A stored unsigned 200 reads as -56.
    const Value* v = Lookup(key);
    return v ? (int8_t)v->s64 : 0;
}
int16_t zemSystemInfoBlock::GetInt16(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? (int16_t)v->s64 : 0;
}
int32_t zemSystemInfoBlock::GetInt32(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? (int32_t)v->s64 : 0;
}
int64_t zemSystemInfoBlock::GetInt64(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? v->s64 : 0;
}
// Works for integer records too, since their floating form is filled while parsing.
float zemSystemInfoBlock::GetFloat(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? (float)v->d : 0.0f;
}
double zemSystemInfoBlock::GetDouble(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? v->d : 0.0;
}

// The block stays owned by this tree. A value that is not a block gives null, just as a missing
// key does.
const zemSystemInfoBlock* zemSystemInfoBlock::GetBlock(const wxString& key) const
{
    const Value* v = Lookup(key);
    return v ? v->child.get() : nullptr;
}

const unsigned char* zemSystemInfoBlock::GetRaw8(const wxString& key) const
{
    const Value* v = Lookup(key);
    return (v && v->type == 12) ? v->raw : kZeroRaw;
}
