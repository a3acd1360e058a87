/*
 * Builds the records of a stream folder by walking the fixed table of page entries and marking as
 * hidden those that the stream's current selections do not need.
 */
#include "pages/stream/zemStreamPageList.h"

#include "common/zemCommon.h"
#include "ui/controls/zemResourceBitmap.h"
#include "ui/page/zemStreamPageTable.h"

std::vector<zemPageClassInfo*> zemStreamPageList::BuildPageList()
{
    zemPageClassInfo* own = GetClassInfo();
    const int stream = own ? own->GetValue() : 0;
    const zemStreamPageNeeds needs = zemStreamPagesNeeded(zemReadStreamSelections(GetUnit(), stream));
    std::vector<zemPageClassInfo*> records;
    // A page that is not needed still gets a record, so the list keeps the table's length and
    // order.
    for (const zemStreamPageEntry& entry : zemStreamPageEntries)
    {
        records.push_back(CPageClassInfo::Create(int(zemStreamPageNumber(stream, entry.code)),
                                                 zemFindPageFactory(entry.className), entry.className,
                                                 zemTranslate(entry.title), zemResourceBitmap(entry.icon), wxString(),
                                                 stream, zemIsStreamPageHidden(entry, needs)));
    }
    return records;
}
