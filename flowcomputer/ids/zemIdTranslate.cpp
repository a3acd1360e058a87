/*
 * Gives a name that was not found a second chance under another spelling. Install hands Translate
 * to the manager as its retry; Translate rewrites the name and searches again with the retry
 * switched off, so a second miss ends there instead of looping. Rewrite applies a single rule,
 * which makes the order of kRules decide the result.
 */
#include "ids/zemIdTranslate.h"

#include <utility>
#include <vector>

#include "ids/zemFCIdManager.h"

namespace
{
// Longer patterns stand before the shorter ones they contain.
const char* const kRules[][2] = {
    {"id_tpv_metric_", "id_tpv_"},
    {"id_tpv_imperial_", "id_tpv_"},
    {"id_spv_metric_", "id_spv_"},
    {"id_spv_imperial_", "id_spv_"},
    {"id_tav_metric_", "id_tav_"},
    {"id_tav_imperial_", "id_tav_"},
    {"id_sav_metric_", "id_sav_"},
    {"id_sav_imperial_", "id_sav_"},
    {"id_tav_flow1_metric_", "id_tav_flow1_"},
    {"id_tav_flow1_imperial_", "id_tav_flow1_"},
    {"id_tav_flow2_metric_", "id_tav_flow2_"},
    {"id_tav_flow2_imperial_", "id_tav_flow2_"},
    {"id_tbv_metric1_", "id_tbv_ctr1_"},
    {"id_tbv_imperial1_", "id_tbv_ctr1_"},
    {"id_tbv_metric2_", "id_tbv_ctr2_"},
    {"id_tbv_imperial2_", "id_tbv_ctr2_"},
    {"id_sbv_metric_ctr_", "id_sbv_ctr_"},
    {"id_sbv_imperial_ctr_", "id_sbv_ctr_"},
    {"id_tbv_metric_", "id_tbv_"},
    {"id_tbv_imperial_", "id_tbv_"},
    {"id_sbv_metric_", "id_sbv_"},
    {"id_sbv_imperial_", "id_sbv_"},
    {"id_sav_hx_metric_", "id_sav_hx_"},
    {"id_sav_hx_imperial_", "id_sav_hx_"},
    {"id_tav_flow1_", "id_tav_flow1_metric_"},
    {"id_tav_flow2_", "id_tav_flow2_metric_"},
    {"id_tpv_", "id_tpv_metric_"},
    {"id_spv_", "id_spv_metric_"},
    {"id_tav_", "id_tav_metric_"},
    {"id_sav_hx_", "id_sav_hx_metric_"},
    {"id_sav_", "id_sav_metric_"},
    {"id_tbv_ctr1_", "id_tbv_metric1_"},
    {"id_tbv_ctr2_", "id_tbv_metric2_"},
    {"id_sbv_ctr_", "id_sbv_metric_ctr_"},
    {"id_sbv_", "id_sbv_metric_"},
    {"id_tbv_", "id_tbv_metric_"},
};
} // namespace

wxString zemIdTranslate::Rewrite(const wxString& name)
{
    // Made once: every miss of a lookup comes here.
    static const std::vector<std::pair<wxString, wxString>> rules = [] {
        std::vector<std::pair<wxString, wxString>> made;
        for (const auto& rule : kRules)
            made.emplace_back(rule[0], rule[1]);
        return made;
    }();
    // Every pattern starts so.
    if (name.find(L"id_") == wxString::npos)
        return name;
    // Stopping at the first match matters, as the rules run in both directions: id_tpv_metric_x
    // becomes id_tpv_x, and going on would let the later id_tpv_ rule turn it back. Likewise
    // id_tav_flow1_x must meet its own rule before id_tav_, which would give
    // id_tav_metric_flow1_x.
    for (const auto& rule : rules)
    {
        if (name.find(rule.first) == wxString::npos)
            continue;
        wxString out = name;
        // The pattern may stand anywhere in the name, and its other occurrences are replaced too.
        out.Replace(rule.first, rule.second, true);
        return out;
    }
    // A name with id_ but no known pattern is returned unchanged, so Translate repeats the same
    // lookup for it.
    return name;
}

zemIdType* zemIdTranslate::Translate(zemFCIdManager& manager, const wxString& name)
{
    return manager.FindByName(Rewrite(name), false);
}

void zemIdTranslate::Install(zemFCIdManager& manager)
{
    manager.SetNameRetry(&zemIdTranslate::Translate);
}
