#pragma once

#include <vector>

#include <wx/arrstr.h>

#include "common/plugin/zemActionRights.h"
#include "unit/zemRecordThreads.h"

class wxWindow;
class zemMultiSelectChooser;
class zemRWBuffer;

// One R/W buffer the setup defines.
struct zemRWBufferDefinition
{
    uint16_t number = 0;
    wxString name;
    uint16_t writeAccess = 0; // the access level needed to write or clear it; 0 for anybody
};

// The R/W buffers of the unit's setup, in setup order.
class zemRWBufferDefinitionSource
{
public:
    virtual ~zemRWBufferDefinitionSource() = default;
    virtual std::vector<zemRWBufferDefinition> GetRWBufferDefinitions() = 0;
};

// Bytes of the unit's buffer description: 98 of header, 168 per column.
constexpr uint32_t kRWDescriptionHeader = 98;
constexpr uint32_t kRWColumnDescriptor = 168;
// Bytes of the header the per-row write puts at the start of each row.
constexpr uint32_t kRWRowHeader = 12;

class zemReadRWBuffersThread : public zemRecordThread
{
public:
    zemReadRWBuffersThread(zemRecordUnit& unit, uint16_t number) : zemRecordThread(unit), m_number(number) {}
    ~zemReadRWBuffersThread() override;
    // The buffer read; the caller owns it.
    zemRWBuffer* TakeResult();

protected:
    bool Run() override;

private:
    uint16_t m_number;
    zemRWBuffer* m_result = nullptr;
};

// Writes the changed rows once `gate` passes the switches the writing
// channel reads; a buffer that needs `writeAccess` to be written is judged by it.
class zemWriteRWBufferThread : public zemRecordThread
{
public:
    zemWriteRWBufferThread(zemRecordUnit& unit, zemRWBuffer& changes, zemRWBuffer& current, const zemActionGate& gate,
                           unsigned int writeAccess)
        : zemRecordThread(unit), m_changes(changes), m_current(current), m_gate(gate), m_writeAccess(writeAccess)
    {
    }
    const zemActionGate& Gate() const { return m_gate; }

protected:
    bool Run() override;

private:
    bool WriteWhole();
    bool WriteRows();

    zemRWBuffer& m_changes;
    zemRWBuffer& m_current;
    zemActionGate m_gate;
    unsigned int m_writeAccess;
};

// "%d : %s" per buffer in setup order, with the numbers; failures are shown
// and leave both lists as they are.
void zemGetRWBufferList(zemRecordUnit& unit, zemRWBufferDefinitionSource& setup, wxArrayString& names,
                        std::vector<uint16_t>& numbers);
// The level `number` needs for writing or clearing; a buffer the setup does
// not define needs none.
unsigned int zemRWBufferWriteAccess(const std::vector<zemRWBufferDefinition>& buffers, uint16_t number);
// Lets the user tick buffers of the list. OK: both lists hold only the
// ticked entries. Otherwise false, with the names emptied. A user who may
// not clear buffers is refused before the choice, and so is a unit that the
// last setup read (`switches`) found fully secure; whether the ticked
// buffers may go is judged where they are cleared.
bool zemSelectRWBuffersToClear(zemMultiSelectChooser& chooser, wxWindow* parent, wxArrayString& names,
                               std::vector<uint16_t>& numbers, uint8_t switches);
// Lets the user choose one buffer, offered by number.
bool zemSelectRWBuffer(zemRecordUnit& unit, zemRWBufferDefinitionSource& setup, int& number, wxString& name,
                       wxWindow* parent);
bool zemReadRWBuffer(zemRecordUnit& unit, uint16_t number, zemRWBuffer*& buffer);
// Writes the changed rows, for a user who may write buffers when the writing
// starts, unless the switches the writing channel reads keep the buffer:
// full security keeps every buffer, partial security the write protected ones.
bool zemWriteRWBuffer(zemRecordUnit& unit, zemRWBufferDefinitionSource& setup, zemRWBuffer& changes,
                      zemRWBuffer& current);
