/*
 * Stands in for the host program: lookups answer from public fields and maps that a test fills,
 * and many other services do nothing or return an empty result. zemScopedMainCallback makes such
 * an object the process-wide one and puts the former pointer back at the end of its scope.
 */
#pragma once

#include <map>

#include <wx/bitmap.h>

#include "common/plugin/zemMainCallback.h"

// Host services for tests: answers from plain fields, records what it is asked.
class zemFakeMainCallback : public zemMainCallback
{
public:
    unsigned int rights = 0;
    wxString userName = "Mr. Nobody";
    wxString programDir;
    std::map<wxString, wxString> config;
    // The resource archive's texts by entry name ("lua/...").
    std::map<wxString, wxString> resources;
    int printed = 0;

    wxString GetProgramFilePath(wxString fileName) override { return programDir + "/" + fileName; }
    wxString GetProgramDir() override { return programDir; }
    void SetProgramDir(wxString dir) override { programDir = dir; }
    zemUnitType* RegisterUnitType(wxString, wxString, unsigned short) override { return nullptr; }
    void AddResourceZip(wxString) override {}
    // The same bitmap for any name. It belongs to this object, so a caller must not delete it.
    wxBitmap* GetResourceBitmap(wxString) override { return &m_bitmap; }
    wxString GetResourceText(wxString entry) override
    {
        // An unknown entry gives an empty text, the same as an entry stored empty.
        const auto found = resources.find(entry);
        return found == resources.end() ? wxString() : found->second;
    }
    void PrintReport(zemReport*) override { ++printed; }
    void PreviewReport(zemReport*) override {}
    bool SelectConnection(wxWindow*, zemUnit*) override { return false; }
    bool RunWithProgress(wxWindow*, wxString, zemProgressThread*, int) override { return false; }
    wxWindow* CreateView(wxString, zemUnit*, int) override { return nullptr; }
    wxString GetUserName() override { return userName; }
    unsigned int GetUserRights() override { return rights; }
    void SetGlobalText(wxString) override {}
    void AddTranslationCatalog(wxString) override {}
    wxString ReadConfigString(wxString key, wxString def) override
    {
        auto it = config.find(key);
        return it == config.end() ? def : it->second;
    }
    int ReadConfigLong(wxString key, int def) override
    {
        long v = 0;
        auto it = config.find(key);
        // The whole text has to be a number: "12" gives 12, while "12x" or a missing key gives
        // `def`.
        return (it != config.end() && it->second.ToLong(&v)) ? (int)v : def;
    }
    bool ReadConfigBool(wxString key, bool def) override
    {
        auto it = config.find(key);
        // `def` applies to a missing key only; a stored text other than "1", even "true", reads as
        // false.
        return it == config.end() ? def : it->second == "1";
    }
    bool HelpDisplayIndex() override { return false; }
    bool HelpDisplayContents() override { return false; }
    void HelpDisplay(wxString) override {}
    void HelpAddBook(wxString) override {}
    wxString GetLocalizedPath(wxString, bool) override { return wxString(); }
    wxIcon GetAppIcon() override { return wxIcon(); }

private:
    wxBitmap m_bitmap;
};

// Installs a fake as the process-wide services pointer for a scope.
class zemScopedMainCallback
{
public:
    // The previous pointer is read before the new one is set. The callback is not owned and must
    // outlive this scope.
    explicit zemScopedMainCallback(zemMainCallback* callback) : m_previous(zemGetMainCallback())
    {
        zemSetMainCallback(callback);
    }
    // Nested scopes have to end in reverse order, or an older pointer is put back too early.
    ~zemScopedMainCallback() { zemSetMainCallback(m_previous); }

private:
    zemMainCallback* m_previous;
};
