/*
 * Leads from a master type up to its setup data, unit and id dictionary, and keeps the registry
 * through which a type opens a window by class name alone. Each step up passes null on, so a type
 * without a master gets null instead of a crash.
 */
#include "setup/zemModbusMasterType.h"

#include <map>

#include "common/zemCommon.h"
#include "setup/zemModbusMasterBase.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
// A local static is built on first use, so makers can be registered while other static objects are
// still being set up.
std::map<wxString, zemMasterWindowMaker>& WindowMakers()
{
    static std::map<wxString, zemMasterWindowMaker> makers;
    return makers;
}
} // namespace

bool zemModbusMasterType::IsAvailable(zemSetupUnit*)
{
    return true;
}

zemSetupData* zemModbusMasterType::GetSetupData() const
{
    return m_master ? m_master->GetSetupData() : nullptr;
}

zemSetupUnit* zemModbusMasterType::GetUnit() const
{
    zemSetupData* setup = GetSetupData();
    return setup ? setup->GetUnit() : nullptr;
}

zemFCIdManager* zemModbusMasterType::GetIdManager() const
{
    zemSetupUnit* unit = GetUnit();
    return unit ? unit->GetIdManager() : nullptr;
}

wxString zemUnknownMaster::GetName()
{
    return zemTranslate("Unknown");
}

zemValidatedPage* zemUnknownMaster::CreateWindow(wxWindow* parent)
{
    return zemMakeMasterWindow("zemUnknownMasterWindow", parent, *this);
}

void zemRegisterMasterWindowMaker(const wxString& windowClass, zemMasterWindowMaker maker)
{
    WindowMakers()[windowClass] = std::move(maker);
}

zemValidatedPage* zemMakeMasterWindow(const wxString& windowClass, wxWindow* parent, zemModbusMasterType& type)
{
    const auto found = WindowMakers().find(windowClass);
    // The second test catches an empty maker, which would throw when called.
    return found != WindowMakers().end() && found->second ? found->second(parent, type) : nullptr;
}

void zemResetMasterWindowMakers()
{
    WindowMakers().clear();
}
