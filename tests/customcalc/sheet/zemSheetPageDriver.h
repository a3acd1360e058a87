#pragma once

#include <wx/notebook.h>
#include <wx/utils.h>

#include "../../ui/zemSetupWindowDriver.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "ui/zemSetupWindow.h"

// Reaching the sheet page of the real program's setup window, as a user does.
namespace zemSheetPageDriver
{
// The grid's timer opens a chosen sheet.
inline void WaitOpened(zemCustomCalcSetupPage* page)
{
    for (int i = 0; i < 400 && page->IsOpeningPending(); ++i)
    {
        wxMilliSleep(5);
        wxYield();
    }
    zemSetupWindowDriver::Settle();
}

// Clicks the "Custom Calculations" tab; its sheet page, opened, or null.
inline zemCustomCalcSetupPage* OpenSheetTab(zemSetupTabWnd* setupWnd)
{
    zemSetupWindowDriver::Settle();
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !zemSetupWindowDriver::ClickTab(book, "Custom Calculations"))
        return nullptr;
    zemSetupWindowDriver::Settle();
    // Objects of the plug-in are reached by static casts (its own type records).
    auto* calc = static_cast<zemCustomCalc*>(setupWnd->GetCurrentPage());
    zemCustomCalcSetupPage* page = calc ? calc->GetSheetPage() : nullptr;
    if (page)
        WaitOpened(page);
    return page;
}
} // namespace zemSheetPageDriver
