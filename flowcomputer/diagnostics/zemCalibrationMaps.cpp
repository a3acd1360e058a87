/*
 * Builds the typed maps that give the calibration blocks their byte layout. Struct types are put
 * together first and registered by name, then used as items of the outer map, which gets its image
 * from Allocate before it is returned.
 */
#include "diagnostics/zemCalibrationMaps.h"

#include "unit/CMemMap.h"

zemMemMap* CreateCalibrationPresetMap()
{
    zemMemMap* setpoint = CMemMap::Create();
    // The order and types of the items fix the offsets. A setpoint takes 2 + 8 + 1 = 11 bytes and
    // a preset 8 + 8 + 1 + 2 * 11 = 39, which StartUp compares with the size the unit reports.
    setpoint->AddItem("UINT16", "dac", true);
    setpoint->AddItem("DOUBLE", "setpoint", true);
    setpoint->AddItem("UINT8", "flag", true);

    zemMemMap* preset = CMemMap::Create();
    preset->AddStructType("cal_setpoint_dac", setpoint);
    preset->AddItem("DOUBLE", "range", true);
    preset->AddItem("DOUBLE", "offset", true);
    preset->AddItem("UINT8", "state", true);
    preset->AddItem("cal_setpoint_dac", "setpoint_high", true);
    preset->AddItem("cal_setpoint_dac", "setpoint_low", true);

    zemMemMap* map = CMemMap::Create();
    map->AddStructType("cal_preset_dac", preset);
    map->AddItem("cal_preset_dac", "DAC[0]", true);
    map->Allocate();
    setpoint->Release();
    preset->Release();
    return map;
}

zemMemMap* CreateCalibrationActiveMap()
{
    zemMemMap* active = CMemMap::Create();
    active->AddItem("DOUBLE", "measured", true);
    active->AddItem("UINT16", "calibrated", true);
    zemMemMap* map = CMemMap::Create();
    map->AddStructType("cal_active_dac", active);
    map->AddItem("cal_active_dac", "DAC[0]", true);
    map->Allocate();
    active->Release();
    return map;
}

zemMemMap* CreateCalibrationDACMap()
{
    zemMemMap* map = CMemMap::Create();
    map->AddItem("UINT8", "control", true);
    map->AddItem("UINT16", "value", true);
    map->Allocate();
    return map;
}
