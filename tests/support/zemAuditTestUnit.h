#pragma once

// A unit with a small dictionary for audit records: 120 a float (text
// "Flow"), 121 a double, 10 an array of 3 doubles; general event 1 reads
// "Powerup", alarm text 900 "High Flow".
#include <vector>

#include "unit/zemAuditRecord.h"
#include "zemRecordFixture.h"
#include "zemSimAuditLog.h"

struct zemAuditTestUnit
{
    zemAuditTestUnit()
    {
        unit.ids.AddId(rows.Row(120, "id_flow", ZEM_TYPE_FLOAT));
        unit.ids.AddId(rows.Row(121, "id_total"));
        unit.ids.AddGroup("G");
        unit.ids.AddId(rows.Row(10, "id_arr", ZEM_TYPE_DOUBLE, 100, 8));
        unit.ids.RepeatGroup(3);
        unit.texts[5444] = "Powerup";
        unit.texts[6704] = "Level %3u of %s at 100%% %u";
        unit.texts[900] = "High Flow";
        unit.texts[120] = "Flow";
    }
    // Decodes a log image the unit's way.
    zemAuditLogRecords Decode(const std::vector<uint8_t>& log)
    {
        zemAuditLogRecords records;
        zemDecodeAuditLog(log.data(), log.size(), &unit, records, nullptr);
        return records;
    }
    zemIdRows rows;
    zemSimRecordUnit unit{0};
};
