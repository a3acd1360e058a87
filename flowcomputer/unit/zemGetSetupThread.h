#pragma once

#include <cstdint>
#include <vector>

#include "common/threads/zemProgressThread.h"

class zemComms;
class zemSetupTransferUnit;

// Reads the unit's setup image into its setup data; the run under the
// progress window of zemReadSetupFromUnit. Keeps the reading rule of
// setup/zemDataBlock.h: an image that does not fit into memory is refused.
class zemGetSetupThread : public zemProgressThread
{
public:
    // Smallest image that holds header, block directory and trailer.
    static constexpr uint32_t MIN_IMAGE_SIZE = 20 + 1600 + 8;

    zemGetSetupThread() = default;
    ~zemGetSetupThread() override = default;

    // Neither is owned; the channel has this thread as monitor, and is open
    // unless the run opens it first.
    void SetUnit(zemSetupTransferUnit* unit) { m_unit = unit; }
    void SetChannel(zemComms* channel) { m_channel = channel; }
    bool IsSuccess() const { return m_success; }

    // The steps a Read Setup starts with, run here under the run's cancel
    // rather than on the window's thread: open the channel, then read the
    // unit's security switches into the unit. The caller shows their failures.
    enum class Opening
    {
        Done,
        OpenFailed,
        SwitchesFailed
    };
    void SetOpenFirst(bool openFirst) { m_openFirst = openFirst; }
    Opening GetOpening() const { return m_opening; }

protected:
    ExitCode Work() override;

private:
    void Run();
    bool OpenFirst();
    void ReportChannelError();
    // A range of unit memory (the image, its header or trailer), chunk by
    // chunk through one unit buffer; `image` grows with the bytes that
    // arrived. A failure is reported (the failed command's text, not what
    // releasing the buffer met after it, or memory running out) before it
    // returns false.
    bool ReadImage(uint32_t address, uint32_t size, std::vector<uint8_t>& image);

    zemSetupTransferUnit* m_unit = nullptr;
    zemComms* m_channel = nullptr;
    bool m_success = false;
    bool m_openFirst = false;
    Opening m_opening = Opening::Done;
};
