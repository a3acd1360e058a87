#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "common/plugin/zemExport.h"

class wxWindow;
class zemFileIn;
class zemFileOut;
class zemUnitInfo;
class zemUnitType;

// A way of finding units and of opening device channels to them (USB, Ethernet).
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemConnectionMethod
{
public:
    virtual ~zemConnectionMethod() {} // 0
    virtual void Release() = 0;       // 1
    // Translated.
    virtual wxString GetDisplayName() = 0; // 2
    // The caller owns the unit-information objects returned.
    virtual std::vector<zemUnitInfo*> FindUnits(std::vector<zemUnitType*> unitTypes) = 0; // 3
    // True for methods an offline unit may use (USB).
    virtual bool IsDirect() = 0;               // 4
    virtual bool IsEnabled() = 0;              // 5
    virtual void SetEnabled(bool enabled) = 0; // 6
    // The key of the method's saved connections in connections.lst; empty when
    // it keeps none.
    virtual wxString GetClassName() = 0;                                      // 7
    virtual bool AddConnection(wxWindow* parent) = 0;                         // 8
    virtual bool EditConnection(wxWindow* parent, uint32_t connectionId) = 0; // 9
    virtual bool DeleteConnection(uint32_t connectionId) = 0;                 // 10
    // file is positioned after the method's class name; replaces the saved
    // connections held in memory.
    virtual void LoadConnections(zemFileIn* file) = 0;  // 11
    virtual void SaveConnections(zemFileOut* file) = 0; // 12
};
