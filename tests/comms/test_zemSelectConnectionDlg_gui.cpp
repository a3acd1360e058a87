#include <gtest/gtest.h>
#include <wx/stattext.h>

#include <algorithm>
#include <map>

#include <wx/dcmemory.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/stdpaths.h>
#include <wx/stopwatch.h>
#include <wx/textctrl.h>

#include "common/plugin/zemUnitType.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "comms/CUsbInterface.h"
#include "comms/zemConnectionList.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "comms/zemNetworkComms.h"
#include "comms/zemNewNetworkConnDlg.h"
#include "comms/zemSelectConnectionDlg.h"
#include "comms/zemUnitManager.h"
#include "zemConnectionFixtures.h"
#include "zemDialogAnswer.h"
#include "zemFakeMainCallback.h"
#include "zemFakeUsbLink.h"
#include "zemSimUdpResponder.h"
#include "zemSimUnit.h"
#include "zemStubConnectionMethod.h"
#include "zemStubUnit.h"
#include "zemTestSupport.h"
#include "zemUsbPipeEvents.h"

namespace
{
// USB stand-in: two units of one type, the second with a firmware nobody supports.
class FakeUsbMethod : public zemStubConnectionMethod
{
public:
    explicit FakeUsbMethod(zemUnitType* type) : zemStubConnectionMethod("USB", true), m_type(type) {}
    std::vector<zemUnitInfo*> FindUnits(std::vector<zemUnitType*>) override
    {
        std::vector<zemUnitInfo*> units;
        for (const auto& unit : {std::make_pair("Supported", 0x01090000u), std::make_pair("Too new", 0x07000000u)})
        {
            wxIPV4address address;
            address.Hostname("127.0.0.1");
            zemNetworkComms comms(address, unit.first, 1);
            units.push_back(new zemFixtureUnitInfo(this, m_type, &comms, zemVersionNumber(unit.second), 0));
        }
        return units;
    }

private:
    zemUnitType* m_type;
};

class zemSelectConnectionDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zemUnitManager::Shutdown();
        zemEthernetConnectionMethod::ResetConnectionCounterForTests();
        // The broadcast goes to a loopback responder that stays silent.
        ASSERT_TRUE(responder.Start());
        zemSimUdpResponder::Identity silent;
        silent.copies = 0;
        responder.SetIdentity(silent);
        callback.config["communications/broadcast_address"] = "127.0.0.1";
        callback.config["communications/udp_port"] = wxString::Format("%u", unsigned(responder.Port()));

        type = zemUnitManager::RegisterUnitType("Flow computer", "zemFC", 0x42);
        type->AddVersion("1.9", zemVersionNumber(0x01090000), new zemFixtureCreator);
        ethernet = new zemEthernetConnectionMethod;
        zemUnitManager::RegisterConnectionMethod(ethernet);
        zemUnitManager::RegisterConnectionMethod(new FakeUsbMethod(type));

        // The saved connection's name would be markup if it were not escaped.
        zemEthernetConnectionMethod source;
        zemNetworkConnection saved;
        saved.name = "<b>Plant</b> & co";
        saved.address = "127.0.0.1";
        saved.unitTypeId = 0x42;
        saved.version = 0x01090000;
        saved.port = 50000;
        source.AddConnectionRecord(saved);
        saved.name = "Second";
        source.AddConnectionRecord(saved);
        zemSaveConnectionList(dir.File("connections.lst"), {&source});
    }
    void TearDown() override
    {
        if (dialog)
            dialog->Destroy();
        manager.ClearResults();
        zemUnitManager::Shutdown();
    }
    void Open()
    {
        dialog = new zemSelectConnectionDlg(nullptr, wxDefaultPosition, wxSize(600, 400));
        dialog->SetUnitManager(&manager);
        dialog->SetConnectionListPath(dir.File("connections.lst"));
        dialog->RefreshList();
        list = dialog->GetList();
    }
    std::vector<wxTreeItemId> Children(const wxTreeItemId& parent) const
    {
        std::vector<wxTreeItemId> items;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId i = list->GetFirstChild(parent, cookie); i.IsOk(); i = list->GetNextChild(parent, cookie))
            items.push_back(i);
        return items;
    }

    // What another instance of the program writes into the shared file.
    void WriteElsewhere(const std::vector<std::pair<uint32_t, std::string>>& records)
    {
        zemTypedBytes bytes;
        bytes.Key("_CONN").String("zemEthernetConnectionMethod");
        for (const auto& record : records)
            zemAppendEnetRecord(bytes, record.first, record.second, "127.0.0.1", 0x01090000, 0x42, 50000);
        bytes.Key("ENET_END_LIST").Key("_END_LIST");
        const std::vector<unsigned char> data = bytes.Bytes();
        wxFile file(dir.File("connections.lst"), wxFile::write);
        ASSERT_TRUE(file.IsOpened());
        ASSERT_EQ(file.Write(data.data(), data.size()), data.size());
    }
    // The saved connection's row of that name.
    wxTreeItemId SavedRow(const wxString& name)
    {
        for (const wxTreeItemId& method : Children(list->GetRootItem()))
            for (const wxTreeItemId& row : Children(method))
                if (list->GetItemText(row) == zemEscapeHtmlText(name))
                    return row;
        return wxTreeItemId();
    }
    // Names of the saved connections by id, as the file holds them.
    std::map<uint32_t, wxString> FileRecords()
    {
        zemEthernetConnectionMethod reread;
        EXPECT_TRUE(zemLoadConnectionList(dir.File("connections.lst"), {&reread}));
        std::map<uint32_t, wxString> names;
        for (const zemNetworkConnection& c : reread.GetConnections())
            names[c.id] = c.name;
        return names;
    }

    zemTestClock clock; // the broadcast's 2 s wait passes at once
    zemFakeMainCallback callback;
    zemScopedMainCallback scoped{&callback};
    zemSimUnit unit;
    zemSimUdpResponder responder{unit};
    zemTempDir dir;
    zemUnitManager manager;
    zemUnitType* type = nullptr;
    zemEthernetConnectionMethod* ethernet = nullptr;
    zemSelectConnectionDlg* dialog = nullptr;
    zemTreeListCtrl* list = nullptr;
    zemMessageRecorder recorder;
};
} // namespace

TEST_F(zemSelectConnectionDlgTest, RefreshList_GroupsUnitsByMethodAndMarksUnusable)
{
    ZEM_REQUIRE_GUI();
    Open();
    EXPECT_EQ(dialog->GetTitle(), "Connection List");
    EXPECT_EQ(dialog->GetName(), "DialogBox");
    ASSERT_EQ(list->GetColumnCount(), 3);
    const struct
    {
        const char* title;
        int width;
    } columns[] = {{"Method / Name", 240}, {"Type", 100}, {"Information", 200}};
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(list->GetColumnText(c), columns[c].title);
        EXPECT_EQ(list->GetColumnWidth(c), columns[c].width);
    }

    const std::vector<wxTreeItemId> methods = Children(list->GetRootItem());
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(list->GetItemText(methods[0]), "Ethernet");
    EXPECT_EQ(list->GetItemText(methods[1]), "USB");
    const std::vector<wxTreeItemId> saved = Children(methods[0]);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(list->GetItemText(saved[0], 0), "&lt;b&gt;Plant&lt;/b&gt; &amp; co");
    EXPECT_EQ(list->GetItemText(saved[0], 1), "Flow computer");
    EXPECT_EQ(list->GetItemText(saved[0], 2), "Version: 1.9.0.0");
    const std::vector<wxTreeItemId> usb = Children(methods[1]);
    ASSERT_EQ(usb.size(), 2u);
    EXPECT_EQ(list->GetItemText(usb[0], 2), "Version: 1.9.0.0");
    EXPECT_NE(list->GetItemTextColour(usb[0]), *wxRED);
    EXPECT_EQ(list->GetItemText(usb[1], 2), "Version: 7.0.0.0 (unable to connect)");
    EXPECT_EQ(list->GetItemTextColour(usb[1]), *wxRED);
    EXPECT_TRUE(list->IsExpanded(methods[0]));
    EXPECT_EQ(responder.Requests(), 1);

    // Screenshot of the list for the build's artifacts.
    dialog->Show();
    dialog->SendSizeEvent();
    list->SelectItem(usb[0]);
    const wxSize size = list->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        static_cast<zemTreeListHeaderWindow*>(list->GetHeaderWindow())->Render(dc);
        const wxSize mainSize = list->GetMainWindow()->GetClientSize();
        wxBitmap rows(mainSize.x, mainSize.y, 24);
        wxMemoryDC rowsDc(rows);
        list->GetMainWindow()->Render(rowsDc);
        dc.Blit(0, list->GetMainWindow()->GetPosition().y, mainSize.x, mainSize.y, &rowsDc, 0, 0);
    }
    wxFileName file(wxStandardPaths::Get().GetExecutablePath());
    file.RemoveLastDir();
    file.AppendDir("artifacts");
    file.SetFullName("connection_list.png");
    ASSERT_TRUE(wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(bitmap.SaveFile(file.GetFullPath(), wxBITMAP_TYPE_PNG));
}

TEST_F(zemSelectConnectionDlgTest, Validate_AcceptsOnlyUsableUnitRows)
{
    ZEM_REQUIRE_GUI();
    Open();
    const std::vector<wxTreeItemId> methods = Children(list->GetRootItem());
    ASSERT_EQ(methods.size(), 2u);
    const std::vector<wxTreeItemId> usb = Children(methods[1]);

    EXPECT_FALSE(dialog->Validate()); // nothing selected
    list->SelectItem(methods[1]);
    EXPECT_FALSE(dialog->Validate());
    list->SelectItem(usb[1]);
    EXPECT_FALSE(dialog->Validate());
    const std::vector<zemMessageRecorder::Box> boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].message, "Please select a connected unit");
    EXPECT_EQ(boxes[1].message, "Please select a connected unit");
    EXPECT_EQ(boxes[2].message, "Incompatible versions or no appropriate DLL installed");
    EXPECT_EQ(boxes[2].caption, "Unable to connect.");
    EXPECT_EQ(dialog->GetSelectedUnit(), nullptr);

    list->SelectItem(usb[0]);
    ASSERT_TRUE(dialog->Validate());
    zemUnitInfo* chosen = dialog->GetSelectedUnit();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetName(), "Supported");
    // The result is a clone: it outlives the manager's next discovery.
    dialog->OnRefresh();
    EXPECT_EQ(chosen->GetName(), "Supported");
    chosen->Release();
}

TEST_F(zemSelectConnectionDlgTest, ContextMenu_DeleteRewritesTheList)
{
    ZEM_REQUIRE_GUI();
    Open();
    std::vector<wxTreeItemId> methods = Children(list->GetRootItem());
    ASSERT_EQ(methods.size(), 2u);
    const std::vector<wxTreeItemId> saved = Children(methods[0]);
    const std::vector<wxTreeItemId> usb = Children(methods[1]);

    struct Case
    {
        const char* what;
        wxTreeItemId item;
        bool editable;
    } cases[] = {{"saved connection", saved[1], true},
                 {"USB unit", usb[0], false},
                 {"method row", methods[0], false},
                 {"beside the rows", wxTreeItemId(), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<wxMenu> menu(dialog->BuildContextMenu(c.item));
        wxMenuItem* newItem = menu->FindItem(zemSelectConnectionDlg::ID_NEW_FIRST);
        ASSERT_NE(newItem, nullptr);
        EXPECT_EQ(newItem->GetItemLabelText(), "Ethernet");
        EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "New");
        EXPECT_EQ(menu->IsEnabled(zemSelectConnectionDlg::ID_EDIT), c.editable);
        EXPECT_EQ(menu->IsEnabled(zemSelectConnectionDlg::ID_DELETE), c.editable);
    }

    // Delete the second saved connection: no question, file and list follow.
    std::unique_ptr<wxMenu> menu(dialog->BuildContextMenu(saved[1]));
    wxCommandEvent command(wxEVT_MENU, zemSelectConnectionDlg::ID_DELETE);
    dialog->ProcessWindowEvent(command);
    EXPECT_TRUE(recorder.Boxes().empty());

    methods = Children(list->GetRootItem());
    ASSERT_EQ(methods.size(), 2u);
    const std::vector<wxTreeItemId> left = Children(methods[0]);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(list->GetItemText(left[0]), "&lt;b&gt;Plant&lt;/b&gt; &amp; co");
    zemEthernetConnectionMethod reread;
    EXPECT_TRUE(zemLoadConnectionList(dir.File("connections.lst"), {&reread}));
    ASSERT_EQ(reread.GetConnections().size(), 1u);
    EXPECT_EQ(reread.GetConnections()[0].id, 1u);
    EXPECT_EQ(reread.GetConnections()[0].name, "<b>Plant</b> & co");
}

TEST_F(zemSelectConnectionDlgTest, OfflineTarget_WithoutAUsbUnitSaysWhyTheListIsEmpty)
{
    // Regression: Upload from Edit offline opened an empty list with no word.
    struct OfflineUnit : zemStubUnit
    {
        bool IsOffline() override { return true; }
    };
    struct Case
    {
        bool usbUnits;
        size_t rows;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 1}})
    {
        zemUnitManager::Shutdown();
        type = zemUnitManager::RegisterUnitType("Flow computer", "zemFC", 0x42);
        if (c.usbUnits)
            zemUnitManager::RegisterConnectionMethod(new FakeUsbMethod(type));
        zemUnitManager::RegisterConnectionMethod(new zemEthernetConnectionMethod);
        OfflineUnit offline;
        dialog = new zemSelectConnectionDlg(nullptr, wxDefaultPosition, wxSize(600, 400));
        dialog->SetUnitManager(&manager);
        dialog->SetConnectionListPath(dir.File("connections.lst"));
        dialog->SetConnectionTarget(&offline);
        dialog->RefreshList();
        list = dialog->GetList();
        const std::vector<wxTreeItemId> rows = Children(list->GetRootItem());
        ASSERT_EQ(c.rows, rows.size()) << c.usbUnits;
        // Regression: the sentence was a row, cut at the list's first column
        // ("Offline setups are sent over USB, and no..."); it is wrapped below.
        wxStaticText* note = dialog->GetNote();
        EXPECT_EQ(!c.usbUnits, note->IsShown()) << c.usbUnits;
        if (!c.usbUnits)
        {
            wxString text = note->GetLabel();
            text.Replace("\n", " ");
            EXPECT_EQ(zemNoUsbUnitText(), text);
            EXPECT_LE(note->GetSize().x, dialog->GetClientSize().x);
            EXPECT_FALSE(dialog->Validate()); // nothing to choose
        }
        manager.ClearResults();
        dialog->Destroy();
        dialog = nullptr;
    }
}

namespace
{
// The connection list with the host's USB service over the fake libusb; its
// device events come from a pipe, as the udev monitor's would.
class zemConnectionListUsbTest : public zemSelectConnectionDlgTest
{
protected:
    void SetUp() override
    {
        zemSelectConnectionDlgTest::SetUp();
        ASSERT_TRUE(link.Attach(unit));
        events = new zemUsbPipeEvents;
        service = CUsbInterface::Create(std::unique_ptr<zemUsbDeviceEvents>(events));
        ASSERT_NE(service, nullptr);
        zemSetUsbService(service);
    }
    void TearDown() override
    {
        // The dialog stops listening before the service goes.
        if (dialog)
            dialog->Destroy();
        dialog = nullptr;
        zemSetUsbService(nullptr);
        if (service)
            service->Release();
        link.Detach();
        zemSelectConnectionDlgTest::TearDown();
    }
    // A device arrives; the list has reloaded the file once the method holds `count` records.
    void ArriveAndAwait(size_t count)
    {
        events->Send("a");
        wxStopWatch watch;
        while (ethernet->GetConnections().size() != count && watch.Time() < 5000)
        {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
        ASSERT_EQ(ethernet->GetConnections().size(), count);
    }
    zemFakeUsbLink link;
    zemUsbPipeEvents* events = nullptr; // the service's
    zemUsb* service = nullptr;
};
} // namespace

// Edit and New of a saved connection while the list hears USB: a device that
// arrives while the connection dialog is open reloads connections.lst, which
// another instance may have changed meanwhile.
TEST_F(zemConnectionListUsbTest, EditAndNew_KeepTheUsersEntryWhenUsbReloadsTheListMeanwhile)
{
    ZEM_REQUIRE_GUI();
    struct Case
    {
        const char* what;
        const char* command; // "Edit" or "New"
        const char* row;     // the row Edit is chosen on
        // The file another instance writes while the dialog is open; none: no device arrives.
        std::vector<std::pair<uint32_t, std::string>> elsewhere;
        std::map<uint32_t, wxString> after; // the file afterwards
        size_t boxes;
    };
    const Case cases[] = {
        {"Edit, nothing meanwhile", "Edit", "Second", {}, {{1, "<b>Plant</b> & co"}, {2, "Edited"}}, 0},
        {"Edit, the file reloaded as it was",
         "Edit",
         "Second",
         {{1, "<b>Plant</b> & co"}, {2, "Second"}},
         {{1, "<b>Plant</b> & co"}, {2, "Edited"}},
         0},
        // Regression: the entry landed on the connection that took the edited one's place.
        {"Edit, the connection removed elsewhere",
         "Edit",
         "<b>Plant</b> & co",
         {{2, "Second"}},
         {{2, "Second"}, {3, "Edited"}},
         1},
        // Regression: the entry was written through a record the reload had
        // freed (ASan heap-use-after-free) in these two.
        {"Edit, an earlier connection removed elsewhere", "Edit", "Second", {{2, "Second"}}, {{2, "Edited"}}, 0},
        {"Edit, connections added elsewhere",
         "Edit",
         "Second",
         {{1, "<b>Plant</b> & co"}, {2, "Second"}, {3, "x"}, {4, "y"}, {5, "z"}},
         {{1, "<b>Plant</b> & co"}, {2, "Edited"}, {3, "x"}, {4, "y"}, {5, "z"}},
         0},
        {"New, another connection added elsewhere",
         "New",
         "",
         {{1, "<b>Plant</b> & co"}, {2, "Second"}, {7, "Far"}},
         {{1, "<b>Plant</b> & co"}, {2, "Second"}, {7, "Far"}, {8, "Edited"}},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemEthernetConnectionMethod::ResetConnectionCounterForTests();
        WriteElsewhere({{1, "<b>Plant</b> & co"}, {2, "Second"}});
        Open();
        dialog->OnRefresh(); // listening to USB from here on
        const size_t boxes = recorder.Boxes().size();
        zemDialogAnswer<zemNewNetworkConnDlg> user([&](zemNewNetworkConnDlg& entry) {
            if (!c.elsewhere.empty())
            {
                WriteElsewhere(c.elsewhere);
                ArriveAndAwait(c.elsewhere.size());
            }
            entry.GetNameField()->ChangeValue("Edited");
            if (entry.GetAddressField()->IsEmpty())
                entry.GetAddressField()->ChangeValue("127.0.0.1");
            return int(wxID_OK);
        });
        const bool edit = wxString(c.command) == "Edit";
        std::unique_ptr<wxMenu> menu(dialog->BuildContextMenu(edit ? SavedRow(c.row) : wxTreeItemId()));
        wxCommandEvent command(wxEVT_MENU,
                               edit ? zemSelectConnectionDlg::ID_EDIT : zemSelectConnectionDlg::ID_NEW_FIRST);
        dialog->ProcessWindowEvent(command);
        EXPECT_EQ(user.titles.size(), 1u);
        EXPECT_EQ(FileRecords(), c.after);
        ASSERT_EQ(recorder.Boxes().size() - boxes, c.boxes);
        if (c.boxes)
            EXPECT_EQ(recorder.Boxes().back().message,
                      "Another instance of the program removed the connection \"<b>Plant</b> & co\" while it was "
                      "being edited here. What you entered is saved as a new connection.");
        dialog->Close(true); // it stops listening
        dialog->Destroy();
        dialog = nullptr;
        wxTheApp->Yield(true);
        manager.ClearResults();
    }
}

namespace
{
// The Ethernet method without its broadcast: it lists the saved connections
// alone, so the list is shown at once.
class SavedConnectionsOnly : public zemEthernetConnectionMethod
{
public:
    std::vector<zemUnitInfo*> FindUnits(std::vector<zemUnitType*> unitTypes) override
    {
        return ListSavedConnections(unitTypes);
    }
};

class zemSavedConnectionsTest : public zemSelectConnectionDlgTest
{
protected:
    void SetUp() override
    {
        zemSelectConnectionDlgTest::SetUp();
        zemUnitManager::Shutdown();
        type = zemUnitManager::RegisterUnitType("Flow computer", "zemFC", 0x42);
        type->AddVersion("1.9", zemVersionNumber(0x01090000), new zemFixtureCreator);
        ethernet = new SavedConnectionsOnly;
        zemUnitManager::RegisterConnectionMethod(ethernet);
        zemUnitManager::RegisterConnectionMethod(new FakeUsbMethod(type));
    }
};
} // namespace

// Two program instances and the connection list: the other one changes
// connections.lst while this one's Edit or New dialog is open, or before this
// one's Delete, and no USB device arrives to reload the list here. Each change
// made here lands on the file as the other instance left it, found by its id.
TEST_F(zemSavedConnectionsTest, EditNewAndDelete_AreMadeOnTheFileAsAnotherInstanceLeftIt)
{
    ZEM_REQUIRE_GUI();
    struct Case
    {
        const char* what;
        const char* command; // "Edit", "New" or "Delete"
        const char* row;     // the row Edit or Delete is chosen on
        std::vector<std::pair<uint32_t, std::string>> elsewhere;
        std::map<uint32_t, wxString> after; // the file afterwards
        wxString box;                       // the one box, if any
    };
    const wxString removed = "Another instance of the program removed the connection \"<b>Plant</b> & co\" while it "
                             "was being edited here. What you entered is saved as a new connection.";
    const Case cases[] = {
        // Regression: the typed entry or the deletion was dropped with "The
        // connections list was changed by another instance of the program.",
        // whatever the other instance had done.
        {"Edit, the connection removed and another added elsewhere",
         "Edit",
         "<b>Plant</b> & co",
         {{2, "Second"}, {3, "Stored2"}},
         {{2, "Second"}, {3, "Stored2"}, {4, "Edited"}},
         removed},
        {"Edit, the same connection renamed and another added elsewhere",
         "Edit",
         "Second",
         {{1, "<b>Plant</b> & co"}, {2, "Renamed"}, {3, "Stored2"}},
         {{1, "<b>Plant</b> & co"}, {2, "Edited"}, {3, "Stored2"}},
         ""},
        {"New, another connection added elsewhere",
         "New",
         "",
         {{1, "<b>Plant</b> & co"}, {2, "Second"}, {3, "Far"}},
         {{1, "<b>Plant</b> & co"}, {2, "Second"}, {3, "Far"}, {4, "Edited"}},
         ""},
        {"Delete, another connection added elsewhere",
         "Delete",
         "Second",
         {{1, "<b>Plant</b> & co"}, {2, "Second"}, {3, "Far"}},
         {{1, "<b>Plant</b> & co"}, {3, "Far"}},
         ""},
        {"Delete, the connection removed elsewhere already",
         "Delete",
         "<b>Plant</b> & co",
         {{2, "Second"}},
         {{2, "Second"}},
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemEthernetConnectionMethod::ResetConnectionCounterForTests();
        WriteElsewhere({{1, "<b>Plant</b> & co"}, {2, "Second"}});
        Open();
        const size_t boxes = recorder.Boxes().size();
        const std::string command = c.command;
        const auto elsewhere = [&] { WriteElsewhere(c.elsewhere); };
        zemDialogAnswer<zemNewNetworkConnDlg> user([&](zemNewNetworkConnDlg& entry) {
            elsewhere();
            entry.GetNameField()->ChangeValue("Edited");
            if (entry.GetAddressField()->IsEmpty())
                entry.GetAddressField()->ChangeValue("127.0.0.1");
            return int(wxID_OK);
        });
        std::unique_ptr<wxMenu> menu(dialog->BuildContextMenu(command == "New" ? wxTreeItemId() : SavedRow(c.row)));
        if (command == "Delete")
            elsewhere();
        wxCommandEvent event(wxEVT_MENU, command == "Edit"     ? zemSelectConnectionDlg::ID_EDIT
                                         : command == "Delete" ? zemSelectConnectionDlg::ID_DELETE
                                                               : zemSelectConnectionDlg::ID_NEW_FIRST);
        dialog->ProcessWindowEvent(event);
        EXPECT_EQ(command == "Delete" ? 0u : 1u, user.titles.size());
        EXPECT_EQ(FileRecords(), c.after);
        ASSERT_EQ(recorder.Boxes().size() - boxes, c.box.empty() ? 0u : 1u);
        if (!c.box.empty())
            EXPECT_EQ(c.box, recorder.Boxes().back().message);
        // The list shows the file as it is now.
        for (const auto& [id, name] : c.after)
            EXPECT_TRUE(SavedRow(name).IsOk()) << name;
        dialog->Destroy();
        dialog = nullptr;
        manager.ClearResults();
    }
}

// Every change of the saved connections made here (Edit of each connection,
// New, Delete of each) against every kind of change another instance makes
// meanwhile (while the dialog is open, or before Delete): each lands on the
// file as the other left it, by the rule: an edit and a deletion find their
// connection by its id; an edit of one removed elsewhere is saved as a new
// connection and the user told; a new connection takes an id above every id
// of the file.
TEST_F(zemSavedConnectionsTest, EveryChangeHere_AgainstEveryChangeElsewhere_LandsOnTheFileAsItIsNow)
{
    ZEM_REQUIRE_GUI();
    using Records = std::map<uint32_t, wxString>;
    const Records base = {{1, "<b>Plant</b> & co"}, {2, "Second"}};
    const std::vector<std::pair<const char*, std::function<Records(Records, uint32_t chosen)>>> elsewhere = {
        {"nothing", [](Records r, uint32_t) { return r; }},
        {"another added",
         [](Records r, uint32_t) {
             r[7] = "Far";
             return r;
         }},
        {"the chosen one removed",
         [](Records r, uint32_t chosen) {
             r.erase(chosen);
             return r;
         }},
        {"the chosen one renamed",
         [](Records r, uint32_t chosen) {
             if (r.count(chosen))
                 r[chosen] = "Renamed";
             return r;
         }},
        {"the other one removed",
         [](Records r, uint32_t chosen) {
             r.erase(chosen == 1 ? 2 : 1);
             return r;
         }},
        {"every one removed", [](Records, uint32_t) { return Records(); }},
    };
    struct Command
    {
        const char* name;
        int id;
        uint32_t chosen; // 0 for New
    } const commands[] = {{"Edit", zemSelectConnectionDlg::ID_EDIT, 1},
                          {"Edit", zemSelectConnectionDlg::ID_EDIT, 2},
                          {"New", zemSelectConnectionDlg::ID_NEW_FIRST, 0},
                          {"Delete", zemSelectConnectionDlg::ID_DELETE, 1},
                          {"Delete", zemSelectConnectionDlg::ID_DELETE, 2}};
    for (const Command& command : commands)
        for (const auto& [change, apply] : elsewhere)
        {
            SCOPED_TRACE(std::string(command.name) + " " + std::to_string(command.chosen) + ", elsewhere " + change);
            zemEthernetConnectionMethod::ResetConnectionCounterForTests();
            const auto write = [this](const Records& records) {
                std::vector<std::pair<uint32_t, std::string>> list;
                for (const auto& [id, name] : records)
                    list.emplace_back(id, name.ToStdString());
                WriteElsewhere(list);
            };
            write(base);
            Open();
            const Records left = apply(base, command.chosen);
            const size_t boxes = recorder.Boxes().size();
            zemDialogAnswer<zemNewNetworkConnDlg> user([&](zemNewNetworkConnDlg& entry) {
                write(left);
                entry.GetNameField()->ChangeValue("Edited");
                if (entry.GetAddressField()->IsEmpty())
                    entry.GetAddressField()->ChangeValue("127.0.0.1");
                return int(wxID_OK);
            });
            std::unique_ptr<wxMenu> menu(
                dialog->BuildContextMenu(command.chosen ? SavedRow(base.at(command.chosen)) : wxTreeItemId()));
            const std::string name = command.name;
            if (name == "Delete")
                write(left);
            wxCommandEvent event(wxEVT_MENU, command.id);
            dialog->ProcessWindowEvent(event);

            // The rule, applied to what the other instance left.
            Records wanted = left;
            bool told = false;
            uint32_t highest = 0;
            for (const auto& record : left)
                highest = std::max(highest, record.first);
            if (name == "Delete")
                wanted.erase(command.chosen);
            else if (name == "Edit" && left.count(command.chosen))
                wanted[command.chosen] = "Edited";
            else
                told = name == "Edit";
            Records got = FileRecords();
            if (name == "New" || told)
            {
                // Under an id of its own, above every id of the file.
                auto added = std::find_if(got.begin(), got.end(), [&](const auto& r) { return !left.count(r.first); });
                ASSERT_NE(added, got.end());
                EXPECT_EQ("Edited", added->second);
                EXPECT_GT(added->first, highest);
                got.erase(added);
            }
            EXPECT_EQ(wanted, got);
            ASSERT_EQ(told ? 1u : 0u, recorder.Boxes().size() - boxes);
            if (told)
                EXPECT_EQ("Another instance of the program removed the connection \"" + base.at(command.chosen) +
                              "\" while it was being edited here. What you entered is saved as a new connection.",
                          recorder.Boxes().back().message);
            dialog->Destroy();
            dialog = nullptr;
            manager.ClearResults();
        }
}
