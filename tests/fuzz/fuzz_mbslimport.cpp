// The register-map file reader, fed arbitrary bytes: import, then export what
// was read and import that again; the second import must give the same map.
#include "zemFuzzBudget.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>
#include <wx/init.h>

#include "common/threads/zemMessageSeam.h"
#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"
#include "zemBareSetupUnit.h"
#include "zemFuzzQuiet.h"

namespace
{
std::string TempPath(const char* name)
{
    static const std::string dir = [] {
        char pattern[] = "/tmp/fuzz_mbsl_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    return dir + "/" + name;
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    zemFuzzQuiet();
    const std::string input = TempPath("in.mbsl"), output = TempPath("out.mbsl");
    FILE* file = fopen(input.c_str(), "wb");
    if (!file)
        return 0;
    fwrite(data, 1, size, file);
    fclose(file);

    zemBareSetupUnit unit;
    zemSetupData setup(&unit);
    zemSetupSlaveMap map(&setup), again(&setup);
    map.ImportCsv(input);
    if (map.ExportCsv(output) && again.ImportCsv(output) && !again.IsEqualRecords(map))
        abort();
    return 0;
}
