// Cost of recording into a stream ring file: appends of 10 records (one acquisition read on
// channel 0) and of 1 (channel 1), each flushed, against the same bytes written into a file of the
// same ring size by a flushed std::ofstream and by POSIX write(). The baselines run first; the
// ring's rows then show their records per second as a fraction of each baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/stream_ring_file.h"

namespace {

constexpr int kCapacity = 100000;  // the default MaxSampleCount

std::filesystem::path BenchFile(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string("sarnix-bench-") + name + ".dat");
}

std::vector<_STRUCT_ROHWERTE> Block(int count) {
  std::vector<_STRUCT_ROHWERTE> records(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) records[static_cast<std::size_t>(i)].CountValue = i;
  return records;
}

// Records per second of each baseline by block size, measured earlier in this run.
std::map<int, double> OfstreamRate;
std::map<int, double> PosixWriteRate;

// Runs `appendBlock` once per iteration and reports records per second; returns that rate.
template <typename AppendBlock>
double MeasureRecordsPerSecond(benchmark::State& state, int block, AppendBlock&& appendBlock) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!appendBlock()) {
      state.SkipWithError("write failed");
      return 0;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double rate = static_cast<double>(state.iterations()) * block / seconds;
  state.counters["records_per_s"] = rate;
  state.SetBytesProcessed(state.iterations() * block * CStreamRingFile::kRecordSize);
  return rate;
}

// The ring's own rule for where the next block goes: up to the end, the rest from the start.
struct RingCursor {
  int position = 0;
  template <typename WriteAt>
  bool Advance(int block, WriteAt&& writeAt) {
    int done = 0;
    if (position + block > kCapacity) {
      done = kCapacity - position;
      if (!writeAt(position, 0, done)) return false;
      position = 0;
    }
    if (!writeAt(position, done, block - done)) return false;
    position += block - done;
    return true;
  }
};

void BM_FlushedOfstream(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const auto records = Block(block);
  const auto path = BenchFile("ofstream");
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  RingCursor cursor;
  OfstreamRate[block] = MeasureRecordsPerSecond(state, block, [&] {
    return cursor.Advance(block, [&](int position, int first, int count) {
      if (position == 0) file.seekp(0);
      file.write(reinterpret_cast<const char*>(records.data() + first),
                 static_cast<std::streamsize>(count) * CStreamRingFile::kRecordSize);
      return static_cast<bool>(file.flush());
    });
  });
  file.close();
  std::filesystem::remove(path);
}
BENCHMARK(BM_FlushedOfstream)->Arg(10)->Arg(1)->UseRealTime();

void BM_PosixWrite(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const auto records = Block(block);
  const auto path = BenchFile("posix");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    state.SkipWithError("cannot create the file");
    return;
  }
  RingCursor cursor;
  PosixWriteRate[block] = MeasureRecordsPerSecond(state, block, [&] {
    return cursor.Advance(block, [&](int position, int first, int count) {
      if (position == 0 && ::lseek(fd, 0, SEEK_SET) != 0) return false;
      const auto bytes = static_cast<std::size_t>(count) * CStreamRingFile::kRecordSize;
      return ::write(fd, records.data() + first, bytes) == static_cast<ssize_t>(bytes);
    });
  });
  ::close(fd);
  std::filesystem::remove(path);
}
BENCHMARK(BM_PosixWrite)->Arg(10)->Arg(1)->UseRealTime();

void BM_RingAppend(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const auto records = Block(block);
  CStreamRingFile ring;  // deletes its file when it goes
  if (!ring.Open(BenchFile("ring"), kCapacity)) {
    state.SkipWithError("cannot open the ring file");
    return;
  }
  const double rate = MeasureRecordsPerSecond(
      state, block, [&] { return ring.Append(records.data(), block); });
  if (OfstreamRate.contains(block)) state.counters["of_ofstream"] = rate / OfstreamRate[block];
  if (PosixWriteRate.contains(block)) state.counters["of_write"] = rate / PosixWriteRate[block];
}
BENCHMARK(BM_RingAppend)->Arg(10)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
