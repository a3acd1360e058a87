/*
 * Moves a chromatograph master's settings between their stored form and the plain fields a window
 * edits. Load fills the fields from the master's parameters and from the component split ids of
 * the stored config letter, whatever the model. Check and Save then follow the model: a row the
 * model lacks is neither validated nor written. Check stores nothing and Save does not call it, so
 * a caller who wants validated data runs Check first. Numbers pass through ReadLong and ReadDouble
 * in both, which keeps the two mostly in step about what counts as a number.
 */
#include "modbus/zemChromatForm.h"

#include <climits>
#include <cmath>
#include <locale>
#include <sstream>

#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "setup/zemLuaText.h"
#include "setup/zemModbusMasterBase.h"

// Index i stands for the same component here, in COMPONENT_NAMES, in PERCENTAGE_MESSAGES and in
// the components field, so the lists must keep one order. Index 0 is C2, index 8 is C10.
const char* const zemChromatForm::COMPONENT_SUFFIXES[COMPONENTS] = {"_C2_percent", "_C3_percent", "_C4_percent",
                                                                    "_C5_percent", "_C6_percent", "_C7_percent",
                                                                    "_C8_percent", "_C9_percent", "_C10_percent"};
const char* const zemChromatForm::COMPONENT_NAMES[COMPONENTS] = {"C2H6",   "C3H8",   "NC4H10", "NC5H12", "NC6H14",
                                                                 "NC7H16", "NC8H18", "NC9H20", "NC10H22"};

namespace
{
// Serves twice: as the value of a mask parameter the master lacks, which leaves each bit set, and
// as the largest number ParseMask accepts.
constexpr uint32_t ALL_BITS = 0xFFFFFFFFu;

// Whole texts, one per component, so that a catalogue can carry each.
const char* const PERCENTAGE_MESSAGES[zemChromatForm::COMPONENTS] = {
    "C2H6 percentage must be between 0 and 100",   "C3H8 percentage must be between 0 and 100",
    "NC4H10 percentage must be between 0 and 100", "NC5H12 percentage must be between 0 and 100",
    "NC6H14 percentage must be between 0 and 100", "NC7H16 percentage must be between 0 and 100",
    "NC8H18 percentage must be between 0 and 100", "NC9H20 percentage must be between 0 and 100",
    "NC10H22 percentage must be between 0 and 100"};

bool ReadLong(const wxString& text, long& value)
{
    // The bounds matter where long has 64 bits: "3000000000" converts there but would not survive
    // the later cast to int, so it is refused here.
    return text.ToLong(&value, 10) && value >= INT_MIN && value <= INT_MAX;
}

bool ReadDouble(const wxString& text, double& value)
{
    // Trim(false) strips the left side; spaces at the right end reach zemIsLuaNumberText as typed.
    // ToCDouble then expects a decimal point, whatever the locale.
    wxString trimmed = text;
    trimmed.Trim(false);
    return zemIsLuaNumberText(trimmed) && trimmed.ToCDouble(&value);
}

// "%g" in the C locale, whatever the program's locale.
wxString CNumber(double value)
{
    // The stream's default precision gives six significant digits, so 12.3456789 reads "12.3457".
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return wxString(out.str());
}

// A stored parameter as it is, whatever its choice offers; `fallback` (the
// first entry's code) when the master lacks it or its text is no number.
long Kept(const zemModbusMasterBase& master, const wxString& name, long fallback)
{
    return master.HasParameter(name) ? master.GetParameterLong(name, fallback) : fallback;
}

// A split id of the letter, or null when the dictionary has none.
zemIdValue* SplitValue(zemFCIdManager* ids, const wxString& letter, const char* suffix)
{
    // Letter "a" with "_C2_percent" looks up "id_cpv_a_C2_percent". Callers must test the result:
    // on null Load shows zero and Save skips the write.
    zemIdType* id = ids ? ids->FindByName("id_cpv_" + letter + suffix, true) : nullptr;
    return zemIdType::IsEmptyId(id) ? nullptr : id->GetValue();
}

wxString Number(const zemModbusMasterBase& master, const char* name, long fallback)
{
    return wxString::Format("%d", int(master.GetParameterLong(name, fallback)));
}

void SaveLong(zemModbusMasterBase& master, const char* name, const wxString& text)
{
    // ReadLong has already bounded the value, so the cast to int loses nothing.
    long value = 0;
    if (ReadLong(text, value))
        master.SetParameterInt(name, int(value));
}
} // namespace

void zemChromatForm::Load(const zemModbusMasterBase& m, zemFCIdManager* ids, int streamCount)
{
    // Values outside the windows' choices are kept: they are shown as such
    // and saved back until the user picks an entry.
    const wxString stored = m.GetParameter("CHROMAT_CONFIG", "a");
    config = stored;
    interpacketDelay = Number(m, "INTERPACKET_DELAY", 100);
    chromatId = Number(m, "CHROMAT_ID", 1);
    delay = Number(m, "CHROMAT_DELAY", 0);
    timeout = Number(m, "TIMEOUT", 2000);
    retries = Number(m, "RETRIES", 3);
    noDataTimeout = Number(m, "NO_DATA_TIMEOUT", 300);
    // The split fields show the ids of the stored letter.
    for (int i = 0; i < COMPONENTS; ++i)
    {
        const zemIdValue* value = SplitValue(ids, stored, COMPONENT_SUFFIXES[i]);
        // Shown in the form they are read back in (the C locale's), as on
        // every other page: a decimal comma would make the stored value refused.
        components[i] = value ? CNumber(value->GetDouble()) : wxString("0");
    }
    const zemIdValue* code = SplitValue(ids, stored, "_split_code");
    // The id holds a double; its fraction is cut toward zero, so 3.9 is shown as 3.
    splitCode = wxString::Format("%d", code ? int(std::trunc(code->GetDouble())) : 0);
    const zemIdValue* type = SplitValue(ids, stored, "_split_type");
    splitType = type ? long(std::trunc(type->GetDouble())) : 0;
    readInterval = Kept(m, "CHROMAT_TIME", 1);
    auto yesNo = [&](const char* name) { return Kept(m, name, 1); };
    useGcStream = yesNo("USE_GC_STREAM");
    useGcStatus = yesNo("USE_GC_STATUS");
    useSoftwareStatus = yesNo("USE_GC_STATUS_SW");
    useHardwareStatus = yesNo("USE_GC_STATUS_HW");
    clearNewData = yesNo("CLEAR_NEW_DATA");
    // The unit's stream count sets the size, and a negative count gives an empty list. Index 0
    // belongs to GC_STREAM1, here and in Save.
    streams.assign(size_t(std::max(streamCount, 0)), 1);
    for (size_t n = 0; n < streams.size(); ++n)
        streams[n] = Kept(m, wxString::Format("GC_STREAM%d", int(n + 1)), 1);
    for (int n = 0; n < SOFTWARE_MASKS; ++n)
        softwareMasks[n] = uint32_t(m.GetParameterULong(wxString::Format("SOFTWARE_MASK_%d", n + 1), ALL_BITS));
    for (int n = 0; n < HARDWARE_MASKS; ++n)
        hardwareMasks[n] = uint32_t(m.GetParameterULong(wxString::Format("HARDWARE_MASK_%d", n + 1), ALL_BITS));
}

wxString zemChromatForm::Check() const
{
    long v = 0;
    double d = 0;
    // The first failing field ends the check, so the order of these tests decides which message
    // the user sees.
    if (!ReadLong(interpacketDelay, v) || v < 0)
        return zemTranslate("Interpacket delay must be a number greater or equal to zero");
    if (!ReadLong(timeout, v) || v < 0)
        return zemTranslate("Timeout must be a number greater or equal to zero");
    if (!ReadLong(retries, v) || v < 0)
        return zemTranslate("Retries must be a number greater or equal to zero");
    if (!ReadLong(chromatId, v) || v < 1 || v > 255)
        return zemTranslate("Chromat ID must be between 1 and 255!");
    if (!ReadLong(delay, v) || v < 0 || v > 100)
        return zemTranslate("Delay must be between 0 and 100!");
    // Save leaves the split code alone for MAXUM2, so its text must not block that model here.
    if (model != MAXUM2 && !ReadLong(splitCode, v))
        return zemTranslate("Split Code must be a valid number!");
    for (int i = 0; i < COMPONENTS; ++i)
        if (!ReadDouble(components[i], d) || !(d >= 0 && d <= 100))
            return zemTranslate(PERCENTAGE_MESSAGES[i]);
    // The other models do not save this field, so a bad text in it is ignored for them.
    if (model == DANIEL2350 && (!ReadLong(noDataTimeout, v) || v < 0 || v > 6000))
        return zemTranslate("No data timeout must be between 0 and 6000");
    return wxString();
}

void zemChromatForm::Save(zemModbusMasterBase& m, zemFCIdManager* ids) const
{
    SaveLong(m, "INTERPACKET_DELAY", interpacketDelay);
    SaveLong(m, "TIMEOUT", timeout);
    SaveLong(m, "RETRIES", retries);
    if (model == DANIEL2350)
    {
        for (int n = 0; n < SOFTWARE_MASKS; ++n)
            m.SetParameterUInt(wxString::Format("SOFTWARE_MASK_%d", n + 1), softwareMasks[n]);
        for (int n = 0; n < HARDWARE_MASKS; ++n)
            m.SetParameterUInt(wxString::Format("HARDWARE_MASK_%d", n + 1), hardwareMasks[n]);
    }
    SaveLong(m, "CHROMAT_ID", chromatId);
    SaveLong(m, "CHROMAT_DELAY", delay);
    m.SetParameterInt("CHROMAT_TIME", int(readInterval));
    m.SetParameter("CHROMAT_CONFIG", config);

    // The ids are chosen by the letter now in config, not by the one loaded. If the user went from
    // "a" to "b", the split values shown go into the ids of "b" and those of "a" stay as they
    // were.
    if (zemIdValue* type = SplitValue(ids, config, "_split_type"))
        type->SetLong(int32_t(splitType));
    double number = 0;
    // This reading is looser than Check's: "12.7" fails there, but a save without validation
    // stores 12.
    if (model != MAXUM2)
        if (zemIdValue* code = SplitValue(ids, config, "_split_code"))
            if (ReadDouble(splitCode, number))
                code->SetLong(int32_t(std::trunc(number)));
    for (int i = 0; i < COMPONENTS; ++i)
        if (zemIdValue* value = SplitValue(ids, config, COMPONENT_SUFFIXES[i]))
            if (ReadDouble(components[i], number))
                value->SetDouble(number);

    m.SetParameterInt("USE_GC_STREAM", int(useGcStream));
    // Status use is stored under different names: two separate software and hardware switches for
    // DANIEL2350, one common switch for the other models.
    if (model == DANIEL2350)
    {
        m.SetParameterInt("USE_GC_STATUS_SW", int(useSoftwareStatus));
        m.SetParameterInt("USE_GC_STATUS_HW", int(useHardwareStatus));
    }
    else
        m.SetParameterInt("USE_GC_STATUS", int(useGcStatus));
    for (size_t n = 0; n < streams.size(); ++n)
        m.SetParameterInt(wxString::Format("GC_STREAM%d", int(n + 1)), int(streams[n]));
    if (model == DANIEL2350)
    {
        SaveLong(m, "NO_DATA_TIMEOUT", noDataTimeout);
        m.SetParameterInt("CLEAR_NEW_DATA", int(clearNewData));
    }
}

bool zemChromatForm::ParseMask(const wxString& text, uint32_t& value)
{
    unsigned long parsed = 0;
    // The digit test on the first character keeps out signs and leading spaces, which ToULong may
    // take. The upper bound matters where unsigned long has 64 bits: "4294967295" passes and
    // "4294967296" does not. On failure the caller's value is left untouched.
    if (text.empty() || !wxIsdigit(text[0]) || !text.ToULong(&parsed, 10) || parsed > ALL_BITS)
        return false;
    value = uint32_t(parsed);
    return true;
}

wxString zemChromatForm::CheckMasks(const std::vector<wxString>& hardware, const std::vector<wxString>& software)
{
    // The parsed numbers are dropped; a window that wants them calls ParseMask again for each
    // text.
    uint32_t value = 0;
    for (const auto* list : {&hardware, &software})
        for (const wxString& text : *list)
            if (!ParseMask(text, value))
                return zemTranslate("Please enter a valid number!");
    return wxString();
}
