#pragma once

#include <cstdint>

#include "customcalc/testmode/CMinStdRand.h"

// How the value of one emulated id (or emulated log column) changes at each
// emulation run.
struct zemCustomCalcEmuValueSettings
{
    enum StepMode : uint8_t
    {
        STEP_ADD = 0,
        STEP_SET = 1,
    };
    enum LimitMode : uint8_t
    {
        LIMIT_CLAMP = 0,
        LIMIT_ROLL_OVER = 1,
    };

    // Every stored field; the generator state is not compared.
    bool operator==(const zemCustomCalcEmuValueSettings& o) const
    {
        return isStatic == o.isStatic && startValue == o.startValue && integer == o.integer && stepMode == o.stepMode &&
               limitMode == o.limitMode && seed == o.seed && upperLimit == o.upperLimit && lowerLimit == o.lowerLimit &&
               stepHigh == o.stepHigh && stepLow == o.stepLow;
    }
    bool operator!=(const zemCustomCalcEmuValueSettings& o) const { return !(*this == o); }

    bool isStatic = true;
    double startValue = 0;
    bool integer = false;
    uint8_t stepMode = STEP_ADD;
    uint8_t limitMode = LIMIT_CLAMP;
    uint32_t seed = 1;
    double upperLimit = 99999999;
    double lowerLimit = -99999999;
    double stepHigh = 1;
    double stepLow = -1;
    CMinStdRand generator; // not stored
};
using zemCustomCalcIdGenerator = zemCustomCalcEmuValueSettings;

// One id the sheet reads or sets in test mode; its 1-based position in the
// test mode's list is its cc_idval index.
struct zemCustomCalcEmuId
{
    uint16_t idNumber = 0;
    uint16_t element = 0;
    double value = 0;
    int32_t referenceCount = 0;
    zemCustomCalcEmuValueSettings settings;

    // The stored fields; the reference count is not compared.
    bool operator==(const zemCustomCalcEmuId& o) const
    {
        return idNumber == o.idNumber && element == o.element && value == o.value && settings == o.settings;
    }
    bool operator!=(const zemCustomCalcEmuId& o) const { return !(*this == o); }
};

// One alarm (id, element and mask) the sheet tests or sets; its 1-based
// position is its cc_alarmval index.
struct zemCustomCalcEmuAlarm
{
    uint16_t idNumber = 0;
    uint16_t element = 0;
    uint32_t mask = 0;
    uint32_t alarmWord = 0;
    uint8_t state = 0;
    uint32_t referenceCount = 0;

    // The stored fields; the reference count is not compared.
    bool operator==(const zemCustomCalcEmuAlarm& o) const
    {
        return idNumber == o.idNumber && element == o.element && mask == o.mask && alarmWord == o.alarmWord &&
               state == o.state;
    }
    bool operator!=(const zemCustomCalcEmuAlarm& o) const { return !(*this == o); }
};
