/*
 * Holds a slave's register map as a list of owned records and carries it to and from the setup
 * image and a CSV file, and into a printed report. One field list drives the image, the file
 * section and the comparison; the CSV columns are spelled out separately in ExportCsv and
 * ImportCsv and must agree there. Ids are references that need the unit's dictionary to get a
 * name, so operations fetch it through the owning block. An import builds a list of its own and
 * replaces the map only after the reading has ended without damage.
 */
#include "setup/zemModbusSlaveBase.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <wx/filename.h>
#include <wx/gdicmn.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemSaveFile.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdTypeMembers.h"
#include "ids/zemIdValue.h"
#include "report/zemReport.h"
#include "setup/zemCsvField.h"
#include "setup/zemDataBlock.h"
#include "setup/zemIdFields.h"
#include "setup/zemListMove.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
// The index is the stored type code, so entries must keep their places. The nulls at 0 and 12 are
// codes without a name: TypeName(12) gives TP_UNKNOWN.
const char* const TYPE_NAMES[] = {nullptr,   "TP_DOUBLE",   "TP_FLOAT",     "TP_UINT8",     "TP_UINT16", "TP_UINT32",
                                  "TP_INT8", "TP_INT16",    "TP_INT32",     "TP_XMTR",      "TP_TIME",   "TP_METERIP",
                                  nullptr,   "TP_LIQUIDIP", "TP_IPADDRESS", "TP_MACADDRESS"};
// The index is the stored order code. PrintRecords lists the same eight in the same sequence and
// must change with this table.
const char* const ORDER_NAMES[] = {"ORDER_12345678", "ORDER_34127856", "ORDER_56781234", "ORDER_78563412",
                                   "ORDER_21436587", "ORDER_43218765", "ORDER_65872143", "ORDER_87654321"};
const char* const LATCH_NAMES[] = {"LATCH_NONE", "LATCH_READWRITE"};

template <size_t N> wxString NameOf(const char* const (&names)[N], int code, const char* unknown)
{
    return code >= 0 && size_t(code) < N && names[code] ? wxString(names[code]) : wxString(unknown);
}

template <size_t N> int CodeOf(const char* const (&names)[N], const wxString& name)
{
    // Null slots are skipped before the comparison, as they are no text to compare with. The names
    // NameOf gives for unknown codes are not in the tables, so they come back as -1.
    for (size_t i = 0; i < N; ++i)
        if (names[i] && name == names[i])
            return int(i);
    return -1;
}

// A whole decimal field: an optional minus sign and digits, nothing else.
bool ParseWhole(const wxString& field, long long low, long long high, long long& value)
{
    const std::string text = field.ToStdString();
    size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
    // Refuses an empty field and a lone minus sign. Twenty characters hold the longest value,
    // -9223372036854775808; anything longer is out of range or padded with zeros.
    if (i == text.size() || text.size() > 20)
        return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return false;
    // strtoll reports an overflow through errno and does not clear it on success, so an old error
    // would spoil a good number. Twenty nines in a row pass the length test and are caught here.
    errno = 0;
    value = strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && value >= low && value <= high;
}

// CSV fields are quoted; a quote inside stands doubled, as the reader expects.
std::string Quoted(const wxString& text)
{
    std::string out = "\"";
    const wxScopedCharBuffer utf8 = text.utf8_str();
    for (const char* p = utf8.data(); p && *p; ++p)
    {
        if (*p == '"')
            out += '"';
        out += *p;
    }
    return out + "\"";
}

std::string LocalPath(const wxString& path)
{
    return std::string(path.utf8_str().data());
}
} // namespace

namespace
{
using ListedEntry = zemFieldsWith<zemModbusEntry, zemFCIdManager*>;
using WrittenEntry = zemFieldsWith<const zemModbusEntry, zemFCIdManager*>;
} // namespace

// The image's order; the file takes MEMBER after LATCHADDR, each entry on
// its own indented line.
template <class Io, class E> void zemModbusEntry::Fields(Io& io, E& e, zemFCIdManager* ids)
{
    io.Indent("\t");
    io.U32("FLAGS", e.flags);
    io.U16("ADDR", e.addr);
    io.Field("ID", e.id, zemFieldIdName(ids, true));
    // The member byte stands here in the image but after LATCHADDR in the file, hence two calls
    // for one field. The other fields take 22 bytes and the id the remaining 4 of DEVICE_SIZE; a
    // field added to the image must raise that constant, or ReadRecords rejects the records.
    io.U8("MEMBER", e.member, zemField::IMAGE);
    io.U8("TYPE", e.type);
    io.U8("SIZE", e.size);
    io.U8("ORDER", e.order);
    io.U8("LATCH", e.latch);
    io.U16("LATCHADDR", e.latchAddr);
    io.U8("MEMBER", e.member, zemField::FILE | zemField::UNCOMPARED);
    io.U8("LOG_REF", e.logRef);
    io.U32("LOG_REC", e.logRec);
    io.U32("MASK", e.mask);
}

void zemModbusEntry::DoWrite(zemDataBlock& block, zemFCIdManager* ids) const
{
    zemWriteImageFields(block, WrittenEntry{*this, ids});
}

void zemModbusEntry::DoRead(zemDataBlock& block, zemFCIdManager* ids)
{
    // The wrapper carries the dictionary along with the entry, so that the shared field routines
    // can hand it to Fields.
    ListedEntry listed{*this, ids};
    zemReadImageFields(block, listed);
}

void zemModbusEntry::WriteFile(zemFileOut& file, zemFCIdManager* ids) const
{
    file.WriteKey("MBREC");
    file.WriteKey("\n");
    zemWriteFileFields(file, WrittenEntry{*this, ids});
    // ReadFile stops at this very key, so the two must change together.
    file.WriteKey("ENDMBREC");
    file.WriteKey("\n");
}

bool zemModbusEntry::ReadFile(zemFileIn& file, zemFCIdManager* ids)
{
    ListedEntry listed{*this, ids};
    return zemReadFileFields(file, listed, {"ENDMBREC"}) != zemField::SECTION_CUT;
}

bool zemModbusEntry::IsEqual(const zemModbusEntry& o) const
{
    // Neither side gets a dictionary, so maps of different units, or of none, can be compared.
    return zemSameFields(WrittenEntry{*this, nullptr}, WrittenEntry{o, nullptr});
}

wxString zemModbusEntry::TypeName(int code)
{
    return NameOf(TYPE_NAMES, code, "TP_UNKNOWN");
}

wxString zemModbusEntry::OrderName(int code)
{
    return NameOf(ORDER_NAMES, code, "ORDER_UNKNOWN");
}

wxString zemModbusEntry::LatchName(int code)
{
    return NameOf(LATCH_NAMES, code, "LATCH_UNKNOWN");
}

int zemModbusEntry::TypeFromName(const wxString& name)
{
    return CodeOf(TYPE_NAMES, name);
}

int zemModbusEntry::OrderFromName(const wxString& name)
{
    return CodeOf(ORDER_NAMES, name);
}

int zemModbusEntry::LatchFromName(const wxString& name)
{
    return CodeOf(LATCH_NAMES, name);
}

zemModbusSlaveBase::~zemModbusSlaveBase()
{
    // DeleteRecords calls nothing virtual, which matters here because the derived part is already
    // gone.
    DeleteRecords();
}

void zemModbusSlaveBase::DeleteRecords()
{
    for (zemModbusEntry* record : m_records)
        delete record;
    // Without this the list would keep dangling pointers and the destructor would delete them
    // again. Pointers a caller took from GetRecords are invalid from here on.
    m_records.clear();
}

// Looked up on each call rather than kept. Null when the block has no setup data or the setup has
// no unit; callers test for it or pass it on.
zemFCIdManager* zemModbusSlaveBase::GetIdManager()
{
    zemSetupData* setup = GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

void zemModbusSlaveBase::WriteRecords(zemDataBlock& block)
{
    zemFCIdManager* ids = GetIdManager();
    // Records go out back to back in list order with no count, so ReadRecords must be told how
    // many to expect.
    for (const zemModbusEntry* record : m_records)
        record->DoWrite(block, ids);
}

void zemModbusSlaveBase::ReadRecords(zemDataBlock& block, uint32_t n)
{
    zemFCIdManager* ids = GetIdManager();
    for (uint32_t i = 0; i < n; ++i)
    {
        // The cursor stops at the end of the block: a record it could not
        // read whole is not part of the map, and neither is anything after it.
        const uint32_t before = block.GetOffset();
        zemModbusEntry* record = new zemModbusEntry;
        record->DoRead(block, ids);
        // With 60 bytes left and n = 3, two records take 52 bytes and the third finds only 8: it
        // is deleted and two are added.
        if (!block.GetCurrentAddress() || block.GetOffset() - before != zemModbusEntry::DEVICE_SIZE)
        {
            delete record;
            return;
        }
        m_records.push_back(record);
    }
}

bool zemModbusSlaveBase::IsEqualRecords(const zemModbusSlaveBase& other) const
{
    if (other.m_records.size() != m_records.size())
        return false;
    // Position counts: the same records in another order make a different map.
    for (size_t i = 0; i < m_records.size(); ++i)
        if (!m_records[i]->IsEqual(*other.m_records[i]))
            return false;
    return true;
}

void zemModbusSlaveBase::SetRecords(const std::vector<zemModbusEntry*>& records)
{
    // Copying the map onto itself would delete the source first. For the same reason, entries
    // passed in another vector must not belong to this map.
    if (&records == &m_records)
        return;
    DeleteRecords();
    for (const zemModbusEntry* record : records)
        if (record)
            m_records.push_back(new zemModbusEntry(*record));
}

void zemModbusSlaveBase::SelectElement(uint16_t element)
{
    zemFCIdManager* ids = GetIdManager();
    // Without a dictionary no element can be looked up, so the rows keep their ids.
    if (!ids)
        return;
    for (zemModbusEntry* record : m_records)
        record->id = zemIdReference::ForElement(record->id, element, *ids);
}

void zemModbusSlaveBase::FollowListChange(const zemListChange& change)
{
    if (change.list != zemListChange::List::DataLogs)
        return;
    // In a row without the flag logRef names no log, so it must not be renumbered.
    for (zemModbusEntry* record : m_records)
        if (record->flags & zemModbusEntry::LOG_RECORD)
            record->logRef = change.move.Follow(record->logRef, NO_LOG);
}

void zemModbusSlaveBase::PrintRecords(zemReport& report)
{
    static const char* const headings[] = {"Add", "Var", "Type", "Size", "Order", "Latch", "Access"};
    static const char* const longOrders[] = {"12345678", "34127856", "56781234", "78563412",
                                             "21436587", "43218765", "65872143", "87654321"};
    static const char* const shortOrders[] = {"1234", "2143", "3412", "4321"};
    static const char* const access[] = {"Read only", "Read/Write", "Read/Write to dataflash"};
    const wxColour white = *wxWHITE;
    zemFCIdManager* ids = GetIdManager();

    // Taking an array of exactly seven cells makes a row of another length fail to compile, which
    // keeps the columns under their headings.
    auto row = [&report, &white](const wxString(&cells)[7]) {
        report.BeginRow(white);
        for (const wxString& text : cells)
        {
            report.BeginCell(white, 1);
            report.AddText(text);
            report.EndCell();
        }
        report.EndRow();
    };

    report.BeginTable(white, 0);
    wxString heading[7];
    for (int i = 0; i < 7; ++i)
        heading[i] = zemTranslate(headings[i]);
    row(heading);
    for (const zemModbusEntry* record : m_records)
    {
        wxString cells[7];
        cells[0] = wxString::Format("%u", unsigned(record->addr));
        // Without a dictionary the variable cell stays empty and the rest of the row is still
        // printed.
        if (ids)
        {
            zemIdType* id = record->id.GetId(*ids);
            cells[1] = zemIdFormat::GetLabelWithUnit(*id, "%s (%s)") +
                       zemIdTypeMember::FindTypeMember(id->GetType(), record->member).suffix;
        }
        // Type codes the dictionary does not know print as such, without its
        // developer alert.
        const uint32_t typeSize = zemIdTypeSize(record->type);
        cells[2] = typeSize ? zemFCIdManager::TypeName(record->type) : zemTranslate("Unknown");
        cells[3] = wxString::Format("%u", unsigned(record->size));
        // An 8-byte type can have any of eight orders, other types only the first four. Order 5
        // prints as 43218765 for an 8-byte type and leaves the cell empty for a 2-byte one. An
        // unknown type has size 0 and takes the short names.
        if (typeSize == 8 && record->order < 8)
            cells[4] = zemTranslate(longOrders[record->order]);
        else if (typeSize != 8 && record->order < 4)
            cells[4] = zemTranslate(shortOrders[record->order]);
        cells[5] = record->latch == 0 ? zemTranslate("None")
                                      : wxString::Format(zemTranslate("%u"), unsigned(record->latchAddr));
        const uint32_t level = record->flags & zemModbusEntry::ACCESS_MASK;
        // The two access bits can also hold 3, which has no text here; the cell then stays empty.
        if (level < 3)
            cells[6] = zemTranslate(access[level]);
        row(cells);
        // A separator is not a record but a flag on the row above it.
        if (record->flags & zemModbusEntry::SEPARATOR)
        {
            const wxString dashes[7] = {"-", "-", "-", "-", "-", "-", "-"};
            row(dashes);
        }
    }
    report.EndTable();
    report.AddLineBreak();
}

wxString zemModbusSlaveBase::ExportPath(const wxString& path, bool mapFilter)
{
    // With the filter on, "map" and "map." both become "map.mbsl", while "map.txt" keeps its
    // extension. An empty path stays empty instead of turning into a bare ".mbsl".
    if (!mapFilter || path.empty() || !wxFileName(path).GetExt().empty())
        return path;
    // "name." has an empty extension: the filter's completes it.
    return (path.EndsWith(".") ? path : path + ".") + "mbsl";
}

bool zemModbusSlaveBase::ExportCsv(const wxString& path)
{
    zemFCIdManager* ids = GetIdManager();
    std::string text;
    unsigned partial = 0;
    for (const zemModbusEntry* r : m_records)
    {
        // The file has no field for the log reference and record, and no
        // name for some types; such a row comes back changed or not at all.
        if (r->logRef != 0 || r->logRec != 0 || zemModbusEntry::TypeFromName(zemModbusEntry::TypeName(r->type)) < 0)
            ++partial;
        // The longest use is the last one: an address and two signed 32-bit numbers, quoted, come
        // to at most 36 characters with the line end.
        char numbers[64];
        // After the head come address, id, member, type, size, order, latch, latch address, flags
        // and mask, which ImportCsv reads as fields 0 to 9.
        text += "MBREC2,";
        snprintf(numbers, sizeof numbers, "\"%d\",", int(r->addr));
        text += numbers + Quoted(zemIdNameOf(ids, r->id)) + ",";
        snprintf(numbers, sizeof numbers, "\"%d\",", int(r->member));
        text += numbers + Quoted(zemModbusEntry::TypeName(r->type)) + ",";
        snprintf(numbers, sizeof numbers, "\"%d\",", int(r->size));
        text += numbers + Quoted(zemModbusEntry::OrderName(r->order)) + "," +
                Quoted(zemModbusEntry::LatchName(r->latch)) + ",";
        // Flags and mask go out signed: a row with only SEPARATOR set is written as -2147483648,
        // and the import casts it back to 0x80000000.
        snprintf(numbers, sizeof numbers, "\"%d\",\"%d\",\"%d\"\n", int(r->latchAddr), int32_t(r->flags),
                 int32_t(r->mask));
        text += numbers;
    }

    // Through the temporary-file save of every other file, so a failed export
    // never leaves half a file where a good one was.
    const bool written = zemSaveBytes(path, text.data(), text.size());
    // Rows not written whole are only announced; the export still counts as done and returns true.
    if (!written)
        zemMessageBox(zemTranslate("Error creating file!"), wxMessageBoxCaptionStr, wxOK);
    else if (partial)
        zemMessageBox(wxString::Format(zemTranslate("%u rows could not be written whole: the file keeps no log "
                                                    "record and no ID type."),
                                       partial),
                      wxMessageBoxCaptionStr, wxOK);
    return written;
}

namespace
{
// True when the stream is at its end; reads nothing.
bool AtEnd(FILE* file)
{
    // A stream reports its end only after a read has failed, so one byte is read and put back.
    const int c = fgetc(file);
    if (c == EOF)
        return true;
    ungetc(c, file);
    return false;
}

// The line (from 1) that holds the byte at `offset` of the file.
unsigned LineAt(const wxString& path, long offset)
{
    // The file is opened again, so this works after ImportCsv has closed its own stream. 0 stands
    // for a file that cannot be reopened.
    FILE* file = fopen(LocalPath(path).c_str(), "rb");
    if (!file)
        return 0;
    unsigned line = 1;
    for (long at = 0; at < offset; ++at)
    {
        const int c = fgetc(file);
        if (c == EOF)
            break;
        line += c == '\n' ? 1 : 0;
    }
    fclose(file);
    return line;
}
} // namespace

bool zemModbusSlaveBase::ImportCsv(const wxString& path, ImportStatus* status)
{
    ImportStatus ignored;
    ImportStatus& result = status ? *status : ignored;
    result = ImportStatus();
    // Binary mode makes ftell a plain byte offset, which LineAt can count through again.
    FILE* file = fopen(LocalPath(path).c_str(), "rb");
    if (!file)
    {
        result.outcome = ImportStatus::CANNOT_OPEN;
        return false;
    }
    // Read whole into a list of its own: a file damaged half-way leaves the
    // map as it was, not cut down to the lines before the damage.
    std::vector<std::unique_ptr<zemModbusEntry>> read;
    zemFCIdManager* ids = GetIdManager();
    bool damaged = false;
    // Damage before any record head is no damaged map: nothing says it is one.
    bool sawHead = false;
    // Nothing but blanks and line ends: what the export of an empty map writes.
    bool blank = true;
    wxString problem;
    long firstDropped = -1;
    while (!AtEnd(file))
    {
        const long lineStart = ftell(file);
        wxString head;
        if (!ReadCsvField(file, false, head, &problem))
        {
            // A failed read without a problem text is taken as the end of the data, not as damage.
            damaged = !problem.empty();
            break;
        }
        // Blank lines before a head are no part of it.
        head.Trim(true).Trim(false);
        blank = blank && head.empty();
        const bool older = head == "MBREC";
        // Fields under another head are passed over one by one until a record head turns up. Text
        // among them has already cleared blank, so a foreign file cannot pass for an empty map.
        if (!older && head != "MBREC2")
            continue;
        sawHead = true;
        // The older record ends with the flags; it has no mask column and its mask stays 0.
        const int count = older ? 9 : 10;
        wxString fields[10];
        for (int i = 0; i < count && !damaged; ++i)
        {
            // Once a head is found its fields must all follow: a file that ends after the third
            // one is damaged, not merely short of a row.
            if (AtEnd(file) || !ReadCsvField(file, i == count - 1, fields[i], &problem))
            {
                if (problem.empty())
                    problem = zemTranslate("Unexpected end of file");
                damaged = true;
            }
        }
        if (damaged)
            break;

        // Wide enough to hold a number that is too large, so the range is checked before the value
        // is narrowed to its field.
        long long addr = 0, member = 0, size = 0, latchAddr = 0, flags = 0, mask = 0;
        const int type = zemModbusEntry::TypeFromName(fields[3]);
        const int order = zemModbusEntry::OrderFromName(fields[5]);
        const int latch = zemModbusEntry::LatchFromName(fields[6]);
        zemIdReference reference;
        bool valid = true;
        // An empty id field is a valid row without an id. A name that leads to id number 0 is
        // unknown and drops the row.
        if (!fields[1].empty())
        {
            reference = zemIdReferenceNamed(ids, fields[1]);
            valid = reference.GetIdNumber() != 0;
        }
        // Member and size are bytes of the record: a larger number is no
        // value the map can hold.
        valid = valid && ParseWhole(fields[0], 0, 65535, addr) && ParseWhole(fields[2], 0, 255, member) &&
                ParseWhole(fields[4], 0, 255, size) && ParseWhole(fields[7], 0, 65535, latchAddr) &&
                ParseWhole(fields[8], INT32_MIN, INT32_MAX, flags) &&
                (older || ParseWhole(fields[9], INT32_MIN, INT32_MAX, mask)) && type >= 0 && order >= 0 && latch >= 0;
        // Address 65536, size 256 or type TP_UNKNOWN ends up here. The row's fields have all been
        // read, so reading can go on with the next head and only this row is lost.
        if (!valid)
        {
            if (!result.dropped)
                firstDropped = lineStart;
            ++result.dropped;
            continue;
        }
        // logRef and logRec keep their 0, as the CSV has no columns for them.
        std::unique_ptr<zemModbusEntry> record(new zemModbusEntry);
        record->id = reference;
        record->addr = uint16_t(addr);
        record->member = uint8_t(member);
        record->type = uint8_t(type);
        record->size = uint8_t(size);
        record->order = uint8_t(order);
        record->latch = uint8_t(latch);
        record->latchAddr = uint16_t(latchAddr);
        record->flags = uint32_t(int32_t(flags));
        record->mask = uint32_t(int32_t(mask));
        read.push_back(std::move(record));
    }
    // Must be taken before the close; the damage message turns it into a line number.
    const long stoppedAt = ftell(file);
    fclose(file);
    const wxString name = wxFileName(path).GetFullName();
    if (damaged && sawHead)
    {
        // Rows read before the damage are freed with the local list. The count of dropped rows
        // goes back to 0 because the whole file is refused.
        result.outcome = ImportStatus::DAMAGED;
        result.dropped = 0;
        zemMessageBox(wxString::Format(zemTranslate("%s, line %u: %s"), name, LineAt(path, stoppedAt), problem));
        return false;
    }
    // Not one record read: whatever the file is, it is no map to replace
    // this one by, unless it is the empty map as this program writes it.
    if (read.empty() && !(blank && !damaged))
    {
        // A file whose records were all dropped also ends here, with their count left in the
        // status. An empty or blank file does not: it replaces the map by an empty one.
        result.outcome = ImportStatus::NOT_A_MAP;
        zemMessageBox(wxString::Format(zemTranslate("%s is not a register map."), name), wxMessageBoxCaptionStr, wxOK);
        return false;
    }
    // The file is accepted from here on, so the old records can go. release hands each new record
    // to the map, which deletes it later.
    DeleteRecords();
    for (std::unique_ptr<zemModbusEntry>& record : read)
        m_records.push_back(record.release());
    if (result.dropped)
        zemMessageBox(
            wxString::Format(zemTranslate("%u lines of the file were left out: an unknown id or a field "
                                          "that is not valid."),
                             unsigned(result.dropped)) +
                " " + wxString::Format(zemTranslate("The first is line %u of %s."), LineAt(path, firstDropped), name),
            wxMessageBoxCaptionStr, wxOK);
    return true;
}
