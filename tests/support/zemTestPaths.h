#pragma once

#include <wx/string.h>

// Folders of this build and of the checkout. Only zemTestPaths.cpp is compiled
// with them, so no other test object depends on where the tree lies and a
// clone in another folder reuses the compiler cache.
wxString zemTestPluginDir();
wxString zemTestModuleDir();
wxString zemTestLuaTemplateDir();
// The fake libusb of this build.
const char* zemTestFakeUsbLibrary();
// The program and the bare frame the start-up benchmark starts.
const char* zemTestProgramFile();
const char* zemTestBareFrameFile();
