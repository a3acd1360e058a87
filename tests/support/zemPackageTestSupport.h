/*
 * Builds test packages in memory, from the inside out. Version strings become a tree of nested
 * nodes, the tree becomes the resource section of a minimal PE image, and the image's bytes can go
 * into a ZIP archive as an entry. Multi-byte numbers in the nodes and the image are written low
 * byte first. A child node must be finished before its parent, which copies its bytes and then
 * measures itself.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/mstream.h>
#include <wx/zipstrm.h>

// Packages made in the tests: a minimal PE32 file with a version resource,
// zipped with the archive writer of the GUI library.
namespace zemPackageTest
{
using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites four bytes that must already exist; unlike the Put functions it does not grow the
// buffer.
inline void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
inline void Pad4(Bytes& b)
{
    while (b.size() % 4)
        b.push_back(0);
}

// One version node: length, value length, type, key, value, children.
inline Bytes Node(const std::string& key, uint16_t type, const Bytes& value, uint16_t valueLength,
                  const std::vector<Bytes>& children = {})
{
    // Reserves the six header bytes, which are filled in last because the total length is known
    // only then.
    Bytes b(6, 0);
    for (char c : key)
        Put16(b, uint8_t(c));
    Put16(b, 0);
    Pad4(b);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& child : children)
    {
        // Padding goes before each child, so the length covers the gaps between children but no
        // padding after the last one.
        Pad4(b);
        b.insert(b.end(), child.begin(), child.end());
    }
    b[0] = uint8_t(b.size());
    b[1] = uint8_t(b.size() >> 8);
    b[2] = uint8_t(valueLength);
    b[3] = uint8_t(valueLength >> 8);
    b[4] = uint8_t(type);
    return b;
}
inline Bytes Text(const std::string& key, const std::string& value)
{
    Bytes v;
    for (char c : value)
        Put16(v, uint8_t(c));
    Put16(v, 0);
    // The value length counts characters with the terminator, not bytes: key "A" with value "B"
    // gives length 2 in a node of 16 bytes.
    return Node(key, 1, v, uint16_t(value.size() + 1));
}

// The version data with the given strings ({key, value}); no translation
// leaves the VarFileInfo out.
inline Bytes VersionInfo(const std::vector<std::pair<std::string, std::string>>& strings, bool translation = true)
{
    Bytes fixed(52, 0);
    Set32(fixed, 0, 0xFEEF04BD);
    std::vector<Bytes> texts;
    for (const auto& s : strings)
        texts.push_back(Text(s.first, s.second));
    std::vector<Bytes> children = {Node("StringFileInfo", 1, {}, 0, {Node("040904B0", 1, {}, 0, texts)})};
    // Read as little-endian words, these bytes are 0x0409 and 0x04B0, the pair that the string
    // table's key spells in hex.
    if (translation)
        children.push_back(Node("VarFileInfo", 1, {}, 0, {Node("Translation", 0, {0x09, 0x04, 0xB0, 0x04}, 4)}));
    return Node("VS_VERSION_INFO", 0, fixed, 52, children);
}

constexpr uint32_t kSectionRva = 0x1000;
constexpr uint32_t kRawOffset = 0x200;
constexpr size_t kDataEntryRvaAt = kRawOffset + 0x48; // where the version data's RVA is written

// A PE32 image with one resource section; empty version data leaves the
// resource directory out.
inline Bytes PeFile(const Bytes& version)
{
    Bytes resource;
    if (!version.empty())
    {
        // Each directory takes 16 header bytes and one 8-byte entry, 0x18 in all, so the three
        // start at 0, 0x18 and 0x30 and end at 0x48. The high bit of a target marks another
        // directory; the last target lacks it and leads to the data entry.
        auto directory = [&](uint32_t id, uint32_t target) {
            Bytes d(12, 0);
            Put16(d, 0);
            Put16(d, 1);
            Put32(d, id);
            Put32(d, target);
            resource.insert(resource.end(), d.begin(), d.end());
        };
        directory(16, 0x80000000u | 0x18);
        directory(1, 0x80000000u | 0x30);
        directory(0x409, 0x48);
        // The data entry holds an address in the loaded image, 0x1058, not an offset within the
        // section.
        Put32(resource, kSectionRva + 0x58);
        Put32(resource, uint32_t(version.size()));
        Put32(resource, 0);
        Put32(resource, 0);
        resource.resize(0x58, 0);
        resource.insert(resource.end(), version.begin(), version.end());
        Pad4(resource);
    }
    Bytes pe(0x40, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    Set32(pe, 0x3C, 0x40);
    Put32(pe, 0x00004550);
    Put16(pe, 0x14C);
    Put16(pe, 1);
    Put32(pe, 0);
    Put32(pe, 0);
    Put32(pe, 0);
    Put16(pe, 224);
    Put16(pe, 0x2102);
    const size_t optional = pe.size();
    pe.resize(optional + 224, 0);
    pe[optional] = 0x0B;
    pe[optional + 1] = 0x01;
    Set32(pe, optional + 92, 16);
    if (!resource.empty())
    {
        // The data directories start at 96 with 8 bytes each, so 16 further on is the third, the
        // resource directory. Without version data it stays zero.
        Set32(pe, optional + 96 + 16, kSectionRva);
        Set32(pe, optional + 96 + 20, uint32_t(resource.size()));
    }
    Bytes section(40, 0);
    section[0] = '.';
    section[1] = 'r';
    Set32(section, 8, uint32_t(resource.size()));
    Set32(section, 12, kSectionRva);
    Set32(section, 16, uint32_t(resource.size()));
    Set32(section, 20, kRawOffset);
    pe.insert(pe.end(), section.begin(), section.end());
    // The headers end at 0x160; zeros fill up to the raw offset that the section header names.
    pe.resize(kRawOffset, 0);
    pe.insert(pe.end(), resource.begin(), resource.end());
    return pe;
}

// A ZIP archive of the given entries ({name, data}), stored or deflated.
inline Bytes Zip(const std::vector<std::pair<std::string, Bytes>>& entries, bool deflate = true)
{
    wxMemoryOutputStream memory;
    {
        wxZipOutputStream zip(memory, deflate ? -1 : 0);
        for (const auto& e : entries)
        {
            auto* entry = new wxZipEntry(e.first);
            entry->SetMethod(deflate ? wxZIP_METHOD_DEFLATE : wxZIP_METHOD_STORE);
            zip.PutNextEntry(entry);
            zip.Write(e.second.data(), e.second.size());
        }
        // Close writes the central directory, so it must come before the bytes are copied out.
        zip.Close();
    }
    Bytes bytes(memory.GetSize());
    memory.CopyTo(bytes.data(), bytes.size());
    return bytes;
}
} // namespace zemPackageTest
