#pragma once

#include <functional>

#include <wx/string.h>

class zemReport;
class zemSetupData;

// The printed custom ids: what the setup's "IDS " and "TEXT" blocks hold
// after the last store, not what the page shows. The alarm bit names come
// from the unit's texts (bitName). With no report a new one with the heading.
zemReport* zemPrintCustomIds(zemReport* report, const wxString& heading, const zemSetupData& setup,
                             const std::function<wxString(uint32_t textId)>& bitName);
