/*
 * Checks how id names are rewritten between their metric, imperial and unmarked forms, and how the
 * dictionary uses this when a lookup by name fails. Rewrite is tested first as a plain string
 * function, then through FindByName on a manager prepared by Install, and last against the length
 * bound the dictionary sets for a retry.
 */
#include <gtest/gtest.h>

#include "ids/zemIdTranslate.h"
#include "zemIdFormatFixture.h"

TEST(zemIdTranslate, Rewrite_FirstMatchingRuleOnly)
{
    // id_spv_metric_density_unit loses metric_ and stops there: a second pass would meet id_spv_
    // and put metric_ back. A name without a pattern, such as id_pci_string99, comes back
    // unchanged.
    const struct
    {
        const char* name;
        const char* rewritten;
    } cases[] = {
        {"id_spv_metric_density_unit", "id_spv_density_unit"},
        {"id_tbv_imperial2_x", "id_tbv_ctr2_x"},
        {"id_sav_hx_x", "id_sav_hx_metric_x"},
        {"id_sav_imperial_x", "id_sav_x"},
        {"id_pci_string99", "id_pci_string99"},
        {"xid_spv_a", "xid_spv_metric_a"},
        {"id_tav_flow1_rate", "id_tav_flow1_metric_rate"},
        {"id_tav_flow2_imperial_rate", "id_tav_flow2_rate"},
        {"id_sbv_imperial_ctr_total", "id_sbv_ctr_total"},
        {"id_sbv_ctr_total", "id_sbv_metric_ctr_total"},
        {"id_tbv_ctr1_total", "id_tbv_metric1_total"},
        {"id_tbv_total", "id_tbv_metric_total"},
        {"id_spv_a_id_spv_b", "id_spv_metric_a_id_spv_metric_b"}, // every occurrence
        {"ID_SPV_a", "ID_SPV_a"},                                 // case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ(zemIdTranslate::Rewrite(c.name).utf8_string(), c.rewritten) << c.name;
}

TEST(zemIdTranslate, FindByName_RetriesOnceWhenInstalled)
{
    zemIdRows rows;
    zemFCIdManager m;
    m.AddId(rows.Row(1161, "id_spv_density_unit", ZEM_TYPE_USHORT));
    m.AddId(rows.Row(1200, "id_sav_metric_x", ZEM_TYPE_DOUBLE));
    // Without Install the same name misses, so the hit below is owed to the rewriting.
    EXPECT_EQ(m.FindByName("id_spv_metric_density_unit", true), m.GetNoneId());

    zemIdTranslate::Install(m);
    EXPECT_EQ(m.FindByName("id_spv_metric_density_unit", true)->GetIdNumber(), 1161);
    // The false argument turns the retry off, even on a prepared manager.
    EXPECT_EQ(m.FindByName("id_spv_metric_density_unit", false), m.GetNoneId());
    // The rewriting also goes from unmarked to metric: id_sav_x is retried as id_sav_metric_x, id
    // 1200.
    EXPECT_EQ(m.FindByName("id_sav_x", true)->GetIdNumber(), 1200);
    // Rewritten to id_sav_x, which is not tried again in its metric form.
    EXPECT_EQ(m.FindByName("id_sav_imperial_x", true), m.GetNoneId());
    EXPECT_EQ(m.FindByName("id_pci_string99", true), m.GetNoneId());
    EXPECT_EQ(zemIdTranslate::Translate(m, "id_spv_imperial_density_unit")->GetIdNumber(), 1161);
}

TEST(zemIdTranslate, Rewrite_KeepsWhatTheDictionaryAsksOfARetry)
{
    // A name made of any rule's pattern, however often, rewrites to one the
    // dictionary's bound allows: the dictionary never asks a longer one.
    const char* const patterns[] = {
        "id_tpv_imperial_",    "id_tpv_metric_", "id_sbv_imperial_ctr_", "id_tav_flow1_imperial_", "id_tbv_imperial2_",
        "id_sav_hx_imperial_", "id_tpv_",        "id_tav_flow2_"};
    for (const char* pattern : patterns)
        for (int copies = 1; copies <= 20; ++copies)
        {
            wxString name;
            for (int k = 0; k < copies; ++k)
                name += pattern;
            // Dropping imperial_ takes id_sav_imperial_ from 16 characters to 7. Over many copies
            // the loss outgrows the fixed slack, so the factor has to cover it.
            const size_t rewritten = zemIdTranslate::Rewrite(name).length();
            EXPECT_LE(name.length(),
                      zemFCIdManager::RETRY_LENGTH_FACTOR * rewritten + zemFCIdManager::RETRY_LENGTH_SLACK)
                << pattern << " x" << copies;
        }
}
