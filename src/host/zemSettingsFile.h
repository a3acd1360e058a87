#pragma once

#include <functional>

#include <wx/fileconf.h>
#include <wx/string.h>

class wxConfigBase;

// The program's settings store: the settings file as wxFileConfig reads and
// writes it, but every change is written when it is made, key by key, over
// the file as it is then (under a lock file beside it), and nothing is
// written at the end. So a second program instance under the same home keeps
// its own changes: neither writes a key it did not change. A file that is
// there but cannot be read whole is never written over.
class zemSettingsFile : public wxFileConfig
{
public:
    // `appName` names the global file as wxFileConfig does; `path` is the
    // local file every change is written to.
    zemSettingsFile(const wxString& appName, const wxString& path, long style);
    // Marks this store's copy as written, so that wxFileConfig's own end
    // (which reaches its Flush, not this one's) writes nothing.
    ~zemSettingsFile() override;

    // False when the file was there and could not be read whole as the store
    // was made: the store then holds the defaults for this session.
    bool ReadAtStart() const { return m_readAtStart; }
    const wxString& GetFilePath() const { return m_path; }

    // The key's value as the file holds it now replaces this store's copy (a
    // key the file lacks goes from the copy too), so that what another
    // instance stored since is read. A file that cannot be read changes
    // nothing.
    void TakeFromFile(const wxString& key);

    // Every change is in the file already.
    bool Flush(bool currentOnly = false) override;
    bool RenameEntry(const wxString& oldName, const wxString& newName) override;
    bool RenameGroup(const wxString& oldName, const wxString& newName) override;
    bool DeleteEntry(const wxString& key, bool groupIfEmptyAlso = true) override;
    bool DeleteGroup(const wxString& key) override;
    bool DeleteAll() override;

protected:
    bool DoWriteString(const wxString& key, const wxString& value) override;
    bool DoWriteLong(const wxString& key, long value) override;
    bool DoWriteBinary(const wxString& key, const wxMemoryBuffer& buffer) override;

private:
    zemSettingsFile(const wxString& appName, const wxString& path, long style, bool readable);
    // Makes the change on the file as it is now, at this store's current
    // path.
    bool WriteThrough(const std::function<bool(wxFileConfig& file)>& change);
    // A write that did not reach the file: said to the one who asked for it,
    // or logged once. False.
    bool NotWritten(const wxString& why);

    wxString m_path;
    bool m_readAtStart;
    bool m_logged = false;
};

// The writes the user asked for (the settings dialog's OK): while one of
// these lives on a thread, a write of the store there that fails is not
// logged but noted here, and the one who asked tells the user. Writes made
// without the user asking (window places) are logged once, with no box.
class zemAskedSettingsWrites
{
public:
    zemAskedSettingsWrites();
    ~zemAskedSettingsWrites();
    zemAskedSettingsWrites(const zemAskedSettingsWrites&) = delete;
    zemAskedSettingsWrites& operator=(const zemAskedSettingsWrites&) = delete;

    // Why the first write that failed did ("the settings file ... cannot be
    // written"); empty while every write went in.
    const wxString& Failure() const { return m_failure; }
    // Notes why a write failed on the innermost one of this thread; false
    // when none lives.
    static bool Note(const wxString& why);

private:
    wxString m_failure;
    zemAskedSettingsWrites* m_outer;
};

// The program's settings store over the settings file at `path`. With the
// application's name, the global file of that name is read too, as
// wxFileConfig reads it; an empty path is then that name's file in the home
// folder. The caller owns the result.
wxConfigBase* zemCreateSettings(const wxString& path, const wxString& appName = wxString());

// The key as the file holds it now, for a settings store over a file
// (zemSettingsFile::TakeFromFile); any other store is its own truth.
void zemTakeSettingFromFile(wxConfigBase* config, const wxString& key);

// What the user is told once when the store could not read its file at the
// start (empty when it could, or when it is no settings file).
wxString zemUnreadSettingsText(wxConfigBase* config);
