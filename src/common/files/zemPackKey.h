#pragma once

#include <cstdint>

#include <wx/string.h>

// Configuration key of the packed form's 128-bit key (32 hex digits, the
// first four words' big-endian hex one after the other), and its default.
constexpr char ZEM_PACK_KEY_SETTING[] = "Files/PackKey";
constexpr char ZEM_PACK_KEY_DEFAULT[] = "7A454D315C9E2B04D3A8F16742B60E9D";

// Parses 32 hex digits into four words; false on anything else.
bool zemParsePackKey(const wxString& hex, uint32_t key[4]);
// The packed form's key: the configuration setting when the host services are
// set and the setting parses, else the built-in default.
void zemGetPackKey(uint32_t key[4]);
