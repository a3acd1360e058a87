/*
 * Gives setup code a unit to ask that reports a fixed version and counts as online. The stream
 * count and types both come from `streamTypes`, so a test changes the configuration by editing
 * that vector.
 */
#pragma once

#include <memory>
#include <vector>

#include "ids/zemFCIdManager.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupUnit.h"
#include "zemTestSupport.h"

// A unit with a dictionary of its own (the built-in ids or none) and a
// settable stream configuration.
class zemDictionaryTestUnit : public zemSetupUnit, public zemSetupStreams
{
public:
    explicit zemDictionaryTestUnit(bool builtInIds = true, zemIdTextSource* texts = nullptr)
        : manager(new zemFCIdManager(texts))
    {
        if (builtInIds)
        {
            // Lives to the end of this block, so it covers just the registration.
            zemMessageRecorder quiet;
            manager->RegisterBuiltInIds();
        }
    }
    zemVersionNumber GetVersion() const override { return zemVersionNumber(0x00090000u); }
    bool IsOffline() const override { return false; }
    zemFCIdManager* GetIdManager() override { return manager.get(); }
    void SetMachineTypeFromSetup() override {}
    int GetStreamCount() const override { return int(streamTypes.size()); }
    // at() throws std::out_of_range for a stream that is not in the vector.
    int GetStreamType(int stream) const override { return streamTypes.at(size_t(stream)); }

    std::unique_ptr<zemFCIdManager> manager;
    std::vector<int> streamTypes;
};
