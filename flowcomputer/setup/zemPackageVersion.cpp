/*
 * Finds the product name and version of an assembly inside a served ZIP package, working on bytes
 * in memory. The report takes each .xap file, extracts the assembly, then reads its version
 * resource. That reading goes from the PE headers to the section table, through the resource
 * directory to the version data, and then through a tree of nodes. The byte view supplies the
 * bounds checks that the PE steps build on, and a failed step ends the search with false.
 */
#include "setup/zemPackageVersion.h"

#include <algorithm>
#include <memory>

#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include "common/zemCommon.h"

namespace
{
// A bounded view of the bytes: reads outside give false, never a crash.
class Bytes
{
public:
    // Keeps the pointer without copying, so the caller's buffer must outlive the view.
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // The subtraction runs only once the offset is known to be within the size, so it cannot wrap.
    // With 100 bytes, offset 98 and length 2 pass, while offset 99 and length 2 fail.
    bool Has(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }
    bool U16(uint64_t offset, uint32_t& v) const
    {
        if (!Has(offset, 2))
            return false;
        // Low byte first: the bytes 4D 5A give 0x5A4D.
        v = uint32_t(m_data[offset]) | uint32_t(m_data[offset + 1]) << 8;
        return true;
    }
    bool U32(uint64_t offset, uint32_t& v) const
    {
        uint32_t lo = 0, hi = 0;
        // Both halves are read before v is set, so a failed read leaves v unchanged.
        if (!U16(offset, lo) || !U16(offset + 2, hi))
            return false;
        v = lo | hi << 16;
        return true;
    }
    size_t Size() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// va and span give the range in memory, raw and rawSize the range in the file.
struct Section
{
    uint32_t va, span, raw, rawSize;
};

// File offset of an RVA, inside a section's raw data.
bool RvaToOffset(const std::vector<Section>& sections, uint32_t rva, uint32_t length, uint64_t& offset)
{
    // The first section containing the address decides. With va 0x1000 and raw 0x400, address
    // 0x1010 maps to offset 0x410.
    for (const Section& s : sections)
        if (rva >= s.va && uint64_t(rva) - s.va < s.span)
        {
            const uint64_t inside = uint64_t(rva) - s.va;
            // An address can lie in the memory range yet past the bytes stored in the file; such
            // data has no offset to return.
            if (inside + length > s.rawSize)
                return false;
            offset = uint64_t(s.raw) + inside;
            return true;
        }
    return false;
}

// One node of the version data: length, value length, type, key, value,
// children, all inside [start, end).
struct Node
{
    // All positions are offsets into the whole buffer, not relative to the node.
    uint64_t start = 0, end = 0;
    uint32_t valueLength = 0, type = 0;
    wxString key;
    uint64_t value = 0, children = 0;
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
uint64_t Align4(uint64_t v)
{
    return (v + 3) & ~uint64_t(3);
}

bool ReadNode(const Bytes& b, uint64_t at, uint64_t limit, Node& node)
{
    uint32_t length = 0;
    if (!b.U16(at, length) || !b.U16(at + 2, node.valueLength) || !b.U16(at + 4, node.type))
        return false;
    // The minimum of 6 covers the three header words and also guarantees that a walk over siblings
    // moves forward. The limit keeps a child inside its parent.
    if (length < 6 || at + length > limit)
        return false;
    node.start = at;
    node.end = at + length;
    node.key.clear();
    uint64_t p = at + 6;
    // Reads 16-bit characters up to a zero, which must itself lie inside the node.
    for (;; p += 2)
    {
        uint32_t c = 0;
        if (p + 2 > node.end || !b.U16(p, c))
            return false;
        if (c == 0)
            break;
        node.key += wxUniChar(c);
    }
    // p stands on the terminator, so the value starts after it, aligned. For a node at 0 with key
    // "VarFileInfo", p is 28 and the value begins at 32.
    node.value = Align4(p + 2);
    // Text values count characters, binary ones bytes.
    const uint64_t valueBytes = node.type == 1 ? uint64_t(node.valueLength) * 2 : node.valueLength;
    // Alignment can carry the value past the end, so that is tested before the subtraction.
    if (node.value > node.end || valueBytes > node.end - node.value)
        return false;
    // For a leaf this may lie beyond the node's end; ForChildren then finds no room for a header
    // and visits nothing.
    node.children = Align4(node.value + valueBytes);
    return true;
}

// Visits children in file order until the visitor returns false. A malformed child ends the walk
// silently, because the position of the next one depends on its length.
template <class F> void ForChildren(const Bytes& b, const Node& parent, F visit)
{
    uint64_t at = parent.children;
    Node child;
    while (at + 6 <= parent.end && ReadNode(b, at, parent.end, child))
    {
        if (!visit(child))
            return;
        at = Align4(child.end);
    }
}

wxString TextValue(const Bytes& b, const Node& node)
{
    wxString text;
    // Bounded by the node's end rather than by valueLength; a zero character ends the text
    // earlier.
    for (uint64_t p = node.value; p + 2 <= node.end; p += 2)
    {
        uint32_t c = 0;
        if (!b.U16(p, c) || c == 0)
            break;
        text += wxUniChar(c);
    }
    return text;
}

// The resource's version data: type 16, its first name, its first language.
bool FindVersionData(const Bytes& b, uint64_t& offset, uint32_t& length)
{
    uint32_t lfanew = 0, signature = 0, sectionCount = 0, optionalSize = 0, magic = 0;
    if (!b.U16(0, magic) || magic != 0x5A4D || !b.U32(0x3C, lfanew) || !b.U32(lfanew, signature) ||
        signature != 0x00004550)
        return false;
    const uint64_t coff = uint64_t(lfanew) + 4;
    if (!b.U16(coff + 2, sectionCount) || !b.U16(coff + 16, optionalSize))
        return false;
    const uint64_t optional = coff + 20;
    if (!b.U16(optional, magic) || (magic != 0x10B && magic != 0x20B))
        return false;
    // The directory count sits at a different place in the 32-bit and 64-bit headers. The resource
    // entry is the third, so its address is at 92 + 4 + 16 = 112 in a 32-bit header.
    const uint64_t countAt = optional + (magic == 0x10B ? 92 : 108);
    uint32_t dirCount = 0, resourceRva = 0, resourceSize = 0;
    if (!b.U32(countAt, dirCount) || dirCount < 3 || countAt + 4 + 3 * 8 > optional + optionalSize)
        return false;
    if (!b.U32(countAt + 4 + 2 * 8, resourceRva) || !b.U32(countAt + 4 + 2 * 8 + 4, resourceSize) || resourceRva == 0)
        return false;
    std::vector<Section> sections;
    const uint64_t table = optional + optionalSize;
    // Checking the whole table once is what lets the loop below ignore the results of its header
    // reads.
    if (!b.Has(table, uint64_t(sectionCount) * 40))
        return false;
    for (uint32_t i = 0; i < sectionCount; ++i)
    {
        Section s{};
        uint32_t virtualSize = 0;
        b.U32(table + i * 40 + 8, virtualSize);
        b.U32(table + i * 40 + 12, s.va);
        b.U32(table + i * 40 + 16, s.rawSize);
        b.U32(table + i * 40 + 20, s.raw);
        if (!b.Has(s.raw, s.rawSize))
            continue; // a section whose bytes are not in the file maps nothing
        // Either size may be the larger, so the span covers both; RvaToOffset still refuses
        // anything past rawSize.
        s.span = std::max(virtualSize, s.rawSize);
        sections.push_back(s);
    }
    uint64_t base = 0;
    if (!RvaToOffset(sections, resourceRva, 16, base))
        return false;
    // The declared size may reach beyond the file, so the end is capped at the buffer.
    const uint64_t resourceEnd = std::min<uint64_t>(b.Size(), base + resourceSize);

    // Three levels: type, name, language. The first level looks for the
    // version type; the others take their first entry.
    uint64_t dir = base;
    for (int level = 0; level < 3; ++level)
    {
        uint32_t named = 0, ids = 0;
        if (dir + 16 > resourceEnd || !b.U16(dir + 12, named) || !b.U16(dir + 14, ids))
            return false;
        // Named entries come first and numbered ones follow directly, so both are scanned as one
        // array of 8-byte entries.
        const uint64_t count = uint64_t(named) + ids;
        if (count == 0 || dir + 16 + count * 8 > resourceEnd)
            return false;
        uint32_t target = 0;
        bool found = false;
        for (uint64_t i = 0; i < count && !found; ++i)
        {
            uint32_t name = 0;
            b.U32(dir + 16 + i * 8, name);
            // A named entry has its high bit set, so it cannot equal 16 by chance.
            if (level > 0 || name == 16)
            {
                b.U32(dir + 16 + i * 8 + 4, target);
                found = true;
            }
        }
        if (!found)
            return false;
        // The high bit marks a subdirectory and the rest is an offset from the resource base:
        // 0x80000018 leads to base + 0x18.
        const bool subdirectory = (target & 0x80000000u) != 0;
        const uint64_t next = base + (target & 0x7FFFFFFFu);
        if (level < 2)
        {
            if (!subdirectory)
                return false;
            dir = next;
            continue;
        }
        if (subdirectory || next + 16 > resourceEnd)
            return false;
        // The data entry holds an address in memory, not an offset from the base, so it goes
        // through the section table again.
        uint32_t dataRva = 0;
        b.U32(next, dataRva);
        b.U32(next + 4, length);
        return RvaToOffset(sections, dataRva, length, offset);
    }
    return false;
}
} // namespace

// Needs two passes over the tree, since the key of the string table is built from the translation.
// Either output pointer may be null, and neither string is touched on failure.
bool zemReadVersionResource(const uint8_t* data, size_t size, wxString* productName, wxString* productVersion)
{
    if (!data)
        return false;
    const Bytes b(data, size);
    uint64_t offset = 0;
    uint32_t length = 0;
    if (!FindVersionData(b, offset, length))
        return false;
    Node root;
    if (!ReadNode(b, offset, offset + length, root))
        return false;

    bool translated = false;
    uint32_t language = 0, codePage = 0;
    ForChildren(b, root, [&](const Node& info) {
        if (info.key != "VarFileInfo")
            return true;
        ForChildren(b, info, [&](const Node& var) {
            // Only the first language and code page pair is used; once it is read, both walks
            // stop.
            if (var.key == "Translation" && var.valueLength >= 4)
                translated = b.U16(var.value, language) && b.U16(var.value + 2, codePage);
            return !translated;
        });
        return !translated;
    });
    if (!translated)
        return false;

    // Language 0x0409 with code page 0x04B0 gives "040904b0".
    const wxString wanted = wxString::Format("%04x%04x", language, codePage);
    wxString name = "???", version = "???";
    ForChildren(b, root, [&](const Node& info) {
        if (info.key != "StringFileInfo")
            return true;
        ForChildren(b, info, [&](const Node& table) {
            // Files hold the key in upper case.
            if (!table.key.IsSameAs(wanted, false))
                return true;
            ForChildren(b, table, [&](const Node& entry) {
                if (entry.key == "ProductName")
                    name = TextValue(b, entry);
                else if (entry.key == "ProductVersion")
                    version = TextValue(b, entry);
                return true;
            });
            return false;
        });
        return false;
    });
    if (productName)
        *productName = name;
    if (productVersion)
        *productVersion = version;
    return true;
}

zemPackageEntry zemExtractPackageEntry(const uint8_t* zip, size_t size, const wxString& lowerName,
                                       std::vector<uint8_t>& out, size_t maximum)
{
    // Cleared first, so earlier contents cannot pass for a result when the entry is missing.
    out.clear();
    if (!zip || size == 0)
        return zemPackageEntry::Missing;
    wxMemoryInputStream memory(zip, size);
    wxZipInputStream archive(memory, wxConvLocal);
    // Each returned entry belongs to the caller, and the pointer frees it on the next step or on
    // return.
    for (std::unique_ptr<wxZipEntry> entry(archive.GetNextEntry()); entry; entry.reset(archive.GetNextEntry()))
    {
        // The internal name keeps folders with "/": only a top-level entry matches.
        if (entry->GetInternalName().Lower() != lowerName)
            continue;
        uint8_t chunk[16384];
        while (true)
        {
            archive.Read(chunk, sizeof chunk);
            const size_t got = archive.LastRead();
            if (got == 0)
                break;
            // Tested before appending, so the buffer stays within the limit whatever size the
            // archive declares. With a maximum of 20000, a second full chunk would make 32768 and
            // the entry is refused.
            if (out.size() + got > maximum)
            {
                out.clear();
                return zemPackageEntry::Unreadable;
            }
            out.insert(out.end(), chunk, chunk + got);
        }
        // A read of zero bytes means either the end or a failure; the stream's state tells them
        // apart, and partial data is dropped.
        if (archive.GetLastError() != wxSTREAM_EOF && archive.GetLastError() != wxSTREAM_NO_ERROR)
        {
            out.clear();
            return zemPackageEntry::Unreadable;
        }
        return zemPackageEntry::Found;
    }
    return zemPackageEntry::Missing;
}

wxString zemPackageVersionReport(const std::vector<zemServedFile>& files)
{
    // This text stands only if no file qualifies; the first .xap file clears it.
    wxString report = zemTranslate("No .xap files found.");
    bool first = true;
    for (const zemServedFile& file : files)
    {
        if (!file.webPath.Right(4).Lower().IsSameAs(".xap"))
            continue;
        if (first)
            report.clear();
        first = false;
        std::vector<uint8_t> assembly;
        // The name is given in lower case because entry names are lowered before the comparison.
        const zemPackageEntry found = zemExtractPackageEntry(file.data, file.size, "tlx.diagnostics.dll", assembly);
        if (found == zemPackageEntry::Missing)
        {
            report +=
                wxString::Format("\n%s: Error, could not find \"TLX.Diagnostics.dll\" in archive.\n", file.webPath);
            continue;
        }
        wxString name, version;
        // An assembly that is too large or unreadable gets the same message as one without version
        // data.
        if (found != zemPackageEntry::Found ||
            !zemReadVersionResource(assembly.data(), assembly.size(), &name, &version))
        {
            report += wxString::Format("\n%s: Error, could not retrieve file version info.\n", file.webPath);
            continue;
        }
        report += wxString::Format("\n%s:\nProduct name: %s\nVersion: %s\n", file.webPath, name, version);
    }
    return report;
}
