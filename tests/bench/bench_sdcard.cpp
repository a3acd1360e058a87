// Reading R/W buffers from a card image file beside plain sequential preads
// of the same byte ranges, a data log beside a plain read of its bytes,
// refusing a swollen backup beside loading a plain one, and hostile inputs
// beside plain reads of them.
// ZEM_BENCH_SDCARD_MIB sets the card size of the first (256 MiB by default;
// 2048 for the figure of a 2 GiB card).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/filename.h>

#include "sdcard/zemSDBackupFile.h"
#include "sdcard/zemSDCardManager.h"
#include "zemBenchMemory.h"
#include "zemBenchPeakHeap.h"
#include "zemBenchTiming.h"
#include "zemCardTestUnit.h"
#include "zemTestSupport.h"
#include "zemZipCraft.h"

namespace
{
// The card image file as a drive, read with pread as a raw device is.
class FileDrive : public zemDrive
{
public:
    FileDrive(const std::string& path, uint64_t size) : m_fd(::open(path.c_str(), O_RDONLY)), m_size(size) {}
    ~FileDrive() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void Release() override {}
    wxString GetName() override { return "bench"; }
    bool Open() override { return m_fd >= 0; }
    bool Close() override { return true; }
    uint64_t GetSize() override { return m_size; }
    bool Read(uint32_t offset, uint32_t count, void* buffer) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        for (uint32_t done = 0; done < count;)
        {
            const ssize_t n = ::pread(m_fd, out + done, count - done, off_t(offset) + done);
            if (n <= 0)
                return false;
            done += uint32_t(n);
        }
        return true;
    }
    bool Write(uint32_t, uint32_t, const void*) override { return false; }

private:
    int m_fd;
    uint64_t m_size;
};

// The card test unit with the flow computer's own decoding of record
// times, which a log's reading spends much of its time on.
class DatingUnit : public zemCardTestUnit
{
public:
    DatingUnit() : m_unit(new zemFlowComputer()) {}
    ~DatingUnit() override { m_unit->Release(); }
    wxDateTime DecodeDateTime(uint32_t time, uint32_t date) override { return m_unit->DecodeDateTime(time, date); }

private:
    zemFlowComputer* m_unit;
};

// One iteration: a new manager reads the card with `read`, then the plain
// reads take the same bytes. The manager's time is the iteration's.
template <typename Read>
void ReaderThenPlain(benchmark::State& state, zemDrive& drive, zemCardTestUnit& unit, Read read,
                     const std::function<void()>& plainRead, double& readerTime, double& plainTime)
{
    auto start = std::chrono::steady_clock::now();
    {
        zemSDCardJobArgs args;
        args.drive = &drive;
        args.firmware = zemVersionNumber(unit.version);
        zemSDCardManager manager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit)));
        read(manager);
        for (zemProgressMessage* m : manager.TakeMessages())
            delete m;
    }
    const double t = zemSecondsSince(start);
    readerTime += t;
    state.SetIterationTime(t);
    start = std::chrono::steady_clock::now();
    plainRead();
    plainTime += zemSecondsSince(start);
}
} // namespace

static void BM_SDCardRead(benchmark::State& state)
{
    const char* mib = std::getenv("ZEM_BENCH_SDCARD_MIB");
    const uint64_t cardSize = uint64_t(mib ? std::atoi(mib) : 256) << 20;
    const uint32_t modules = zemMakeModuleInfo(cardSize).moduleCount;
    // Two buffers without definition: one on consecutive modules, one on
    // every other module of the rest.
    zemCardImage card(cardSize);
    std::vector<uint16_t> consecutive, everyOther;
    for (uint32_t m = 0; m < modules / 2; ++m)
        consecutive.push_back(uint16_t(m));
    for (uint32_t m = modules / 2; m < modules; m += 2)
        everyOther.push_back(uint16_t(m));
    card.SetObject(zemCardLayout::FIRST_RW_OBJECT, consecutive, uint32_t(consecutive.size()) << 20);
    card.SetObject(zemCardLayout::FIRST_RW_OBJECT + 1, everyOther, uint32_t(everyOther.size()) << 20);
    card.SetBufferDescriptor(0, zemCardImage::BufferDescriptor(0, u"Consecutive", 0, false, 1, 1, 4));
    card.SetBufferDescriptor(1, zemCardImage::BufferDescriptor(1, u"Every other", 0, false, 1, 1, 4));
    card.Seal();
    const std::string path = "/tmp/bench_sdcard." + std::to_string(getpid()) + ".img";
    card.WriteFile(path);

    // The ranges the objects lie in, as the plain reads take them.
    struct Range
    {
        size_t object;
        uint32_t offset, position, length;
    };
    std::vector<Range> ranges;
    std::vector<uint32_t> capacities;
    const zemSDModuleInfo info = zemMakeModuleInfo(cardSize);
    for (uint32_t object : {zemCardLayout::FIRST_RW_OBJECT, zemCardLayout::FIRST_RW_OBJECT + 1})
    {
        const uint32_t capacity = zemReadObject(card.Header().data(), object).capacity;
        capacities.push_back(capacity);
        for (uint32_t offset = 0; offset < capacity;)
        {
            zemSDChunkRequest request;
            request.object = object;
            request.offset = offset;
            if (!ResolveModuleChain(request, card.Header().data(), info))
                break;
            ranges.push_back({capacities.size() - 1, offset, request.position, request.length});
            offset += request.length;
        }
    }

    zemCardTestUnit unit;
    FileDrive drive(path, cardSize);
    bool ok = true;
    // The header and the objects' ranges read with plain preads.
    auto plainRead = [&]() {
        std::vector<uint8_t> header(zemCardLayout::HEADER_SIZE);
        ok = ok && drive.Read(0, zemCardLayout::HEADER_SIZE, header.data());
        std::vector<std::vector<uint8_t>> objects;
        for (uint32_t capacity : capacities)
            objects.emplace_back(capacity);
        for (const Range& r : ranges)
            ok = ok && drive.Read(r.position, r.length, objects[r.object].data() + r.offset);
        benchmark::DoNotOptimize(objects.data());
    };
    // The file was just written, mostly as holes: the first pass over it
    // fills the page cache. Untimed, so that neither side pays for it.
    plainRead();
    double readerTime = 0, plainTime = 0, bytes = 0, readerPeak = 0;
    for (auto _ : state)
    {
        const size_t before = zemHeapInUse();
        ReaderThenPlain(
            state, drive, unit,
            [&](zemSDCardManager& manager) {
                ok = ok && manager.ReadHeader() && manager.ReadRWBuffers(false);
                bytes = double(manager.GetBufferData(0).size() + manager.GetBufferData(1).size());
                readerPeak = double(zemHeapInUse() - before);
            },
            plainRead, readerTime, plainTime);
    }
    ::unlink(path.c_str());
    if (!ok)
        state.SkipWithError("a read failed");
    const double n = double(state.iterations());
    state.counters["card_MiB"] = double(cardSize >> 20);
    state.counters["reader_MBps"] = readerTime > 0 ? n * bytes / readerTime / 1e6 : 0;
    state.counters["plain_MBps"] = plainTime > 0 ? n * bytes / plainTime / 1e6 : 0;
    // Throughput of the reader over that of the plain reads (goal: 0.8 or more).
    state.counters["throughput_ratio"] = readerTime > 0 ? plainTime / readerTime : 0;
    // Heap the reader held per byte of object data (goal: one copy, about 1).
    state.counters["bytes_held_per_byte"] = bytes > 0 ? readerPeak / bytes : 0;
}
BENCHMARK(BM_SDCardRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading one data log of ZEM_BENCH_SDLOG_MIB MiB (4 by default) beside a
// plain pread of its bytes: the logs fill most of a card, and here the
// reader decodes every record into a row of the log's view.
static void BM_SDCardReadLog(benchmark::State& state)
{
    const char* mib = std::getenv("ZEM_BENCH_SDLOG_MIB");
    const uint32_t logModules = uint32_t(mib ? std::atoi(mib) : 4);
    DatingUnit unit;
    zemCardSetup setup(unit);
    const uint32_t recordSize = zemCardSetup::RECORD_SIZE;
    const uint32_t records = uint32_t((uint64_t(logModules) << 20) / recordSize);
    const uint64_t cardSize = zemCardImage::SizeFor(logModules + 1);
    zemCardImage card(cardSize, unit.version);
    std::vector<uint16_t> modules;
    for (uint32_t m = 0; m < logModules; ++m)
        modules.push_back(uint16_t(m));
    card.SetObject(zemCardLayout::FIRST_LOG_OBJECT, modules, records * recordSize);
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(records) * recordSize);
    for (uint32_t r = 0; r < records; ++r)
    {
        const std::vector<uint8_t> record = zemLogRecord(r + 1, int(r % 60), 0.5 * r, uint16_t(r));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    card.WriteObject(zemCardLayout::FIRST_LOG_OBJECT, 0, bytes);
    card.SetLogDescriptor(0, setup.LogDefinition("Big log", records));
    card.SetLogStatus(0, records);
    card.Seal();
    const std::string path = "/tmp/bench_sdlog." + std::to_string(getpid()) + ".img";
    card.WriteFile(path);
    FileDrive drive(path, cardSize);
    bool ok = true;
    auto plainRead = [&]() {
        std::vector<uint8_t> header(zemCardLayout::HEADER_SIZE), data(bytes.size());
        ok = ok && drive.Read(0, zemCardLayout::HEADER_SIZE, header.data());
        ok = ok && drive.Read(zemCardImage::ModuleAddress(0), uint32_t(data.size()), data.data());
        benchmark::DoNotOptimize(data.data());
    };
    plainRead();
    double readerTime = 0, plainTime = 0;
    size_t rows = 0;
    for (auto _ : state)
    {
        ReaderThenPlain(
            state, drive, unit,
            [&](zemSDCardManager& manager) {
                ok = ok && manager.ReadHeader() && manager.ReadLogs(false) && manager.GetDecodedLogs().size() == 1;
                rows = ok ? manager.GetDecodedLogs()[0].log->GetRowCount() : 0;
            },
            plainRead, readerTime, plainTime);
    }
    ::unlink(path.c_str());
    if (!ok || rows != records)
        state.SkipWithError("a read failed");
    const double n = double(state.iterations());
    state.counters["records"] = double(records);
    state.counters["reader_MBps"] = readerTime > 0 ? n * double(bytes.size()) / readerTime / 1e6 : 0;
    state.counters["plain_MBps"] = plainTime > 0 ? n * double(bytes.size()) / plainTime / 1e6 : 0;
    state.counters["throughput_ratio"] = readerTime > 0 ? plainTime / readerTime : 0;
    state.counters["ns_per_record"] = records ? readerTime / n / double(records) * 1e9 : 0;
}
BENCHMARK(BM_SDCardReadLog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A backup whose eight data logs were swollen to ZEM_BENCH_SDBACKUP_MIB MiB
// of zeros each (64 by default; 384 for the figure of an archive of some
// 3 MB), so that the archive stays a few megabytes: loading it is refused,
// and what that refusal costs in time and peak heap is set beside loading
// the backup as the card reader wrote it.
static void BM_SDBackupSwollenLogs(benchmark::State& state)
{
    const char* mib = std::getenv("ZEM_BENCH_SDBACKUP_MIB");
    const size_t swollen = size_t(mib ? std::atoi(mib) : 64) << 20;
    zemCardTestUnit unit;
    zemCardSetup setup(unit);
    const zemCardImage card = setup.MakeCard(8);
    zemImageDrive drive(card);
    const std::string stem = "/tmp/bench_sdbackup." + std::to_string(getpid());
    const wxString sample = stem + ".T36_SDBK", hostile = stem + ".swollen.T36_SDBK";
    bool ok = true;
    {
        zemSDCardJobArgs args;
        args.drive = &drive;
        args.firmware = zemVersionNumber(unit.version);
        zemSDCardManager manager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit)));
        ok = manager.ReadHeader();
        if (ok)
            manager.PrepareData();
        ok = ok && manager.WriteBackupFile(sample);
        for (zemProgressMessage* m : manager.TakeMessages())
            delete m;
    }
    std::vector<zemSDBackupEntry> entries;
    wxString why;
    ok = ok && zemReadSDBackup(sample, entries, why);
    {
        const std::vector<uint8_t> zeros(swollen, 0);
        std::vector<zemSDBackupPart> parts;
        for (const zemSDBackupEntry& e : entries)
        {
            const bool log = e.name.size() == 4 && e.name.compare(0, 3, "LOG") == 0;
            parts.push_back({e.name, log ? zeros.data() : e.data.data(), log ? zeros.size() : e.data.size()});
        }
        ok = ok && zemWriteSDBackup(hostile, parts);
    }

    // One load: seconds and the highest heap above the start.
    auto load = [&](const wxString& path, double& seconds, double& peak) {
        zemSDCardJobArgs args;
        args.firmware = zemVersionNumber(unit.version);
        args.fromBackupFile = true;
        zemPeakHeapMark mark;
        const auto start = std::chrono::steady_clock::now();
        bool read;
        {
            zemSDCardManager manager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit)));
            read = manager.ReadBackupFile(path);
            for (zemProgressMessage* m : manager.TakeMessages())
                delete m;
        }
        seconds = zemSecondsSince(start);
        peak = double(mark.Peak());
        return read;
    };
    double hostileSeconds = 0, hostilePeak = 0, sampleSeconds = 0, samplePeak = 0;
    for (auto _ : state)
    {
        ok = ok && load(sample, sampleSeconds, samplePeak);
        ok = ok && !load(hostile, hostileSeconds, hostilePeak);
        state.SetIterationTime(hostileSeconds);
    }
    state.counters["archive_MB"] = double(wxFileName::GetSize(hostile).GetValue()) / 1e6;
    std::remove(sample.utf8_string().c_str());
    std::remove(hostile.utf8_string().c_str());
    if (!ok)
        state.SkipWithError("the backup was not written, or the swollen one was not refused");
    state.counters["refused_s"] = hostileSeconds;
    state.counters["refused_peak_MB"] = hostilePeak / 1e6;
    state.counters["sample_s"] = sampleSeconds;
    state.counters["sample_peak_MB"] = samplePeak / 1e6;
    // Refusing the swollen backup beside loading the sample (goal: near 1).
    state.counters["x_sample_time"] = sampleSeconds > 0 ? hostileSeconds / sampleSeconds : 0;
    state.counters["x_sample_peak"] = samplePeak > 0 ? hostilePeak / samplePeak : 0;
}
BENCHMARK(BM_SDBackupSwollenLogs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Hostile inputs of the readers, each as the fuzzing and the review found it,
// scaled by ZEM_BENCH_SDHOSTILE_MIB (64 by default): what the reader held at
// its peak and the time it took, each against the input's size, beside a
// plain read of the same input (the archive file, or the card's bytes the
// reader asked for). A refusal counts as much as a read.
namespace
{
enum class Hostile
{
    SharedEntry,       // 24 directory records over one local entry
    NameListedTwice,   // 20 records of AUDIT over one local entry
    DefinitionCopies,  // 300,000 local entries of one definition
    PastItsClaim,      // an entry that inflates far past what it claims
    DefinitionNoCard,  // a log definition of 0xFFFFFFFF records and its data
    SmallValuesOnCard, // a card log of the most u16 values a record holds
    AuditValues,       // a backup's audit log of records with many values
};

// The card's drive, counting what is read of it.
class CountingDrive : public zemImageDrive
{
public:
    using zemImageDrive::zemImageDrive;
    bool Read(uint32_t offset, uint32_t count, void* buffer) override
    {
        bytes += count;
        return zemImageDrive::Read(offset, count, buffer);
    }
    uint64_t bytes = 0;
};

std::vector<uint8_t> HostileArchive(Hostile shape, size_t swollen, zemCardSetup& cards)
{
    const std::vector<uint8_t> kibOfZeros(1024, 0);
    zemZipCraft zip;
    switch (shape)
    {
    case Hostile::SharedEntry: {
        const zemZipCraft::Local one = zip.Add("AUDIT", kibOfZeros, swollen / 1024);
        zip.List("AUDIT", one);
        zip.List("POWER", one);
        for (int i = 0; i < 22; ++i)
            zip.List("LOG" + std::to_string(i), one);
        break;
    }
    case Hostile::NameListedTwice: {
        const zemZipCraft::Local one = zip.Add("AUDIT", kibOfZeros, swollen / 1024);
        for (int i = 0; i < 20; ++i)
            zip.List("AUDIT", one);
        break;
    }
    case Hostile::DefinitionCopies: {
        zip.List("FW_VERSION", zip.Add("FW_VERSION", {0, 1, 3, 2, 0}));
        zip.List("AUDIT", zip.Add("AUDIT", cards.AuditRecords()));
        std::vector<uint8_t> definition = cards.LogDefinition("Copied");
        definition.resize(zemCardLayout::LOG_DEFINITION_SIZE + 4, 0);
        const zemZipCraft::Local first = zip.Add("LOG0MODULE", definition);
        zip.List("LOG0MODULE", first);
        for (int i = 1; i < 300000; ++i)
            zip.List("LOG0MODULE", zip.Copy("LOG0MODULE", first));
        break;
    }
    case Hostile::PastItsClaim:
        zip.List("FW_VERSION", zip.Add("FW_VERSION", {0, 1, 3, 2, 0}));
        zip.List("AUDIT", zip.Add("AUDIT", kibOfZeros, swollen / 1024 * 8), 1000);
        break;
    case Hostile::DefinitionNoCard: {
        zip.List("FW_VERSION", zip.Add("FW_VERSION", {0, 1, 3, 2, 0}));
        zip.List("AUDIT", zip.Add("AUDIT", cards.AuditRecords()));
        std::vector<uint8_t> definition = cards.LogDefinition("Huge", 0xFFFFFFFF);
        definition.resize(zemCardLayout::LOG_DEFINITION_SIZE + 4, 0);
        zip.List("LOG0MODULE", zip.Add("LOG0MODULE", definition));
        zip.List("LOG0", zip.Add("LOG0", kibOfZeros, swollen * 4 / 1024));
        break;
    }
    case Hostile::AuditValues: {
        zip.List("FW_VERSION", zip.Add("FW_VERSION", {0, 1, 3, 2, 0}));
        // Records of 4,096 values of the flow id (a double): 12 bytes each.
        const uint32_t values = 4096;
        std::vector<uint8_t> attached;
        for (uint32_t v = 0; v < values; ++v)
        {
            const std::vector<uint8_t> value = {0, 1, 0, 0, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18};
            attached.insert(attached.end(), value.begin(), value.end());
        }
        const std::vector<uint8_t> record = zemSimAudit::Record(1, 7, {}, values, attached);
        zip.List("AUDIT", zip.Add("AUDIT", record, swollen / 8 / record.size()));
        break;
    }
    case Hostile::SmallValuesOnCard:
        break;
    }
    return zip.Finish();
}

// A card whose log 0 holds `bytes` bytes of records of 30 u16 values.
zemCardImage SmallValuesCard(zemCardTestUnit& unit, size_t bytes)
{
    const uint32_t columns = 30, recordSize = 16 + 2 * columns;
    const uint32_t modules = uint32_t((bytes + zemCardLayout::MODULE_SIZE - 1) / zemCardLayout::MODULE_SIZE);
    const uint32_t records = uint32_t(bytes / recordSize);
    zemCardImage card(zemCardImage::SizeFor(modules + 1), unit.version);
    std::vector<uint16_t> chain;
    for (uint32_t m = 0; m < modules; ++m)
        chain.push_back(uint16_t(m));
    card.SetObject(zemCardLayout::FIRST_LOG_OBJECT, chain, records * recordSize);
    std::vector<uint8_t> data(size_t(records) * recordSize, 0);
    for (uint32_t r = 0; r < records; ++r)
    {
        uint8_t* p = data.data() + size_t(r) * recordSize;
        zemCardSetup::Be32(p, r + 1);
        p[4] = uint8_t(r % 60);
        p[5] = uint8_t(r / 60 % 60);
        p[6] = 10;
        p[8] = 8;
        p[9] = 3;
        p[10] = 26;
        for (uint32_t c = 0; c < columns; ++c)
            zemCardSetup::Be16(p + 12 + 2 * c, uint16_t(r + c));
        zemCardSetup::Be32(p + recordSize - 4, zemCardImage::Crc(p, recordSize - 4));
    }
    card.WriteObject(zemCardLayout::FIRST_LOG_OBJECT, 0, data);
    zemLogBlockSDCard block(&unit.setup);
    block.setupName = "Small values";
    block.numberOfRecords = records;
    block.ids.assign(columns, unit.state);
    const std::vector<uint8_t> image = zemBlockImage(unit.setup, block);
    std::vector<uint8_t> definition(image.begin() + 16, image.end());
    definition.resize(zemCardLayout::LOG_DEFINITION_SIZE, 0);
    card.SetLogDescriptor(0, definition);
    card.SetLogStatus(0, records);
    card.Seal();
    return card;
}
} // namespace

static void BM_SDHostileInput(benchmark::State& state, Hostile shape)
{
    const char* mib = std::getenv("ZEM_BENCH_SDHOSTILE_MIB");
    const size_t swollen = size_t(mib ? std::atoi(mib) : 64) << 20;
    DatingUnit unit;
    zemCardSetup cards(unit);
    const std::string path = "/tmp/bench_sdhostile." + std::to_string(getpid()) + ".T36_SDBK";
    const bool card = shape == Hostile::SmallValuesOnCard;
    const zemCardImage image = card ? SmallValuesCard(unit, swollen / 4) : zemCardImage(zemCardImage::SizeFor(1));
    double input = 0;
    if (!card)
    {
        const std::vector<uint8_t> archive = HostileArchive(shape, swollen, cards);
        zemWriteBytes(wxString::FromUTF8(path), archive);
        input = double(archive.size());
    }
    double seconds = 0, peak = 0, plain = 0;
    for (auto _ : state)
    {
        CountingDrive drive(image);
        zemSDCardJobArgs args;
        args.drive = card ? &drive : nullptr;
        args.firmware = zemVersionNumber(unit.version);
        args.fromBackupFile = !card;
        args.backupToRead = wxString::FromUTF8(path);
        zemPeakHeapMark mark;
        auto start = std::chrono::steady_clock::now();
        {
            zemSDCardManager manager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit)));
            if (shape == Hostile::SharedEntry || shape == Hostile::NameListedTwice)
            {
                std::vector<zemSDBackupEntry> entries;
                wxString why;
                zemReadSDBackup(wxString::FromUTF8(path), entries, why);
            }
            else if (card)
            {
                if (manager.ReadHeader())
                    manager.ReadLogs(false);
            }
            else if (manager.ReadHeader())
                manager.PrepareData();
            for (zemProgressMessage* m : manager.TakeMessages())
                delete m;
        }
        seconds = zemSecondsSince(start);
        peak = double(mark.Peak());
        state.SetIterationTime(seconds);
        if (card)
            input = double(drive.bytes);
        // The bare baseline: the same bytes read plainly.
        start = std::chrono::steady_clock::now();
        if (card)
        {
            std::vector<uint8_t> bytes(drive.bytes);
            CountingDrive plainDrive(image);
            plainDrive.Read(0, uint32_t(zemCardLayout::HEADER_SIZE), bytes.data());
            plainDrive.Read(zemCardImage::ModuleAddress(0), uint32_t(bytes.size() - zemCardLayout::HEADER_SIZE),
                            bytes.data() + zemCardLayout::HEADER_SIZE);
            benchmark::DoNotOptimize(bytes.data());
        }
        else
        {
            const std::vector<unsigned char> bytes = zemReadBytes(wxString::FromUTF8(path));
            benchmark::DoNotOptimize(bytes.data());
        }
        plain = zemSecondsSince(start);
    }
    std::remove(path.c_str());
    state.counters["input_MB"] = input / 1e6;
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["peak_x_input"] = input > 0 ? peak / input : 0;
    state.counters["s_per_input_MB"] = input > 0 ? seconds / (input / 1e6) : 0;
    state.counters["x_plain_read_time"] = plain > 0 ? seconds / plain : 0;
}
static const bool g_hostileInputs = [] {
    const std::pair<const char*, Hostile> shapes[] = {{"shared_entry", Hostile::SharedEntry},
                                                      {"name_listed_twice", Hostile::NameListedTwice},
                                                      {"definition_copies", Hostile::DefinitionCopies},
                                                      {"past_its_claim", Hostile::PastItsClaim},
                                                      {"definition_no_card_holds", Hostile::DefinitionNoCard},
                                                      {"small_values_on_card", Hostile::SmallValuesOnCard},
                                                      {"audit_values_in_backup", Hostile::AuditValues}};
    for (const auto& shape : shapes)
        benchmark::RegisterBenchmark((std::string("BM_SDHostileInput/") + shape.first).c_str(), BM_SDHostileInput,
                                     shape.second)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();
