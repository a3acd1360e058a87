/*
 * Discovers units by UDP broadcast and keeps the user's saved network connections, registering
 * itself with the unit manager while the program loads. A search sends one request, parses the
 * replies and identifies each sender over its own channel; once the request has gone out, the
 * saved connections are appended without contacting them. Adding, editing and deleting change only
 * the list in memory, which LoadConnections and SaveConnections exchange with the connections
 * file. Ids come from one process-wide counter that loading raises, so the list has to be read
 * before a new record gets its id.
 */
#include "comms/zemEthernetConnectionMethod.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/socket.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTextCodec.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemClock.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "comms/zemConnectionList.h"
#include "comms/zemIdentifyMonitor.h"
#include "comms/zemNetworkComms.h"
#include "comms/zemNewNetworkConnDlg.h"
#include "comms/zemUnitManager.h"

namespace
{
// Highest id handed out or loaded so far. It is raised before use, so the first id given is 1, and
// a reload never lowers it.
uint32_t s_connectionCounter = 0;

// The slot is built on first use, so it works even when called while other static objects are
// still being constructed.
zemEthernetConnectionMethod::Identifier& IdentifierSlot()
{
    static zemEthernetConnectionMethod::Identifier identifier;
    return identifier;
}

const char kRequest[16] = "ANYTHING THERE?"; // with its terminating zero: 16 bytes
// Longest single wait in poll, and so about the longest a cancel goes unnoticed while no reply
// comes in.
const int kPollSliceMs = 50;
// How far the clock is pushed on when poll timed out but the program's clock hardly moved.
const unsigned long kTestClockStepMs = 250;

// Runs while the program loads, before any discovery.
struct zemEthernetRegistrar
{
    zemEthernetRegistrar() { zemEthernetConnectionMethod::RegisterOnce(); }
} s_registrar;
} // namespace

void zemEthernetConnectionMethod::RegisterOnce()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the call, so a nested call during registration returns at once instead of
    // registering a second object.
    registered = true;
    zemUnitManager::RegisterConnectionMethod(new zemEthernetConnectionMethod);
}

wxString zemEthernetConnectionMethod::GetDisplayName()
{
    return zemTranslate("Ethernet");
}

uint32_t zemEthernetConnectionMethod::ConnectionCounter()
{
    return s_connectionCounter;
}

void zemEthernetConnectionMethod::ResetConnectionCounterForTests()
{
    s_connectionCounter = 0;
}

// An installed identifier takes the place of ConnectUnit for units found by broadcast; an empty
// one brings ConnectUnit back.
void zemEthernetConnectionMethod::SetIdentifier(Identifier identifier)
{
    IdentifierSlot() = std::move(identifier);
}

uint16_t zemEthernetConnectionMethod::ConfiguredUdpPort()
{
    zemMainCallback* callback = zemGetMainCallback();
    const int port = callback ? callback->ReadConfigLong("communications/udp_port", 5680) : 5680;
    // Keeps the low 16 bits of the configured number: 70000 becomes 4464, and -1 becomes 65535.
    return uint16_t(unsigned(port) & 0xFFFF);
}

// The text must be a dotted IPv4 address, because the search hands it to inet_pton, which does not
// resolve host names.
wxString zemEthernetConnectionMethod::ConfiguredBroadcastAddress()
{
    const wxString fallback = kDefaultBroadcastAddress;
    zemMainCallback* callback = zemGetMainCallback();
    return callback ? callback->ReadConfigString("communications/broadcast_address", fallback) : fallback;
}

// Layout read here: type id in bytes 0-1, name in bytes 2-65, a marker in byte 66, port in bytes
// 67-68. A reply that is too short returns false and leaves the output untouched.
bool zemEthernetConnectionMethod::ParseReply(const uint8_t* bytes, size_t length, uint16_t configuredPort,
                                             zemDiscoveryReply& reply)
{
    if (!bytes || length < kMinReplyLength)
        return false;
    // Bytes past a short datagram count as zero.
    auto at = [&](size_t i) -> uint8_t { return i < length ? bytes[i] : 0; };
    // High byte first: 0x01 0x02 gives 0x0102, which is 258.
    reply.typeId = uint16_t((at(0) << 8) | at(1));
    std::u16string units;
    for (size_t i = 0; i < 32; ++i)
    {
        // Low byte first, unlike the type id and the port: 0x41 0x00 is "A". A name that fills all
        // 32 units has no terminating zero and ends with the loop.
        const char16_t unit = char16_t(at(2 + 2 * i) | (at(3 + 2 * i) << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    reply.name = zemFromUtf16(units);
    const uint16_t port = uint16_t((at(67) << 8) | at(68));
    // The reply's own port counts only when byte 66 is 2 and the port is not 0xFFFF: 2, 0x16, 0x30
    // gives 5680. A datagram that ends before byte 66 reads as 0 there and so gets the configured
    // port.
    reply.port = (at(66) == 2 && port != 0xFFFF) ? port : configuredPort;
    return true;
}

std::vector<zemUnitInfo*> zemEthernetConnectionMethod::FindUnits(std::vector<zemUnitType*> unitTypes)
{
    bool sent = false;
    // The flag tells a network where nobody answered, which still lists the saved connections,
    // from a request that could not be sent.
    std::vector<zemUnitInfo*> found = FindBroadcastUnits(unitTypes, &sent, zemUnitManager::DiscoveryMonitor());
    if (!sent)
        return found; // no network: the saved connections are not listed either
    std::vector<zemUnitInfo*> saved = ListSavedConnections(unitTypes);
    // Nothing is merged here: a unit that answered and is also saved appears twice, the answering
    // one first.
    found.insert(found.end(), saved.begin(), saved.end());
    return found;
}

// Sends one request, then collects replies until the quiet wait or the whole search runs out, or
// the user cancels. Units found before a cancel are still returned. Both requestSent and monitor
// may be null.
std::vector<zemUnitInfo*> zemEthernetConnectionMethod::FindBroadcastUnits(const std::vector<zemUnitType*>& unitTypes,
                                                                          bool* requestSent,
                                                                          zemProgressMonitor* monitor)
{
    if (requestSent)
        *requestSent = false;
    const std::vector<zemUnitInfo*> sendFailed;
    const uint16_t tcpPort = zemNetworkComms::ConfiguredPort();
    const uint16_t udpPort = ConfiguredUdpPort();

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(udpPort);
    if (::inet_pton(AF_INET, ConfiguredBroadcastAddress().utf8_str().data(), &to.sin_addr) != 1)
        return sendFailed;

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return sendFailed;
    // Without SO_BROADCAST the system refuses to send to a broadcast address. The socket is
    // non-blocking because poll may report a datagram that the system then discards; recvfrom must
    // fail in that case, not hang.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    const ssize_t sent = ::sendto(fd, kRequest, sizeof(kRequest), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    if (sent != ssize_t(sizeof(kRequest)))
    {
        ::close(fd);
        return sendFailed;
    }
    if (requestSent)
        *requestSent = true;

    std::vector<zemUnitInfo*> found;
    zemClock& clock = zemGetClock();
    // Only a reply that named a unit which then answered restarts the quiet
    // wait; junk, foreign and unreachable replies do not, and nothing makes
    // the search outlast its limit or the user's cancel.
    const wxLongLong searchEnd = clock.MonotonicMs() + wxLongLong(kSearchLimitMs);
    wxLongLong quietEnd = clock.MonotonicMs() + wxLongLong(kReplyWaitMs);
    for (;;)
    {
        if (monitor && monitor->IsCancelled())
            break;
        const wxLongLong now = clock.MonotonicMs();
        const wxLongLong end = std::min(quietEnd, searchEnd);
        if (now >= end)
            break;
        // With 20 ms left the slice is 20, with 3000 ms left it is 50. The check above guarantees
        // at least 1, so poll always waits.
        const int slice = int(std::min<wxLongLong>(end - now, kPollSliceMs).ToLong());
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, slice);
        // A signal that interrupts poll does not end the search; other errors do.
        if (rc < 0 && errno != EINTR)
            break;
        if (rc <= 0)
        {
            // poll waits in real time while the deadlines follow zemGetClock(), which may stand
            // still under test. If a 50 ms slice moved that clock by less than 25 ms, it is
            // advanced by hand so that the deadlines are reached.
            if (rc == 0 && clock.MonotonicMs() - now < slice / 2)
                clock.SleepMs(kTestClockStepMs);
            continue;
        }

        // A longer datagram is cut to this size by recvfrom.
        uint8_t buffer[kMaxReplyLength] = {};
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t got = ::recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        zemDiscoveryReply reply;
        if (got < 0 || !ParseReply(buffer, size_t(got), tcpPort, reply))
            continue;
        zemUnitType* unitType = nullptr;
        for (zemUnitType* candidate : unitTypes)
        {
            if (candidate && candidate->GetProductId() == reply.typeId)
            {
                unitType = candidate;
                break;
            }
        }
        // A type id that no given unit type claims is dropped before any channel is created.
        if (!unitType)
            continue;

        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        wxIPV4address address;
        // The address is the datagram's sender, since the reply fields read here carry only a
        // port.
        address.Hostname(wxString::FromAscii(text));
        address.Service(reply.port);
        zemNetworkComms* comms = new zemNetworkComms(address, reply.name, reply.port);
        // A unit that answers slowly, busy for ever or not at all costs at
        // most what is left of the search.
        const wxLongLong left = searchEnd - clock.MonotonicMs();
        // The timeout is only ever shortened. Time already used up becomes 1, because a negative
        // remainder cast to unsigned would turn into a huge wait.
        if (left < wxLongLong(zemNetworkComms::kTimeoutMs))
            comms->SetTimeoutMs(left > 0 ? (unsigned long)left.ToLong() : 1);
        zemIdentifyMonitor identify(monitor, searchEnd);
        comms->SetProgressMonitor(&identify);
        // Works on a copy, so replacing the identifier during the call does not destroy the one
        // that is running.
        const Identifier identifier = IdentifierSlot();
        zemUnitInfo* info = identifier ? identifier(unitType, this, comms) : unitType->ConnectUnit(this, comms);
        // The monitor lives on this iteration's stack, so it must be detached before anything that
        // keeps comms can use it again.
        comms->SetProgressMonitor(nullptr);
        if (info)
        {
            found.push_back(info);
            // Counted from the end of identification, which may itself take longer than the quiet
            // wait; replies that arrived meanwhile wait in the socket and still get read.
            quietEnd = clock.MonotonicMs() + wxLongLong(kReplyWaitMs);
        }
        comms->Release();
    }
    ::close(fd);
    return found;
}

// Builds the entries from the records alone, grouped in the order of unitTypes. A record whose
// type or version has no match is left out of the result but stays in m_connections, so it is
// still saved.
std::vector<zemUnitInfo*> zemEthernetConnectionMethod::ListSavedConnections(const std::vector<zemUnitType*>& unitTypes)
{
    std::vector<zemUnitInfo*> found;
    for (zemUnitType* unitType : unitTypes)
    {
        if (!unitType)
            continue;
        for (const zemNetworkConnection& connection : m_connections)
        {
            if (connection.unitTypeId != unitType->GetProductId())
                continue;
            // Only the low 32 bits form the version number: 0x100000002 is looked up as 2.
            const zemVersionNumber version(uint32_t(connection.version & 0xFFFFFFFFu));
            zemUnitCreator* creator = unitType->FindCreator(version, false);
            if (!creator)
                continue;
            // A name that does not resolve still lists, as typed; opening the channel fails later.
            zemNetworkComms* comms = new zemNetworkComms(connection.address, connection.name, connection.port);
            zemUnitInfo* info = creator->CreateUnitInfo(this, unitType, comms, version, connection.id);
            if (info)
                found.push_back(info);
            comms->Release();
        }
    }
    return found;
}

// The pointer leads into m_connections and is invalid after any add, delete or load. Null when no
// record has the id.
zemNetworkConnection* zemEthernetConnectionMethod::Find(uint32_t id)
{
    for (zemNetworkConnection& connection : m_connections)
        if (connection.id == id)
            return &connection;
    return nullptr;
}

// Any id already in the argument is ignored, and the id given is returned.
uint32_t zemEthernetConnectionMethod::AddConnectionRecord(const zemNetworkConnection& connection)
{
    zemNetworkConnection record = connection;
    record.id = ++s_connectionCounter;
    record.version &= 0xFFFFFFFFu;
    m_connections.push_back(record);
    return record.id;
}

bool zemEthernetConnectionMethod::AddConnection(wxWindow* parent)
{
    zemNewNetworkConnDlg* dialog = new zemNewNetworkConnDlg(parent);
    dialog->SetPort(zemNetworkComms::ConfiguredPort());
    const bool ok = dialog->ShowModal() == wxID_OK;
    if (ok)
    {
        zemNetworkConnection record;
        dialog->GetValues(record);
        // Its id above every id the file holds now.
        zemReadConnectionListNow(parent);
        // With the counter at 5 and a record 9 saved by another instance, the read raises the
        // counter to 9 and this record gets 10; without it, 6 might already be taken in the file.
        AddConnectionRecord(record);
    }
    dialog->Destroy();
    return ok;
}

bool zemEthernetConnectionMethod::EditConnection(wxWindow* parent, uint32_t connectionId)
{
    const zemNetworkConnection* shown = Find(connectionId);
    if (!shown)
        return false;
    // Copied because the message below needs the name after the record itself may have gone.
    const wxString shownName = shown->name;
    zemNewNetworkConnDlg* dialog = new zemNewNetworkConnDlg(parent);
    dialog->SetAddress(shown->address);
    dialog->SetName(shown->name);
    dialog->SelectUnitType(uint16_t(shown->unitTypeId));
    dialog->SelectVersion(zemVersionNumber(uint32_t(shown->version & 0xFFFFFFFFu)));
    dialog->SetPort(shown->port);
    // The list can be reloaded while the dialog runs, which would leave this pointer dangling;
    // from here on only the id identifies the record.
    shown = nullptr;
    const bool ok = dialog->ShowModal() == wxID_OK;
    if (ok)
    {
        zemNetworkConnection record;
        dialog->GetValues(record);
        // Another instance may have changed connections.lst while the dialog
        // was open (and a USB device arriving reloads it): the record is
        // found anew in the file as it is now.
        zemReadConnectionListNow(parent);
        if (zemNetworkConnection* connection = Find(connectionId))
        {
            // The id is left as it was, so whoever refers to the connection by id still finds it.
            connection->address = record.address;
            connection->name = record.name;
            connection->unitTypeId = record.unitTypeId;
            connection->version = record.version & 0xFFFFFFFFu;
            connection->port = record.port;
        }
        else
        {
            // The record gets a new id, and the method still returns true because the list
            // changed.
            AddConnectionRecord(record);
            zemMessageBox(wxString::Format(zemTranslate("Another instance of the program removed the connection "
                                                        "\"%s\" while it was being edited here. What you entered "
                                                        "is saved as a new connection."),
                                           shownName),
                          wxMessageBoxCaptionStr, wxOK | wxCENTRE, parent);
        }
    }
    dialog->Destroy();
    return ok;
}

bool zemEthernetConnectionMethod::DeleteConnection(uint32_t connectionId)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
    {
        if (it->id == connectionId)
        {
            m_connections.erase(it);
            // Returns at once because erase invalidated the iterator.
            return true;
        }
    }
    return false;
}

void zemEthernetConnectionMethod::LoadConnections(zemFileIn* file)
{
    static const char* const blockKeys[] = {"ENET_END_LIST", "BEGIN_ENET", nullptr};
    static const char* const recordKeys[] = {"END_ENET", "UID", "TAG", "ADDR", "VCODE", "UCODE", "PORT", nullptr};
    const uint16_t defaultPort = zemNetworkComms::ConfiguredPort();
    // Cleared before the null check, so a null file leaves an empty list.
    m_connections.clear();
    if (!file)
        return;
    for (;;)
    {
        const int block = file->ReadKeyChoice(blockKeys);
        // Stopping right after ENET_END_LIST leaves the file at the next method's "_CONN" key.
        if (block == 0 || block == -2)
            return;
        if (block != 1)
            continue;
        zemNetworkConnection record;
        // Stays in force for a record that has no PORT key.
        record.port = defaultPort;
        for (;;)
        {
            const int key = file->ReadKeyChoice(recordKeys);
            if (key == -2)
                return; // a record cut off before its end is dropped
            if (key == 0)
            {
                // Ids 3, 9 and 4 leave the counter at 9, so the next new record gets 10.
                if (record.id >= s_connectionCounter)
                    s_connectionCounter = record.id;
                m_connections.push_back(record);
                break;
            }
            // The case numbers are positions in recordKeys, so the array and this switch must
            // change together.
            switch (key)
            {
            case 1:
                file->ReadUInt32(record.id);
                break;
            case 2:
                file->ReadString(record.name);
                break;
            case 3:
                file->ReadString(record.address);
                break;
            case 4:
                file->ReadUInt64(record.version);
                break;
            case 5:
                file->ReadUInt32(record.unitTypeId);
                break;
            case 6:
                file->ReadUInt16(record.port);
                break;
            default:
                break;
            }
        }
    }
}

// Keys and value widths must match what LoadConnections reads. The order inside a record is free,
// because the loader goes by key, but END_ENET must come last: it is what stores the record.
void zemEthernetConnectionMethod::SaveConnections(zemFileOut* file)
{
    if (!file)
        return;
    for (const zemNetworkConnection& connection : m_connections)
    {
        file->WriteKey("BEGIN_ENET");
        file->WriteKeyUInt32("UID", connection.id);
        file->WriteKeyString("TAG", connection.name);
        file->WriteKeyString("ADDR", connection.address);
        file->WriteKeyUInt64("VCODE", connection.version);
        file->WriteKeyUInt32("UCODE", connection.unitTypeId);
        file->WriteKeyUInt16("PORT", connection.port);
        file->WriteKey("END_ENET");
    }
    // Written even for an empty list; without it the loader would read on into the next method's
    // block.
    file->WriteKey("ENET_END_LIST");
}
