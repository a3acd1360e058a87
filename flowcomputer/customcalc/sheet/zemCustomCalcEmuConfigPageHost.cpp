/*
 * Answers the emulation dialog's requests by passing them to the sheet page, its engine, its
 * blocks and its sheet model. The class holds a reference to the page and no state of its own, so
 * each call sees what the page has at that moment.
 */
#include "customcalc/sheet/zemCustomCalcEmuConfigPageHost.h"

#include <wx/stattext.h>

#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcSheet.h"

zemCustomCalcTestMode& zemCustomCalcEmuConfigPageHost::GetTestMode()
{
    return m_page.GetEngine();
}

zemCustomCalcEmuData& zemCustomCalcEmuConfigPageHost::GetEmuData()
{
    return m_page.GetEmuData();
}

zemFlowComputer* zemCustomCalcEmuConfigPageHost::GetUnit()
{
    return m_page.GetEngine().GetUnit();
}

bool zemCustomCalcEmuConfigPageHost::IsEmulationMode()
{
    return m_page.IsEmulationMode();
}

bool zemCustomCalcEmuConfigPageHost::IsEmulationRunning()
{
    return m_page.IsEmulationRunning();
}

void zemCustomCalcEmuConfigPageHost::SetStatusText(const wxString& text)
{
    // The page's emulated date/time, not its cell status line.
    if (wxStaticText* label = m_page.GetTimeLabel())
        label->SetLabel(text);
    // The label's width follows its text, so the page is arranged again after a change.
    m_page.Layout();
}

void zemCustomCalcEmuConfigPageHost::SyncLogData()
{
    m_page.GetSheetBlocks().SyncLogData();
}

// Blocks linked to another log keep their records, and the link of a cleared block stays as it
// was.
void zemCustomCalcEmuConfigPageHost::ClearLogBlockRecords(size_t logIndex)
{
    for (zemCustomCalcLogBlock& block : m_page.GetSheetModel().LogBlocks())
        if (block.emulatedLog == logIndex)
            block.retrieved.clear();
}
