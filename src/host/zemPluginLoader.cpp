#include "host/zemPluginLoader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/log.h>

#include "common/zemMainCallback.h"

namespace
{
// A file or folder that others may write, or that belongs to someone other
// than us or root, could hand us foreign code: such candidates are refused.
bool UnsafeEntry(const wxString& path, wxString* why)
{
    struct stat st;
    if (::stat(path.fn_str(), &st) != 0)
    {
        *why = "cannot be examined";
        return true;
    }
    if (st.st_mode & S_IWOTH)
    {
        *why = "is writable by others";
        return true;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
    {
        *why = "belongs to another user";
        return true;
    }
    return false;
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
    root.Traverse(*this, PluginPattern(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
}

wxDirTraverseResult wxPluginEnumerator::OnDir(const wxString&)
{
    return wxDIR_CONTINUE;
}

bool wxPluginEnumerator::IsSafeToLoad(const wxString& path)
{
    wxFileName name(path);
    wxString why;
    wxString what = path;
    bool unsafe = UnsafeEntry(path, &why);
    // Every folder from the file up to the program directory counts as well.
    while (!unsafe && name.GetDirCount() > 0)
    {
        const wxString folder = name.GetPath();
        unsafe = UnsafeEntry(folder, &why);
        what = folder;
        if (unsafe || m_programDir.empty() || folder == m_programDir || !folder.StartsWith(m_programDir))
            break;
        name.RemoveLastDir();
    }
    if (unsafe)
    {
        const wxString text = wxString::Format("Plug-in %s refused: %s %s", path, what, why);
        m_refusals.Add(text);
        wxLogWarning("%s", text);
    }
    return !unsafe;
}

wxDirTraverseResult wxPluginEnumerator::OnFile(const wxString& path)
{
    if (!IsSafeToLoad(path))
        return wxDIR_CONTINUE;

    std::unique_ptr<wxDynamicLibrary> library(new wxDynamicLibrary);
    if (!library->Load(path, wxDL_NOW))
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
