#pragma once

class wxWindow;
class zemLog;
class zemRWBuffer;

// Hands a log the plug-in read to a view the host's view service made
// ("zemLogDataView"). The view owns the log from then on; when the window is
// no log data view the log is released here and the result is false.
// GUI thread only.
bool zemHandLogToView(wxWindow* view, zemLog* log);

// The same for an R/W buffer and a "zemRWBufferView": the view deletes the
// buffer from then on; when the window is no such view the buffer is deleted
// here and the result is false. GUI thread only.
bool zemHandBufferToView(wxWindow* view, zemRWBuffer* buffer);
