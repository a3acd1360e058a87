/*
 * Shared helpers for setup blocks: they reach the unit's dictionary, tell how much of a file is
 * left, cut texts where an image would end them, and write single lines of a file section.
 */
#include "setup/zemSetupBlockHelpers.h"

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTextCodec.h"
#include "setup/zemDataBlock.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

zemFCIdManager* zemGetBlockIdManager(const zemSetupBlock& block)
{
    zemSetupData* setup = block.GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

uint64_t zemRemainingFileBytes(zemFileIn& file)
{
    const long at = file.Tell();
    // The end is found by seeking there; the second seek restores the read position, so the caller
    // can go on reading.
    file.Seek(2, 0);
    const long end = file.Tell();
    file.Seek(1, at);
    // A position at or behind the end gives 0, not a wrapped unsigned difference.
    return end > at ? uint64_t(end - at) : 0;
}

wxString zemIdStringToText(const char16_t* units)
{
    size_t length = 0;
    // A full field has no closing zero, so the count is tested before the unit is read.
    while (length < zemDataBlock::ID_STRING_UNITS && units[length] != u'\0')
        ++length;
    return zemFromUtf16(units, length);
}

bool zemReadImageText(zemFileIn& file, wxString& text)
{
    if (!file.ReadString(text))
        return false;
    text = text.BeforeFirst(wxUniChar(0));
    return true;
}

void zemWriteLineUInt8(zemFileOut& file, const wxString& key, uint8_t value)
{
    file.WriteKeyUInt8(key, value);
    file.WriteKey("\n");
}

void zemWriteLineUInt16(zemFileOut& file, const wxString& key, uint16_t value)
{
    file.WriteKeyUInt16(key, value);
    file.WriteKey("\n");
}

void zemWriteLineUInt32(zemFileOut& file, const wxString& key, uint32_t value)
{
    file.WriteKeyUInt32(key, value);
    file.WriteKey("\n");
}

void zemWriteLineString(zemFileOut& file, const wxString& key, const wxString& value)
{
    file.WriteKeyString(key, value);
    file.WriteKey("\n");
}
