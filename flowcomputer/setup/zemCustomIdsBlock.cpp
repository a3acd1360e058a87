/*
 * Keeps a setup's custom ids and groups as one ordered list of entries, with their alarms beside
 * it, converts them to and from the binary image and the keyed file, and enters them in the unit's
 * id dictionary. A read that reaches its end either puts the earlier lists back, when there are
 * too many ids, or rebuilds the index list and registers everything anew. An id's number follows
 * from its place in the index list. Labels and group names come from the setup's text block, so
 * without one nothing is registered.
 */
#include "setup/zemCustomIdsBlock.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_map>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTextCodec.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdChangeListener.h"
#include "ids/zemIdValue.h"
#include "ids/zemStatusBits.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemFieldRecords.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_IDS = zemMakeTag("IDS ");
constexpr uint32_t TAG_TEXT = zemMakeTag("TEXT");
// Four bytes of mask, four of text id and two of alarm type, as BitRecords lays them out.
constexpr uint32_t ALARM_BIT_SIZE = 10;

// Lists whose length travels as 16 bits carry at most that many values.
template <class T> size_t Counted16(const std::vector<T>& list)
{
    // The count written and the number of values written must both come from here. With 65,540
    // values a bare cast to 16 bits would announce 4; this gives 65,535 for both.
    return std::min<size_t>(list.size(), 0xFFFF);
}

zemSetupBlock* CreateCustomIdsBlock(zemSetupData* owner)
{
    return new zemCustomIdsBlock(owner);
}

// The comma expression exists for its side effect: the factory is registered during static
// initialization, and the constant only gives the call a place to run.
[[maybe_unused]] const bool s_registered = (zemRegisterSetupBlock(TAG_IDS, &CreateCustomIdsBlock), true);

using Units = std::array<char16_t, zemDataBlock::ID_STRING_UNITS>;

wxString UnitsToText(const Units& units)
{
    // Without a terminator find returns the end, so a name that fills the array is taken whole.
    const size_t length = size_t(std::find(units.begin(), units.end(), u'\0') - units.begin());
    return zemFromUtf16(units.data(), length);
}

void TextToUnits(const wxString& text, Units& units)
{
    MakeIdString(text, units.data());
}

// Turns a condition into field flags: 0 leaves the field in the comparison, UNCOMPARED takes it
// out.
constexpr unsigned ComparedIf(bool compared)
{
    return compared ? 0u : unsigned(zemField::UNCOMPARED);
}

// An entry's record, the same for group starts, group ends and ids. The
// comparison takes only what each form gives in the file, and the fourth
// edit word, which the readers derive from the flags.
struct EntryRecords : zemFieldRecordForm
{
    EntryRecords() : zemFieldRecordForm(4, zemCustomIdsBlock::ENTRY_SIZE) {}
    template <class Io, class R> void operator()(Io& io, R& e) const
    {
        // The kind of entry decides what is compared. The file gives a group start only its text
        // id and a group end nothing, so their other fields may be left over from an earlier entry
        // and must not make two blocks differ.
        const bool end = e.IsGroupEnd(), plain = e.IsPlain();
        auto& s = e.id.Settings();
        constexpr unsigned IMAGE = zemField::IMAGE, UNCOMPARED = zemField::IMAGE | zemField::UNCOMPARED;
        io.U32(nullptr, e.flags, IMAGE);
        // The image has one byte for the type and 16 bits for the element count, while the file
        // form writes 16 and 32 bits.
        io.Field(nullptr, s.type, zemFieldByte<uint16_t>(), IMAGE | ComparedIf(plain));
        io.Reserved(1);
        io.Field(nullptr, s.elementCount, zemFieldNarrow<uint16_t, uint32_t>(), IMAGE | ComparedIf(plain));
        io.Reserved(4, 4);
        io.Reserved(8);
        // Two group ends with different text ids still compare equal, since the file form writes
        // none for them.
        io.U32(nullptr, s.textId, IMAGE | ComparedIf(!end));
        // The display words travel in the image alone; comparing them would make a block read from
        // a file differ from the same block read from an image.
        io.Field(nullptr, s.display.displayFormat, zemFieldByte<uint32_t>(), UNCOMPARED);
        io.Reserved(3);
        io.Field(nullptr, s.display.displayWord2, zemFieldByte<uint32_t>(), UNCOMPARED);
        io.Field(nullptr, s.display.fieldWidth, zemFieldByte<uint32_t>(), UNCOMPARED);
        io.Field(nullptr, s.display.decimals, zemFieldByte<uint32_t>(), UNCOMPARED);
        io.Reserved(1);
        // The unit's own word: kept as read, so that the record goes back as it came.
        io.Field(nullptr, s.edit.word[0], zemFieldNumber<uint32_t>(), UNCOMPARED);
        io.Reserved(16);
        io.Field(nullptr, s.edit.word[3], zemFieldUnread<zemFieldByte<uint32_t>, 1>(), IMAGE | ComparedIf(plain));
        io.Reserved(1);
        io.Reserved(20);
        io.Field(nullptr, e.uniqueName, zemFieldIdUnits(), IMAGE | ComparedIf(plain));
    }
};

// The id number of the alarm's id: the dictionary's for its name when
// written, kept as read until the read names the alarm after it.
struct AlarmIdNumber : zemFieldKind<AlarmIdNumber, zemCustomAlarm>
{
    explicit AlarmIdNumber(zemFCIdManager* ids) : ids(ids) {}
    bool ReadImage(zemDataBlock& image, zemCustomAlarm& alarm) const
    {
        // Only the number is stored, so reading needs no dictionary and DoRead can pass a null
        // manager.
        image.ReadU16(alarm.idNumber);
        return true;
    }
    void WriteImage(zemDataBlock& image, const zemCustomAlarm& alarm) const
    {
        // The name decides, not the stored idNumber, because registering anew can give a custom id
        // another number. Without a manager, or for a name the dictionary does not hold, 0 is
        // written.
        const zemIdType* id = ids ? ids->FindByName(alarm.GetUniqueName(), true) : nullptr;
        image.WriteU16(id ? id->GetIdNumber() : 0);
    }

    // Not owned, and null while reading or comparing.
    zemFCIdManager* ids;
};

struct BitRecords : zemFieldRecordForm
{
    BitRecords() : zemFieldRecordForm(2, ALARM_BIT_SIZE) {}
    template <class Io, class R> void operator()(Io& io, R& bit) const
    {
        io.U32(nullptr, bit.mask, zemField::IMAGE);
        io.U32(nullptr, bit.textId, zemField::IMAGE);
        io.Field(nullptr, bit.alarmType, zemFieldNarrow<uint16_t, uint32_t>(), zemField::IMAGE);
    }
};

// The name stands in the file alone; the image has the id number.
struct AlarmRecords : zemFieldRecordForm
{
    // The second 4 is the size of an alarm without bits: two bytes of id number and two of bit
    // count.
    explicit AlarmRecords(zemFCIdManager* ids) : zemFieldRecordForm(4, 4), ids(ids) {}
    template <class Io, class R> void operator()(Io& io, R& alarm) const
    {
        io.Field(nullptr, alarm, AlarmIdNumber(ids), zemField::IMAGE | zemField::UNCOMPARED);
        io.Field(nullptr, alarm.uniqueName, zemFieldIdUnits(), zemField::FILE);
        io.Records(nullptr, alarm.bits, BitRecords(), zemField::IMAGE);
    }

    zemFCIdManager* ids;
};

struct IndexValues : zemFieldRecordForm
{
    IndexValues() : zemFieldRecordForm(2, 2) {}
    template <class Io, class R> void operator()(Io& io, R& position) const
    {
        io.U16(nullptr, position, zemField::IMAGE);
    }
};

using ListedBlock = zemFieldsWith<zemCustomIdsBlock, zemFCIdManager*>;
using WrittenBlock = zemFieldsWith<const zemCustomIdsBlock, zemFCIdManager*>;

} // namespace

// The file form stays apart from this list: its entries take the working
// values the entries before them left, in forms that differ by entry.
template <class Io, class B> void zemCustomIdsBlock::Fields(Io& io, B& b, zemFCIdManager* ids)
{
    // The order of these three calls is the layout of the image, for reading and writing alike, so
    // it cannot change without changing the format.
    io.Records(nullptr, b.m_entries, EntryRecords(), zemField::IMAGE);
    io.Records(nullptr, b.m_alarms, AlarmRecords(ids), zemField::IMAGE);
    io.Records(nullptr, b.m_indexList, IndexValues(), zemField::IMAGE);
}

uint32_t zemCustomIdsBlock::DisplayFormatOf(uint16_t type)
{
    switch (type)
    {
    case ZEM_TYPE_DOUBLE:
        return 7;
    case ZEM_TYPE_FLOAT:
        return 6;
    case ZEM_TYPE_USHORT:
        return 1;
    case ZEM_TYPE_ULONG:
        return 2;
    case ZEM_TYPE_SHORT:
        return 4;
    case ZEM_TYPE_LONG:
        return 5;
    // A type not listed is shown in the same format as a double.
    default:
        return 7;
    }
}

wxString zemCustomIdEntry::GetUniqueName() const
{
    return UnitsToText(uniqueName);
}

void zemCustomIdEntry::SetUniqueName(const wxString& name)
{
    TextToUnits(name, uniqueName);
}

wxString zemCustomAlarm::GetUniqueName() const
{
    return UnitsToText(uniqueName);
}

void zemCustomAlarm::SetUniqueName(const wxString& name)
{
    TextToUnits(name, uniqueName);
}

uint32_t zemCustomIdsBlock::GetType() const
{
    return TAG_IDS;
}

wxString zemCustomIdsBlock::GetName()
{
    return zemTranslate("Custom IDs");
}

zemAuditRecordList zemCustomIdsBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("Custom IDs changed.")))
        records.push_back(record);
    return records;
}

// Null when the block belongs to no setup or the setup to no unit. Callers have to allow for that:
// the block can still be read and written then, but nothing is registered.
zemFCIdManager* zemCustomIdsBlock::GetIdManager() const
{
    zemSetupData* setup = GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

void zemCustomIdsBlock::DoWrite()
{
    zemWriteImageFields(*this, WrittenBlock{*this, GetIdManager()});
}

bool zemCustomIdsBlock::HoldsTooManyIds()
{
    // Group starts and ends take no id number and do not count towards the limit.
    const size_t ids = size_t(
        std::count_if(m_entries.begin(), m_entries.end(), [](const zemCustomIdEntry& e) { return e.IsPlain(); }));
    if (ids <= MAX_CUSTOM_IDS)
        return false;
    // It is all or nothing: the message says that none is read, and both readers keep to it by
    // putting their earlier lists back when this returns true.
    ReportError(zemTranslate("Too many custom IDs!"),
                wxString::Format("The block holds %zu custom ids; at most %u can be numbered (%u to %u), so none "
                                 "of them is read.",
                                 ids, unsigned(MAX_CUSTOM_IDS), unsigned(FIRST_CUSTOM_ID),
                                 unsigned(zemIdKey::NUMBER_LIMIT - 1)));
    return true;
}

void zemCustomIdsBlock::DoRead()
{
    // New entries go behind those already held, so the old size marks where this read begins.
    // Alarms and index list are replaced instead, and their old contents are set aside in case the
    // read is refused.
    const size_t entriesBefore = m_entries.size();
    std::vector<zemCustomAlarm> alarmsBefore;
    std::vector<uint16_t> indexBefore;
    alarmsBefore.swap(m_alarms);
    indexBefore.swap(m_indexList);
    ListedBlock listed{*this, nullptr};
    zemReadImageFields(*this, listed);
    // What an entry derives from its count and flags.
    for (size_t i = entriesBefore; i < m_entries.size(); ++i)
    {
        zemCustomIdEntry& entry = m_entries[i];
        // The record form fills the settings directly. Passing the count through its setter again,
        // though the value is the same, brings what depends on it up to date.
        entry.id.SetElementCount(entry.id.GetElementCount());
        entry.id.SetFlagBit0((entry.flags & zemCustomIdEntry::BATTERY_BACKED) != 0);
        entry.id.SetFlagBit3((entry.flags & zemCustomIdEntry::ALARM) != 0);
    }
    if (HoldsTooManyIds())
    {
        // Cutting the list back to its old size removes just the entries of this read; the two
        // swaps restore the rest.
        m_entries.resize(entriesBefore);
        m_alarms.swap(alarmsBefore);
        m_indexList.swap(indexBefore);
        return;
    }
    // The index list that came with the image is dropped here in favour of one worked out from the
    // entries, which now include those from before this read.
    RebuildIndexList();

    // Registration has to come before the alarms are named: an alarm's number may belong to a
    // custom id that enters the dictionary only with this call.
    RegisterAnew();
    if (zemFCIdManager* manager = GetIdManager())
        for (zemCustomAlarm& alarm : m_alarms)
            alarm.SetUniqueName(manager->FindById(alarm.idNumber, 0)->GetUniqueName());
}

void zemCustomIdsBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt32(file, "NUM_CUSTOM_IDS", uint32_t(m_entries.size()));
    for (const zemCustomIdEntry& entry : m_entries)
    {
        // The flags go ahead of every entry, because the reader attaches the last flags it saw to
        // the entry that follows.
        zemWriteLineUInt32(file, "CUSTOM_ID_FLAG", entry.flags);
        if (entry.IsGroupStart())
        {
            zemWriteLineUInt32(file, "CUSTOM_ID_GRP", entry.id.GetTextId());
        }
        else if (entry.IsGroupEnd())
        {
            file.WriteKey("CUSTOM_ID_GRP_END");
            file.WriteKey("\n");
        }
        else
        {
            // The reader skips the four keys below without looking at them, so their order here
            // and in DoReadFile must stay the same.
            file.WriteKey("CUSTOM_ID");
            file.WriteKey("UNIQUE_NAME");
            file.WriteString(entry.GetUniqueName());
            file.WriteKey("TYPE");
            file.WriteUInt16(entry.id.GetType());
            file.WriteKey("DISPNAME_TXTREF");
            file.WriteUInt32(entry.id.GetTextId());
            file.WriteKey("ARR_SIZE");
            file.WriteUInt32(entry.id.GetElementCount());
        }
    }
    file.WriteKey("NUM_CUSTOM_ALARMS");
    file.WriteUInt32(uint32_t(m_alarms.size()));
    for (const zemCustomAlarm& alarm : m_alarms)
    {
        file.WriteKey("CUSTOM_ALARM");
        file.WriteKey("ALID_UNIQUE_NAME");
        file.WriteString(alarm.GetUniqueName());
        file.WriteKey("ALID_NUMBITS");
        // The loop runs to the limited count, not to the size of the list, so that the bits
        // written match the number announced.
        const size_t bits = Counted16(alarm.bits);
        file.WriteUInt16(uint16_t(bits));
        for (size_t b = 0; b < bits; ++b)
        {
            const zemCustomAlarmBit& bit = alarm.bits[b];
            file.WriteKey("ALID_BIT");
            file.WriteKey("ALID_MASK");
            file.WriteUInt32(bit.mask);
            file.WriteKey("ALID_BITNAME");
            file.WriteUInt32(bit.textId);
            file.WriteKey("ALID_BITTYPE");
            file.WriteUInt16(uint16_t(bit.alarmType));
            file.WriteKey("ALID_BIT_END");
        }
        file.WriteKey("CUSTOM_ALARM_END");
    }
    file.WriteKey("CID_NUM_INDEXES");
    const size_t listed = Counted16(m_indexList);
    file.WriteUInt16(uint16_t(listed));
    for (size_t i = 0; i < listed; ++i)
        file.WriteUInt16(m_indexList[i]);
}

void zemCustomIdsBlock::DoReadFile(zemFileIn& file)
{
    // The position of a key in this table is its case label in the switch below: "CUSTOM_ID_FLAG"
    // is 2, "ALID_MASK" is 11. A key inserted in the middle shifts all labels after it. The null
    // pointer ends the table.
    static const char* const keys[] = {
        "_BLOCK_DATA_END",   "NUM_CUSTOM_IDS", "CUSTOM_ID_FLAG",   "CUSTOM_ID_GRP",    "CUSTOM_ID_GRP_END", "CUSTOM_ID",
        "NUM_CUSTOM_ALARMS", "CUSTOM_ALARM",   "ALID_UNIQUE_NAME", "ALID_NUMBITS",     "ALID_BIT",          "ALID_MASK",
        "ALID_BITNAME",      "ALID_BITTYPE",   "ALID_BIT_END",     "CUSTOM_ALARM_END", "CID_NUM_INDEXES",   nullptr};
    std::vector<zemCustomIdEntry> entriesBefore;
    std::vector<zemCustomAlarm> alarmsBefore;
    // Copied rather than swapped out, so the current list stays in place until the file's own list
    // replaces it.
    const std::vector<uint16_t> indexBefore = m_indexList;
    entriesBefore.swap(m_entries);
    alarmsBefore.swap(m_alarms);
    // The working values live for the whole section: what a group does not
    // give keeps what the one before left.
    zemCustomIdRecord working;
    uint32_t flags = 0;
    zemCustomAlarm alarm;
    zemCustomAlarmBit bit;
    // Stores a copy of the working values under the current flags. Groups get an empty name but
    // also carry the type and element count of the id before them, which is why the comparison
    // leaves those out for groups.
    const auto append = [&](const wxString& name) {
        zemCustomIdEntry entry;
        entry.flags = flags;
        entry.SetUniqueName(name);
        entry.id = working;
        m_entries.push_back(entry);
    };
    for (;;)
    {
        const int choice = zemReadKeyChoice(file, keys);
        switch (choice)
        {
        case 0:
            // The check waits for the end of the block, when all entries are known; the lists from
            // before the read then return unchanged.
            if (HoldsTooManyIds())
            {
                m_entries.swap(entriesBefore);
                m_alarms.swap(alarmsBefore);
                m_indexList = indexBefore;
                return;
            }
            // The text ids must be shifted before registration, which uses them to look up labels
            // and group names. The index list must also be ready by then, since the id numbers
            // come from it.
            RebaseTextIds();
            RebuildIndexList();
            RegisterAnew();
            return;
        case 1:
        case 6: {
            // The announced numbers of entries and alarms are read only to get past them; the
            // lists grow as the entries themselves turn up.
            uint32_t ignored = 0;
            file.ReadUInt32(ignored);
            break;
        }
        case 2:
            file.ReadUInt32(flags);
            break;
        case 3: {
            // Preset with the working value and stored only after a successful read, so a missing
            // number leaves the text id of the entry before.
            uint32_t textId = working.GetTextId();
            if (file.ReadUInt32(textId))
                working.SetTextId(textId);
            append(wxString());
            break;
        }
        case 4:
            append(wxString());
            break;
        case 5: {
            wxString name;
            uint16_t type = working.GetType();
            uint32_t textId = working.GetTextId(), elements = working.GetElementCount();
            // Steps over UNIQUE_NAME; the three later ReadKey calls do the same for TYPE,
            // DISPNAME_TXTREF and ARR_SIZE.
            file.ReadKey();
            file.ReadString(name);
            file.ReadKey();
            if (file.ReadUInt16(type))
                working.SetType(type);
            file.ReadKey();
            if (file.ReadUInt32(textId))
                working.SetTextId(textId);
            file.ReadKey();
            if (file.ReadUInt32(elements))
                working.SetElementCount(elements);
            // Both bits are set or cleared for each id, because the working record still has those
            // of the id before.
            working.SetFlagBit0((flags & zemCustomIdEntry::BATTERY_BACKED) != 0);
            working.SetFlagBit3((flags & zemCustomIdEntry::ALARM) != 0);
            append(name);
            break;
        }
        case 8: {
            wxString name;
            file.ReadString(name);
            alarm.SetUniqueName(name);
            // The same alarm object serves the whole section, so the bits of the previous alarm
            // have to go before new ones are added.
            alarm.bits.clear();
            break;
        }
        case 9: {
            uint16_t ignored = 0;
            file.ReadUInt16(ignored);
            break;
        }
        case 11:
            file.ReadUInt32(bit.mask);
            break;
        case 12:
            file.ReadUInt32(bit.textId);
            break;
        case 13: {
            uint16_t type = uint16_t(bit.alarmType);
            if (file.ReadUInt16(type))
                bit.alarmType = type;
            break;
        }
        case 14:
            // A bit is complete only at its end key. Mask, text id and type are not reset
            // afterwards, so a value the next bit lacks is carried over from this one.
            alarm.bits.push_back(bit);
            break;
        case 15:
            m_alarms.push_back(alarm);
            break;
        case 16: {
            // The values follow the count without keys of their own and have to be consumed here
            // for the next key to be found. The list itself is replaced by RebuildIndexList at the
            // end of the block.
            m_indexList.clear();
            uint16_t length = 0;
            file.ReadUInt16(length);
            for (uint16_t i = 0; i < length; ++i)
            {
                uint16_t value = 0;
                // This leaves only the loop; the values read so far stay and the search for keys
                // goes on.
                if (!file.ReadUInt16(value))
                    break;
                m_indexList.push_back(value);
            }
            break;
        }
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemCustomIdsBlock::DoReadFile)");
            return;
        // CUSTOM_ALARM and ALID_BIT arrive here: they merely open a part whose values have keys of
        // their own.
        default:
            break;
        }
    }
}

// Moves all text ids by one common amount so that the smallest becomes FIRST_FREE_TEXT_ID. The
// distances between them stay the same, and with them the match to consecutive texts.
void zemCustomIdsBlock::RebaseTextIds()
{
    uint32_t smallest = std::numeric_limits<uint32_t>::max();
    // Needed beside the minimum, since the starting value is itself a possible text id and cannot
    // stand for an empty block.
    bool any = false;
    for (const zemCustomIdEntry& entry : m_entries)
    {
        smallest = std::min(smallest, entry.id.GetTextId());
        any = true;
    }
    for (const zemCustomAlarm& alarm : m_alarms)
        for (const zemCustomAlarmBit& bit : alarm.bits)
        {
            smallest = std::min(smallest, bit.textId);
            any = true;
        }
    if (!any || smallest == FIRST_FREE_TEXT_ID)
        return;
    // Unsigned wraparound makes a downward shift work too. If the smallest id lies 100 above the
    // target, the shift is 2^32 - 100, and an id 103 above the target ends up 3 above it.
    const uint32_t shift = FIRST_FREE_TEXT_ID - smallest; // modulo 2^32
    for (zemCustomIdEntry& entry : m_entries)
        entry.id.SetTextId(entry.id.GetTextId() + shift);
    for (zemCustomAlarm& alarm : m_alarms)
        for (zemCustomAlarmBit& bit : alarm.bits)
            bit.textId += shift;
}

// Lists the positions of the plain entries in order. For a group start, two ids and a group end
// the result is 1, 2.
void zemCustomIdsBlock::RebuildIndexList()
{
    m_indexList.clear();
    // Only as many ids as can be numbered, at positions that fit 16 bits;
    // the registration refuses the others.
    for (size_t p = 0; p < m_entries.size() && p <= 0xFFFF && m_indexList.size() < MAX_CUSTOM_IDS; ++p)
        if (m_entries[p].IsPlain())
            m_indexList.push_back(uint16_t(p));
}

bool zemCustomIdsBlock::IsEqual(zemSetupBlock* other)
{
    auto* o = dynamic_cast<zemCustomIdsBlock*>(other);
    // No manager is needed, because the alarm's id number is left out of the comparison. A null
    // pointer or a block of another type fails the cast and counts as different.
    return o && zemSameFields(WrittenBlock{*this, nullptr}, WrittenBlock{*o, nullptr});
}

void zemCustomIdsBlock::UnregisterCustomIds()
{
    if (zemFCIdManager* manager = GetIdManager())
        manager->RemoveCustomIds();
}

void zemCustomIdsBlock::RegisterAnew()
{
    // Opened before the removal, so that taking out the old ids and entering the new ones both
    // fall within one change. A null manager gets this far as well; the two calls below check for
    // it themselves.
    zemIdChangeScope change(GetIdManager());
    UnregisterCustomIds();
    RegisterCustomIds();
}

void zemCustomIdsBlock::RegisterCustomIds()
{
    zemFCIdManager* manager = GetIdManager();
    zemSetupData* setup = GetSetupData();
    // Windows fill again once, with the new ids.
    zemIdChangeScope change(manager);
    // Recorded id lists hold the ids and alarms of before.
    if (manager)
        manager->ClearIdListCache();
    // Comes after the cache is cleared, since the old ids may be gone even when no new ones
    // follow. Without a listed id no group is opened either.
    if (m_indexList.empty() || !manager || !setup)
        return;
    // The cast yields null both for a missing block and for one of another type.
    auto* texts = dynamic_cast<zemCustomIdTextBlock*>(setup->FindBlock(TAG_TEXT));
    if (!texts)
        return;
    manager->OpenCustomIdGroup(zemTranslate("Custom IDs"));
    // One read says one size warning, however many ids or elements share it.
    struct OnceScope
    {
        zemFCIdManager& ids;
        explicit OnceScope(zemFCIdManager& m) : ids(m) { ids.SetSizeWarningsOnce(true); }
        // The destructor switches the setting back on every way out of the function.
        ~OnceScope() { ids.SetSizeWarningsOnce(false); }
    } once(*manager);

    // First listing of each entry position.
    std::unordered_map<uint32_t, uint32_t> listed;
    for (uint32_t i = 0; i < m_indexList.size(); ++i)
        listed.emplace(m_indexList[i], i);

    uint32_t number = FIRST_CUSTOM_ID;
    // Normal and battery backed ids are laid out separately, each from offset 0, so an id of one
    // kind leaves no gap in the other.
    uint32_t offsets[2] = {0, 0}; // normal, battery backed
    bool refused = false;
    uint32_t ordinal = 0;    // plain entries before this one
    uint32_t registered = 0; // dictionary entries made, elements counted one by one
    bool unknownTypeSaid = false;
    // A group end without its start never closes the custom group itself,
    // so every id stays inside it and leaves with it.
    int depth = 0;
    for (size_t p = 0; p < m_entries.size(); ++p)
    {
        zemCustomIdEntry& entry = m_entries[p];
        if (entry.IsGroupStart())
        {
            manager->AddGroup(texts->GetText(entry.id.GetTextId()));
            ++depth;
            continue;
        }
        if (entry.IsGroupEnd())
        {
            // Counts only the groups opened by entries; the custom group around them is not
            // included.
            if (depth > 0)
            {
                manager->EndGroup();
                --depth;
            }
            continue;
        }
        // The index list holds 16-bit positions, so an entry beyond 65,535 cannot be in it. For a
        // list of 1, 2, 4 the entry at position 4 gets FIRST_CUSTOM_ID + 2.
        auto it = p <= 0xFFFF ? listed.find(uint32_t(p)) : listed.end();
        if (it != listed.end())
            number = FIRST_CUSTOM_ID + it->second;
        // Numbers past the keys' limit would take built-in ids' places.
        const bool numbered = zemIdKey::KeepsApart(number) && (it != listed.end() || ordinal < MAX_CUSTOM_IDS);
        // Raised only after the test above, which needs the number of plain entries before this
        // one. An element count of 0 still takes one place in the dictionary.
        ++ordinal;
        // Each element is an entry of the dictionary of its own.
        const uint32_t objects = std::max<uint32_t>(entry.id.GetElementCount(), 1);
        const bool fits = registered + objects <= MAX_CUSTOM_ELEMENTS;
        // After the first refusal every later id is refused as well, even a small one that would
        // still fit, which is what the message says. Groups are still opened and closed.
        if (refused || !numbered || !fits)
        {
            if (!refused)
            {
                const wxString detail =
                    numbered ? wxString::Format("Custom ids take at most %u entries of the dictionary; ",
                                                unsigned(MAX_CUSTOM_ELEMENTS))
                             : wxString::Format("Only %u custom ids can be numbered; ", unsigned(MAX_CUSTOM_IDS));
                ReportError(zemTranslate("Too many custom IDs!"),
                            detail + "\"" + entry.GetUniqueName() + "\" and the ids after it are not registered.");
            }
            refused = true;
            continue;
        }
        // Only accepted ids count, so a refused one uses up neither dictionary places nor offset.
        registered += objects;
        const bool battery = (entry.flags & zemCustomIdEntry::BATTERY_BACKED) != 0;
        const wxString name = entry.GetUniqueName();
        entry.id.SetIdNumber(uint16_t(number));
        entry.id.SetUniqueName(name);
        entry.id.SetLabel(texts->GetText(entry.id.GetTextId()));
        if (battery)
            entry.id.SetFlagBit0(true);

        const uint16_t type = entry.id.GetType();
        // A type outside the table is said once per read, not once per entry.
        uint32_t size = zemIdTypeSize(type);
        if (size == 0 && !unknownTypeSaid)
        {
            size = zemFCIdManager::SizeOfType(type);
            unknownTypeSaid = true;
        }
        const zemDisplayWords* display = entry.id.GetDisplayWords();
        const zemEditWords edit = entry.id.GetEditWords();
        zemIdDefinition def{};
        def.type = type;
        def.elementCount = entry.id.GetElementCount();
        def.streamStride = 4;
        def.idNumber = number;
        def.labelTextId = entry.id.GetTextId();
        // Worked out from the type instead of taken from the entry, whose own display format
        // serves only the image. The decimals are fixed as well, while the second display word and
        // the field width do come from the entry.
        def.displayFormat = DisplayFormatOf(type);
        def.displayWord2 = display->displayWord2;
        def.fieldWidth = display->fieldWidth;
        def.decimals = 5;
        def.editWord1 = edit.word[0];
        def.editWord2 = edit.word[1];
        def.editWord3 = edit.word[2];
        def.editWord4 = edit.word[3];
        def.flagsLow = 0x10000000u;
        def.flagsHigh = 0x80000000u;
        def.displayName = u"";
        def.elementSize = size;
        // A reference, so that moving it on below changes the running offset of the chosen area.
        uint32_t& offset = offsets[battery ? 1 : 0];
        const uint32_t elements = entry.id.GetElementCount();
        if (elements > 1)
        {
            // The dictionary adds element x stride to the offset it is given,
            // so with the element size as stride element e lands at the
            // array's start + e x size, inside the room reserved for it.
            const uint32_t start = offset;
            // Replaces the 4 set above. With offset 4, size 8 and three elements, the elements lie
            // at 4, 12 and 20, and the next id starts at 28.
            def.streamStride = size;
            def.offset = start;
            // Elements "name[e]", up to 65,535 of them, registered as one
            // block.
            const std::u16string base = zemToUtf16(name);
            // The definition holds only a pointer, so the string has to live until the call below
            // has returned.
            def.uniqueName = base.c_str();
            manager->AddElementIds(def, elements);
            offset = start + elements * size;
        }
        else
        {
            const std::u16string uniqueName = zemToUtf16(name);
            def.uniqueName = uniqueName.c_str();
            def.offset = offset;
            manager->AddId(def);
            offset += size;
        }
    }
    // Closes groups whose end entry is missing; otherwise the next call would close one of them
    // instead of the custom group.
    for (; depth > 0; --depth)
        manager->EndGroup();
    manager->EndGroup();
    // No search index is built here: it would index the whole dictionary at
    // every read and clone of the block. Opening the custom group dropped the
    // index; its users build it again when they find none.
}

// Builds the status masks for one id from the first alarm that bears its name. The masks are
// allocated at each call and the block keeps no pointer to them, so they are the caller's to
// release. Without an id, a setup or a text block the list is empty.
std::vector<zemStatusMask*> zemCustomIdsBlock::GetAlarmBits(zemIdType* id)
{
    std::vector<zemStatusMask*> masks;
    zemSetupData* setup = GetSetupData();
    if (!id || !setup || !setup->FindBlock(TAG_TEXT))
        return masks;
    for (const zemCustomAlarm& alarm : m_alarms)
    {
        wxString name = alarm.GetUniqueName();
        // An alarm names the array as a whole, while the dictionary names its elements. For
        // element 2 of "name" the comparison is with "name[2]", so every element gets the alarm's
        // bits.
        if (id->GetElementCount() > 1)
            name += wxString::Format("[%d]", int(id->GetElementIndex()));
        if (name != id->GetUniqueName())
            continue;
        for (const zemCustomAlarmBit& bit : alarm.bits)
            masks.push_back(new zemStatusMask(id, bit.mask, bit.textId, int32_t(bit.alarmType)));
        // A later alarm with the same name is not looked at.
        break;
    }
    return masks;
}
