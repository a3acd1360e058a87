/*
 * Holds one value in several forms at once and converts it to and from the unit's big-endian bytes
 * and the PC's typed file records. Numeric setters go through StoreForms, which fills the integer
 * and floating forms together, and then SetRaw; setters of composite values and ids add their own
 * fields after that, because the numeric step overwrites or clears some of them. Read and ReadFile
 * decode bytes and hand the result mostly to these setters, while Write and WriteFile pick the
 * form that the given type names. The object does not record which type was set last, so the
 * caller must pass the matching type to Write, WriteFile and IsEqual.
 */
#include "ids/zemIdValue.h"

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"

#include <cmath>
#include <cstring>

#include "common/files/zemTextCodec.h"
#include "common/threads/zemMessageSeam.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"

namespace
{
// The byte order of the PC is little-endian; the unit's is big-endian.
void PutBE(uint8_t* dst, const void* src, size_t n)
{
    const uint8_t* s = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < n; ++i)
        dst[i] = s[n - 1 - i];
}

// The inverse of PutBE. Both reverse all n bytes, so they suit a single number and not a structure
// of several.
void GetBE(void* dst, const uint8_t* src, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < n; ++i)
        d[i] = src[n - 1 - i];
}

// Bytes 0x12 0x34 give 0x1234. Shifts make this independent of the PC's byte order, unlike PutBE
// and GetBE.
uint16_t BE16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

void PutBE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// Rounds to nearest (ties to even); out of range gives 0x80000000, as the
// unit's own conversion does.
int32_t RoundToInt32(double d)
{
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(d);
    // The test is negated so that NaN, for which both comparisons are false, also takes the
    // out-of-range branch; converting it to an integer would be undefined.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return INT32_MIN;
    return int32_t(r);
}

// Drops the fraction, so -2.7 gives -2, where RoundToInt32 would give -3. The float is widened
// first because a float cannot hold 2147483647 exactly, while a double can.
int32_t TruncToInt32(float f)
{
    const double t = std::trunc(double(f));
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return INT32_MIN;
    return int32_t(t);
}

int64_t TruncToInt64(float f)
{
    const double t = std::trunc(double(f));
    // The upper bound is exclusive here: 2^63 is the nearest double to the largest int64_t and is
    // itself out of range.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(t);
}

void Unhandled(const char* where)
{
    zemMessageBox(wxString::Format("UNHANDLED TYPE - ALERT A DEV (%s) !", where));
}

// Writes the fields one by one, so padding in the structure never reaches the output: two doubles
// at 0 and 8, then six 16-bit words from 16 on, 28 bytes in all. The big-endian form goes to the
// unit; the other serves files, raw bytes and comparison.
void LiquidToBytes(const zemLiquidIP& v, uint8_t out[ZEM_LIQUIDIP_SIZE], bool bigEndian)
{
    // This order fixes the stored layout and must match the assignments at the end of
    // LiquidFromBytes.
    const uint16_t words[6] = {v.pulsesA, v.pulsesB, v.additionalA, v.additionalB, v.missingA, v.missingB};
    if (bigEndian)
    {
        PutBE(out, &v.frequencyA, 8);
        PutBE(out + 8, &v.frequencyB, 8);
        for (int i = 0; i < 6; ++i)
            PutBE16(out + 16 + 2 * i, words[i]);
    }
    else
    {
        std::memcpy(out, &v.frequencyA, 8);
        std::memcpy(out + 8, &v.frequencyB, 8);
        std::memcpy(out + 16, words, 12);
    }
}

// Expects 28 readable bytes at `in`; both callers check the length first.
zemLiquidIP LiquidFromBytes(const uint8_t* in, bool bigEndian)
{
    zemLiquidIP v;
    uint16_t words[6];
    if (bigEndian)
    {
        GetBE(&v.frequencyA, in, 8);
        GetBE(&v.frequencyB, in + 8, 8);
        for (int i = 0; i < 6; ++i)
            words[i] = BE16(in + 16 + 2 * i);
    }
    else
    {
        std::memcpy(&v.frequencyA, in, 8);
        std::memcpy(&v.frequencyB, in + 8, 8);
        std::memcpy(words, in + 16, 12);
    }
    v.pulsesA = words[0];
    v.pulsesB = words[1];
    v.additionalA = words[2];
    v.additionalB = words[3];
    v.missingA = words[4];
    v.missingB = words[5];
    return v;
}
} // namespace

// The number of bytes a type takes in the unit's form. 0 means that the type has none, and Read
// and Write refuse it on that ground.
uint32_t zemIdTypeSize(uint16_t type)
{
    static const uint8_t sizes[18] = {0, 8, 4, 1, 2, 4, 1, 2, 4, 12, 8, 12, 4, 28, 4, 6, 0, 80};
    return type < 18 ? sizes[type] : 0;
}

// The arrays start as zero because IsEqual compares them whole, including bytes that no setter has
// written.
zemIdValue::zemIdValue()
{
    std::memset(m_raw, 0, sizeof m_raw);
    std::memset(m_string, 0, sizeof m_string);
}

// Clears the rest of the buffer, so a short value set after a longer one leaves no old bytes for
// IsEqual to find. `n` must not exceed the size of m_raw.
void zemIdValue::SetRaw(const void* bytes, size_t n)
{
    std::memset(m_raw, 0, sizeof m_raw);
    std::memcpy(m_raw, bytes, n);
}

// Brings the numeric forms in step, so a value set as one type can be read as another. The narrow
// forms keep just the low bits: 200 becomes -56 in m_s8. The raw bytes are left to the caller.
void zemIdValue::StoreForms(int32_t s32, uint32_t u32, double d, float f)
{
    m_long = m_int = s32;
    m_ulong = m_uint = u32;
    m_s8 = int8_t(s32);
    m_s16 = int16_t(s32);
    m_u8 = uint8_t(u32);
    m_u16 = uint16_t(u32);
    m_double = d;
    m_float = f;
    m_xmtr.value = d;
    m_meterIP.value = d;
    m_liquid.frequencyA = d;
    // A number refers to no id, so an earlier reference is dropped. SetId therefore has to set
    // m_ref after this has run.
    m_ref = nullptr;
}

// 2.5 is kept as it is in the floating forms and becomes 2 in the integer ones. The unsigned form
// comes from the signed result, so -1.0 gives 0xFFFFFFFF.
void zemIdValue::SetDouble(double v)
{
    const int32_t i = RoundToInt32(v);
    StoreForms(i, uint32_t(i), v, float(v));
    SetRaw(&v, sizeof v);
}

// Truncates where SetDouble rounds. The unsigned form goes through 64 bits, so 3000000000 survives
// in it although the signed form becomes INT32_MIN.
void zemIdValue::SetFloat(float v)
{
    StoreForms(TruncToInt32(v), uint32_t(uint64_t(TruncToInt64(v))), double(v), v);
    SetRaw(&v, sizeof v);
}

// Takes the value widened to 64 bits; the 32-bit forms keep its low half. An int8_t of -2 thus
// gives 0xFFFFFFFE unsigned and -2.0 as double.
void zemIdValue::StoreInteger(int64_t v, bool isUnsigned)
{
    const double d = isUnsigned ? double(uint64_t(v)) : double(v);
    StoreForms(int32_t(uint32_t(uint64_t(v))), uint32_t(uint64_t(v)), d, float(d));
}

// This and the integer setters below put only the bytes of their own width into the raw buffer, in
// the PC's order; a short of -2 gives FE FF followed by zeros.
void zemIdValue::SetChar(int8_t v)
{
    StoreInteger(v, false);
    SetRaw(&v, 1);
}

void zemIdValue::SetShort(int16_t v)
{
    StoreInteger(v, false);
    SetRaw(&v, 2);
}

void zemIdValue::SetLong(int32_t v)
{
    StoreInteger(v, false);
    SetRaw(&v, 4);
}

void zemIdValue::SetUChar(uint8_t v)
{
    StoreInteger(v, true);
    SetRaw(&v, 1);
}

void zemIdValue::SetUShort(uint16_t v)
{
    StoreInteger(v, true);
    SetRaw(&v, 2);
}

void zemIdValue::SetULong(uint32_t v)
{
    StoreInteger(v, true);
    SetRaw(&v, 4);
}

// The numeric forms follow the measured value, and the word is kept beside it. SetDouble must come
// first, since it clears the raw buffer in which the word then takes bytes 8 to 11.
void zemIdValue::SetXMtr(double value, uint32_t word)
{
    SetDouble(value);
    m_xmtr.value = value;
    m_xmtr.word = word;
    std::memcpy(m_raw + 8, &word, 4);
}

void zemIdValue::SetMeterIP(double frequency, uint32_t word)
{
    SetDouble(frequency);
    m_meterIP.value = frequency;
    m_meterIP.word = word;
    std::memcpy(m_raw + 8, &word, 4);
}

// A time has no numeric form, so the numbers become 0. The two words are the eight stored bytes as
// they stand, and they replace the raw bytes that SetDouble has just written.
void zemIdValue::SetTime(uint32_t first, uint32_t second)
{
    SetDouble(0.0);
    m_time[0] = first;
    m_time[1] = second;
    std::memcpy(m_raw, m_time, 8);
}

// frequencyA stands for the whole value in the numeric forms. The raw bytes come from
// LiquidToBytes and not from the structure, so padding cannot make equal values differ.
void zemIdValue::SetLiquidIP(const zemLiquidIP& v)
{
    SetDouble(v.frequencyA);
    m_liquid = v;
    uint8_t bytes[ZEM_LIQUIDIP_SIZE];
    LiquidToBytes(v, bytes, false);
    SetRaw(bytes, sizeof bytes);
}

// The six bytes are held in address order, split into 4 and 2 just for passing; neither part is a
// number to be byte-swapped.
void zemIdValue::SetMAC(uint32_t first4, uint16_t last2)
{
    std::memcpy(m_mac, &first4, 4);
    std::memcpy(m_mac + 4, &last2, 2);
    SetRaw(m_mac, 6);
}

void zemIdValue::SetString(const char16_t units[ZEM_ID_STRING_UNITS])
{
    std::memcpy(m_string, units, sizeof m_string);
}

// Copies the whole array. A text that fills it has no ending zero, so the reader must stop at
// ZEM_ID_STRING_UNITS.
void zemIdValue::GetString(char16_t units[ZEM_ID_STRING_UNITS]) const
{
    std::memcpy(units, m_string, sizeof m_string);
}

// The numeric forms get the id number, or 0 for null. Only the pointer is kept, so the id must
// outlive its use through this value.
void zemIdValue::SetId(zemIdType* id)
{
    SetULong(id ? id->GetIdNumber() : 0);
    m_ref = id;
    // Two references to the same id object have equal raw bytes.
    std::memset(m_raw, 0, sizeof m_raw);
    if (id)
        std::memcpy(m_raw, &id, sizeof id);
}

void zemIdValue::Clear()
{
    SetDouble(0.0);
}

// Compares just the form that `type` names; the other forms may differ.
bool zemIdValue::IsEqual(const zemIdValue& o, uint16_t type) const
{
    switch (type)
    {
    case ZEM_TYPE_DOUBLE:
        return m_double == o.m_double;
    case ZEM_TYPE_FLOAT:
        return m_float == o.m_float;
    case ZEM_TYPE_UCHAR:
        return m_u8 == o.m_u8;
    case ZEM_TYPE_USHORT:
        return m_u16 == o.m_u16;
    case ZEM_TYPE_ULONG:
    case ZEM_TYPE_IPADDRESS:
        return m_ulong == o.m_ulong;
    case ZEM_TYPE_CHAR:
        return m_s8 == o.m_s8;
    case ZEM_TYPE_SHORT:
        return m_s16 == o.m_s16;
    case ZEM_TYPE_LONG:
        return m_long == o.m_long;
    case ZEM_TYPE_XMTR:
        // The bytes are compared, not the numbers: a NaN equals the same NaN, and 0.0 differs from
        // -0.0. The plain double and float cases above behave the other way round.
        return std::memcmp(&m_xmtr.value, &o.m_xmtr.value, 8) == 0 && m_xmtr.word == o.m_xmtr.word;
    case ZEM_TYPE_TIME:
        return m_time[0] == o.m_time[0] && m_time[1] == o.m_time[1];
    case ZEM_TYPE_METERIP:
        return std::memcmp(&m_meterIP.value, &o.m_meterIP.value, 8) == 0 && m_meterIP.word == o.m_meterIP.word;
    case ZEM_TYPE_LIQUIDIP: {
        uint8_t a[ZEM_LIQUIDIP_SIZE], b[ZEM_LIQUIDIP_SIZE];
        LiquidToBytes(m_liquid, a, false);
        LiquidToBytes(o.m_liquid, b, false);
        return std::memcmp(a, b, sizeof a) == 0;
    }
    case ZEM_TYPE_MAC:
        return std::memcmp(m_mac, o.m_mac, 6) == 0;
    case ZEM_TYPE_STRING:
        return std::memcmp(m_string, o.m_string, sizeof m_string) == 0;
    case ZEM_TYPE_ID: {
        // No reference goes out as id 0 and reads back as the none id: one value.
        const auto isNone = [](const zemIdType* id) {
            return !id || (id->GetManager() && id == id->GetManager()->GetNoneId());
        };
        // If either side is none, they are equal only when both are. Past this point both refer to
        // real ids and the pointers decide.
        if (isNone(m_ref) || isNone(o.m_ref))
            return isNone(m_ref) && isNone(o.m_ref);
        return m_ref == o.m_ref;
    }
    default:
        return std::memcmp(m_raw, o.m_raw, sizeof m_raw) == 0;
    }
}

// Decodes the unit's form from the start of `src`; bytes beyond the size of the type are ignored.
// The checks come before any setter, so a refused read leaves the value unchanged.
bool zemIdValue::Read(uint16_t type, const uint8_t* src, size_t size, zemFCIdManager& manager)
{
    const uint32_t need = zemIdTypeSize(type);
    if (need == 0)
    {
        Unhandled("zemIdValue::Read");
        return false;
    }
    if (!src || size < need)
        return false;
    switch (type)
    {
    case ZEM_TYPE_DOUBLE: {
        double v;
        GetBE(&v, src, 8);
        SetDouble(v);
        break;
    }
    case ZEM_TYPE_FLOAT: {
        float v;
        GetBE(&v, src, 4);
        SetFloat(v);
        break;
    }
    case ZEM_TYPE_UCHAR:
        SetUChar(src[0]);
        break;
    case ZEM_TYPE_CHAR:
        SetChar(int8_t(src[0]));
        break;
    case ZEM_TYPE_USHORT:
        SetUShort(BE16(src));
        break;
    case ZEM_TYPE_SHORT:
        SetShort(int16_t(BE16(src)));
        break;
    case ZEM_TYPE_ULONG:
    case ZEM_TYPE_IPADDRESS:
    case ZEM_TYPE_LONG: {
        uint32_t v;
        GetBE(&v, src, 4);
        if (type == ZEM_TYPE_LONG)
            SetInt(int32_t(v));
        else
            SetUInt(v);
        break;
    }
    case ZEM_TYPE_XMTR:
    case ZEM_TYPE_METERIP: {
        double v;
        GetBE(&v, src, 8);
        // The word travels as two 16-bit halves, low half first, each big-endian: bytes 12 34 56
        // 78 give 0x56781234. Reading it with GetBE as one 32-bit number would swap the halves.
        const uint32_t word = uint32_t(BE16(src + 8)) | uint32_t(BE16(src + 10)) << 16;
        if (type == ZEM_TYPE_XMTR)
            SetXMtr(v, word);
        else
            SetMeterIP(v, word);
        break;
    }
    case ZEM_TYPE_TIME: {
        uint32_t w[2];
        // The parts of a time are single bytes, so there is no byte order to turn.
        std::memcpy(w, src, 8);
        SetTime(w[0], w[1]);
        break;
    }
    case ZEM_TYPE_ID:
        SetId(manager.FindById(BE16(src), BE16(src + 2)));
        break;
    case ZEM_TYPE_MAC: {
        uint32_t first;
        uint16_t last;
        std::memcpy(&first, src, 4);
        std::memcpy(&last, src + 4, 2);
        SetMAC(first, last);
        break;
    }
    case ZEM_TYPE_STRING:
        for (size_t i = 0; i < ZEM_ID_STRING_UNITS; ++i)
            m_string[i] = char16_t(BE16(src + 2 * i));
        break;
    case ZEM_TYPE_LIQUIDIP:
        SetLiquidIP(LiquidFromBytes(src, true));
        break;
    }
    return true;
}

// The counterpart of Read, with the same layout for each type; a change to one needs the same
// change in the other. When it returns false, nothing has been written to `dst`.
bool zemIdValue::Write(uint16_t type, uint8_t* dst, size_t size) const
{
    const uint32_t need = zemIdTypeSize(type);
    if (need == 0)
    {
        Unhandled("zemIdValue::Write");
        return false;
    }
    if (!dst || size < need)
        return false;
    switch (type)
    {
    case ZEM_TYPE_DOUBLE:
        PutBE(dst, &m_double, 8);
        break;
    case ZEM_TYPE_FLOAT:
        PutBE(dst, &m_float, 4);
        break;
    case ZEM_TYPE_UCHAR:
        dst[0] = m_u8;
        break;
    case ZEM_TYPE_CHAR:
        dst[0] = uint8_t(m_s8);
        break;
    case ZEM_TYPE_USHORT:
        PutBE16(dst, m_u16);
        break;
    case ZEM_TYPE_SHORT:
        PutBE16(dst, uint16_t(m_s16));
        break;
    case ZEM_TYPE_ULONG:
    case ZEM_TYPE_IPADDRESS:
        PutBE(dst, &m_uint, 4);
        break;
    case ZEM_TYPE_LONG:
        PutBE(dst, &m_int, 4);
        break;
    case ZEM_TYPE_XMTR:
    case ZEM_TYPE_METERIP: {
        const zemIdComposite& c = type == ZEM_TYPE_XMTR ? m_xmtr : m_meterIP;
        PutBE(dst, &c.value, 8);
        // Low half first, as Read expects: 0x56781234 goes out as 12 34 56 78.
        PutBE16(dst + 8, uint16_t(c.word));
        PutBE16(dst + 10, uint16_t(c.word >> 16));
        break;
    }
    case ZEM_TYPE_TIME:
        std::memcpy(dst, m_time, 8);
        break;
    case ZEM_TYPE_ID:
        // The unit gets number and element index, with {0, 0} for no reference; files store the
        // unique name instead.
        PutBE16(dst, m_ref ? m_ref->GetIdNumber() : 0);
        PutBE16(dst + 2, m_ref ? m_ref->GetElementIndex() : 0);
        break;
    case ZEM_TYPE_MAC:
        std::memcpy(dst, m_mac, 6);
        break;
    case ZEM_TYPE_STRING:
        for (size_t i = 0; i < ZEM_ID_STRING_UNITS; ++i)
            PutBE16(dst + 2 * i, uint16_t(m_string[i]));
        break;
    case ZEM_TYPE_LIQUIDIP:
        LiquidToBytes(m_liquid, dst, true);
        break;
    }
    return true;
}

// Writes one record: a type byte, a length byte and the payload in the PC's byte order. The length
// lets ReadFile take in the payload without knowing the type.
bool zemIdValue::WriteFile(uint16_t type, zemIdFileWriter& out) const
{
    uint8_t buf[256];
    size_t len = 0;
    bool fits = true;
    switch (type)
    {
    case ZEM_TYPE_DOUBLE:
        // The length is assigned inside the call, so the copied and the recorded size cannot drift
        // apart; the cases below do the same.
        std::memcpy(buf, &m_double, len = 8);
        break;
    case ZEM_TYPE_FLOAT:
        std::memcpy(buf, &m_float, len = 4);
        break;
    case ZEM_TYPE_UCHAR:
        buf[0] = m_u8, len = 1;
        break;
    case ZEM_TYPE_CHAR:
        buf[0] = uint8_t(m_s8), len = 1;
        break;
    case ZEM_TYPE_USHORT:
        std::memcpy(buf, &m_u16, len = 2);
        break;
    case ZEM_TYPE_SHORT:
        std::memcpy(buf, &m_s16, len = 2);
        break;
    case ZEM_TYPE_ULONG:
    case ZEM_TYPE_IPADDRESS:
        std::memcpy(buf, &m_ulong, len = 4);
        break;
    case ZEM_TYPE_LONG:
        std::memcpy(buf, &m_long, len = 4);
        break;
    case ZEM_TYPE_XMTR:
    case ZEM_TYPE_METERIP: {
        const zemIdComposite& c = type == ZEM_TYPE_XMTR ? m_xmtr : m_meterIP;
        std::memcpy(buf, &c.value, 8);
        std::memcpy(buf + 8, &c.word, 4);
        len = 12;
        break;
    }
    case ZEM_TYPE_TIME:
        std::memcpy(buf, m_time, len = 8);
        break;
    case ZEM_TYPE_ID: {
        const std::string name = m_ref ? zemToCp1252(m_ref->GetUniqueName()) : std::string("NULL");
        // The length byte counts the terminating zero.
        if (name.size() + 1 > 255)
        {
            fits = false;
            break;
        }
        std::memcpy(buf, name.c_str(), len = name.size() + 1);
        break;
    }
    case ZEM_TYPE_LIQUIDIP:
        LiquidToBytes(m_liquid, buf, false);
        len = ZEM_LIQUIDIP_SIZE;
        break;
    case ZEM_TYPE_MAC:
        std::memcpy(buf, m_mac, len = 6);
        break;
    case ZEM_TYPE_STRING:
        std::memcpy(buf, m_string, len = 80);
        break;
    default:
        Unhandled("zemIdValue::Write [FILE]");
        break;
    }
    // Each write is called before `ok` is tested, so all three are attempted even when an earlier
    // one fails.
    bool ok = out.WriteUInt8(uint8_t(type));
    ok = out.WriteUInt8(uint8_t(len)) && ok;
    ok = out.WriteBuffer(buf, len) && ok;
    return ok && fits;
}

// Takes the type from the record, not from the caller. The result tells whether the record could
// be read from the file: a payload too short for its type leaves the value as it was and still
// gives true.
bool zemIdValue::ReadFile(zemIdFileReader& in, zemFCIdManager& manager)
{
    uint8_t type = 0, len = 0;
    uint8_t buf[256];
    std::memset(buf, 0, sizeof buf);
    // The payload is read whole before the type is looked at, so the file stands at the next
    // record even after an unknown type. A length byte is at most 255 and so fits the buffer.
    if (!in.ReadUInt8(type) || !in.ReadUInt8(len) || !in.ReadBuffer(buf, len))
        return false;

    auto has = [len](size_t n) { return len >= n; };
    uint32_t u32;
    uint16_t u16;
    switch (type)
    {
    case ZEM_TYPE_DOUBLE:
        if (has(8))
        {
            double v;
            std::memcpy(&v, buf, 8);
            SetDouble(v);
        }
        break;
    case ZEM_TYPE_FLOAT:
        if (has(4))
        {
            float v;
            std::memcpy(&v, buf, 4);
            SetFloat(v);
        }
        break;
    case ZEM_TYPE_UCHAR:
        if (has(1))
            SetUChar(buf[0]);
        break;
    case ZEM_TYPE_CHAR:
        if (has(1))
            SetChar(int8_t(buf[0]));
        break;
    case ZEM_TYPE_USHORT:
    case ZEM_TYPE_SHORT:
        if (has(2))
        {
            std::memcpy(&u16, buf, 2);
            if (type == ZEM_TYPE_USHORT)
                SetUShort(u16);
            else
                SetShort(int16_t(u16));
        }
        break;
    case ZEM_TYPE_ULONG:
    case ZEM_TYPE_LONG:
    case ZEM_TYPE_IPADDRESS:
        if (has(4))
        {
            std::memcpy(&u32, buf, 4);
            if (type == ZEM_TYPE_LONG)
                SetLong(int32_t(u32));
            else
                SetULong(u32);
        }
        break;
    case ZEM_TYPE_XMTR:
    case ZEM_TYPE_METERIP:
        if (has(12))
        {
            double v;
            std::memcpy(&v, buf, 8);
            std::memcpy(&u32, buf + 8, 4);
            if (type == ZEM_TYPE_XMTR)
                SetXMtr(v, u32);
            else
                SetMeterIP(v, u32);
        }
        break;
    case ZEM_TYPE_TIME:
        if (has(8))
        {
            uint32_t w[2];
            std::memcpy(w, buf, 8);
            SetTime(w[0], w[1]);
        }
        break;
    case ZEM_TYPE_ID: {
        // The name ends at its zero or at the length read; buf has room for both.
        const size_t n = strnlen(reinterpret_cast<const char*>(buf), len);
        const wxString name = zemFromCp1252(reinterpret_cast<const char*>(buf), n);
        // "NULL" was written for a missing reference and comes back as the manager's none id;
        // IsEqual counts the two as one value.
        SetId(name == "NULL" ? manager.GetNoneId() : manager.FindByName(name, true));
        break;
    }
    case ZEM_TYPE_LIQUIDIP:
        if (has(ZEM_LIQUIDIP_SIZE))
            SetLiquidIP(LiquidFromBytes(buf, false));
        break;
    case ZEM_TYPE_MAC:
        if (has(6))
        {
            std::memcpy(&u32, buf, 4);
            std::memcpy(&u16, buf + 4, 2);
            SetMAC(u32, u16);
        }
        break;
    case ZEM_TYPE_STRING:
        if (has(80))
            std::memcpy(m_string, buf, 80);
        break;
    default:
        Unhandled("zemIdValue::Read [FILE]");
        break;
    }
    return true;
}

// Clears all units before the copy, because IsEqual compares strings over their full length and
// leftovers behind a short text would count. The copy relies on the converted text having no more
// than ZEM_ID_STRING_UNITS units.
void MakeIdString(const wxString& text, char16_t units[ZEM_ID_STRING_UNITS])
{
    const std::u16string u = zemToUtf16Within(text, ZEM_ID_STRING_UNITS);
    std::memset(units, 0, ZEM_ID_STRING_UNITS * sizeof(char16_t));
    std::memcpy(units, u.data(), u.size() * sizeof(char16_t));
}

// Without a file the reader and the writer report failure, which ReadFile and WriteFile pass on to
// their callers.
bool zemTypedFileIdReader::ReadUInt8(uint8_t& value)
{
    return m_in && m_in->ReadUInt8(value);
}

bool zemTypedFileIdReader::ReadBuffer(void* data, size_t size)
{
    // The file takes a 32-bit size, so a larger request is refused here; the cast would otherwise
    // cut it to its low 32 bits.
    return m_in && size <= 0xFFFFFFFFu && m_in->ReadBuffer(static_cast<unsigned char*>(data), (uint32_t)size);
}

bool zemTypedFileIdWriter::WriteUInt8(uint8_t value)
{
    return m_out && m_out->WriteUInt8(value);
}

bool zemTypedFileIdWriter::WriteBuffer(const void* data, size_t size)
{
    // The same limit as for reading: 0x100000001 would be cut to 1 and a single byte written.
    return m_out && size <= 0xFFFFFFFFu && m_out->WriteBuffer(static_cast<const unsigned char*>(data), (uint32_t)size);
}
