// The setup-file readers of the alarm log, R/W buffer, additional data,
// custom statistics, web interface and calculation blocks, fed arbitrary keyword sections.
// The first byte picks the block; with its top bit clear the rest is the body
// of a text-form file, otherwise the whole file. Whatever was read must come
// out of a write and a read of its image byte for byte the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/init.h>

#include "common/zemFileCrc.h"
#include "common/zemFileIn.h"
#include "common/zemMessageSeam.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

#include "zemFuzzSetupUnit.h"

namespace
{
const wxString& InputPath()
{
    static wxString path = [] {
        static wxString name = zemTempFileName();
        atexit([] { unlink(name.fn_str()); });
        return name;
    }();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    static const zemMessageHandler quiet =
        zemSetMessageHandler([](const wxString&, const wxString&, long) { return wxOK; });
    (void)quiet;
    if (size < 1 || size > 1 << 20)
        return 0;
    static FuzzUnit unit;
    const uint32_t tag = TAGS[(data[0] & 0x7F) % (sizeof TAGS / sizeof TAGS[0])];
    const wxString& path = InputPath();
    FILE* f = fopen(path.fn_str(), "wb");
    if (!f)
        return 0;
    if (!(data[0] & 0x80))
        fputs((std::string(ZEM_TEXT_MAGIC) + "\n").c_str(), f);
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);

    zemSetupData setup(&unit);
    std::unique_ptr<zemSetupBlock> block(setup.CreateBlock(tag));
    zemFileIn* in = CFileIn::Create();
    if (in->OpenFile(path))
        block->DoReadFile(*in);
    in->Release();

    const std::vector<uint8_t> image = ImageOf(setup, *block);
    std::unique_ptr<zemSetupBlock> again(setup.CreateBlock(tag));
    if (!again->ReadImage(image.data(), image.size()) || ImageOf(setup, *again) != image)
        abort();
    return 0;
}
