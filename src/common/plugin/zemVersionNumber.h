#pragma once

class zemFileIn;
class zemFileOut;

#include <cstdint>

#include <wx/string.h>

// A version a.b.c.d packed into one word, major in the most significant byte,
// so versions order as unsigned words. Shared layout for both deliverables.
class zemVersionNumber
{
public:
    // form 0: the packed word; form 1: 16-bit major.minor (bits 8-15, 0-7);
    // form 2: 8-bit major.minor nibbles (bits 4-7, 0-3). Unused high bits are ignored.
    explicit zemVersionNumber(uint32_t value = 0, int form = 0);
    virtual ~zemVersionNumber() {}

    uint32_t GetValue() const { return m_value; }
    unsigned int GetMajor() const { return (m_value >> 24) & 0xFF; }
    unsigned int GetMinor() const { return (m_value >> 16) & 0xFF; }
    unsigned int GetBuild() const { return (m_value >> 8) & 0xFF; }
    unsigned int GetRevision() const { return m_value & 0xFF; }

    bool operator>(const zemVersionNumber& other) const { return m_value > other.m_value; }
    bool operator>=(const zemVersionNumber& other) const { return m_value >= other.m_value; }
    bool operator<(const zemVersionNumber& other) const { return m_value < other.m_value; }
    bool operator<=(const zemVersionNumber& other) const { return m_value <= other.m_value; }
    bool operator==(const zemVersionNumber& other) const { return m_value == other.m_value; }
    bool operator!=(const zemVersionNumber& other) const { return m_value != other.m_value; }
    bool operator>(uint32_t value) const { return m_value > value; }
    bool operator>=(uint32_t value) const { return m_value >= value; }
    bool operator<(uint32_t value) const { return m_value < value; }
    bool operator<=(uint32_t value) const { return m_value <= value; }
    bool operator==(uint32_t value) const { return m_value == value; }
    bool operator!=(uint32_t value) const { return m_value != value; }

    // Same major, minor and build; the revision does not matter.
    bool IsCompatible(const zemVersionNumber& other) const { return IsCompatibleValue(other.m_value); }
    bool IsCompatibleValue(uint32_t value) const { return (m_value >> 8) == (value >> 8); }

    // "%u.%u.%u.%u"; with emptyIfZero, 0.0.0.0 gives "".
    wxString Format(bool emptyIfZero = false) const;

    // The packed word in a typed data file.
    bool Read(zemFileIn* file);
    bool Write(zemFileOut* file) const;

private:
    uint32_t m_value;
};
