/*
 * Checks how product name and version are read from a PE file's version resource, and how a report
 * is made of them for the .xap archives among a set of served files. Test helpers build PE images
 * and ZIP archives in memory, which are then passed whole, altered or cut short. The tests go from
 * the resource reader to the report and end with the extraction of a single archive entry, where
 * declared sizes must not decide how much is allocated.
 */
#include <gtest/gtest.h>

#include "setup/zemPackageVersion.h"
#include "zemPackageTestSupport.h"

namespace
{
using namespace zemPackageTest;

const std::vector<std::pair<std::string, std::string>> kStrings = {
    {"CompanyName", "Quelma"}, {"ProductName", "TLX Diagnostics"}, {"ProductVersion", "2.3.4.5"}};

wxString Report(const std::vector<std::pair<wxString, Bytes>>& files)
{
    std::vector<zemServedFile> served;
    // The served entries point into the caller's bytes instead of copying them; the vector passed
    // in outlives the call, so the pointers stay valid.
    for (const auto& f : files)
        served.push_back({f.first, f.second.data(), f.second.size()});
    return zemPackageVersionReport(served);
}

TEST(zemPackageVersion, VersionResource_ReadFromTheBytes)
{
    const Bytes pe = PeFile(VersionInfo(kStrings));
    wxString name, version;
    ASSERT_TRUE(zemReadVersionResource(pe.data(), pe.size(), &name, &version));
    EXPECT_EQ(name, "TLX Diagnostics");
    EXPECT_EQ(version, "2.3.4.5");

    const Bytes unnamed = PeFile(VersionInfo({{"ProductVersion", "1.0"}}));
    ASSERT_TRUE(zemReadVersionResource(unnamed.data(), unnamed.size(), &name, &version));
    EXPECT_EQ(name, "???");
    EXPECT_EQ(version, "1.0");
}

TEST(zemPackageVersion, VersionResource_BadBytesGiveFalse)
{
    const Bytes good = PeFile(VersionInfo(kStrings));
    Bytes pastEnd = good;
    Set32(pastEnd, kDataEntryRvaAt, 0x7FFFFFF0);
    Bytes hugeLength = good;
    // In a PE resource data entry the length follows the four-byte RVA, hence the + 4.
    Set32(hugeLength, kDataEntryRvaAt + 4, 0x80000000u);
    Bytes deepLoop = good; // the name level points back at the root
    // A resource directory has a 16-byte header, and the second half of its first entry is an
    // offset whose top bit marks a subdirectory. 0x80000000 thus names a subdirectory at offset 0,
    // the root, and an unbounded walk would never end.
    Set32(deepLoop, kRawOffset + 16 + 4, 0x80000000u);
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no resource", PeFile({})},
        {"no translation", PeFile(VersionInfo(kStrings, false))},
        {"truncated in the headers", Bytes(good.begin(), good.begin() + 0x100)},
        {"truncated in the resource", Bytes(good.begin(), good.end() - 40)},
        {"RVA past the end", pastEnd},
        {"length past the end", hugeLength},
        {"a directory pointing back", deepLoop},
        {"not a PE file", Bytes(500, 0x4D)},
        {"empty", Bytes()},
    };
    for (const auto& c : cases)
    {
        wxString name = "kept", version = "kept";
        EXPECT_FALSE(zemReadVersionResource(c.bytes.data(), c.bytes.size(), &name, &version)) << c.what;
    }
}

TEST(zemPackageVersion, Report_LinesPerPackageInFileOrder)
{
    const Bytes assembly = PeFile(VersionInfo(kStrings));
    const Bytes other = PeFile(VersionInfo({{"ProductName", "Other"}, {"ProductVersion", "9.1"}}));
    const Bytes page = {'<', 'h', '>'};
    // The extension must end the name, so ".xapx" does not count, whereas ".XAP" further down does
    // because case is ignored.
    EXPECT_EQ(Report({{"/index.html", page}, {"/app.xapx", page}}), "No .xap files found.");
    EXPECT_EQ(Report({}), "No .xap files found.");

    EXPECT_EQ(Report({{"/index.html", page},
                      {"/ClientBin/TLX.XAP", Zip({{"AppManifest.xaml", page}, {"TLX.Diagnostics.dll", assembly}})},
                      {"/b.xap", Zip({{"tlx.diagnostics.dll", other}}, false)}}),
              "\n/ClientBin/TLX.XAP:\nProduct name: TLX Diagnostics\nVersion: 2.3.4.5\n"
              "\n/b.xap:\nProduct name: Other\nVersion: 9.1\n");

    const wxString missing = "\n/a.xap: Error, could not find \"TLX.Diagnostics.dll\" in archive.\n";
    // The assembly is looked for by its full entry name, so one inside a folder counts as missing.
    // Bytes that are no archive give the same message.
    EXPECT_EQ(Report({{"/a.xap", Zip({{"bin/TLX.Diagnostics.dll", assembly}})}}), missing) << "in a folder";
    EXPECT_EQ(Report({{"/a.xap", Zip({{"Other.dll", assembly}})}}), missing);
    EXPECT_EQ(Report({{"/a.xap", page}}), missing) << "not an archive";
    EXPECT_EQ(Report({{"/a.xap", Zip({{"TLX.Diagnostics.dll", PeFile({})}})}}),
              "\n/a.xap: Error, could not retrieve file version info.\n");
}

TEST(zemPackageVersion, Entry_ReadAsTheArchiveYieldsIt)
{
    const Bytes assembly = PeFile(VersionInfo(kStrings));
    Bytes zip = Zip({{"TLX.Diagnostics.dll", assembly}}, false);
    // Every size field of the archive declares 2 GB: nothing is allocated by them.
    const std::string name = "TLX.Diagnostics.dll";
    // ZIP fields are not aligned, so every byte offset is tried for a 32-bit little-endian value
    // equal to the assembly's size.
    for (size_t at = 0; at + 4 <= zip.size(); ++at)
    {
        const uint32_t v =
            uint32_t(zip[at]) | uint32_t(zip[at + 1]) << 8 | uint32_t(zip[at + 2]) << 16 | uint32_t(zip[at + 3]) << 24;
        if (v == assembly.size())
            Set32(zip, at, 0x80000000u);
    }
    std::vector<uint8_t> out;
    const zemPackageEntry result = zemExtractPackageEntry(zip.data(), zip.size(), "tlx.diagnostics.dll", out);
    EXPECT_NE(result, zemPackageEntry::Missing);
    // The output is bounded by the bytes the archive really has, not by the declared 2 GB.
    EXPECT_LE(out.size(), zip.size());
    const wxString report = Report({{"/a.xap", zip}});
    EXPECT_TRUE(report.StartsWith("\n/a.xap")) << report;

    // Pointer and size come from two separately built archives, which relies on Zip giving the
    // same bytes each time. Both temporaries live until the statement ends.
    EXPECT_EQ(zemExtractPackageEntry(Zip({{"TLX.Diagnostics.dll", assembly}}).data(),
                                     Zip({{"TLX.Diagnostics.dll", assembly}}).size(), "tlx.diagnostics.dll", out, 100),
              zemPackageEntry::Unreadable)
        << "larger than the maximum";
    // A refused entry leaves nothing in the output, not even bytes from the extraction before.
    EXPECT_TRUE(out.empty());
}
} // namespace
