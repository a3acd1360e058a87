/*
 * Adds loggable ids and log blocks to the unit a page test runs on. A test makes consecutive ids
 * with LoggableIds, hands them to AddLog, and after the page has worked on the setup finds the
 * blocks again with Logs or LogNamed.
 */
#pragma once

#include <string>

#include "pages/logging/zemLoggingPageFactories.h"
#include "setup/zemLogBlock.h"
#include "zemGeneralPagesFixture.h"
#include "zemLoggingTestUnit.h"

// The offline unit of the page tests with loggable ids of its own: 8-byte
// doubles numbered from 9001.
class zemLoggingPagesFixture : public zemGeneralPagesFixture
{
protected:
    void SetUp() override
    {
        zemGeneralPagesFixture::SetUp();
        zemRegisterLoggingPageFactories();
    }
    zemIdType* Loggable(uint32_t number)
    {
        return t->AddIdWith(number, "id_logged_" + std::to_string(number),
                            [](zemIdDefinition& d) { d.flagsLow = 0x8002; });
    }
    std::vector<zemIdReference> LoggableIds(uint32_t first, int count)
    {
        // LoggableIds(9001, 3) adds and refers to 9001, 9002 and 9003; a count of zero adds
        // nothing and gives an empty list.
        std::vector<zemIdReference> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(zemIdReference(Loggable(first + uint32_t(i))));
        return ids;
    }
    zemLogBlock* AddLog(uint16_t number, const wxString& name, std::vector<zemIdReference> ids, uint32_t records = 10,
                        uint8_t interval = 9)
    {
        auto* log = dynamic_cast<zemLogBlock*>(Current().CreateBlock(zemMakeTag("LOGS")));
        log->reference = number;
        log->setupName = name;
        // The list came by value, so moving it leaves a caller's own vector intact.
        log->ids = std::move(ids);
        log->numberOfRecords = records;
        log->intervalType = interval;
        EXPECT_TRUE(Current().AddBlock(log));
        return log;
    }
    std::vector<zemLogBlock*> Logs() { return zemLogBlocks(Current()); }
    // Null when no log has the name; the first found when several share it.
    zemLogBlock* LogNamed(const wxString& name) { return zemLogNamed(Current(), name); }
};
