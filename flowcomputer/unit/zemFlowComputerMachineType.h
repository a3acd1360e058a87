#pragma once

#include <cstdint>

#include <wx/string.h>

#include "common/plugin/zemUnitInterfaces.h"

// The flow computer's stream configuration. Only the unit makes these
// (zemFlowComputer::SetStreamConfiguration); others borrow the pointer.
class zemFlowComputerMachineType : public zemMachineType
{
public:
    // The code is kept exactly as given, top bits of each byte included.
    zemFlowComputerMachineType(const wxString& name, uint64_t code) : m_name(name), m_code(code) {}

    void Release() override { delete this; }
    wxString GetName() override { return m_name; }
    uint64_t GetCode() override { return m_code; }

private:
    wxString m_name;
    uint64_t m_code;
};
