#pragma once

#include <wx/string.h>

#include "common/widgets/zemAutoLayoutWnd.h"

class zemCalibrationDlg;
class zemCalibrationThread;
class zemFlowComputer;

// Base of the calibration dialog's pages. The dialog calls the four data
// operations on the GUI thread while it holds the thread's lock. Slot order
// of the virtuals after those of zemAutoLayoutWnd: append only.
class zemCalibrationPage : public zemAutoLayoutWnd
{
public:
    zemCalibrationPage(zemFlowComputer* unit, zemCalibrationDlg* dialog, wxWindow* parent);

    virtual void UpdateActiveValues(zemCalibrationThread* thread);
    virtual void LoadPresetValues(zemCalibrationThread* thread);
    // True when the page's values are to be written.
    virtual bool StorePresetValues(zemCalibrationThread* thread);
    virtual void SetDefaultPresetValues(zemCalibrationThread* thread);
    // The page's name in audit texts.
    virtual wxString GetTitle();
    // A write of the page's presets went to the unit and ended unseen (an
    // Abort, a failure after it went): the unit may hold them. The page says
    // so and can send its values again, until a write of them ends well.
    virtual void MarkUnitMayHold(bool mayHold);

protected:
    zemCalibrationDlg* m_dialog;
    zemFlowComputer* m_unit;
};
