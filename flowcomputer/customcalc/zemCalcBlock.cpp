/*
 * Keeps the Lua calculation code of a setup as a block: user code in the middle, generated text
 * before and after it. When the setup holds a FAT block with items, the prefix gains a FAT_CHECK
 * table with a fat_check function, and the suffix replaces run with a wrapper that calls fat_check
 * first. Both sides ask FindFatBlock, so they agree on whether the function exists. Writing stores
 * the whole script with a flag telling whether the user code differs from the default, and reading
 * goes back to the default code when that flag is not set.
 */
#include "customcalc/zemCalcBlock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <locale>
#include <sstream>
#include <vector>

#include "common/threads/zemMessageSeam.h"

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTextCodec.h"
#include "common/zemCommon.h"
#include "ids/zemIdType.h"
#include "setup/zemKeptBlock.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
// CALC is this block's own type; ADDD is only used to search the setup for the block that carries
// the FAT items.
constexpr uint32_t TAG_CALC = zemMakeTag("CALC");
constexpr uint32_t TAG_ADDD = zemMakeTag("ADDD");

wxDateTime RealNow()
{
    return wxDateTime::Now();
}
// Atomic, so the clock can be replaced while another thread builds a script. It never holds null,
// because SetClock turns null into RealNow, and so the caller invokes it unchecked.
std::atomic<zemCalcBlock::Clock> s_clock{&RealNow};

zemSetupBlock* CreateCalc(zemSetupData* owner)
{
    return new zemCalcBlock(owner);
}

// The constructor of the static object registers the factory during static initialisation, so no
// explicit call is needed to make the CALC type known.
struct Registrar
{
    Registrar() { zemRegisterSetupBlock(TAG_CALC, &CreateCalc); }
} s_registrar;

const char* const DEFAULT_LINES[] = {
    "function run()",
    "",
    "\tstation.initialise()",
    "",
    "\tfor stream_num=1, zem.MAX_STREAMS do",
    "\t\tstream.initialise(stream_num-1)",
    "\t\tstream.check_maintenance() -- Check individual stream for entry/exit to maintenance mode",
    "\tend",
    "\tstation.check_maintenance_state() -- Check all streams for exit to maintenance mode + update module",
    "",
    "\tfor stream_num=1, zem.MAX_STREAMS do",
    "",
    "\t\tstream.initialise(stream_num-1)",
    "",
    "\t\tif (stream_num <= zem.getidvalue(ids.id_tpv_num_streams)) then",
    "",
    "\t\t\t-- Pressure and temperature",
    "\t\t\tstream.process_pressure()",
    "\t\t\tstream.process_temperature()",
    "",
    "\t\t\t-- General gas calculations",
    "\t\t\tstream.process_density_air()",
    "\t\t\tstream.process_composition()",
    "\t\t\tstream.normalise_composition()",
    "\t\t\tstream.process_ISO6976()",
    "\t\t\tstream.process_GPA2172()",
    "\t\t\tstream.process_molar_mass()",
    "\t\t\tstream.process_rd()",
    "\t\t\tstream.process_hx()",
    "\t\t\t-- Density",
    "\t\t\tstream.process_base_density()",
    "\t\t\tstream.process_line_density()",
    "\t\t\tstream.process_AGA10()",
    "",
    "\t\t\t-- Emissions",
    "\t\t\tstream.process_CO2()",
    "\t\t\t-- Correction",
    "\t\t\tstream.process_K()",
    "\t\t\tstream.process_Fpv()",
    "\t\t\t-- Flowrates",
    "\t\t\tstream.flow_correction()",
    "\t\t\tstream.process_flowrates()",
    "\t\t\tstream.scale_flowrates()",
    "",
    "\t\t\t-- Alarms",
    "\t\t\tstream.process_alarms()",
    "\t\t\tstream.latch_alarms()",
    "\t\t\t-- Counters",
    "\t\t\tstream.process_counters()",
    "\t\t\tstation.process_counter_increments()",
    "\t\t\tstream.process_averages()",
    "\t\t\tstream.reset_refresh_flags()",
    "",
    "\t\tend",
    "",
    "\tend",
    "",
    "end",
};
// Guards against a lost comma: two neighbouring string literals would silently join into one
// script line, and the count would drop to 57. Change the number together with the text.
static_assert(sizeof(DEFAULT_LINES) / sizeof(DEFAULT_LINES[0]) == 58, "the default code has 58 lines");

// Starts with the brace that closes the FAT_CHECK table opened in GetFatCheckText, so it must
// follow that text directly. The two locals outside the function keep their values between runs. A
// sequence can only begin with item 1; after that the last matching item stays current and its
// values are written at every run. With items checked at 10:00 and 10:05, the first is written
// from 10:00 until the second matches, while a start at 10:05 writes nothing. A zero in id_tlv_fat
// resets both locals.
const char* const FAT_FUNCTION_LINES[] = {
    "}",
    "",
    "local current_fat_check = nil",
    "local running_fat_check = false",
    "",
    "local function fat_check()",
    "",
    "\tif (zem.getidvalue( ids.id_tlv_fat ) == 0) then",
    "\t\trunning_fat_check = false",
    "\t\tcurrent_fat_check = nil",
    "\t\treturn",
    "\tend",
    "",
    "\tlocal st = zem.get_system_time()",
    "",
    "\tfor index,item in pairs(FAT_CHECK) do",
    "",
    "\t\tif (((item.check_time.hour and item.sys_time.hour == st.hour) or (not item.check_time.hour)) and",
    "\t\t\t((item.check_time.minute and item.sys_time.minute == st.minute) or (not item.check_time.minute)) and",
    "\t\t\t((item.check_time.second and item.sys_time.second == st.second) or (not item.check_time.second)) and",
    // One line of the script, split for width.
    ("\t\t\t((item.check_time.millisecond and item.sys_time.millisecond == st.millisecond) or (not "
     "item.check_time.millisecond)) and"),
    "\t\t\t((item.check_time.day and item.sys_time.day == st.day) or (not item.check_time.day)) and",
    "\t\t\t((item.check_time.month and item.sys_time.month == st.month) or (not item.check_time.month)) and",
    "\t\t\t((item.check_time.year and item.sys_time.year == st.year) or (not item.check_time.year))) then",
    "",
    "\t\t\tif (not running_fat_check) then",
    "\t\t\t\tif (index ~= 1) then",
    "\t\t\t\t\treturn",
    "\t\t\t\tend",
    "\t\t\tend",
    "\t\t\tcurrent_fat_check = item",
    "",
    "\t\tend",
    "",
    "\tend",
    "",
    "\tif (current_fat_check) then",
    "",
    "\t\tfor _, id_info in pairs(current_fat_check.ids) do",
    "\t\t\tzem.putidvalue( id_info.id, id_info.index, id_info.value )",
    "\t\tend",
    "\t\trunning_fat_check = true",
    "",
    "\tend",
    "",
    "end",
    "",
};
static_assert(sizeof(FAT_FUNCTION_LINES) / sizeof(FAT_FUNCTION_LINES[0]) == 47, "the FAT function has 47 lines");

// Every line gets a newline, the last one too, so a final empty entry leaves a blank line before
// whatever is appended. The count is passed because the array arrives as a bare pointer.
wxString Lines(const char* const* lines, size_t count)
{
    wxString text;
    for (size_t i = 0; i < count; ++i)
        text << lines[i] << '\n';
    return text;
}

// %g in the C locale, whatever the process locale is (the stream's default
// notation with precision 6 is %g).
wxString FormatG(double value)
{
    std::ostringstream text;
    // With a decimal comma, 1.5 would be written as 1,5, which Lua reads inside a table as two
    // separate entries. Six significant digits are kept: 1234567 becomes 1.23457e+06.
    text.imbue(std::locale::classic());
    text << value;
    return wxString::FromAscii(text.str().c_str());
}

// Names go into the program text as they are: only plain Lua names may.
bool IsLuaName(const wxString& name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.length(); ++i)
    {
        const wxUint32 c = name[i].GetValue();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        // A digit is accepted anywhere but in first place: id_2 passes, 2_id does not. The plain
        // ASCII ranges keep the result independent of the locale and refuse accented letters.
        if (!letter && !(i > 0 && c >= '0' && c <= '9'))
            return false;
    }
    return true;
}
} // namespace

uint32_t zemCalcBlock::GetType() const
{
    return TAG_CALC;
}

void zemCalcBlock::SetClock(Clock clock)
{
    s_clock = clock ? clock : &RealNow;
}

wxString zemCalcBlock::GetDefaultUserCode()
{
    return Lines(DEFAULT_LINES, sizeof(DEFAULT_LINES) / sizeof(DEFAULT_LINES[0]));
}

void zemCalcBlock::SetDefaults()
{
    SetUserCode(GetDefaultUserCode());
}

// Sets the unchanged user code once more so that the generated parts around it are made afresh,
// for instance after the FAT items have changed.
void zemCalcBlock::RebuildScript()
{
    SetUserCode(GetUserCode());
}

// Only the first block of the FAT data type counts. If that one has no items the result is null,
// even if a later one has some, so a caller that gets a block can rely on at least one item.
zemAdditionalDataBlock* zemCalcBlock::FindFatBlock()
{
    zemSetupData* setup = GetSetupData();
    zemAdditionalDataBlock* fat = nullptr;
    if (setup)
        for (zemSetupBlock* block : setup->FindBlocks({TAG_ADDD}))
        {
            auto* data = dynamic_cast<zemAdditionalDataBlock*>(block);
            if (data && data->GetDataType() == zemAdditionalDataBlock::TYPE_FAT)
            {
                fat = data;
                break;
            }
        }
    return fat && !fat->GetFatItems().empty() ? fat : nullptr;
}

wxString zemCalcBlock::GetFatCheckText()
{
    // Cleared before the early return, so that no names from an earlier build remain when there is
    // no FAT block.
    m_rejected.clear();
    zemAdditionalDataBlock* fat = FindFatBlock();
    if (!fat)
        return wxString();
    zemFCIdManager* ids = zemGetBlockIdManager(*this);

    // Items carry only the year within the century, so the century comes from the clock: in 2031
    // it is 20, and a stored 31 gives 20 * 100 + 31 = 2031.
    const int century = s_clock.load()().GetYear() / 100;
    wxString text = "\nFAT_CHECK = {\n";
    for (const auto& item : fat->GetFatItems())
    {
        const auto& td = item->timeDate;
        text << "\t{\n";
        text << wxString::Format("\t\tsys_time={ hour=%d, minute=%d, second=%d, millisecond=%d, day=%d, month=%d, "
                                 "year=%d},\n",
                                 int(td[2]), int(td[1]), int(td[0]), int(td[7]) * 10, int(td[4]), int(td[5]),
                                 century * 100 + int(td[6]));
        text << (item->resume ? "\t\tis_end = true,\n" : "\t\tis_end = false,\n");
        text << "\t\tcheck_time = {\n";
        // Only set flags are written. A field left out is nil in Lua, which fat_check takes as
        // matching any time.
        const std::pair<bool, const char*> checks[] = {
            {item->checkHour, "hour"},     {item->checkMinute, "minute"},
            {item->checkSecond, "second"}, {item->checkMillisecond, "millisecond"},
            {item->checkDay, "day"},       {item->checkMonth, "month"},
            {item->checkYear, "year"}};
        for (const auto& check : checks)
            if (check.first)
                text << "\t\t\t" << check.second << " = true,\n";
        text << "\t\t},\n";
        text << "\t\tids = {\n";
        for (const auto& pair : item->values)
        {
            zemIdType* id = ids ? pair->id.GetId(*ids) : nullptr;
            if (zemIdType::IsEmptyId(id))
                continue;
            // Drops an index in brackets, since the element is written separately as index:
            // id_x[3] becomes id_x. A name without a bracket stays whole.
            const wxString name = id->GetUniqueName().BeforeFirst('[');
            if (!IsLuaName(name))
            {
                m_rejected.push_back(name);
                continue;
            }
            text << "\t\t\t{"
                 << " id = ids." << name << "," << wxString::Format(" index = %d,", int(id->GetElementIndex()))
                 << " value = " << FormatG(pair->value.GetDouble()) << " },\n";
        }
        text << "\t\t},\n";
        text << "\t},\n";
    }
    // These lines close the FAT_CHECK table before they define the function that walks it.
    text << Lines(FAT_FUNCTION_LINES, sizeof(FAT_FUNCTION_LINES) / sizeof(FAT_FUNCTION_LINES[0]));
    // The script is assembled again at every edit, read and write: a set of
    // names is told once, not at each of those.
    if (!m_rejected.empty() && m_rejected != m_told)
        zemMessageBox(wxString::Format(zemTranslate("FAT check ids left out of the calculation code (no Lua name): %s"),
                                       zemQuoteTail(wxJoin(m_rejected, ' ', 0), 64)),
                      wxMessageBoxCaptionStr, wxOK | wxICON_WARNING);
    // Stored even when nothing was rejected, so a name that was put right and later fails again is
    // reported again.
    m_told = m_rejected;
    return text;
}

// The base class is given the FAT text together with the user code, so what it derives from the
// text takes in the ids used by both. The FAT text itself then goes after the base prefix and
// ahead of the user code.
wxString zemCalcBlock::GetScriptPrefix(const wxString& userCode)
{
    const wxString fat = GetFatCheckText();
    return zemLuaBase::GetScriptPrefix(fat + userCode) + fat;
}

// The wrapper has to follow the user code, because run must already be defined when it is saved as
// original_run. It reaches fat_check, a local of the prefix, because both stand in the same chunk.
wxString zemCalcBlock::GetScriptSuffix(const wxString& userCode)
{
    wxString wrapper;
    if (FindFatBlock())
        wrapper = "\noriginal_run = run\nfunction run()\n\tfat_check()\n\toriginal_run()\nend\n\n";
    return wrapper + zemLuaBase::GetScriptSuffix(userCode);
}

void zemCalcBlock::DoWriteFile(zemFileOut& file)
{
    const wxString code = GetUserCode();
    // The default code is set for a moment and read back, so that both sides of the comparison
    // have passed through the same setter and getter. The user's code must be restored before
    // GetScript, or the default script would be written.
    SetDefaults();
    const bool changed = code != GetUserCode();
    SetUserCode(code);
    file.WriteKey("CODE");
    file.WriteString(GetScript());
    file.WriteKey("HASCHANGED");
    file.WriteBool(changed);
}

void zemCalcBlock::DoReadFile(zemFileIn& file)
{
    // The position of each key is its case number in the switch below, so the order of the two
    // must change together.
    static const char* const keys[] = {"_BLOCK_DATA_END", "CODE", "HASCHANGED", zemKeptBlock::PAYLOAD_KEY, nullptr};
    bool changed = false;
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            // Decided only at the end marker, so CODE and HASCHANGED may come in either order. A
            // section without HASCHANGED also ends up with the default code, whatever script was
            // read.
            if (!changed)
                SetDefaults();
            return;
        case 1: {
            wxString script;
            if (!file.ReadString(script))
                return;
            SetScript(script);
            break;
        }
        case 2:
            if (!file.ReadBool(changed))
                return;
            break;
        case 3: {
            // A section the byte keeper wrote: the unit's image of the script.
            uint32_t count = 0;
            // The count is checked against the bytes left in the file before the buffer is
            // allocated, so a damaged count cannot ask for a huge block.
            if (!file.ReadUInt32(count) || count > zemRemainingFileBytes(file))
                return;
            std::vector<unsigned char> payload(count);
            if (count && !file.ReadBuffer(payload.data(), count))
                return;
            if (count >= 4)
            {
                const uint32_t length =
                    uint32_t(payload[0]) << 24 | uint32_t(payload[1]) << 16 | uint32_t(payload[2]) << 8 | payload[3];
                // The text length is a big-endian number in the first four bytes, limited to what
                // follows them: a payload of 104 bytes claiming 300 yields 100. The test for at
                // least 4 bytes keeps count - 4 from wrapping round.
                const size_t take = std::min<size_t>(length, count - 4);
                SetScript(zemFromCp1252(reinterpret_cast<const char*>(payload.data()) + 4, take));
                // Without this the end marker would replace the script just taken from the payload
                // with the default code.
                changed = true;
            }
            break;
        }
        case -2:
            return;
        default:
            break;
        }
    }
}

zemAuditRecordList zemCalcBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    // When the factory returns no record the list stays empty, so callers never find a null entry
    // in it.
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("Calculation code changed.")))
        records.push_back(record);
    return records;
}

wxString zemCalcBlock::GetName()
{
    return zemTranslate("Calculation");
}
