/*
 * Makes five chromatograph models available as master types and gives them a common script builder
 * and settings report. A static object registers a maker for each model under its type code while
 * the program starts. A model then supplies little more than its names, template path and window
 * name, and the base class does the rest from the master's parameters, the unit's stream count and
 * the id dictionary. The report finds out which rows to print by asking which parameters the
 * master has, so it needs no knowledge of the model.
 */
#include "modbus/zemChromatMaster.h"

#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "modbus/zemUltrasonicMaster.h"
#include "report/zemReport.h"
#include "setup/zemModbusMasterBase.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupUnit.h"

namespace
{
// Null is a constant initializer, set before dynamic initialization starts, so a namer installed
// by another file's static object is not overwritten.
zemChromatMaster::IntervalNamer g_intervalNamer = nullptr;

// Gives each model a plain function with one common signature, whose address can be registered.
// The new object is handed out as a raw pointer and nothing here deletes it.
template <class T> zemModbusMasterType* Make(zemModbusMasterBase* master)
{
    return new T(master);
}

struct Registrar
{
    // Runs during static initialization, so no call is needed, but this object file has to be
    // linked in. The first argument is the type code; 7 belongs to zemCustomMaster. The last is
    // where zemCustomMaster passes its script editing right; these models pass 0.
    Registrar()
    {
        zemRegisterMasterTypeMaker(2, &Make<zemChromatMasterDaniels2251>, 0);
        zemRegisterMasterTypeMaker(3, &Make<zemChromatMasterDaniels2350>, 0);
        zemRegisterMasterTypeMaker(4, &Make<zemChromatMasterDaniels2551>, 0);
        zemRegisterMasterTypeMaker(5, &Make<zemChromatMasterABB8200>, 0);
        zemRegisterMasterTypeMaker(6, &Make<zemChromatMasterSiemensMaxumII>, 0);
    }
} s_registrar;

// Label markup, then the ending of the split id's name. The endings must match
// zemChromatForm::COMPONENT_SUFFIXES, or the report would show other ids than the window edits.
const char* const kSplitSuffixes[][2] = {
    {"C<sub>2</sub>H<sub>6</sub>:", "_C2_percent"},     {"C<sub>3</sub>H<sub>8</sub>:", "_C3_percent"},
    {"NC<sub>4</sub>H<sub>10</sub>:", "_C4_percent"},   {"NC<sub>5</sub>H<sub>12</sub>:", "_C5_percent"},
    {"NC<sub>6</sub>H<sub>14</sub>:", "_C6_percent"},   {"NC<sub>7</sub>H<sub>16</sub>:", "_C7_percent"},
    {"NC<sub>8</sub>H<sub>18</sub>:", "_C8_percent"},   {"NC<sub>9</sub>H<sub>20</sub>:", "_C9_percent"},
    {"NC<sub>10</sub>H<sub>22</sub>:", "_C10_percent"},
};

// Label markup, then the stem of three parameter names: "N2" leads to ADDR_N2, MIN_N2 and MAX_N2.
const char* const kAddresses[][2] = {
    {"C6+ Split:", "C6_PLUS"},
    {"N<sub>2</sub>:", "N2"},
    {"CO<sub>2</sub>:", "CO2"},
    {"RD:", "RD"},
    {"HS:", "HS"},
    {"HI:", "HI"},
    {"C<sub>1</sub>H<sub>4</sub>:", "C1H4"},
    {"C<sub>2</sub>H<sub>6</sub>:", "C2H6"},
    {"C<sub>3</sub>H<sub>8</sub>:", "C3H8"},
    {"IC<sub>4</sub>H<sub>10</sub>:", "IC4H10"},
    {"NC<sub>4</sub>H<sub>10</sub>:", "NC4H10"},
    {"IC<sub>5</sub>H<sub>12</sub>:", "IC5H12"},
    {"NC<sub>5</sub>H<sub>12</sub>:", "NC5H12"},
    {"Wobbe S:", "WOBBE_S"},
};

// Labels carry subscripts and go in as markup; values come from files and
// unit images and go in as plain text.
class Table
{
public:
    // The table is open for the lifetime of this object and the destructor closes it, on an early
    // return as well. Do not copy it: each copy would end the table once more.
    explicit Table(zemReport& report) : m_report(report) { m_report.BeginTable(*wxWHITE, 1); }
    ~Table() { m_report.EndTable(); }

    // Each value gets a cell of its own, so a unit such as "seconds" stands in the column after
    // its number and rows may differ in length.
    void Row(const wxString& label, const std::vector<wxString>& values)
    {
        m_report.BeginRow(*wxWHITE);
        Bold(label, 1);
        for (const wxString& value : values)
        {
            m_report.BeginCell(*wxWHITE, 1);
            m_report.AddPlainText(value);
            m_report.EndCell();
        }
        m_report.EndRow();
    }
    // The span is per text: one title with span 4 covers the four columns that four headings with
    // span 1 fill.
    void Headings(const std::vector<wxString>& texts, int span)
    {
        m_report.BeginRow(*wxWHITE);
        for (const wxString& text : texts)
            Bold(text, span);
        m_report.EndRow();
    }

private:
    void Bold(const wxString& text, int span)
    {
        // AddText reads its argument as markup, so text from a file or a unit must go through the
        // values of Row instead.
        m_report.BeginCell(*wxWHITE, span);
        m_report.BeginStyle(zemRS_Bold);
        m_report.AddText(text);
        m_report.EndStyle(zemRS_Bold);
        m_report.EndCell();
    }

    zemReport& m_report;
};
} // namespace

void zemChromatMaster::SetIntervalNamer(IntervalNamer namer)
{
    g_intervalNamer = namer;
}

int zemChromatMaster::GetStreamCount() const
{
    // The cast gives null both for a missing unit and for a unit of a kind without streams, and
    // either way the count is 0.
    const auto* streams = dynamic_cast<const zemSetupStreams*>(GetUnit());
    return streams ? streams->GetStreamCount() : 0;
}

wxString zemChromatMaster::BuildScript(const wxString& scriptFile)
{
    return wxString::Format("NUM_STREAMS = %d\n", GetStreamCount()) + "\n" + zemMasterResourceText(scriptFile) + "\n";
}

void zemChromatMaster::PrintSettings(zemReport& report)
{
    const zemModbusMasterBase& m = *GetMaster();
    // A missing parameter gives an empty text, a zero or "No" here. Rows that depend on the model
    // therefore ask HasParameter first, or they would print as if they had been set.
    auto text = [&](const wxString& name) { return m.GetParameter(name, wxString()); };
    auto number = [&](const wxString& name) { return m.GetParameterLong(name, 0); };
    auto yesNo = [&](const wxString& name) { return number(name) ? zemTranslate("Yes") : zemTranslate("No"); };
    const wxString seconds = zemTranslate("seconds");
    const wxString milliseconds = zemTranslate("milliseconds");

    Table table(report);
    table.Row(zemTranslate("Chromat Config:"), {text("CHROMAT_CONFIG")});
    table.Row(zemTranslate("Chromat ID:"), {text("CHROMAT_ID")});
    const long interval = number("CHROMAT_TIME");
    // Without an installed namer the bare code is printed.
    table.Row(zemTranslate("Read Interval:"),
              {g_intervalNamer ? g_intervalNamer(uint32_t(interval)) : wxString::Format("%ld", interval)});
    table.Row(zemTranslate("Chromat Delay:"), {text("CHROMAT_DELAY"), seconds});
    table.Row(zemTranslate("Interpacket Delay:"), {text("INTERPACKET_DELAY"), milliseconds});
    table.Row(zemTranslate("Timeout:"), {text("TIMEOUT"), milliseconds});
    table.Row(zemTranslate("Retries:"), {text("RETRIES")});
    for (int n = 1; n <= GetStreamCount(); ++n)
    {
        const wxString name = wxString::Format("GC_STREAM%d", n);
        if (!m.HasParameter(name))
            continue;
        // Zero means that no chromatograph stream feeds this flow computer stream; other numbers
        // are printed as they are.
        const long gc = number(name);
        table.Row(wxString::Format(zemTranslate("FC Stream %d"), n),
                  {gc == 0 ? zemTranslate("None") : wxString::Format(zemTranslate("GC Stream %d"), int(gc))});
    }
    if (m.HasParameter("USE_GC_STATUS"))
        table.Row(zemTranslate("Use GC Status:"), {yesNo("USE_GC_STATUS")});
    if (m.HasParameter("USE_GC_STREAM"))
        table.Row(zemTranslate("Use GC Stream:"), {yesNo("USE_GC_STREAM")});
    if (m.HasParameter("SPLIT_CODE"))
        table.Row(zemTranslate("Split Code:"), {text("SPLIT_CODE")});
    if (m.HasParameter("SPLIT_TYPE"))
    {
        // The stored code is two below the carbon number: 0 prints "C2+", 4 prints "C6+" and 7
        // prints "C9+". Codes outside 0 to 7 print "Unknown".
        const long v = number("SPLIT_TYPE");
        table.Row(zemTranslate("Split Type:"),
                  {v >= 0 && v <= 7 ? wxString::Format(zemTranslate("C%d+"), int(v + 2)) : zemTranslate("Unknown")});
    }
    zemFCIdManager* ids = GetIdManager();
    const wxString letter = text("CHROMAT_CONFIG");
    for (const auto& split : kSplitSuffixes)
    {
        // The percentages live in the id dictionary under the config letter, not in the master.
        // The rows are printed for each model, with 0 when there is no dictionary, id or value.
        zemIdType* id = ids ? ids->FindByName("id_cpv_" + letter + split[1], true) : nullptr;
        const double value = id && id->GetValue() ? id->GetValue()->GetDouble() : 0.0;
        table.Row(zemTranslate(split[0]), {wxString::Format("%g", value), "%"});
    }
    if (m.HasParameter("USE_GC_STATUS_SW"))
    {
        table.Row(zemTranslate("Use Software Status:"), {yesNo("USE_GC_STATUS_SW")});
        // The counts 10 and 2 of the mask loops have to agree with SOFTWARE_MASKS and
        // HARDWARE_MASKS in zemChromatForm, which writes these parameters.
        for (int n = 1; n <= 10; ++n)
            table.Row(wxString::Format(zemTranslate("Software Mask %d:"), n),
                      {text(wxString::Format("SOFTWARE_MASK_%d", n))});
    }
    if (m.HasParameter("USE_GC_STATUS_HW"))
    {
        table.Row(zemTranslate("Use Hardware Status:"), {yesNo("USE_GC_STATUS_HW")});
        for (int n = 1; n <= 2; ++n)
            table.Row(wxString::Format(zemTranslate("Hardware Mask %d:"), n),
                      {text(wxString::Format("HARDWARE_MASK_%d", n))});
    }
    if (m.HasParameter("CLEAR_NEW_DATA"))
        table.Row(zemTranslate("Clear New Data Flag:"), {yesNo("CLEAR_NEW_DATA")});
    if (m.HasParameter("NO_DATA_TIMEOUT"))
        table.Row(zemTranslate("No data timeout:"), {text("NO_DATA_TIMEOUT"), seconds});
    if (m.HasParameter("HB_ANALYSER"))
        table.Row(zemTranslate("Anaylser:"), {text("HB_ANALYSER")});
    if (m.HasParameter("HB_SCALE_DATA"))
        table.Row(zemTranslate("Data Scale:"), {text("HB_SCALE_DATA")});
    if (m.HasParameter("HB_SCALE_STATUS"))
        table.Row(zemTranslate("Status Scale:"), {text("HB_SCALE_STATUS")});
    // This one parameter stands for the whole group: if it is there, a row is printed for each
    // entry of kAddresses, with empty cells for parameters the master lacks.
    if (m.HasParameter("ADDR_C6_PLUS"))
    {
        table.Headings({zemTranslate("Additional Addresses:")}, 4);
        table.Headings({zemTranslate("Component"), zemTranslate("Address"), zemTranslate("Min"), zemTranslate("Max")},
                       1);
        for (const auto& address : kAddresses)
        {
            const wxString c = address[1];
            table.Row(zemTranslate(address[0]), {text("ADDR_" + c), text("MIN_" + c), text("MAX_" + c)});
        }
    }
}

wxString zemChromatMasterDaniels2251::GetName()
{
    return zemTranslate("Chromat (Daniels 2251)");
}

zemValidatedPage* zemChromatMasterDaniels2251::CreateWindow(wxWindow* parent)
{
    // The window class is given by name, so a misspelling is not caught when compiling. The 2251,
    // 2551 and ABB 8200 models share this generic window.
    return zemMakeMasterWindow("zemModbusMasterChromatGenericWindow", parent, *this);
}

wxString zemChromatMasterDaniels2350::GetName()
{
    return zemTranslate("Chromat (Daniels 2350)");
}

zemValidatedPage* zemChromatMasterDaniels2350::CreateWindow(wxWindow* parent)
{
    return zemMakeMasterWindow("zemModbusMasterChromatDaniel2350Window", parent, *this);
}

wxString zemChromatMasterDaniels2551::GetName()
{
    return zemTranslate("Chromat (Daniels 2551)");
}

zemValidatedPage* zemChromatMasterDaniels2551::CreateWindow(wxWindow* parent)
{
    return zemMakeMasterWindow("zemModbusMasterChromatGenericWindow", parent, *this);
}

wxString zemChromatMasterABB8200::GetName()
{
    return zemTranslate("Chromat (ABB 82000)");
}

zemValidatedPage* zemChromatMasterABB8200::CreateWindow(wxWindow* parent)
{
    return zemMakeMasterWindow("zemModbusMasterChromatGenericWindow", parent, *this);
}

wxString zemChromatMasterSiemensMaxumII::GetName()
{
    return zemTranslate("Chromat (Siemens Maxum II)");
}

zemValidatedPage* zemChromatMasterSiemensMaxumII::CreateWindow(wxWindow* parent)
{
    return zemMakeMasterWindow("zemModbusMasterChromatMaxum2Window", parent, *this);
}
