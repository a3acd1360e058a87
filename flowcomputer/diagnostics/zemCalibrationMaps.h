#pragma once

class zemMemMap;

// The unit's calibration blocks as typed maps over zeroed big-endian images;
// the caller releases each map.
// Presets, 39 bytes: "DAC[0]" of "cal_preset_dac" {range, offset (DOUBLE),
// state (UINT8), setpoint_high, setpoint_low of "cal_setpoint_dac" {dac
// (UINT16), setpoint (DOUBLE), flag (UINT8)}}.
zemMemMap* CreateCalibrationPresetMap();
// Live values, 10 bytes: "DAC[0]" of "cal_active_dac" {measured (DOUBLE), calibrated (UINT16)}.
zemMemMap* CreateCalibrationActiveMap();
// Output control, 3 bytes: control (UINT8), value (UINT16).
zemMemMap* CreateCalibrationDACMap();
