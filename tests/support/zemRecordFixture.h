#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <wx/socket.h>

#include "common/logs/zemEventItem.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "comms/zemNetworkComms.h"
#include "unit/zemRecordThreads.h"
#include "unit/zemRecordUnit.h"
#include "zemFakeMainCallback.h"
#include "zemIdFormatFixture.h"
#include "zemRunningCallback.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemTestSupport.h"

// The name the tests reach the simulated unit by, and its lookup: at once, or,
// while hanging, never in time, so that opening a channel waits until a
// cancel or its deadline, as for a host that never answers the connection.
class zemSimNameLookup
{
public:
    static constexpr const char* kHost = "sim.unit.test";
    zemSimNameLookup() { zemNetworkComms::SetResolver(&Resolve); }
    ~zemSimNameLookup()
    {
        Hang(false);
        zemNetworkComms::SetResolver(nullptr);
    }
    zemSimNameLookup(const zemSimNameLookup&) = delete;
    zemSimNameLookup& operator=(const zemSimNameLookup&) = delete;
    static void Hang(bool hang) { Hanging() = hang; }
    // How many lookups have begun to hang so far.
    static size_t Hung() { return HungSoFar(); }
    // Holds once a lookup after this call hangs.
    static std::function<bool()> WhenHangingNext()
    {
        const size_t before = Hung();
        return [before] { return Hung() > before; };
    }

private:
    static std::atomic<bool>& Hanging()
    {
        static std::atomic<bool> hanging{false};
        return hanging;
    }
    static std::atomic<size_t>& HungSoFar()
    {
        static std::atomic<size_t> hung{0};
        return hung;
    }
    static bool Resolve(const std::string& host, in_addr& ip)
    {
        if (host != kHost)
            return false;
        if (Hanging())
        {
            ++HungSoFar();
            std::this_thread::sleep_for(std::chrono::seconds(3));
            return false;
        }
        return inet_pton(AF_INET, "127.0.0.1", &ip) == 1;
    }
};

// Hands out fresh channels to the simulated unit, by address or by `host`.
class zemSimUnitInfo : public zemUnitInfo
{
public:
    explicit zemSimUnitInfo(unsigned short port, const wxString& host = wxString()) : m_port(port), m_hostName(host) {}
    void Release() override { delete this; }
    zemUnitInfo* Clone() override { return new zemSimUnitInfo(m_port, m_hostName); }
    zemConnectionMethod* GetConnectionMethod() override { return nullptr; }
    zemUnitType* GetUnitType() override { return nullptr; }
    wxString GetName() override { return "Sim"; }
    wxString GetDescription() override { return "Sim"; }
    zemVersionNumber GetVersion() override { return zemVersionNumber(); }
    zemComms* GetComms() override
    {
        if (!m_hostName.empty())
            return new zemNetworkComms(m_hostName, "Sim", m_port);
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        return new zemNetworkComms(address, "Sim", m_port);
    }
    bool IsAvailable() override { return true; }
    uint32_t GetFlag() override { return 0; }
    void SetComms(zemComms*) override {}

private:
    unsigned short m_port;
    wxString m_hostName;
};

// A unit with a small dictionary, reading through the simulated unit.
class zemSimRecordUnit : public zemRecordUnit, public zemTextUnit
{
public:
    explicit zemSimRecordUnit(unsigned short port) : info(new zemSimUnitInfo(port)) {}
    ~zemSimRecordUnit() override { delete info; }
    bool ReadSetup() override { return setupReadable; }
    zemUnitInfo* GetUnitInfo() override { return info; }
    zemFCIdManager* GetIdManager() override { return &ids; }
    wxString GetTranslatedText(uint32_t id) override { return zemTextUnit::GetTranslatedText(id); }
    // Century 2000; the date's top byte is hundredths, 0xFF for none.
    wxDateTime DecodeDateTime(uint32_t time, uint32_t date) override
    {
        const unsigned day = date & 0xFF, month = (date >> 8) & 0xFF, year = 2000 + ((date >> 16) & 0xFF);
        if ((date >> 24) > 99 || day == 0 || month == 0 || month > 12 ||
            day > unsigned(wxDateTime::GetNumberOfDays(wxDateTime::Month(month - 1), int(year))) ||
            ((time >> 16) & 0xFF) > 23 || ((time >> 8) & 0xFF) > 59 || (time & 0xFF) > 59)
            return wxInvalidDateTime;
        return wxDateTime(wxDateTime::wxDateTime_t(date & 0xFF), wxDateTime::Month(((date >> 8) & 0xFF) - 1),
                          int(2000 + ((date >> 16) & 0xFF)), wxDateTime::wxDateTime_t((time >> 16) & 0xFF),
                          wxDateTime::wxDateTime_t((time >> 8) & 0xFF), wxDateTime::wxDateTime_t(time & 0xFF),
                          wxDateTime::wxDateTime_t(10 * (date >> 24)));
    }
    void StoreDeviceValue(zemIdType* id, const uint8_t* raw) override
    {
        if (!id)
            return;
        uint64_t bits = 0;
        const uint32_t size = id->GetType() == ZEM_TYPE_DOUBLE ? 8 : id->GetType() == ZEM_TYPE_USHORT ? 2 : 1;
        for (uint32_t i = 0; i < size; ++i)
            bits = bits << 8 | raw[i];
        zemIdValue* v = id->GetValue();
        if (id->GetType() == ZEM_TYPE_DOUBLE)
        {
            double d;
            std::memcpy(&d, &bits, 8);
            v->SetDouble(d);
        }
        else if (id->GetType() == ZEM_TYPE_USHORT)
            v->SetUShort(uint16_t(bits));
        else if (id->GetType() == ZEM_TYPE_UCHAR)
            v->SetUChar(uint8_t(bits));
    }
    void SetSecuritySwitches(uint8_t value) override { switches = value; }
    uint8_t GetSecuritySwitches() const override { return switches < 0 ? 0 : uint8_t(switches); }
    void KeepAlarmValues(std::vector<std::unique_ptr<zemAlarmValue>> values) override
    {
        for (auto& v : values)
            kept.push_back(std::move(v));
    }

    zemUnitInfo* info;
    bool setupReadable = true;
    int switches = -1;
    zemFCIdManager ids{this};
    std::vector<std::unique_ptr<zemAlarmValue>> kept;
};

// Big-endian writers for the record images the tests build.
inline void PutBe16(std::vector<uint8_t>& v, size_t at, uint16_t x)
{
    v[at] = uint8_t(x >> 8);
    v[at + 1] = uint8_t(x);
}

inline void PutBe32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (24 - 8 * i));
}

inline void PutBeDouble(std::vector<uint8_t>& v, size_t at, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i)
        v[at + i] = uint8_t(bits >> (56 - 8 * i));
}

// Record time and date fields as the unit stores them.
inline void PutTime(std::vector<uint8_t>& v, size_t at, int hour, int minute, int second)
{
    v[at] = uint8_t(second);
    v[at + 1] = uint8_t(minute);
    v[at + 2] = uint8_t(hour);
    v[at + 3] = 0;
}

inline void PutDate(std::vector<uint8_t>& v, size_t at, int day, int month, int year, int hundredths)
{
    v[at] = uint8_t(day);
    v[at + 1] = uint8_t(month);
    v[at + 2] = uint8_t(year);
    v[at + 3] = uint8_t(hundredths);
}

// The simulated unit on loopback, a unit reading through it and a host
// that runs the threads.
// A flow computer whose channel, the caller's, reaches the simulated unit on
// `port` over TCP; the caller owns the unit. Template so that the fixtures
// without the plug-in's classes need none of them.
// With `host`, the channel reaches it by that name.
template <class Unit, class Creator>
Unit* zemSimConnectedUnit(Creator& creator, std::unique_ptr<zemNetworkComms>& channel, uint16_t port,
                          const wxString& host = wxString())
{
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    channel = host.empty() ? std::make_unique<zemNetworkComms>(address, "Sim", port)
                           : std::make_unique<zemNetworkComms>(host, "Sim", port);
    auto* unit = new Unit();
    unit->SetUnitInfo(creator.CreateUnitInfo(nullptr, nullptr, channel.get(), zemVersionNumber(0x00090000), 0));
    return unit;
}

class zemRecordFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        unit.reset(new zemSimRecordUnit(server.Port()));
    }

    std::vector<std::string> Codes()
    {
        std::vector<std::string> codes;
        for (const auto& request : sim.Requests())
            codes.emplace_back(request.begin(), request.begin() + 2);
        return codes;
    }

    // From here on the unit is reached by name; with `hang` every opening
    // waits for a lookup that never answers in time.
    void ReachByName(bool hang)
    {
        delete unit->info;
        unit->info = new zemSimUnitInfo(server.Port(), zemSimNameLookup::kHost);
        zemSimNameLookup::Hang(hang);
    }

    // The codes sent from `first` on, a bulk read's chunks counted once.
    std::vector<std::string> CodesFrom(const std::string& first)
    {
        std::vector<std::string> codes = Codes(), out;
        for (auto it = std::find(codes.begin(), codes.end(), first); it != codes.end(); ++it)
            if (out.empty() || *it != "MR" || out.back() != "MR")
                out.push_back(*it);
        return out;
    }

    zemSimNameLookup lookup;
    zemSimUnit sim;
    zemSimTcpServer server{sim};
    std::unique_ptr<zemSimRecordUnit> unit;
    zemRunningCallback host;
    zemScopedMainCallback scoped{&host};
    zemMessageRecorder boxes;
};
