#pragma once

#include <wx/string.h>

#include "common/zemCommon.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupFields.h"

struct zemListChange;
// Defined with the list move (setup/zemListMove.h).
zemEachId zemFollowIds(const zemListChange& change);

// A setup block whose image, file section and comparison all come from its
// field list (zemSetupFields.h); its size is measured by a run of the image
// writer.
template <class Block, class Base = zemSetupBlock> class zemFieldBlock : public Base
{
public:
    using Base::Base;

    void DoRead() override { zemReadImageFields(*this, Self()); }
    void DoWrite() override { zemWriteImageFields(*this, Self()); }
    void DoWriteFile(zemFileOut& file) override { zemWriteFileFields(file, Self()); }
    void DoReadFile(zemFileIn& file) override { ReadSection(file); }
    bool IsEqual(zemSetupBlock* other) override
    {
        const Block* same = dynamic_cast<const Block*>(other);
        return same && zemSameFields(Self(), *same);
    }
    // Every id reference on the list follows renumbered custom ids.
    bool FollowListChange(const zemListChange& change) override
    {
        if (const zemEachId follow = zemFollowIds(change))
            zemEachFieldId(Self(), follow);
        return Base::FollowListChange(change);
    }

protected:
    // The class the error of a section cut short names.
    virtual const char* GetClassName() const = 0;
    Block& Self() { return static_cast<Block&>(*this); }
    // Reads the section's entries to its end and says when the file ends
    // first; what zemReadFileFields gives.
    int ReadSection(zemFileIn& file)
    {
        const int read = zemReadFileFields(file, Self(), {"_BLOCK_DATA_END"});
        if (read == zemField::RECORD_CUT)
            ReportRecordCut();
        else if (read == zemField::SECTION_CUT)
            ReportSectionCut();
        return read;
    }
    void ReportSectionCut()
    {
        this->ReportError(zemTranslate("Internal File Error"),
                          wxString::Format("pFile->Switch returned -2 (%s::DoReadFile)", GetClassName()));
    }
    // The file ended inside a record that its end key completes.
    virtual void ReportRecordCut() { ReportSectionCut(); }
};
