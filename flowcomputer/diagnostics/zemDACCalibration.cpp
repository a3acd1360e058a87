/*
 * Moves an analog output's calibration between the preset map and an edited record, and does the
 * digit arithmetic of the up/down control. A load fills the record and keeps a copy; later edits
 * change the record alone, and a store compares the two to decide whether there is anything to
 * write. Map items are found by path, and a missing item or a null map is skipped rather than
 * treated as an error. The status combines what the last load found with the flag for a write not
 * seen to end, which takes precedence.
 */
#include "diagnostics/zemDACCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/zemCommon.h"
#include "unit/zemMemMap.h"

namespace
{
bool SameBits(double a, double b)
{
    // Compares the stored bytes: a NaN matches a NaN of the same bits, which == would deny, while
    // 0.0 and -0.0 count as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

bool zemDACCalibrationRecord::SameAs(const zemDACCalibrationRecord& o) const
{
    return dac4 == o.dac4 && dac20 == o.dac20 && SameBits(low, o.low) && SameBits(high, o.high) &&
           SameBits(offset, o.offset) && SameBits(scale, o.scale);
}

wxString zemDACCalibration::Path(const char* member) const
{
    // The index is zero-based here: index 0 and "state" give "DAC[0].state".
    return wxString::Format("DAC[%d].%s", m_index, member);
}

void zemDACCalibration::Load(zemMemMap* presets)
{
    auto find = [&](const char* member) { return presets ? presets->FindItem(Path(member)) : nullptr; };
    // An item the map lacks leaves its field at the value it had before the load.
    if (zemDataItem* i = find("setpoint_low.setpoint"))
        m_current.low = i->Read().d;
    if (zemDataItem* i = find("setpoint_low.dac"))
        m_current.dac4 = i->Read().u16;
    if (zemDataItem* i = find("setpoint_high.setpoint"))
        m_current.high = i->Read().d;
    if (zemDataItem* i = find("setpoint_high.dac"))
        m_current.dac20 = i->Read().u16;
    const int span = int(m_current.dac20) - int(m_current.dac4);
    // With 10922 at 4 mA and 54612 at 20 mA the span is 43690, the scale 43690 / 16 = 2730.625 and
    // the offset 54612 - 54612.5 = -0.5. Equal setpoints divide by zero and give an infinity or
    // NaN, which stays in the record.
    m_current.scale = double(span) / (m_current.high - m_current.low);
    m_current.offset = double(m_current.dac20) - m_current.scale * m_current.high;
    m_loaded = m_current;

    zemDataItem* state = find("state");
    zemDataItem* highFlag = find("setpoint_high.flag");
    zemDataItem* lowFlag = find("setpoint_low.flag");
    // A state of 1 with either flag missing or not 1 is Invalid; a missing state, or another
    // value, means Defaults.
    if (state && state->Read().u8 == 1)
        m_status = highFlag && lowFlag && highFlag->Read().u8 == 1 && lowFlag->Read().u8 == 1 ? Status::Valid
                                                                                              : Status::Invalid;
    else
        m_status = Status::Defaults;
}

bool zemDACCalibration::Store(zemMemMap* presets) const
{
    // The may-hold flag bypasses the comparison with the load, but not the need to have started
    // calibrating.
    if (!m_calibrating || (!m_unitMayHold && m_current.SameAs(m_loaded)))
        return false;
    auto write = [&](const char* member, const zemDataItemValue& value) {
        if (zemDataItem* item = presets ? presets->FindItem(Path(member)) : nullptr)
            item->Write(value);
    };
    write("state", zemDataItemValue(uint8_t(1)));
    write("setpoint_high.flag", zemDataItemValue(uint8_t(1)));
    write("setpoint_high.setpoint", zemDataItemValue(m_current.high));
    write("setpoint_high.dac", zemDataItemValue(m_current.dac20));
    write("setpoint_low.flag", zemDataItemValue(uint8_t(1)));
    write("setpoint_low.setpoint", zemDataItemValue(m_current.low));
    write("setpoint_low.dac", zemDataItemValue(m_current.dac4));
    write("offset", zemDataItemValue(m_current.offset));
    write("range", zemDataItemValue(m_current.scale));
    return true;
}

void zemDACCalibration::SetDefaults(zemMemMap* presets) const
{
    auto write = [&](const char* member, const zemDataItemValue& value) {
        if (zemDataItem* item = presets ? presets->FindItem(Path(member)) : nullptr)
            item->Write(value);
    };
    // 0-24 mA over the whole DAC range: 65535 / 24 counts per mA.
    write("state", zemDataItemValue(uint8_t(0)));
    // The points below lie on this line with offset 0: 20 * 2730.625 = 54612.5 and 4 * 2730.625 =
    // 10922.5.
    write("range", zemDataItemValue(2730.625));
    write("offset", zemDataItemValue(0.0));
    write("setpoint_high.flag", zemDataItemValue(uint8_t(0)));
    write("setpoint_high.dac", zemDataItemValue(54612.5));
    write("setpoint_high.setpoint", zemDataItemValue(20.0));
    write("setpoint_low.flag", zemDataItemValue(uint8_t(0)));
    write("setpoint_low.dac", zemDataItemValue(10922.5));
    write("setpoint_low.setpoint", zemDataItemValue(4.0));
}

void zemDACCalibration::Recalculate(unsigned value4, unsigned value20)
{
    m_current.dac4 = uint16_t(value4);
    m_current.dac20 = uint16_t(value20);
    // 0.0625 is 1 / 16, the span from 4 to 20 mA, so the setpoints in the record are not
    // consulted. Subtracting as doubles lets value20 be below value4 without wrapping.
    m_current.scale = (double(value20) - double(value4)) * 0.0625;
    m_current.offset = double(value4) - m_current.scale * 4;
}

wxString zemDACCalibration::ActiveText(zemMemMap* active) const
{
    if (m_activePoint != -1 || !active)
        return wxString();
    zemDataItem* measured = active->FindItem(Path("measured"));
    return measured ? wxString::Format("%0.6f", measured->Read().d) : wxString();
}

void zemDACCalibration::SetActivePoint(int point)
{
    m_activePoint = point;
    // The setpoint becomes the nominal current, so a loaded 4.02 turns into 4.0 and Store sees a
    // change even if the DAC value stays the same.
    if (point == 0)
        m_current.low = 4.0;
    else if (point == 1)
        m_current.high = 20.0;
}

wxString zemDACCalibration::GetStatusText() const
{
    switch (GetStatus())
    {
    case Status::Valid:
        return wxString();
    case Status::Invalid:
        return zemTranslate("Calibration is invalid");
    case Status::MayHold:
        return zemTranslate("The calibration data were sent: the unit may hold them.");
    default:
        return zemTranslate("Calibration using defaults");
    }
}

int zemUpDownValue::DigitCount(unsigned maximum)
{
    int digits = 0;
    for (; maximum; maximum /= 10)
        ++digits;
    return digits;
}

unsigned zemUpDownValue::Step(unsigned value, int digit, bool up, int minimum, unsigned maximum)
{
    // Held in 64 bits, so the power of ten fits up to digit 18.
    int64_t step = 1;
    for (int i = 0; i < digit; ++i)
        step *= 10;
    // Signed 32-bit arithmetic, as the control compares.
    const int64_t now = int32_t(value);
    // Overshoot is cut to the limit: 65530 plus 10 with a maximum of 65535 gives 65535, and 5
    // minus 10 with a minimum of 0 gives 0.
    if (up)
        return unsigned(std::min<int64_t>(now + step, int64_t(maximum)));
    return unsigned(std::max<int64_t>(now - step, minimum));
}

std::vector<unsigned> zemUpDownValue::Digits(unsigned value, int count)
{
    // Lowest digit first and padded with zeros: 1234 with a count of 5 gives 4, 3, 2, 1, 0. Digits
    // beyond the count are dropped.
    std::vector<unsigned> digits;
    for (int i = 0; i < count; ++i, value /= 10)
        digits.push_back(value % 10);
    return digits;
}
