#pragma once

#include <cstdint>

// A page whose store writes what only it holds into the setup and takes long
// (a calculation sheet, checked and compiled whole): it tells before its
// store how large the setup's image will be at least, so that an upload the
// unit cannot hold is refused without waiting for that store.
class zemStoreSizeBound
{
public:
    virtual ~zemStoreSizeBound() = default;
    // Bytes of the setup's image once the page has stored, at least; 0 when
    // the page cannot tell.
    virtual uint64_t GetImageSizeBeforeStore() = 0;
};
