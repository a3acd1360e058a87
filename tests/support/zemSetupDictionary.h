#pragma once

#include <memory>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/threads/zemProgressMonitor.h"
#include "ids/zemFCIdManager.h"
#include "zemIdTestDictionary.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

// A unit with a small dictionary: plain ids of several sizes, a per-stream
// id with four elements and an id whose name holds a double quote. A name
// that misses is retried without an "_imp" ending.
class zemDictionarySetupUnit : public zemTestSetupUnit
{
public:
    zemDictionarySetupUnit()
    {
        ids.AddGroup("Test");
        ids.AddId(rows.Row(10, "id_pressure", ZEM_TYPE_DOUBLE));
        ids.AddId(rows.Row(11, "id_count", ZEM_TYPE_ULONG));
        ids.AddId(rows.Row(12, "id_status", ZEM_TYPE_USHORT));
        ids.AddId(rows.Row(13, "id_time", ZEM_TYPE_TIME));
        ids.AddId(rows.Row(300, "id_q\"uote", ZEM_TYPE_ULONG));
        for (uint32_t e = 0; e < 4; ++e)
            ids.AddElementId(e, rows.Row(258, "id_flow[" + std::to_string(e) + "]", ZEM_TYPE_DOUBLE, 0, 8, 4));
        ids.EndGroup();
        ids.SetNameRetry(&ImperialRetry);
    }
    // Stands in for the metric/imperial rewrite: "<name>_imp" names <name>.
    static zemIdType* ImperialRetry(zemFCIdManager& manager, const wxString& name)
    {
        wxString metric;
        return name.EndsWith("_imp", &metric) ? manager.FindByName(metric, false) : manager.GetNoneId();
    }
    zemFCIdManager* GetIdManager() override { return &ids; }

    zemIdRows rows;
    zemFCIdManager ids;
};

// Collects the lines a block adds to a worker's message list.
class zemRecordingMonitor : public zemProgressMonitor
{
public:
    void SetRange(unsigned int, bool) override {}
    void SetPos(unsigned int) override {}
    void AddPos(int) override {}
    void SetStatus(wxString, bool) override {}
    void AddMessage(int type, wxString text) override { lines.push_back({type, text}); }
    void SetError(wxString) override {}
    void EnableAbort(bool) override {}
    bool IsAbortEnabled() override { return false; }
    bool IsCancelled() override { return false; }
    bool HasError() override { return false; }
    wxString GetErrorText() override { return wxString(); }
    void NoteSent(wxString) override {}
    std::vector<wxString> Texts() const
    {
        std::vector<wxString> texts;
        for (const auto& line : lines)
            texts.push_back(line.second);
        return texts;
    }
    std::vector<std::pair<int, wxString>> lines;
};

// The block's image after the owner resolved its CRC request.
inline Bytes zemBlockImage(zemSetupBlock& block)
{
    Bytes image(block.GetCachedSize(), 0);
    block.WriteImage(image.data());
    if (zemSetupData* setup = block.GetSetupData())
        setup->ResolveFixups();
    return image;
}
