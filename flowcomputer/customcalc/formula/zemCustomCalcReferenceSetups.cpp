// The setup side of the reference check, apart so that the check itself
// needs nothing of the setup classes.
#include "customcalc/formula/zemCustomCalcReferenceCheck.h"

#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"

void zemCustomCalcReferenceCheck::CollectSetups(const zemSetupData* setup, std::vector<zemCustomCalcLogSetupInfo>& logs,
                                                std::vector<zemCustomCalcBufferInfo>& buffers)
{
    // Emptied before the null test, so a missing setup yields two empty lists instead of
    // leftovers.
    logs.clear();
    buffers.clear();
    if (!setup)
        return;
    // A block that has the tag but is of another class is skipped, so positions here count log
    // blocks alone.
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
        if (auto* log = dynamic_cast<zemLogBlock*>(block))
            logs.push_back({log->setupName, log->numberOfRecords, log->ids.size()});
    // Setup order matters: the check offers the first buffer as the replacement for a missing one.
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("RWBF")}))
        if (auto* buffer = dynamic_cast<zemBuffersBlock*>(block))
            buffers.push_back(
                {buffer->GetBufferName(), buffer->GetBufferNumber(), buffer->GetRows(), buffer->GetColumns()});
}
