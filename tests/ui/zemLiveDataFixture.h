/*
 * Connects a zemFlowComputer to the simulated unit over the loopback address and runs
 * zemGetDataThread against it, so a test can check both the values returned and the requests that
 * fetched them. SetUp must have given fc its unit info before Run can get a channel from it. Run
 * leaves its own traffic in the simulator's request log, which ReadSizes decodes afterwards, while
 * AreaIds supplies the ids that Extent and FirstOfType search.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "ids/zemIdLists.h"
#include "ui/idwidgets/zemGetDataThread.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerCreator.h"
#include "zemRecordFixture.h"
#include "zemSimSetup.h"

// A flow computer with the real dictionary, reading its values from the
// simulated unit over TCP.
class zemLiveDataFixture : public zemRecordFixture
{
protected:
    void SetUp() override
    {
        zemRecordFixture::SetUp();
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        zemNetworkComms channel(address, "Sim", server.Port());
        fc.reset(new zemFlowComputer());
        fc->SetUnitInfo(creator.CreateUnitInfo(nullptr, nullptr, &channel, zemVersionNumber(0x00090000), 0));
    }
    void TearDown() override { fc.reset(); }

    // One run of the thread over a fresh channel, as the tab runs it.
    std::unique_ptr<zemGetDataThread> Run(int kind, const std::vector<zemIdType*>& ids = {})
    {
        std::unique_ptr<zemGetDataThread> thread(new zemGetDataThread());
        zemComms* channel = fc->GetUnitInfo()->GetComms();
        EXPECT_TRUE(channel->Open());
        thread->Setup(fc.get(), channel, kind, ids);
        channel->SetProgressMonitor(thread.get());
        // Cleared after Open, so the log holds what the thread's run asks and not what opening the
        // channel took.
        sim.ClearRequests();
        host.RunWithProgress(nullptr, "Reading Data...", thread.get(), 0x2F);
        // The thread passes to the caller, so the channel must not go on pointing at it.
        channel->SetProgressMonitor(nullptr);
        channel->Close();
        channel->Release();
        return thread;
    }
    std::vector<zemIdType*> AreaIds(const char* area)
    {
        return fc->GetIdManager()->GetIdLists().CollectIds(zemIdFilter{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}, area);
    }
    // Bytes up to the end of the area's last value.
    uint32_t Extent(const char* area)
    {
        // The ids need not be sorted by offset: 8 bytes at 16 and 4 bytes at 4 give 24. An area
        // without ids gives 0.
        uint32_t end = 0;
        for (zemIdType* id : AreaIds(area))
            end = std::max(end, id->GetOffset() + zemIdTypeSize(id->GetType()));
        return end;
    }
    zemIdType* FirstOfType(const char* area, uint16_t type)
    {
        for (zemIdType* id : AreaIds(area))
            if (id->GetType() == type)
                return id;
        return nullptr;
    }
    std::vector<uint32_t> ReadSizes()
    {
        std::vector<uint32_t> sizes;
        // Other requests are passed over; an Mr request carries its size as 32 bits from byte 14.
        for (const auto& request : sim.Requests())
            if (request[0] == 'M' && request[1] == 'r')
                sizes.push_back(zemSimUnit::Get32(request.data() + 14));
        return sizes;
    }
    static const zemIdValueRecord* Find(const zemGetDataThread& thread, zemIdType* id)
    {
        // Ids are compared by address, so the id must come from fc's own id manager.
        for (const zemIdValueRecord* record : thread.GetResults())
            if (record->id == id)
                return record;
        return nullptr;
    }

    struct Releaser
    {
        void operator()(zemFlowComputer* u) const { u->Release(); }
    };
    zemSimSetup setup{sim};
    zemFlowComputerCreator creator;
    std::unique_ptr<zemFlowComputer, Releaser> fc;
};
