#pragma once

#include "common/plugin/zemExport.h"

class zemRWBuffer;

// How the plug-in hands an R/W buffer to a host view made by class name
// "zemRWBufferView". Both deliverables declare it from this header and reach
// it by dynamic_cast. Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemRWBufferViewInterface
{
public:
    // The view takes the buffer over and deletes it (both deliverables share
    // one heap); the caller must not touch it afterwards. GUI thread only.
    virtual bool SetBuffer(zemRWBuffer* buffer) = 0;

protected:
    ~zemRWBufferViewInterface() = default;
};
