#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class zemFCIdManager;
class zemHartTransmitter;

// The full names of the transmitter's ids, joined by ", "; the none id and
// ids the dictionary does not hold are left out.
wxString zemHartTransmitterIdText(const zemHartTransmitter& transmitter, zemFCIdManager* ids);

// What the HART loop page last told the unit, per transmitter: stopped or
// communicating. Index 255 stands for every transmitter.
class zemHartLoopStates
{
public:
    static constexpr uint8_t ALL = 255;

    explicit zemHartLoopStates(int count) : m_stopped(size_t(count > 0 ? count : 0), false) {}
    // After the unit accepted (1, index, state): state 1 stops, 0 starts.
    void Apply(uint8_t index, uint8_t state);
    bool IsStopped(int transmitter) const;
    int GetCount() const { return int(m_stopped.size()); }

private:
    std::vector<bool> m_stopped;
};
