// Reading R/W buffers from a card image file beside plain sequential preads
// of the same byte ranges. ZEM_BENCH_SDCARD_MIB sets the card size (256 MiB
// by default; 2048 for the figure of a 2 GiB card).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "../sdcard/zemCardTestUnit.h"
#include "sdcard/zemSDCardManager.h"
#include "zemBenchMemory.h"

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

double SecondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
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
    card.SetObject(zemSDCard::FIRST_RW_OBJECT, consecutive, uint32_t(consecutive.size()) << 20);
    card.SetObject(zemSDCard::FIRST_RW_OBJECT + 1, everyOther, uint32_t(everyOther.size()) << 20);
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
    for (uint32_t object : {zemSDCard::FIRST_RW_OBJECT, zemSDCard::FIRST_RW_OBJECT + 1})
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
    double readerTime = 0, plainTime = 0, bytes = 0, readerPeak = 0;
    bool ok = true;
    for (auto _ : state)
    {
        const size_t before = zemHeapInUse();
        auto start = std::chrono::steady_clock::now();
        {
            zemSDCardJobArgs args;
            args.drive = &drive;
            args.firmware = zemVersionNumber(zemCardTestUnit::VERSION);
            zemSDCardManager manager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit)));
            ok = ok && manager.ReadHeader() && manager.ReadRWBuffers(false);
            bytes = double(manager.GetBufferData(0).size() + manager.GetBufferData(1).size());
            readerPeak = double(zemHeapInUse() - before);
            for (zemProgressMessage* m : manager.TakeMessages())
                delete m;
        }
        const double t = SecondsSince(start);
        readerTime += t;
        state.SetIterationTime(t);

        start = std::chrono::steady_clock::now();
        {
            std::vector<uint8_t> header(zemSDCard::HEADER_SIZE);
            ok = ok && drive.Read(0, zemSDCard::HEADER_SIZE, header.data());
            std::vector<std::vector<uint8_t>> objects;
            for (uint32_t capacity : capacities)
                objects.emplace_back(capacity);
            for (const Range& r : ranges)
                ok = ok && drive.Read(r.position, r.length, objects[r.object].data() + r.offset);
            benchmark::DoNotOptimize(objects.data());
        }
        plainTime += SecondsSince(start);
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
