#include "setup/zemGenericIO.h"

#include <algorithm>

#include <wx/debug.h>

#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemDataBlock.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t REFERENCE_SIZE = 4;
constexpr uint32_t ALARM_SIZE = REFERENCE_SIZE + 4;

void WriteReference(zemDataBlock& block, const zemIdReference& id)
{
    block.WriteU16(id.GetIdNumber());
    block.WriteU16(id.GetElementIndex());
}

// False when the image ended before the whole reference.
bool ReadReference(zemDataBlock& block, zemIdReference& id)
{
    const uint32_t before = block.GetOffset();
    uint16_t number = id.GetIdNumber(), element = id.GetElementIndex();
    block.ReadU16(number);
    block.ReadU16(element);
    id = zemIdReference(number, element);
    return block.GetOffset() - before == REFERENCE_SIZE;
}

wxString NameOf(const zemIdReference& id, zemFCIdManager* ids)
{
    return ids ? id.GetId(*ids)->GetUniqueName() : wxString();
}

zemIdReference ReadReferenceByName(zemFileIn& file, zemFCIdManager* ids)
{
    wxString name;
    file.ReadString(name);
    return ids ? ids->FindByName(name, true)->GetReference() : zemIdReference();
}

// An alarm entry is kept only when its id exists.
bool NamesAnId(const zemIdReference& id, zemFCIdManager* ids)
{
    if (id.GetIdNumber() == 0)
        return false;
    return !ids || !zemIdType::IsEmptyId(id.GetId(*ids));
}
} // namespace

// --- HART transmitter ---

uint32_t zemHartTransmitter::GetSize() const
{
    return 1 + ID_COUNT * REFERENCE_SIZE;
}

int zemHartTransmitter::ReadFile(zemFileIn& file, zemFCIdManager* ids)
{
    static const char* const keys[] = {"ENDXMTR", "ID", "ADDR", nullptr};
    int idsRead = 0;
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return 0;
        case 1: {
            const zemIdReference id = ReadReferenceByName(file, ids);
            if (idsRead < ID_COUNT)
                m_ids[idsRead] = id;
            ++idsRead;
            break;
        }
        case 2:
            file.ReadUInt8(m_address);
            break;
        case -2:
            return -2;
        default:
            break;
        }
    }
}

void zemHartTransmitter::DoRead(zemDataBlock& block, zemFCIdManager*)
{
    block.ReadU8(m_address);
    for (zemIdReference& id : m_ids)
        ReadReference(block, id);
}

void zemHartTransmitter::WriteFile(zemFileOut& file, zemFCIdManager* ids) const
{
    file.WriteKey("XMTR");
    file.WriteKey("ADDR");
    file.WriteUInt8(m_address);
    for (const zemIdReference& id : m_ids)
    {
        file.WriteKey("ID");
        file.WriteString(NameOf(id, ids));
    }
    file.WriteKey("ENDXMTR");
    file.WriteKey("\n");
}

void zemHartTransmitter::DoWrite(zemDataBlock& block) const
{
    block.WriteU8(m_address);
    for (const zemIdReference& id : m_ids)
        WriteReference(block, id);
}

void zemHartTransmitter::CopyFrom(const zemHartTransmitter& other)
{
    m_address = other.m_address;
    std::copy(std::begin(other.m_ids), std::end(other.m_ids), std::begin(m_ids));
}

bool zemHartTransmitter::IsEqual(const zemHartTransmitter& other) const
{
    return m_address == other.m_address && std::equal(std::begin(m_ids), std::end(m_ids), std::begin(other.m_ids));
}

zemIdReference zemHartTransmitter::GetId(int n) const
{
    if (!(n >= 0 && n < 4))
    {
        wxFAIL_COND_MSG(n >= 0 && n < 4, (const char*)nullptr);
        return zemIdReference();
    }
    return m_ids[n];
}

void zemHartTransmitter::SetId(int n, const zemIdReference& id)
{
    if (!(n >= 0 && n < 4))
    {
        wxFAIL_COND_MSG(n >= 0 && n < 4, (const char*)nullptr);
        return;
    }
    m_ids[n] = id;
}

// --- HART loop ---

zemHartLoop::zemHartLoop()
{
    for (int i = 0; i < TRANSMITTER_COUNT; ++i)
        m_transmitters.emplace_back(new zemHartTransmitter);
}

uint32_t zemHartLoop::GetSize() const
{
    uint32_t size = 3;
    for (const auto& transmitter : m_transmitters)
        size += transmitter->GetSize();
    return size;
}

int zemHartLoop::ReadFile(zemFileIn& file, zemFCIdManager* ids)
{
    static const char* const keys[] = {"ENDHART", "XMTR", "RETRIES", "BURSTMODE", "BURSTMODETIMEOUT", nullptr};
    size_t transmitter = 0;
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return 0;
        case 1:
            // Sections beyond the loop's transmitters are skipped key by key.
            if (transmitter < m_transmitters.size() && m_transmitters[transmitter]->ReadFile(file, ids) == -2)
                return -2;
            ++transmitter;
            break;
        case 2:
            file.ReadUInt8(m_retries);
            break;
        case 3:
            file.ReadUInt8(m_burstMode);
            break;
        case 4:
            file.ReadUInt8(m_burstModeTimeout);
            break;
        case -2:
            return -2;
        default:
            break;
        }
    }
}

void zemHartLoop::DoRead(zemDataBlock& block, zemFCIdManager* ids)
{
    block.ReadU8(m_retries);
    block.ReadU8(m_burstMode);
    block.ReadU8(m_burstModeTimeout);
    for (auto& transmitter : m_transmitters)
        transmitter->DoRead(block, ids);
}

void zemHartLoop::WriteFile(zemFileOut& file, zemFCIdManager* ids) const
{
    file.WriteKey("HART");
    file.WriteKey("\n");
    for (const auto& transmitter : m_transmitters)
        transmitter->WriteFile(file, ids);
    file.WriteKeyUInt8("RETRIES", m_retries);
    file.WriteKeyUInt8("BURSTMODE", m_burstMode);
    file.WriteKeyUInt8("BURSTMODETIMEOUT", m_burstModeTimeout);
    file.WriteKey("ENDHART");
    file.WriteKey("\n");
}

void zemHartLoop::DoWrite(zemDataBlock& block) const
{
    block.WriteU8(m_retries);
    block.WriteU8(m_burstMode);
    block.WriteU8(m_burstModeTimeout);
    for (const auto& transmitter : m_transmitters)
        transmitter->DoWrite(block);
}

void zemHartLoop::CopyFrom(const zemHartLoop& other)
{
    m_retries = other.m_retries;
    m_burstMode = other.m_burstMode;
    m_burstModeTimeout = other.m_burstModeTimeout;
    const size_t count = std::min(m_transmitters.size(), other.m_transmitters.size());
    for (size_t i = 0; i < count; ++i)
        m_transmitters[i]->CopyFrom(*other.m_transmitters[i]);
}

bool zemHartLoop::IsEqual(const zemHartLoop& other) const
{
    if (m_retries != other.m_retries || m_burstMode != other.m_burstMode ||
        m_burstModeTimeout != other.m_burstModeTimeout || m_transmitters.size() != other.m_transmitters.size())
        return false;
    for (size_t i = 0; i < m_transmitters.size(); ++i)
        if (!m_transmitters[i]->IsEqual(*other.m_transmitters[i]))
            return false;
    return true;
}

zemHartTransmitter* zemHartLoop::GetTransmitter(int index) const
{
    return index >= 0 && size_t(index) < m_transmitters.size() ? m_transmitters[size_t(index)].get() : nullptr;
}

// --- analogue output ---

uint32_t zemAnalogueOutput::GetSize() const
{
    return REFERENCE_SIZE + 8 + 8 + 1;
}

int zemAnalogueOutput::ReadFile(zemFileIn& file, zemFCIdManager* ids)
{
    static const char* const keys[] = {"ENDAOP", "ID", "MIN", "MAX", "CAL", nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return 0;
        case 1:
            m_id = ReadReferenceByName(file, ids);
            break;
        case 2:
            file.ReadDouble(m_min);
            break;
        case 3:
            file.ReadDouble(m_max);
            break;
        case 4:
            file.ReadUInt8(m_cal);
            break;
        case -2:
            return -2;
        default:
            break;
        }
    }
}

void zemAnalogueOutput::DoRead(zemDataBlock& block, zemFCIdManager*)
{
    ReadReference(block, m_id);
    block.ReadDouble(m_min);
    block.ReadDouble(m_max);
    block.ReadU8(m_cal);
}

void zemAnalogueOutput::WriteFile(zemFileOut& file, zemFCIdManager* ids) const
{
    file.WriteKey("AOP");
    file.WriteKey("ID");
    file.WriteString(NameOf(m_id, ids));
    file.WriteKey("MIN");
    file.WriteDouble(m_min);
    file.WriteKey("MAX");
    file.WriteDouble(m_max);
    file.WriteKey("CAL");
    file.WriteUInt8(m_cal);
    file.WriteKey("ENDAOP");
    file.WriteKey("\n");
}

void zemAnalogueOutput::DoWrite(zemDataBlock& block) const
{
    WriteReference(block, m_id);
    block.WriteDouble(m_min);
    block.WriteDouble(m_max);
    block.WriteU8(m_cal);
}

bool zemAnalogueOutput::IsEqual(const zemAnalogueOutput& other) const
{
    return m_id == other.m_id && m_min == other.m_min && m_max == other.m_max && m_cal == other.m_cal;
}

void zemAnalogueOutput::CopyFrom(const zemAnalogueOutput& other)
{
    m_id = other.m_id;
    m_min = other.m_min;
    m_max = other.m_max;
    m_cal = other.m_cal;
}

// --- digital output ---

uint32_t zemDigitalOutput::GetSize() const
{
    switch (GetMode())
    {
    case MODE_ALARMS:
        return 1 + 4 + ALARM_SIZE * uint32_t(m_alarms.size());
    case MODE_ID:
        return 1 + REFERENCE_SIZE;
    default:
        return 1;
    }
}

int zemDigitalOutput::ReadFile(zemFileIn& file, zemFCIdManager* ids)
{
    static const char* const keys[] = {"ENDDOP", "ID",        "MODE",     "ONTIME", "OFFTIME",
                                       "ALARM",  "ALARMMASK", "ENDALARM", "SCALE",  nullptr};
    zemDigitalOutputAlarm* current = nullptr;
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return 0;
        case 1:
            m_id = ReadReferenceByName(file, ids);
            break;
        case 2:
            file.ReadUInt8(m_mode);
            break;
        case 3:
            file.ReadUInt8(m_onTime);
            break;
        case 4:
            file.ReadUInt8(m_offTime);
            break;
        case 5: {
            const zemIdReference id = ReadReferenceByName(file, ids);
            current = nullptr;
            if (NamesAnId(id, ids))
            {
                m_alarms.emplace_back(new zemDigitalOutputAlarm(id, 0));
                current = m_alarms.back().get();
            }
            break;
        }
        case 6:
            // Without an entry the value stays unread; the next key read passes over it.
            if (current)
            {
                uint32_t mask = 0;
                if (file.ReadUInt32(mask))
                    current->SetMask(mask);
            }
            break;
        case 7:
            current = nullptr;
            break;
        case 8:
            file.ReadDouble(m_scale);
            break;
        case -2:
            return -2;
        default:
            break;
        }
    }
}

void zemDigitalOutput::DoRead(zemDataBlock& block, zemFCIdManager* ids)
{
    block.ReadU8(m_mode);
    if (GetMode() == MODE_ID)
    {
        ReadReference(block, m_id);
    }
    else if (GetMode() == MODE_ALARMS)
    {
        uint32_t count = 0;
        block.ReadU32(count);
        // Entries are read while the image holds them, whatever the count claims.
        for (uint32_t i = 0; i < count; ++i)
        {
            zemIdReference id;
            if (!ReadReference(block, id))
                break;
            const uint32_t before = block.GetOffset();
            uint32_t mask = 0;
            block.ReadU32(mask);
            if (block.GetOffset() - before != 4)
                break;
            if (NamesAnId(id, ids))
                m_alarms.emplace_back(new zemDigitalOutputAlarm(id, mask));
        }
    }
}

void zemDigitalOutput::WriteFile(zemFileOut& file, zemFCIdManager* ids) const
{
    file.WriteKey("DOP");
    file.WriteKey("ID");
    file.WriteString(NameOf(m_id, ids));
    file.WriteKey("MODE");
    file.WriteUInt8(m_mode);
    file.WriteKey("ONTIME");
    file.WriteUInt8(m_onTime);
    file.WriteKey("OFFTIME");
    file.WriteUInt8(m_offTime);
    file.WriteKey("SCALE");
    file.WriteDouble(m_scale);
    for (const auto& alarm : m_alarms)
    {
        file.WriteKey("ALARM");
        file.WriteString(NameOf(alarm->GetId(), ids));
        file.WriteKey("ALARMMASK");
        file.WriteUInt32(alarm->GetMask());
        file.WriteKey("ENDALARM");
    }
    file.WriteKey("ENDDOP");
    file.WriteKey("\n");
}

void zemDigitalOutput::DoWrite(zemDataBlock& block) const
{
    block.WriteU8(m_mode);
    if (GetMode() == MODE_ALARMS)
    {
        block.WriteU32(uint32_t(m_alarms.size()));
        for (const auto& alarm : m_alarms)
        {
            WriteReference(block, alarm->GetId());
            block.WriteU32(alarm->GetMask());
        }
    }
    else if (GetMode() == MODE_ID)
    {
        WriteReference(block, m_id);
    }
}

bool zemDigitalOutput::IsEqual(const zemDigitalOutput& other) const
{
    if (m_mode != other.m_mode)
        return false;
    switch (GetMode())
    {
    case MODE_ALARMS:
        if (m_alarms.size() != other.m_alarms.size())
            return false;
        for (size_t i = 0; i < m_alarms.size(); ++i)
            if (m_alarms[i]->GetId() != other.m_alarms[i]->GetId() ||
                m_alarms[i]->GetMask() != other.m_alarms[i]->GetMask())
                return false;
        return true;
    case MODE_ID:
        return m_id == other.m_id;
    default:
        return true;
    }
}

void zemDigitalOutput::CopyFrom(const zemDigitalOutput& other)
{
    if (&other == this)
        return;
    m_mode = other.m_mode;
    m_id = other.m_id;
    m_onTime = other.m_onTime;
    m_offTime = other.m_offTime;
    m_scale = other.m_scale;
    m_alarms.clear();
    for (const auto& alarm : other.m_alarms)
        m_alarms.emplace_back(new zemDigitalOutputAlarm(*alarm));
}

void zemDigitalOutput::SetInverted(bool inverted)
{
    m_mode = inverted ? uint8_t(m_mode | INVERTED) : uint8_t(m_mode & ~INVERTED);
}

void zemDigitalOutput::SetMode(uint8_t mode)
{
    m_mode = IsInverted() ? uint8_t(mode | INVERTED) : mode;
}

std::vector<zemDigitalOutputAlarm*> zemDigitalOutput::GetAlarms() const
{
    std::vector<zemDigitalOutputAlarm*> alarms;
    for (const auto& alarm : m_alarms)
        alarms.push_back(alarm.get());
    return alarms;
}

void zemDigitalOutput::SetAlarms(const std::vector<zemDigitalOutputAlarm*>& alarms)
{
    // An entry handed back in stays alive; every other old entry goes.
    for (auto& alarm : m_alarms)
        if (std::find(alarms.begin(), alarms.end(), alarm.get()) != alarms.end())
            (void)alarm.release();
    m_alarms.clear();
    for (zemDigitalOutputAlarm* alarm : alarms)
        if (alarm)
            m_alarms.emplace_back(alarm);
}

// --- stage ---

zemHardwareStage::zemHardwareStage()
{
    m_hartLoop = new zemHartLoop;
    m_analogueOutput = new zemAnalogueOutput;
    m_digitalOutput = new zemDigitalOutput;
}

zemHardwareStage::~zemHardwareStage()
{
    delete m_hartLoop;
    delete m_analogueOutput;
    delete m_digitalOutput;
}

uint32_t zemHardwareStage::GetSize() const
{
    return m_hartLoop->GetSize() + m_analogueOutput->GetSize() + m_digitalOutput->GetSize();
}

int zemHardwareStage::ReadFile(zemFileIn& file, zemFCIdManager* ids)
{
    static const char* const keys[] = {"ENDOUTPUTS", "AOP", "DOP", "HART", nullptr};
    for (;;)
    {
        int result = 0;
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return 0;
        case 1:
            result = m_analogueOutput->ReadFile(file, ids);
            break;
        case 2:
            result = m_digitalOutput->ReadFile(file, ids);
            break;
        case 3:
            result = m_hartLoop->ReadFile(file, ids);
            break;
        case -2:
            return -2;
        default:
            break;
        }
        if (result == -2)
            return -2;
    }
}

void zemHardwareStage::DoRead(zemDataBlock& block, zemFCIdManager* ids)
{
    m_hartLoop->DoRead(block, ids);
    m_analogueOutput->DoRead(block, ids);
    m_digitalOutput->DoRead(block, ids);
}

void zemHardwareStage::WriteFile(zemFileOut& file, zemFCIdManager* ids) const
{
    m_hartLoop->WriteFile(file, ids);
    m_analogueOutput->WriteFile(file, ids);
    m_digitalOutput->WriteFile(file, ids);
    file.WriteKey("ENDOUTPUTS");
    file.WriteKey("\n");
}

void zemHardwareStage::DoWrite(zemDataBlock& block) const
{
    m_hartLoop->DoWrite(block);
    m_analogueOutput->DoWrite(block);
    m_digitalOutput->DoWrite(block);
}

bool zemHardwareStage::IsEqual(const zemHardwareStage& other) const
{
    return m_hartLoop->IsEqual(*other.m_hartLoop) && m_analogueOutput->IsEqual(*other.m_analogueOutput) &&
           m_digitalOutput->IsEqual(*other.m_digitalOutput);
}

void zemHardwareStage::CopyFrom(const zemHardwareStage& other)
{
    m_hartLoop->CopyFrom(*other.m_hartLoop);
    m_analogueOutput->CopyFrom(*other.m_analogueOutput);
    m_digitalOutput->CopyFrom(*other.m_digitalOutput);
}
