#include "customcalc/zemCustomCalcCellWrites.h"

#include <algorithm>
#include <utility>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcRecheck.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"
#include "setup/zemDataBlock.h"

zemCustomCalcCellWrites::zemCustomCalcCellWrites(zemCustomCalcSheet& sheet, zemCustomCalcTestMode* testMode,
                                                 zemCustomCalcSheetView* view)
    : m_sheet(sheet), m_testMode(testMode), m_view(view       ? view
                                                   : testMode ? testMode->GetView()
                                                              : nullptr)
{
}

void zemCustomCalcCellWrites::Stage(const zemCustomCalcUndoEntry& entry)
{
    // A paste's or an undo's copies before and after stand pairwise at one
    // place: each such place is staged once.
    m_staged.reserve(m_staged.size() + entry.before.size() + entry.after.size());
    for (size_t i = 0; i < entry.after.size(); ++i)
        Stage(entry.after[i].row, entry.after[i].column);
    for (size_t i = 0; i < entry.before.size(); ++i)
        if (i >= entry.after.size() || entry.before[i].row != entry.after[i].row ||
            entry.before[i].column != entry.after[i].column)
            Stage(entry.before[i].row, entry.before[i].column);
}

bool zemCustomCalcCellWrites::CutToCellText(wxString& text)
{
    constexpr size_t limit = zemDataBlock::MAX_WIDE_STRING_UNITS;
    if (text.length() <= limit / 2)
        return false;
    size_t units = 0, kept = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++kept)
    {
        const size_t width = wxUint32((*it).GetValue()) > 0xFFFF ? 2 : 1;
        if (units + width > limit)
        {
            text.Truncate(kept);
            return true;
        }
        units += width;
    }
    return false;
}

wxString zemCustomCalcCellWrites::TextsCutMessage()
{
    // Said alike of a typed formula, a pasted text and an imported file's fields.
    return wxString::Format(zemTranslate("A cell keeps at most %u characters: the rest of a longer text was cut off."),
                            unsigned(zemDataBlock::MAX_WIDE_STRING_UNITS));
}

bool zemCustomCalcCellWrites::Finish(Check check)
{
    zemCustomCalcSortPositions(m_staged);
    const bool emulation = m_testMode && m_sheet.IsEmulationMode();
    const bool eachNow = m_testMode && (check == Check::Now || (check == Check::InEmulation && emulation));
    std::vector<zemCustomCalcCell*> written;
    bool programChanged = false;
    if (m_testMode && check != Check::Moved)
        m_testMode->RemoveCellErrors(m_staged);
    else if (m_testMode)
    {
        std::vector<std::pair<int, int>> left;
        for (const auto& [row, column] : m_staged)
            if (const zemCustomCalcCell* cell = m_sheet.GetCell(row, column); !cell || cell->text.empty())
                left.emplace_back(row, column);
        m_testMode->RemoveCellErrors(left);
    }
    for (const auto& [row, column] : m_staged)
    {
        zemCustomCalcCell* cell = m_sheet.GetCell(row, column);
        if (!cell)
            continue;
        if (CutToCellText(cell->text))
            m_textsCut = true;
        // Access cells are laid out by their blocks, never checked as texts.
        if (check == Check::Moved || cell->kind == zemCustomCalcCell::KIND_LOG_DATA ||
            cell->kind == zemCustomCalcCell::KIND_RW_BUFFER)
            continue;
        cell->status = 0;
        written.push_back(cell);
    }
    const zemCustomCalcCell* last = nullptr;
    if (eachNow)
        for (zemCustomCalcCell* cell : written)
        {
            const bool wasCompiled = cell->inCompiledList;
            m_testMode->UpdateCell(cell, true);
            programChanged = programChanged || wasCompiled || cell->inCompiledList;
            last = cell;
        }
    if (emulation && eachNow && programChanged)
    {
        m_testMode->SetCodeStale(true);
        m_testMode->BuildScript(nullptr, true);
        m_testMode->ClearPendingOutputs();
    }
    else if (emulation && (check == Check::Sheet || check == Check::Moved) && !m_staged.empty())
        programChanged = zemCustomCalcRecheckSheet(m_sheet, m_testMode, m_view);
    if (last && m_view && (check == Check::Now || emulation))
        m_view->ShowCellInfo(m_testMode->GetCellInfo(last));
    if (m_view && !m_staged.empty())
        m_view->RefreshErrorList();
    m_staged.clear();
    if (std::exchange(m_textsCut, false))
        zemMessageBox(TextsCutMessage(), zemTranslate("Message"), wxOK | wxICON_WARNING);
    return programChanged;
}
