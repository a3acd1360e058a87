#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "zemSimUnit.h"

// The setup side of a simulated unit: system information with the setup
// area, the stored setup image in the unit's memory, the store of a written
// image (pending word counting down), module activation per slot, the id
// transfer list and the audit events. Installs its handlers on the unit;
// must outlive the unit's use. Every field is read under the unit's lock.
class zemSimSetup
{
public:
    explicit zemSimSetup(zemSimUnit& unit, uint32_t setupAddress = 0x20000, uint32_t setupSize = 0x40000);

    // Rebuilds the unit's system information from the fields below.
    void PublishSystemInfo();
    // Puts an image into the setup area (the rest of the area is cleared).
    void StoreImage(const std::vector<uint8_t>& image);
    // The image the setup area holds, by the size in its header; empty when
    // the header names no size that fits.
    std::vector<uint8_t> StoredImage();

    // System information.
    uint32_t setupAddress;
    uint32_t setupSize;
    uint32_t presetChecksum = 0x11223344;
    uint32_t loggingSize = 0x100000;
    uint32_t loggingBlockSize = 0x1000;
    uint32_t firmware = 0x00090000;
    // The live and battery-backed value areas (0 and 0: not reported).
    uint32_t activeAddress = 0, activeSize = 0;
    uint32_t batteryAddress = 0, batterySize = 0;
    // Puts the bytes of a value area into the unit's memory at `address`
    // and reports the area in the system information.
    void StoreArea(bool battery, uint32_t address, const std::vector<uint8_t>& bytes);

    // Storing a written image: status queries that report a pending word
    // (counting down) after the last copy into the setup area.
    unsigned writePendingPolls = 3;
    bool writeNeverEnds = false; // the pending word stays where it is
    uint8_t writeStatus = 5;     // the status those queries answer with

    // Activation: how many status reads a requested slot stays pending.
    unsigned activationPolls = 1;
    std::set<int> failingSlots; // end in state 3
    uint32_t failWord = 0;      // bits added to the word of a failing slot
    bool activationNeverEnds = false;
    std::vector<uint8_t> activationRequest; // the last "RA" request
    // Status reads that a never-ending store or activation kept pending.
    std::atomic<size_t> heldByNeverEnding{0};

    // Id transfer: counter values by (id number, element), and values of
    // any type as the unit encodes them. A read of an id in neither gets
    // status 0 (not read).
    std::map<std::pair<uint16_t, uint16_t>, double> counters;
    std::map<std::pair<uint16_t, uint16_t>, std::vector<uint8_t>> idValues;
    std::vector<std::vector<uint8_t>> transferLists; // each list as executed
    // Audit events: every block handed over by "AP"/"Ap".
    std::vector<std::vector<uint8_t>> auditBatches;

    // Called (under the unit's lock) for every request this model answers.
    std::function<void(const std::string& code, const std::vector<uint8_t>& request)> onRequest;

    // A valid image without blocks: header, an empty directory, trailer.
    static std::vector<uint8_t> EmptyImage();

private:
    struct SlotState
    {
        uint8_t state = 0;
        unsigned polls = 0;
        uint8_t final = 1;
    };
    void Install();
    bool SlotHasBlock(int slot);

    zemSimUnit& m_unit;
    std::vector<SlotState> m_slots;
    uint32_t m_writeBlock = 0;
    unsigned m_writeCountdown = 0;
    bool m_writeArmed = false;
};
