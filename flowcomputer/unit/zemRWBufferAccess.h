#pragma once

#include <functional>
#include <vector>

#include <wx/arrstr.h>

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

class zemWriteRWBufferThread : public zemRecordThread
{
public:
    zemWriteRWBufferThread(zemRecordUnit& unit, zemRWBuffer& changes, zemRWBuffer& current)
        : zemRecordThread(unit), m_changes(changes), m_current(current)
    {
    }

protected:
    bool Run() override;

private:
    bool WriteWhole();
    bool WriteRows();

    zemRWBuffer& m_changes;
    zemRWBuffer& m_current;
};

// "%d : %s" per buffer in setup order, with the numbers; failures are shown
// and leave both lists as they are.
void zemGetRWBufferList(zemRecordUnit& unit, zemRWBufferDefinitionSource& setup, wxArrayString& names,
                        std::vector<uint16_t>& numbers);
// Lets the user tick buffers of the list. OK: both lists hold only the
// ticked entries. Otherwise false, with the names emptied. A user who may
// not clear buffers is refused first, and so is every choice on a fully
// secure unit; on a partially secure one a choice that holds a write
// protected buffer of `buffers`. `switches` are those the last setup read
// found; `readSwitches`, when given, reads them again once the user has
// chosen (false: the choice is dropped, the user told why).
bool zemSelectRWBuffersToClear(zemMultiSelectChooser& chooser, wxWindow* parent, wxArrayString& names,
                               std::vector<uint16_t>& numbers, uint8_t switches,
                               const std::vector<zemRWBufferDefinition>& buffers,
                               const std::function<bool(uint8_t& switches)>& readSwitches = nullptr);
// Lets the user choose one buffer, offered by number.
bool zemSelectRWBuffer(zemRecordUnit& unit, zemRWBufferDefinitionSource& setup, int& number, wxString& name,
                       wxWindow* parent);
bool zemReadRWBuffer(zemRecordUnit& unit, uint16_t number, zemRWBuffer*& buffer);
// Writes the changed rows, for a user who may write buffers, unless the
// unit's switches keep the buffer: full security keeps every buffer, partial
// security the write protected ones.
bool zemWriteRWBuffer(zemRecordUnit& unit, zemRWBufferDefinitionSource& setup, zemRWBuffer& changes,
                      zemRWBuffer& current);
