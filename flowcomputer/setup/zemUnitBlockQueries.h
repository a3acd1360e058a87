#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class zemIdType;
class zemSetupBlock;
class zemStatusMask;

// What the unit object reads from setup blocks whose classes live with the
// setup blocks ('NAME', 'TIME', 'SECU', 'LANG', 'IDS '). The block classes install
// the readers; a reader left null means its block class is not present, and
// the unit then answers as for a setup without that block.
struct zemUnitBlockQueries
{
    // 'NAME': the unit name the block holds.
    wxString (*unitName)(zemSetupBlock* block) = nullptr;
    // 'TIME': the DATETIME_FORMAT byte.
    uint8_t (*dateTimeFormat)(zemSetupBlock* block) = nullptr;
    // 'SECU': the access level of a page or item, 0 when not set.
    int (*pageAccess)(zemSetupBlock* block, uint32_t securityItem) = nullptr;
    // 'LANG': the block's HIDDEN and USED markers and its translation of a
    // built-in text id (empty when it has none).
    bool (*languageHidden)(zemSetupBlock* block) = nullptr;
    bool (*languageUsed)(zemSetupBlock* block) = nullptr;
    wxString (*languageText)(zemSetupBlock* block, uint32_t textId) = nullptr;
    // 'IDS ': new records (the caller owns them) for the alarm bits of a
    // custom status id, empty when no custom id of the block matches.
    std::vector<zemStatusMask*> (*customAlarmBits)(zemSetupBlock* block, zemIdType* id) = nullptr;
};

// Replaces the installed readers; returns the ones installed before, so a
// test can put them back.
zemUnitBlockQueries zemSetUnitBlockQueries(const zemUnitBlockQueries& queries);
const zemUnitBlockQueries& zemGetUnitBlockQueries();
