/*
 * Keeps the view makers in a function-local static, built empty on first use and replaced whole by
 * the setter.
 */
#include "views/zemRecordViewMakers.h"

namespace
{
zemRecordViewMakers& Makers()
{
    static zemRecordViewMakers makers;
    return makers;
}
} // namespace

void zemSetRecordViewMakers(const zemRecordViewMakers& makers)
{
    Makers() = makers;
}

const zemRecordViewMakers& zemGetRecordViewMakers()
{
    return Makers();
}
