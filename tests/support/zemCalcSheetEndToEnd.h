#pragma once

// The real program against the simulated unit that is also on the fake USB
// bus: setups loaded from files go to a unit over USB only.
#include <vector>

#include <gtest/gtest.h>

#include <wx/toplevel.h>

#include "views/zemTabFrameDialog.h"
#include "zemFakeUsbLink.h"
#include "zemProgramFixture.h"

// `Base` is zemProgramEndToEnd or a fixture made on it.
template <class Base> class zemCalcUsbEndToEnd : public Base
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(usb.Attach(this->sim));
        Base::SetUp();
    }
    void TearDown() override
    {
        zemConfigDialog::SetUnitTypesForTests(nullptr);
        Base::TearDown();
        usb.Detach();
    }
    // The test's application object is not the program's: the main window
    // is told the program's unit types.
    void TellMainWindowTheUnitTypes()
    {
        types = zemUnitManager::GetUnitTypes();
        zemConfigDialog::SetUnitTypesForTests(&types);
    }
    // The setup window of an offline unit, or null.
    static zemUndockedFrame* OfflineSetupFrame()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<zemUndockedFrame*>(window))
                if (!wxPendingDelete.Member(frame) && frame->GetUnit() && frame->GetUnit()->IsOffline())
                    return frame;
        return nullptr;
    }

    zemFakeUsbLink usb;
    std::vector<zemUnitType*> types;
};
