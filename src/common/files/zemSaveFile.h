#pragma once

#include <cstddef>
#include <cstdio>

#include <wx/string.h>

// Every save goes through a temporary file beside its destination (same
// folder, so the rename is atomic): a failed save never leaves half a file
// where a good one was. The temporary file is created exclusively with mode
// 0600 and never through a symbolic link.

// A new temporary file beside `dest`, open for writing ("w+b"); null on
// failure. *tempPath receives its name.
FILE* zemOpenSaveFile(const wxString& dest, wxString* tempPath);

// Flushes the stream to disk (fsync), gives the file its final mode, closes it
// and renames it over `dest`. The final mode is 0600 with `ownerOnly`,
// otherwise that of the file it replaces, or the usual mode of a new file.
// Always closes the stream; on failure the temporary file is removed.
bool zemCommitSaveFile(FILE* stream, const wxString& tempPath, const wxString& dest, bool ownerOnly = false);

// Closes the stream and removes the temporary file.
void zemAbandonSaveFile(FILE* stream, const wxString& tempPath);

// The whole save in one call.
bool zemSaveBytes(const wxString& dest, const void* bytes, size_t length, bool ownerOnly = false);

// Where a name the user picked to save to is written: a symbolic link is
// followed to the name it holds (a relative one from the link's folder),
// through every link of a chain, so the save replaces the file the link
// points to and the link stays; a name that is no link is itself. False,
// with `target` empty, when the chain does not end (a loop, or more links
// than the system follows). The program's own files are saved under their
// names as they are.
bool zemSaveTargetOf(const wxString& picked, wxString& target);
