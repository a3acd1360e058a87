#pragma once

#include <cstdint>

#include "ui/page/zemGenericPage.h"

// The stream's meter, flow, pressure, temperature and auxiliary calculation
// pages; the stream is the value of the page's record.

class zemUltrasonicPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemUltrasonicPage(); }
    void BuildPage() override;
};

// The correction points as the linear-correction dialog lists them: the
// shown points last first, so dialog row v - k holds point k (v + 1 points).
constexpr int zemCORRECTION_POINTS = 20;
struct zemCorrectionTable
{
    double x[zemCORRECTION_POINTS] = {};
    double y[zemCORRECTION_POINTS] = {};
};
// The dialog's rows of points 0 to `last`.
zemCorrectionTable zemPointsToDialogRows(int last, const zemCorrectionTable& points);
// What OK writes: point k takes row last - k when k is at most `last` and
// the row is valid; every other point gets no value (1e38).
zemCorrectionTable zemDialogRowsToPoints(int last, const zemCorrectionTable& rows,
                                         const uint8_t valid[zemCORRECTION_POINTS]);

class zemFlowRateSettings : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemFlowRateSettings(); }
    void BuildPage() override;
    // "Calculate": the shown points in the linear-correction dialog.
    void OnCalculate(wxCommandEvent& event);
};

// Pressure and temperature share one layout over their own id ranges.
class zemSensorInputPage : public zemGenericPage
{
protected:
    // The first of the 18 ids (the number of sensors).
    void BuildSensorPage(uint32_t firstId);
};

class zemPressurePage : public zemSensorInputPage
{
public:
    static zemBasePage* Create() { return new zemPressurePage(); }
    void BuildPage() override { BuildSensorPage(127); }
};

class zemTemperaturePage : public zemSensorInputPage
{
public:
    static zemBasePage* Create() { return new zemTemperaturePage(); }
    void BuildPage() override { BuildSensorPage(145); }
};

class zemGeneralCalculations : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemGeneralCalculations(); }
    void BuildPage() override;
};
