#include "zemTestPaths.h"

wxString zemTestPluginDir()
{
    return ZEM_PLUGIN_DIR;
}

wxString zemTestModuleDir()
{
    return ZEM_TEST_MODULE_DIR;
}

wxString zemTestLuaTemplateDir()
{
    return ZEM_LUA_TEMPLATE_DIR;
}
