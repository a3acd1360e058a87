#pragma once

// The input of a file reader's fuzz target, written to one temporary file
// that is removed at exit. wx, the host services and a silent message seam
// are set up once per process.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <wx/init.h>

#include "common/files/zemTempFile.h"
#include "common/threads/zemMessageSeam.h"
#include "zemFakeMainCallback.h"

namespace
{
// The file's path, or empty when it cannot be written.
wxString zemFuzzWriteInput(const uint8_t* data, size_t size)
{
    static const wxString path = [] {
        static wxInitializer init;
        static zemFakeMainCallback host;
        zemSetMainCallback(&host);
        zemSetMessageHandler([](const wxString&, const wxString&, long) { return int(wxOK); });
        static wxString name = zemTempFileName();
        atexit([] { unlink(name.fn_str()); });
        return name;
    }();
    FILE* f = fopen(path.fn_str(), "wb");
    if (!f)
        return wxString();
    const bool written = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && written ? path : wxString();
}
} // namespace
