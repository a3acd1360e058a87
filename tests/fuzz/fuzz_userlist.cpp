// The users.lst loader, fed arbitrary bytes in place of the file.
#include "zemFuzzBudget.h"

#include "zemFuzzInputFile.h"
#include "zemFuzzPackedFile.h"

#include "host/zemUserManager.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    const wxString path = zemFuzzWriteInput(data, size);
    if (path.empty())
        return 0;
    zemFuzzBudgetPackedFile(data, size);
    // The manager is a shared instance: dropping it first keeps an earlier input's list out of
    // this run. The path must be set before ReadList.
    zemUserManager::DeleteInstance();
    zemUserManager* users = zemUserManager::GetInstance();
    users->SetListPathForTests(path);
    // Queries and log-on need a list that loaded.
    if (users->ReadList())
    {
        users->GetUserNames();
        users->HasUserEditor();
        users->LogOn("admin", "secret");
    }
    zemUserManager::DeleteInstance();
    return 0;
}
