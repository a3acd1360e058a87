#pragma once

// The real program connected to the simulated unit, its setup read into a
// setup window by the unit menu's "Read Setup", as the user does it.
#include <string>

#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"

class zemReadSetupEndToEnd : public zemProgramEndToEnd
{
protected:
    // Connects once, then reads the unit's setup into a new setup window,
    // drawn; null when the connection or the read fails.
    zemSetupTabWnd* ReadSetup()
    {
        if (!window)
        {
            window = StartAndConnect();
            if (!window)
                return nullptr;
            menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
        }
        Press(menu, zemID_OPS_READ_SETUP);
        zemSetupTabWnd* setupWnd = zemSetupWindowDriver::SetupWindow(window);
        zemSetupWindowDriver::Settle();
        return setupWnd;
    }
    // Closes the setup window's tab, which must leave none open, and reads
    // the unit again into a new one.
    zemSetupTabWnd* CloseAndReadAgain()
    {
        zemSetupWindowDriver::Tool(window, zemID_TOOL_CLOSE_TAB);
        if (zemSetupWindowDriver::SetupWindow(window))
        {
            ADD_FAILURE() << "the setup window stayed open: "
                          << (answers.messagesShown.empty() ? "" : answers.messagesShown[0].utf8_string());
            return nullptr;
        }
        return ReadSetup();
    }
    // The last box shown, to say why a step failed.
    std::string LastText() const
    {
        const std::vector<wxString> texts = Texts();
        return texts.empty() ? std::string() : texts.back().utf8_string();
    }

    zemConnectedDialog* window = nullptr;
    zemConnectionMenu* menu = nullptr;
};
