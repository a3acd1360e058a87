#pragma once

// A unit as the real plug-in makes it (default offline setup), with what the
// calculation sheet's checks ask of it: a data log named "Hourly Log" and a
// custom alarm id "id_calc_alarm" whose bits 0x1 and 0x4 are described as
// "Hi flow" and "Lo flow", beside a custom id without described bits.
#include <memory>

#include "ids/zemFCIdManager.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

class zemCalcTestUnit
{
public:
    zemCalcTestUnit()
    {
        m_unit->NewOffline(zemVersionNumber(0x00090000));
        zemSetupData* setup = m_unit->GetSetupData();
        auto* texts = dynamic_cast<zemCustomIdTextBlock*>(setup->FindBlock(zemMakeTag("TEXT")));
        auto* ids = dynamic_cast<zemCustomIdsBlock*>(setup->FindBlock(zemMakeTag("IDS ")));
        if (!texts || !ids)
            return;
        const uint32_t alarmName = texts->AddText("Calc alarm");
        const uint32_t hiFlow = texts->AddText("Hi flow");
        const uint32_t loFlow = texts->AddText("Lo flow");
        const uint32_t plainName = texts->AddText("Calc plain");
        ids->Entries().push_back(Entry(zemCustomIdEntry::ALARM, "id_calc_alarm", alarmName));
        ids->Entries().push_back(Entry(zemCustomIdEntry::ALARM, "id_calc_quiet", plainName));
        zemCustomAlarm alarm;
        alarm.SetUniqueName("id_calc_alarm");
        alarm.bits = {{0x1, hiFlow, 0}, {0x4, loFlow, 3}};
        ids->Alarms().push_back(alarm);
        ids->RebuildIndexList();
        ids->RegisterCustomIds();

        auto* log = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS")));
        if (log)
        {
            log->setupName = "Hourly Log";
            log->numberOfRecords = 10;
            setup->AddBlock(log);
        }
    }
    ~zemCalcTestUnit() = default;
    zemCalcTestUnit(const zemCalcTestUnit&) = delete;
    zemCalcTestUnit& operator=(const zemCalcTestUnit&) = delete;

    zemFlowComputer* Get() const { return m_unit.get(); }

private:
    static zemCustomIdEntry Entry(uint32_t flags, const char* name, uint32_t textId)
    {
        zemCustomIdEntry e;
        e.flags = flags;
        e.SetUniqueName(name);
        e.id.SetType(ZEM_TYPE_ULONG);
        e.id.SetTextId(textId);
        e.id.SetElementCount(1);
        e.id.SetFlagBit3((flags & zemCustomIdEntry::ALARM) != 0);
        return e;
    }
    struct Release
    {
        void operator()(zemFlowComputer* unit) const { unit->Release(); }
    };
    std::unique_ptr<zemFlowComputer, Release> m_unit{new zemFlowComputer()};
};
