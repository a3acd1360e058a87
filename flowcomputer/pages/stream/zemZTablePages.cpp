/*
 * Names the two axes of the temperature and pressure tables, translated at each call.
 */
#include "pages/stream/zemZTablePages.h"

#include "common/zemCommon.h"

wxString zemTemperaturePressureTable::GetRowAxisTitle()
{
    return zemTranslate("Temperature");
}

wxString zemTemperaturePressureTable::GetColumnAxisTitle()
{
    return zemTranslate("Pressure");
}
