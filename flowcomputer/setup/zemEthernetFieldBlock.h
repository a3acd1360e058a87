#pragma once

#include <string>

#include "setup/zemEthernetBlock.h"
#include "setup/zemSetupFields.h"

// An inner block of a port whose image, file section, comparison and copy
// come from its field list (zemSetupFields.h). Its image is read when the
// port has GetSize() bytes left for it; its section ends at "END" and its
// type name; false when the file ends first or a setting fails.
template <class Inner, class Base = zemEthernetBlock::zemEthernetInternalBlock> class zemFieldInnerBlock : public Base
{
public:
    using Base::Base;

    bool DoRead() override
    {
        return this->m_pPort->GetBytesLeft() >= uint32_t(this->GetSize()) && zemReadImageFields(*this->m_pPort, Self());
    }
    void DoWrite() override { zemWriteImageFields(*this->m_pPort, Self()); }
    bool DoReadFile(zemFileIn& file) override
    {
        const std::string end = ("END" + this->GetTypeName()).ToStdString();
        return zemReadFileFields(file, Self(), {end.c_str()}) >= 0;
    }
    void DoWriteFile(zemFileOut& file) override { zemWriteFileFields(file, Self()); }
    bool IsEqual(zemEthernetBlock::zemEthernetInternalBlock* other) override
    {
        const Inner* same = SameType(other);
        return same && zemSameFields(Self(), *same);
    }
    void CopyFrom(zemEthernetBlock::zemEthernetInternalBlock* other) override
    {
        if (const Inner* same = SameType(other))
            zemCopyFields(Self(), *same);
    }
    void EachId(const zemEachId& each) override { zemEachFieldId(Self(), each); }

protected:
    Inner& Self() { return static_cast<Inner&>(*this); }
    // `other` as this class when it has this block's type name.
    const Inner* SameType(zemEthernetBlock::zemEthernetInternalBlock* other)
    {
        Inner* same = dynamic_cast<Inner*>(other);
        return same && same->GetTypeName() == this->GetTypeName() ? same : nullptr;
    }
};
