#pragma once

// Registers the Hardware folder and its child pages built here under their
// class names, so that the setup window's "Hardware" tab and the folder's
// child list create them. Registering again is harmless.
void zemRegisterHardwarePageFactories();
