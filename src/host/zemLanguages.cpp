/*
 * Switches the program's language by replacing one shared wxLocale, and finds translated files
 * below the "lang" folder. SetLanguage must come first: until then no locale exists, extra
 * catalogues are ignored and localized paths use en_GB. Catalogues belong to the current locale
 * object, so those added by AddTranslationCatalog are gone after the next switch and have to be
 * added again.
 */
#include "host/zemLanguages.h"

#include <memory>

#include <wx/filename.h>
#include <wx/log.h>

#include "host/zemConfigResources.h"

namespace
{
int g_language = -1;
std::unique_ptr<wxLocale> g_locale;

wxString Sep()
{
    return wxString(wxFileName::GetPathSeparator());
}

void CreateLocale(int language, bool loadProgramCatalogue)
{
    // A locale the system lacks still gives a usable catalogue set; no pop-ups.
    wxLogNull quiet;
    g_locale.reset(new wxLocale);
    // The search folder has to be known before AddCatalog looks for the file there.
    if (loadProgramCatalogue)
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(GetLangDir());
    g_locale->Init(language, wxLOCALE_LOAD_DEFAULT);
    if (loadProgramCatalogue)
        g_locale->AddCatalog("translation");
}
} // namespace

const std::vector<const char*>& zemLocaleTable()
{
    // The order here is the order in which GetAvailableLanguages lists the installed languages,
    // and so the order in the log-on dialog.
    static const std::vector<const char*> table = {
        "aa",    "ab",    "af_ZA", "am",    "ar",    "ar_DZ", "ar_BH", "ar_EG", "ar_IQ", "ar_JO", "ar_KW", "ar_LB",
        "ar_LY", "ar_MA", "ar_OM", "ar_QA", "ar_SA", "ar_SD", "ar_SY", "ar_TN", "ar_AE", "ar_YE", "hy",    "as",
        "ay",    "az",    "ba",    "be_BY", "bg_BG", "bh",    "bi",    "bn",    "bo",    "br",    "ca_ES", "co",
        "cs_CZ", "cy",    "da_DK", "de_DE", "de_AT", "de_BE", "de_LI", "de_LU", "de_CH", "dz",    "el_GR", "en_GB",
        "en_US", "en_AU", "en_BZ", "en_BW", "en_CA", "en_CB", "en_DK", "en_IE", "en_JM", "en_NZ", "en_PH", "en_ZA",
        "en_TT", "en_ZW", "eo",    "es_AR", "es_BO", "es_CL", "es_CO", "es_CR", "es_DO", "es_EC", "es_SV", "es_GT",
        "es_HN", "es_MX", "es_ES", "es_NI", "es_PA", "es_PY", "es_PE", "es_PR", "es_UY", "es_US", "es_VE", "et_EE",
        "eu_ES", "fa_IR", "fi_FI", "fj",    "fo_FO", "fr_FR", "fr_BE", "fr_CA", "fr_LU", "fr_MC", "fr_CH", "fy",
        "ga_IE", "gd",    "gl_ES", "gn",    "gu",    "ha",    "he_IL", "hi_IN", "hr_HR", "hu_HU", "ia",    "id_ID",
        "ie",    "ik",    "is_IS", "it_IT", "it_CH", "iu",    "ja_JP", "jw",    "ka",    "kk",    "kl_GL", "km",
        "kn",    "ko_KR", "ks",    "ks_IN", "ku",    "kw_GB", "ky",    "la",    "ln",    "lo",    "lt_LT", "lv_LV",
        "mg",    "mi",    "mk_MK", "ml",    "mn",    "mo",    "mr_IN", "ms_BN", "ms_MY", "mt_MT", "my",    "na",
        "nb_NO", "ne",    "ne_IN", "nl_NL", "nl_BE", "nn_NO", "oc",    "om",    "or",    "pa",    "pl_PL", "ps",
        "pt_PT", "pt_BR", "qu",    "ro_RO", "rm",    "rn",    "ru_RU", "ru_UA", "rw",    "sa",    "sd",    "sg",
        "sh",    "si",    "sk_SK", "sl_SI", "sm",    "sn",    "so",    "sq_AL", "sr_YU", "sr_YU", "ss",    "st",
        "su",    "sv_SE", "sv_FI", "sw_KE", "ta",    "te",    "tg",    "th_TH", "ti",    "tk",    "tl_PH", "tn",
        "to",    "tr_TR", "ts",    "tt",    "tw",    "ug",    "uk_UA", "ur",    "ur_IN", "ur_PK", "uz",    "vi_VN",
        "vo",    "wo",    "xh",    "yi",    "yo",    "za",    "zh_TW", "zh_CN", "zh_TW", "zh_HK", "zh_MO", "zh_SG",
        "zh_TW", "zu"};
    return table;
}

wxString GetLangDir()
{
    return GetResourcePath("lang");
}

void SetLanguage(int language)
{
    g_language = language;
    // The old locale goes first: a wxLocale restores the previous settings when it is destroyed,
    // which would undo the new one if that were already active.
    g_locale.reset();
    if (language == -1)
    {
        // The default language is stored in place of -1, so GetCurrentLanguage reports US English
        // afterwards and AddTranslationCatalog still works. Only the program's own catalogue is
        // left out.
        g_language = ZEM_LANGUAGE_DEFAULT;
        CreateLocale(ZEM_LANGUAGE_DEFAULT, false);
        return;
    }
    CreateLocale(language, true);
}

int GetCurrentLanguage()
{
    return g_language;
}

void AddTranslationCatalog(const wxString& catalogName)
{
    // g_language keeps its value after ReleaseLocale, so the locale itself has to be tested too.
    if (g_language == -1 || !g_locale)
        return;
    wxLogNull quiet;
    g_locale->AddCatalog(catalogName);
}

wxString GetLocalizedFilePath(const wxString& fileName, bool fallback)
{
    const wxString localeName = g_locale ? g_locale->GetCanonicalName() : wxString("en_GB");
    const wxString candidate = GetLangDir() + Sep() + localeName + Sep() + fileName;
    if (wxFileName::FileExists(candidate))
        return candidate;
    // The fallback path is returned without a look whether the file exists. With de_DE active and
    // no such file in its folder, the result points into en_GB; without fallback it is empty.
    if (fallback)
        return GetLangDir() + Sep() + "en_GB" + Sep() + fileName;
    return wxString();
}

std::vector<zemLanguage> GetAvailableLanguages()
{
    std::vector<zemLanguage> out;
    const wxString langDir = GetLangDir();
    for (const char* name : zemLocaleTable())
    {
        // Names that wxWidgets does not know are passed over, since SetLanguage needs its
        // identifier.
        const wxLanguageInfo* info = wxLocale::FindLanguageInfo(name);
        if (!info)
            continue;
        if (wxFileName::FileExists(langDir + Sep() + name + Sep() + "translation.mo"))
            out.push_back({info->Language, info->CanonicalName, info->Description});
    }
    return out;
}

void ReleaseLocale()
{
    g_locale.reset();
}
