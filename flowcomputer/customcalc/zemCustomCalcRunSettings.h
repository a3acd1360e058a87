#pragma once

#include <cstdint>

#include "ids/zemIdType.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupFields.h"

class zemFCIdManager;

// When a sheet runs and how its formulas guard against invalid values: the
// sheet block's run settings, which the settings dialog edits as a copy.
// One list for the image's fixed head, the file's CALC_SETUP section, the
// comparison and the copy.
struct zemCustomCalcRunSettings
{
    uint8_t runType = 0;
    uint8_t intervalType = 0;
    uint8_t intervalOption = 0;
    zemIdReference eventId;
    uint8_t logicSelection = 1;
    uint8_t valueOrIdSelection = 0;
    double comparisonValue = 0.0;
    zemIdReference comparisonId;
    uint8_t runMode = 0;
    uint8_t checkInvalids = 1;

    // The section's entries follow one another on one line; a value that
    // cannot be read ends the block's read.
    template <class Io, class S> static void Fields(Io& io, S& s, zemFCIdManager* ids)
    {
        io.OneLine();
        io.FailuresEndSection();
        io.U8("RUNTYPE", s.runType);
        io.U8("INTRVLTYPE", s.intervalType);
        io.U8("INTRVLOPT", s.intervalOption);
        io.Field("EVT_ID", s.eventId, zemFieldIdName(ids, true));
        io.U8("LOGIC_SEL", s.logicSelection);
        io.U8("VALORID_SEL", s.valueOrIdSelection);
        io.Double("COMP_VAL", s.comparisonValue);
        io.Field("COMP_ID", s.comparisonId, zemFieldIdName(ids, true));
        io.U8("RUNMODE", s.runMode);
        io.U8("CHECKINVALIDS", s.checkInvalids);
    }
};
