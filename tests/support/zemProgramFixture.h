#pragma once

#include <sys/stat.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filefn.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemProgressWindow.h"
#include "comms/CUsbInterface.h"
#include "comms/zemNetworkComms.h"
#include "comms/zemSelectConnectionDlg.h"
#include "comms/zemUnitManager.h"
#include "host/zemAdmin.h"
#include "host/zemConfigApp.h"
#include "host/zemConfigDialog.h"
#include "host/zemLogOnDialog.h"
#include "host/zemSettingsDlg.h"
#include "host/zemUserEditDlg.h"
#include "setup/zemSetupData.h"
#include "unit/zemFlowComputer.h"
#include "views/zemConnectionMenu.h"
#include "views/zemMeterRoutingDialog.h"
#include "views/zemTabFrameDialog.h"
#include "views/zemUnitWindowSet.h"
#include "zemDialogAnswer.h"
#include "zemSimSetup.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemTestPaths.h"
#include "zemTestProgram.h"
#include "zemTestSupport.h"

// Plays the user: logs on as the super user, reads the meter routing
// dialog's state before pressing Done and takes the first entry of a choice.
class zemProgramUserAnswers : public wxModalDialogHook
{
public:
    std::vector<wxString> routingShown;
    std::vector<wxString> choicesShown;
    // Boxes of the plug-in, whose message seam is its own copy: their texts,
    // answered with `messageAnswer`.
    std::vector<wxString> messagesShown;
    int messageAnswer = wxID_OK;
    // "Connection List" dialogs, answered with the first usable unit that
    // the program's unit manager finds.
    int connectionListsShown = 0;
    zemUnitManager* unitManager = nullptr;
    // The window each progress window opened over.
    std::vector<wxWindow*> progressOwners;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* logOn = dynamic_cast<zemLogOnDialog*>(dialog))
        {
            logOn->NameField()->ChangeValue("admin");
            logOn->PasswordField()->ChangeValue("secret");
            return wxID_OK;
        }
        if (auto* routing = dynamic_cast<zemMeterRoutingDialog*>(dialog))
        {
            routingShown.push_back(routing->GetStateLabel()->GetLabel());
            return wxID_OK;
        }
        if (auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog))
        {
            choicesShown.push_back(choice->GetTitle());
            return wxID_OK; // the first entry
        }
        if (auto* connections = dynamic_cast<zemSelectConnectionDlg*>(dialog))
        {
            ++connectionListsShown;
            connections->SetUnitManager(unitManager);
            return PickFirstUsableUnit(connections);
        }
        if (auto* message = dynamic_cast<wxMessageDialog*>(dialog))
        {
            messagesShown.push_back(message->GetMessage());
            return messageAnswer;
        }
        if (auto* progress = dynamic_cast<zemProgressWindow*>(dialog))
            progressOwners.push_back(progress->GetParentForModalDialog());
        return wxID_NONE; // progress windows run as they are
    }
    void Exit(wxDialog*) override {}

    // The list is filled as the dialog's opening would; the first unit it
    // offers as usable is chosen.
    static int PickFirstUsableUnit(zemSelectConnectionDlg* dialog)
    {
        dialog->RefreshList();
        zemTreeListCtrl* list = dialog->GetList();
        const wxTreeItemId root = list->GetRootItem();
        wxTreeItemIdValue methods, units;
        for (wxTreeItemId method = list->GetFirstChild(root, methods); method.IsOk();
             method = list->GetNextChild(root, methods))
            for (wxTreeItemId unit = list->GetFirstChild(method, units); unit.IsOk();
                 unit = list->GetNextChild(method, units))
            {
                auto* row = dynamic_cast<zemConnectionRowData*>(list->GetItemData(unit));
                if (!row || row->GetValue() != zemConnectionRowData::KIND_UNIT || !row->IsUsable())
                    continue;
                list->SelectItem(unit);
                return dialog->Validate() ? wxID_OK : wxID_CANCEL;
            }
        return wxID_CANCEL;
    }
};

// The real program from a temporary program directory with the real plug-in,
// and the simulated unit on loopback holding an empty setup.
class zemProgramEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        ::chmod(dir.Path().fn_str(), 0700);
        ASSERT_TRUE(wxCopyFile(zemTestPluginDir() + "/zemConfig-varQ-FC.so", dir.Path() + "/zemConfig-varQ-FC.so"));
        program.reset(new zemTestProgram(dir));
        app = program->Get();
        boxes.reset(new zemMessageRecorder);
        answers.Register();

        sim.SetBusyPolls(2);
        setup.reset(new zemSimSetup(sim));
        setup->StoreImage(zemSimSetup::EmptyImage());
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override
    {
        if (!program)
            return;
        answers.Unregister();
        program.reset(); // every window, and the units with them, go before the plug-in
        boxes.reset();
        server.Stop();
    }
    static zemConnectedDialog* UnitWindow()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* unitWindow = dynamic_cast<zemConnectedDialog*>(window))
                if (!wxPendingDelete.Member(unitWindow))
                    return unitWindow;
        return nullptr;
    }
    std::vector<wxString> Texts() const
    {
        std::vector<wxString> texts;
        for (const auto& box : boxes->Boxes())
            texts.push_back(box.message);
        return texts;
    }
    // Starts the program, the splash screen gone, and hands its main window the
    // unit types registered, as the program's own application object would;
    // the main window, or null.
    zemConfigDialog* StartWithUnitTypes()
    {
        if (!app->StartUp())
            return nullptr;
        wxTheApp->ProcessIdle();
        m_unitTypes = zemUnitManager::GetUnitTypes();
        zemConfigDialog::SetUnitTypesForTests(&m_unitTypes);
        return app->GetMainWindow();
    }
    // Starts the program and connects its main window to the simulated unit,
    // as choosing the unit in the connection dialog does; the unit window or null.
    zemConnectedDialog* StartAndConnect()
    {
        if (!app->StartUp())
            return nullptr;
        wxTheApp->ProcessIdle(); // the splash screen goes, as in the program's first idle time
        answers.unitManager = app->GetUnitManager();
        return ConnectToSimUnit();
    }
    // Connects the started program's main window to the simulated unit once
    // more (after its unit window closed); the unit window or null.
    zemConnectedDialog* ConnectToSimUnit()
    {
        zemUnitType* type = nullptr;
        for (zemUnitType* candidate : zemUnitManager::GetUnitTypes())
            if (candidate->GetClassName() == "zemFlowComputer")
                type = candidate;
        zemUnitCreator* creator = type ? type->FindCreator(zemVersionNumber(0x00090000), false) : nullptr;
        if (!creator || !app->GetMainWindow())
            return nullptr;
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        zemNetworkComms channel(address, "Sim FC", server.Port());
        zemUnitInfo* chosen = creator->CreateUnitInfo(nullptr, type, &channel, zemVersionNumber(0x00090000), 0);
        if (!chosen)
            return nullptr;
        app->GetMainWindow()->OpenConnectedUnit(chosen, wxRect(0, 0, 1280, 1024));
        return UnitWindow();
    }
    // The same over the fake libusb (a zemFakeUsbLink attached before the
    // program started): the first USB unit found. `service` is the USB
    // service it came from, which the caller releases after the program ends.
    zemConnectedDialog* ConnectToSimUnitOverUsb(zemUsb*& service)
    {
        zemUnitType* type = nullptr;
        for (zemUnitType* candidate : zemUnitManager::GetUnitTypes())
            if (candidate->GetClassName() == "zemFlowComputer")
                type = candidate;
        zemUnitCreator* creator = type ? type->FindCreator(zemVersionNumber(0x00090000), false) : nullptr;
        service = CUsbInterface::Create();
        if (!creator || !service || !app->GetMainWindow())
            return nullptr;
        std::vector<zemComms*> found = service->FindDevices(0xB510, 0xA512);
        if (found.empty())
            return nullptr;
        zemUnitInfo* chosen = creator->CreateUnitInfo(nullptr, type, found[0], zemVersionNumber(0x00090000), 0);
        for (zemComms* c : found)
            c->Release();
        if (!chosen)
            return nullptr;
        app->GetMainWindow()->OpenConnectedUnit(chosen, wxRect(0, 0, 1280, 1024));
        return UnitWindow();
    }
    // As the user does it: the main window's Settings, the Users tab, Edit on
    // the logged-on "admin", the rights ticked anew, OK in both dialogs.
    void ChangeRights(unsigned int taken, unsigned int given = 0)
    {
        zemProcessIdentity root; // users are edited only by an administrator
        zemSetIdentityForTests(&root);
        zemDialogAnswer<zemUserEditDlg> editor([=](zemUserEditDlg& d) {
            d.SetRights((d.GetRights() & ~taken) | given);
            return int(wxID_OK);
        });
        zemDialogAnswer<zemSettingsDlg> settings([](zemSettingsDlg& d) {
            for (zemValidatedPage* page : d.GetPages())
                if (auto* users = dynamic_cast<zemUsersSettingPage*>(page))
                {
                    wxListEvent selected(wxEVT_LIST_ITEM_SELECTED, zemUsersSettingPage::ID_LIST);
                    selected.m_itemIndex = users->GetList()->FindItem(-1, "admin");
                    users->OnItemSelected(selected);
                    wxCommandEvent edit(wxEVT_BUTTON, zemUsersSettingPage::ID_EDIT);
                    edit.SetEventObject(users->GetEditButton());
                    users->GetEditButton()->GetEventHandler()->ProcessEvent(edit);
                }
            return int(wxID_OK);
        });
        Press(app->GetMainWindow(), zemConfigDialog::ID_SETTINGS);
        zemSetIdentityForTests(nullptr);
        EXPECT_EQ(1u, editor.titles.size()) << "the user editor was not reached";
    }
    // Clicks the button `id` of a window: the main window, a unit's menu.
    static void Press(wxWindow* window, int id)
    {
        wxWindow* button = window->FindWindow(id);
        ASSERT_NE(nullptr, button) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    // Clicks the button of a unit's operations page with this label.
    static void PressLabel(zemConnectionMenu* menu, const wxString& label)
    {
        for (wxWindow* entry : menu->GetColumn())
            if (auto* button = dynamic_cast<wxButton*>(entry))
                if (button->GetLabel() == label)
                {
                    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                    click.SetEventObject(button);
                    button->GetEventHandler()->ProcessEvent(click);
                    return;
                }
        ADD_FAILURE() << "no button " << label;
    }

    zemQuickClock clock; // first in, last out: the unit's polls use it to the end
    zemTempDir dir;
    std::unique_ptr<zemTestProgram> program;
    zemConfigApp* app = nullptr;
    zemProgramUserAnswers answers;
    std::unique_ptr<zemMessageRecorder> boxes;
    zemSimUnit sim;
    std::unique_ptr<zemSimSetup> setup;
    zemSimTcpServer server{sim};

private:
    std::vector<zemUnitType*> m_unitTypes;
};
