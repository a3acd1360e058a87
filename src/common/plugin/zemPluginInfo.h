#pragma once

#include <cstdint>

#include "common/plugin/zemExport.h"

class zemMainCallback;

// Filled by a plug-in's zemInit and read by the host; both sides agree on it.
struct zemPluginInfo
{
    uint32_t recordSize;         // the plug-in writes 16, its historical size
    const char16_t* versionText; // NUL-terminated UTF-16, owned by the plug-in
    const char16_t* buildDate;   // "Mon DD YYYY", owned by the plug-in
    uint8_t internalFlag;
};

// The two exports of every plug-in: interface version 2.
extern "C"
{
    typedef int (*zemApiVersionFunc)();
    typedef zemPluginInfo* (*zemInitFunc)(zemPluginInfo* info, zemMainCallback* services);
}

constexpr int ZEM_PLUGIN_API_VERSION = 2;
