/*
 * Carries a service's enable flag and IP header options between its members, the image and the
 * setup file. Flag and options have separate methods because a service's own settings lie between
 * them: the flag goes first, the options last. The image has no keys, so reader and writer must
 * keep the same order and widths.
 */
#include "setup/zemIpServiceOptions.h"

#include "common/zemFileIn.h"
#include "setup/zemDataBlock.h"
#include "setup/zemSetupBlockHelpers.h"

// A key's position is also its case number in ReadServiceFileValue; reordering one without the
// other would put values into the wrong members.
const char* const zemIpServiceOptions::SERVICE_KEYS[SERVICE_KEY_COUNT] = {"ENABLED", "SERVICETYPE", "FRAGMENT", "TTL"};

bool zemIpServiceOptions::IsEqualService(const zemIpServiceOptions& other) const
{
    return other.m_enabled == m_enabled && other.m_serviceType == m_serviceType && other.m_fragment == m_fragment &&
           other.m_ttl == m_ttl;
}

void zemIpServiceOptions::ReadEnabledImage(zemDataBlock& image)
{
    image.ReadU8(m_enabled);
}

void zemIpServiceOptions::WriteEnabledImage(zemDataBlock& image) const
{
    image.WriteU8(m_enabled);
}

// Takes 4 + 4 + 2 = 10 bytes, in the order WriteOptionsImage puts them.
void zemIpServiceOptions::ReadOptionsImage(zemDataBlock& image)
{
    image.ReadU32(m_serviceType);
    image.ReadU32(m_fragment);
    image.ReadU16(m_ttl);
}

void zemIpServiceOptions::WriteOptionsImage(zemDataBlock& image) const
{
    image.WriteU32(m_serviceType);
    image.WriteU32(m_fragment);
    image.WriteU16(m_ttl);
}

void zemIpServiceOptions::WriteEnabledFile(zemFileOut& file) const
{
    zemWriteLineUInt8(file, SERVICE_KEYS[0], m_enabled);
}

void zemIpServiceOptions::WriteOptionsFile(zemFileOut& file) const
{
    zemWriteLineUInt32(file, SERVICE_KEYS[1], m_serviceType);
    zemWriteLineUInt32(file, SERVICE_KEYS[2], m_fragment);
    zemWriteLineUInt16(file, SERVICE_KEYS[3], m_ttl);
}

void zemIpServiceOptions::ReadServiceFileValue(int key, zemFileIn& file)
{
    switch (key)
    {
    case 0:
        file.ReadUInt8(m_enabled);
        break;
    case 1:
        file.ReadUInt32(m_serviceType);
        break;
    case 2:
        file.ReadUInt32(m_fragment);
        break;
    case 3:
        file.ReadUInt16(m_ttl);
        break;
    // Any other key number reads nothing and leaves the members as they were.
    default:
        break;
    }
}
