/*
 * Gives the page operations neutral defaults, so a page overrides just what it supports: loading
 * and updating do nothing, and storing returns false, which means there are no values to write.
 */
#include "diagnostics/zemCalibrationPage.h"

zemCalibrationPage::zemCalibrationPage(zemFlowComputer* unit, zemCalibrationDlg* dialog, wxWindow* parent)
    : zemAutoLayoutWnd(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0), m_dialog(dialog), m_unit(unit)
{
}

void zemCalibrationPage::UpdateActiveValues(zemCalibrationThread*) {}
void zemCalibrationPage::LoadPresetValues(zemCalibrationThread*) {}
bool zemCalibrationPage::StorePresetValues(zemCalibrationThread*)
{
    return false;
}
void zemCalibrationPage::SetDefaultPresetValues(zemCalibrationThread*) {}
wxString zemCalibrationPage::GetTitle()
{
    return "Unknown";
}
void zemCalibrationPage::MarkUnitMayHold(bool) {}
