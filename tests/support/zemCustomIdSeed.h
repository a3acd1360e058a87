#pragma once

#include <memory>
#include <vector>

#include "setup/zemCustomIdModel.h"

// Stores plain Double custom ids "cust_id_<name>" labelled <name> into the
// setup, numbered 6102 upward in the order given, as the custom id page does.
inline bool zemSeedCustomIds(zemSetupData& setup, zemFCIdManager& ids, const std::vector<const char*>& names)
{
    zemCustomIdModel model(&setup, &ids);
    std::vector<std::unique_ptr<zemIdEditType>> objects;
    std::vector<zemCustomIdNode> nodes;
    std::vector<uint16_t> index;
    for (const char* name : names)
    {
        objects.push_back(model.NewCustomId());
        objects.back()->SetUniqueName(wxString("cust_id_") + name);
        objects.back()->SetLabel(name);
        zemCustomIdNode node;
        node.id = objects.back().get();
        nodes.push_back(node);
        index.push_back(uint16_t(index.size()));
    }
    model.WorkingCopy().Assign(index);
    return model.Store(nodes, nullptr);
}
