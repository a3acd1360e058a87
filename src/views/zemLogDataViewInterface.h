#pragma once

#include "common/plugin/zemExport.h"

class zemLog;

// How code that holds a log (the plug-in's card reader, the host's alarm
// details) hands it to a host view made by class name "zemLogDataView". Both
// deliverables declare it from this header and reach it by dynamic_cast.
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemLogDataViewInterface
{
public:
    // The view takes the log over (released through zemLog::Release by the
    // view); the caller must not touch it afterwards. GUI thread only.
    virtual bool SetLog(zemLog* log) = 0;

protected:
    ~zemLogDataViewInterface() = default;
};
