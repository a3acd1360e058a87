#pragma once

// Registers the stream folder and the stream pages built here under their
// class names. Registering again is harmless.
void zemRegisterStreamPageFactories();
