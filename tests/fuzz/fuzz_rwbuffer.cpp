// The R/W buffer reader (description and contents), over an in-memory
// channel to the simulated unit, whose sizes and images come from the input.
#include "zemFuzzBudget.h"

#include "zemFuzzRecordUnit.h"

#include "common/plugin/zemRWBuffer.h"
#include "unit/zemRWBufferAccess.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    zemFuzzInput input(data, size);
    zemFuzzDevice device;
    device.Serve([&](zemSimUnit::State& s) {
        std::array<uint32_t, 4> sizes;
        for (uint32_t& v : sizes)
            v = input.Take(4);
        s.rwBufferSize[2] = sizes;
        s.rwDescription[2] = input.Bytes(input.Take(2));
        s.rwContents[2] = input.Rest();
    });
    zemFuzzRecordUnit& unit = device.unit;
    zemRWBuffer* buffer = nullptr;
    if (zemReadRWBuffer(unit, 2, buffer) && buffer)
    {
        buffer->GetName();
        for (uint32_t column = 0; column < buffer->GetColumns().size(); ++column)
            buffer->GetColumnSize(column);
    }
    delete buffer;
    return 0;
}
