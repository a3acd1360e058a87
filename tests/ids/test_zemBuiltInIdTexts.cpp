/*
 * These tests register the built-in ids once and compare the texts shown for them with texts
 * pinned here. A small text source feeds the id manager from the text table, and the fixture
 * shares both objects between its tests. Pinned rows go through ExpectPinned, which finds an id by
 * name and checks the columns that are not null; Choices turns an id's choice list into one string
 * by stepping its value. Because the ids are shared, a test that changes a value has to put it
 * back. The last test walks the whole id tree and looks for names that repeat within a folder.
 */
#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemTextTable.h"
#include "zemIdFormatFixture.h"

// The texts the setup pages show for built-in ids: labels, tool tips, choice
// lists and units, read through the dictionary as a page reads them.
namespace
{
class zemBuiltInTextUnit : public zemIdTextSource
{
public:
    wxString GetTranslatedText(uint32_t id) override { return m_table.GetText(id); }
    // Answering false reports that there is no custom text, so the labels under test cannot come
    // from a user's own wording. The output string is left untouched.
    bool GetCustomText(uint32_t, wxString&) override { return false; }

private:
    zemTextTable m_table;
};

class zemBuiltInIdTexts : public ::testing::Test
{
protected:
    // Runs once for the whole suite, not before each test, so the large id table is built a single
    // time. The price is that values set in one test are still there in the next.
    static void SetUpTestSuite()
    {
        s_unit = new zemBuiltInTextUnit();
        // The manager is given the text source at construction, so the source must exist first and
        // live longer.
        s_manager = new zemFCIdManager(s_unit);
        // Has to come before the first lookup by name, since the tests search for the ids
        // registered here.
        s_manager->RegisterBuiltInIds();
    }
    static void TearDownTestSuite()
    {
        // The reverse of the set-up order: the manager goes first, while the text source it was
        // given still exists.
        delete s_manager;
        delete s_unit;
        s_manager = nullptr;
        s_unit = nullptr;
    }

    // A name that is not found is recognised with zemIdType::IsEmptyId. Callers that skip that
    // test rely on the name being registered.
    static zemIdType* Named(const char* name) { return s_manager->FindByName(name, false); }

    static zemBuiltInTextUnit* s_unit;
    static zemFCIdManager* s_manager;
};

zemBuiltInTextUnit* zemBuiltInIdTexts::s_unit = nullptr;
zemFCIdManager* zemBuiltInIdTexts::s_manager = nullptr;

// The choice texts in value order, as a choice field shows each stored value.
wxString Choices(zemIdType& id)
{
    // Sets the id to 0, 1, 2 and so on and joins the texts until the formatter answers "Unknown
    // (n)" for the value just set. For id_tpv_cycle_time the values 0 to 3 give "Off|1 Hz|2 Hz|4
    // Hz" and the value 4 ends the loop. An id whose value 0 is already unknown gives an empty
    // string.
    wxString shown;
    // The loop overwrites the live value of an id that other tests share, so the value is kept
    // here and written back before the return.
    const uint16_t saved = id.GetValue()->GetUShort();
    // The limit ends the loop for an id that has a text for any number, such as a plain numeric
    // one, which would never answer "Unknown".
    for (unsigned v = 0; v < 300; ++v)
    {
        id.GetValue()->SetUShort(uint16_t(v));
        const wxString text = zemIdFormat::FormatValue(id);
        // The text must match as a whole, number included, so a real choice that merely contains
        // the word Unknown does not end the list.
        if (text == wxString::Format("Unknown (%u)", v))
            break;
        // The separator goes in front of each text except the first, so the result has no trailing
        // bar and can be compared directly with a pinned string.
        shown << (v ? "|" : "") << text;
    }
    id.GetValue()->SetUShort(saved);
    return shown;
}

// One id's texts as its page gives them; null where the page gives none.
struct PinnedTexts
{
    // The unique name used for the lookup; unlike the columns after it, it must not be null.
    const char* name;
    const char* label;
    const char* displayName;
    const char* choices; // "|" between the values 0, 1, ...
    // Null skips the check, while an empty string is a check of its own: it demands that the id
    // shows no unit.
    const char* unit;
};

// The array is taken by reference so that N is deduced from it, and a row added to a table is
// checked without a count to maintain. The function returns void because ASSERT_FALSE needs that.
template <size_t N> void ExpectPinned(zemFCIdManager& ids, const PinnedTexts (&pinned)[N])
{
    for (const PinnedTexts& p : pinned)
    {
        // Adds the id's name to any failure in this pass; without it the message would point to
        // the same line for every row.
        SCOPED_TRACE(p.name);
        zemIdType* id = ids.FindByName(p.name, false);
        // A missing id ends the whole function, so the rows after it go unchecked until the name
        // is found. The checks below are EXPECTs, so one wrong text does not hide the next.
        ASSERT_FALSE(zemIdType::IsEmptyId(id));
        if (p.label)
        {
            // The pinned strings are decoded as UTF-8, so the result does not depend on the locale
            // of the machine that runs the test.
            EXPECT_EQ(zemIdFormat::GetFullName(*id), wxString::FromUTF8(p.label));
        }
        if (p.displayName)
        {
            EXPECT_EQ(id->GetDisplayName(), wxString::FromUTF8(p.displayName));
        }
        if (p.choices)
        {
            // Leaves the id's value as it was, so the unit check that follows sees the same state
            // as before.
            EXPECT_EQ(Choices(*id), wxString::FromUTF8(p.choices));
        }
        if (p.unit)
        {
            EXPECT_EQ(zemIdFormat::GetUnitText(*id), wxString::FromUTF8(p.unit));
        }
    }
}
} // namespace

// Ids count from 0 but their labels count from 1: id_pci_string0 reads "string 1" and
// id_pci_string19 reads "string 20". The first and last of such a series are pinned to catch a
// shift at either end. Choice order matters too, since position is the stored value:
// id_tpv_pmm_use_outputs shows "Yes" for 0, not for 1.
TEST_F(zemBuiltInIdTexts, GeneralPages_LabelsAndChoicesOfTheirIds)
{
    // Regression: Maintenance read "Metric Counter Pmm Vbc pt" for "Maintenance requires LoQ".
    const PinnedTexts pinned[] = {
        {"id_pci_string0", "string 1", nullptr, nullptr, nullptr},
        {"id_pci_string1", "string 2", nullptr, nullptr, nullptr},
        {"id_pci_string19", "string 20", nullptr, nullptr, nullptr},
        {"id_tpv_cycle_time", "Cycle time", nullptr, "Off|1 Hz|2 Hz|4 Hz", nullptr},
        {"id_tpv_ctr_rolover", "Counter rollover limit", nullptr, nullptr, nullptr},
        {"id_tpv_pmm_low_flow", "Maintenance requires LoQ", nullptr, "No|Yes", nullptr},
        {"id_tpv_pmm_use_nacc_alarms", "Inhibit maintenance non-acc alarms", nullptr, "No|Yes", nullptr},
        {"id_tpv_pmm_restore_preset", "Maintenance restore data", nullptr, "No|Yes", nullptr},
        {"id_tpv_pmm_use_outputs", "Use maintenance 4-20mA output", nullptr, "Yes|Minimum|Maximum", nullptr},
        {"id_Meter_Stats_Period", "Meter Stats. period", nullptr, nullptr, nullptr},
        {"id_minmax_id0", "Min/Max ID1", nullptr, nullptr, nullptr},
        {"id_minmax_id19", "Min/Max ID20", nullptr, nullptr, nullptr},
    };
    ExpectPinned(*s_manager, pinned);
}

// Indexes in the unique names are one less than in the texts: table cell x5y8 reads "Te6,Pr9", and
// id_spv_rd_select2_rd reads "select3". The sample counts shift the same way, the stored value 0
// showing "1" and 9 showing "10". Markup such as <sub> and &rho; is compared as raw text, and so
// is a trailing space in a label, so a change in either fails the row.
TEST_F(zemBuiltInIdTexts, StreamPages_LabelsToolTipsChoicesAndUnits)
{
    // Regression: the line density table's cells read "Spv line density table x5y8",
    // the second line density selection offered "N/A", "OK", "ALM", and the
    // meter's units showed as a number, so their page offered no choices.
    const PinnedTexts pinned[] = {
        {"id_spv_density_unit", "&rho; units", nullptr, "kg/m<sup>3</sup>|lb/ft<sup>3</sup>", nullptr},
        {"id_spv_abs_gau", "Pr abs/gau", nullptr, ".a|.g", nullptr},
        {"id_spv_usm_units", "Units", nullptr, "Metric|Imperial", nullptr},
        {"id_spv_pressure_use_units", "Pr.HART unit alarm", nullptr, "No|Yes", nullptr},
        {"id_spv_usm_paths", "Paths", nullptr, "1 Path|2 Path|3 Path|4 Path|5 Path|6 Path", nullptr},
        {"id_spv_usm_iso17089_alpha", "&alpha;", nullptr, nullptr, "x10<sup>-6</sup> /&deg;K"},
        {"id_spv_usm_iso17089_E", "E", nullptr, nullptr, "Pa"},
        {"id_spv_flow_Q_max", "QMax", "Maximum allowable flow", nullptr, nullptr},
        {"id_spv_flow_Hi_Q", "Hi Q", "High flow alarm as a percentage of QMax", nullptr, "%"},
        {"id_spv_flow_lin_setting", "Correction Points", "Linear correction points",
         "None|2 Point|3 Point|4 Point|5 Point|6 Point|7 Point|8 Point|9 Point|10 Point|11 Point|12 Point|13 Point|14 "
         "Point|15 Point|16 Point|17 Point|18 Point|19 Point|20 Point",
         nullptr},
        {"id_spv_flow_lin_Xn0", "% QMax1", "% QMax", nullptr, ""},
        {"id_spv_flow_lin_Yn19", "% Error20", "% Error", nullptr, ""},
        {"id_spv_pressure_selection1", "Pr.select2", nullptr, "None|Keypad|Sensor 1|Serial|Last Good Value", nullptr},
        {"id_spv_pressure_correct_units", "Pr.HART unit correct", nullptr, "No|Yes", nullptr},
        {"id_spv_temperature_selection3", "Te.select4", nullptr, "None|Keypad|Sensor 1|Serial|Last Good Value",
         nullptr},
        {"id_spv_line_density_select1", "&rho; select2", "Line density selection 2",
         "None|Keypad|Calculated using AGA8|Calculated using PTZ|Serial|Table", nullptr},
        {"id_spv_line_density_z_factor_table_x_samples", "Temperature Samples",
         "Line density Z factor table temperature samples", "1|2|3|4|5|6|7|8|9|10", nullptr},
        {"id_spv_line_density_table_x5", "Temperature 6", "Line density table temperature reference 6", nullptr,
         nullptr},
        {"id_spv_line_density_table_x5y8", "Te6,Pr9", "Line density table temperature 6 pressure 9 value", nullptr,
         nullptr},
        {"id_spv_line_density_z_factor_table_x9y0", "Te10,Pr1",
         "Line density Z factor table temperature 10 pressure 1 value", nullptr, nullptr},
        {"id_spv_base_density_zn_factor_combustion", "Combustion", "Base density Z factor combustion temperature",
         "0 / 0|15 / 0|15 / 15|25 / 0|25 / 15|25 / 20", nullptr},
        {"id_spv_rd_select2_rd", "d<sub>b</sub> select3", "Relative density selection 3",
         "Keypad|Chromatograph|Modbus|ISO 6976:1995|Last Good Value|Last Hr Avg|Last Day Avg|GPA 2172:1996", nullptr},
        {"id_spv_hx_max_HI_MASS", "HI<sub>m</sub> max", nullptr, nullptr, nullptr},
        {"id_spv_hx_in_error_hx", "Energy component error", nullptr, "Use other data|Ignore other data", nullptr},
        {"id_spv_gas_select1_gas", "Gas select2", "Composition selection 2",
         "Keypad|Chromatograph|Modbus|Last Good Value|Last Hr Avg|Last Day Avg|Calculated H<sub>2</sub>0", nullptr},
        {"id_spv_gas_keypad_C1H4", nullptr, "Methane keypad value", nullptr, "%"},
        {"id_spv_gas_lo_SO2", nullptr, "Sulfur Dioxide lo limit", nullptr, "%"},
        {"id_spv_gas_Mr_C1H4", nullptr, nullptr, nullptr, "lb/lbmol"},
        {"id_spv_gas_GPA2145_bi_CO2", nullptr, nullptr, nullptr, "psia<sup>-1</sup>"},
        {"id_spv_gas_Gid_H2", nullptr, nullptr, nullptr, ""},
        {"id_spv_rho_air_select", "&rho;<sub>air b</sub> Select", nullptr, "Keypad|AGA 8|Quadratic", nullptr},
        {"id_spv_Rconst", "R", nullptr, nullptr, "Mpa m<sup>3</sup>/kmol.K"},
        {"id_spv_gravity", "g", nullptr, nullptr, "m/s"},
        {"id_spv_Mair", "M<sub>air</sub>", nullptr, nullptr, "kg/kmol"},
        {"id_spv_mode_loQ_pulses", "MS count pulses during LoQ ",
         "Select if pulses should be counted during low flow condition", "No|Yes", nullptr},
    };
    ExpectPinned(*s_manager, pinned);
}

// Sets the two unit ids apart on purpose: with the meter at 1 and the general unit still at 0 the
// limit must read metric, and only the change of the general unit may turn it to cubic feet.
// Setting both together could not show which one the limit follows.
TEST_F(zemBuiltInIdTexts, FlowLimits_FollowTheGeneralUnitNotTheMetersUnits)
{
    // Regression: QMax and QMin followed the ultrasonic meter's units.
    zemIdType* general = Named("id_spv_general_unit");
    zemIdType* meter = Named("id_spv_usm_units");
    for (const char* name : {"id_spv_flow_Q_max", "id_spv_flow_Q_min"})
    {
        zemIdType* limit = Named(name);
        // The general unit must still be 0 here, or the metric text expected next would not
        // appear.
        meter->GetValue()->SetUShort(1);
        EXPECT_EQ(zemIdFormat::GetUnitText(*limit), "m<sup>3</sup>/hr") << name;
        general->GetValue()->SetUShort(1);
        EXPECT_EQ(zemIdFormat::GetUnitText(*limit), "ft<sup>3</sup>/hr") << name;
        // Both go back to 0 so that the second limit starts from the same state as the first, and
        // so that later tests in the suite find the ids unchanged. The checks above are EXPECTs,
        // so these lines run even after a mismatch.
        general->GetValue()->SetUShort(0);
        meter->GetValue()->SetUShort(0);
    }
}

TEST_F(zemBuiltInIdTexts, ChromatographWindows_SplitIdsNameThemselvesAlike)
{
    // Label and display name are pinned to the same text for each id. The split types start at
    // C2+, so the stored value is two less than the number shown: 0 is "C2+" and 7 is "C9+".
    const PinnedTexts pinned[] = {
        {"id_cpv_a_split_type", "Chromatograph component split type", "Chromatograph component split type",
         "C2+|C3+|C4+|C5+|C6+|C7+|C8+|C9+", nullptr},
        {"id_cpv_a_split_code", "Chromatograph component split code", "Chromatograph component split code", nullptr,
         nullptr},
        {"id_cpv_a_C10_percent", "Chromatograph component split C10 percentage",
         "Chromatograph component split C10 percentage", nullptr, nullptr},
    };
    ExpectPinned(*s_manager, pinned);
}

// Guards against ids falling back to a generic list of status words. The real texts are not pinned
// for each id here; the test asks only that an id has choice texts of its own and that they do not
// read as one of the status lists.
TEST_F(zemBuiltInIdTexts, StatedChoices_NeverTheStatusList)
{
    // Every id whose page or table states its choices.
    const char* const stated[] = {
        "id_cav_a_abb8000_analysis",
        "id_cav_a_current_state",
        "id_cav_a_d2551_analyser",
        "id_cav_a_last_read",
        "id_cpv_a_split_type",
        "id_hardware_digital_output_function",
        "id_hardware_digital_output_state",
        "id_sav_gas_used_val_C1H4",
        "id_sav_metric_line_density_used",
        "id_sav_metric_molar_mass_used",
        "id_sav_pressure_lgv",
        "id_sav_rd_used_val_rd",
        "id_spv_abs_gau",
        "id_spv_aga10_calculate",
        "id_spv_base_density_select0",
        "id_spv_base_density_select1",
        "id_spv_base_density_zn_factor_combustion",
        "id_spv_base_density_zn_factor_select",
        "id_spv_density_unit",
        "id_spv_energy_input_scale",
        "id_spv_energy_input_type",
        "id_spv_flow_lin_setting",
        "id_spv_flow_lin_type",
        "id_spv_gas_average_select_gas",
        "id_spv_gas_in_error_gas",
        "id_spv_gas_select0_gas",
        "id_spv_gas_select1_gas",
        "id_spv_gas_select2_gas",
        "id_spv_hx_average_select_hx",
        "id_spv_hx_in_error_hx",
        "id_spv_hx_ref_temp",
        "id_spv_hx_required_value_hx",
        "id_spv_hx_select0_hx",
        "id_spv_hx_select1_hx",
        "id_spv_hx_select2_hx",
        "id_spv_imperial_co2_sec_unit",
        "id_spv_imperial_energy_calc_scale",
        "id_spv_imperial_energy_calc_type",
        "id_spv_imperial_energy_ctr_unit",
        "id_spv_imperial_energy_dy_unit",
        "id_spv_imperial_energy_hr_unit",
        "id_spv_imperial_energy_sec_unit",
        "id_spv_imperial_mass_sec_unit",
        "id_spv_imperial_std_volume_sec_unit",
        "id_spv_imperial_volume_sec_unit",
        "id_spv_line_density_select0",
        "id_spv_line_density_select1",
        "id_spv_line_density_select2",
        "id_spv_line_density_table_x_samples",
        "id_spv_line_density_table_y_samples",
        "id_spv_line_density_z_factor_combustion",
        "id_spv_line_density_z_factor_select",
        "id_spv_line_density_z_factor_table_x_samples",
        "id_spv_line_density_z_factor_table_y_samples",
        "id_spv_metric_co2_sec_unit",
        "id_spv_metric_energy_calc_scale",
        "id_spv_metric_energy_ctr_unit",
        "id_spv_metric_energy_dy_unit",
        "id_spv_metric_energy_hr_unit",
        "id_spv_metric_energy_sec_unit",
        "id_spv_metric_mass_sec_unit",
        "id_spv_metric_std_volume_sec_unit",
        "id_spv_metric_volume_sec_unit",
        "id_spv_mode_inc_eV_acc",
        "id_spv_mode_inc_nV_acc",
        "id_spv_mode_invert_flow",
        "id_spv_mode_loQ_flow",
        "id_spv_mode_loQ_pulses",
        "id_spv_mode_nacc_loQ",
        "id_spv_mode_use_neg_inc",
        "id_spv_mode_use_pos_inc",
        "id_spv_molar_mass_select",
        "id_spv_normalise",
        "id_spv_pressure_correct_units",
        "id_spv_pressure_max_alarm",
        "id_spv_pressure_min_alarm",
        "id_spv_pressure_num_sensors",
        "id_spv_pressure_selection0",
        "id_spv_pressure_selection1",
        "id_spv_pressure_selection2",
        "id_spv_pressure_selection3",
        "id_spv_pressure_unit",
        "id_spv_pressure_use_units",
        "id_spv_rd_average_select_rd",
        "id_spv_rd_in_error_rd",
        "id_spv_rd_ref_temp",
        "id_spv_rd_select0_rd",
        "id_spv_rd_select1_rd",
        "id_spv_rd_select2_rd",
        "id_spv_rho_air_select",
        "id_spv_stream_type",
        "id_spv_te_measurement",
        "id_spv_temperature_correct_units",
        "id_spv_temperature_max_alarm",
        "id_spv_temperature_min_alarm",
        "id_spv_temperature_num_sensors",
        "id_spv_temperature_selection0",
        "id_spv_temperature_selection1",
        "id_spv_temperature_selection2",
        "id_spv_temperature_selection3",
        "id_spv_temperature_unit",
        "id_spv_temperature_use_units",
        "id_spv_usm_RQM850_expansion",
        "id_spv_usm_paths",
        "id_spv_usm_type",
        "id_spv_usm_units",
        "id_tpv_contract_time",
        "id_tpv_cycle_time",
        "id_tpv_energy_input_scale",
        "id_tpv_energy_input_type",
        "id_tpv_pmm_low_flow",
        "id_tpv_pmm_restore_preset",
        "id_tpv_pmm_use_acc_alarms",
        "id_tpv_pmm_use_flow",
        "id_tpv_pmm_use_nacc_alarms",
        "id_tpv_pmm_use_outputs",
        "id_tpv_pmm_use_totals",
        "id_tpv_unit_type",
    };
    // Written in the form Choices returns, with a bar between values. A whole list is compared, so
    // an id may still use a word such as "Off" among its choices.
    const wxString statusLists[] = {"N/A|OK|ALM", "Off|ON:OK|ON:ALM", "N/A|ON:OK|ON:ALM", "Off|N/A|OK|ALM"};
    for (const char* name : stated)
    {
        zemIdType* id = Named(name);
        // An ASSERT, because the next line dereferences the id's display words; the first missing
        // name ends the test.
        ASSERT_FALSE(zemIdType::IsEmptyId(id)) << name;
        ASSERT_NE(id->GetDisplayWords()->choiceTexts, nullptr) << name;
        const wxString shown = Choices(*id);
        for (const wxString& status : statusLists)
            EXPECT_NE(shown, status) << name;
    }
}

// An id tree lists a group's ids under its folder by their full names: no
// two ids of one folder read the same, so a user can tell every row apart.
// Regression: the Pressure folder listed "Pressure Serial" twice (the serial
// pressure and its display switch had one derived label).
TEST_F(zemBuiltInIdTexts, EveryIdOfAFolderHasANameOfItsOwn)
{
    // Collects the repeats of all folders, so that one run reports the full list instead of
    // stopping at the first.
    std::vector<wxString> repeated;
    size_t ids = 0;
    // A std::function and not auto, because the lambda calls itself and captures its own name by
    // reference.
    std::function<void(const zemGroupId&, const wxString&)> walk = [&](const zemGroupId& group, const wxString& path) {
        // A fresh map for each call keeps the comparison within one folder: the same name in two
        // different folders is no repeat.
        std::map<wxString, std::vector<wxString>> byName;
        for (zemBaseIdType* child : group.Children())
        {
            if (child->IsGroup())
            {
                // The cast is valid because IsGroup has just been checked. A subfolder is walked
                // with its own name added to the path, and is neither counted nor compared with
                // the ids beside it.
                const auto* sub = static_cast<zemGroupId*>(child);
                walk(*sub, path + "/" + sub->GetFullName());
                continue;
            }
            auto* id = static_cast<zemIdType*>(child);
            // Grouping by the shown name while keeping the unique names lets the report say which
            // ids collide. Two ids that both read "Pressure Serial" would give one entry with two
            // unique names, and so one line in the report.
            byName[zemIdFormat::GetFullName(*id)].push_back(id->GetUniqueName());
            ++ids;
        }
        for (const auto& [name, uniques] : byName)
            if (uniques.size() > 1)
                repeated.push_back(path + ": \"" + name + "\" " +
                                   wxJoin(wxArrayString(uniques.size(), uniques.data()), ','));
    };
    // The root adds no name, so a reported path starts with a slash and the first folder below it.
    walk(*s_manager->GetRootGroup(), wxString());
    // An empty or partly registered tree would have few names to repeat and could pass the last
    // check without proving anything.
    EXPECT_GT(ids, 3000u) << "the whole table";

    // Labels say what tells the ids apart: the period of an average and of an
    // alarm word, and the display status the table has no text of its own for.
    const std::pair<const char*, const char*> read[] = {
        {"id_sav_pressure_serial", "Pressure Serial"},
        {"id_sav_pressure_serial_dis", "Pressure Serial (display status)"},
        {"id_sav_gas_chromat_a_dis_C1H4", "Chromat A C1H4 (display status)"},
        {"id_sbv_pressure_f_dy_average", "Pressure Avg Flow Dy"},
        {"id_sbv_pressure_f_mn_average", "Pressure Avg Flow Mn"},
        {"id_sav_pr1_acc_general", "PDAlarm Gen Acc"},
        {"id_sav_pr1_nacc_general", "PDAlarm Gen Nacc"},
        {"id_sav_metric_line_density_Z_dis", "Line Density PTZ (Z display status)"},
    };
    // Uses GetName, where the walk above uses GetFullName. The result of FindByName is
    // dereferenced directly, so each name in the list has to exist.
    for (const auto& [unique, label] : read)
        EXPECT_EQ(zemIdFormat::GetName(*s_manager->FindByName(unique, false)), label) << unique;
    EXPECT_TRUE(repeated.empty()) << repeated.size() << " repeated names:\n"
                                  << wxJoin(wxArrayString(repeated.size(), repeated.data()), '\n');
}
