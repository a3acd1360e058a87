#pragma once

#include <cstdint>

class wxWindow;
struct zemDownloadEnd;
class zemSetupTransferUnit;
class zemStoreSizeBound;
class zemUnit;

// Upload of the unit's setup, after the setup window stored its page: the
// user's right to change setups, a connection for an offline unit (chosen
// through the host with `hostUnit`), the channel and security checks, the
// setup's own check, what there is to send, the log warnings, the audit
// records, and the download under the host's progress window. Everything it
// has to say goes through the message seam. True when a download ran and
// succeeded; `end` tells how the download ended (all false when none ran).
bool zemUploadSetup(zemSetupTransferUnit* unit, zemUnit* hostUnit, wxWindow* parent, zemDownloadEnd* end = nullptr);

// Before the setup window stores a page whose store takes long: true (the
// user told) when what the setup will take at least, as the page tells it,
// already exceeds what the unit holds, so that the upload ends before that
// store. False when it may fit, or the user may not upload (the upload
// itself then says why).
bool zemUploadTooBigBeforeStore(zemSetupTransferUnit* unit, zemStoreSizeBound& page);
