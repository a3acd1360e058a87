#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class zemFCIdManager;
class zemModbusMasterBase;

// What a chromatograph window edits, without the window: the master's
// parameters and the unit's component split ids, as the window's fields and
// choices hold them. The three windows share it; the model decides which
// rows exist.
struct zemChromatForm
{
    enum Model
    {
        GENERIC,    // Daniel 2251, Daniel 2551, ABB 8200
        DANIEL2350, // status masks, no "Use GC Status"
        MAXUM2,     // no split code
    };
    static constexpr int COMPONENTS = 9;
    static constexpr int SOFTWARE_MASKS = 10;
    static constexpr int HARDWARE_MASKS = 2;
    static const char* const COMPONENT_SUFFIXES[COMPONENTS];
    static const char* const COMPONENT_NAMES[COMPONENTS];

    explicit zemChromatForm(Model model = GENERIC) : model(model) {}

    Model model;
    wxString config = "a"; // the letter code of the config choice
    wxString chromatId, delay, interpacketDelay, timeout, retries, noDataTimeout;
    long readInterval = 1;
    // One code per unit stream, every stream of the unit.
    std::vector<long> streams;
    long useGcStatus = 1, useGcStream = 1, useSoftwareStatus = 1, useHardwareStatus = 1, clearNewData = 1;
    wxString splitCode;
    long splitType = 0;
    wxString components[COMPONENTS];
    uint32_t softwareMasks[SOFTWARE_MASKS] = {};
    uint32_t hardwareMasks[HARDWARE_MASKS] = {};

    // Codes and letters that match no entry of their choice load as they
    // are; a parameter the master lacks loads as its choice's first entry.
    void Load(const zemModbusMasterBase& master, zemFCIdManager* ids, int streamCount);
    // The translated message of the first field that fails, else empty.
    wxString Check() const;
    // A text that does not convert is not written (a type change saves
    // without validating), and a split id the dictionary does not have is
    // left alone: its lookups all give the one shared none id.
    void Save(zemModbusMasterBase& master, zemFCIdManager* ids) const;

    // A whole base-10 unsigned 32-bit number: no sign, no hex.
    static bool ParseMask(const wxString& text, uint32_t& value);
    // "Please enter a valid number!" for the first mask text (hardware
    // first) that is no mask, else empty.
    static wxString CheckMasks(const std::vector<wxString>& hardware, const std::vector<wxString>& software);
};
