#include "host/zemPluginLoader.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>

#include "common/plugin/zemMainCallback.h"

namespace
{
// A file or folder that another user could change could hand us foreign code:
// such candidates are refused. Root's group may write, no other group.
bool UnsafeEntry(const struct stat& st, wxString* why)
{
    if (st.st_mode & S_IWOTH)
    {
        *why = "is writable by others";
        return true;
    }
    if ((st.st_mode & S_IWGRP) && st.st_gid != 0)
    {
        *why = "is writable by its group";
        return true;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
    {
        *why = "belongs to another user";
        return true;
    }
    return false;
}

// The path with every link resolved; empty when it cannot be resolved.
wxString RealPath(const wxString& path)
{
    char* real = ::realpath(path.fn_str(), nullptr);
    if (!real)
        return wxString();
    const wxString result(real, wxConvFile);
    std::free(real);
    return result;
}

bool Inside(const wxString& real, const wxString& root)
{
    if (root.empty())
        return false;
    if (real == root || root == "/")
        return true;
    return real.StartsWith(root + "/");
}
} // namespace

wxPluginEnumerator::~wxPluginEnumerator()
{
    for (auto& record : m_plugins)
    {
        record->library->Unload();
        record->library.reset();
        record->services.reset();
    }
    m_plugins.clear();
}

wxString wxPluginEnumerator::PluginPattern()
{
    return wxDynamicLibrary::CanonicalizeName("zemConfig-varQ-*", wxDL_MODULE);
}

void wxPluginEnumerator::LoadFrom(const wxString& dir)
{
    wxDir root(dir);
    if (!root.IsOpened())
        return;
    m_realRoot = RealPath(m_programDir.empty() ? dir : m_programDir);
    m_visited.clear();
    m_visited.insert(RealPath(dir));
    root.Traverse(*this, PluginPattern(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
}

void wxPluginEnumerator::Refuse(const wxString& path, const wxString& text)
{
    const wxString line = wxString::Format("Plug-in %s refused: %s", path, text);
    m_refusals.Add(line);
    wxLogWarning("%s", line);
}

wxDirTraverseResult wxPluginEnumerator::OnDir(const wxString& path)
{
    // A folder reached through a link must stay inside the program folder,
    // and a folder seen before (a link back up) is not walked again.
    const wxString real = RealPath(path);
    if (!Inside(real, m_realRoot))
    {
        Refuse(path, "the folder lies outside the program folder");
        return wxDIR_IGNORE;
    }
    if (!m_visited.insert(real).second)
        return wxDIR_IGNORE;
    return wxDIR_CONTINUE;
}

wxString wxPluginEnumerator::CheckCandidate(const wxString& path)
{
    const wxString real = RealPath(path);
    if (!Inside(real, m_realRoot))
    {
        Refuse(path, "it lies outside the program folder");
        return wxString();
    }
    // The resolved file and every folder up to the program folder; each is
    // looked at itself, never through a link.
    wxString what = real;
    wxFileName name(real);
    for (;;)
    {
        struct stat st;
        wxString why;
        if (::lstat(what.fn_str(), &st) != 0)
            why = "cannot be examined";
        else if (what == real ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode))
            why = "is of the wrong kind";
        else
            UnsafeEntry(st, &why);
        if (!why.empty())
        {
            Refuse(path, what + " " + why);
            return wxString();
        }
        if (what == m_realRoot || name.GetDirCount() == 0)
            return real;
        what = name.GetPath();
        name.RemoveLastDir();
        name.SetFullName(wxString());
    }
}

wxDirTraverseResult wxPluginEnumerator::OnFile(const wxString& path)
{
    // Checked before loading: loading runs the library's constructors.
    const wxString real = CheckCandidate(path);
    if (real.empty())
        return wxDIR_CONTINUE;

    std::unique_ptr<wxDynamicLibrary> library(new wxDynamicLibrary);
    if (!library->Load(real, wxDL_NOW))
        return wxDIR_CONTINUE;

    zemInitFunc init = nullptr;
    zemApiVersionFunc version = nullptr;
    if (library->HasSymbol("zemInit"))
        init = reinterpret_cast<zemInitFunc>(library->GetSymbol("zemInit"));
    if (library->HasSymbol("zemApiVersion"))
        version = reinterpret_cast<zemApiVersionFunc>(library->GetSymbol("zemApiVersion"));
    if (!init || !version || version() != ZEM_PLUGIN_API_VERSION || !m_factory)
    {
        library->Unload();
        return wxDIR_CONTINUE;
    }

    std::unique_ptr<zemPluginRecord> record(new zemPluginRecord);
    record->path = path;
    record->services.reset(m_factory(path));
    record->services->SetProgramDir(m_programDir);
    zemPluginInfo scratch{};
    zemPluginInfo* filled = init(&scratch, record->services.get());
    if (filled)
        record->info = *filled;
    record->library = std::move(library);
    m_plugins.push_back(std::move(record));
    return wxDIR_CONTINUE;
}
