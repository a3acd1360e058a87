#pragma once

// Registers the "Logging" folder and its pages built here under their class
// names. Registering again is harmless.
void zemRegisterLoggingPageFactories();
