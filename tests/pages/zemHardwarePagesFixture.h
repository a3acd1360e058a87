#pragma once

#include <vector>

#include "ids/zemFCIdManager.h"
#include "pages/hardware/zemHardwarePageSupport.h"
#include "setup/zemHardwareBlock.h"
#include "zemGeneralPagesFixture.h"

// The General pages' fixture with the HARD block's stage at hand and a
// report's cells read back as rows.
class zemHardwarePagesFixture : public zemGeneralPagesFixture
{
protected:
    zemHardwareStage& Stage() { return *zemFindHardwareBlock(t->unit)->GetStage(); }
    zemFCIdManager& Ids() { return *t->unit->GetIdManager(); }
    // A process value the choosers offer (flags word bits as given).
    zemIdType* AddChoosable(uint32_t number, const std::string& name, uint32_t flags)
    {
        return t->AddIdWith(number, name, [flags](zemIdDefinition& d) { d.flagsLow = 0x3 | flags; });
    }
    template <class Page> static std::vector<std::vector<wxString>> Printed(Page* page)
    {
        return PrintedRows(page);
    }
};
