/*
 * Wires one sheet, its test mode and its checker together and passes requests on to them. The
 * checker and the test mode need each other, so the constructor completes that link once both
 * exist. Checking a trial text borrows the test mode's shared error list and then puts it back.
 */
#include "customcalc/zemCustomCalcEngine.h"

#include <vector>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"

// Members are built in the order the header declares them, whatever is written here: the test mode
// takes the sheet's pointer and the checker the test mode's, so that order must hold.
zemCustomCalcEngine::zemCustomCalcEngine(zemFlowComputer* unit)
    : m_sheet(new zemCustomCalcSheet), m_testMode(new zemCustomCalcTestMode(m_sheet.get())),
      m_validation(new zemCustomCalcValidation(m_testMode.get()))
{
    m_testMode->SetUnit(unit);
    m_validation->SetUnit(unit);
    m_testMode->SetValidation(m_validation.get());
}

// The checker and test mode point at each other and at the sheet: they go
// before it, the checker first.
zemCustomCalcEngine::~zemCustomCalcEngine()
{
    m_validation.reset();
    m_testMode.reset();
}

void zemCustomCalcEngine::SetSheetNames(const zemCustomCalcSheetNames* names, const int32_t* currentIndex)
{
    m_validation->SetSheetList(names);
    m_validation->SetCurrentSheetIndex(currentIndex);
}

wxString zemCustomCalcEngine::CheckText(const zemCustomCalcCell& at, const wxString& text)
{
    zemCustomCalcCell working = at;
    working.text = text;
    working.status = 0;
    working.inCompiledList = false;
    // The errors the place had before come back afterwards.
    std::vector<zemCustomCalcTestMode::CellError> kept;
    for (const auto& e : m_testMode->GetCellErrors())
        if (e.row == at.row && e.column == at.column)
            kept.push_back(e);
    m_testMode->CheckCellAlone(&working);
    // Read before the removal below, since the text may be the error the check has just recorded.
    const wxString info = m_testMode->GetCellInfo(&working);
    m_testMode->RemoveCellError(at.column, at.row);
    for (const auto& e : kept)
        m_testMode->AddCellError(e.column, e.row, e.message);
    // The removal above showed the list without them.
    if (!kept.empty() && m_testMode->GetView())
        m_testMode->GetView()->RefreshErrorList();
    return info;
}

// More than a read: BuildStoredScript erases unreferenced ids and alarms from the test mode's
// lists, then builds again if their positions shifted. Outside emulation mode the text comes back
// empty.
wxString zemCustomCalcEngine::ProgramForUnit()
{
    wxString program;
    m_testMode->BuildStoredScript(program);
    return program;
}

wxString zemCustomCalcEngine::Program()
{
    wxString program;
    m_testMode->AssembleProgram(&program);
    return program;
}

void zemCustomCalcEngine::LinkBlocks(zemCustomCalcBlocks& blocks)
{
    blocks.SetTestMode(m_testMode.get());
    blocks.RefreshEmulationLinks();
}

void zemCustomCalcEngine::RunOneStep()
{
    m_testMode->RunEmulationStep();
}
