/*
 * Serves plug-ins and the host with resources, report printing, connection choice, views, user
 * details, settings and help. The constructor settles which zip archive an object reads from, and
 * the resource calls pass that path on, so two objects can read the same entry name from different
 * archives. Print settings are shared through the application object, so a printer chosen for one
 * report is offered for the next. The help controller is a file-level pointer set from outside;
 * while it is null, the help calls do nothing or return false.
 */
#include "host/zemCallbackImplementation.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/icon.h>
#include <wx/print.h>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemProgressWindow.h"
#include "common/zemCommon.h"
#include "comms/zemSelectConnectionDlg.h"
#include "comms/zemUnitManager.h"
#include "host/zemConfigApp.h"
#include "host/zemConfigResources.h"
#include "host/zemLanguages.h"
#include "host/zemUserManager.h"
#include "report/zemReport.h"
#include "report/zemReportPrinter.h"
#include "views/zemLogDataView.h"
#include "views/zemRWBufferView.h"

namespace
{
wxHtmlHelpController* g_help = nullptr;
wxString g_globalText;

wxConfigBase* Config()
{
    // True lets wxWidgets make a default store when none is set, so callers can use the result
    // unchecked until shutdown switches creation on demand off.
    return wxConfigBase::Get(true);
}

// A 32 x 32 picture of our own: a dark-blue disc with a light gauge needle.
wxIcon MakeAppIcon()
{
    wxImage image(32, 32);
    image.InitAlpha();
    for (int y = 0; y < 32; ++y)
    {
        for (int x = 0; x < 32; ++x)
        {
            const int dx = x - 16, dy = y - 16;
            // The disc has radius 15 around (16, 16). The needle is three pixels wide and leans
            // one pixel to the left for every two rows up: at y = 16 it covers x = 15 to 17, at y
            // = 4 the shift is 6 and it covers x = 9 to 11. The disc's edge ends it at y = 3.
            const bool inside = dx * dx + dy * dy <= 15 * 15;
            const bool needle = inside && y <= 16 && std::abs(dx + (16 - y) / 2) <= 1;
            image.SetRGB(x, y, needle ? 240 : 20, needle ? 200 : 60, needle ? 40 : 140);
            image.SetAlpha(x, y, inside ? 255 : 0);
        }
    }
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}
} // namespace

void zemSetHelpController(wxHtmlHelpController* help)
{
    g_help = help;
}

wxHtmlHelpController* zemGetHelpController()
{
    return g_help;
}

const wxIcon& zemGetAppIcon()
{
    // Made on the first call and kept, so the returned reference stays good. That call must come
    // once the GUI is up, because it makes a bitmap.
    static const wxIcon icon = MakeAppIcon();
    return icon;
}

// An empty path stands for the host's own archive. A plug-in's archive has its folder and base
// name: if StripReleaseDir leaves "/opt/app/unit.so" as it is, the archive is "/opt/app/unit.zip".
zemCallbackImplementation::zemCallbackImplementation(const wxString& pluginPath)
{
    wxString owner = pluginPath.empty() ? GetResourcePath("VeltranoxT36.zip") : pluginPath;
    StripReleaseDir(owner);
    wxFileName name(owner);
    // Set before AddResourceZip is called, which builds its path from this folder.
    m_archiveDir = name.GetPath();
    name.SetExt(zemTranslate("zip"));
    // Without the file m_archivePath stays empty, and the resource calls then pass on an empty
    // path.
    if (name.FileExists())
    {
        m_archivePath = name.GetFullPath();
        AddResourceZip(name.GetName());
    }
}

zemCallbackImplementation::~zemCallbackImplementation() = default;

wxString zemCallbackImplementation::GetProgramFilePath(wxString fileName)
{
    return m_programDir + wxFileName::GetPathSeparator() + fileName;
}

wxString zemCallbackImplementation::GetProgramDir()
{
    return m_programDir;
}

void zemCallbackImplementation::SetProgramDir(wxString dir)
{
    m_programDir = dir;
}

zemUnitType* zemCallbackImplementation::RegisterUnitType(wxString displayName, wxString className,
                                                         unsigned short typeId)
{
    return zemUnitManager::RegisterUnitType(displayName, className, typeId);
}

void zemCallbackImplementation::AddResourceZip(wxString archiveName)
{
    // The name comes without its extension: "unit" registers "unit.zip" in this object's archive
    // folder.
    RegisterResourceZip(m_archiveDir + wxFileName::GetPathSeparator() + archiveName + ".zip");
}

wxBitmap* zemCallbackImplementation::GetResourceBitmap(wxString entryName)
{
    return ::GetResourceBitmap(entryName, m_archivePath);
}

wxString zemCallbackImplementation::GetResourceText(wxString entryName)
{
    return ReadResourceText(entryName, m_archivePath);
}

namespace
{
// The platform preview with the builder and the report copy it owns.
class zemPrintPreview : public wxPrintPreview
{
public:
    // Takes over the caller's hold on the builder and owns the report copy. The base class owns
    // the two printouts and copies the dialog data.
    zemPrintPreview(wxPrintout* preview, wxPrintout* print, wxPrintDialogData* data, zemReportPrinter* printer,
                    zemReport* copy)
        : wxPrintPreview(preview, print, data), m_printer(printer), m_copy(copy)
    {
    }
    ~zemPrintPreview() override
    {
        m_printer->Release();
        zemReport::Delete(m_copy);
    }

private:
    zemReportPrinter* m_printer;
    zemReport* m_copy;
};

// PrintReport assigns through this reference, which writes the chosen printer back to the
// application's settings, or to the static fallback when there are none.
wxPrintData& AppPrintData()
{
    static wxPrintData fallback;
    zemConfigApp* app = GetApp();
    return (app && app->GetPrintData()) ? *app->GetPrintData() : fallback;
}
} // namespace

void zemCallbackImplementation::PrintReport(zemReport* report)
{
    if (!report)
        return;
    zemReportPrinter* builder = zemReportPrinterImpl::Create();
    zemPrintoutImpl* printout = zemPrintoutImpl::Create(report, builder);
    wxPrintDialogData data(AppPrintData());
    wxPrinter printer(&data);
    // Over the window whose report it is: the top window would come to the front.
    wxWindow* owner = zemWindowUserIsIn();
    // True shows the print dialog first. Cancel makes Print return false too, but with the last
    // error wxPRINTER_CANCELLED, so it brings no message.
    if (printer.Print(owner, printout, true))
        AppPrintData() = printer.GetPrintDialogData().GetPrintData();
    else if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
        zemMessageBox("There was a problem printing.\nPerhaps your current printer is not set correctly?", "Printing",
                      wxOK, owner);
    // wxPrinter does not take over the printout. It is deleted before the builder it was made with
    // is released.
    delete printout;
    builder->Release();
}

void zemCallbackImplementation::PreviewReport(zemReport* report)
{
    if (!report)
        return;
    wxPrintDialogData data(AppPrintData());
    wxWindow* owner = zemWindowUserIsIn();
    // The preview window is modeless and outlives this call, so it draws from a copy that the
    // caller cannot change or delete under it.
    zemReport* copy = report->Clone();
    zemReportPrinter* builder = zemReportPrinterImpl::Create();
    // One printout draws pages on the screen, the other prints from the preview window. Both share
    // one copy and one builder, which the preview gives up once, in its destructor.
    auto* preview = new zemPrintPreview(zemPrintoutImpl::Create(copy, builder), zemPrintoutImpl::Create(copy, builder),
                                        &data, builder, copy);
    if (!preview->IsOk())
    {
        // This also frees the printouts, the builder and the copy, so nothing else is cleaned up
        // here.
        delete preview;
        zemMessageBox(
            zemTranslate("There was a problem previewing.\nPerhaps your current printer is not set correctly?"),
            zemTranslate("Previewing"), wxOK, owner);
        return;
    }
    // It floats on the window whose report it shows, as a dialog of that window.
    auto* frame = new wxPreviewFrame(preview, owner, zemTranslate("Print Preview"), wxPoint(100, 100), wxSize(600, 650),
                                     wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
    // Builds the control bar, so it must come before the best size is asked for. The frame deletes
    // the preview when it closes.
    frame->Initialize();
    // At least as wide as its control bar: GTK cannot squeeze the bar's
    // buttons below their padding and complains when asked to.
    const int needed = frame->GetBestSize().x;
    if (needed > frame->GetSize().x)
        frame->SetSize(needed, frame->GetSize().y);
    frame->Centre(wxBOTH);
    frame->Show();
}

bool zemCallbackImplementation::SelectConnection(wxWindow* parent, zemUnit* unit)
{
    // Choosing a connection is a road into a unit, like the main window's Connect.
    if (!zemCheckUserMay(zemUnitAction::Connect))
        return false;
    zemSelectConnectionDlg dialog(parent, wxDefaultPosition, wxSize(600, 400));
    if (zemConfigApp* app = GetApp())
        dialog.SetUnitManager(app->GetUnitManager());
    dialog.SetConnectionTarget(unit);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The chosen info comes with a hold that must end in one place: it is released when there is
    // no unit, and otherwise handed to the unit below.
    zemUnitInfo* chosen = dialog.GetSelectedUnit();
    if (!chosen)
        return false;
    if (!unit)
    {
        chosen->Release();
        return false;
    }
    if (zemUnitInfo* old = unit->GetUnitInfo())
        old->Release();
    unit->SetConnectionMethod(chosen->GetConnectionMethod());
    unit->SetUnitInfo(chosen);
    return true;
}

bool zemCallbackImplementation::RunWithProgress(wxWindow* parent, wxString title, zemProgressThread* thread, int style)
{
    return zemRunProgressTask(parent, title, thread, style);
}

wxWindow* zemCallbackImplementation::CreateView(wxString className, zemUnit* unit, int flags)
{
    // Views hang under the application's top window; without one there is
    // nowhere to put them.
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!parent)
        return nullptr;
    // The log view gets its log handed over and belongs to no unit.
    if (className == "zemLogDataView")
        return new zemLogDataView(nullptr, parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr,
                                  uint32_t(flags));
    // The buffer view keeps the plug-in's unit for its date format and tools.
    if (className == "zemRWBufferView")
        return new zemRWBufferView(unit, -1, parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr,
                                   uint32_t(flags));
    // An unknown class name gives null, as a missing top window does, so the caller must check.
    return nullptr;
}

wxString zemCallbackImplementation::GetUserName()
{
    const zemUser* user = zemUserManager::GetInstance()->GetCurrentUser();
    return user ? user->name : wxString("Mr. Nobody");
}

unsigned int zemCallbackImplementation::GetUserRights()
{
    const zemUser* user = zemUserManager::GetInstance()->GetCurrentUser();
    return user ? user->rights : 0;
}

void zemCallbackImplementation::SetGlobalText(wxString text)
{
    g_globalText = text;
}

void zemCallbackImplementation::AddTranslationCatalog(wxString catalogName)
{
    ::AddTranslationCatalog(catalogName);
}

wxString zemCallbackImplementation::ReadConfigString(wxString key, wxString defaultValue)
{
    // Held until the value has been read; the string is returned by value and can be used after
    // the lock is gone.
    wxMutexLocker held(zemConfigLock());
    return Config()->Read(key, defaultValue);
}

int zemCallbackImplementation::ReadConfigLong(wxString key, int defaultValue)
{
    wxMutexLocker held(zemConfigLock());
    // The store gives a long, so stored values must stay within the range of int.
    return (int)Config()->ReadLong(key, defaultValue);
}

bool zemCallbackImplementation::ReadConfigBool(wxString key, bool defaultValue)
{
    wxMutexLocker held(zemConfigLock());
    return Config()->ReadBool(key, defaultValue);
}

bool zemCallbackImplementation::HelpDisplayIndex()
{
    // Also false while no controller is set: before start-up has made one and after shutdown has
    // cleared it.
    return g_help && g_help->DisplayIndex();
}

bool zemCallbackImplementation::HelpDisplayContents()
{
    return g_help && g_help->DisplayContents();
}

void zemCallbackImplementation::HelpDisplay(wxString keyword)
{
    if (g_help)
        g_help->Display(keyword);
}

void zemCallbackImplementation::HelpAddBook(wxString bookPath)
{
    if (g_help)
        g_help->AddBook(wxFileName(bookPath), false);
}

wxString zemCallbackImplementation::GetLocalizedPath(wxString fileName, bool fallback)
{
    return GetLocalizedFilePath(fileName, fallback);
}

wxIcon zemCallbackImplementation::GetAppIcon()
{
    return zemGetAppIcon();
}
