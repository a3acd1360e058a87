#pragma once

#include <string>

#include "ids/zemFCIdManager.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"
#include "zemIdTestDictionary.h"

// The setup's 'LOGS' blocks, and the one of a name (null when none).
inline std::vector<zemLogBlock*> zemLogBlocks(zemSetupData& setup)
{
    std::vector<zemLogBlock*> logs;
    for (zemSetupBlock* block : setup.FindBlocks({zemMakeTag("LOGS")}))
        logs.push_back(dynamic_cast<zemLogBlock*>(block));
    return logs;
}
inline zemLogBlock* zemLogNamed(zemSetupData& setup, const wxString& name)
{
    for (zemLogBlock* log : zemLogBlocks(setup))
        if (log->setupName == name)
            return log;
    return nullptr;
}

// An offline unit with ids of the test's own: 8-byte doubles numbered from
// 9001 and 4-byte words from 9101, all loggable.
class zemLoggingTestUnit
{
public:
    zemLoggingTestUnit() : unit(new zemFlowComputer()) {}
    ~zemLoggingTestUnit() { unit->Release(); }

    zemIdType* Add(uint32_t number, uint32_t type = ZEM_TYPE_DOUBLE)
    {
        zemIdDefinition d = rows.Row(number, "id_test_" + std::to_string(number), type);
        d.flagsLow = 0x8002;
        unit->GetIdManager()->AddId(d);
        unit->GetIdManager()->ClearIdListCache();
        return unit->GetIdManager()->FindById(uint16_t(number), 0);
    }
    zemSetupData& Setup() { return *unit->GetSetupData(); }
    // A 'LOGS' block added to the setup.
    zemLogBlock* AddLog(uint16_t number, const wxString& name, std::vector<zemIdReference> ids = {},
                        uint32_t records = 10, uint8_t interval = 9)
    {
        auto* log = dynamic_cast<zemLogBlock*>(Setup().CreateBlock(zemMakeTag("LOGS")));
        log->reference = number;
        log->setupName = name;
        log->ids = std::move(ids);
        log->numberOfRecords = records;
        log->intervalType = interval;
        Setup().AddBlock(log);
        return log;
    }
    std::vector<zemLogBlock*> Logs() { return zemLogBlocks(Setup()); }
    zemLogBlock* LogNamed(const wxString& name) { return zemLogNamed(Setup(), name); }

    zemFlowComputer* unit;
    zemIdRows rows;
};
