/*
 * Turns the hardware stage and the parts it holds (a HART loop with its transmitters, an analogue
 * output and a digital output) into a binary image or a keyed text file and back, and copies,
 * compares and walks their ids. Each part lists its settings in a Fields template, and
 * zemListedHardwarePart runs that list through the form wanted. Sections passes the call on to
 * nested parts, so work runs from stage to loop to transmitter. A reference is two numbers in the
 * image but a name in the file, so file access and image reads are given the id manager, while
 * image writes, copies and comparisons pass null.
 */
#include "setup/zemGenericIO.h"

#include <algorithm>

#include <wx/debug.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemDataBlock.h"
#include "setup/zemFieldRecords.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupFields.h"

namespace
{
// The two 16-bit halves that WriteReference puts out; ReadReference takes a reference as whole
// only when the offset moved by exactly this much.
constexpr uint32_t REFERENCE_SIZE = 4;

// The number comes first and the element second; ReadReference relies on the same order.
void WriteReference(zemDataBlock& block, const zemIdReference& id)
{
    block.WriteU16(id.GetIdNumber());
    block.WriteU16(id.GetElementIndex());
}

// False when the image ended before the whole reference.
bool ReadReference(zemDataBlock& block, zemIdReference& id)
{
    const uint32_t before = block.GetOffset();
    // Starting from the present values means that a half the image no longer holds keeps what the
    // reference had, rather than becoming zero.
    uint16_t number = id.GetIdNumber(), element = id.GetElementIndex();
    block.ReadU16(number);
    block.ReadU16(element);
    id = zemIdReference(number, element);
    return block.GetOffset() - before == REFERENCE_SIZE;
}

zemIdReference ReadReferenceByName(zemFileIn& file, zemFCIdManager* ids)
{
    wxString name;
    file.ReadString(name);
    return zemIdReferenceNamed(ids, name);
}

// An alarm entry is kept only when its id exists; an element past a custom
// array's registered ones is of an id that exists.
bool NamesAnId(const zemIdReference& id, zemFCIdManager* ids)
{
    // Number 0 names nothing. Without an id manager every other number is accepted, since there is
    // nothing to check it against; with one, either the exact element or element 0 of the same
    // number has to exist.
    if (id.GetIdNumber() == 0)
        return false;
    return !ids || !zemIdType::IsEmptyId(id.GetId(*ids)) || !zemIdType::IsEmptyId(ids->FindById(id.GetIdNumber(), 0));
}

// A reference by name in the file; in the image it keeps its value where
// the image ends first.
struct NamedId : zemFieldKind<NamedId, zemIdReference>
{
    explicit NamedId(zemFCIdManager* ids) : ids(ids) {}
    bool ReadImage(zemDataBlock& image, zemIdReference& v) const
    {
        // The result is dropped on purpose of the kind's rule above: a short reference keeps its
        // old value and does not count as a failed read.
        ReadReference(image, v);
        return true;
    }
    void WriteImage(zemDataBlock& image, const zemIdReference& v) const { WriteReference(image, v); }
    bool ReadFile(zemFileIn& file, zemIdReference& v) const
    {
        v = ReadReferenceByName(file, ids);
        return true;
    }
    void WriteValue(zemFileOut& file, const zemIdReference& v) const { file.WriteString(zemIdNameOf(ids, v)); }

    zemFCIdManager* ids;
};

// A transmitter's values: one key each; the file's fifth and later are
// read and passed over.
template <size_t N> struct NamedIds : zemFieldKind<NamedIds<N>, std::array<zemIdReference, N>>
{
    using Ids = std::array<zemIdReference, N>;
    explicit NamedIds(zemFCIdManager* ids) : ids(ids) {}
    bool ReadImage(zemDataBlock& image, Ids& v) const
    {
        for (zemIdReference& id : v)
            ReadReference(image, id);
        return true;
    }
    void WriteImage(zemDataBlock& image, const Ids& v) const
    {
        for (const zemIdReference& id : v)
            WriteReference(image, id);
    }
    bool ReadFileAt(zemFileIn& file, Ids& v, int n) const
    {
        // The name is read before the index is checked, so a surplus value is still consumed and
        // the reader stands at the next key. Here n is the zero-based occurrence of the key: with
        // N at 4, occurrences 0 to 3 are stored and occurrence 4 is discarded.
        const zemIdReference id = ReadReferenceByName(file, ids);
        if (size_t(n) < N)
            v[size_t(n)] = id;
        return true;
    }
    void WriteFile(const zemFieldLine& line, const Ids& v) const
    {
        // Every slot is written, empty ones too, because a read places values by their position;
        // leaving one out would shift the later ones down.
        for (const zemIdReference& id : v)
        {
            line.file.WriteKey(line.key);
            line.file.WriteString(zemIdNameOf(ids, id));
            line.End();
        }
    }

    zemFCIdManager* ids;
};

// The parts a setting holds: one part, which takes every section of its
// key, or a row of them, one for each section in turn.
template <class Part> size_t CountOf(Part* const&)
{
    return 1;
}
template <class Part> Part* PartAt(Part* const& part, size_t)
{
    return part;
}
// A single part accepts any occurrence, so a repeated section is read into the same object over
// the earlier one, whereas a row gives each occurrence its own part.
template <class Part> bool TakesSection(Part* const&, size_t)
{
    return true;
}
template <class Part> size_t CountOf(const std::vector<std::unique_ptr<Part>>& parts)
{
    return parts.size();
}
template <class Part> Part* PartAt(const std::vector<std::unique_ptr<Part>>& parts, size_t i)
{
    return parts[i].get();
}
template <class Part> bool TakesSection(const std::vector<std::unique_ptr<Part>>& parts, size_t n)
{
    return n < parts.size();
}

// Parts with a section of their own, its key written by the part: a
// section cut short ends the one around it. Sections no part takes are
// passed over key by key.
template <class T> struct Sections : zemFieldKind<Sections<T>, T>
{
    static constexpr bool FAILURE_ENDS_SECTION = true;

    explicit Sections(zemFCIdManager* ids) : ids(ids) {}
    bool ReadImage(zemDataBlock& image, T& v) const
    {
        // Parts are filled in place and none is created, so the owner must have built them all
        // before a read. The pointers are used without a null check.
        for (size_t i = 0; i < CountOf(v); ++i)
            PartAt(v, i)->DoRead(image, ids);
        return true;
    }
    void WriteImage(zemDataBlock& image, const T& v) const
    {
        for (size_t i = 0; i < CountOf(v); ++i)
            PartAt(v, i)->DoWrite(image);
    }
    bool ReadFileAt(zemFileIn& file, T& v, int n) const
    {
        // An occurrence beyond the row counts as success without touching a part. Only -2 from the
        // part's own ReadFile is a failure, and it then travels up through each enclosing section.
        return !TakesSection(v, size_t(n)) || PartAt(v, size_t(n))->ReadFile(file, ids) != -2;
    }
    void WriteFile(const zemFieldLine& line, const T& v) const
    {
        // The line's key is not used, as each part writes its opening key from KeysOf. The key
        // given in the Fields list is what a read recognises, so the two must stay the same text.
        for (size_t i = 0; i < CountOf(v); ++i)
            PartAt(v, i)->WriteFile(line.file, ids);
    }
    bool Same(const T& a, const T& b) const
    {
        if (CountOf(a) != CountOf(b))
            return false;
        for (size_t i = 0; i < CountOf(a); ++i)
            if (!PartAt(a, i)->IsEqual(*PartAt(b, i)))
                return false;
        return true;
    }
    void Copy(T& to, const T& from) const
    {
        // Copies only the pairs both sides have; neither row grows or shrinks.
        for (size_t i = 0; i < CountOf(to) && i < CountOf(from); ++i)
            PartAt(to, i)->CopyFrom(*PartAt(from, i));
    }
    void EachId(T& v, const zemEachId& each) const
    {
        for (size_t i = 0; i < CountOf(v); ++i)
            PartAt(v, i)->EachId(each);
    }

    zemFCIdManager* ids;
};

// Pairs a part with the id manager that its Fields takes as an extra argument.
template <class Part> using With = zemFieldsWith<Part, zemFCIdManager*>;

// A part's section: its opening key (a line of its own for some), the
// list's entries and the end key on their line.
struct SectionKeys
{
    const char* open; // null: the section around writes it
    bool openLine;
    const char* end;
};

// Declared without a general definition, so a listed part that lacks its own specialisation does
// not link.
template <class Part> SectionKeys KeysOf();
template <> SectionKeys KeysOf<zemHartTransmitter>()
{
    return {"XMTR", false, "ENDXMTR"};
}
template <> SectionKeys KeysOf<zemHartLoop>()
{
    return {"HART", true, "ENDHART"};
}
template <> SectionKeys KeysOf<zemAnalogueOutput>()
{
    return {"AOP", false, "ENDAOP"};
}
template <> SectionKeys KeysOf<zemDigitalOutput>()
{
    return {"DOP", false, "ENDDOP"};
}
template <> SectionKeys KeysOf<zemHardwareStage>()
{
    return {nullptr, false, "ENDOUTPUTS"};
}
} // namespace

// --- HART transmitter ---

template <class Io, class B> void zemHartTransmitter::Fields(Io& io, B& b, zemFCIdManager* ids)
{
    io.OneLine();
    io.U8("ADDR", b.m_address);
    io.Field("ID", b.m_ids, NamedIds<ID_COUNT>(ids));
}

zemIdReference zemHartTransmitter::GetId(int n) const
{
    // The range test stands apart from the wx assertion, so a bad index yields a default reference
    // even where assertions are compiled out.
    if (!(n >= 0 && n < 4))
    {
        wxFAIL_COND_MSG(n >= 0 && n < 4, (const char*)nullptr);
        return zemIdReference();
    }
    return m_ids[n];
}

void zemHartTransmitter::SetId(int n, const zemIdReference& id)
{
    // A bad index leaves the stored references untouched.
    if (!(n >= 0 && n < 4))
    {
        wxFAIL_COND_MSG(n >= 0 && n < 4, (const char*)nullptr);
        return;
    }
    m_ids[n] = id;
}

// --- HART loop ---

zemHartLoop::zemHartLoop()
{
    // The row gets its full length here because reads only fill existing transmitters.
    for (int i = 0; i < TRANSMITTER_COUNT; ++i)
        m_transmitters.emplace_back(new zemHartTransmitter);
}

// The loop's own settings lead the image and follow the transmitters in the file.
template <class Io, class B> void zemHartLoop::Fields(Io& io, B& b, zemFCIdManager* ids)
{
    io.OneLine();
    // These three members are listed twice, once for each form, since their place differs: bytes 0
    // to 2 of the loop's image, but after the last XMTR section in the file. A new setting of this
    // kind needs both entries.
    io.U8(nullptr, b.m_retries, zemField::IMAGE);
    io.U8(nullptr, b.m_burstMode, zemField::IMAGE);
    io.U8(nullptr, b.m_burstModeTimeout, zemField::IMAGE);
    io.Field("XMTR", b.m_transmitters, Sections<decltype(m_transmitters)>(ids));
    io.U8("RETRIES", b.m_retries, zemField::FILE);
    io.U8("BURSTMODE", b.m_burstMode, zemField::FILE);
    io.U8("BURSTMODETIMEOUT", b.m_burstModeTimeout, zemField::FILE);
}

// Gives null for an index outside the row; the loop keeps ownership of what it returns.
zemHartTransmitter* zemHartLoop::GetTransmitter(int index) const
{
    return index >= 0 && size_t(index) < m_transmitters.size() ? m_transmitters[size_t(index)].get() : nullptr;
}

// --- analogue output ---

template <class Io, class B> void zemAnalogueOutput::Fields(Io& io, B& b, zemFCIdManager* ids)
{
    io.OneLine();
    io.Field("ID", b.m_id, NamedId(ids));
    io.Double("MIN", b.m_min);
    io.Double("MAX", b.m_max);
    io.U8("CAL", b.m_cal);
}

// --- digital output ---

namespace
{
// The alarms of the digital output; an alarm is kept only when it names an id.
struct OutputAlarms : zemFieldRecordForm
{
    // The image has a 4-byte count, then at least 8 bytes for each alarm: a 4-byte reference and a
    // 4-byte mask. A count larger than the data is cut down, so a count of 5 with 20 bytes left
    // reads 20 / 8 = 2 alarms.
    explicit OutputAlarms(zemFCIdManager* ids) : zemFieldRecordForm(4, 8, "ENDALARM"), ids(ids) {}
    template <class Io, class R> void operator()(Io& io, R& alarm) const { zemSetupFieldAccess::Visit(io, alarm, ids); }
    bool KeepImage(const zemDigitalOutputAlarm& alarm) const { return NamesAnId(alarm.GetId(), ids); }
    // Runs after each key of an alarm. If the name after ALARM is not kept, the entry is removed
    // at once and its ALARMMASK is read into a scratch record.
    bool KeepFile(const zemDigitalOutputAlarm& alarm) const { return NamesAnId(alarm.GetId(), ids); }

    zemFCIdManager* ids;
};
} // namespace

template <class Io, class B> void zemDigitalOutputAlarm::Fields(Io& io, B& b, zemFCIdManager* ids)
{
    io.OneLine();
    // The id has to lead: with no separate open key, ALARM is what starts a new record, and
    // KeepFile judges the id as soon as this key is read.
    io.Field("ALARM", b.m_id, NamedId(ids));
    io.U32("ALARMMASK", b.m_mask);
}

template <class Io, class B> void zemDigitalOutput::Fields(Io& io, B& b, zemFCIdManager* ids)
{
    io.OneLine();
    // The mode must precede the next two entries, whose conditions depend on it: an image read has
    // to know the mode before it can tell whether a reference or an alarm list follows. The image
    // carries just the part the mode selects, while the file entries below have no such condition
    // and carry both.
    io.U8(nullptr, b.m_mode, zemField::IMAGE);
    io.Field(nullptr, b.m_id, NamedId(ids), zemField::If(b.GetMode() == MODE_ID, zemField::IMAGE));
    io.Records(nullptr, b.m_alarms, OutputAlarms(ids), zemField::If(b.GetMode() == MODE_ALARMS, zemField::IMAGE));
    io.Field("ID", b.m_id, NamedId(ids), zemField::FILE | zemField::COPY_ONLY);
    io.U8("MODE", b.m_mode, zemField::FILE | zemField::UNCOMPARED);
    io.U8("ONTIME", b.m_onTime, zemField::FILE | zemField::COPY_ONLY);
    io.U8("OFFTIME", b.m_offTime, zemField::FILE | zemField::COPY_ONLY);
    io.Double("SCALE", b.m_scale, zemField::FILE | zemField::COPY_ONLY);
    io.Records(nullptr, b.m_alarms, OutputAlarms(ids), zemField::FILE | zemField::COPY_ONLY);
}

void zemDigitalOutput::SetInverted(bool inverted)
{
    m_mode = inverted ? uint8_t(m_mode | INVERTED) : uint8_t(m_mode & ~INVERTED);
}

// Keeps the present inversion, which shares the byte with the mode. When the output is not
// inverted the argument is stored as it is, so it should not carry the INVERTED bit itself.
void zemDigitalOutput::SetMode(uint8_t mode)
{
    m_mode = IsInverted() ? uint8_t(mode | INVERTED) : mode;
}

// The pointers are borrowed; they last only while the output still holds those entries.
std::vector<zemDigitalOutputAlarm*> zemDigitalOutput::GetAlarms() const
{
    std::vector<zemDigitalOutputAlarm*> alarms;
    for (const auto& alarm : m_alarms)
        alarms.push_back(alarm.get());
    return alarms;
}

// Takes ownership of the pointers, so each must be heap-allocated and appear once. Null entries
// are skipped. Entries handed back are released before the clear, which would otherwise delete
// objects about to be stored again.
void zemDigitalOutput::SetAlarms(const std::vector<zemDigitalOutputAlarm*>& alarms)
{
    // An entry handed back in stays alive; every other old entry goes.
    for (auto& alarm : m_alarms)
        if (std::find(alarms.begin(), alarms.end(), alarm.get()) != alarms.end())
            (void)alarm.release();
    m_alarms.clear();
    for (zemDigitalOutputAlarm* alarm : alarms)
        if (alarm)
            m_alarms.emplace_back(alarm);
}

// --- stage ---

zemHardwareStage::zemHardwareStage()
{
    // The stage owns these three parts for its whole life, and Sections dereferences them
    // unchecked, so they must never be null.
    m_hartLoop = new zemHartLoop;
    m_analogueOutput = new zemAnalogueOutput;
    m_digitalOutput = new zemDigitalOutput;
}

zemHardwareStage::~zemHardwareStage()
{
    delete m_hartLoop;
    delete m_analogueOutput;
    delete m_digitalOutput;
}

template <class Io, class B> void zemHardwareStage::Fields(Io& io, B& b, zemFCIdManager* ids)
{
    io.OneLine();
    io.Field("HART", b.m_hartLoop, Sections<zemHartLoop*>(ids));
    io.Field("AOP", b.m_analogueOutput, Sections<zemAnalogueOutput*>(ids));
    io.Field("DOP", b.m_digitalOutput, Sections<zemDigitalOutput*>(ids));
}

// --- the forms of the listed parts ---

template <class Part> int zemListedHardwarePart<Part>::ReadFile(zemFileIn& file, zemFCIdManager* ids)
{
    With<Part> listed{static_cast<Part&>(*this), ids};
    // Reaching the end key gives 0; every other outcome becomes -2, the one value that Sections
    // tests for.
    return zemReadFileFields(file, listed, {KeysOf<Part>().end}) == 0 ? 0 : -2;
}

template <class Part> void zemListedHardwarePart<Part>::DoRead(zemDataBlock& block, zemFCIdManager* ids)
{
    With<Part> listed{static_cast<Part&>(*this), ids};
    zemReadImageFields(block, listed);
}

template <class Part> void zemListedHardwarePart<Part>::WriteFile(zemFileOut& file, zemFCIdManager* ids) const
{
    const SectionKeys keys = KeysOf<Part>();
    // The stage has no opening key of its own, so only its entries and end key are written here.
    if (keys.open)
    {
        file.WriteKey(keys.open);
        if (keys.openLine)
            file.WriteKey("\n");
    }
    zemWriteFileFields(file, With<const Part>{static_cast<const Part&>(*this), ids});
    file.WriteKey(keys.end);
    file.WriteKey("\n");
}

template <class Part> void zemListedHardwarePart<Part>::DoWrite(zemDataBlock& block) const
{
    // No id manager is needed: references go out as numbers, and the alarm check that uses it runs
    // only on reads.
    zemWriteImageFields(block, With<const Part>{static_cast<const Part&>(*this), nullptr});
}

template <class Part> void zemListedHardwarePart<Part>::CopyFrom(const Part& other)
{
    With<Part> listed{static_cast<Part&>(*this), nullptr};
    zemCopyFields(listed, With<const Part>{other, nullptr});
}

template <class Part> bool zemListedHardwarePart<Part>::IsEqual(const Part& other) const
{
    return zemSameFields(With<const Part>{static_cast<const Part&>(*this), nullptr}, With<const Part>{other, nullptr});
}

template <class Part> void zemListedHardwarePart<Part>::EachId(const zemEachId& each)
{
    With<Part> listed{static_cast<Part&>(*this), nullptr};
    zemEachPartId(listed, each);
}

// The member templates are defined in this source file, so each part type must be instantiated
// here for other sources to link against it. A new part needs a line here as well as its KeysOf.
template class zemListedHardwarePart<zemHartTransmitter>;
template class zemListedHardwarePart<zemHartLoop>;
template class zemListedHardwarePart<zemAnalogueOutput>;
template class zemListedHardwarePart<zemDigitalOutput>;
template class zemListedHardwarePart<zemHardwareStage>;
