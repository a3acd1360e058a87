#pragma once

// The card road's run without its thread: the header, the readers and the
// hand-over, over the test unit; what it tells is dropped.

#include <memory>

#include "sdcard/zemSDCardManager.h"
#include "zemCardTestUnit.h"

inline void zemFuzzCardRun(const zemSDCardJobArgs& args, zemCardTestUnit& unit)
{
    zemSDCardManager manager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit)));
    if (manager.ReadHeader())
        manager.PrepareData();
    for (zemProgressMessage* m : manager.TakeMessages())
        delete m;
}
