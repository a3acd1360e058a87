#pragma once

#include <cstdint>

#include "customcalc/zemCustomCalcRecords.h"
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

// The emulated date as minutes since 00:00 on 1 January of year 00, a u32
// in both forms; its seconds are not kept.
struct zemCustomCalcFieldMinutes : zemFieldKind<zemCustomCalcFieldMinutes, zemCustomCalcTimeDate>
{
    bool ReadImage(zemDataBlock& image, zemCustomCalcTimeDate& v) const
    {
        uint32_t minutes = 0;
        image.ReadU32(minutes);
        v = zemCustomCalcTimeDateOf(minutes);
        return true;
    }
    void WriteImage(zemDataBlock& image, const zemCustomCalcTimeDate& v) const
    {
        image.WriteU32(zemCustomCalcMinutesOf(v));
    }
    bool ReadFile(zemFileIn& file, zemCustomCalcTimeDate& v) const
    {
        uint32_t minutes = 0;
        const bool ok = file.ReadUInt32(minutes);
        v = zemCustomCalcTimeDateOf(minutes);
        return ok;
    }
    void WriteFile(const zemFieldLine& line, const zemCustomCalcTimeDate& v) const
    {
        line.file.WriteKeyUInt32(line.key, zemCustomCalcMinutesOf(v));
        line.End();
    }
};

// How the test mode runs the sheet: the sheet block's emulation settings.
// One list for the image (after the row heights), the file's EMU_SETUP
// section, the comparison and the commit of a read; the emulated date is
// where the test mode stands, no part of the comparison.
struct zemCustomCalcEmuSettings
{
    zemCustomCalcTimeDate emuTimeDate;
    bool stepTimeAfterRun = false;
    bool useSpecificFrequency = false;
    uint32_t specificFrequency = 0;
    uint32_t specificFrequencyUnit = 0;
    bool generateLogRecords = false;

    // As the run settings: one line, and a value that cannot be read ends
    // the block's read.
    template <class Io, class S> static void Fields(Io& io, S& s)
    {
        io.OneLine();
        io.FailuresEndSection();
        io.Field("EMU_TIMEDATE", s.emuTimeDate, zemCustomCalcFieldMinutes(), zemField::BOTH | zemField::UNCOMPARED);
        io.Field("AUTOUPDATE_TD", s.stepTimeAfterRun, zemFieldBool());
        io.Field("USESPEC_FREQ", s.useSpecificFrequency, zemFieldBool());
        io.U32("EMU_FREQ", s.specificFrequency);
        io.Field("EMU_FREQ_TYPE", s.specificFrequencyUnit, zemFieldByte<uint32_t>());
        io.Field("AUTOGENLOGRECS", s.generateLogRecords, zemFieldBool());
    }
};
