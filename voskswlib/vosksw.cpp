/*
 * Implements CVOSKsw on top of the pure pin-pattern code in bitbang_stream. Each register transfer
 * runs inside RunBitBangTransfer, which holds Lock, drops stale samples, switches the channel into
 * asynchronous bit-bang mode, runs a lambda that writes patterns from bitbang::EncodeWord, and
 * always switches the mode back. Reads then pass their decoder to CollectAnswer, which reads
 * samples until the decoder accepts them or 500 ms pass. Handle is swapped under Lock by open and
 * close, so a transfer sees either an open channel or none.
 */
#include "voskswlib/vosksw.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <span>
#include <thread>
#include <vector>

#include "vosklib/common/allocation_guard.h"
#include "vosklib/common/channel_setup.h"
#include "vosklib/common/error_text.h"
#include "vosklib/common/spi_word.h"
#include "voskswlib/bitbang_stream.h"

namespace {

using namespace std::chrono_literals;
using bridge::MakeWord;
using bridge::WordType;

// This library's only own status, used for every failed or timed-out answer; kOwnTexts pairs it
// with its text for DescribeError.
constexpr d2xx::Status kReadFailed = 196;

constexpr std::array<bridge::ErrorText, 1> kOwnTexts{{
    {kReadFailed, "Error while reading data.\r\n"},
}};

// Device types this library drives.
constexpr std::array<std::uint32_t, 3> kSupportedTypes{d2xx::kType2232C, d2xx::kType2232H,
                                                       d2xx::kType4232H};

// Handed to ConfigureChannel when the channel is opened.
constexpr std::uint32_t kUsbTransferSize = 4096;
constexpr std::uint8_t kAllPins = 0xFF;
constexpr auto kByteWritePause = 8ms;
// Caps the caller's `wait`: a wait of 100 still writes only 72 pause bytes.
constexpr unsigned kMaxPauses = 72;
// The whole answer has to fit here; CollectAnswer fails once the buffer is full without a decoded
// answer.
constexpr std::size_t kSampleBufferSize = 4096;
// Without this bound an adapter that stops sending samples would hold the thread forever.
constexpr auto kAnswerTimeout = 500ms;

// Each byte becomes one pin state in bit-bang mode; the driver's count of bytes written is not
// looked at, only its status.
d2xx::Status WriteBytesToPins(d2xx::Handle handle, std::span<const std::uint8_t> bytes) {
  std::uint32_t written = 0;
  return d2xx::Write(handle, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &written);
}

d2xx::Status WriteWord(d2xx::Handle handle, bridge::SpiWord word) {
  return WriteBytesToPins(handle, bitbang::EncodeWord(word));
}

// Reads the pin samples until `decoded` accepts them. The bridge returns one sample per pattern
// byte written, after the samples of the held pins it took before the first one, and the answer
// ends with the chip select going high on the transfer's last word, one byte before its end: so
// the wait asks for that many samples at once and sleeps until they are there. 196 when the
// driver fails, the buffer is full without an answer, or no answer is decoded in time.
d2xx::Status CollectAnswer(d2xx::Handle handle, std::size_t bytesWritten,
                           const std::function<bool(std::span<const std::uint8_t>)>& decoded) {
  // `collected` counts samples read so far. `samplesToAnswer` starts by assuming no held-pin
  // samples come before the pattern, e.g. a read with wait 0 writes 108 bytes, so the first wait
  // asks for 107 samples.
  std::array<std::uint8_t, kSampleBufferSize> samples;
  std::size_t collected = 0;
  std::size_t samplesToAnswer = bytesWritten - 1;
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    // Once the expected count is reached but not decoded, it waits for any single further sample.
    const std::size_t wanted = collected < samplesToAnswer ? samplesToAnswer - collected : 1;
    std::uint32_t waiting = 0;
    // The time left, clamped at zero, is the wait's time-out in microseconds, so one call never
    // runs past the deadline.
    if (d2xx::WaitForQueue(handle, static_cast<std::uint32_t>(wanted),
                           static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0)), &waiting) != d2xx::kOk) {
      return kReadFailed;
    }
    if (waiting > 0) {
      // The answer comes first; what the bridge sampled of the idle pins after it may be more
      // than the buffer holds and is left in the queue for the next transfer's purge.
      if (collected == samples.size()) return kReadFailed;
      // Reads no more than the buffer still has room for.
      const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(waiting, samples.size() - collected));
      std::uint32_t received = 0;
      if (d2xx::Read(handle, samples.data() + collected, count, &received) != d2xx::kOk) return kReadFailed;
      collected += received;
      if (decoded({samples.data(), collected})) return d2xx::kOk;
      // Recomputes the target from the samples that preceded the select, e.g. 3 held samples
      // before it and 108 bytes written give 3 + 107 = 110.
      samplesToAnswer = bitbang::SamplesBeforeSelect({samples.data(), collected}) + bytesWritten - 1;
    }
    // The wait has already let the samples that arrived by the deadline in.
    if (left.count() <= 0) return kReadFailed;
  }
}

}  // namespace

// The constructor is private, so instances come only from here and end only through
// DestroyInstance.
CVOSKsw* CVOSKsw_CreateInstance() noexcept { return new (std::nothrow) CVOSKsw(); }

bridge::VersionResult CVOSKsw_DllGetVersion(bridge::DllVersionInfo* version) noexcept {
  return bridge::FillDllVersion(version, VOSKSWLIB_VERSION_MAJOR, VOSKSWLIB_VERSION_MINOR,
                                VOSKSWLIB_VERSION_BUILD);
}

CVOSKsw::~CVOSKsw() {
  if (Handle != nullptr) CloseChannel();
}

void CVOSKsw::DestroyInstance() noexcept { delete this; }

d2xx::Status CVOSKsw::CreateFTDIDeviceList(_VOSKSW_DEVLIST* list) noexcept {
  return list == nullptr ? bridge::kErrorCreatingList : bridge::CreateDeviceList(*list);
}

void CVOSKsw::DeleteFTDIDevicesList(_VOSKSW_DEVLIST* list) noexcept {
  if (list != nullptr) bridge::DeleteDeviceList(*list);
}

int CVOSKsw::SearchFTDIDevice(const char* serial, const _VOSKSW_DEVLIST* list) noexcept {
  return bridge::SearchDevice(serial, list, kSupportedTypes);
}

d2xx::Status CVOSKsw::OpenBySN(const char* serial, const _VOSKSW_DEVLIST* list,
                               std::uint32_t rate) noexcept {
  // Results are checked in this order: a serial that is not listed wins over an open channel, and
  // that wins over an unsupported chip type, which is reported as no device open.
  const bool alreadyOpen = Handle != nullptr;
  const int index = SearchFTDIDevice(serial, list);
  if (index == bridge::kDeviceNotListed) return bridge::kDeviceNotFound;
  if (alreadyOpen) return bridge::kDeviceAlreadyOpen;
  if (index == bridge::kDeviceTypeNotSupported) return bridge::kNoDeviceOpen;

  std::lock_guard lock(Lock);
  d2xx::Handle handle = nullptr;
  if (d2xx::OpenByIndex(static_cast<std::uint32_t>(index), &handle) != d2xx::kOk) {
    return bridge::kNoDeviceOpen;
  }
  // Handle is set before configuration, so a failing ConfigureChannel or SetBaudRate leaves the
  // channel open; CloseDevice must run before opening again.
  Handle = handle;
  d2xx::Status status = bridge::ConfigureChannel(handle, kUsbTransferSize);
  if (status == d2xx::kOk) status = d2xx::SetBaudRate(handle, rate);
  return status;
}

d2xx::Status CVOSKsw::CloseDevice() noexcept {
  if (Handle == nullptr) return bridge::kNoDeviceOpen;
  return CloseChannel();
}

d2xx::Status CVOSKsw::CloseChannel() {
  std::lock_guard lock(Lock);
  // Swapping under Lock makes sure only one caller shuts the handle down.
  const d2xx::Handle handle = Handle.exchange(nullptr);
  // Another thread may have closed the channel since the caller looked.
  return handle == nullptr ? bridge::kNoDeviceOpen : bridge::ShutDownChannel(handle);
}

int CVOSKsw::IsDeviceOpen() const noexcept { return Handle != nullptr ? 1 : 0; }

void CVOSKsw::GetErrorDescription(d2xx::Status code, char* text,
                                  std::uint32_t size) const noexcept {
  bridge::DescribeError(code, kOwnTexts, text, size);
}

// Both overloads write `value` only when the decoder succeeds, so a failed read leaves the
// caller's variable unchanged.
d2xx::Status CVOSKsw::ExtractData(const std::uint8_t* samples, std::size_t count,
                                  std::uint32_t& value) {
  const auto answer = bitbang::DecodeRegisterAnswer({samples, count});
  if (!answer) return kReadFailed;
  value = *answer;
  return d2xx::kOk;
}

d2xx::Status CVOSKsw::ExtractData(const std::uint8_t* samples, std::size_t count,
                                  std::uint16_t& value) {
  const auto answer = bitbang::DecodeWordAnswer({samples, count});
  if (!answer) return kReadFailed;
  value = *answer;
  return d2xx::kOk;
}

d2xx::Status CVOSKsw::RunBitBangTransfer(
    const std::function<d2xx::Status(d2xx::Handle)>& transfer) {
  std::lock_guard lock(Lock);
  // The handle is read once under Lock, so a close on another thread cannot change it
  // mid-transfer.
  const d2xx::Handle handle = Handle;
  // Samples left from before belong to no transfer.
  d2xx::Purge(handle, d2xx::kPurgeRx);
  d2xx::SetBitMode(handle, bitbang::kPinDirections, d2xx::kBitModeAsyncBitBang);
  const d2xx::Status status = transfer(handle);
  // Runs whatever the transfer returned, so the channel is back in normal mode after every
  // transfer, failed or not.
  d2xx::SetBitMode(handle, kAllPins, d2xx::kBitModeReset);
  return status;
}

d2xx::Status CVOSKsw::WriteRegister8(std::uint8_t reg, std::uint8_t value,
                                     std::uint8_t hwa) noexcept {
  return bridge::ZeroOnAllocationFailure([&] {
    return RunBitBangTransfer([&](d2xx::Handle handle) {
      // Address word, then data word; the pause follows only when both writes succeeded.
      d2xx::Status status = WriteWord(handle, MakeWord(WordType::Address, hwa, reg));
      if (status == d2xx::kOk) status = WriteWord(handle, MakeWord(WordType::Data, hwa, value));
      // The module takes this long to store the byte.
      if (status == d2xx::kOk) std::this_thread::sleep_for(kByteWritePause);
      return status;
    });
  });
}

// Little-endian, one byte per register: 0x11223344 at register 0x10 writes 0x44 to 0x10, 0x33 to
// 0x11, 0x22 to 0x12 and 0x11 to 0x13. Each byte is its own locked transfer with its own 8 ms
// pause, and the first failure stops the loop with the earlier bytes already written.
d2xx::Status CVOSKsw::WriteBytes(std::uint8_t reg, std::uint32_t value, unsigned byteCount) {
  for (unsigned i = 0; i < byteCount; ++i) {
    const d2xx::Status status =
        WriteRegister8(static_cast<std::uint8_t>(reg + i),
                       static_cast<std::uint8_t>(value >> (8 * i)), bridge::kNoHardwareAddress);
    if (status != d2xx::kOk) return status;
  }
  return d2xx::kOk;
}

d2xx::Status CVOSKsw::WriteRegister16(std::uint8_t reg, std::uint16_t value,
                                      std::uint8_t /*hwa*/) noexcept {
  return WriteBytes(reg, value, 2);
}

d2xx::Status CVOSKsw::WriteRegister32(std::uint8_t reg, std::uint32_t value,
                                      std::uint8_t /*hwa*/) noexcept {
  return WriteBytes(reg, value, 4);
}

d2xx::Status CVOSKsw::ReadRegister32(std::uint8_t reg, std::uint32_t& value, std::uint8_t hwa,
                                     std::uint8_t wait) noexcept {
  return bridge::ZeroOnAllocationFailure([&] {
    return RunBitBangTransfer([&](d2xx::Handle handle) {
      // `wait` pause states with chip select high, between the RD0 word and the read-continue
      // word.
      const std::vector<std::uint8_t> pauses(std::min<unsigned>(wait, kMaxPauses), bitbang::kPause);
      d2xx::Status status = WriteWord(handle, MakeWord(WordType::Rd0, hwa, reg));
      if (status == d2xx::kOk) status = WriteBytesToPins(handle, pauses);
      if (status == d2xx::kOk) status = WriteWord(handle, MakeWord(WordType::ReadContinue, hwa));
      if (status == d2xx::kOk) status = WriteWord(handle, MakeWord(WordType::Empty, hwa));
      if (status != d2xx::kOk) return status;
      // Three 36-byte words plus the pauses, e.g. wait 10 gives 118 bytes, so CollectAnswer first
      // waits for 117 samples.
      const std::size_t written = 3 * bitbang::kWordPatternSize + pauses.size();
      return CollectAnswer(handle, written, [&](std::span<const std::uint8_t> samples) {
        return ExtractData(samples.data(), samples.size(), value) == d2xx::kOk;
      });
    });
  });
}

d2xx::Status CVOSKsw::SPIAccess(std::uint16_t word, std::uint16_t& answer) noexcept {
  return bridge::ZeroOnAllocationFailure([&] {
    return RunBitBangTransfer([&](d2xx::Handle handle) {
      // Splits the word into high and low byte; EncodeWord joins them again with the high byte
      // first on the wire.
      const bridge::SpiWord spiWord{static_cast<std::uint8_t>(word >> 8),
                                    static_cast<std::uint8_t>(word & 0xFF)};
      const d2xx::Status status = WriteWord(handle, spiWord);
      if (status != d2xx::kOk) return status;
      // A single 36-byte word, so the first wait asks for 35 samples.
      return CollectAnswer(handle, bitbang::kWordPatternSize, [&](std::span<const std::uint8_t> samples) {
        return ExtractData(samples.data(), samples.size(), answer) == d2xx::kOk;
      });
    });
  });
}
