#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "setup/zemSetupFields.h"

// How a list of records (io.Records) stands in each form. A form derives
// from this and lists the settings of one record in
//     template <class Io, class R> void operator()(Io& io, R& r) const
// (R is const for the writers), as a block lists its own.
// In the image the records follow a count of countBytes (1, 2 or 4; 0 when
// they fill the rest of the image); each takes at least recordBytes, so a
// count is held to what the bytes left can hold and a record starts only
// where that many are left. A count counts at most what its bytes hold;
// records past that stay out of the image.
// In the file a record is the open key, where the list has one, its
// settings and the end key, where the form gives one; keys that follow
// belong to the record opened last. Each time the open key, or without one
// the record's first key, comes, a record is added. A record's keys are
// the same for every record and none of the other keys of the section, and
// its first setting takes one key.
// Records are compared in order, and a copy copies the list.
struct zemFieldRecordForm
{
    explicit zemFieldRecordForm(unsigned countBytes, uint32_t recordBytes = 1, const char* end = nullptr,
                                bool lineEnds = false)
        : countBytes(countBytes), recordBytes(std::max<uint32_t>(recordBytes, 1)), end(end), lineEnds(lineEnds)
    {
    }

    // A record read is dropped unless it is kept: one from the image once
    // it is read, one from the file as each of its keys is. The keys that
    // follow a dropped record are read and dropped.
    template <class R> bool KeepImage(const R&) const { return true; }
    template <class R> bool KeepFile(const R&) const { return true; }
    // With refuseOverflow, an image count beyond what the bytes left hold
    // takes no record, is told here and stops the image read.
    void Refused() const {}
    // Told when the file ends inside a record its end key completes.
    void Cut() const {}
    // Told when an end key completes a record beyond maxRecords: the record
    // is dropped and the section ends.
    void TooMany() const {}

    unsigned countBytes;
    uint32_t recordBytes;
    const char* end; // the keys of a closed record are read and dropped
    bool lineEnds;   // a line end after each record
    // A record is complete only with its end key: one the file ends inside,
    // or whose failed setting ends the section, is dropped; the reader says
    // which (zemField::RECORD_CUT, zemField::SETTING_FAILED).
    bool endCompletes = false;
    bool refuseOverflow = false;
    size_t maxRecords = 0; // 0: no limit
};

// The lists records stand in: of values, or of records each list entry owns.
template <class List> struct zemFieldRecordSlots;
template <class R> struct zemFieldRecordSlots<std::vector<R>>
{
    using Record = R;
    static R& At(std::vector<R>& list, size_t i) { return list[i]; }
    static const R& At(const std::vector<R>& list, size_t i) { return list[i]; }
    static R& Add(std::vector<R>& list)
    {
        list.emplace_back();
        return list.back();
    }
};
template <class R> struct zemFieldRecordSlots<std::vector<std::unique_ptr<R>>>
{
    using Record = R;
    static R& At(std::vector<std::unique_ptr<R>>& list, size_t i) { return *list[i]; }
    static const R& At(const std::vector<std::unique_ptr<R>>& list, size_t i) { return *list[i]; }
    static R& Add(std::vector<std::unique_ptr<R>>& list)
    {
        list.emplace_back(new R);
        return *list.back();
    }
};

// One record as a part the forms of zemSetupFields.h visit.
template <class R, class Form> struct zemFieldRecordPart
{
    R& record;
    const Form& form;
    template <class Io, class W> static void Fields(Io& io, W& w) { w.form(io, w.record); }
};

template <class List, class Form> struct zemFieldRecords : zemFieldKind<zemFieldRecords<List, Form>, List>
{
    using Slots = zemFieldRecordSlots<List>;
    using Record = typename Slots::Record;
    template <class R> using Part = zemFieldRecordPart<R, Form>;

    // A record of a list read from the file may end the section.
    static constexpr bool FAILURE_ENDS_SECTION = true;

    zemFieldRecords(const Form& form, const char* open) : form(form), open(open) {}

    bool ReadImage(zemDataBlock& image, List& list) const
    {
        uint32_t count = std::numeric_limits<uint32_t>::max();
        if (form.countBytes)
            count = ReadCount(image);
        if (form.refuseOverflow && uint64_t(count) * form.recordBytes > image.GetRemaining())
        {
            form.Refused();
            return false;
        }
        count = std::min(count, image.GetRemaining() / form.recordBytes);
        for (uint32_t i = 0; i < count && image.GetRemaining() >= form.recordBytes; ++i)
        {
            Part<Record> part{Slots::Add(list), form};
            // A record the image cuts short ends the list and the read.
            if (!zemReadImageFields(image, part))
            {
                list.pop_back();
                return false;
            }
            if (!form.KeepImage(part.record))
                list.pop_back();
        }
        return true;
    }
    void WriteImage(zemDataBlock& image, const List& list) const
    {
        const size_t count = std::min(list.size(), MaxCount());
        if (form.countBytes == 1)
            image.WriteU8(uint8_t(count));
        else if (form.countBytes == 2)
            image.WriteU16(uint16_t(count));
        else if (form.countBytes == 4)
            image.WriteU32(uint32_t(count));
        for (size_t i = 0; i < count; ++i)
            zemWriteImageFields(image, Part<const Record>{Slots::At(list, i), form});
    }

    int FileKeyCount() const { return (open ? 1 : 0) + RecordKeyCount() + (form.end ? 1 : 0); }
    void FileKeys(const char*, std::vector<const char*>& keys) const
    {
        if (open)
            keys.push_back(open);
        zemFieldFileKeys own;
        Record scratch;
        Part<Record> part{scratch, form};
        zemSetupFieldAccess::Visit(own, part);
        keys.insert(keys.end(), own.Keys().begin(), own.Keys().end());
        if (form.end)
            keys.push_back(form.end);
    }
    bool ReadFileKey(zemFileIn& file, List& list, const zemFieldKeyRead& read) const
    {
        uint32_t& opened = read.marks[0];
        uint32_t* recordMarks = read.marks + (open ? 1 : 0);
        const int recordKeys = RecordKeyCount();
        int key = read.key - (open ? 1 : 0);
        if (key == -1 || (!open && key == 0))
        {
            Slots::Add(list);
            opened = 1;
            std::fill(recordMarks + (open ? 0 : 1), recordMarks + recordKeys, 0u);
            if (key == -1)
                return true;
        }
        if (key == recordKeys)
        {
            const bool completed = opened != 0;
            opened = 0;
            if (completed && form.maxRecords && list.size() > form.maxRecords)
            {
                list.pop_back();
                form.TooMany();
                return false;
            }
            return true;
        }
        if (!opened)
        {
            Record dropped;
            return ReadRecordKey(file, dropped, key, read.n, recordMarks);
        }
        Record& record = Slots::At(list, list.size() - 1);
        const bool ok = ReadRecordKey(file, record, key, read.n, recordMarks);
        // A record that ends the section unread is incomplete too.
        if (!form.KeepFile(record) || (!ok && form.endCompletes))
        {
            list.pop_back();
            opened = 0;
        }
        return ok;
    }
    bool CutFile(List& list, uint32_t* marks) const
    {
        if (!form.endCompletes || !marks[0])
            return false;
        list.pop_back();
        marks[0] = 0;
        form.Cut();
        return true;
    }
    void WriteFile(const zemFieldLine& line, const List& list) const
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (open)
                line.file.WriteKey(open);
            zemWriteFileFields(line.file, Part<const Record>{Slots::At(list, i), form});
            if (form.end)
                line.file.WriteKey(form.end);
            if (form.lineEnds)
                line.file.WriteKey("\n");
        }
    }

    bool Same(const List& a, const List& b) const
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!zemSameFields(Part<const Record>{Slots::At(a, i), form}, Part<const Record>{Slots::At(b, i), form}))
                return false;
        return true;
    }
    void EachId(List& list, const zemEachId& each) const
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            Part<Record> part{Slots::At(list, i), form};
            zemEachPartId(part, each);
        }
    }
    void Copy(List& to, const List& from) const
    {
        if (&to == &from)
            return;
        to.clear();
        to.reserve(from.size());
        for (size_t i = 0; i < from.size(); ++i)
        {
            Part<Record> part{Slots::Add(to), form};
            zemCopyFields(part, Part<const Record>{Slots::At(from, i), form});
        }
    }

    Form form;
    const char* open;

private:
    uint32_t ReadCount(zemDataBlock& image) const
    {
        uint8_t u8 = 0;
        uint16_t u16 = 0;
        uint32_t u32 = 0;
        if (form.countBytes == 1)
            image.ReadU8(u8);
        else if (form.countBytes == 2)
            image.ReadU16(u16);
        else
            image.ReadU32(u32);
        return form.countBytes == 1 ? u8 : form.countBytes == 2 ? u16 : u32;
    }
    size_t MaxCount() const
    {
        if (form.countBytes == 1)
            return 0xFF;
        if (form.countBytes == 2)
            return 0xFFFF;
        return form.countBytes == 4 ? 0xFFFFFFFFu : std::numeric_limits<size_t>::max();
    }
    // The keys of a record's settings, counted once: they are the same for
    // every record.
    int RecordKeyCount() const
    {
        static const int count = [this] {
            zemFieldFileKeys own;
            Record scratch;
            Part<Record> part{scratch, form};
            zemSetupFieldAccess::Visit(own, part);
            return int(own.Keys().size());
        }();
        return count;
    }
    bool ReadRecordKey(zemFileIn& file, Record& record, int key, int n, uint32_t* marks) const
    {
        Part<Record> part{record, form};
        zemFieldFileIn in(file, key, n, marks, 0);
        zemSetupFieldAccess::Visit(in, part);
        return !in.Failed();
    }
};

// One setting of every record of a list, all after one key of the file and
// on its line, in the records' order: a table written column by column. A
// read fills the records the list holds, up to the first value it cannot
// read; the list's length comes from another setting. `Element` is a kind
// over a record (zemFieldMember picks one of its settings).
template <class R, class Element> struct zemFieldColumn : zemFieldKind<zemFieldColumn<R, Element>, std::vector<R>>
{
    bool ReadFile(zemFileIn& file, std::vector<R>& v) const
    {
        for (R& record : v)
            if (!element.ReadFile(file, record))
                break;
        return true;
    }
    void WriteValue(zemFileOut& file, const std::vector<R>& v) const
    {
        for (const R& record : v)
            element.WriteValue(file, record);
    }
    bool Same(const std::vector<R>& a, const std::vector<R>& b) const
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!element.Same(a[i], b[i]))
                return false;
        return true;
    }
    void EachId(std::vector<R>& v, const zemEachId& each) const
    {
        for (R& record : v)
            element.EachId(record, each);
    }
    void Copy(std::vector<R>& to, const std::vector<R>& from) const
    {
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i)
            element.Copy(to[i], from[i]);
    }

    Element element;
};

template <class T> struct zemFieldMemberOf;
template <class R, class M> struct zemFieldMemberOf<M R::*>
{
    using Record = R;
};

// The setting `Member` of a record, in the file form of `Kind`.
template <auto Member, class Kind>
struct zemFieldMember : zemFieldKind<zemFieldMember<Member, Kind>, typename zemFieldMemberOf<decltype(Member)>::Record>
{
    using Record = typename zemFieldMemberOf<decltype(Member)>::Record;
    bool ReadFile(zemFileIn& file, Record& r) const { return kind.ReadFile(file, r.*Member); }
    void WriteValue(zemFileOut& file, const Record& r) const { kind.WriteValue(file, r.*Member); }
    bool Same(const Record& a, const Record& b) const { return kind.Same(a.*Member, b.*Member); }
    void Copy(Record& to, const Record& from) const { kind.Copy(to.*Member, from.*Member); }
    void EachId(Record& r, const zemEachId& each) const { kind.EachId(r.*Member, each); }

    Kind kind;
};
