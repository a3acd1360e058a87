/*
 * Turns a status id into one record per bit. Numbers below FIRST_CUSTOM_ID take their rows from
 * constant tables, while higher ones are passed to the unit object reached through the id's
 * manager. The overload with a stream index runs the same lookup and then adjusts the records it
 * got.
 */
#include "ids/zemStatusBits.h"

#include <algorithm>

#include "ids/zemFCIdManager.h"

namespace
{
#include "ids/zemStatusTables.inc"
} // namespace

const zemStatusBitTable* zemStatusMask::GetBuiltInTables(size_t& count)
{
    count = sizeof kStatusTables / sizeof kStatusTables[0];
    return kStatusTables;
}

const zemStatusBitTable* zemStatusMask::FindBuiltInTable(uint16_t idNumber)
{
    const zemStatusBitTable* end = kStatusTables + sizeof kStatusTables / sizeof kStatusTables[0];
    // The binary search needs kStatusTables in ascending idNumber order; a table out of order
    // could be missed. For a number between two entries it stops at the higher one, which the
    // equality test then rejects.
    const zemStatusBitTable* it = std::lower_bound(
        kStatusTables, end, idNumber, [](const zemStatusBitTable& t, uint16_t n) { return t.idNumber < n; });
    return it != end && it->idNumber == idNumber ? it : nullptr;
}

std::vector<zemStatusMask*> zemStatusMask::GetStatusMasks(zemIdType* id)
{
    std::vector<zemStatusMask*> result;
    if (!id || id->GetIdNumber() == 0)
        return result;
    if (id->GetIdNumber() >= FIRST_CUSTOM_ID)
    {
        zemFCIdManager* m = id->GetManager();
        auto* source = m ? dynamic_cast<zemCustomAlarmSource*>(m->GetUnit()) : nullptr;
        if (source)
            result = source->GetAlarmBits(id);
        return result;
    }
    const zemStatusBitTable* table = FindBuiltInTable(id->GetIdNumber());
    if (!table)
        return result;
    result.reserve(table->count);
    for (size_t i = 0; i < table->count; ++i)
        result.push_back(new zemStatusMask(id, table->rows[i].mask, table->rows[i].textId, table->rows[i].alarmType));
    return result;
}

std::vector<zemStatusMask*> zemStatusMask::GetStatusMasks(zemIdType* id, uint16_t element)
{
    std::vector<zemStatusMask*> result = GetStatusMasks(id);
    // An element id keeps the index that the constructor copied from it.
    if (id && !id->IsElement())
        for (zemStatusMask* bit : result)
            bit->m_element = element;
    return result;
}
