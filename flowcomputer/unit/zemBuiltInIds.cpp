#include "unit/zemFCIdManager.h"

namespace
{
#include "unit/zemBuiltInIds.inc"
} // namespace

void zemFCIdManager::RegisterBuiltInIds()
{
    // Constant rows replayed in one run: nothing is built per unit but the
    // dictionary itself.
    Register(kBuiltInSteps, sizeof kBuiltInSteps / sizeof kBuiltInSteps[0]);
}
