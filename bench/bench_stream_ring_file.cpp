// Cost of recording into a stream ring file and of the reads the value calculation makes every
// tick, each against the bare system calls on the same bytes, measured in alternating rounds.
// Appends: blocks of 10 records (one acquisition read on channel 0) and of 1 (channel 1) against
// write() of the same block into a file of the same ring size (the position moved only at the
// ring's end). Reads: the newest screen of records before a write position that walks round a full
// ring, against pread() of the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SarnixApp/acquisition/stream_ring_file.h"
#include "bench/side_by_side.h"

namespace {

constexpr int kCapacity = 100000;  // the default MaxSampleCount
constexpr int kScreenRecords = 1000;

std::filesystem::path BenchFile(const char* name) {
  return std::filesystem::temp_directory_path() / (std::string("sarnix-bench-") + name + ".dat");
}

std::vector<_STRUCT_ROHWERTE> Block(int count) {
  std::vector<_STRUCT_ROHWERTE> records(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) records[static_cast<std::size_t>(i)].CountValue = i;
  return records;
}

ssize_t Bytes(int records) { return static_cast<ssize_t>(records) * CStreamRingFile::kRecordSize; }

// A file written with write() the way the ring places its blocks: up to the end, the rest from
// the start.
class RawRing {
 public:
  explicit RawRing(const char* name) : path_(BenchFile(name)) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  ~RawRing() {
    if (fd_ >= 0) ::close(fd_);
    std::filesystem::remove(path_);
  }
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  bool Append(const _STRUCT_ROHWERTE* records, int count) {
    int done = 0;
    if (position_ + count > kCapacity) {
      done = kCapacity - position_;
      if (!WriteAll(records, done) || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
      position_ = 0;
    }
    if (!WriteAll(records + done, count - done)) return false;
    position_ += count - done;
    return true;
  }

 private:
  bool WriteAll(const _STRUCT_ROHWERTE* records, int count) {
    return ::write(fd_, records, static_cast<std::size_t>(Bytes(count))) == Bytes(count);
  }

  std::filesystem::path path_;
  int fd_ = -1;
  int position_ = 0;
};

void BM_RingAppendAgainstWrite(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const auto records = Block(block);
  CStreamRingFile ring;  // deletes its file when it goes
  RawRing raw("raw-append");
  if (!ring.Open(BenchFile("ring-append"), kCapacity) || !raw.IsOpen()) {
    state.SkipWithError("cannot create the files");
    return;
  }
  const bench::RoundTimes times = bench::RunSideBySide(
      state, [&] { return ring.Append(records.data(), block); }, [&] { return raw.Append(records.data(), block); });
  bench::ReportThroughput(state, times, block, "records/s", "ratio>=0.9");
}
BENCHMARK(BM_RingAppendAgainstWrite)->ArgName("records")->Arg(10)->Arg(1)->UseRealTime();

void BM_RingReadNewestAgainstPread(benchmark::State& state) {
  CStreamRingFile ring;
  RawRing raw("raw-read");
  const auto records = Block(kCapacity);
  if (!ring.Open(BenchFile("ring-read"), kCapacity) || !raw.IsOpen() || !ring.Append(records.data(), kCapacity) ||
      !raw.Append(records.data(), kCapacity)) {
    state.SkipWithError("cannot fill the files");
    return;
  }
  std::vector<_STRUCT_ROHWERTE> buffer(kScreenRecords);
  // Each tick's write position walks round the ring; both readers take the same positions.
  auto nextTick = [](int& position) { position = (position + 7919) % kCapacity; };
  int ringPosition = 0;
  int rawPosition = 0;
  // The same physical blocks ReadNewest reads: the file's tail first when the screen wraps.
  auto preadNewest = [&] {
    int start = rawPosition - kScreenRecords;
    int done = 0;
    if (start < 0) {
      done = -start;
      if (::pread(raw.Descriptor(), buffer.data(), Bytes(done), Bytes(kCapacity - done)) != Bytes(done)) return false;
      start = 0;
    }
    const int rest = kScreenRecords - done;
    return ::pread(raw.Descriptor(), buffer.data() + done, Bytes(rest), Bytes(start)) == Bytes(rest);
  };
  const bench::RoundTimes times = bench::RunSideBySide(
      state,
      [&] {
        int read = 0;
        const bool ok = ring.ReadNewest(buffer.data(), kScreenRecords, &read, ringPosition) && read == kScreenRecords;
        nextTick(ringPosition);
        return ok;
      },
      [&] {
        const bool ok = preadNewest();
        nextTick(rawPosition);
        return ok;
      });
  bench::ReportThroughput(state, times, kScreenRecords, "records/s", "ratio>=0.9");
}
BENCHMARK(BM_RingReadNewestAgainstPread)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
