/*
 * Hands out the path macros the build defines as functions; the last three functions exist only
 * where ZEM_FAKE_USB or ZEM_PROGRAM is defined.
 */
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

#ifdef ZEM_FAKE_USB
const char* zemTestFakeUsbLibrary()
{
    return ZEM_FAKE_USB;
}
#endif

#ifdef ZEM_PROGRAM
const char* zemTestProgramFile()
{
    return ZEM_PROGRAM;
}

const char* zemTestBareFrameFile()
{
    return ZEM_BARE_FRAME;
}
#endif
