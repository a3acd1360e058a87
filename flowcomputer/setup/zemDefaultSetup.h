#pragma once

#include <wx/string.h>

class zemSetupData;
class zemTextBlock;

// Reads a translation file into a new "LANG" block of `setup` that is not yet
// added to it (the caller owns it); null when the file gives none.
using zemTranslationImporter = zemTextBlock* (*)(zemSetupData& setup, const wxString& path);

// The translation file an offline unit's new setup takes its used language from.
constexpr const char* ZEM_DEFAULT_TRANSLATION_FILE = "flowcomputer_translation.csv";

// Replaces the blocks of `setup` with those of a new setup, each with its
// defaults: the setup of a unit created offline. Tags the block factory does
// not know are left out. When the host has a localized translation file and
// `importer` turns it into a language, that language is added last, marked
// used. The dictionary is not touched: call ApplyIdValues afterwards.
void zemNewSetup(zemSetupData& setup, zemTranslationImporter importer);
