#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcBlocks;
class zemCustomCalcSheet;
class zemCustomCalcSheetNames;
class zemCustomCalcTestMode;
class zemCustomCalcValidation;
class zemFlowComputer;

// A sheet's engine without a window: the sheet, its test mode and the
// checker with its generator, wired once. The grid, the sheet page, the
// compile thread and the equation helper hold one and ask it by name for
// what they need, never by switching the sheet into or out of test mode to
// reach a code path.
class zemCustomCalcEngine
{
public:
    explicit zemCustomCalcEngine(zemFlowComputer* unit);
    ~zemCustomCalcEngine();
    zemCustomCalcEngine(const zemCustomCalcEngine&) = delete;
    zemCustomCalcEngine& operator=(const zemCustomCalcEngine&) = delete;

    // The page's sheets, which a formula may name, and where the page keeps
    // the index of the one shown.
    void SetSheetNames(const zemCustomCalcSheetNames* names, const int32_t* currentIndex);

    zemCustomCalcSheet& Sheet() { return *m_sheet; }
    const zemCustomCalcSheet& Sheet() const { return *m_sheet; }
    zemCustomCalcTestMode& TestMode() { return *m_testMode; }
    const zemCustomCalcTestMode& TestMode() const { return *m_testMode; }
    zemCustomCalcValidation& Validation() { return *m_validation; }
    const zemCustomCalcValidation& Validation() const { return *m_validation; }

    // The status text for `text` typed into the cell `at` describes (its
    // place and format): its error, or its kind's information. The sheet,
    // the compiled program and the errors recorded stay as they were.
    wxString CheckText(const zemCustomCalcCell& at, const wxString& text);
    // The program a sheet block carries to the unit, built afresh from the
    // compiled cells; the emulated ids and alarms no statement reads are
    // dropped first, so the block's lists hold exactly what it reads.
    wxString ProgramForUnit();
    // The program of the compiled cells as test mode runs it.
    wxString Program();
    // Links the sheet's Log Data and RW-buffer blocks to their emulated
    // logs and buffers.
    void LinkBlocks(zemCustomCalcBlocks& blocks);
    // One run of test mode: the clock steps, due log records are made, the
    // ids step, the program runs and its outputs are applied.
    void RunOneStep();

private:
    std::unique_ptr<zemCustomCalcSheet> m_sheet;
    std::unique_ptr<zemCustomCalcTestMode> m_testMode;
    std::unique_ptr<zemCustomCalcValidation> m_validation;
};
