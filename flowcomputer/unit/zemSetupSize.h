#pragma once

#include <cstdint>

#include <wx/string.h>

// The most a unit's setup memory holds: a setup claimed larger is no setup,
// whatever size of area the unit reports.
constexpr uint32_t ZEM_SETUP_CAPACITY = 16700000;

// "%u Bytes" up to 1024 bytes, "%0.03f KB" up to 1 MiB, "%0.03f MB" above.
wxString zemFormatByteSize(uint64_t bytes);

// The refusal of a setup the unit cannot hold, wherever it is refused:
// "Setup is too big!" and, below it, how large the setup is (`atLeast`: a
// lower bound, known before a page's store) and how much the unit holds.
wxString zemSetupTooBigText(uint64_t size, uint32_t limit, bool atLeast = false);
