#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <wx/ffile.h>
#include <wx/filename.h>

#include "../setup/zemSetupDictionary.h"
#include "common/zemTextCodec.h"
#include "setup/zemModbusMasterBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "zemFakeMainCallback.h"

// Host whose resource archive holds the shipped script templates (read from
// the source tree) unless a test takes them away.
class zemTemplateHost : public zemFakeMainCallback
{
public:
    zemTemplateHost()
    {
        const wxString dir = ZEM_LUA_TEMPLATE_DIR "/";
        for (const char* name : {"mbma_ultrasonic_general.lua", "mbma_ultrasonic_veltranox_t36.lua",
                                 "mbma_chromat_daniels_2251.lua", "mbma_chromat_daniels_2350.lua",
                                 "mbma_chromat_daniels_2551.lua", "mbma_chromat_abb_8200.lua",
                                 "mbma_chromat_siemens_maxum2.lua"})
        {
            wxString text;
            wxFFile(dir + name).ReadAll(&text, wxConvISO8859_1);
            resources[wxString("lua/") + name] = text;
        }
    }
    wxString GetResourceText(wxString entry) override
    {
        const auto found = resources.find(entry);
        return found == resources.end() ? wxString() : found->second;
    }
    std::map<wxString, wxString> resources;
};

// A unit with a stream configuration.
class zemStreamsTestUnit : public zemDictionarySetupUnit, public zemSetupStreams
{
public:
    std::vector<int> types;
    int GetStreamCount() const override { return int(types.size()); }
    int GetStreamType(int stream) const override { return types.at(size_t(stream)); }
};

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
