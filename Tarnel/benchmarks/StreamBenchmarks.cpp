// Start-code scanning and bit reads over a 1 GiB file made here, side by side with plain memchr
// (the memory-read speed of the machine). The file goes to $VANTARO_BENCH_DIR or /tmp; its size in
// MiB can be set with $VANTARO_BENCH_SIZE_MB.
#include "DataObjects/Tools/BitStream.h"
#include "DataObjects/Tools/BufferStream.h"
#include "DataObjects/Tools/FileReadStream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct BenchFile {
    std::string path;
    int64_t size = 0;

    BenchFile()
    {
        const char* dir = std::getenv("VANTARO_BENCH_DIR");
        const char* mb = std::getenv("VANTARO_BENCH_SIZE_MB");
        size = int64_t(mb ? std::atoll(mb) : 1024) << 20;
        path = std::string(dir ? dir : "/tmp") + "/vantaro-stream-bench-" + std::to_string(::getpid()) + ".bin";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Random bytes like compressed video, with a picture start code every 2 KiB or so and no
        // accidental 00 00 01 in between (as in a real elementary stream).
        std::mt19937_64 rng(1);
        std::vector<uint8_t> chunk(4 << 20);
        for (int64_t written = 0; written < size; written += int64_t(chunk.size())) {
            for (size_t i = 0; i < chunk.size(); i += 8) {
                uint64_t r = rng();
                std::memcpy(&chunk[i], &r, 8);
            }
            for (auto& b : chunk)
                b = b ? b : 0x80; // no zero bytes, so no start code but the ones placed below
            for (size_t i = 1000; i + 4 < chunk.size(); i += 2000 + rng() % 200) {
                chunk[i] = 0;
                chunk[i + 1] = 0;
                chunk[i + 2] = 1;
                chunk[i + 3] = 0x00;
            }
            if (::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size()))
                std::abort();
        }
        ::close(fd);
    }
    ~BenchFile() { ::unlink(path.c_str()); }
};

BenchFile& benchFile()
{
    static BenchFile file;
    return file;
}

void BM_MemchrOverMemory(benchmark::State& state)
{
    std::vector<uint8_t> memory(256 << 20, 0x55);
    for (auto _ : state) {
        const uint8_t* p = memory.data();
        benchmark::DoNotOptimize(std::memchr(p, 0x01, memory.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(memory.size()));
}

void BM_MemchrOverFile(benchmark::State& state)
{
    BenchFile& file = benchFile();
    std::vector<uint8_t> buffer(FileReadStream::kWindowSize);
    int64_t starts = 0;
    for (auto _ : state) {
        int fd = ::open(file.path.c_str(), O_RDONLY);
        for (int64_t offset = 0; offset < file.size; offset += int64_t(buffer.size())) {
            ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
            const uint8_t* p = buffer.data();
            const uint8_t* end = p + n;
            while ((p = static_cast<const uint8_t*>(std::memchr(p, 0x01, size_t(end - p))))) {
                ++starts;
                ++p;
            }
        }
        ::close(fd);
    }
    benchmark::DoNotOptimize(starts);
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size);
}

void BM_FileReadStreamStartCodeScan(benchmark::State& state)
{
    BenchFile& file = benchFile();
    int64_t found = 0;
    for (auto _ : state) {
        FileReadStream stream;
        stream.openFile(file.path.c_str(), 0);
        while (stream.findBytes(int(state.range(0)), state.range(0) == 4 ? 0x00000100u : 0x000001u))
            ++found;
    }
    benchmark::DoNotOptimize(found);
    state.counters["codes"] = double(found) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size);
}

void BM_FileReadStreamGeneralScan(benchmark::State& state)
{
    BenchFile& file = benchFile();
    for (auto _ : state) {
        FileReadStream stream;
        stream.openFile(file.path.c_str(), 0);
        benchmark::DoNotOptimize(stream.findBytes(3, 0x000000)); // never there: the whole file
        stream.setBytePosition(0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.size);
}

void BM_BitStreamReads(benchmark::State& state)
{
    BenchFile& file = benchFile();
    const int width = int(state.range(0));
    uint64_t sum = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        auto bits = BitStream::bitStreamWithStream(FileReadStream::fileReadStreamWithFilePath(file.path.c_str(), 0));
        const int64_t reads = file.size * 8 / width - 1;
        for (int64_t i = 0; i < reads; ++i)
            sum += bits->getBits(width);
        bytes += reads * width / 8;
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(bytes);
}

void BM_BufferStreamStartCodeScan(benchmark::State& state)
{
    std::vector<uint8_t> memory(64 << 20);
    std::mt19937_64 rng(2);
    for (auto& b : memory) {
        b = uint8_t(rng());
        b = b ? b : 0x80;
    }
    for (size_t i = 1000; i + 4 < memory.size(); i += 2048) {
        memory[i] = 0;
        memory[i + 1] = 0;
        memory[i + 2] = 1;
        memory[i + 3] = 0xB3;
    }
    for (auto _ : state) {
        BufferStream stream(memory.data(), int64_t(memory.size()));
        int64_t found = 0;
        while (stream.findBytes(4, 0x1B3))
            ++found;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(memory.size()));
}

} // namespace

BENCHMARK(BM_MemchrOverMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrOverFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileReadStreamStartCodeScan)->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FileReadStreamGeneralScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BitStreamReads)->Arg(8)->Arg(12)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BufferStreamStartCodeScan)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
