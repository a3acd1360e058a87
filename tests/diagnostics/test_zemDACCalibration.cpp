/*
 * Tests the arithmetic and state rules behind the calibration pages without a worker, a unit or a
 * window. The analog output part loads a record from a preset map, recalculates it from two count
 * values and stores it back, so the map carries the data in both directions and each test builds
 * its own. The remaining tests cover stepping and splitting a number by decimal digits, the text
 * listing a HART transmitter's ids, and the stopped or running state of HART loops.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "diagnostics/zemCalibrationMaps.h"
#include "diagnostics/zemDACCalibration.h"
#include "diagnostics/zemHARTCalibration.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemGenericIO.h"
#include "unit/zemMemMap.h"
#include "zemIdTestDictionary.h"

namespace
{
struct MapDeleter
{
    // Maps are released, not deleted, so the smart pointer needs this deleter.
    void operator()(zemMemMap* map) const { map->Release(); }
};
using MapPtr = std::unique_ptr<zemMemMap, MapDeleter>;

// The path must exist in the map, because the found item is used without a check. The double is
// filled for integer items as well, so counts and flags can be read this way too.
double Read(zemMemMap* map, const char* path)
{
    return map->FindItem(path)->Read().d;
}

// The caller wraps the value in the item's own type, such as uint8_t for a flag or uint16_t for a
// count.
void Set(zemMemMap* map, const char* path, const zemDataItemValue& v)
{
    map->FindItem(path)->Write(v);
}
} // namespace

TEST(zemDACCalibration, LoadedDefaultsGiveTheFullRangeAndTheDefaultsStatus)
{
    MapPtr presets(CreateCalibrationPresetMap());
    zemDACCalibration page;
    EXPECT_EQ(zemDACCalibration::Status::Defaults, page.GetStatus()) << "a new page";
    page.SetDefaults(presets.get());
    EXPECT_EQ(10922, Read(presets.get(), "DAC[0].setpoint_low.dac"));
    EXPECT_EQ(54612, Read(presets.get(), "DAC[0].setpoint_high.dac"));
    // The span of 16 mA gives (54612 - 10922) / 16 = 2730.625 counts per mA, and the offset is
    // 10922 - 4 * 2730.625 = -0.5.
    EXPECT_EQ(2730.625, Read(presets.get(), "DAC[0].range"));
    page.Load(presets.get());
    EXPECT_EQ(10922, page.GetRecord().dac4);
    EXPECT_EQ(54612, page.GetRecord().dac20);
    EXPECT_EQ(2730.625, page.GetRecord().scale);
    EXPECT_EQ("2730.625000", page.ScaleText());
    EXPECT_EQ("-0.500000", page.OffsetText());
    EXPECT_EQ("Calibration using defaults", page.GetStatusText());
}

TEST(zemDACCalibration, StatusByStateAndFlags)
{
    struct Case
    {
        // The flags count only while the state is 1, and then both must be set. Any other state in
        // the table means defaults, even with both flags set.
        int state, high, low;
        zemDACCalibration::Status status;
        const char* text;
    } cases[] = {
        {1, 1, 1, zemDACCalibration::Status::Valid, ""},
        {1, 0, 1, zemDACCalibration::Status::Invalid, "Calibration is invalid"},
        {1, 1, 0, zemDACCalibration::Status::Invalid, "Calibration is invalid"},
        {0, 1, 1, zemDACCalibration::Status::Defaults, "Calibration using defaults"},
        {2, 1, 1, zemDACCalibration::Status::Defaults, "Calibration using defaults"},
    };
    for (const Case& c : cases)
    {
        MapPtr presets(CreateCalibrationPresetMap());
        Set(presets.get(), "DAC[0].state", zemDataItemValue(uint8_t(c.state)));
        Set(presets.get(), "DAC[0].setpoint_high.flag", zemDataItemValue(uint8_t(c.high)));
        Set(presets.get(), "DAC[0].setpoint_low.flag", zemDataItemValue(uint8_t(c.low)));
        zemDACCalibration page;
        page.Load(presets.get());
        EXPECT_EQ(c.status, page.GetStatus()) << c.state << c.high << c.low;
        EXPECT_EQ(c.text, page.GetStatusText());
    }
}

TEST(zemDACCalibration, StoreRefusesAnUnchangedRecordAndFlagsBothPoints)
{
    MapPtr presets(CreateCalibrationPresetMap());
    zemDACCalibration page;
    page.SetDefaults(presets.get());
    page.Load(presets.get());
    page.StartCalibrate();
    EXPECT_FALSE(page.Store(presets.get())) << "Write right after Start: not changed";

    zemDACCalibration idle;
    idle.Load(presets.get());
    // The record does change here, but no calibration was started, so Store() must still refuse.
    // Both conditions are needed.
    idle.Recalculate(11000, 54612);
    EXPECT_FALSE(idle.Store(presets.get())) << "never calibrating";

    // Only the 4 mA point driven and moved.
    page.SetActivePoint(0);
    // Gives a scale of (54612 - 11000) / 16 = 2725.75 and an offset of 11000 - 4 * 2725.75 = 97.
    page.Recalculate(11000, 54612);
    EXPECT_EQ((54612.0 - 11000.0) / 16, page.GetRecord().scale);
    EXPECT_EQ(11000.0 - page.GetRecord().scale * 4, page.GetRecord().offset);
    ASSERT_TRUE(page.Store(presets.get()));
    EXPECT_EQ(1, Read(presets.get(), "DAC[0].state"));
    // Both flags are set although only the low point was moved; with one of them clear, the stored
    // calibration would load as invalid.
    EXPECT_EQ(1, Read(presets.get(), "DAC[0].setpoint_high.flag"));
    EXPECT_EQ(1, Read(presets.get(), "DAC[0].setpoint_low.flag"));
    EXPECT_EQ(11000, Read(presets.get(), "DAC[0].setpoint_low.dac"));
    EXPECT_EQ(4.0, Read(presets.get(), "DAC[0].setpoint_low.setpoint"));
    EXPECT_EQ(20.0, Read(presets.get(), "DAC[0].setpoint_high.setpoint")) << "the loaded high setpoint";
    EXPECT_EQ(54612, Read(presets.get(), "DAC[0].setpoint_high.dac"));
    EXPECT_EQ(page.GetRecord().scale, Read(presets.get(), "DAC[0].range"));
}

TEST(zemDACCalibration, NonFiniteValuesFromTheUnitAreShownAsSuch)
{
    MapPtr presets(CreateCalibrationPresetMap()), active(CreateCalibrationActiveMap());
    Set(presets.get(), "DAC[0].setpoint_low.setpoint", zemDataItemValue(4.0));
    // Equal setpoints make the span 0, so the scale is a nonzero count difference divided by zero,
    // which is infinity. The offset is worked out from the scale and can't be finite either.
    Set(presets.get(), "DAC[0].setpoint_high.setpoint", zemDataItemValue(4.0));
    Set(presets.get(), "DAC[0].setpoint_high.dac", zemDataItemValue(uint16_t(100)));
    zemDACCalibration page;
    page.Load(presets.get());
    EXPECT_TRUE(std::isinf(page.GetRecord().scale));
    EXPECT_FALSE(std::isfinite(page.GetRecord().offset));
    page.StartCalibrate();
    page.SetActivePoint(1);
    // -1 means that no point is driven, which ActiveText() needs before it gives the measured
    // value.
    page.SetActivePoint(-1);
    page.Recalculate(0, 100);
    EXPECT_TRUE(page.Store(presets.get())) << "storing non-finite or not, no integer is made of it";
    Set(active.get(), "DAC[0].measured", zemDataItemValue(std::nan("")));
    // The expected text is made with the same format, since NaN equals nothing, itself included,
    // and its printed form depends on the platform.
    EXPECT_EQ(wxString::Format("%0.6f", std::nan("")), page.ActiveText(active.get()));
    Set(active.get(), "DAC[0].measured", zemDataItemValue(12.5));
    EXPECT_EQ("12.500000", page.ActiveText(active.get()));
    page.SetActivePoint(0);
    EXPECT_EQ("", page.ActiveText(active.get())) << "the field keeps its text while a point is driven";
}

TEST(zemUpDownValue, StepsClampAndDigits)
{
    struct Case
    {
        // Digit n steps by 10 to the power n and the result is held within the limits: 60000 +
        // 10000 stops at 65535. 5 - 10 must give 0, where plain unsigned arithmetic would wrap to
        // a huge number.
        unsigned value;
        int digit;
        bool up;
        unsigned result;
    } cases[] = {
        {60000, 4, true, 65535}, {65535, 0, true, 65535}, {0, 0, false, 0},
        {123, 1, true, 133},     {123, 2, false, 23},     {5, 1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, zemUpDownValue::Step(c.value, c.digit, c.up, 0, 65535)) << c.value << " " << c.digit;
    EXPECT_EQ(5, zemUpDownValue::DigitCount(65535));
    EXPECT_EQ(0, zemUpDownValue::DigitCount(0));
    // The digits come lowest first, so an index here is the same digit number that Step() takes.
    EXPECT_EQ((std::vector<unsigned>{2, 1, 9, 4, 5}), zemUpDownValue::Digits(54912, 5));
    EXPECT_TRUE(zemUpDownValue::Digits(7, 0).empty());
}

TEST(zemHARTCalibration, IdTextSkipsTheNoneIdAndUnknownIds)
{
    zemIdRows rows;
    zemFCIdManager ids;
    ids.AddId(rows.Row(120, "id_flow"));
    ids.AddId(rows.Row(121, "id_total"));
    struct Case
    {
        // The last case mixes id 0 and the unregistered 999 with two known ids: both are passed
        // over and leave no stray separator in the text.
        std::vector<zemIdReference> refs;
        wxString text;
    } cases[] = {
        {{}, ""},
        {{zemIdReference(120, 0)}, ids.FindById(120, 0)->GetFullName()},
        {{zemIdReference(0, 0), zemIdReference(999, 0), zemIdReference(120, 0), zemIdReference(121, 0)},
         ids.FindById(120, 0)->GetFullName() + ", " + ids.FindById(121, 0)->GetFullName()},
    };
    for (const Case& c : cases)
    {
        zemHartTransmitter transmitter;
        for (size_t n = 0; n < c.refs.size(); ++n)
            transmitter.SetId(int(n), c.refs[n]);
        EXPECT_EQ(c.text, zemHartTransmitterIdText(transmitter, &ids));
    }

    zemHartLoopStates states(3);
    // 1 stops and 0 restarts. Stopping all three loops and then restarting loop 1 shows that a
    // single change leaves its neighbours alone.
    states.Apply(zemHartLoopStates::ALL, 1);
    states.Apply(1, 0);
    EXPECT_TRUE(states.IsStopped(0));
    EXPECT_FALSE(states.IsStopped(1));
    EXPECT_TRUE(states.IsStopped(2));
    // Index 7 is outside the three loops: the change is ignored and the query answers false.
    states.Apply(7, 0);
    EXPECT_FALSE(states.IsStopped(7));
}
