/*
 * Brings the host up, logs the user on and takes everything down again. The command line is parsed
 * first and kept in members; StartUp then sets up services, settings and users, runs the log-on,
 * loads help and plug-ins and opens the main window. Later steps use what earlier ones made, so
 * they cannot be moved freely. OnExit clears shared pointers before their objects go. It serves
 * the normal end, a failed start and a fatal exception, and a flag keeps its work from running
 * twice.
 */
#include "host/zemConfigApp.h"

#include <cstring>
#include <new>

#include <wx/cmndata.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/image.h>
#include <wx/socket.h>
#include <wx/splash.h>

#include "common/plugin/zemActionRights.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "comms/CUsbInterface.h"
#include "comms/zemChannelGate.h"
#include "comms/zemUnitManager.h"
#include "comms/zemUsb.h"
#include "host/zemCallbackImplementation.h"
#include "host/zemConfigDialog.h"
#include "host/zemConfigResources.h"
#include "host/zemLanguages.h"
#include "host/zemLogOnDialog.h"
#include "host/zemSettingsFile.h"
#include "host/zemUserManager.h"
#include "report/CPDFBuilder.h"
#include "report/zemReportFS.h"
#include "views/zemRecordViews.h"
#include "views/zemUnitWindowSet.h"

zemConfigApp* GetApp()
{
    // Null without an application object, and also when that object is of another class.
    return wxTheApp ? dynamic_cast<zemConfigApp*>(wxTheApp) : nullptr;
}

namespace
{
constexpr size_t kNoValue = size_t(-1);

// Where the "pass" value starts inside one argument, read the way the
// command-line parser reads it: "--pass=X", "--pass:X", "-pX", "-p=X", "-p:X",
// and "p" after switches run together ("-sdpX"). The argument's length means
// the value is the next argument; kNoValue that the argument carries none.
size_t PassValueStart(const char* arg)
{
    // "--pass=abc" gives 7, the index of "a". "--pass" alone gives 6, its length. "--password" has
    // neither an end nor a separator at index 6 and gives kNoValue.
    if (std::strncmp(arg, "--", 2) == 0)
    {
        if (std::strncmp(arg + 2, "pass", 4) != 0)
            return kNoValue;
        if (arg[6] == '\0')
            return 6;
        return (arg[6] == '=' || arg[6] == ':') ? 7 : kNoValue;
    }
    if (arg[0] != '-')
        return kNoValue;
    // For "-sdpX" the loop moves i from 1 to 3, where "p" stands, and the value starts at 4. "-p"
    // alone gives 2, its length.
    size_t i = 1;
    while (std::strncmp(arg + i, "sd", 2) == 0)
        i += 2;
    if (arg[i] != 'p')
        return kNoValue;
    ++i;
    if (arg[i] == '=' || arg[i] == ':')
        ++i;
    return i;
}
} // namespace

std::vector<std::string> zemScrubPasswordArgument(int argc, char** argv)
{
    // Copied before the loop, which overwrites the strings that argv points to.
    std::vector<std::string> copy(argv, argv + argc);
    for (int i = 1; i < argc; ++i)
    {
        char* arg = argv[i];
        const size_t start = PassValueStart(arg);
        if (start == kNoValue)
            continue;
        char* value = arg + start;
        // The ++i also steps over the value, so a value that looks like an option is not examined
        // as one. A "pass" at the very end has no value to cover.
        if (*value == '\0')
            value = (i + 1 < argc) ? argv[++i] : nullptr;
        if (value)
            std::memset(value, 'x', std::strlen(value));
    }
    return copy;
}

zemConfigApp::zemConfigApp() = default;

zemConfigApp::~zemConfigApp() = default; // the enumerator unloads the plug-ins last

void zemAddCommandLineOptions(wxCmdLineParser& parser)
{
    parser.AddSwitch("sd", "read_sd");
    parser.AddOption("u", "user", wxEmptyString, wxCMD_LINE_VAL_STRING);
    parser.AddOption("p", "pass", wxEmptyString, wxCMD_LINE_VAL_STRING);
}

zemCommandLine zemReadCommandLine(const wxCmdLineParser& parser)
{
    zemCommandLine line;
    line.readSd = parser.Found("sd");
    line.userGiven = parser.Found("u", &line.userName);
    if (line.userGiven)
        parser.Found("p", &line.passDigest);
    return line;
}

void zemConfigApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    zemAddCommandLineOptions(parser);
}

bool zemConfigApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    const zemCommandLine line = zemReadCommandLine(parser);
    m_readSd = line.readSd;
    m_userGiven = line.userGiven;
    m_userName = line.userName;
    m_passDigest = line.passDigest;
    return true;
}

void zemConfigApp::TakeDisplayUnderMouse()
{
    int index = wxDisplay::GetFromPoint(wxGetMousePosition());
    if (index == wxNOT_FOUND)
        index = 0;
    m_startDisplay = wxDisplay((unsigned)index).GetGeometry();
}

wxPoint zemConfigApp::CentreOnStartDisplay(const wxSize& size) const
{
    // A window 400 wide on a display that starts at x = 1920 and is 1920 wide goes to 1920 + 960 -
    // 200 = 2680.
    return wxPoint(m_startDisplay.x + m_startDisplay.width / 2 - size.x / 2,
                   m_startDisplay.y + m_startDisplay.height / 2 - size.y / 2);
}

// Tries the user of the command line first, then up to three rounds of the dialog. Whether someone
// is logged on is read from the user manager. SetLanguage gets the dialog's choice, or -1 when the
// automatic log-on succeeded.
bool zemConfigApp::LogOn()
{
    zemUserManager* users = zemUserManager::GetInstance();
    int language = -1;
    if (m_userGiven && !users->AutoLogOn(m_userName, m_passDigest))
        zemMessageBox(zemTranslate("Auto logon failed. Please log in manually."), wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE);
    // The digest is not needed any more.
    m_passDigest.clear();

    // After an automatic log-on there is a current user and the body does not run. Cancel ends the
    // log-on at once, whatever tries are left.
    for (int attempts = 0; !users->GetCurrentUser() && attempts < 3; ++attempts)
    {
        zemLogOnDialog dialog(nullptr);
        dialog.Move(CentreOnStartDisplay(dialog.GetSize()));
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // Read again, so that what opens next, be it another dialog or the splash and main window,
        // comes up on the display where the pointer is now.
        TakeDisplayUnderMouse();
        if (users->LogOn(dialog.GetUserName(), dialog.GetPassword()))
        {
            language = dialog.GetLanguage();
            break;
        }
        zemMessageBox(zemTranslate("Logon failed. Incorrect username or password."), wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE, &dialog);
        // Counting starts at 0, so 2 is the third failure; the user then sees both messages.
        if (attempts == 2)
            zemMessageBox(zemTranslate("Failed to log on 3 times. Exiting!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE,
                          &dialog);
    }
    if (!users->GetCurrentUser())
        return false;
    SetLanguage(language);
    return true;
}

bool zemConfigApp::OnInit()
{
    // wxApp::OnInit parses the command line, whose user and digest StartUp needs for the log-on.
    return wxApp::OnInit() && StartUp();
}

bool zemConfigApp::StartUp()
{
    if (!wxSocketBase::IsInitialized())
        wxSocketBase::Initialize();
    TakeDisplayUnderMouse();
    wxInitAllImageHandlers();
    // Set before the settings are made, because zemCreateSettings is given this name.
    SetAppName("VELTRANOX T36 Diagnostics");
    SetVendorName("QUELMA");
    // Without this wxWidgets does not call OnFatalException.
    wxHandleFatalExceptions(true);

    m_services.reset(new zemCallbackImplementation(wxString()));
    m_services->SetProgramDir(::GetProgramDir());
    zemSetMainCallback(m_services.get());
    // Every channel to a unit asks for the right to reach it, when it opens.
    zemSetChannelGate(
        []() { return zemUserMay(zemUnitAction::Connect) ? wxString() : zemRightRefusal(zemUnitAction::Connect); });
    // False looks without creating: a store that is already set is kept.
    if (!wxConfigBase::Get(false))
        wxConfigBase::Set(zemCreateSettings(wxString(), GetAppName()));
    m_config = wxConfigBase::Get(true);
    // Said once: the store then runs on its defaults and keeps off the file.
    if (const wxString unread = zemUnreadSettingsText(m_config); !unread.empty())
        zemMessageBox(unread, zemTranslate("Settings"), wxOK | wxICON_WARNING | wxCENTRE);

    zemUserManager* users = zemUserManager::GetInstance();
    if (!users->Load())
    {
        // wxWidgets does not call OnExit when OnInit returns false, so a failed start has to clean
        // up by itself.
        OnExit();
        return false;
    }
    if (!users->GetCurrentUser() && !LogOn())
    {
        OnExit();
        return false;
    }

    // Registered before the books are added, because the help system reads their zip archives
    // through it.
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    m_help.reset(new wxHtmlHelpController(wxHF_DEFAULT_STYLE & ~wxHF_OPEN_FILES));
    zemSetHelpController(m_help.get());
    m_help->AddBook(wxFileName(GetLocalizedFilePath("help.zip", true)), false);
    const wxString luaHelp = GetLocalizedFilePath("lua_help.zip", true);
    if (wxFileName::FileExists(luaHelp))
        m_help->AddBook(wxFileName(luaHelp), false);

    // Without the USB library the host runs on without USB.
    zemSetUsbService(CUsbInterface::Create());
    m_unitManager.reset(new zemUnitManager);
    m_reportFS = new zemReportFS;
    m_printData.reset(new wxPrintData);

    const wxBitmap splashImage = *m_services->GetResourceBitmap(zemTranslate("quelma_splash.jpg"));
    auto* splash = new wxSplashScreen(splashImage, wxSPLASH_NO_CENTRE | wxSPLASH_NO_TIMEOUT, 0, nullptr, wxID_ANY,
                                      wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER);
    splash->Move(CentreOnStartDisplay(splashImage.GetSize()));

    m_plugins.SetProgramDir(::GetProgramDir());
    // Set before LoadFrom, so that the loader has a factory for the services of each plug-in.
    m_plugins.SetServicesFactory([](const wxString& path) { return new zemCallbackImplementation(path); });
    m_plugins.LoadFrom(::GetProgramDir());
    splash->Destroy();

    // Set before the main window is shown, which without a provider can only report that unit
    // windows are not available.
    zemSetUnitWindowProvider(zemGetUnitWindowSet());
    zemInstallRecordViews();
    m_mainWindow = new zemConfigDialog(nullptr, wxID_ANY, "VELTRANOX T36 Diagnostics", wxDefaultPosition, wxDefaultSize,
                                       wxDEFAULT_FRAME_STYLE, "DialogBox");
    m_mainWindow->SetIcon(zemGetAppIcon());
    SetTopWindow(m_mainWindow);
    m_mainWindow->Move(CentreOnStartDisplay(m_mainWindow->GetSize()));
    m_mainWindow->Show();
    return true;
}

int zemConfigApp::OnExit()
{
    // A fatal exception after shutdown must not run it, or save the users, twice.
    if (m_shutDown)
        return 0;
    m_shutDown = true;
    zemSetUnitWindowProvider(nullptr);
    zemRemoveRecordViews();

    if (wxSocketBase::IsInitialized())
        wxSocketBase::Shutdown();
    zemRemovePreviewFiles();
    wxFileSystem::CleanUpHandlers(); // deletes the report file system
    m_reportFS = nullptr;
    // Cleared first, so that a help call during shutdown finds null and not a deleted controller.
    zemSetHelpController(nullptr);
    m_help.reset();
    zemUserManager::GetInstance()->SaveAtExit();
    zemUserManager::DeleteInstance();
    // The gate and the callback are taken away before the services object is deleted, because the
    // callback points to it.
    zemSetChannelGate(nullptr);
    zemSetMainCallback(nullptr);
    m_services.reset();
    if (zemUsb* usb = zemGetUsbService())
    {
        zemSetUsbService(nullptr);
        usb->Release();
    }
    m_unitManager.reset();
    // Otherwise a later wxConfigBase::Get would make a new store. Set(nullptr) returns the old
    // one, which is deleted here.
    wxConfigBase::DontCreateOnDemand();
    delete wxConfigBase::Set(nullptr);
    m_config = nullptr;
    m_printData.reset();
    ReleaseLocale();
    zemUnitManager::Shutdown();
    FreeResourceCaches();
    return 0;
}

bool zemConfigApp::OnExceptionInMainLoop()
{
    try
    {
        // Throws the current exception again so that its type can be told apart. This needs a
        // caller inside a catch block, which is where the framework calls from.
        throw;
    }
    catch (const std::bad_alloc&)
    {
        zemMessageBox(zemTranslate("Not enough memory to complete the operation."), wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE | wxICON_ERROR);
        return true;
    }
    catch (...)
    {
        return wxApp::OnExceptionInMainLoop();
    }
}

void zemConfigApp::OnFatalException()
{
    zemMessageBox(zemTranslate("A fatal exception occurred, the program must terminate"), wxMessageBoxCaptionStr,
                  wxOK | wxCENTRE);
    // The process ends after this handler without the usual exit path, so the shutdown is run
    // here.
    OnExit();
}
