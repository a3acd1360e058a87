#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/files/zemTextCodec.h"
#include "zemTestSupport.h"

// luac5.1 -p over the script's bytes as the unit gets them; its output when
// it refuses, else empty. "missing" when the compiler cannot be run.
inline std::string zemLuacCheck(const wxString& script, const zemTempDir& dir)
{
    const wxString path = dir.File("check.lua");
    const std::string bytes = zemToCp1252(script);
    zemWriteBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    const std::string command = "luac5.1 -p '" + std::string(path.utf8_str()) + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "missing";
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    return status == 0 ? std::string() : output.empty() ? "missing" : output;
}
