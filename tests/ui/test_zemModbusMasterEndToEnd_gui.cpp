// The real program with the real plug-in against the simulated unit: a
// serial port made a custom Modbus master, its script checked, uploaded and
// read again.
#include <algorithm>
#include <functional>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/plugin/zemUserRights.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "views/zemTabFrameDialog.h"
#include "zemModbusTestSupport.h"
#include "zemProgramSearch.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSetupWindowDriver.h"
#include "zemTestPaths.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemProgramSearch;

// The "Hardware" tab with its "Serial Port 2" page.
bool ShowSerialPort2(zemSetupTabWnd* setup)
{
    auto* book = dynamic_cast<wxNotebook*>(setup->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !ClickTab(book, "Hardware"))
        return false;
    zemPageClassInfo* port = FindRecord(setup->GetPageInfos(), "Serial Port 2");
    if (!port)
        return false;
    setup->SelectPage(port);
    Settle();
    return true;
}

wxComboBox* ComboWith(wxWindow* root, const wxString& entry)
{
    return FindChild<wxComboBox>(root,
                                 [&](wxComboBox* combo) { return combo->FindString(entry, true) != wxNOT_FOUND; });
}

// Picks an entry as the user does: the selection, then the event.
bool Choose(wxComboBox* combo, const wxString& entry)
{
    if (!combo || !combo->SetStringSelection(entry))
        return false;
    wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
    event.SetEventObject(combo);
    event.SetInt(combo->GetSelection());
    combo->GetEventHandler()->ProcessEvent(event);
    return true;
}

// The master script in the image: from its "ids = {}" before `inside` to the
// zero that ends it.
wxString ScriptAround(const std::vector<uint8_t>& image, const std::string& inside)
{
    const auto at = std::search(image.begin(), image.end(), inside.begin(), inside.end());
    if (at == image.end())
        return wxString();
    const std::string head = "ids = {}";
    auto begin = std::find_end(image.begin(), at, head.begin(), head.end());
    auto end = std::find(at, image.end(), uint8_t(0));
    return zemFromCp1252(std::string(begin, end));
}
class zemModbusMasterEndToEnd : public zemReadSetupEndToEnd
{
protected:
    // Reads the unit's setup into a new setup window showing serial port 2.
    zemSetupTabWnd* ReadSerialPort2()
    {
        zemSetupTabWnd* setupWnd = ReadSetup();
        return setupWnd && ShowSerialPort2(setupWnd) ? setupWnd : nullptr;
    }
};
} // namespace

TEST_F(zemModbusMasterEndToEnd, CustomMaster_CheckedUploadedAndReadAgain)
{
    zemSetupTabWnd* setupWnd = ReadSerialPort2();
    ASSERT_NE(nullptr, setupWnd);
    ASSERT_TRUE(Choose(ComboWith(setupWnd, "Modbus Master"), "Modbus Master"));
    Settle();
    auto* tabs = FindChild<wxNotebook>(
        setupWnd, [](wxNotebook* book) { return book->GetPageCount() == 2 && book->GetPageText(0) == "Settings"; });
    ASSERT_NE(nullptr, tabs);
    EXPECT_EQ("Master Type", tabs->GetPageText(1));
    ASSERT_TRUE(Choose(ComboWith(setupWnd, "RTU"), "RTU"));
    ASSERT_TRUE(Choose(ComboWith(setupWnd, "9600 bps"), "9600 bps"));
    ASSERT_TRUE(Choose(ComboWith(setupWnd, "Custom..."), "Custom..."));
    Settle();
    auto* editor = FindChild<wxStyledTextCtrl>(setupWnd, [](wxStyledTextCtrl*) { return true; });
    ASSERT_NE(nullptr, editor);

    // A syntax error on the third line keeps the page and uploads nothing.
    const std::vector<uint8_t> before = setup->StoredImage();
    editor->SetText("function run()\n\tzem.sleep(10)\n\tx y\nend\n");
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    // The plug-in's boxes come through its own copy of the message seam.
    ASSERT_EQ(1u, answers.messagesShown.size());
    EXPECT_TRUE(answers.messagesShown[0].StartsWith("Line ")) << answers.messagesShown[0].utf8_string();
    EXPECT_FALSE(ImageHoldsText(setup->StoredImage(), "CUSTOM"));

    editor->SetText("function run()\n\tzem.sleep(10) -- poll\nend\n");
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_EQ(1u, answers.messagesShown.size()) << answers.messagesShown.back().utf8_string();
    const std::vector<uint8_t> stored = setup->StoredImage();
    EXPECT_TRUE(ImageHoldsText(stored, "CUSTOM"));
    const wxString script = ScriptAround(stored, "zem.sleep(10) -- poll");
    ASSERT_FALSE(script.empty());
    zemTempDir scratch;
    EXPECT_EQ("", zemLuacCheck(script, scratch));

    // A new setup window reads the unit again: the port is still the custom master.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    setupWnd = ReadSerialPort2();
    ASSERT_NE(nullptr, setupWnd);
    wxComboBox* type = ComboWith(setupWnd, "Custom...");
    ASSERT_NE(nullptr, type);
    EXPECT_EQ("Custom...", type->GetStringSelection());
    wxComboBox* protocol = ComboWith(setupWnd, "RTU");
    ASSERT_NE(nullptr, protocol);
    EXPECT_EQ("RTU", protocol->GetStringSelection());
    editor = FindChild<wxStyledTextCtrl>(setupWnd, [](wxStyledTextCtrl*) { return true; });
    ASSERT_NE(nullptr, editor);
    EXPECT_EQ("function run()\n\tzem.sleep(10) -- poll\nend\n", editor->GetText());
}

// The custom type and its script were offered by the rights of the page's
// making: with Edit Scripts taken away they were still chosen and stored.
TEST_F(zemModbusMasterEndToEnd, CustomMaster_ChosenAndItsScriptStoredOnlyWhileTheUserMayEditScripts)
{
    const wxString refusal = "You are not allowed to edit scripts: the right \"Edit/Debug Scripts\" is missing.";
    zemSetupTabWnd* setupWnd = ReadSerialPort2();
    ASSERT_NE(nullptr, setupWnd);
    ASSERT_TRUE(Choose(ComboWith(setupWnd, "Modbus Master"), "Modbus Master"));
    Settle();
    ChangeRights(ZEM_RIGHT_EDIT_SCRIPTS);
    wxComboBox* type = ComboWith(setupWnd, "Custom...");
    ASSERT_NE(nullptr, type);
    ASSERT_TRUE(Choose(type, "Custom..."));
    Settle();
    EXPECT_EQ((std::vector<wxString>{refusal}), answers.messagesShown);
    EXPECT_NE("Custom...", type->GetStringSelection());
    EXPECT_EQ(nullptr, FindChild<wxStyledTextCtrl>(setupWnd, [](wxStyledTextCtrl*) { return true; }));

    ChangeRights(0, ZEM_RIGHT_EDIT_SCRIPTS);
    ASSERT_TRUE(Choose(type, "Custom..."));
    Settle();
    auto* editor = FindChild<wxStyledTextCtrl>(setupWnd, [](wxStyledTextCtrl*) { return true; });
    ASSERT_NE(nullptr, editor);
    editor->SetText("function run()\n\tzem.sleep(10) -- first\nend\n");
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(ImageHoldsText(setup->StoredImage(), "CUSTOM"));
    EXPECT_FALSE(ScriptAround(setup->StoredImage(), "-- first").empty());

    // Taken away while the script is open: the change stays out of the setup.
    ASSERT_TRUE(ShowSerialPort2(setupWnd)); // the upload made the pages anew
    editor = FindChild<wxStyledTextCtrl>(setupWnd, [](wxStyledTextCtrl*) { return true; });
    ASSERT_NE(nullptr, editor);
    ChangeRights(ZEM_RIGHT_EDIT_SCRIPTS);
    answers.messagesShown.clear();
    editor->SetText("function run()\n\tzem.sleep(20) -- second\nend\n");
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    ASSERT_FALSE(answers.messagesShown.empty());
    EXPECT_EQ(refusal, answers.messagesShown[0]);
    EXPECT_TRUE(ScriptAround(setup->StoredImage(), "-- second").empty());
    EXPECT_FALSE(ScriptAround(setup->StoredImage(), "-- first").empty());
}

namespace
{
// Answers the mask dialog: the first hardware mask becomes 255.
class MaskAnswer : public wxModalDialogHook
{
public:
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog->GetTitle() != "Edit Masks...")
            return wxID_NONE;
        ++shown;
        wxTextCtrl* first = FindChild<wxTextCtrl>(dialog, [](wxTextCtrl*) { return true; });
        if (first)
            first->ChangeValue("255");
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};
} // namespace

TEST_F(zemModbusMasterEndToEnd, Chromatograph_KeptAcrossATypeSwitchMasksEditedUploaded)
{
    MaskAnswer masks;
    masks.Register();
    // The plug-in reads its script templates from the archive beside it.
    ASSERT_TRUE(wxCopyFile(zemTestPluginDir() + "/zemConfig-varQ-FC.zip", dir.Path() + "/zemConfig-varQ-FC.zip"));
    zemSetupTabWnd* setupWnd = ReadSerialPort2();
    ASSERT_NE(nullptr, setupWnd);
    ASSERT_TRUE(Choose(ComboWith(setupWnd, "Modbus Master"), "Modbus Master"));
    Settle();
    wxComboBox* type = ComboWith(setupWnd, "Chromat (Daniels 2350)");
    ASSERT_TRUE(Choose(type, "Chromat (Daniels 2350)"));
    wxTextCtrl* id = FieldAfter(setupWnd, "Chromat ID:");
    ASSERT_NE(nullptr, id);
    EXPECT_EQ("1", id->GetValue());
    id->ChangeValue("7");

    // Another model and back: the shared parameters carry over.
    ASSERT_TRUE(Choose(type, "Chromat (Daniels 2251)"));
    id = FieldAfter(setupWnd, "Chromat ID:");
    ASSERT_NE(nullptr, id);
    EXPECT_EQ("7", id->GetValue());
    ASSERT_TRUE(Choose(type, "Chromat (Daniels 2350)"));
    id = FieldAfter(setupWnd, "Chromat ID:");
    ASSERT_NE(nullptr, id);
    EXPECT_EQ("7", id->GetValue());

    auto* button = FindChild<wxButton>(setupWnd, [](wxButton* b) { return b->GetLabel() == "Configure Masks"; });
    ASSERT_NE(nullptr, button);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(1, masks.shown);

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
    const std::vector<uint8_t> stored = setup->StoredImage();
    EXPECT_TRUE(ImageHoldsText(stored, "Daniels2350"));
    EXPECT_TRUE(ImageHoldsText(stored, "HARDWARE_MASK_1"));
    EXPECT_TRUE(ImageHoldsText(stored, "4294967295"));
    const wxString script = ScriptAround(stored, "CHROMAT_ID = 7\n");
    ASSERT_FALSE(script.empty());
    EXPECT_NE(wxString::npos, script.find("HARDWARE_MASK_1 = 255\n"));
    EXPECT_NE(wxString::npos, script.find("NUM_STREAMS = "));
    zemTempDir scratch;
    EXPECT_EQ("", zemLuacCheck(script, scratch));

    Tool(window, zemID_TOOL_CLOSE_TAB);
    setupWnd = ReadSerialPort2();
    ASSERT_NE(nullptr, setupWnd);
    type = ComboWith(setupWnd, "Chromat (Daniels 2350)");
    ASSERT_NE(nullptr, type);
    EXPECT_EQ("Chromat (Daniels 2350)", type->GetStringSelection());
    id = FieldAfter(setupWnd, "Chromat ID:");
    ASSERT_NE(nullptr, id);
    EXPECT_EQ("7", id->GetValue());
    masks.Unregister();
}

// Regression: a serial master read from the unit, edited and uploaded was
// freed by the read that follows the upload, and the Hardware tab's port page
// deleted it a second time when it made way for the tab's first page.
TEST_F(zemModbusMasterEndToEnd, SerialMaster_ReadFromTheUnitEditedAndUploaded)
{
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemSetupData* data = unit.GetSetupData();
        auto* master = static_cast<zemModbusMasterBlock*>(data->CreateBlock(zemMakeTag("MBMA")));
        master->SetPort(1);
        master->SetDefaults();
        if (!data->AddBlock(master))
            delete master;
    });
    ASSERT_FALSE(image.empty());
    setup->StoreImage(image);
    zemSetupTabWnd* setupWnd = ReadSerialPort2();
    ASSERT_NE(nullptr, setupWnd);
    wxComboBox* port = ComboWith(setupWnd, "Modbus Master");
    ASSERT_NE(nullptr, port);
    EXPECT_EQ("Modbus Master", port->GetStringSelection());
    ASSERT_TRUE(Choose(ComboWith(setupWnd, "9600 bps"), "9600 bps"));

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
    StoredSetup stored(setup->StoredImage());
    auto* master = dynamic_cast<zemModbusMasterBlock*>(zemCommsBlock::FindForPort(stored.Setup(), 1));
    ASSERT_NE(nullptr, master);
    EXPECT_EQ(9600u, master->GetBaudRate());
}
