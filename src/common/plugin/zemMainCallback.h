#pragma once

#include <wx/icon.h>
#include <wx/string.h>

#include "common/plugin/zemExport.h"

class wxWindow;
class wxBitmap;
class zemUnitType;
class zemReport;
class zemUnit;
class zemProgressThread;

// The host's services to a plug-in (and to the code shared by both deliverables).
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemMainCallback
{
public:
    virtual ~zemMainCallback() {}                               // 0
    virtual wxString GetProgramFilePath(wxString fileName) = 0; // 1
    virtual wxString GetProgramDir() = 0;                       // 2
    virtual void SetProgramDir(wxString dir) = 0;               // 3
    virtual zemUnitType* RegisterUnitType(wxString displayName, wxString className,
                                          unsigned short typeId) = 0; // 4
    virtual void AddResourceZip(wxString archiveName) = 0;            // 5
    // The bitmap belongs to the host's cache; never null, never deleted by the caller.
    virtual wxBitmap* GetResourceBitmap(wxString entryName) = 0; // 6
    virtual wxString GetResourceText(wxString entryName) = 0;    // 7
    // The report stays the caller's.
    virtual void PrintReport(zemReport* report) = 0;                    // 8
    virtual void PreviewReport(zemReport* report) = 0;                  // 9
    virtual bool SelectConnection(wxWindow* parent, zemUnit* unit) = 0; // 10
    // The caller keeps and deletes the worker.
    virtual bool RunWithProgress(wxWindow* parent, wxString title, zemProgressThread* thread, int style) = 0; // 11
    virtual wxWindow* CreateView(wxString className, zemUnit* unit, int flags) = 0;                           // 12
    virtual wxString GetUserName() = 0;                                                                       // 13
    virtual unsigned int GetUserRights() = 0;                                                                 // 14
    virtual void SetGlobalText(wxString text) = 0;                                                            // 15
    virtual void AddTranslationCatalog(wxString catalogName) = 0;                                             // 16
    virtual wxString ReadConfigString(wxString key, wxString defaultValue) = 0;                               // 17
    virtual int ReadConfigLong(wxString key, int defaultValue) = 0;                                           // 18
    virtual bool ReadConfigBool(wxString key, bool defaultValue) = 0;                                         // 19
    virtual bool HelpDisplayIndex() = 0;                                                                      // 20
    virtual bool HelpDisplayContents() = 0;                                                                   // 21
    virtual void HelpDisplay(wxString keyword) = 0;                                                           // 22
    virtual void HelpAddBook(wxString bookPath) = 0;                                                          // 23
    virtual wxString GetLocalizedPath(wxString fileName, bool fallback) = 0;                                  // 24
    virtual wxIcon GetAppIcon() = 0;                                                                          // 25
};

// One process-wide pointer per deliverable; null until set. Not owned.
void zemSetMainCallback(zemMainCallback* callback);
zemMainCallback* zemGetMainCallback();
