/*
 * Checks an id list's limits before an add and puts selected rows in removal order.
 */
#include "ui/idwidgets/zemIdListLimits.h"

#include <algorithm>
#include <functional>

#include "common/zemCommon.h"

wxString zemIdListLimits::Refusal(size_t count, uint64_t listedBytes, uint32_t newSize) const
{
    // Negative limits other than -1 count as 0; cast directly to unsigned they would become huge.
    if (maxItems != -1 && count >= (size_t)std::max(maxItems, 0))
        return wxString::Format(
            zemTranslate("The maximum of %d variables has been reached. No more variables can be added."), maxItems);
    // With a limit of 100 and 90 listed, 10 more fit and 11 are refused.
    if (maxBytes != -1 && listedBytes + newSize > (uint64_t)std::max(maxBytes, 0))
        return wxString::Format(
            zemTranslate("The maximum of %d bytes has been reached. No more variables can be added."), maxBytes);
    return wxString();
}

wxString zemIdListLimits::Caption()
{
    return zemTranslate("Limit Reached");
}

std::vector<int> zemRowsToRemove(std::vector<int> rows)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](int r) { return r < 0; }), rows.end());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // unique drops only neighbouring duplicates, hence the sort first: {3, -1, 5, 3} gives {5, 3}.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}
