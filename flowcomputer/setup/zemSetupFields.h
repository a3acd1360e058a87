#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "ids/zemIdType.h"
#include "setup/zemDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemWideStringCheck.h"

// The settings of a setup block, named once in the order its image stores
// them. Every form visits the one list: the image reader and writer, the
// reader and writer of the block's setup-file section, the comparison and
// the copy. A list is a static member template of the block,
//     template <class Io, class B> static void Fields(Io& io, B& b)
// (B is const for the writers), reached through zemSetupFieldAccess, with
// one call per setting:
//   io.U8(key, v)  U16 U32 Double  big-endian in the image; the file's typed number
//   io.Text(key, v)                 the image's counted wide string; a string
//   io.FixedText(key, v, units)     `units` wide units in the image; a string
//   io.Field(key, v, kind)          a setting whose forms a kind gives (below)
//   io.Reserved(bytes, value)       image bytes that hold no setting
// In the file each setting is its key, its values and a line end, unless
// the list starts with io.OneLine(), and stands behind the key `text` after
// io.Indent(text) (for lists whose every setting writes an entry); the
// reader takes the keys in any order and passes over keys it does not know.
// After io.FailuresEndSection() a value the reader cannot read ends the
// section (zemField::SETTING_FAILED), whatever its kind.
// A last argument says where a setting stands when that is not everywhere:
//   zemField::IMAGE or zemField::FILE  in one form only. A setting that
//       stands elsewhere in the other form is listed twice, once for each.
//   | zemField::UNCOMPARED             no part of the comparison or the copy
//   | zemField::COPY_ONLY              copied, but no part of the comparison
//   | zemField::UNWRITTEN              read from the file, but not written
//   zemField::If(present, where)       where, while `present` holds; else
//       nowhere. A layout that an earlier setting selects names its parts
//       so: the forms evaluate it as they reach the setting.
// Several lists of records, each with a list of its own, are io.Records
// (zemFieldRecords.h).
namespace zemField
{
enum Where : unsigned
{
    IMAGE = 1,
    FILE = 2,
    BOTH = IMAGE | FILE,
    UNCOMPARED = 4,
    COPY_ONLY = 8,
    UNWRITTEN = 16,
};

constexpr unsigned If(bool present, unsigned where)
{
    return present ? where : unsigned(UNCOMPARED);
}

// What zemReadFileFields gives besides the index of the key that ended the
// section: the file ended before one, or a setting whose failure ends the
// section failed.
constexpr int SECTION_CUT = -2;
constexpr int SETTING_FAILED = -3;
// The file ended inside a record that its end key completes (zemFieldRecords.h).
constexpr int RECORD_CUT = -4;
} // namespace zemField

// The way into a block's private list for the forms below: a block that
// keeps its list private names this struct its friend.
struct zemSetupFieldAccess
{
    template <class Io, class B> static void Visit(Io& io, B& b) { std::remove_const_t<B>::Fields(io, b); }
    template <class Io, class B, class C> static void Visit(Io& io, B& b, const C& with)
    {
        std::remove_const_t<B>::Fields(io, b, with);
    }
};

// A part whose list needs more than the part, such as the dictionary its
// names resolve in, lists its settings with that as a third argument,
//     template <class Io, class B> static void Fields(Io& io, B& b, const C& with)
// and is handed to the forms below as zemFieldsWith<Part, C>{part, with}
// (<const Part, C> for the writers).
template <class B, class C> struct zemFieldsWith
{
    B& part;
    C with;
    template <class Io, class W> static void Fields(Io& io, W& w) { zemSetupFieldAccess::Visit(io, w.part, w.with); }
};

// Where a kind writes its part of the file section.
struct zemFieldLine
{
    zemFileOut& file;
    const char* key;
    bool lineEnds;
    void End() const
    {
        if (lineEnds)
            file.WriteKey("\n");
    }
};

// What a kind that takes several keys of a section is told when one of
// them is read: which, how many times the section named that key before,
// and what the kind keeps between its keys while the section is read.
struct zemFieldKeyRead
{
    int key;         // from 0, in the order the kind gives its keys
    int n;           // counts over the whole section
    uint32_t* marks; // marks[0] is the kind's own, 0 when the section starts
};

template <class T, class = void> struct zemFieldHasEquality : std::false_type
{
};
template <class T>
struct zemFieldHasEquality<T, std::void_t<decltype(std::declval<const T&>() == std::declval<const T&>())>>
    : std::true_type
{
};
template <class T> struct zemFieldHasEquality<std::vector<T>> : zemFieldHasEquality<T>
{
};

// A setting's forms. A kind derives from zemFieldKind<Kind, T> and gives
//   bool ReadImage(zemDataBlock&, T&) const      false stops the image read
//   void WriteImage(zemDataBlock&, const T&) const
//   bool ReadFile(zemFileIn&, T&) const          the values after the key, or
//       ReadFileAt(zemFileIn&, T&, int n) for the n-th time (from 0) the
//       section names the key
//   void WriteValue(zemFileOut&, const T&) const the values after the key,
//       or WriteFile(const zemFieldLine&, const T&) for the whole entry
// and, where == and = do not say it, Same(a, b) and Copy(to, from) (a value
// without == or = stands UNCOMPARED when its kind gives neither); a list
// a section gives anew clears itself in StartFile(T&). A kind whose failed
// file read ends the section says FAILURE_ENDS_SECTION. A kind that takes
// several keys gives their number in FileKeyCount() (the same at every
// call), appends them in FileKeys(key, keys) and reads one in
// ReadFileKey(zemFileIn&, T&, const zemFieldKeyRead&); when the file ends
// first, CutFile(T&, marks) is told and says whether it dropped what it read.
// Every id reference a setting holds is handed to EachId(T&, each): a
// reference, or a vector or array of them, by default; a kind whose
// setting holds references inside (records, parts, pairs) gives them itself.
// A kind derived from another kind reads the file as that one does: the
// file forms reach ReadFile through the kind zemFieldKind was given.
// Told each id reference a block holds, once (zemEachFieldId).
using zemEachId = std::function<void(zemIdReference&)>;

template <class T> struct zemFieldIsIdArray : std::false_type
{
};
template <size_t N> struct zemFieldIsIdArray<std::array<zemIdReference, N>> : std::true_type
{
};

template <class Kind, class T> struct zemFieldKind
{
    static constexpr bool FAILURE_ENDS_SECTION = false;

    void EachId(T& v, const zemEachId& each) const
    {
        if constexpr (std::is_same_v<T, zemIdReference>)
            each(v);
        else if constexpr (std::is_same_v<T, std::vector<zemIdReference>>)
            for (zemIdReference& ref : v)
                each(ref);
        else if constexpr (zemFieldIsIdArray<T>::value)
            for (zemIdReference& ref : v)
                each(ref);
    }

    bool Same(const T& a, const T& b) const
    {
        if constexpr (zemFieldHasEquality<T>::value)
            return a == b;
        else
            return &a == &b;
    }
    void Copy(T& to, const T& from) const
    {
        if constexpr (std::is_copy_assignable_v<T>)
            to = from;
    }
    void StartFile(T&) const {}
    // A kind listed in one form only leaves out the other's calls.
    bool ReadImage(zemDataBlock&, T&) const { return true; }
    void WriteImage(zemDataBlock&, const T&) const {}
    bool ReadFile(zemFileIn&, T&) const { return true; }
    void WriteValue(zemFileOut&, const T&) const {}
    bool ReadFileAt(zemFileIn& file, T& v, int) const { return static_cast<const Kind&>(*this).ReadFile(file, v); }
    int FileKeyCount() const { return 1; }
    void FileKeys(const char* key, std::vector<const char*>& keys) const { keys.push_back(key); }
    bool ReadFileKey(zemFileIn& file, T& v, const zemFieldKeyRead& read) const
    {
        return static_cast<const Kind&>(*this).ReadFileAt(file, v, read.n);
    }
    bool CutFile(T&, uint32_t*) const { return false; }
    void WriteFile(const zemFieldLine& line, const T& v) const
    {
        line.file.WriteKey(line.key);
        static_cast<const Kind&>(*this).WriteValue(line.file, v);
        line.End();
    }
};

template <class T> struct zemFieldNumber : zemFieldKind<zemFieldNumber<T>, T>
{
    bool ReadImage(zemDataBlock& image, T& v) const
    {
        if constexpr (std::is_same_v<T, uint8_t>)
            image.ReadU8(v);
        else if constexpr (std::is_same_v<T, uint16_t>)
            image.ReadU16(v);
        else if constexpr (std::is_same_v<T, uint32_t>)
            image.ReadU32(v);
        else
            image.ReadDouble(v);
        return true;
    }
    void WriteImage(zemDataBlock& image, const T& v) const
    {
        if constexpr (std::is_same_v<T, uint8_t>)
            image.WriteU8(v);
        else if constexpr (std::is_same_v<T, uint16_t>)
            image.WriteU16(v);
        else if constexpr (std::is_same_v<T, uint32_t>)
            image.WriteU32(v);
        else
            image.WriteDouble(v);
    }
    bool ReadFile(zemFileIn& file, T& v) const
    {
        if constexpr (std::is_same_v<T, uint8_t>)
            return file.ReadUInt8(v);
        else if constexpr (std::is_same_v<T, uint16_t>)
            return file.ReadUInt16(v);
        else if constexpr (std::is_same_v<T, uint32_t>)
            return file.ReadUInt32(v);
        else
            return file.ReadDouble(v);
    }
    void WriteValue(zemFileOut& file, const T& v) const
    {
        if constexpr (std::is_same_v<T, uint8_t>)
            file.WriteUInt8(v);
        else if constexpr (std::is_same_v<T, uint16_t>)
            file.WriteUInt16(v);
        else if constexpr (std::is_same_v<T, uint32_t>)
            file.WriteUInt32(v);
        else
            file.WriteDouble(v);
    }
    void WriteFile(const zemFieldLine& line, const T& v) const
    {
        if constexpr (std::is_same_v<T, uint8_t>)
            line.file.WriteKeyUInt8(line.key, v);
        else if constexpr (std::is_same_v<T, uint16_t>)
            line.file.WriteKeyUInt16(line.key, v);
        else if constexpr (std::is_same_v<T, uint32_t>)
            line.file.WriteKeyUInt32(line.key, v);
        else
            line.file.WriteKeyDouble(line.key, v);
        line.End();
    }
};

// A number wider than the byte it is stored in, in both forms: the writers
// store its low byte, the readers take the byte as it is.
template <class T> struct zemFieldByte : zemFieldKind<zemFieldByte<T>, T>
{
    bool ReadImage(zemDataBlock& image, T& v) const
    {
        uint8_t byte = 0;
        image.ReadU8(byte);
        v = byte;
        return true;
    }
    void WriteImage(zemDataBlock& image, const T& v) const { image.WriteU8(uint8_t(v)); }
    bool ReadFile(zemFileIn& file, T& v) const
    {
        uint8_t byte = 0;
        const bool ok = file.ReadUInt8(byte);
        v = byte;
        return ok;
    }
    void WriteFile(const zemFieldLine& line, const T& v) const
    {
        line.file.WriteKeyUInt8(line.key, uint8_t(v));
        line.End();
    }
};

// A number kept wider than the width N it is stored in, in both forms: the
// writers store its low bits, the readers take the value as it is.
template <class N, class T> struct zemFieldNarrow : zemFieldKind<zemFieldNarrow<N, T>, T>
{
    bool ReadImage(zemDataBlock& image, T& v) const
    {
        N n = 0;
        zemFieldNumber<N>().ReadImage(image, n);
        v = n;
        return true;
    }
    void WriteImage(zemDataBlock& image, const T& v) const { zemFieldNumber<N>().WriteImage(image, N(v)); }
    bool ReadFile(zemFileIn& file, T& v) const
    {
        N n = 0;
        const bool ok = zemFieldNumber<N>().ReadFile(file, n);
        v = n;
        return ok;
    }
    void WriteFile(const zemFieldLine& line, const T& v) const { zemFieldNumber<N>().WriteFile(line, N(v)); }
};

// A setting the image carries for the unit alone: written as `Kind` writes
// it, its `BYTES` passed over when the image is read.
template <class Kind, uint32_t BYTES> struct zemFieldUnread : Kind
{
    template <class T> bool ReadImage(zemDataBlock& image, T&) const
    {
        image.SkipBytes(BYTES);
        return true;
    }
};

// Bytes of the image that hold no setting (io.Reserved): written as the
// layout fixes them, `value` in 4 bytes or else zeros, passed over when read.
struct zemFieldNothing
{
    bool operator==(const zemFieldNothing&) const { return true; }
};
struct zemFieldReserved : zemFieldKind<zemFieldReserved, const zemFieldNothing>
{
    zemFieldReserved(uint32_t bytes, uint32_t value) : bytes(bytes), value(value) {}
    bool ReadImage(zemDataBlock& image, const zemFieldNothing&) const
    {
        image.SkipBytes(bytes);
        return true;
    }
    void WriteImage(zemDataBlock& image, const zemFieldNothing&) const
    {
        if (bytes == 4)
            image.WriteU32(value);
        else
            for (uint32_t i = 0; i < bytes; ++i)
                image.WriteU8(0);
    }

    uint32_t bytes;
    uint32_t value;
};

// A text in the image's counted wide form (Text) or in `units` wide units
// (FixedText); a string in the file.
struct zemFieldText : zemFieldKind<zemFieldText, wxString>
{
    uint32_t units = 0; // 0: counted

    bool ReadImage(zemDataBlock& image, wxString& v) const
    {
        if (units)
            image.ReadFixedWideString(v, units);
        else
            image.ReadWideString(v);
        return true;
    }
    void WriteImage(zemDataBlock& image, const wxString& v) const
    {
        if (units)
            image.WriteFixedWideString(v, units);
        else
            image.WriteWideString(v);
    }
    bool ReadFile(zemFileIn& file, wxString& v) const { return file.ReadString(v); }
    void WriteFile(const zemFieldLine& line, const wxString& v) const
    {
        line.file.WriteKeyString(line.key, v);
        line.End();
    }
};

// A flag: one byte, 0 or 1, in the image; the file's typed truth value.
struct zemFieldBool : zemFieldKind<zemFieldBool, bool>
{
    bool ReadImage(zemDataBlock& image, bool& v) const
    {
        uint8_t byte = v ? 1 : 0;
        image.ReadU8(byte);
        v = byte != 0;
        return true;
    }
    void WriteImage(zemDataBlock& image, const bool& v) const { image.WriteU8(v ? 1 : 0); }
    bool ReadFile(zemFileIn& file, bool& v) const { return file.ReadBool(v); }
    void WriteValue(zemFileOut& file, const bool& v) const { file.WriteBool(v); }
};

// A key older files have: its number is read and dropped, never written.
template <class T> struct zemFieldReadOnly : zemFieldNumber<T>
{
    void WriteFile(const zemFieldLine&, const T&) const {}
};

// A key older files have whose values are passed over; never written.
struct zemFieldOlderKey : zemFieldKind<zemFieldOlderKey, bool>
{
    void WriteFile(const zemFieldLine&, const bool&) const {}
};

// A file key with the count of a list, before its entries: read as a hint
// for the room to make, never for more than 4096 entries.
template <class List> struct zemFieldCountHint : zemFieldKind<zemFieldCountHint<List>, List>
{
    static constexpr uint32_t MAX_HINT = 4096;
    bool ReadFile(zemFileIn& file, List& v) const
    {
        uint32_t count = 0;
        if (!file.ReadUInt32(count))
            return false;
        v.reserve(v.size() + (count < MAX_HINT ? count : MAX_HINT));
        return true;
    }
    void WriteValue(zemFileOut& file, const List& v) const { file.WriteUInt32(uint32_t(v.size())); }
};

// A counted wide string that is read only when it lies wholly within the
// bytes left; one that does not stops the image read.
struct zemFieldFittingText : zemFieldText
{
    bool ReadImage(zemDataBlock& image, wxString& v) const
    {
        if (!zemWideStringFits(image, image.GetRemaining()))
            return false;
        image.ReadWideString(v);
        return true;
    }
};

template <class List, class Form> struct zemFieldRecords;

// The calls every form takes, each turned into a Field of the form.
template <class Io> class zemFieldIo
{
public:
    template <class T> void U8(const char* key, T& v, unsigned where = zemField::BOTH)
    {
        Number<uint8_t>(key, v, where);
    }
    template <class T> void U16(const char* key, T& v, unsigned where = zemField::BOTH)
    {
        Number<uint16_t>(key, v, where);
    }
    template <class T> void U32(const char* key, T& v, unsigned where = zemField::BOTH)
    {
        Number<uint32_t>(key, v, where);
    }
    template <class T> void Double(const char* key, T& v, unsigned where = zemField::BOTH)
    {
        Number<double>(key, v, where);
    }
    template <class T> void Text(const char* key, T& v, unsigned where = zemField::BOTH)
    {
        static_assert(std::is_same_v<std::remove_const_t<T>, wxString>, "a text field is a wxString");
        static_cast<Io&>(*this).Field(key, v, zemFieldText(), where);
    }
    template <class T> void FixedText(const char* key, T& v, uint32_t units, unsigned where = zemField::BOTH)
    {
        static_assert(std::is_same_v<std::remove_const_t<T>, wxString>, "a text field is a wxString");
        zemFieldText kind;
        kind.units = units;
        static_cast<Io&>(*this).Field(key, v, kind, where);
    }
    // A list of records whose settings `form` lists (zemFieldRecords.h);
    // `open` is the file key that opens one, null when its first key does.
    template <class List, class Form>
    void Records(const char* open, List& list, const Form& form, unsigned where = zemField::BOTH)
    {
        static_cast<Io&>(*this).Field(open, list, zemFieldRecords<std::remove_const_t<List>, Form>(form, open), where);
    }
    // `bytes` of the image that hold no setting: `value` when they are 4, else zeros.
    void Reserved(uint32_t bytes, uint32_t value = 0)
    {
        static const zemFieldNothing nothing;
        static_cast<Io&>(*this).Field(nullptr, nothing, zemFieldReserved(bytes, value),
                                      zemField::IMAGE | zemField::UNCOMPARED);
    }
    void OneLine() {}
    void Indent(const char*) {}
    void FailuresEndSection() {}

private:
    template <class N, class T> void Number(const char* key, T& v, unsigned where)
    {
        static_assert(std::is_same_v<std::remove_const_t<T>, N>, "the field has the width the call names");
        static_cast<Io&>(*this).Field(key, v, zemFieldNumber<N>(), where);
    }
};

class zemFieldImageIn : public zemFieldIo<zemFieldImageIn>
{
public:
    explicit zemFieldImageIn(zemDataBlock& image) : m_image(image) {}
    template <class T, class Kind> void Field(const char*, T& v, const Kind& kind, unsigned where = zemField::BOTH)
    {
        if (m_ok && (where & zemField::IMAGE))
            m_ok = kind.ReadImage(m_image, v);
    }
    bool Ok() const { return m_ok; }

private:
    zemDataBlock& m_image;
    bool m_ok = true;
};

class zemFieldImageOut : public zemFieldIo<zemFieldImageOut>
{
public:
    explicit zemFieldImageOut(zemDataBlock& image) : m_image(image) {}
    template <class T, class Kind> void Field(const char*, T& v, const Kind& kind, unsigned where = zemField::BOTH)
    {
        if (where & zemField::IMAGE)
            kind.WriteImage(m_image, v);
    }

private:
    zemDataBlock& m_image;
};

class zemFieldFileOut : public zemFieldIo<zemFieldFileOut>
{
public:
    explicit zemFieldFileOut(zemFileOut& file) : m_file(file) {}
    template <class T, class Kind> void Field(const char* key, T& v, const Kind& kind, unsigned where = zemField::BOTH)
    {
        if ((where & zemField::FILE) && !(where & zemField::UNWRITTEN))
        {
            if (m_indent)
                m_file.WriteKey(m_indent);
            kind.WriteFile(zemFieldLine{m_file, key, m_lineEnds}, v);
        }
    }
    void OneLine() { m_lineEnds = false; }
    void Indent(const char* text) { m_indent = text; }

private:
    zemFileOut& m_file;
    bool m_lineEnds = true;
    const char* m_indent = nullptr;
};

// The key table of a list's file entries, behind the keys that end the section.
class zemFieldFileKeys : public zemFieldIo<zemFieldFileKeys>
{
public:
    zemFieldFileKeys() = default;
    explicit zemFieldFileKeys(std::initializer_list<const char*> ends) : m_keys(ends) {}
    template <class T, class Kind> void Field(const char* key, T&, const Kind& kind, unsigned where = zemField::BOTH)
    {
        if (where & zemField::FILE)
            kind.FileKeys(key, m_keys);
    }
    const char* const* Table()
    {
        if (m_keys.back())
            m_keys.push_back(nullptr);
        return m_keys.data();
    }
    size_t Count() const { return m_keys.size(); }
    const std::vector<const char*>& Keys() const { return m_keys; }

private:
    std::vector<const char*> m_keys;
};

// Tells each file entry's kind that a section is about to be read.
class zemFieldFileStart : public zemFieldIo<zemFieldFileStart>
{
public:
    template <class T, class Kind> void Field(const char*, T& v, const Kind& kind, unsigned where = zemField::BOTH)
    {
        if (where & zemField::FILE)
            kind.StartFile(v);
    }
};

// Reads the values of the file entry the key table's index names, for the
// n-th time the section names its key; `marks` holds what the kinds keep
// between keys, one for each of the table's keys.
class zemFieldFileIn : public zemFieldIo<zemFieldFileIn>
{
public:
    zemFieldFileIn(zemFileIn& file, int key, int n, uint32_t* marks, int ends)
        : m_file(file), m_key(key), m_n(n), m_marks(marks), m_at(ends - 1)
    {
    }
    template <class T, class Kind> void Field(const char*, T& v, const Kind& kind, unsigned where = zemField::BOTH)
    {
        if (!(where & zemField::FILE))
            return;
        const int first = m_at + 1;
        m_at += kind.FileKeyCount();
        if (m_key >= first && m_key <= m_at &&
            !kind.ReadFileKey(m_file, v, zemFieldKeyRead{m_key - first, m_n, m_marks + first}))
            m_failed = m_failed || Kind::FAILURE_ENDS_SECTION || m_strict;
    }
    void FailuresEndSection() { m_strict = true; }
    bool Failed() const { return m_failed; }

private:
    zemFileIn& m_file;
    int m_key;
    int m_n;
    uint32_t* m_marks;
    int m_at; // the table's index of the last key of the entry visited last
    bool m_failed = false;
    bool m_strict = false;
};

// Tells each file entry's kind that the file ended inside the section.
class zemFieldFileCut : public zemFieldIo<zemFieldFileCut>
{
public:
    zemFieldFileCut(uint32_t* marks, int ends) : m_marks(marks), m_at(ends - 1) {}
    template <class T, class Kind> void Field(const char*, T& v, const Kind& kind, unsigned where = zemField::BOTH)
    {
        if (!(where & zemField::FILE))
            return;
        const int first = m_at + 1;
        m_at += kind.FileKeyCount();
        m_dropped = kind.CutFile(v, m_marks + first) || m_dropped;
    }
    bool Dropped() const { return m_dropped; }

private:
    uint32_t* m_marks;
    int m_at;
    bool m_dropped = false;
};

// The compared settings of one block, for comparing or copying another of
// its class field by field.
class zemFieldPointers : public zemFieldIo<zemFieldPointers>
{
public:
    struct Entry
    {
        const void* field;
        const void* kind; // tells the field's type and kind
    };
    template <class T, class Kind> void Field(const char*, T& v, const Kind&, unsigned where = zemField::BOTH)
    {
        if (!(where & zemField::UNCOMPARED))
            m_entries.push_back({&v, Tag<std::remove_const_t<T>, Kind>()});
    }
    template <class T, class Kind> static const void* Tag()
    {
        static const char tag = 0;
        return &tag;
    }
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

// Visits a block's list beside the pointers of the other's; a list that
// takes another path for the other stops the walk as a difference.
template <class Io> class zemFieldPair : public zemFieldIo<Io>
{
protected:
    explicit zemFieldPair(const zemFieldPointers& other) : m_other(other.Entries()) {}
    template <class T, class Kind> const T* Other(unsigned where)
    {
        if (where & zemField::UNCOMPARED)
            return nullptr;
        const size_t at = m_at++;
        if (m_broken || at >= m_other.size() || m_other[at].kind != zemFieldPointers::Tag<T, Kind>())
        {
            m_broken = true;
            return nullptr;
        }
        return static_cast<const T*>(m_other[at].field);
    }
    bool Complete() const { return !m_broken && m_at == m_other.size(); }

private:
    const std::vector<zemFieldPointers::Entry>& m_other;
    size_t m_at = 0;
    bool m_broken = false;
};

class zemFieldCompare : public zemFieldPair<zemFieldCompare>
{
public:
    explicit zemFieldCompare(const zemFieldPointers& other) : zemFieldPair(other) {}
    template <class T, class Kind> void Field(const char*, T& v, const Kind& kind, unsigned where = zemField::BOTH)
    {
        const auto* other = Other<std::remove_const_t<T>, Kind>(where);
        if (other && m_same && !(where & zemField::COPY_ONLY))
            m_same = kind.Same(v, *other);
    }
    bool Same() const { return m_same && Complete(); }

private:
    bool m_same = true;
};

class zemFieldCopy : public zemFieldPair<zemFieldCopy>
{
public:
    explicit zemFieldCopy(const zemFieldPointers& other) : zemFieldPair(other) {}
    template <class T, class Kind> void Field(const char*, T& v, const Kind& kind, unsigned where = zemField::BOTH)
    {
        if (const T* other = Other<T, Kind>(where))
            kind.Copy(v, *other);
    }
};

// Hands every id reference of a list to `each`; a setting listed once for
// each form is handed over once.
class zemFieldIds : public zemFieldIo<zemFieldIds>
{
public:
    explicit zemFieldIds(const zemEachId& each) : m_each(each) {}
    template <class T, class Kind> void Field(const char*, T& v, const Kind& kind, unsigned = zemField::BOTH)
    {
        if constexpr (!std::is_const_v<T>)
            kind.EachId(v, m_each);
    }

private:
    const zemEachId& m_each;
};

// The references of a part inside a list, handed to the `each` its list's
// visit was given (the kinds of records and parts call it).
template <class B> void zemEachPartId(B& b, const zemEachId& each)
{
    zemFieldIds ids(each);
    zemSetupFieldAccess::Visit(ids, b);
}

// Every id reference that `b`'s list holds, each once.
template <class B> void zemEachFieldId(B& b, const zemEachId& each)
{
    std::unordered_set<const zemIdReference*> seen;
    const zemEachId once = [&](zemIdReference& ref) {
        if (seen.insert(&ref).second)
            each(ref);
    };
    zemEachPartId(b, once);
}

// `b` as its base class Part, const where b is: a base's list of its own
// settings takes the block through it.
template <class Part, class B> auto& zemFieldPart(B& b)
{
    if constexpr (std::is_const_v<B>)
        return static_cast<const Part&>(b);
    else
        return static_cast<Part&>(b);
}

// False when a kind refused what the image holds; the rest is then not read.
template <class B> bool zemReadImageFields(zemDataBlock& image, B& b)
{
    zemFieldImageIn in(image);
    zemSetupFieldAccess::Visit(in, b);
    return in.Ok();
}

template <class B> void zemWriteImageFields(zemDataBlock& image, const B& b)
{
    zemFieldImageOut out(image);
    zemSetupFieldAccess::Visit(out, b);
}

template <class B> void zemWriteFileFields(zemFileOut& file, const B& b)
{
    zemFieldFileOut out(file);
    zemSetupFieldAccess::Visit(out, b);
}

// Reads entries up to one of the keys that end the section: the index of the
// one read, zemField::SECTION_CUT when the file gives no key first (or
// zemField::RECORD_CUT when it ended inside a record its end key
// completes), zemField::SETTING_FAILED when a setting whose failure ends it
// failed.
template <class B> int zemReadFileFields(zemFileIn& file, B& b, std::initializer_list<const char*> ends)
{
    const int endCount = int(ends.size());
    zemFieldFileStart start;
    zemSetupFieldAccess::Visit(start, b);
    zemFieldFileKeys keys(ends);
    zemSetupFieldAccess::Visit(keys, b);
    const char* const* table = keys.Table();
    std::vector<int> seen(keys.Count(), 0);
    std::vector<uint32_t> marks(keys.Count(), 0);
    for (;;)
    {
        const int key = zemReadKeyChoice(file, table);
        if (key == zemField::SECTION_CUT)
        {
            zemFieldFileCut cut(marks.data(), endCount);
            zemSetupFieldAccess::Visit(cut, b);
            return cut.Dropped() ? zemField::RECORD_CUT : zemField::SECTION_CUT;
        }
        if (key >= 0 && key < endCount)
            return key;
        if (key < 0)
            continue;
        zemFieldFileIn in(file, key, seen[size_t(key)]++, marks.data(), endCount);
        zemSetupFieldAccess::Visit(in, b);
        if (in.Failed())
            return zemField::SETTING_FAILED;
    }
}

template <class B> bool zemSameFields(const B& a, const B& b)
{
    zemFieldPointers other;
    zemSetupFieldAccess::Visit(other, b);
    zemFieldCompare compare(other);
    zemSetupFieldAccess::Visit(compare, a);
    return compare.Same();
}

// `from` is of the class of `to`, or the same part behind a const
// zemFieldsWith.
template <class B, class From> void zemCopyFields(B& to, const From& from)
{
    if (static_cast<const void*>(&to) == static_cast<const void*>(&from))
        return;
    zemFieldPointers other;
    zemSetupFieldAccess::Visit(other, from);
    zemFieldCopy copy(other);
    zemSetupFieldAccess::Visit(copy, to);
}
