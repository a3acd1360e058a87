#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <wx/dir.h>
#include <wx/dynlib.h>

#include "common/plugin/zemPluginInfo.h"

class zemMainCallback;

// One accepted plug-in, loaded for the rest of the run.
struct zemPluginRecord
{
    std::unique_ptr<wxDynamicLibrary> library;
    wxString path;
    std::unique_ptr<zemMainCallback> services;
    zemPluginInfo info{};
};

// Walks the program directory for plug-ins and keeps the accepted ones in load
// order; destroying it unloads them (each library first, then its services).
class wxPluginEnumerator : public wxDirTraverser
{
public:
    // Makes the services object of a plug-in from its full path.
    using ServicesFactory = std::function<zemMainCallback*(const wxString& pluginPath)>;

    wxPluginEnumerator() = default;
    ~wxPluginEnumerator() override;

    void SetServicesFactory(ServicesFactory factory) { m_factory = std::move(factory); }
    void SetProgramDir(const wxString& dir) { m_programDir = dir; }

    // Loads every "zemConfig-varQ-*.so" below the directory, hidden folders included.
    void LoadFrom(const wxString& dir);

    wxDirTraverseResult OnFile(const wxString& path) override;
    wxDirTraverseResult OnDir(const wxString& path) override;

    const std::vector<std::unique_ptr<zemPluginRecord>>& Plugins() const { return m_plugins; }
    // Why candidate files were refused (unsafe ownership or permissions).
    const wxArrayString& Refusals() const { return m_refusals; }

    static wxString PluginPattern();

private:
    // The resolved path to load, or empty (and the refusal noted) when the
    // file or a folder up to the program folder is unsafe or outside it.
    wxString CheckCandidate(const wxString& path);
    void Refuse(const wxString& path, const wxString& text);

    ServicesFactory m_factory;
    wxString m_programDir;
    std::vector<std::unique_ptr<zemPluginRecord>> m_plugins;
    wxArrayString m_refusals;
    wxString m_realRoot;          // the program folder, links resolved
    std::set<wxString> m_visited; // folders walked, links resolved
};
