#pragma once

#include <cstdint>

#include <wx/string.h>

// The few places where the transports send or read different bytes for the
// same command.
struct zemCommandDialect
{
    char addEventsCode[2];                  // "AP" over USB, "Ap" over the network
    uint8_t dateTimeLastByte;               // last byte of "TW": 1 USB, 0 network
    uint32_t moduleActivateInfoReplyLength; // 3 USB, 4 network
    // 0: read the thread table's count byte, then count * 9 bytes (network);
    // otherwise read the table at once, this many bytes (USB: 1000).
    uint32_t threadTableReadLength;
    bool rwBufferIdentWriteText; // GetRWBufferIdent says "error write %d"
};

// What a transport does for the shared command layer: it only moves frames.
// Each call that fails sets lastError to the transport's own text (or, where
// the transport's rules say so, leaves it alone) and returns false. op is the
// channel operation's own name, for the texts.
class zemFrameTransport
{
public:
    virtual ~zemFrameTransport() {}

    // "CWin32UsbDevice", "zemNetworkComms": the class name in failure texts.
    virtual const char* FrameClassName() = 0;
    virtual zemCommandDialect FrameDialect() = 0;
    // Largest data chunk of one MemWrite/MemRead exchange.
    virtual uint32_t MemChunkLimit() = 0;

    virtual bool SendRequest(const char* op, const uint8_t* request, uint32_t length, wxString& lastError) = 0;
    // Reads exactly length reply bytes into a buffer the caller has zeroed.
    virtual bool ReadReply(const char* op, uint8_t* reply, uint32_t length, wxString& lastError) = 0;
    // One "MW" exchange: the 14-byte head, the chunk's data and the 3-byte
    // reply, in the order the transport prescribes. The layer checks the reply.
    virtual bool MemWriteChunk(const uint8_t* head, const uint8_t* data, uint32_t length, uint8_t* reply,
                               wxString& lastError) = 0;
    // The data of one "MR" chunk, after its good 3-byte reply.
    virtual bool MemReadData(uint8_t* data, uint32_t length, wxString& lastError) = 0;
    // True while an Abort from another thread stops this transport's
    // transfers: the layer's own waits end on it as well.
    virtual bool Aborting() { return false; }
    // Set around the exchange of a release (Deallocate, ProcMonFinish): a
    // transport that refuses every transfer after a failure lets a release
    // through, so the unit gets back what the run took.
    virtual void SetReleasing(bool) {}
};
