/*
 * Keeps a Modbus master description consistent while it is edited, measured, written, read,
 * compared and copied. Parameters live in a vector in order of arrival, with a map from name to
 * position beside it, and both change together in SetEntry. UpdateScript joins the current type's
 * generated code with the parameters and is called ahead of measuring and writing, so the size and
 * the bytes agree. Both readers collect into locals, ask HasRoomFor, and then store. Types are
 * made in the constructor from makers that must be registered by then.
 */
#include "setup/zemModbusMasterBase.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTextCodec.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUserRights.h"
#include "common/zemCommon.h"
#include "setup/zemDataBlock.h"
#include "setup/zemFieldRecords.h"
#include "setup/zemLuaText.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"
#include "setup/zemWideStringCheck.h"

namespace
{
// A counted text takes four bytes for its length and two for each unit: 6 units give 4 + 12 = 16
// bytes.
uint32_t WideSize(const wxString& text)
{
    return 4 + 2 * zemWideStringUnits(text);
}

struct TypeMaker
{
    zemMasterTypeMaker make;
    unsigned rightsNeeded;
};

std::map<int, TypeMaker>& TypeMakers()
{
    // Made at the first call, so a maker registered during static initialisation finds the map
    // ready whatever the order of the object files. The map is sorted, so types are offered by
    // position.
    static std::map<int, TypeMaker> makers;
    return makers;
}

// The image's parameter entries after their u16 count: a count that the
// bytes left cannot hold, or an entry they cut short, refuses the image.
struct ParameterRecords : zemFieldRecordForm
{
    // The smallest entry has 9 bytes: two empty texts of 4 bytes each and the kind byte. WideSize
    // and GetImageSize count with the same layout.
    ParameterRecords() : zemFieldRecordForm(2, 4 + 1 + 4) { refuseOverflow = true; }
    template <class Io, class P> void operator()(Io& io, P& p) const
    {
        io.Field(nullptr, p.name, zemFieldFittingText(), zemField::IMAGE);
        io.U8(nullptr, p.kind, zemField::IMAGE);
        io.Field(nullptr, p.value, zemFieldFittingText(), zemField::IMAGE);
    }
};

// The bytes of the part that follow a cursor, read apart from what follows them.
struct PartWindow : zemDataBlock
{
    PartWindow(uint8_t* data, uint32_t size)
    {
        m_pData = data;
        m_nSize = size;
    }
};

using ParameterList = zemFieldRecords<std::vector<zemModbusMasterBase::Parameter>, ParameterRecords>;

const wxString ULTRASONIC_SINGLE_KEY = "ULTRASONIC_SINGLE";
const wxString CUSTOM_KEY = "CUSTOM";
} // namespace

void zemRegisterMasterTypeMaker(int position, zemMasterTypeMaker maker, unsigned rightsNeeded)
{
    // A second registration at the same position replaces the first.
    TypeMakers()[position] = {maker, rightsNeeded};
}

zemModbusMasterBase::zemModbusMasterBase()
{
    // Read once: a change of user counts for descriptions made afterwards.
    zemMainCallback* host = zemGetMainCallback();
    // Without a host there are no rights, which leaves the types that need none.
    const unsigned rights = host ? host->GetUserRights() : 0;
    for (const auto& entry : TypeMakers())
    {
        // The needed bits must all be present, not just one of them: with 6 needed and 4 granted,
        // the masked value 4 differs from 6 and the type is left out.
        if ((rights & entry.second.rightsNeeded) != entry.second.rightsNeeded || !entry.second.make)
            continue;
        std::unique_ptr<zemModbusMasterType> type(entry.second.make(this));
        if (!type)
            continue;
        // The plain pointer is taken before the move and stays good, since moving the unique_ptr
        // does not move the type itself. It remains null when no custom type is offered.
        if (type->GetKey() == CUSTOM_KEY)
            m_custom = type.get();
        m_types.push_back(std::move(type));
    }
    // Two separate objects, because the pointer in m_current is what tells a description never
    // given a type from one holding a foreign key.
    m_unconfigured.reset(new zemUnknownMaster(this));
    m_holder.reset(new zemUnknownMaster(this));
    m_current = m_unconfigured.get();
}

zemModbusMasterBase::~zemModbusMasterBase() = default;

wxString zemModbusMasterBase::GetScriptSuffix(const wxString&)
{
    // _lua_entry calls run without a test, so a script has to define it, while init and cleanup
    // are optional. The two hooks become empty functions just where they are not set already.
    return "if (not zem.modbus_timeout) then zem.modbus_timeout = function() end end\n"
           "if (not zem.modbus_retries) then zem.modbus_retries = function() end end\n"
           "function _lua_init()\n"
           "\tif (init) then init() end\n"
           "end\n\n"
           "function _lua_entry()\n"
           "\trun()\n"
           "\tcollectgarbage(\"collect\")\n"
           "end\n\n"
           "function _lua_cleanup()\n"
           "\tif (cleanup) then cleanup() end\n"
           "\tcollectgarbage(\"collect\")\n"
           "end\n\n";
}

bool zemModbusMasterBase::HasRoomFor(const std::vector<Parameter>& read) const
{
    // Names already held are not counted, as SetEntry overwrites them in place. With 65534 held,
    // one known and one new name make 65535, which still fits.
    size_t added = 0;
    for (const Parameter& p : read)
        added += m_index.count(p.name) ? 0 : 1;
    return m_parameters.size() + added <= MAX_PARAMETERS;
}

const zemModbusMasterBase::Parameter* zemModbusMasterBase::Find(const wxString& name) const
{
    // The result points into m_parameters, so it must not be kept across a call that adds or
    // clears entries.
    const auto found = m_index.find(name);
    return found == m_index.end() ? nullptr : &m_parameters[found->second];
}

bool zemModbusMasterBase::HasParameter(const wxString& name) const
{
    return Find(name) != nullptr;
}

wxString zemModbusMasterBase::GetParameter(const wxString& name, const wxString& defaultValue) const
{
    const Parameter* p = Find(name);
    return p ? p->value : defaultValue;
}

double zemModbusMasterBase::GetParameterDouble(const wxString& name, double defaultValue) const
{
    // The Lua check comes first, so the number shown here is one the script would get too.
    // ToCDouble then reads a decimal point whatever the user's locale.
    const wxString text = GetParameter(name, wxString());
    double value = 0;
    return HasParameter(name) && zemIsLuaNumberText(text) && text.ToCDouble(&value) ? value : defaultValue;
}

long zemModbusMasterBase::GetParameterLong(const wxString& name, long defaultValue) const
{
    // Base 10 reads "010" as ten, not as octal, and the conversion must use the whole text, so
    // "12.5" gives the default.
    long value = 0;
    return HasParameter(name) && GetParameter(name, wxString()).ToLong(&value, 10) ? value : defaultValue;
}

unsigned long zemModbusMasterBase::GetParameterULong(const wxString& name, unsigned long defaultValue) const
{
    const wxString text = GetParameter(name, wxString());
    unsigned long value = 0;
    // wx reads "-1" as a huge unsigned number; a sign is no unsigned number.
    return HasParameter(name) && !text.StartsWith("-") && text.ToULong(&value, 10) ? value : defaultValue;
}

bool zemModbusMasterBase::SetEntry(const wxString& name, uint8_t kind, const wxString& value)
{
    // A known name keeps its position and changes even when the list is full; the limit concerns
    // new names.
    const auto found = m_index.find(name);
    if (found != m_index.end())
    {
        m_parameters[found->second].kind = kind;
        m_parameters[found->second].value = value;
        return true;
    }
    if (m_parameters.size() >= MAX_PARAMETERS)
        return false;
    // The index goes first, while the size is still the position that the new entry is about to
    // take.
    m_index.emplace(name, m_parameters.size());
    m_parameters.push_back({name, kind, value});
    return true;
}

void zemModbusMasterBase::SetParameter(const wxString& name, const wxString& text)
{
    // Kind 0 makes ApplyParameters escape the value as text, even when it looks like a number.
    SetEntry(name, 0, text);
}

void zemModbusMasterBase::RestoreParameters(const std::vector<Parameter>& entries)
{
    // Merged by name: entries already held and not listed here stay, and a new name beyond the
    // limit is dropped.
    for (const Parameter& p : entries)
        SetEntry(p.name, p.kind, p.value);
}

void zemModbusMasterBase::SetParameterInt(const wxString& name, int value)
{
    // Kind 1 puts the digits into the script bare, without quotes.
    SetEntry(name, 1, wxString::Format("%d", value));
}

void zemModbusMasterBase::SetParameterUInt(const wxString& name, unsigned value)
{
    SetEntry(name, 1, wxString::Format("%u", value));
}

void zemModbusMasterBase::SetMasterType(const wxString& key)
{
    // The unconfigured type is not in this list, so no key leads back to it: after the first call
    // HasType stays true.
    for (const auto& type : m_types)
        if (type->GetKey() == key)
        {
            m_current = type.get();
            return;
        }
    m_holder->SetKey(key);
    m_current = m_holder.get();
}

std::vector<zemModbusMasterType*> zemModbusMasterBase::GetUltrasonicAndCustomTypes() const
{
    std::vector<zemModbusMasterType*> list;
    // m_custom is null when no custom type is offered; no listed type is null, so that test then
    // matches nothing.
    for (const auto& type : m_types)
        if (type.get() == m_custom || type->GetKey() == ULTRASONIC_SINGLE_KEY)
            list.push_back(type.get());
    return list;
}

std::vector<zemModbusMasterType*> zemModbusMasterBase::GetTypesWithoutUltrasonic() const
{
    std::vector<zemModbusMasterType*> list;
    for (const auto& type : m_types)
        if (type->GetKey() != ULTRASONIC_SINGLE_KEY)
            list.push_back(type.get());
    return list;
}

wxString zemModbusMasterBase::GetTypeName() const
{
    return m_current->GetName();
}

bool zemModbusMasterBase::IsUnknownType() const
{
    return m_current == m_holder.get() || m_current == m_unconfigured.get();
}

zemValidatedPage* zemModbusMasterBase::CreateConfigWindow(wxWindow* parent)
{
    return m_current->CreateWindow(parent);
}

void zemModbusMasterBase::PrintSettings(zemReport& report, int)
{
    m_current->PrintSettings(report);
}

wxString zemModbusMasterBase::ApplyParameters(const wxString& code) const
{
    wxString result = code;
    wxString header;
    // Collected from the code as given, before any value goes in, so that a parameter's text
    // cannot add a function name.
    const std::set<wxString> functions = zemLuaFunctionNames(code);
    for (const Parameter& p : m_parameters)
    {
        // Texts go in as the body of a string literal, numbers only as
        // numbers: a value read from a file or a unit is data, never code.
        const bool number = zemIsLuaNumberText(p.value);
        // Kind 1 with "12" gives 12, with "abc" it gives nil. A text gets its escapes but no
        // quotes here, so a placeholder for text must stand between quotes in the script.
        const wxString spliced = p.kind == 0 ? zemLuaStringBody(p.value) : number ? p.value : wxString("nil");
        // Replaced before the search below: a name that occurred just in its placeholder is gone
        // by then and gets no header line.
        result.Replace("${" + p.name + "}", spliced, true);
        // A global of that name would replace what the script calls.
        if (!zemIsLuaIdentifier(p.name) || zemIsLuaReservedName(p.name) || functions.count(p.name) ||
            result.find(p.name) == wxString::npos)
            continue;
        // A header line has no quotes around the value yet, so a text gets them here: kind 0 with
        // 12 becomes name = "12", kind 1 becomes name = 12.
        header += p.name + " = " + (p.kind == 0 ? "\"" + spliced + "\"" : spliced) + "\n";
    }
    if (!header.empty())
        header += "\n";
    // The header stands in front, so the globals are set before the script's own top-level lines
    // run.
    return header + result;
}

wxString zemModbusMasterBase::CheckScript()
{
    // Refreshed first, so that the script checked is the one a following write would send.
    UpdateScript();
    if (IsGenerated())
    {
        // Scans the same source as ApplyParameters, so a name that was kept out of the header
        // there is reported here. Parameters of a custom type or a held key are not spliced in and
        // need no check.
        const std::set<wxString> functions = zemLuaFunctionNames(m_current->GenerateScript());
        for (const Parameter& p : m_parameters)
        {
            // A name that is no identifier passes: it never becomes a global and can just fill a
            // placeholder.
            if (zemIsLuaIdentifier(p.name) && (zemIsLuaReservedName(p.name) || functions.count(p.name)))
                return wxString::Format(zemTranslate("The parameter \"%s\" has the name of a function that the "
                                                     "script uses."),
                                        p.name);
            // The script would get nil in its place: the value the user set would be lost.
            if (p.kind != 0 && !p.value.empty() && !zemIsLuaNumberText(p.value))
                return wxString::Format(zemTranslate("The parameter \"%s\" is not a number: \"%s\"."), p.name, p.value);
        }
    }
    return zemLuaLoadMessage(m_script);
}

wxString zemModbusMasterBase::GenerateCode()
{
    return ApplyParameters(m_current->GenerateScript());
}

bool zemModbusMasterBase::IsGenerated() const
{
    // The unconfigured type counts as generated. A null m_custom changes nothing, because
    // m_current is never null.
    return m_current != m_holder.get() && m_current != m_custom;
}

void zemModbusMasterBase::UpdateScript()
{
    if (!IsGenerated())
        return;
    zemSetupData* setup = GetSetupData();
    // The stream count belongs to the inputs of the refresh: a change of it forces a new build
    // even with equal parameters. It is 0 without a setup or for a unit that has no streams.
    const auto* streams = setup ? dynamic_cast<const zemSetupStreams*>(setup->GetUnit()) : nullptr;
    const int streamCount = streams ? streams->GetStreamCount() : 0;
    const auto same = [](const Parameter& a, const Parameter& b) {
        return a.name == b.name && a.kind == b.kind && a.value == b.value;
    };
    // The script itself is compared as well, so one replaced by reading or copying is built anew.
    // The first call always builds, as the stored type starts as null and the count as -1.
    if (m_refreshed.type == m_current && m_refreshed.streams == streamCount && m_refreshed.script == m_script &&
        std::equal(m_parameters.begin(), m_parameters.end(), m_refreshed.parameters.begin(),
                   m_refreshed.parameters.end(), same))
        return;
    SetUserCode(GenerateCode());
    // Recorded after SetUserCode, so the script kept for the next comparison is the finished one.
    m_refreshed = {m_current, m_parameters, streamCount, m_script};
}

std::string zemModbusMasterBase::ScriptBytes() const
{
    // Lengths are counted in these converted bytes, not in characters. Without a zero, find gives
    // npos, the largest size, and min keeps the full length.
    std::string bytes = zemToCp1252(m_script);
    // The unit's script ends at its first zero byte.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return bytes;
}

// The sizes lead the part and are computed over what follows, and the
// script is bytes up to a zero, not a counted text: the part's frame stays
// apart from the field list, which its parameter entries take.
int zemModbusMasterBase::GetImageSize()
{
    UpdateScript();
    // The 15 bytes are two leading sizes (8), the key's length (4), the parameter count (2) and
    // the closing zero (1). A key of 6 units, 100 script bytes and one parameter with a name of 4
    // units and a value of 1 give 15 + 12 + 100 + 9 + 8 + 2 = 146. WriteImage must produce exactly
    // this many.
    uint32_t size = 15 + 2 * zemWideStringUnits(GetTypeKey()) + uint32_t(ScriptBytes().size());
    for (const Parameter& p : m_parameters)
        size += 9 + 2 * zemWideStringUnits(p.name) + 2 * zemWideStringUnits(p.value);
    return int(size);
}

void zemModbusMasterBase::WriteImage(zemDataBlock& block)
{
    UpdateScript();
    const std::string script = ScriptBytes();
    // Covers the key, the u16 count and the entries, but neither the two sizes in front nor the
    // script. In the example of GetImageSize that is 16 + 2 + 19 = 37.
    uint32_t section = WideSize(GetTypeKey()) + 2;
    for (const Parameter& p : m_parameters)
        section += WideSize(p.name) + 1 + WideSize(p.value);
    block.WriteU32(section);
    block.WriteU32(uint32_t(script.size()));
    block.WriteWideString(GetTypeKey());
    ParameterList(ParameterRecords(), nullptr).WriteImage(block, m_parameters);
    block.Write(script.data(), uint32_t(script.size()));
    // The closing zero is not part of the script length written above.
    block.WriteU8(0);
}

bool zemModbusMasterBase::ReadImage(zemDataBlock& block, uint32_t bytesLeft)
{
    const uint32_t start = block.GetOffset();
    // The cursor may start anywhere in the block, so the distance from the start counts. The min
    // stops the subtraction at 0 instead of wrapping.
    auto left = [&]() { return bytesLeft - std::min(bytesLeft, block.GetOffset() - start); };
    if (bytesLeft < 8)
        return false;
    uint32_t section = 0, length = 0;
    block.ReadU32(section);
    block.ReadU32(length);
    wxString key;
    if (!zemWideStringFits(block, left()))
        return false;
    block.ReadWideString(key);
    if (left() < 2)
        return false;
    // Everything is read before anything is kept, so a lying count or
    // length leaves the description as it was.
    std::vector<Parameter> read;
    PartWindow window(block.GetCurrentAddress(), left());
    if (!ParameterList(ParameterRecords(), nullptr).ReadImage(window, read))
        return false;
    // The window has a cursor of its own, so the block has to be moved on by what the entries
    // used.
    block.SkipBytes(window.GetOffset());
    // A script length beyond the bytes takes what is there, up to the zero.
    const uint8_t* at = block.GetCurrentAddress();
    const uint32_t available = std::min(length, left());
    const uint32_t n = at ? uint32_t(std::find(at, at + available, uint8_t(0)) - at) : 0;
    // The last test that can fail; from here on the description changes.
    if (!HasRoomFor(read))
        return false;
    for (const Parameter& p : read)
        SetEntry(p.name, p.kind, p.value);
    SetMasterType(key);
    // Set after the type, because UpdateScript decides by it: a generated type replaces this
    // script, a custom type or a held key keeps it.
    m_script = zemFromCp1252(reinterpret_cast<const char*>(at), n);
    block.SkipBytes(n);
    UpdateScript();
    return true;
}

void zemModbusMasterBase::WriteFile(zemFileOut& file)
{
    UpdateScript();
    file.WriteKey("_MASTER");
    file.WriteKey("\n");
    zemWriteLineString(file, "CODE", m_script);
    zemWriteLineString(file, "MASTERTYPE", GetTypeKey());
    for (const Parameter& p : m_parameters)
    {
        file.WriteKey("PARAMETER");
        file.WriteString(p.name);
        file.WriteUInt8(p.kind);
        file.WriteString(p.value);
        file.WriteKey("\n");
    }
    file.WriteKey("_MASTER_END");
    file.WriteKey("\n");
}

wxString zemModbusMasterBase::TooManyParametersText()
{
    return wxString::Format(zemTranslate("More than %u parameters in a Modbus master: the master is not read."),
                            unsigned(MAX_PARAMETERS));
}

// The section is read whole before any of it is kept, and its parameters
// replace one another by name: the file form stays apart from the list.
bool zemModbusMasterBase::ReadFile(zemFileIn& file, bool* refused)
{
    // The order matters: the position of a key in this list is its case number below.
    static const char* const keys[] = {"_MASTER_END", "CODE", "MASTERTYPE", "PARAMETER", nullptr};
    if (refused)
        *refused = false;
    // The section is read whole before it is kept: one that the image could
    // not hold leaves the description as it was.
    bool hasScript = false, hasKey = false;
    wxString script, key;
    std::vector<Parameter> read;
    std::map<wxString, size_t> names;
    // Applies just what the section contained: a missing CODE or MASTERTYPE leaves the present
    // script or type alone, whatever order the keys came in.
    auto keep = [&]() {
        if (!HasRoomFor(read))
            return false;
        if (hasScript)
            m_script = script;
        if (hasKey)
            SetMasterType(key);
        for (const Parameter& p : read)
            SetEntry(p.name, p.kind, p.value);
        return true;
    };
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case -2:
            // When the data ends early, what was read so far is still kept if it fits, and the
            // caller learns of the end from the result.
            keep();
            return false;
        case 0:
            if (!keep())
            {
                if (refused)
                    *refused = true;
                // True despite the refusal: the section was consumed up to its end key, so the
                // caller can read on behind it.
                return true;
            }
            UpdateScript();
            return true;
        // The image ends each of these texts at a zero.
        case 1:
            if (zemReadImageText(file, script))
                hasScript = true;
            break;
        case 2:
            if (zemReadImageText(file, key))
                hasKey = true;
            break;
        case 3: {
            Parameter p;
            // A line that breaks off is dropped whole, since nothing of it has reached the list
            // yet.
            if (!zemReadImageText(file, p.name) || !file.ReadUInt8(p.kind) || !zemReadImageText(file, p.value))
                break;
            // Of two lines with the same name the later wins, in the place of the first. This
            // keeps the names distinct, so HasRoomFor counts each once.
            const auto found = names.find(p.name);
            if (found != names.end())
                read[found->second] = p;
            else if (read.size() <= MAX_PARAMETERS)
            {
                // One beyond the limit is enough to refuse the section.
                names.emplace(p.name, read.size());
                read.push_back(p);
            }
            break;
        }
        default:
            break;
        }
    }
}

// Parameters compare by name, whatever their order: apart from the list.
bool zemModbusMasterBase::IsEqual(zemModbusMasterBase& other)
{
    // Both sides as they would be written, or an untouched new description
    // would differ from a measured one.
    UpdateScript();
    other.UpdateScript();
    if (m_script != other.m_script || GetTypeKey() != other.GetTypeKey() ||
        m_parameters.size() != other.m_parameters.size())
        return false;
    // Names are unique on both sides and the sizes are equal, so finding each entry of this side
    // in the other proves the sets equal.
    for (const Parameter& p : m_parameters)
    {
        const Parameter* match = other.Find(p.name);
        if (!match || match->kind != p.kind || match->value != p.value)
            return false;
    }
    return true;
}

void zemModbusMasterBase::CopyFrom(const zemModbusMasterBase& other)
{
    if (&other == this)
        return;
    // Passed on by key, because the type objects belong to their own description and a copied
    // pointer would outlive its owner. If this side does not offer the type, the holder takes the
    // key, and script and parameters still come across.
    SetMasterType(other.GetTypeKey());
    m_script = other.m_script;
    m_parameters = other.m_parameters;
    m_index = other.m_index;
}
