/*
 * Joins a transmitter's id names into one text and remembers which transmitters are stopped. The
 * number of flags is fixed at construction, and an index beyond them is ignored by Apply.
 */
#include "diagnostics/zemHARTCalibration.h"

#include "ids/zemFCIdManager.h"
#include "setup/zemGenericIO.h"

wxString zemHartTransmitterIdText(const zemHartTransmitter& transmitter, zemFCIdManager* ids)
{
    wxString text;
    if (!ids)
        return text;
    for (int n = 0; n < zemHartTransmitter::ID_COUNT; ++n)
    {
        const zemIdType* id = transmitter.GetId(n).GetId(*ids);
        if (!id || id->GetIdNumber() == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += id->GetFullName();
    }
    return text;
}

void zemHartLoopStates::Apply(uint8_t index, uint8_t state)
{
    if (index == ALL)
    {
        // Assigning at the current size overwrites each flag without changing their number.
        m_stopped.assign(m_stopped.size(), state != 0);
        return;
    }
    if (index < m_stopped.size())
        m_stopped[index] = state != 0;
}

bool zemHartLoopStates::IsStopped(int transmitter) const
{
    // An index out of range counts as not stopped.
    return transmitter >= 0 && size_t(transmitter) < m_stopped.size() && m_stopped[size_t(transmitter)];
}
