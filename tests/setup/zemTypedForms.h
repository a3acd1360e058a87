#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/zemFileOut.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

// The bytes `write` makes in each form a setup file is saved in: the typed
// text form, the typed binary form and the packed binary form.
inline std::vector<Bytes> zemTypedForms(const zemTempDir& dir, const std::function<void(zemFileOut&)>& write)
{
    std::vector<Bytes> forms;
    for (int form = 0; form < 3; ++form)
    {
        const wxString path = dir.File(wxString::Format("typed_form_%d", form));
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(true);
        EXPECT_TRUE(out->Open(path, form == 0 ? 0 : 1));
        write(*out);
        static_cast<CFileOut*>(out.get())->packed = form == 2;
        EXPECT_TRUE(out->Close(false));
        forms.push_back(zemReadBytes(path));
    }
    return forms;
}
