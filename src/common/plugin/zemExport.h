#pragma once

// Symbols and types that cross between the host program and a plug-in.
// Everything else is hidden (-fvisibility=hidden).
#define ZEM_EXPORT __attribute__((visibility("default")))

// Interfaces reached by dynamic_cast across the boundary keep default
// visibility so both deliverables agree on their type information.
#define ZEM_INTERFACE __attribute__((visibility("default")))
