#pragma once

// A connection method and a unit creator that answer every call with nothing:
// no units, no saved connections, no dialogs. Test fakes derive from them and
// override what their test is about.

#include <utility>
#include <vector>

#include "common/plugin/zemUnitInterfaces.h"
#include "comms/zemConnectionMethod.h"

class zemStubConnectionMethod : public zemConnectionMethod
{
public:
    zemStubConnectionMethod(wxString name, bool direct) : m_name(std::move(name)), m_direct(direct) {}
    void Release() override { delete this; }
    wxString GetDisplayName() override { return m_name; }
    std::vector<zemUnitInfo*> FindUnits(std::vector<zemUnitType*>) override { return {}; }
    bool IsDirect() override { return m_direct; }
    bool IsEnabled() override { return true; }
    void SetEnabled(bool) override {}
    wxString GetClassName() override { return wxString(); }
    bool AddConnection(wxWindow*) override { return false; }
    bool EditConnection(wxWindow*, uint32_t) override { return false; }
    bool DeleteConnection(uint32_t) override { return false; }
    void LoadConnections(zemFileIn*) override {}
    void SaveConnections(zemFileOut*) override {}

private:
    wxString m_name;
    bool m_direct;
};

class zemStubCreator : public zemUnitCreator
{
public:
    void Release() override { delete this; }
    zemUnitInfo* CreateUnitInfo(zemConnectionMethod*, zemUnitType*, zemComms*, zemVersionNumber, uint32_t) override
    {
        return nullptr;
    }
    zemUnit* CreateUnit() override { return nullptr; }
};
