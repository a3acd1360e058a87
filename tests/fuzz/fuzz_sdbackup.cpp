// The SD backup reader and the readers over its entries. Input starting with
// "PK" is the archive itself, read with and without the reference setup;
// otherwise it is a list of at most 4,096 entries (a name chosen by one
// byte, a length, the bytes) that the harness zips, so that mutations reach
// the entries' readers, and the first byte's top bit picks the reading with the
// reference setup. The alarm-detail area is large: its entry's bytes are
// patches (zemFuzzPatch.h) to an area of zeros. An archive's entries are
// bytes the reader reads once inflated: the budget counts them as read, each
// first entry of a name at what its bytes really inflate to, up to the size
// its directory claims. A claim its bytes do not keep raises no budget.
#include "zemFuzzBudget.h"
#include "zemFuzzInflate.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/init.h>

#include "common/threads/zemMessageSeam.h"
#include "sdcard/zemSDBackupFile.h"
#include "sdcard/zemSDCardManager.h"
#include "zemCardTestUnit.h"
#include "zemFuzzCardRun.h"
#include "zemFuzzPatch.h"
#include "zemFuzzQuiet.h"

namespace
{
const char* const kNames[] = {"FW_VERSION",   "TRANSLATION",  "CUSTOMID_TEXT",   "CUSTOMIDS", "AUDIT",
                              "POWER",        "LOG0",         "LOG0MODULE",      "LOG1",      "LOG1MODULE",
                              "RWBUF0",       "RWBUF0MODULE", "RWBUF0RAWMODULE", "RWBUF1",    "RWBUF1RAWMODULE",
                              "ALARM_DETAILS"};

constexpr size_t kMostEntries = 4096;

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int width)
{
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | b[at + i];
    return v;
}

// What the archive's entries inflate to, from the layout's own records: the
// end record's directory offset and count, then per central header the
// method at 10, the packed and full sizes at 20 and 24, the name's length at
// 28 and the local header's offset at 42; a local header holds its name's
// and extra field's lengths at 26 and 28 before its bytes at 30.
size_t InflatedBytes(const std::vector<uint8_t>& zip)
{
    if (zip.size() < 22)
        return 0;
    size_t end = zip.size() - 22;
    const size_t lowest = zip.size() > 22 + 65535 ? zip.size() - 22 - 65535 : 0;
    while (Le(zip, end, 4) != 0x06054b50)
    {
        if (end == lowest)
            return 0;
        --end;
    }
    const uint32_t count = Le(zip, end + 10, 2);
    size_t at = Le(zip, end + 16, 4);
    std::set<std::string> seen;
    size_t total = 0;
    for (uint32_t i = 0; i < count && at + 46 <= zip.size() && Le(zip, at, 4) == 0x02014b50; ++i)
    {
        const uint32_t method = Le(zip, at + 10, 2);
        uint64_t packed = Le(zip, at + 20, 4), full = Le(zip, at + 24, 4), local = Le(zip, at + 42, 4);
        const size_t nameLength = Le(zip, at + 28, 2), extraLength = Le(zip, at + 30, 2);
        if (at + 46 + nameLength + extraLength > zip.size())
            break;
        const std::string name(zip.begin() + at + 46, zip.begin() + at + 46 + nameLength);
        // A field of all ones stands in the extra field of id 1, 8 bytes each
        // in the order full size, packed size, local header's offset.
        for (size_t x = at + 46 + nameLength; x + 4 <= at + 46 + nameLength + extraLength; x += 4 + Le(zip, x + 2, 2))
            if (Le(zip, x, 2) == 1)
            {
                size_t field = x + 4;
                for (uint64_t* value : {&full, &packed, &local})
                    if (*value == 0xFFFFFFFF && field + 8 <= zip.size())
                    {
                        *value = uint64_t(Le(zip, field, 4)) | uint64_t(Le(zip, field + 4, 4)) << 32;
                        field += 8;
                    }
                break;
            }
        if (seen.insert(name).second && local <= zip.size() && zip.size() - local >= 30)
        {
            const size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
            if (data <= zip.size() && packed <= zip.size() - data)
                total +=
                    method == 8 ? zemFuzzRawInflated(zip.data() + data, size_t(packed), size_t(full)) : size_t(packed);
        }
        at += 46 + nameLength + extraLength + Le(zip, at + 32, 2);
    }
    return total;
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    zemFuzzQuiet(); // the manager is a thread of wx's
    // A fresh unit each run: a reference backup replaces blocks of its setup.
    zemCardTestUnit unit;
    zemCardSetup cards(unit);
    // One file per fuzzing process, removed when it ends.
    static const struct Scratch
    {
        std::string path = "/tmp/fuzz_sdbackup." + std::to_string(getpid()) + ".T36_SDBK";
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;

    std::vector<bool> readings = {false, true};
    if (size >= 2 && data[0] == 'P' && data[1] == 'K')
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    else
    {
        // Framing and zipping the entries is the harness's: a few bytes of
        // input make an entry that the writer holds in far more.
        zemFuzzHarnessWork harness;
        if (size)
            readings = {(data[0] & 0x80) != 0};
        std::vector<zemSDBackupPart> parts;
        std::vector<uint8_t> alarmDetails;
        // The writer takes seconds and a gigabyte for a few hundred thousand
        // entries; larger directories come in the archive's own form.
        while (size >= 3 && parts.size() < kMostEntries)
        {
            const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
            size_t count = std::min<size_t>(size_t(data[1]) << 8 | data[2], size - 3);
            data += 3;
            size -= 3;
            if (std::string(name) == "ALARM_DETAILS")
            {
                alarmDetails.assign(404780, 0);
                zemFuzzPatchArea(data, count, alarmDetails);
                parts.push_back({name, alarmDetails.data(), alarmDetails.size()});
            }
            else
                parts.push_back({name, data, count});
            data += count;
            size -= count;
        }
        if (!zemWriteSDBackup(wxString::FromUTF8(path), parts))
            return 0;
    }
    {
        zemFuzzHarnessWork harness;
        std::ifstream written(path, std::ios::binary);
        const std::vector<uint8_t> zip{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
        zemFuzzBudgetRead(InflatedBytes(zip));
    }
    for (bool reference : readings)
    {
        zemSDCardJobArgs args;
        args.firmware = zemVersionNumber(zemCardTestUnit::VERSION);
        args.fromBackupFile = true;
        args.backupToRead = wxString::FromUTF8(path);
        args.referenceSetup = reference;
        zemFuzzCardRun(args, unit);
    }
    return 0;
}
