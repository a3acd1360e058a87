/*
 * Packs and unpacks the list's byte image in place. The constructor sizes the zeroed block, and
 * the accessors then reach their entry through Entry() and move multi-byte fields a byte at a
 * time, so the big-endian layout comes out alike on PCs of either byte order. An entry index must
 * be below GetCount().
 */
#include "unit/zemIdTransferList.h"

#include <cstring>

zemIdTransferList::zemIdTransferList(uint32_t count)
{
    if (count > MAX_ENTRIES)
        return;
    m_count = count;
    m_image.assign(size_t(ImageSize(count)), 0);
    // A count of 3 starts the 270-byte image with 00 00 00 03.
    for (int i = 0; i < 4; ++i)
        m_image[size_t(i)] = uint8_t(count >> (24 - 8 * i));
}

void zemIdTransferList::SetEntry(uint32_t k, uint8_t command, uint16_t idNumber, uint16_t element, uint8_t type)
{
    uint8_t* e = Entry(k);
    e[COMMAND_AT] = command;
    e[ID_AT] = uint8_t(idNumber >> 8);
    e[ID_AT + 1] = uint8_t(idNumber);
    e[ELEMENT_AT] = uint8_t(element >> 8);
    e[ELEMENT_AT + 1] = uint8_t(element);
    e[TYPE_AT] = type;
}

uint16_t zemIdTransferList::GetIdNumber(uint32_t k) const
{
    const uint8_t* e = Entry(k);
    return uint16_t(e[ID_AT] << 8 | e[ID_AT + 1]);
}

uint16_t zemIdTransferList::GetElement(uint32_t k) const
{
    const uint8_t* e = Entry(k);
    return uint16_t(e[ELEMENT_AT] << 8 | e[ELEMENT_AT + 1]);
}

double zemIdTransferList::GetDouble(uint32_t k) const
{
    const uint8_t* p = GetValue(k);
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void zemIdTransferList::SetDouble(uint32_t k, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t* p = GetValue(k);
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(bits >> (56 - 8 * i));
}
