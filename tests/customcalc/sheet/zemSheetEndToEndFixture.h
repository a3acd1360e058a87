#pragma once

// The real program with the real plug-in against the simulated unit, read
// as a user reads it: logged on, connected, the setup read and the Custom
// Calculations tab opened.
#include <vector>

#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetPageDriver.h"

class zemSheetEndToEnd : public zemProgramEndToEnd
{
protected:
    // Reads the setup the unit holds; the setup window or null.
    zemSetupTabWnd* ReadSetup()
    {
        Press(static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page), zemID_OPS_READ_SETUP);
        setupWnd = zemSetupWindowDriver::SetupWindow(window);
        return setupWnd;
    }
    // Connects to the unit holding the image and does the same.
    zemSetupTabWnd* ConnectAndReadSetup(const std::vector<uint8_t>& image)
    {
        setup->StoreImage(image);
        window = StartAndConnect();
        return window ? ReadSetup() : nullptr;
    }
    // Reads the setup and opens the Custom Calculations tab; its sheet page
    // or null.
    zemCustomCalcSetupPage* ReadAndOpen() { return ReadSetup() ? zemSheetPageDriver::OpenSheetTab(setupWnd) : nullptr; }
    // Logs on with these rights, connects to the unit holding the image and
    // does the same.
    zemCustomCalcSetupPage* OpenSheets(const std::vector<uint8_t>& image, unsigned int rights)
    {
        zemWriteTestUsers(dir.File("users.lst"), "admin", rights);
        return ConnectAndReadSetup(image) ? zemSheetPageDriver::OpenSheetTab(setupWnd) : nullptr;
    }

    zemConnectedDialog* window = nullptr;
    zemSetupTabWnd* setupWnd = nullptr;
};
