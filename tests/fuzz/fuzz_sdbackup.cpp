// The SD backup reader and the readers over its entries. Input starting with
// "PK" is the archive itself, read with and without the reference setup;
// otherwise it is a list of entries (a name chosen by one byte, a length,
// the bytes) that the harness zips, so that mutations reach the entries'
// readers, and the first byte's top bit picks the reading with the
// reference setup. The alarm-detail area is large: its entry's bytes are
// patches (zemFuzzPatch.h) to an area of zeros.
#include "zemFuzzBudget.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include <string>
#include <vector>
#include <wx/init.h>

#include "common/zemMessageSeam.h"
#include "sdcard/zemSDBackupFile.h"
#include "sdcard/zemSDCardManager.h"
#include "zemCardTestUnit.h"
#include "zemFuzzPatch.h"

namespace
{
const char* const kNames[] = {"FW_VERSION",   "TRANSLATION",  "CUSTOMID_TEXT",   "CUSTOMIDS", "AUDIT",
                              "POWER",        "LOG0",         "LOG0MODULE",      "LOG1",      "LOG1MODULE",
                              "RWBUF0",       "RWBUF0MODULE", "RWBUF0RAWMODULE", "RWBUF1",    "RWBUF1RAWMODULE",
                              "ALARM_DETAILS"};
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init; // the manager is a thread of wx's
    static const zemMessageHandler quiet =
        zemSetMessageHandler([](const wxString&, const wxString&, long) { return wxOK; });
    (void)quiet;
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
        if (size)
            readings = {(data[0] & 0x80) != 0};
        std::vector<zemSDBackupPart> parts;
        std::vector<uint8_t> alarmDetails;
        while (size >= 3)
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
    for (bool reference : readings)
    {
        zemSDCardJobArgs args;
        args.firmware = zemVersionNumber(zemCardTestUnit::VERSION);
        args.fromBackupFile = true;
        args.backupToRead = wxString::FromUTF8(path);
        args.referenceSetup = reference;
        zemSDCardManager manager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit)));
        if (manager.ReadHeader())
            manager.PrepareData();
        for (zemProgressMessage* m : manager.TakeMessages())
            delete m;
    }
    return 0;
}
