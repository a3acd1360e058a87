// The plug-in's two exports. Everything else is reached through the unit
// type registered here and the objects its creator makes.
#include <memory>

#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPluginInfo.h"
#include "common/plugin/zemUnitType.h"
#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "diagnostics/zemDiagnosticsWindows.h"
#include "diagnostics/zemProcessMonitorWnd.h"
#include "pages/general/zemGeneralPageFactories.h"
#include "pages/hardware/zemHardwarePageFactories.h"
#include "pages/logging/zemLoggingPageFactories.h"
#include "pages/stream/zemStreamPageFactories.h"
#include "sdcard/zemSDCardManager.h"
#include "ui/idwidgets/zemIdListWnd.h"
#include "ui/zemSDCardViews.h"
#include "ui/zemUiWindows.h"
#include "unit/zemFlowComputerCreator.h"

namespace
{
// The host's services for the plug-in's whole lifetime; never released here.
zemMainCallback* g_services = nullptr;

const char16_t kVersionText[] = u"0.9.0.0";
const char16_t kBuildDate[] = u"Nov 15 2018";
constexpr uint16_t kTypeId = 0xA512;
constexpr uint32_t kVersionWord = 0x00090000;
} // namespace

extern "C" ZEM_EXPORT int zemApiVersion()
{
    return ZEM_PLUGIN_API_VERSION;
}

extern "C" ZEM_EXPORT zemPluginInfo* zemInit(zemPluginInfo* info, zemMainCallback* services)
{
    g_services = services;
    zemSetMainCallback(services);
    // No exception may leave the plug-in: without memory the unit type is
    // simply not offered.
    try
    {
        zemCustomCalcBlock::LoadSaltSetting();
        // The sheet catalogue and log periods keep the texts of the language
        // loaded now.
        zemCustomCalcFunctionTable::Build();
        zemCustomCalcLogPeriodTable::Build();
        zemRegisterGeneralPageFactories();
        zemRegisterHardwarePageFactories();
        zemRegisterStreamPageFactories();
        zemRegisterLoggingPageFactories();
        zemRegisterCustomCalcPageFactories();
        zemInstallIdListWindows();
        zemInstallUiWindows();
        zemInstallProcessMonitorWindow();
        zemInstallSDCardManager();
        zemInstallSDCardViews();
        zemInstallDiagnosticsWindows();
        zemUnitType* type =
            services ? services->RegisterUnitType(zemTranslate("VELTRANOX T36"), "zemFlowComputer", kTypeId) : nullptr;
        if (type)
        {
            std::unique_ptr<zemFlowComputerCreator> creator(new zemFlowComputerCreator());
            type->AddVersion(zemTranslate("Version 0.9"), zemVersionNumber(kVersionWord, 0), creator.get());
            creator.release(); // the version entry owns it now
        }
    }
    catch (...)
    {
    }
    if (info)
    {
        info->recordSize = 16;
        info->versionText = kVersionText;
        info->buildDate = kBuildDate;
        info->internalFlag = 0;
    }
    return info;
}
