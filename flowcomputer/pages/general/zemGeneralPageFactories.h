#pragma once

// Registers the factories of the General pages built here under their class
// names, so that the General page list creates them. Registering again is harmless.
void zemRegisterGeneralPageFactories();
