#include "setup/zemSetupBlockHelpers.h"

#include "common/zemFileIn.h"
#include "common/zemTextCodec.h"
#include "setup/zemDataBlock.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

zemFCIdManager* zemGetBlockIdManager(const zemSetupBlock& block)
{
    zemSetupData* setup = block.GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

uint64_t zemRemainingFileBytes(zemFileIn& file)
{
    const long at = file.Tell();
    file.Seek(2, 0);
    const long end = file.Tell();
    file.Seek(1, at);
    return end > at ? uint64_t(end - at) : 0;
}

wxString zemIdStringToText(const char16_t* units)
{
    size_t length = 0;
    while (length < zemDataBlock::ID_STRING_UNITS && units[length] != u'\0')
        ++length;
    return zemFromUtf16(units, length);
}
