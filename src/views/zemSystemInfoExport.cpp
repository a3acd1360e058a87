/*
 * Turns a unit's system information tree into indented text and saves it. zemGetUnitHeader
 * collects the header fields from the unit; zemSystemInfoText writes them as "key = value" lines
 * and hands the tree to WriteSystemInfoItems, which calls itself for nested blocks and leaves
 * single values to ValueText. The text is complete in memory before zemSaveSystemInfo passes it on
 * to be written.
 */
#include "views/zemSystemInfoExport.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <locale>
#include <sstream>

#include "common/files/zemTextCodec.h"
#include "common/plugin/zemSystemInfoBlock.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "common/zemCommon.h"
#include "report/zemReportFile.h"

namespace
{
template <typename... Args> std::string Printf(const char* format, Args... args)
{
    // snprintf returns the length the whole text would have, not what was stored, so the length is
    // capped at 63. The longest value here, a 20-digit type 5 number with its hexadecimal, takes
    // 41 characters and fits.
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, args...);
    return n < 0 ? std::string() : std::string(text, (size_t)std::min(n, (int)sizeof text - 1));
}

// Six decimals whatever locale the program runs in.
std::string Fixed(double value)
{
    std::ostringstream out;
    // A new stream starts with the program's global locale, which could bring a decimal comma or
    // digit grouping. 0.5 gives "0.500000".
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed);
    out.precision(6);
    out << value;
    return out.str();
}

std::string ValueText(const zemSystemInfoBlock& block, const wxString& name, unsigned short type)
{
    switch (type)
    {
    case 2:
        return Printf("%2u (0x%02X)", (unsigned)block.GetUInt8(name), (unsigned)block.GetUInt8(name));
    case 3:
        return Printf("%4u (0x%04X)", (unsigned)block.GetUInt16(name), (unsigned)block.GetUInt16(name));
    case 4:
        return Printf("%8" PRIu32 " (0x%08" PRIX32 ")", block.GetUInt32(name), block.GetUInt32(name));
    case 5:
        return Printf("%16" PRIu64 " (0x%016" PRIX64 ")", block.GetUInt64(name), block.GetUInt64(name));
    // The signed forms show their hexadecimal widened with the sign to 32 bits.
    case 6:
        // An int8 of -2 goes through int32_t to uint32_t and prints as "-2 (0xFFFFFFFE)"; the
        // width of 2 is only a minimum.
        return Printf("%2d (0x%02" PRIX32 ")", (int)block.GetInt8(name), (uint32_t)(int32_t)block.GetInt8(name));
    case 7:
        return Printf("%4d (0x%04" PRIX32 ")", (int)block.GetInt16(name), (uint32_t)(int32_t)block.GetInt16(name));
    case 8:
        return Printf("%8" PRId32 " (0x%08" PRIX32 ")", block.GetInt32(name), (uint32_t)block.GetInt32(name));
    case 9:
        return Printf("%16" PRId64 " (0x%016" PRIX64 ")", block.GetInt64(name), (uint64_t)block.GetInt64(name));
    case 10:
        return Fixed((double)block.GetFloat(name));
    case 11:
        return Fixed(block.GetDouble(name));
    case 12: {
        const unsigned char* b = block.GetRaw8(name);
        return Printf("%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    }
    default:
        return "(invalid item)";
    }
}

std::string Line(const wxString& text)
{
    return zemToCp1252(text) + "\r\n";
}
} // namespace

zemUnitHeader zemGetUnitHeader(zemUnit* unit)
{
    const wxString unknown = zemTranslate("Unknown");
    // A null unit returns exactly this: four translated "Unknown" texts and an empty serial
    // number.
    zemUnitHeader header{unknown, unknown, unknown, unknown, wxString()};
    if (!unit)
        return header;
    if (zemUnitInfo* info = unit->GetUnitInfo())
    {
        zemUnitType* type = info->GetUnitType();
        header.type = type ? type->GetName() : unknown;
        header.version = info->GetVersion().Format();
        header.name = info->GetName();
    }
    if (zemMachineType* machine = unit->GetMachineType())
        header.machineType = machine->GetName();
    header.serialNumber = unit->GetSerialNumberText();
    return header;
}

void WriteSystemInfoItems(std::string& out, const zemSystemInfoBlock& block, int depth)
{
    // A negative depth counts as 0; cast to size_t it would ask for an enormous string.
    const std::string indent((size_t)std::max(depth, 0), '\t');
    out += indent + "{\r\n";
    for (const wxString& name : block.GetNames())
    {
        const unsigned short type = block.GetType(name);
        out += indent + "\t" + zemToCp1252(name) + " = ";
        // Type 1 is a nested block: its "name = " line ends at once and the child's braces follow
        // one tab deeper. If GetBlock gives null, only that line remains.
        if (type == 1)
        {
            out += "\r\n";
            if (const zemSystemInfoBlock* child = block.GetBlock(name))
                WriteSystemInfoItems(out, *child, depth + 1);
            continue;
        }
        out += ValueText(block, name, type) + "\r\n";
    }
    out += indent + "}\r\n";
}

std::string zemSystemInfoText(const zemUnitHeader& header, const zemSystemInfoBlock& info)
{
    std::string out;
    out += Line("type = " + header.type);
    out += Line("version = " + header.version);
    out += Line("name = " + header.name);
    out += Line("machinetype = " + header.machineType);
    out += Line("serialnumber = " + header.serialNumber);
    out += Line("system_info = ");
    // Depth 0 puts the outermost braces at the left margin, below the "system_info = " line.
    WriteSystemInfoItems(out, info, 0);
    return out;
}

bool zemSaveSystemInfo(const wxString& path, const zemUnitHeader& header, const zemSystemInfoBlock& info)
{
    const std::string text = zemSystemInfoText(header, info);
    return zemReportWriteFileAtomic(path, text.data(), text.size());
}
