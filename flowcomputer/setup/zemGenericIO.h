#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemSetupFields.h"

struct zemSetupFieldAccess;

class zemDataBlock;
class zemFCIdManager;
class zemFileIn;
class zemFileOut;

// The unit's output hardware as the "HARD" block carries it: one digital
// output, one current output and one HART loop of three transmitters. Each
// part knows its device form (big-endian, at the block cursor), its keyword
// section of the setup file and its comparison and copy, from one field
// list (setup/zemSetupFields.h). File readers start
// after their opening key and return 0 at their end key, -2 when the file
// gives no further key. A null dictionary resolves every name to no id.

// The forms a part takes from its field list, the same for every such part.
template <class Part> class zemListedHardwarePart
{
public:
    zemListedHardwarePart() = default;
    virtual ~zemListedHardwarePart() = default;
    zemListedHardwarePart(const zemListedHardwarePart&) = delete;
    zemListedHardwarePart& operator=(const zemListedHardwarePart&) = delete;

    virtual int ReadFile(zemFileIn& file, zemFCIdManager* ids);
    virtual void DoRead(zemDataBlock& block, zemFCIdManager* ids);
    virtual void WriteFile(zemFileOut& file, zemFCIdManager* ids) const;
    virtual void DoWrite(zemDataBlock& block) const;
    virtual void CopyFrom(const Part& other);
    virtual bool IsEqual(const Part& other) const;
    // Every id reference of the part and of the parts it holds.
    virtual void EachId(const zemEachId& each);
};

class zemHartTransmitter : public zemListedHardwarePart<zemHartTransmitter>
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr int ID_COUNT = 4;

    uint8_t GetAddress() const { return m_address; }
    void SetAddress(uint8_t address) { m_address = address; }
    // n from 0 to 3 (primary to quaternary value).
    zemIdReference GetId(int n) const;
    void SetId(int n, const zemIdReference& id);

private:
    template <class Io, class B> static void Fields(Io& io, B& b, zemFCIdManager* ids);

    uint8_t m_address = 0;
    std::array<zemIdReference, ID_COUNT> m_ids;
};

class zemHartLoop : public zemListedHardwarePart<zemHartLoop>
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr int TRANSMITTER_COUNT = 3;

    zemHartLoop();

    uint8_t GetRetries() const { return m_retries; }
    void SetRetries(uint8_t retries) { m_retries = retries; }
    // 0 master 1, 1 burst mode, 2 master 2.
    uint8_t GetBurstMode() const { return m_burstMode; }
    void SetBurstMode(uint8_t mode) { m_burstMode = mode; }
    uint8_t GetBurstModeTimeout() const { return m_burstModeTimeout; }
    void SetBurstModeTimeout(uint8_t timeout) { m_burstModeTimeout = timeout; }
    int GetTransmitterCount() const { return int(m_transmitters.size()); }
    // Null outside 0 to 2.
    zemHartTransmitter* GetTransmitter(int index) const;

private:
    template <class Io, class B> static void Fields(Io& io, B& b, zemFCIdManager* ids);

    std::vector<std::unique_ptr<zemHartTransmitter>> m_transmitters;
    uint8_t m_retries = 3;
    uint8_t m_burstMode = 0;
    uint8_t m_burstModeTimeout = 2;
};

class zemAnalogueOutput : public zemListedHardwarePart<zemAnalogueOutput>
{
    friend struct zemSetupFieldAccess;

public:
    // Bit 7 of CAL: "Use Absolute"; bits 0-6 the current range.
    static constexpr uint8_t CAL_ABSOLUTE = 0x80;

    zemIdReference GetId() const { return m_id; }
    void SetId(const zemIdReference& id) { m_id = id; }
    double GetMin() const { return m_min; }
    void SetMin(double value) { m_min = value; }
    double GetMax() const { return m_max; }
    void SetMax(double value) { m_max = value; }
    uint8_t GetCal() const { return m_cal; }
    void SetCal(uint8_t cal) { m_cal = cal; }

private:
    template <class Io, class B> static void Fields(Io& io, B& b, zemFCIdManager* ids);

    zemIdReference m_id;
    double m_min = 0.0;
    double m_max = 0.0;
    uint8_t m_cal = 0;
};

// One alarm a digital output driven by the alarm list follows.
class zemDigitalOutputAlarm
{
    friend struct zemSetupFieldAccess;

public:
    zemDigitalOutputAlarm() = default;
    zemDigitalOutputAlarm(const zemIdReference& id, uint32_t mask) : m_id(id), m_mask(mask) {}

    zemIdReference GetId() const { return m_id; }
    void SetId(const zemIdReference& id) { m_id = id; }
    // The alarm bits of the id the entry selects.
    uint32_t GetMask() const { return m_mask; }
    void SetMask(uint32_t mask) { m_mask = mask; }

private:
    template <class Io, class B> static void Fields(Io& io, B& b, zemFCIdManager* ids);

    zemIdReference m_id;
    uint32_t m_mask = 0;
};

// Its image holds the mode and what the mode uses: the id in id mode, the
// alarms in alarm mode; only those are compared. Its file holds every
// setting. Reads append to the alarm list and drop entries that name no id.
class zemDigitalOutput : public zemListedHardwarePart<zemDigitalOutput>
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr uint8_t INVERTED = 0x80;
    enum Mode : uint8_t
    {
        MODE_FIXED = 0,
        MODE_ALARMS = 1,
        MODE_ID = 2,
    };

    zemIdReference GetId() const { return m_id; }
    void SetId(const zemIdReference& id) { m_id = id; }
    bool IsInverted() const { return (m_mode & INVERTED) != 0; }
    void SetInverted(bool inverted);
    uint8_t GetMode() const { return m_mode & 0x7F; }
    // Keeps the output inverted when it was.
    void SetMode(uint8_t mode);
    uint8_t GetOnTime() const { return m_onTime; }
    void SetOnTime(uint8_t time) { m_onTime = time; }
    uint8_t GetOffTime() const { return m_offTime; }
    void SetOffTime(uint8_t time) { m_offTime = time; }
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    // The entries stay owned by the output.
    std::vector<zemDigitalOutputAlarm*> GetAlarms() const;
    // Deletes the current entries (except those passed in again) and owns the new ones.
    void SetAlarms(const std::vector<zemDigitalOutputAlarm*>& alarms);

private:
    template <class Io, class B> static void Fields(Io& io, B& b, zemFCIdManager* ids);

    uint8_t m_mode = 0;
    uint8_t m_onTime = 0;
    uint8_t m_offTime = 0;
    zemIdReference m_id;
    double m_scale = 1.0;
    std::vector<std::unique_ptr<zemDigitalOutputAlarm>> m_alarms;
};

// The parts' sections and "ENDOUTPUTS" in the file: the block writes
// "HARDWARE" before them and the reader starts after it.
class zemHardwareStage : public zemListedHardwarePart<zemHardwareStage>
{
    friend struct zemSetupFieldAccess;

public:
    zemHardwareStage();
    ~zemHardwareStage() override;

    zemHartLoop* GetHartLoop() const { return m_hartLoop; }
    zemAnalogueOutput* GetAnalogueOutput() const { return m_analogueOutput; }
    zemDigitalOutput* GetDigitalOutput() const { return m_digitalOutput; }

private:
    template <class Io, class B> static void Fields(Io& io, B& b, zemFCIdManager* ids);

    zemDigitalOutput* m_digitalOutput;
    zemAnalogueOutput* m_analogueOutput;
    zemHartLoop* m_hartLoop;
};

// The listed parts' forms are made once, beside their lists.
extern template class zemListedHardwarePart<zemHartTransmitter>;
extern template class zemListedHardwarePart<zemHartLoop>;
extern template class zemListedHardwarePart<zemAnalogueOutput>;
extern template class zemListedHardwarePart<zemDigitalOutput>;
extern template class zemListedHardwarePart<zemHardwareStage>;
