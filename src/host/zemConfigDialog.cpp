/*
 * Runs the main window, a column of buttons. Connecting, editing offline, loading a setup and
 * reading an SD card all follow one pattern: a unit type and version are settled, a creator makes
 * the unit, the unit is filled, and it is handed to the unit-window provider. Until that hand-over
 * a UnitPtr holds the unit, so an early return releases it. The provider and the list of unit
 * types for tests are file-level pointers that this code does not own.
 */
#include "host/zemConfigDialog.h"

#include <memory>
#include <utility>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/html/helpctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "common/files/zemFileIn.h"
#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "comms/zemConnectionMethod.h"
#include "comms/zemSelectConnectionDlg.h"
#include "comms/zemUnitManager.h"
#include "host/zemAboutDialog.h"
#include "host/zemAdmin.h"
#include "host/zemCallbackImplementation.h"
#include "host/zemConfigApp.h"
#include "host/zemSDBackup.h"
#include "host/zemSettingsDlg.h"
#include "host/zemUnitWindows.h"
#include "host/zemWin32Drive.h"
#include "report/zemTabPageWnd.h"

namespace
{
// The title bar's icon and buttons beside the title.
constexpr int kTitleBarRoom = 140;

// The buttons that need a right, with the action whose rule decides it.
const std::pair<int, zemUnitAction> kGuardedButtons[] = {
    {zemConfigDialog::ID_LOAD_SETUP, zemUnitAction::LoadSetup},
    {zemConfigDialog::ID_CONNECT, zemUnitAction::Connect},
    {zemConfigDialog::ID_EDIT_OFFLINE, zemUnitAction::EditOffline},
    {zemConfigDialog::ID_SETTINGS, zemUnitAction::Settings},
};

// Borrowed; while set, it replaces the registered types in GetUnitTypes, so the list must live
// that long.
const std::vector<zemUnitType*>* g_testUnitTypes = nullptr;
// Borrowed too. Null means that no unit window can be opened, and the unit must then be released
// by this code.
zemUnitWindowProvider* g_windows = nullptr;

// Units are given back through Release and not deleted, so the smart pointer needs its own
// deleter.
struct ReleaseUnit
{
    void operator()(zemUnit* unit) const { unit->Release(); }
};
using UnitPtr = std::unique_ptr<zemUnit, ReleaseUnit>;

struct ReleaseReader
{
    void operator()(zemFileIn* file) const { file->Release(); }
};
using ReaderPtr = std::unique_ptr<zemFileIn, ReleaseReader>;

// The version records of a choice; the caller owns them, on every path.
class VersionList
{
public:
    VersionList() = default;
    // A copy would delete the same records a second time.
    VersionList(const VersionList&) = delete;
    VersionList& operator=(const VersionList&) = delete;
    // The array holds void pointers; without the cast the delete would not run the records'
    // destructor.
    ~VersionList()
    {
        for (size_t i = 0; i < entries.GetCount(); ++i)
            delete static_cast<zemUnitVersion*>(entries[i]);
    }
    size_t Count() const { return entries.GetCount(); }
    zemUnitVersion* At(size_t i) const { return static_cast<zemUnitVersion*>(entries[i]); }
    // The row of the last flagged entry, 0 when none is flagged.
    int FlaggedRow() const
    {
        // With rows 1 and 3 flagged the result is 3, since a later flag overwrites an earlier one.
        int row = 0;
        for (size_t i = 0; i < Count(); ++i)
            if (At(i)->selected)
                row = (int)i;
        return row;
    }
    // The user's choice among the entries; null on Cancel.
    zemUnitVersion* Choose(wxWindow* parent, const wxString& message) const
    {
        wxArrayString names;
        for (size_t i = 0; i < Count(); ++i)
            names.Add(At(i)->name);
        wxSingleChoiceDialog dialog(parent, message, zemTranslate("Decision time..."), names);
        dialog.SetSelection(FlaggedRow());
        if (dialog.ShowModal() != wxID_OK)
            return nullptr;
        // Names were added in entry order, so the row is also the entry's index. wxNOT_FOUND is
        // negative and gives null.
        const int row = dialog.GetSelection();
        return row >= 0 && (size_t)row < Count() ? At((size_t)row) : nullptr;
    }

    // Filled by the unit types through ListVersions and CanReadFile. A record taken from here is
    // good only as long as the list lives.
    wxArrayPtrVoid entries;
};

// Lets every unit type test the file from its first record; the reader is
// left at that record.
void CollectFileHandlers(zemFileIn* reader, long start, VersionList& versions)
{
    for (zemUnitType* unitType : zemConfigDialog::GetUnitTypes())
    {
        // A unit type may move the reader while it tests the file, so each one starts from the
        // same place.
        reader->Seek(1, start);
        unitType->CanReadFile(reader, versions.entries);
    }
    reader->Seek(1, start);
}

// Gives the drives back on each way out of ReadSDCardData. A drive picked from the list must not
// be used after the list is gone.
class DriveList
{
public:
    explicit DriveList(std::vector<zemWin32Drive*> list) : drives(std::move(list)) {}
    DriveList(const DriveList&) = delete;
    DriveList& operator=(const DriveList&) = delete;
    ~DriveList() { zemReleaseDrives(drives); }
    std::vector<zemWin32Drive*> drives;
};

// Without the unit-window subsystem the unit has nowhere to live: say so,
// with what was done, and give the unit back.
void NoUnitWindow(UnitPtr unit, const wxString& title, const wxString& state)
{
    // The title comes first, then the state if there is one, then the notice after a blank line.
    // The unit is passed by value, so the caller has already given it up.
    wxString text = title;
    if (!state.empty())
        text += "\n" + state;
    text += "\n\n" + zemTranslate("The unit window is not available in this version.");
    zemMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    unit.reset();
}
} // namespace

void zemSetUnitWindowProvider(zemUnitWindowProvider* provider)
{
    g_windows = provider;
}

zemUnitWindowProvider* zemGetUnitWindowProvider()
{
    return g_windows;
}

wxIMPLEMENT_DYNAMIC_CLASS(zemConfigDialog, wxFrame);

// The dynamic class macro needs a constructor without arguments. Going through the full one gives
// such a window its buttons and handlers too.
zemConfigDialog::zemConfigDialog()
    : zemConfigDialog(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
                      "DialogBox")
{
}

// The size argument is ignored: the frame starts at 240 x 340 and grows only in width, to fit the
// title.
zemConfigDialog::zemConfigDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize&, long style, const wxString& name)
    : wxFrame(parent, id, title, pos, wxSize(240, 340), style, name)
{
    // Wide enough that the title bar shows the whole title beside its buttons.
    wxFont titleFont = GetFont().Bold();
    // The title bar's real font is not asked for; bold at 1.2 times the window's own size serves
    // as an estimate.
    titleFont.SetFractionalPointSize(titleFont.GetFractionalPointSize() * 1.2);
    int titleWidth = 0;
    GetTextExtent(title, &titleWidth, nullptr, nullptr, nullptr, &titleFont);
    // A title 180 pixels wide gives 180 + 140 = 320 and widens the frame; one of 90 gives 230 and
    // leaves it at 240.
    const int wanted = titleWidth + kTitleBarRoom;
    if (wanted > 240)
        SetSize(wanted, 340);
    Bind(wxEVT_ERASE_BACKGROUND, &zemConfigDialog::OnEraseBackground, this);
    Bind(wxEVT_CLOSE_WINDOW, &zemConfigDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnExit, this, ID_EXIT);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnHelp, this, ID_HELP);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnEditOffline, this, ID_EDIT_OFFLINE);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnConnect, this, ID_CONNECT);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnLoadSetup, this, ID_LOAD_SETUP);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnReadSDCard, this, ID_READ_SD);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnSettings, this, ID_SETTINGS);
    Bind(wxEVT_BUTTON, &zemConfigDialog::OnAbout, this, ID_ABOUT);
    CreateControls();
}

void zemConfigDialog::CreateControls()
{
    auto* box = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxGridSizer(1, 5, 5);
    struct Entry
    {
        const char* label;
        int id;
    } const entries[] = {{"Edit offline", ID_EDIT_OFFLINE},
                         {"Connect", ID_CONNECT},
                         {"Load setup", ID_LOAD_SETUP},
                         {"Read data from SD card", ID_READ_SD},
                         {"Settings", ID_SETTINGS},
                         {"Help", ID_HELP},
                         {"About", ID_ABOUT},
                         {"Exit", ID_EXIT}};
    for (const Entry& e : entries)
    {
        // The SD-card action needs elevated rights; its label is set off by two blanks.
        const wxString label = e.id == ID_READ_SD ? "  " + zemTranslate(e.label) : zemTranslate(e.label);
        grid->Add(new wxButton(this, e.id, label), 1, wxEXPAND);
    }
    box->Add(grid, 1, wxEXPAND | wxALL, 10);
    SetSizer(box);
    Layout();

    if (zemConfigApp* app = GetApp())
        m_readSd = app->GetReadSd();
    if (m_readSd)
        PostReadSd();

    // The buttons follow the user's rights whenever they change; their
    // handlers ask again when they run.
    // Bound on the buttons: the same ids come up from the unit windows above.
    for (const auto& guarded : kGuardedButtons)
    {
        const zemUnitAction action = guarded.second;
        // Each id in kGuardedButtons must also stand in the entries above, as FindWindow has to
        // find its button. The action is captured by value because the handler runs after this
        // loop has ended.
        FindWindow(guarded.first)->Bind(wxEVT_UPDATE_UI, [action](wxUpdateUIEvent& event) {
            event.Enable(zemUserMay(action));
        });
    }
    // Applies the rights at once; otherwise the buttons would follow only at the next idle time.
    UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

void zemConfigDialog::SetReadSdOnStart(bool readSd)
{
    // Posts only on the change from false to true. If CreateControls has already posted the read
    // for the command-line switch, a further true does not start a second one.
    if (readSd && !m_readSd)
        PostReadSd();
    m_readSd = readSd;
}

void zemConfigDialog::PostReadSd()
{
    // Posted: the road starts once the event loop runs.
    wxCommandEvent read(wxEVT_BUTTON, ID_READ_SD);
    read.SetEventObject(FindWindow(ID_READ_SD));
    wxPostEvent(GetEventHandler(), read);
}

// Gives the top-left corner that centres a window of this size. On a display that starts at x = 0
// and is 1920 wide, a window 240 wide goes to 960 - 120 = 840.
wxPoint zemConfigDialog::CentreOnMouseDisplay(int width, int height)
{
    int index = wxDisplay::GetFromPoint(wxGetMousePosition());
    if (index == wxNOT_FOUND)
        index = 0; // pointer on no display: use the primary one
    const wxRect area = wxDisplay((unsigned)index).GetGeometry();
    return wxPoint(area.x + area.width / 2 - width / 2, area.y + area.height / 2 - height / 2);
}

void zemConfigDialog::OnEraseBackground(wxEraseEvent& event)
{
    // The event may come without a DC. The window's client DC then does the painting, and own
    // keeps it alive to the end of the method.
    wxDC* dc = event.GetDC();
    std::unique_ptr<wxClientDC> own;
    if (!dc)
    {
        own.reset(new wxClientDC(this));
        dc = own.get();
    }
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxSize size = GetClientSize();
    dc->SetBrush(wxBrush(face));
    dc->SetPen(wxPen(face, 1));
    dc->SetTextBackground(face);
    dc->DrawRectangle(0, 0, size.x, size.y);
    dc->SetBrush(wxNullBrush);
    dc->SetPen(wxNullPen);
}

void zemConfigDialog::OnClose(wxCloseEvent& event)
{
    // The unit windows go with this one: their unsent edits are asked for
    // first. Exit has asked already and closes with force.
    zemUnitWindowProvider* windows = zemGetUnitWindowProvider();
    if (event.CanVeto() && windows && !windows->ConfirmDiscardAll())
    {
        event.Veto();
        return;
    }
    // They go before this one, so that each page ends its work on the unit
    // while the unit is there (the window's children would otherwise go
    // with it, their pages unasked).
    if (windows)
        windows->CloseAll();
    // Withdraw what this program put on the clipboard; others' data stays.
    if (wxTheClipboard->IsOpened() || wxTheClipboard->Open())
    {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    // Lets the default handler run, which destroys the frame.
    event.Skip();
}

void zemConfigDialog::OnExit(wxCommandEvent&)
{
    if (zemMessageBox("Are you sure you want to exit?", "Confirm Exit", wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    zemUnitWindowProvider* windows = zemGetUnitWindowProvider();
    // Asked before Close, because the forced close below can no longer be refused.
    if (windows && !windows->ConfirmDiscardAll())
        return;
    Close(true);
}

void zemConfigDialog::OnHelp(wxCommandEvent&)
{
    zemMainCallback* host = zemGetMainCallback();
    if (host)
        host->HelpDisplayContents();
    // The help window keeps its last place; it belongs on the user's display.
    wxHtmlHelpController* help = zemGetHelpController();
    // A controller may have no frame, so both are checked. The move comes after the contents are
    // shown, since showing them is what brings the frame up.
    if (wxFrame* frame = help ? help->GetFrame() : nullptr)
    {
        const wxSize size = frame->GetSize();
        frame->Move(CentreOnMouseDisplay(size.x, size.y));
    }
}

void zemConfigDialog::OnSettings(wxCommandEvent&)
{
    if (!zemCheckUserMay(zemUnitAction::Settings))
        return;
    zemSettingsDlg dialog(this);
    const wxSize size = dialog.GetSize();
    dialog.Move(CentreOnMouseDisplay(size.x, size.y));
    dialog.ShowModal();
}

void zemConfigDialog::OnAbout(wxCommandEvent&)
{
    zemAboutDialog dialog(this);
    const wxSize size = dialog.GetSize();
    dialog.Move(CentreOnMouseDisplay(size.x, size.y));
    dialog.ShowModal();
}

// The test list comes first. Without the host's application object or its unit manager the result
// is empty, which SelectUnitType reports as no types available.
std::vector<zemUnitType*> zemConfigDialog::GetUnitTypes()
{
    if (g_testUnitTypes)
        return *g_testUnitTypes;
    zemConfigApp* app = GetApp();
    if (!app || !app->GetUnitManager())
        return {};
    return zemUnitManager::GetUnitTypes();
}

void zemConfigDialog::SetUnitTypesForTests(const std::vector<zemUnitType*>* types)
{
    g_testUnitTypes = types;
}

// Asks only when there is a choice: a single type, or one left after duplicates are dropped, is
// returned without a dialog. Null means that no type exists, which is reported here, or that the
// user cancelled.
zemUnitType* zemConfigDialog::SelectUnitType(wxWindow* parent)
{
    const std::vector<zemUnitType*> all = GetUnitTypes();
    if (all.empty())
    {
        zemMessageBox(zemTranslate("No unit types available!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return nullptr;
    }
    if (all.size() == 1)
        return all.front();
    // Types registered twice under one name and product id are offered once.
    std::vector<zemUnitType*> offered;
    // Keeps the first of each pair of name and product id: A/1, A/1 and B/2 leave A/1 and B/2.
    // Types with one name but different ids both stay.
    for (zemUnitType* unitType : all)
    {
        bool same = false;
        for (zemUnitType* kept : offered)
            same = same || (kept->GetName() == unitType->GetName() && kept->GetProductId() == unitType->GetProductId());
        if (!same)
            offered.push_back(unitType);
    }
    if (offered.size() == 1)
        return offered.front();
    wxArrayString names;
    for (zemUnitType* unitType : offered)
        names.Add(unitType->GetName());
    wxSingleChoiceDialog dialog(parent, zemTranslate("Select unit type..."), zemTranslate("Unit Type"), names);
    dialog.SetSize(200, 150);
    dialog.Centre();
    dialog.SetSelection(0);
    if (dialog.ShowModal() != wxID_OK)
        return nullptr;
    const int row = dialog.GetSelection();
    return row >= 0 && (size_t)row < offered.size() ? offered[(size_t)row] : nullptr;
}

// Writes version and creator only on success; creator may be null when the caller does not need
// it. False covers a null type, a type without versions and Cancel, and no message tells them
// apart. A single version is taken without asking.
bool zemConfigDialog::SelectVersion(wxWindow* parent, zemUnitType* unitType, zemVersionNumber& version,
                                    zemUnitCreator** creator)
{
    if (!unitType)
        return false;
    VersionList versions;
    unitType->ListVersions(versions.entries);
    if (versions.Count() == 0)
        return false;
    const zemUnitVersion* chosen =
        versions.Count() == 1 ? versions.At(0) : versions.Choose(parent, zemTranslate("Please select a version ..."));
    if (!chosen)
        return false;
    // Copied out here, because the records are deleted with the list on return.
    version = chosen->version;
    if (creator)
        *creator = chosen->creator;
    return true;
}

void zemConfigDialog::OnConnect(wxCommandEvent&)
{
    if (!zemCheckUserMay(zemUnitAction::Connect))
        return;
    zemSelectConnectionDlg dialog(this, wxDefaultPosition, wxSize(600, 400));
    if (zemConfigApp* app = GetApp())
        dialog.SetUnitManager(app->GetUnitManager());
    const wxSize size = dialog.GetSize();
    dialog.Move(CentreOnMouseDisplay(size.x, size.y));
    if (dialog.ShowModal() != wxID_OK)
        return;
    zemUnitInfo* chosen = dialog.GetSelectedUnit();
    if (!chosen)
        return;
    // The unit's window is meant for the display where the user left the dialog, so the dialog is
    // asked while it still exists. The client area leaves out task bars and panels.
    int display = wxDisplay::GetFromWindow(&dialog);
    if (display == wxNOT_FOUND)
        display = 0;
    OpenConnectedUnit(chosen, wxDisplay((unsigned)display).GetClientArea());
}

// Takes over chosen: it is released here when no unit can be made, and otherwise belongs to the
// unit, so a failed Connect gives both back through UnitPtr.
void zemConfigDialog::OpenConnectedUnit(zemUnitInfo* chosen, const wxRect& workArea)
{
    if (!chosen)
        return;
    zemUnitType* unitType = chosen->GetUnitType();
    // Each step may give null, and the one test of created covers a missing type, a version
    // without a creator and a creator that makes no unit.
    zemUnitCreator* creator = unitType ? unitType->FindCreator(chosen->GetVersion(), false) : nullptr;
    zemUnit* created = creator ? creator->CreateUnit() : nullptr;
    if (!created)
    {
        chosen->Release();
        return;
    }
    UnitPtr unit(created);
    unit->SetConnectionMethod(chosen->GetConnectionMethod());
    unit->SetUnitInfo(chosen); // the unit owns it from here on
    unit->SetUnitType(unitType);
    if (!unit->Connect())
        return; // the unit has told the user why

    // Name, method and description are joined: "T36", "USB" and "port 3" give "T36 (USB: port 3)".
    // With neither method nor description the title is the name alone.
    wxString title = unit->GetUnitName();
    wxString method;
    if (zemConnectionMethod* connection = unit->GetConnectionMethod())
        method = connection->GetDisplayName();
    // GetComms comes with a hold that is given back once the description is read. The info itself
    // can still be used, as the unit keeps it.
    if (zemComms* comms = chosen->GetComms())
    {
        const wxString description = comms->GetDescription();
        if (!description.empty())
            method += ": " + description;
        comms->Release();
    }
    if (!method.empty())
        title += " (" + method + ")";

    zemUnitWindowProvider* windows = zemGetUnitWindowProvider();
    if (!windows)
    {
        NoUnitWindow(std::move(unit), title, zemTranslate("Connected; the setup was read from the unit."));
        return;
    }
    // Frozen so that the main window is not redrawn while the unit window is built. With release
    // the unit passes to the provider.
    Freeze();
    windows->OpenConnected(unit.release(), this, title, workArea);
    Thaw();
}

void zemConfigDialog::OnEditOffline(wxCommandEvent&)
{
    if (!zemCheckUserMay(zemUnitAction::EditOffline))
        return;
    EditOffline();
}

// The user's right is asked for in OnEditOffline, not here, so another caller has to ask first.
// Cancelling either choice ends the method without a message.
void zemConfigDialog::EditOffline()
{
    zemUnitType* unitType = SelectUnitType(this);
    if (!unitType)
        return;
    zemVersionNumber version(0);
    if (!SelectVersion(this, unitType, version))
        return;
    zemUnitCreator* creator = unitType->FindCreator(version, false);
    zemUnit* created = creator ? creator->CreateUnit() : nullptr;
    if (!created)
        return;
    UnitPtr unit(created);
    // An offline unit has no connection and no info about a connected one; both are set to null
    // before NewOffline runs.
    unit->SetConnectionMethod(nullptr);
    unit->SetUnitInfo(nullptr);
    unit->SetUnitType(unitType);
    if (!unit->NewOffline(version))
        return;
    ShowOfflineUnit(unit.release(), wxSize(800, 650), true,
                    wxString::Format(zemTranslate("Default setup of version %s."), version.Format(false)));
}

void zemConfigDialog::OnLoadSetup(wxCommandEvent&)
{
    if (!zemCheckUserMay(zemUnitAction::LoadSetup))
        return;
    wxFileDialog dialog(this, zemTranslate("Load setup file..."), wxString(), wxString(),
                        "Setup File (*.t36)|*.t36|Setup File (*.zem)|*.zem|All Files (*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    LoadSetupFile(dialog.GetPath());
}

// Opens the file, lets the unit types say which versions can read it, asks the user if there are
// several, and has a new unit load it. Reader, records and unit each have an owner that cleans up
// on an early return.
void zemConfigDialog::LoadSetupFile(const wxString& path)
{
    ReaderPtr reader(CFileIn::Create());
    // Over the main window, whichever window holds the focus now.
    if (!reader || !reader->OpenFile(path))
    {
        zemMessageBox("Error loading file!", wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return;
    }
    // The first record need not lie at position 0, so the place after opening is noted for the
    // later seeks.
    const long start = reader->Tell();
    VersionList versions;
    CollectFileHandlers(reader.get(), start, versions);
    if (versions.Count() == 0)
    {
        // Given up before the message, which waits for the user.
        reader.reset();
        zemMessageBox("Error loading file ~ No handler found!", wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return;
    }
    const zemUnitVersion* entry = versions.Count() == 1
                                      ? versions.At(0)
                                      : versions.Choose(this, zemTranslate("Please select a version to load..."));
    if (!entry)
        return;
    reader->Seek(1, start);
    zemUnit* created = entry->creator ? entry->creator->CreateUnit() : nullptr;
    if (!created)
        return;
    UnitPtr unit(created);
    unit->SetUnitType(entry->unitType);
    // The chosen entry's version, not the one stored in the file.
    if (!unit->LoadConfigFile(reader.get(), entry->version))
        return;
    ShowOfflineUnit(
        unit.release(), wxSize(800, 620), false,
        wxString::Format(zemTranslate("Setup file %s read for version %s."), path, entry->version.Format(false)));
}

// Takes over the unit: it goes to the provider or, without one, to NoUnitWindow, which releases
// it. The state text is shown only in the second case.
void zemConfigDialog::ShowOfflineUnit(zemUnit* unit, const wxSize& size, bool centred, const wxString& state)
{
    const wxString title = zemTranslate("Edit Offline");
    zemUnitWindowProvider* windows = zemGetUnitWindowProvider();
    if (!windows)
    {
        NoUnitWindow(UnitPtr(unit), title + ": " + unit->GetUnitName(), state);
        return;
    }
    Freeze();
    windows->OpenOffline(unit, this, title, size, centred);
    Thaw();
}

void zemConfigDialog::OnReadSDCard(wxCommandEvent&)
{
    // True means that the rights are missing, the opposite sense of zemCheckUserMay.
    if (CheckAdminRequired())
        return;
    zemUnitWindowProvider* windows = zemGetUnitWindowProvider();
    if (!windows)
    {
        zemMessageBox(zemTranslate("The SD card options dialog is not available in this version."),
                      wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    // The data is read while the options stay on the screen: a failure is
    // told over them and leaves every choice for the next try. The views
    // open once the options are gone.
    zemSDCardOptions options;
    // Filled by the callback through references while the dialog is open, and used after it has
    // closed. A failed try leaves unit as it was, so the callback can run again.
    zemUnit* unit = nullptr;
    std::vector<zemTabPageWnd*> views;
    const bool read = windows->AskSDCardOptions(this, options, [&](const zemSDCardOptions& chosen, wxWindow* over) {
        return ReadSDCardData(chosen, over, unit, views);
    });
    if (read && unit)
        ShowSDCardViews(unit, views);
}

// The same read and display for options that are already known, without the dialog; messages come
// up over the main window.
void zemConfigDialog::ReadSDCard(const zemSDCardOptions& options)
{
    zemUnit* unit = nullptr;
    std::vector<zemTabPageWnd*> views;
    if (ReadSDCardData(options, this, unit, views))
        ShowSDCardViews(unit, views);
}

// Reads a card or a backup file into a new unit. The order is fixed: the source yields the
// version, the version picks the creator, a reference setup is loaded if one is named, and then
// the data is read. On true the caller owns read and must pass it on together with views; on false
// the unit has been released and read is unchanged.
bool zemConfigDialog::ReadSDCardData(const zemSDCardOptions& options, wxWindow* over, zemUnit*& read,
                                     std::vector<zemTabPageWnd*>& views)
{
    const long box = wxOK | wxCENTRE;
    zemVersionNumber version(0);
    DriveList list(zemWin32Drive::GetRemovableDrives());
    bool referenceAvailable = false;
    // Stays null when the data comes from a backup file.
    zemWin32Drive* drive = nullptr;

    if (options.fromCard)
    {
        const zemSDCardEntry* card = nullptr;
        // Row numbers are compared, not places in the list: with entries for rows 0 and 2, a
        // selected row 2 finds the second entry.
        for (const zemSDCardEntry& entry : options.cards)
            if (entry.row == options.selectedRow)
            {
                card = &entry;
                break;
            }
        // The card is found by its drive's name: the list may have grown or
        // shrunk since the dialog listed it, and another card is never read
        // in its place.
        if (card)
            for (zemWin32Drive* listed : list.drives)
                if (listed->GetName() == card->rootPath)
                {
                    drive = listed;
                    break;
                }
        // Reached when no entry has the selected row and when the card's drive is no longer
        // listed.
        if (!drive)
        {
            zemMessageBox(zemTranslate("Error, could not access selected drive."), wxMessageBoxCaptionStr, box, over);
            return false;
        }
        if (!drive->Open())
        {
            zemMessageBox(zemTranslate("Error, could not access selected drive.") + "\n" + drive->GetLastError(),
                          wxMessageBoxCaptionStr, box, over);
            return false;
        }
        version = zemVersionNumber(card->firmware);
    }
    else
    {
        wxBusyCursor busy;
        if (options.backupToRead.empty())
        {
            zemMessageBox(zemTranslate("Error, no SD backup file selected."), wxMessageBoxCaptionStr, box, over);
            return false;
        }
        // Only a file that cannot be opened has its own message; the other three failures share
        // one about the version.
        switch (zemReadBackupVersion(options.backupToRead, version, referenceAvailable))
        {
        case ZEM_BACKUP_VERSION_OK:
            break;
        case ZEM_BACKUP_CANNOT_OPEN:
            zemMessageBox(zemTranslate("Error, failed to load SD backup file."), wxMessageBoxCaptionStr, box, over);
            return false;
        case ZEM_BACKUP_NO_VERSION:
        case ZEM_BACKUP_NOT_AN_ARCHIVE:
        case ZEM_BACKUP_DAMAGED:
            zemMessageBox(
                zemTranslate("Error: Failed to read and set SD backup file fw version. (Corrupted Backup file?)"),
                wxMessageBoxCaptionStr, box, over);
            return false;
        }
    }

    zemUnitType* unitType = SelectUnitType(over);
    if (!unitType)
        return false;
    zemUnitCreator* creator = unitType->FindCreator(version, false);
    if (!creator)
    {
        zemMessageBox(wxString::Format("%ls: %s",
                                       zemTranslate("Error Unsupported VELTRANOX T36 SD Card version").wc_str(),
                                       version.Format(false)),
                      wxMessageBoxCaptionStr, box, over);
        return false;
    }
    zemUnit* created = creator->CreateUnit();
    if (!created)
        return false;
    UnitPtr unit(created);
    unit->SetConnectionMethod(nullptr);
    unit->SetUnitInfo(nullptr);
    unit->SetUnitType(unitType);

    if (!options.referenceSetup.empty())
    {
        wxBusyCursor busy;
        ReaderPtr reader(CFileIn::Create());
        if (!reader || !reader->OpenFile(options.referenceSetup))
        {
            zemMessageBox("Error loading file!", wxMessageBoxCaptionStr, box, over);
            return false;
        }
        const long start = reader->Tell();
        // The handlers only answer whether some unit type knows the file. The versions they offer
        // are not used, because the unit made for the card's data does the loading.
        VersionList handlers;
        CollectFileHandlers(reader.get(), start, handlers);
        if (handlers.Count() == 0)
        {
            reader.reset();
            zemMessageBox("Error loading file ~ No handler found!", wxMessageBoxCaptionStr, box, over);
            return false;
        }
        // Read for the data's version; without it the read goes on unreferenced.
        if (unit->LoadConfigFile(reader.get(), version))
            referenceAvailable = true;
    }

    // After a failed try the options dialog may call again with the same vector.
    views.clear();
    if (!unit->ReadSDCardData(drive, version, options.fromCard, options.saveBackup, options.backupToWrite,
                              options.backupToRead, referenceAvailable, options.auditLog, options.powerLog,
                              options.logData, options.rwBuffers, options.alarmDetails, views))
    {
        // The views show the unit's data: they go before the unit.
        for (zemTabPageWnd* view : views)
            view->Destroy();
        views.clear();
        return false;
    }
    // Data was asked for and none came: the unit said why, and the choices
    // stay for another try.
    const bool asked =
        options.auditLog || options.powerLog || options.logData || options.rwBuffers || options.alarmDetails;
    // When no data was asked for, for example with saveBackup alone, an empty list counts as
    // success. When the audit log was asked for and no view came, the result is false and the unit
    // is released.
    if (views.empty() && asked)
        return false;
    // The unit leaves its UnitPtr only here, after the last test that can fail.
    read = unit.release();
    return true;
}

void zemConfigDialog::ShowSDCardViews(zemUnit* read, const std::vector<zemTabPageWnd*>& views)
{
    // Takes the unit over at once, so that the return for an empty list releases it. That happens
    // after a successful read that asked for no data.
    UnitPtr unit(read);
    if (views.empty())
        return;
    zemUnitWindowProvider* windows = zemGetUnitWindowProvider();
    if (!windows)
    {
        // The views show the unit's data: they go before the unit.
        for (zemTabPageWnd* view : views)
            view->Destroy();
        NoUnitWindow(std::move(unit), zemTranslate("SD card data"),
                     wxString::Format(zemTranslate("%u views were read."), (unsigned)views.size()));
        return;
    }
    Freeze();
    // The unit goes to the provider together with its views, since they show its data.
    windows->OpenViews(unit.release(), this, views);
    Thaw();
}
