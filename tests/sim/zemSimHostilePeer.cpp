/*
 * Turns a simulated unit into one that keeps its reader waiting or claims far more memory than it
 * has. Four of the ways only inject a fault into the unit; the huge setup republishes the system
 * information and replaces the unit's "Mr" handler, so it takes effect at once, whatever `skip`
 * says.
 */
#include "zemSimHostilePeer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

zemSimHostilePeer::zemSimHostilePeer()
{
    setup.PublishSystemInfo();
}

void zemSimHostilePeer::Turn(zemSimUnit& unit, zemSimSetup& setup, Way way, int skip)
{
    switch (way)
    {
    case Way::BusyForever:
        unit.InjectFault({"MQ", zemSimUnit::FaultKind::EndlessBusy, 0, -1, skip});
        break;
    case Way::FrozenBusy:
        unit.InjectFault({"MQ", zemSimUnit::FaultKind::FrozenProgress, 0, -1, skip});
        break;
    case Way::Silent:
        unit.InjectFault({"", zemSimUnit::FaultKind::Stall, 0, -1, skip});
        break;
    case Way::OneByteAtATime:
        unit.InjectFault({"", zemSimUnit::FaultKind::SlowBytes, 20, -1, skip});
        break;
    case Way::HugeSetup: {
        // Only the published size grows. Device memory keeps its length, so the handler below
        // makes up its bytes instead of reading them there.
        setup.setupSize = 0xFFFFFFFFu;
        setup.PublishSystemInfo();
        const uint32_t area = setup.setupAddress;
        std::lock_guard<std::recursive_mutex> lock(unit.Lock());
        // "Mr": the header names kHugeSize bytes; every other byte of the area reads as 0x5A.
        unit.SetHandler("Mr", [area](zemSimUnit& u, const std::vector<uint8_t>& q, std::vector<uint8_t>& r) {
            zemSimUnit::Block* b = u.FindBlock(zemSimUnit::Get32(q.data() + 2));
            const uint32_t offset = zemSimUnit::Get32(q.data() + 6), device = zemSimUnit::Get32(q.data() + 10),
                           size = zemSimUnit::Get32(q.data() + 14);
            if (!b || uint64_t(offset) + size > b->data.size())
            {
                r[2] = 2;
                return;
            }
            uint8_t header[20] = {'S', 'E', 'T', 'P'};
            for (int i = 0; i < 4; ++i)
                header[4 + i] = uint8_t(kHugeSize >> (24 - 8 * i));
            for (uint32_t i = 0; i < size; ++i)
            {
                // 64 bits keep device + i from wrapping at 4 GiB. With device = area + 18 and size
                // 4, the block gets header bytes 18 and 19, both 0, then 0x5A twice.
                const uint64_t at = uint64_t(device) + i;
                b->data[offset + i] = at >= area && at < uint64_t(area) + 20 ? header[at - area] : 0x5A;
            }
        });
        break;
    }
    }
}
