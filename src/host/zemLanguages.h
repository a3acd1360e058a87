#pragma once

#include <vector>

#include <wx/intl.h>
#include <wx/string.h>

// Languages of the host: one catalogue "translation.mo" per locale folder under
// "lang" in the program directory. GUI thread only.

// The language that stands for "no choice" (English, US) and the one the
// log-on dialog prefers (English, UK, whose folder is also every file's
// fallback). Identifiers are those of the wxWidgets in use.
constexpr int ZEM_LANGUAGE_DEFAULT = wxLANGUAGE_ENGLISH_US;
constexpr int ZEM_LANGUAGE_PREFERRED = wxLANGUAGE_ENGLISH_UK;

struct zemLanguage
{
    int language;
    wxString canonicalName;
    wxString description;
};

wxString GetLangDir();
void SetLanguage(int language);
int GetCurrentLanguage();
void AddTranslationCatalog(const wxString& catalogName);
wxString GetLocalizedFilePath(const wxString& fileName, bool fallback);
std::vector<zemLanguage> GetAvailableLanguages();
void ReleaseLocale();
// The built-in list of offered locale names, in order (some occur twice).
const std::vector<const char*>& zemLocaleTable();
