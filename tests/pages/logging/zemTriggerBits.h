#pragma once

#include "ui/statusbits/zemStatusBitModel.h"

// Bits a trigger tree shows: two bits of one status id (a, b) and a bit of
// another (c). False when the tree has no such bits.
inline bool zemPickTriggerBits(const zemStatusBitModel& model, const zemStatusBit*& a, const zemStatusBit*& b,
                               const zemStatusBit*& c)
{
    a = b = c = nullptr;
    for (const zemStatusBit* first : model.GetAllBits())
        for (const zemStatusBit* bit : model.GetAllBits())
            if (!b && first != bit && first->row.IsOk() && bit->row.IsOk() &&
                first->GetReference() == bit->GetReference() && first->GetMask() != bit->GetMask())
            {
                a = first;
                b = bit;
            }
    if (!a)
        return false;
    for (const zemStatusBit* bit : model.GetAllBits())
        if (!c && bit->row.IsOk() && !(bit->GetReference() == a->GetReference()))
            c = bit;
    return c != nullptr;
}
