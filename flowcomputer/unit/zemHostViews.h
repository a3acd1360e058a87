#pragma once

class wxWindow;
class zemLog;

// Hands a log the plug-in read to a view the host's view service made
// ("zemLogDataView"). The view owns the log from then on; when the window is
// no log data view the log is released here and the result is false.
// GUI thread only.
bool zemHandLogToView(wxWindow* view, zemLog* log);
