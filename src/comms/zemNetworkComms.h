#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include <netinet/in.h>

#include <wx/socket.h>

#include "comms/zemCommandChannel.h"

// The device channel over one TCP connection to a unit's Ethernet port. Memory
// data travel inline in the stream, in chunks of at most 896 bytes. Every read
// or write of a count, and the open (name lookup and connect together),
// completes within the time-out (10 s), measured on zemGetClock(); a cancel of
// the progress monitor or an Abort from another thread stops it within a poll.
class zemNetworkComms : public zemCommandChannel<zemComms>, private zemFrameTransport
{
public:
    static constexpr uint32_t kChunk = 896;
    static constexpr unsigned long kTimeoutMs = 10000;

    zemNetworkComms(const wxIPV4address& address, const wxString& name, uint16_t port);
    // An address as the user typed it (dotted IPv4 or a host name); it is
    // resolved by Open, which fails when it does not resolve.
    zemNetworkComms(const wxString& addressText, const wxString& name, uint16_t port);
    ~zemNetworkComms() override;

    bool IsUsb() override { return false; }
    void Release() override { delete this; }
    zemComms* Clone() override;
    wxString GetName() override { return m_name; }
    wxString GetDescription() override;
    bool Open() override;
    void Close() override;
    void Abort() override;
    bool IsAborted() override { return m_aborted; }
    void SetTransferDelay(uint32_t) override {}

    // Text for a socket error code (wxSocketError numbering), translated.
    static wxString SocketErrorText(int code);
    // The unit's TCP port from the host's settings: "communications/tcp_port",
    // default 50000, low 16 bits.
    static uint16_t ConfiguredPort();

    // How a host name becomes an IPv4 address; by default getaddrinfo. It runs
    // on a thread of its own that Open abandons at a cancel or the time-out,
    // so it may block as long as it likes. Tests install a slow one.
    using Resolver = std::function<bool(const std::string& host, in_addr& ip)>;
    static void SetResolver(Resolver resolver);

    // Shortens the socket time-out for real-time tests.
    void SetTimeoutMs(unsigned long ms) { m_timeoutMs = ms; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    const char* FrameClassName() override { return "zemNetworkComms"; }
    zemCommandDialect FrameDialect() override;
    uint32_t MemChunkLimit() override { return kChunk; }
    bool SendRequest(const char* op, const uint8_t* request, uint32_t length, wxString& lastError) override;
    bool ReadReply(const char* op, uint8_t* reply, uint32_t length, wxString& lastError) override;
    bool MemWriteChunk(const uint8_t* head, const uint8_t* data, uint32_t length, uint8_t* reply,
                       wxString& lastError) override;
    bool MemReadData(uint8_t* data, uint32_t length, wxString& lastError) override;
    bool Aborting() override { return m_abortRequest; }

    bool Resolve(in_addr& ip, wxLongLong deadline);
    bool Connect();
    // True, with m_cancelled set (and m_aborted for an Abort), when the
    // running wait must end for an Abort or the user's cancel.
    bool StopRequested();
    wxLongLong Deadline() const;
    // Until the socket is ready, the deadline passes or a cancel comes.
    bool Wait(short events, wxLongLong deadline);
    bool WriteAll(const uint8_t* data, size_t length);
    bool ReadAll(uint8_t* data, size_t length, bool waitFirst);
    // Closes a connection whose exchange ended before its count; false.
    bool LoseStep();
    void CloseSocket();
    void Fail(wxString& lastError, const char* op, const char* where);

    std::atomic<bool> m_abortRequest{false}; // Abort may come from another thread; stops every wait
    std::atomic<bool> m_aborted{false};
    wxString m_name;
    wxString m_host; // dotted IPv4 text, or a host name resolved at Open
    uint16_t m_port;
    int m_fd = -1;
    int m_socketError = wxSOCKET_NOERROR;
    bool m_cancelled = false; // the last transfer stopped for a cancel
    bool m_outOfStep = false; // an exchange ended before its count: reconnect before the next request
    unsigned long m_timeoutMs = kTimeoutMs;
};
