/*
 * Converts versions between the packed word, the shorter major.minor forms, text and typed data
 * files.
 */
#include "common/plugin/zemVersionNumber.h"

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"

zemVersionNumber::zemVersionNumber(uint32_t value, int form)
{
    switch (form)
    {
    case 1:
        m_value = ((value >> 8) & 0xFF) << 24 | (value & 0xFF) << 16;
        break;
    case 2:
        // 0x23 likewise becomes 2.3.0.0.
        m_value = ((value >> 4) & 0x0F) << 24 | (value & 0x0F) << 16;
        break;
    default:
        m_value = value;
        break;
    }
}

wxString zemVersionNumber::Format(bool emptyIfZero) const
{
    if (emptyIfZero && m_value == 0)
        return wxString();
    return wxString::Format("%u.%u.%u.%u", GetMajor(), GetMinor(), GetBuild(), GetRevision());
}

bool zemVersionNumber::Read(zemFileIn* file)
{
    uint32_t value = 0;
    // Reading into a local keeps the old version when the read fails.
    if (!file || !file->ReadUInt32(value))
        return false;
    m_value = value;
    return true;
}

bool zemVersionNumber::Write(zemFileOut* file) const
{
    return file && file->WriteUInt32(m_value);
}
