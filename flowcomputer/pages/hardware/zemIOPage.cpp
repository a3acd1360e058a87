/*
 * Turns the Hardware folder's child table into page records, in table order. Each class name is
 * resolved to its registered factory, and the entry's value, such as a port index, travels along.
 */
#include "pages/hardware/zemIOPage.h"

#include "common/zemCommon.h"
#include "pages/hardware/zemHardwarePageSupport.h"

std::vector<zemPageClassInfo*> zemIOPage::BuildPageList()
{
    std::vector<zemPageClassInfo*> records;
    for (const zemHardwareChildEntry& entry : zemHardwareChildEntries())
        records.push_back(CPageClassInfo::Create(entry.pageNumber, zemFindPageFactory(entry.className), entry.className,
                                                 zemTranslate(entry.title), wxBitmap(), wxString(), entry.value,
                                                 false));
    return records;
}
