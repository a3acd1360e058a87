#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/gdicmn.h>

#include "host/zemPluginLoader.h"

class wxConfigBase;
class wxHtmlHelpController;
class wxPrintData;
class zemCallbackImplementation;
class zemConfigDialog;
class zemReportFS;
class zemUnitManager;

// The host program's application object: start-up in a fixed order, shutdown
// in a fixed order, and the shared objects every host module reaches.
class zemConfigApp : public wxApp
{
public:
    zemConfigApp();
    ~zemConfigApp() override;

    bool OnInit() override;
    // Everything of OnInit after the command line: services, users and log-on,
    // plug-ins and the main window. A failure runs the whole shutdown.
    bool StartUp();
    int OnExit() override;
    void OnFatalException() override;
    // Memory running out in an event handler (in the host or in a plug-in
    // the host called) is told to the user and the program goes on; any other
    // exception takes the framework's way.
    bool OnExceptionInMainLoop() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    wxConfigBase* GetConfig() const { return m_config; }
    wxPrintData* GetPrintData() const { return m_printData.get(); }
    wxHtmlHelpController* GetHelp() const { return m_help.get(); }
    zemUnitManager* GetUnitManager() const { return m_unitManager.get(); }
    zemReportFS* GetReportFS() const { return m_reportFS; }
    zemConfigDialog* GetMainWindow() const { return m_mainWindow; }
    const wxPluginEnumerator& GetPlugins() const { return m_plugins; }
    bool GetReadSd() const { return m_readSd; }
    const wxString& GetCmdUser() const { return m_userName; }
    bool IsUserGiven() const { return m_userGiven; }
    bool IsShutDown() const { return m_shutDown; }
    const wxRect& GetStartDisplay() const { return m_startDisplay; }

private:
    bool LogOn();
    void TakeDisplayUnderMouse();
    wxPoint CentreOnStartDisplay(const wxSize& size) const;

    zemConfigDialog* m_mainWindow = nullptr;
    wxConfigBase* m_config = nullptr;
    std::unique_ptr<wxPrintData> m_printData;
    std::unique_ptr<zemCallbackImplementation> m_services;
    std::unique_ptr<wxHtmlHelpController> m_help;
    std::unique_ptr<zemUnitManager> m_unitManager;
    zemReportFS* m_reportFS = nullptr; // owned by the file system once registered
    wxPluginEnumerator m_plugins;
    bool m_readSd = false;
    wxString m_userName;
    wxString m_passDigest;
    bool m_userGiven = false;
    bool m_shutDown = false;
    wxRect m_startDisplay;
};

zemConfigApp* GetApp();

// The program's own command-line options ("read_sd"/"sd", "user"/"u", "pass"/"p").
struct zemCommandLine
{
    bool readSd = false;
    bool userGiven = false;
    wxString userName;
    wxString passDigest; // taken only together with "user"
};
void zemAddCommandLineOptions(wxCmdLineParser& parser);
zemCommandLine zemReadCommandLine(const wxCmdLineParser& parser);

// Overwrites the value of "pass"/"p" in the process's own argument strings, so
// the digest does not stay readable in the process list. Returns a copy of
// the arguments with the value intact, for the parser.
std::vector<std::string> zemScrubPasswordArgument(int argc, char** argv);
