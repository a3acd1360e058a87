/*
 * Encodes a tree of named records into one flat byte string, from the leaves up. Add writes every
 * record and returns its builder so that calls can be chained; a nested record is simply the
 * finished bytes of another builder used as a value. zemSimSystemInfo therefore fills each inner
 * builder before handing it to its parent.
 */
#include "zemSimSystemInfoBuilder.h"

zemSimSystemInfoBuilder& zemSimSystemInfoBuilder::Add(const std::string& name, uint16_t type,
                                                      const std::vector<uint8_t>& value)
{
    // The name field has a fixed width: longer names are cut, shorter ones zero-filled, and a name
    // of exactly 12 characters has no terminator.
    std::string padded = name.substr(0, 12);
    padded.resize(12, '\0');
    m_bytes.insert(m_bytes.end(), padded.begin(), padded.end());
    const uint16_t length = uint16_t(value.size());
    // For a U32 value these four bytes are 00 04 00 04: type 4, then length 4, which excludes the
    // header.
    m_bytes.push_back(uint8_t(type >> 8));
    m_bytes.push_back(uint8_t(type));
    m_bytes.push_back(uint8_t(length >> 8));
    m_bytes.push_back(uint8_t(length));
    m_bytes.insert(m_bytes.end(), value.begin(), value.end());
    return *this;
}

zemSimSystemInfoBuilder& zemSimSystemInfoBuilder::Block(const std::string& name, const zemSimSystemInfoBuilder& inner)
{
    // The inner bytes are copied, so records added to inner afterwards do not appear here.
    return Add(name, 1, inner.m_bytes);
}

zemSimSystemInfoBuilder& zemSimSystemInfoBuilder::U32(const std::string& name, uint32_t v)
{
    return Add(name, 4, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

zemSimSystemInfoBuilder& zemSimSystemInfoBuilder::Raw8(const std::string& name, const uint8_t (&bytes)[8])
{
    return Add(name, 12, std::vector<uint8_t>(bytes, bytes + 8));
}

std::vector<uint8_t> zemSimSystemInfo(const zemSimSystemInfoValues& v)
{
    zemSimSystemInfoBuilder main;
    main.U32("firmware", v.firmware);
    zemSimSystemInfoBuilder versions;
    versions.Block("main", main);
    zemSimSystemInfoBuilder setup;
    setup.U32("address", v.setupAddress).U32("size", v.setupSize);
    zemSimSystemInfoBuilder preset;
    preset.U32("datachsm", v.presetChecksum);
    zemSimSystemInfoBuilder logging;
    logging.U32("size", v.loggingSize).U32("blksize", v.loggingBlockSize);
    zemSimSystemInfoBuilder software;
    software.Block("versions", versions).Block("setup", setup).Block("preset", preset).Block("logging", logging);
    auto area = [&software](const char* name, uint32_t address, uint32_t size) {
        // Only both values being 0 omits the area; address 0 with a nonzero size is still
        // reported.
        if (address == 0 && size == 0)
            return;
        zemSimSystemInfoBuilder inner;
        inner.U32("address", address).U32("size", size);
        software.Block(name, inner);
    };
    area("active", v.activeAddress, v.activeSize);
    area("battery", v.batteryAddress, v.batterySize);
    zemSimSystemInfoBuilder hardware;
    hardware.Raw8("ssn_disp", v.serial);
    zemSimSystemInfoBuilder top;
    top.Block("software", software).Block("hardware", hardware);
    return top.Bytes();
}
