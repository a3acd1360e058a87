#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class zemMemMap;

// The analog output's calibration as the page edits it: the DAC values of
// the 4 mA and 20 mA points, their setpoints, and the offset and scale that
// follow from them.
struct zemDACCalibrationRecord
{
    uint16_t dac4 = 0;
    uint16_t dac20 = 0;
    double low = 0.0;
    double high = 0.0;
    double offset = 0.0;
    double scale = 0.0;

    // Bit for bit, so an unchanged NaN is unchanged.
    bool SameAs(const zemDACCalibrationRecord& other) const;
};

// The rules of the analog output page, without its windows: what a load
// takes from the presets, what a write puts back, the defaults, the
// constants, the live value and the status line. Values from the unit may be
// NaN or infinite; they are shown as such and never made integers.
class zemDACCalibration
{
public:
    enum class Status
    {
        Valid,    // written calibration, both points flagged: the status group is hidden
        Invalid,  // "Calibration is invalid"
        Defaults, // "Calibration using defaults"
        MayHold,  // a write went and its end was not seen
    };

    explicit zemDACCalibration(int index = 0) : m_index(index) {}

    // Takes the two points from the presets; scale and offset follow from them.
    void Load(zemMemMap* presets);
    // False, writing nothing, when nothing changed since the load or the
    // page never started calibrating; the page then says "Calibration not changed!".
    // While the unit may hold a write not seen to end, the values shown are
    // not known to be the unit's: they are sent.
    bool Store(zemMemMap* presets) const;
    void SetDefaults(zemMemMap* presets) const;
    // After a DAC control changed while its point is driven.
    void Recalculate(unsigned value4, unsigned value20);
    // "%0.6f" of the measured value; empty while a point is driven or without the item.
    wxString ActiveText(zemMemMap* active) const;

    void StartCalibrate() { m_calibrating = true; }
    // A write went to the unit and its end was not seen; a load keeps it.
    void SetUnitMayHold(bool mayHold) { m_unitMayHold = mayHold; }
    // 0 the 4 mA point, 1 the 20 mA point, -1 none; driving a point sets its setpoint.
    void SetActivePoint(int point);

    int GetIndex() const { return m_index; }
    int GetActivePoint() const { return m_activePoint; }
    bool IsCalibrating() const { return m_calibrating; }
    Status GetStatus() const { return m_unitMayHold ? Status::MayHold : m_status; }
    wxString GetStatusText() const;
    const zemDACCalibrationRecord& GetRecord() const { return m_current; }
    const zemDACCalibrationRecord& GetLoaded() const { return m_loaded; }
    wxString OffsetText() const { return wxString::Format("%.6f", m_current.offset); }
    wxString ScaleText() const { return wxString::Format("%.6f", m_current.scale); }
    wxString Path(const char* member) const;

private:
    int m_index;
    zemDACCalibrationRecord m_current;
    zemDACCalibrationRecord m_loaded;
    int m_activePoint = -1;
    bool m_calibrating = false;
    bool m_unitMayHold = false;
    Status m_status = Status::Defaults;
};

// The digit arithmetic of the up/down control.
struct zemUpDownValue
{
    // Decimal digits of the maximum; 0 for a maximum of 0.
    static int DigitCount(unsigned maximum);
    // The value after the button of `digit` (worth 10^digit) was pressed,
    // kept within minimum and maximum.
    static unsigned Step(unsigned value, int digit, bool up, int minimum, unsigned maximum);
    // The digits shown, element i worth 10^i.
    static std::vector<unsigned> Digits(unsigned value, int count);
};
