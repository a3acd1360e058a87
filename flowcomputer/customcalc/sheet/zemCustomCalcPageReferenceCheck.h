#pragma once

#include <vector>

#include "customcalc/formula/zemCustomCalcReferenceCheck.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"

class zemCustomCalcSetupPage;
class zemLogBlock;

// The reference check on the sheet page: the page's sheets and switch, its
// grid for showing a block, the sheet's block commands for the repairs and
// the block dialogs; it asks the missing-reference questions over the page.
// Built for one run of the check.
class zemCustomCalcPageReferenceCheck : public zemCustomCalcReferenceCheckHost, public zemCustomCalcSheetQuestions
{
public:
    explicit zemCustomCalcPageReferenceCheck(zemCustomCalcSetupPage& page);

    // Goes through every sheet of the page against the unit's current setup.
    std::vector<zemCustomCalcReferenceCheck::Report> Run();

    int GetSheetCount() const override;
    void GetStoredBlocks(int sheet, std::vector<zemCustomCalcLogBlock>& logBlocks,
                         std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks) override;
    bool ShowSheet(int sheet) override;
    const std::vector<zemCustomCalcLogBlock>& GetLogBlocks() const override;
    const std::vector<zemCustomCalcRWBufBlock>& GetRWBufBlocks() const override;
    void ShowArea(const zemCustomCalcRange& area, int farRow, int farColumn) override;
    void RemoveEmulatedLogs(const wxString& name) override;
    void RemoveEmulatedBuffers(const wxString& name) override;
    int AskMissingLog(const wxString& name) override;
    int AskMissingBuffer(const wxString& name, bool canReplace) override;
    void ShowMessage(const wxString& message) override;
    void ClearSelection() override;
    bool PlaceLogBlock(zemCustomCalcLogBlock& record, int replacedIndex) override;
    bool PlaceRWBufBlock(zemCustomCalcRWBufBlock& record, int replacedIndex) override;
    void ClearUndoHistory() override;

private:
    void Relink();

    zemCustomCalcSetupPage& m_page;
    std::vector<zemLogBlock*> m_logs;
    zemCustomCalcRange m_selection;
};

// What the page's reference-check timer runs once the grid drew a loaded sheet.
void zemCustomCalcRunReferenceCheck(zemCustomCalcSetupPage& page);
