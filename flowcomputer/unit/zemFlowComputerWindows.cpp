/*
 * Keeps one set of window makers, built on first use; installing replaces it behind references
 * already handed out.
 */
#include "unit/zemFlowComputerWindows.h"

namespace
{
zemFlowComputerWindows& Installed()
{
    static zemFlowComputerWindows windows;
    return windows;
}
} // namespace

void zemSetFlowComputerWindows(const zemFlowComputerWindows& windows)
{
    Installed() = windows;
}

const zemFlowComputerWindows& zemGetFlowComputerWindows()
{
    return Installed();
}
