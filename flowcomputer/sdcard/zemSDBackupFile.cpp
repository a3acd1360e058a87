/*
 * Reads and writes SD backups as ZIP archives. Writing hands the parts to wxZipOutputStream over a
 * temporary file, while reading parses the archive's records itself, so that each claimed size is
 * checked before memory is taken for it. A read runs in a fixed order: FindDirectory bounds the
 * directory by the file, ListEntries picks the entries whose names have a limit, PlaceEntries ties
 * them to bytes in the file, and Inflate unpacks them one by one. Each stage relies on the checks
 * of the one before, so none can be skipped or moved. The caller's list is replaced only once
 * everything has succeeded.
 */
#include "sdcard/zemSDBackupFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <set>
#include <string>

#include <wx/log.h>
#include <wx/stream.h>
#include <wx/zipstrm.h>
#include <zlib.h>

#include "common/files/zemSaveFile.h"
#include "sdcard/zemSDCardLayout.h"

namespace
{
// The temporary file's stream, which stays the save's to close.
class FileSink : public wxOutputStream
{
public:
    explicit FileSink(FILE* file) : m_file(file) {}

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        const size_t written = std::fwrite(buffer, 1, size, m_file);
        // A short write, such as on a full disk, is remembered in the stream's state, where
        // zemWriteSDBackup finds it through `sink.IsOk()` after closing the archive.
        if (written != size)
            m_lasterror = wxSTREAM_WRITE_ERROR;
        return written;
    }

private:
    FILE* m_file;
};
// "LOG12" and the like: the prefix, a decimal index below `count` without
// leading zeros, then the suffix.
bool Indexed(const std::string& name, const char* prefix, const char* suffix, uint32_t count)
{
    const size_t p = std::strlen(prefix), q = std::strlen(suffix);
    // The name must be longer than prefix and suffix together, so at least one character is left
    // for the index and the two cannot overlap. "LOG" alone is refused here.
    if (name.size() <= p + q || name.compare(0, p, prefix) != 0 || name.compare(name.size() - q, q, suffix) != 0)
        return false;
    const std::string digits = name.substr(p, name.size() - p - q);
    // Refusing more than two characters keeps the kinds apart: "LOG12MODULE" tried as a plain LOG
    // leaves "12MODULE", and "RWBUF3RAWMODULE" tried with the suffix "MODULE" leaves "3RAW".
    // Refusing a leading zero gives each index one spelling, so "LOG05" is not a second LOG5.
    if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    return uint32_t(std::stoul(digits)) < count;
}

// The setup blocks' images of a backup together: far beyond any language or
// id list a unit holds, yet no claim of gigabytes.
constexpr size_t kSetupImageLimit = size_t(64) << 20;
// An R/W buffer's definition: its descriptor and the block's image.
constexpr size_t kBufferModuleLimit = zemSDCard::RW_DESCRIPTOR_SIZE + (size_t(1) << 20);
constexpr size_t kObjectLimit = size_t(zemSDCard::MAX_MODULES) * zemSDCard::MODULE_SIZE;

bool IsSetupImage(const std::string& name)
{
    return name == "TRANSLATION" || name == "CUSTOMIDS" || name == "CUSTOMID_TEXT";
}
} // namespace

// The single list of names a backup may contain: a reader skips a name that gets 0 here. A new
// kind of entry needs its limit here, and a place in IsSetupImage, IsObjectEntry or
// zemSDBackupEntryIsDefinition if it belongs to one of those groups, because the read treats each
// group differently.
size_t zemSDBackupEntryLimit(const std::string& name)
{
    using namespace zemSDCard;
    if (name == "FW_VERSION")
        return 5;
    if (IsSetupImage(name))
        return kSetupImageLimit;
    if (name == "AUDIT" || name == "POWER" || Indexed(name, "LOG", "", LOG_COUNT) ||
        Indexed(name, "RWBUF", "", RW_COUNT))
        return kObjectLimit;
    if (Indexed(name, "LOG", "MODULE", LOG_COUNT))
        return LOG_DEFINITION_SIZE + 4;
    if (Indexed(name, "RWBUF", "RAWMODULE", RW_COUNT))
        return RW_DESCRIPTOR_SIZE;
    if (Indexed(name, "RWBUF", "MODULE", RW_COUNT))
        return kBufferModuleLimit;
    if (name == "ALARM_DETAILS")
        return ALARM_DETAILS_SIZE;
    return 0;
}

bool zemSDBackupEntryFromCard(const std::string& name)
{
    // Derived by exclusion, so a new name given a limit counts against the card's size unless it
    // is excluded here.
    return zemSDBackupEntryLimit(name) != 0 && name != "FW_VERSION" && !IsSetupImage(name);
}

bool zemSDBackupEntryIsDefinition(const std::string& name)
{
    using namespace zemSDCard;
    return Indexed(name, "LOG", "MODULE", LOG_COUNT) || Indexed(name, "RWBUF", "MODULE", RW_COUNT) ||
           Indexed(name, "RWBUF", "RAWMODULE", RW_COUNT);
}

namespace
{
// The entries that hold an object's data rather than its definition. Only these are put to the
// caller's `objectLimit`.
bool IsObjectEntry(const std::string& name)
{
    using namespace zemSDCard;
    return name == "AUDIT" || name == "POWER" || Indexed(name, "LOG", "", LOG_COUNT) ||
           Indexed(name, "RWBUF", "", RW_COUNT);
}

// ZIP stores its numbers low byte first, unlike the card's header, which is read with zemBe16 and
// zemBe32. Going byte by byte also needs no alignment, which ZIP records do not have.
uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t Le64(const uint8_t* p)
{
    return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32;
}

// The archive file, read at offsets.
class Archive
{
public:
    explicit Archive(const wxString& path) : m_file(std::fopen(path.utf8_string().c_str(), "rb"))
    {
        // When the size cannot be found it stays 0, and Read then refuses any request for bytes.
        if (m_file && std::fseek(m_file, 0, SEEK_END) == 0)
        {
            const long end = std::ftell(m_file);
            m_size = end > 0 ? uint64_t(end) : 0;
        }
    }
    ~Archive()
    {
        if (m_file)
            std::fclose(m_file);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    uint64_t Size() const { return m_size; }
    // All of [offset, offset + count) or false.
    bool Read(uint64_t offset, void* out, size_t count)
    {
        // Offsets come from the archive and may be any 64-bit number. Subtracting after the first
        // test cannot wrap, whereas `offset + count` could wrap round to a small sum and pass.
        if (offset > m_size || count > m_size - offset)
            return false;
        return fseeko(m_file, off_t(offset), SEEK_SET) == 0 && std::fread(out, 1, count, m_file) == count;
    }

private:
    FILE* m_file;
    uint64_t m_size = 0;
};

constexpr uint32_t kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50, kEnd = 0x06054b50, kEnd64 = 0x06064b50,
                   kEnd64Locator = 0x07064b50;
constexpr size_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22, kEnd64Size = 56, kLocatorSize = 20;
// Deflate gives at most 1,032 bytes for each byte it holds: a claim above
// that is no size the entry's bytes can inflate to.
constexpr uint64_t kDeflateMostRatio = 1032;
// What a deflated entry's bytes get before they show how much they hold.
constexpr uint64_t kFirstGrowth = 64 << 10;

// An entry as the central directory lists it.
struct Listed
{
    std::string name;
    uint16_t flags = 0, method = 0;
    uint32_t crc = 0;
    uint64_t packed = 0, size = 0, local = 0;
    uint64_t data = 0; // where its bytes start, after its local header
};

// Where the central directory lies and how many entries it lists.
struct Directory
{
    uint64_t offset = 0, size = 0, entries = 0;
};

// Searches backwards for the end record, takes the directory's place and entry count from it or
// from its 64-bit counterpart, and accepts them only if they fit in the file. The later stages do
// arithmetic on these values without testing them again.
bool FindDirectory(Archive& archive, Directory& directory, wxString& error)
{
    // The end record stands in the last 22 bytes and the comment after it.
    const uint64_t tail = std::min<uint64_t>(archive.Size(), kEndSize + 0xFFFF);
    std::vector<uint8_t> bytes(tail);
    const uint64_t base = archive.Size() - tail;
    if (tail < kEndSize || !archive.Read(base, bytes.data(), bytes.size()))
    {
        error = "the archive is damaged: it has no directory";
        return false;
    }
    // One past the last place where a whole end record fits, since the loop lowers `at` before
    // using it. With a tail of 100 bytes `at` starts at 79 and the first place tested is 78, which
    // leaves exactly 22 bytes.
    size_t at = tail - kEndSize + 1;
    const uint8_t* end = nullptr;
    // The signature alone may also turn up inside the archive's comment, so a match counts only if
    // the comment length it states fits in the bytes after it.
    while (at-- > 0)
        if (Le32(&bytes[at]) == kEnd && at + kEndSize + Le16(&bytes[at + 20]) <= tail)
        {
            end = &bytes[at];
            break;
        }
    if (!end)
    {
        error = "the archive is damaged: it has no directory";
        return false;
    }
    const uint64_t endAt = base + at;
    directory.entries = Le16(end + 10);
    directory.size = Le32(end + 12);
    directory.offset = Le32(end + 16);
    // The directory must end at or before this place: the end record, or the 64-bit end record
    // when there is one.
    uint64_t limit = endAt;
    // A field filled with ones says that its real value did not fit and stands in the 64-bit
    // record.
    if (directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF)
    {
        // The sizes of a large archive stand in its 64-bit end record.
        uint8_t locator[kLocatorSize], end64[kEnd64Size];
        // The locator stands directly before the end record and gives the 64-bit record's offset.
        // The tests run in this order because each makes the next one's subtraction or read
        // meaningful: without the first, `endAt - kLocatorSize` could wrap.
        if (endAt < kLocatorSize || !archive.Read(endAt - kLocatorSize, locator, sizeof locator) ||
            Le32(locator) != kEnd64Locator || Le64(locator + 8) > endAt - kLocatorSize ||
            !archive.Read(Le64(locator + 8), end64, sizeof end64) || Le32(end64) != kEnd64)
        {
            error = "the archive is damaged: its directory's 64-bit end record is missing";
            return false;
        }
        limit = Le64(locator + 8);
        directory.entries = Le64(end64 + 32);
        directory.size = Le64(end64 + 40);
        directory.offset = Le64(end64 + 48);
    }
    // Every count and size is held against the bytes that are there.
    if (directory.offset > limit || directory.size > limit - directory.offset ||
        directory.entries > directory.size / kCentralSize)
    {
        error = "the archive is damaged: its directory claims more than the file holds";
        return false;
    }
    return true;
}

// The 64-bit fields of an entry that its 32-bit fields mark as elsewhere.
bool ReadLargeFields(const uint8_t* extra, size_t length, Listed& entry)
{
    // The extra field is a row of blocks, each with a 2-byte id, a 2-byte length and that many
    // bytes. Blocks with other ids are stepped over.
    for (size_t at = 0; at + 4 <= length;)
    {
        const uint16_t id = Le16(extra + at), size = Le16(extra + at + 2);
        if (at + 4 + size > length)
            return false;
        if (id == 0x0001)
        {
            const uint8_t* p = extra + at + 4;
            size_t left = size;
            // The block holds only the fields marked with ones, always in this order. If `size` is
            // ordinary but `packed` and `local` are marked, the first 8 bytes are `packed` and the
            // next 8 are `local`, so the order of this list must not change.
            for (uint64_t* field : {&entry.size, &entry.packed, &entry.local})
            {
                if (*field != 0xFFFFFFFF)
                    continue;
                if (left < 8)
                    return false;
                *field = Le64(p);
                p += 8;
                left -= 8;
            }
            return true;
        }
        at += 4 + size;
    }
    // Without a 64-bit block the entry is sound only if none of its fields points to one.
    return entry.size != 0xFFFFFFFF && entry.packed != 0xFFFFFFFF && entry.local != 0xFFFFFFFF;
}

// Lists the directory's entries that `wanted` takes, the first of each name
// only: a name listed again is passed over, never read twice.
bool ListEntries(Archive& archive, const Directory& directory, const std::function<bool(const std::string&)>& wanted,
                 std::vector<Listed>& listed, wxString& error)
{
    std::vector<uint8_t> bytes;
    try
    {
        // FindDirectory has already held this size against the file, so the request is never
        // larger than the archive itself.
        bytes.resize(size_t(directory.size));
    }
    catch (const std::bad_alloc&)
    {
        error = wxString::Format("the archive's directory of %llu bytes does not fit in memory",
                                 static_cast<unsigned long long>(directory.size));
        return false;
    }
    if (!archive.Read(directory.offset, bytes.data(), bytes.size()))
    {
        error = "the archive is damaged: its directory cannot be read";
        return false;
    }
    std::set<std::string> names;
    size_t at = 0;
    for (uint64_t n = 0; n < directory.entries; ++n)
    {
        const uint8_t* h = bytes.data() + at;
        // `at` never passes the end of `bytes`, because each step forward was checked against what
        // was left. The subtraction therefore cannot wrap.
        if (bytes.size() - at < kCentralSize || Le32(h) != kCentralHeader)
        {
            error = wxString::Format("the archive is damaged: its directory breaks off at entry %llu",
                                     static_cast<unsigned long long>(n));
            return false;
        }
        const size_t nameLength = Le16(h + 28), extraLength = Le16(h + 30), commentLength = Le16(h + 32);
        if (bytes.size() - at - kCentralSize < nameLength + extraLength + commentLength)
        {
            error = wxString::Format("the archive is damaged: its directory breaks off at entry %llu",
                                     static_cast<unsigned long long>(n));
            return false;
        }
        Listed entry;
        entry.name.assign(reinterpret_cast<const char*>(h + kCentralSize), nameLength);
        // Moved on before the entry can be passed over, so that `continue` still lands on the next
        // header.
        at += kCentralSize + nameLength + extraLength + commentLength;
        if (!wanted(entry.name) || names.count(entry.name))
            continue;
        // Flags, method, CRC and sizes are taken from the directory alone. Nothing later compares
        // them with the copies in the local header.
        entry.flags = Le16(h + 8);
        entry.method = Le16(h + 10);
        entry.crc = Le32(h + 16);
        entry.packed = Le32(h + 20);
        entry.size = Le32(h + 24);
        entry.local = Le32(h + 42);
        if (!ReadLargeFields(h + kCentralSize + nameLength, extraLength, entry))
        {
            error = wxString::Format("entry %s is damaged: its 64-bit sizes are missing", entry.name);
            return false;
        }
        // Only wanted names are remembered, so the set stays small however many other entries the
        // archive lists.
        names.insert(entry.name);
        listed.push_back(std::move(entry));
    }
    return true;
}

wxString SizeDiffers(const Listed& e)
{
    return wxString::Format("entry %s is damaged: its size differs from the %llu bytes its directory claims", e.name,
                            static_cast<unsigned long long>(e.size));
}

// Finds each entry's bytes behind its local header, and holds what the
// directory claims against them: the bytes lie before the directory, no two
// entries share bytes, and a size is one the bytes can hold.
bool PlaceEntries(Archive& archive, const Directory& directory, std::vector<Listed>& listed, wxString& error)
{
    for (Listed& e : listed)
    {
        uint8_t h[kLocalSize];
        if (e.local > directory.offset || !archive.Read(e.local, h, sizeof h) || Le32(h) != kLocalHeader)
        {
            error = wxString::Format("entry %s is damaged: its local header is missing", e.name);
            return false;
        }
        // The local header's own name and extra lengths are used because its extra field may
        // differ in length from the directory's. The sum cannot wrap, as `local` was just held to
        // lie within the file.
        e.data = e.local + kLocalSize + Le16(h + 26) + Le16(h + 28);
        if (e.data > directory.offset || e.packed > directory.offset - e.data)
        {
            error = wxString::Format("entry %s is damaged: its %llu bytes run past the archive's entries", e.name,
                                     static_cast<unsigned long long>(e.packed));
            return false;
        }
        // Bit 0 of the flags marks an encrypted entry.
        if (e.flags & 1)
        {
            error = wxString::Format("entry %s is encrypted, which no backup is", e.name);
            return false;
        }
        if (e.method != 0 && e.method != Z_DEFLATED)
        {
            error =
                wxString::Format("entry %s is packed by method %u, which no backup uses", e.name, unsigned(e.method));
            return false;
        }
        if (e.method == 0 && e.size != e.packed)
        {
            error = SizeDiffers(e);
            return false;
        }
        // Dividing the claim avoids the overflow that multiplying `packed` could bring. The
        // division rounds down: 10 packed bytes let a claim of up to 11,351 bytes through and
        // refuse 11,352. This is only a coarse filter, since Inflate checks the exact size.
        if (e.method == Z_DEFLATED && e.size / kDeflateMostRatio > e.packed)
        {
            error = wxString::Format("entry %s is damaged: its %llu bytes cannot hold the %llu bytes its directory "
                                     "claims",
                                     e.name, static_cast<unsigned long long>(e.packed),
                                     static_cast<unsigned long long>(e.size));
            return false;
        }
    }
    std::vector<const Listed*> byPlace;
    for (const Listed& e : listed)
        byPlace.push_back(&e);
    // Once sorted by place, comparing neighbours is enough: if each entry ends before the next one
    // starts, no two further apart can meet. Two entries with the same local header fail as well,
    // because the second starts before the first one's data.
    std::sort(byPlace.begin(), byPlace.end(), [](const Listed* a, const Listed* b) { return a->local < b->local; });
    for (size_t i = 1; i < byPlace.size(); ++i)
        if (byPlace[i]->local < byPlace[i - 1]->data + byPlace[i - 1]->packed)
        {
            error = wxString::Format("entry %s shares its bytes with entry %s", byPlace[i]->name, byPlace[i - 1]->name);
            return false;
        }
    return true;
}

// Inflates the entry into `data`, never past its claim. The claim is a
// bound, not a size: a deflated entry grows as its bytes inflate, so that a
// claim its bytes do not keep costs no more than what they hold.
bool Inflate(Archive& archive, const Listed& e, std::vector<uint8_t>& data, wxString& error)
{
    // Turns a failed allocation into an error that names the entry, so a backup too large for
    // memory ends the read and not the program.
    auto grow = [&](uint64_t size) {
        try
        {
            data.resize(size_t(size));
            return true;
        }
        catch (const std::bad_alloc&)
        {
            error = wxString::Format("entry %s: its %llu bytes do not fit in memory", e.name,
                                     static_cast<unsigned long long>(e.size));
            return false;
        }
    };
    // A stored entry's bytes lie in the archive, as many as it claims.
    if (!grow(e.method == 0 ? e.size : std::min<uint64_t>(e.size, kFirstGrowth)))
        return false;
    auto damaged = [&](uint64_t at) {
        error = wxString::Format("entry %s is damaged (at byte %llu)", e.name, static_cast<unsigned long long>(at));
        return false;
    };
    auto sizeDiffers = [&]() {
        error = SizeDiffers(e);
        return false;
    };
    if (e.method == 0)
    {
        if (!data.empty() && !archive.Read(e.data, data.data(), data.size()))
            return damaged(0);
    }
    else
    {
        z_stream z{};
        // Negative window bits select raw deflate data. ZIP entries have no zlib header or
        // trailer, and with positive bits zlib would look for them and fail.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
            return damaged(0);
        // Frees zlib's state on every way out of the loop, including the early returns.
        struct End
        {
            z_stream& z;
            ~End() { inflateEnd(&z); }
        } end{z};
        std::vector<uint8_t> chunk(size_t(std::min<uint64_t>(e.packed, 65536)));
        uint64_t fed = 0, made = 0;
        uint8_t beyond = 0; // where a byte past the claim would go
        for (;;)
        {
            // Input is refilled only when zlib has used up the last piece, since `chunk` is
            // overwritten.
            if (z.avail_in == 0 && fed < e.packed)
            {
                const size_t n = size_t(std::min<uint64_t>(chunk.size(), e.packed - fed));
                if (!archive.Read(e.data + fed, chunk.data(), n))
                    return damaged(made);
                fed += n;
                z.next_in = chunk.data();
                z.avail_in = uInt(n);
            }
            // With the claim reached, the stream may still have its end marker to be read, so
            // inflate is called again with room for one spare byte. If that byte gets filled, the
            // entry holds more than it claims. If the stream ends, the size was right.
            const bool full = made == e.size;
            // Doubles the room up to the claim: an entry of 150,000 bytes gets 65,536, then
            // 131,072, then 150,000. An empty entry is `full` from the start and never gets here.
            if (!full && made == data.size() && !grow(std::min<uint64_t>(e.size, 2 * made)))
                return false;
            // zlib counts its room in a 32-bit uInt, so larger room is offered in pieces of at
            // most 1 GiB.
            const uInt room = uInt(std::min<uint64_t>(data.size() - made, 1u << 30));
            z.next_out = full ? &beyond : data.data() + made;
            z.avail_out = full ? 1 : room;
            const int result = inflate(&z, Z_NO_FLUSH);
            if (full && z.avail_out == 0)
                return sizeDiffers();
            if (!full)
                made += room - z.avail_out;
            if (result == Z_STREAM_END)
                break;
            // Z_BUF_ERROR means that no progress was possible. That is harmless while packed bytes
            // remain to be fed, but with all of them fed the stream is cut short, and going on
            // would loop forever.
            if (result != Z_OK && !(result == Z_BUF_ERROR && z.avail_in == 0 && fed < e.packed))
                return damaged(made);
        }
        // When the two agree, `data` is exactly the entry's size too, because it never grows past
        // the claim and `made` never passes its end.
        if (made != e.size)
            return sizeDiffers();
    }
    // crc32_z takes a size_t length, where crc32 would take only 32 bits. An empty entry gives 0.
    if (uint32_t(crc32_z(0, data.data(), data.size())) != e.crc)
    {
        error = wxString::Format("entry %s is damaged: its bytes do not match its CRC", e.name);
        return false;
    }
    return true;
}

// How far an entry may inflate: 0 passes it over.
struct Room
{
    size_t most = 0;
    bool byDefinition = false; // bounded by its definition, not by its kind
};
} // namespace

bool zemReadSDBackup(const wxString& path, std::vector<zemSDBackupEntry>& entries, wxString& error, size_t limit,
                     const zemSDBackupObjectLimit& objectLimit)
{
    Archive archive(path);
    if (!archive.IsOpen())
    {
        error = wxString::Format("cannot open %s", path);
        return false;
    }
    uint8_t magic[4] = {};
    // "PK\3\4" opens an archive with entries. "PK\5\6" is the end record, which comes first in an
    // archive without entries: such a file reads successfully and gives an empty list.
    if (!archive.Read(0, magic, sizeof magic) || magic[0] != 'P' || magic[1] != 'K' ||
        !((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6)))
    {
        error = "not a ZIP archive";
        return false;
    }
    Directory directory;
    std::vector<Listed> listed;
    if (!FindDirectory(archive, directory, error) ||
        !ListEntries(
            archive, directory, [](const std::string& name) { return zemSDBackupEntryLimit(name) != 0; }, listed,
            error) ||
        !PlaceEntries(archive, directory, listed, error))
        return false;

    // Each entry once, in archive order. With `objectLimit` the definitions
    // come first, wherever they stand: a backup written from a card has each
    // log's and buffer's data before its definition.
    std::vector<zemSDBackupEntry> loaded(listed.size());
    std::vector<bool> kept(listed.size(), false);
    std::vector<zemSDBackupEntry> definitions;
    size_t fromCard = 0, setupImages = 0;
    // Tests an entry's claimed size against its own room and the shared totals, and only then
    // counts and inflates it. A failure ends the whole read, so the totals need no undoing. An
    // entry with no room succeeds without being kept or counted.
    auto read = [&](size_t i, const Room& room) {
        const Listed& e = listed[i];
        if (!room.most)
            return true;
        if (e.size > room.most)
        {
            error = room.byDefinition
                        ? wxString::Format("entry %s is larger than the %zu bytes its definition in the "
                                           "backup holds on a card",
                                           e.name, room.most)
                        : wxString::Format("entry %s is larger than the %zu bytes it can hold", e.name, room.most);
            return false;
        }
        // `fromCard` never exceeds `limit`, since each addition passed this test, so the
        // subtraction cannot wrap. With a limit of 100 and 70 already counted, an entry of 30
        // passes and one of 31 is refused.
        if (zemSDBackupEntryFromCard(e.name) && e.size > limit - fromCard)
        {
            error =
                wxString::Format("entry %s takes the card's entries past the %zu bytes a card holds", e.name, limit);
            return false;
        }
        if (IsSetupImage(e.name) && e.size > kSetupImageLimit - setupImages)
        {
            error = wxString::Format("entry %s takes the setup images past the %zu bytes they may hold together",
                                     e.name, kSetupImageLimit);
            return false;
        }
        if (zemSDBackupEntryFromCard(e.name))
            fromCard += size_t(e.size);
        else if (IsSetupImage(e.name))
            setupImages += size_t(e.size);
        loaded[i].name = e.name;
        kept[i] = true;
        return Inflate(archive, e, loaded[i].data, error);
    };
    // The definitions lent to `objectLimit` in archive order, and given
    // back to their places afterwards.
    std::vector<size_t> defined;
    if (objectLimit)
    {
        for (size_t i = 0; i < listed.size(); ++i)
            if (zemSDBackupEntryIsDefinition(listed[i].name))
            {
                if (!read(i, Room{zemSDBackupEntryLimit(listed[i].name), false}))
                    return false;
                if (kept[i])
                {
                    defined.push_back(i);
                    // Moved out and not copied, which leaves `loaded[i]` without its contents
                    // until the loop after the reading puts them back.
                    definitions.push_back(std::move(loaded[i]));
                }
            }
    }
    for (size_t i = 0; i < listed.size(); ++i)
    {
        const std::string& name = listed[i].name;
        if (objectLimit && zemSDBackupEntryIsDefinition(name))
            continue;
        Room room{zemSDBackupEntryLimit(name), false};
        if (objectLimit && IsObjectEntry(name))
        {
            // Here `defined` is a byte count that hides the index list of the same name. It can
            // only narrow the kind's limit: SIZE_MAX leaves that in force, and 0 makes `read` pass
            // the entry over.
            const size_t defined = objectLimit(name, definitions);
            if (defined < room.most)
                room = Room{defined, true};
        }
        if (!read(i, room))
            return false;
    }
    // Must come before the results are gathered, or the definitions would be returned emptied.
    // Both lists were filled together, so index `d` matches in each.
    for (size_t d = 0; d < defined.size(); ++d)
        loaded[defined[d]] = std::move(definitions[d]);
    std::vector<zemSDBackupEntry> result;
    result.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i)
        if (kept[i])
            result.push_back(std::move(loaded[i]));
    entries.swap(result);
    return true;
}

bool zemWriteSDBackup(const wxString& path, const std::vector<zemSDBackupPart>& parts, const zemSDBackupGoOn& goOn)
{
    // Silences wxWidgets' own log messages for the whole call; the caller learns of a failure from
    // the result alone.
    wxLogNull quiet;
    wxString temp;
    FILE* file = zemOpenSaveFile(path, &temp);
    if (!file)
        return false;
    // The block makes sure that the ZIP stream and the sink are gone before the file behind them
    // is committed or abandoned.
    bool ok = true;
    {
        FileSink sink(file);
        wxZipOutputStream zip(sink, -1, wxConvLocal);
        for (const zemSDBackupPart& part : parts)
        {
            if (goOn && !goOn(false))
            {
                ok = false;
                break;
            }
            ok = zip.PutNextEntry(wxString::FromAscii(part.name.c_str()));
            // An empty part still gets its entry, but its data pointer is not touched.
            if (ok && part.size)
                ok = zip.Write(part.data, part.size).IsOk();
            if (!ok)
                break;
        }
        // Close comes first in the expression so that it runs even after a failure. It also writes
        // the archive's directory, so the sink can be judged only afterwards.
        ok = zip.Close() && ok && sink.IsOk();
    }
    // The final question is put only when the archive was written completely. From here the file
    // is either abandoned or committed, never both.
    if (!ok || (goOn && !goOn(true)))
    {
        zemAbandonSaveFile(file, temp);
        return false;
    }
    return zemCommitSaveFile(file, temp, path);
}

// The result points into `entries`, so it holds only as long as that vector is neither changed nor
// destroyed.
const zemSDBackupEntry* zemFindBackupEntry(const std::vector<zemSDBackupEntry>& entries, const char* name)
{
    for (const zemSDBackupEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}
