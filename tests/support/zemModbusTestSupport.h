#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <wx/ffile.h>
#include <wx/filename.h>

#include "common/files/zemTextCodec.h"
#include "setup/zemModbusMasterBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "zemFakeMainCallback.h"
#include "zemLuacCheck.h"
#include "zemSetupDictionary.h"
#include "zemTestPaths.h"

// Host whose resource archive holds the shipped script templates (read from
// the source tree) unless a test takes them away.
class zemTemplateHost : public zemFakeMainCallback
{
public:
    zemTemplateHost()
    {
        const wxString dir = zemTestLuaTemplateDir() + "/";
        for (const char* name :
             {"mbma_ultrasonic_general.lua", "mbma_ultrasonic_veltranox_t36.lua", "mbma_chromat_daniels_2251.lua",
              "mbma_chromat_daniels_2350.lua", "mbma_chromat_daniels_2551.lua", "mbma_chromat_abb_8200.lua",
              "mbma_chromat_siemens_maxum2.lua"})
        {
            wxString text;
            wxFFile(dir + name).ReadAll(&text, wxConvISO8859_1);
            resources[wxString("lua/") + name] = text;
        }
    }
};

// A unit with a stream configuration.
class zemStreamsTestUnit : public zemDictionarySetupUnit, public zemSetupStreams
{
public:
    std::vector<int> types;
    int GetStreamCount() const override { return int(types.size()); }
    int GetStreamType(int stream) const override { return types.at(size_t(stream)); }
};
