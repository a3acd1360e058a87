#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

class zemFCIdManager;
class zemFileIn;
class zemFileOut;
class zemSetupBlock;

// The dictionary of the unit that owns the block's setup; null without one.
zemFCIdManager* zemGetBlockIdManager(const zemSetupBlock& block);

// Bytes of the open file behind its read position: every count or length
// read from a file is checked against it before anything is allocated.
uint64_t zemRemainingFileBytes(zemFileIn& file);

// The text of a 40-unit field: the units before the first zero, at most 40.
wxString zemIdStringToText(const char16_t* units);

// A text of a block's file section that the block's image carries: the image
// ends a text at its first zero unit, so the file's text is taken up to it.
bool zemReadImageText(zemFileIn& file, wxString& text);

// One line of a block's file section: the key, its value and the line end.
void zemWriteLineUInt8(zemFileOut& file, const wxString& key, uint8_t value);
void zemWriteLineUInt16(zemFileOut& file, const wxString& key, uint16_t value);
void zemWriteLineUInt32(zemFileOut& file, const wxString& key, uint32_t value);
void zemWriteLineString(zemFileOut& file, const wxString& key, const wxString& value);
