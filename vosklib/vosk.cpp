/*
 * Implements the CVOSK bridge on an MPSSE channel. OpenBySN opens and configures the channel,
 * switches it to MPSSE mode, synchronises the engine and sends the set-up block. Each register
 * access then builds a block with the mpsse functions and runs it through Exchange, which writes
 * it and reads exactly its answer size under Lock. QueueListBurst and CollectListBurst split one
 * exchange in two: the write leaves an expected size in QueuedAnswers and keeps a hold on Lock
 * until the matching collect, a failed read or a close releases it. Allocation failures inside
 * these calls end with status 0.
 */
#include "vosklib/vosk.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

#include "vosklib/common/allocation_guard.h"
#include "vosklib/common/channel_setup.h"
#include "vosklib/common/error_text.h"
#include "vosklib/mpsse_block.h"

namespace {

using namespace std::chrono_literals;

constexpr d2xx::Status kMpsseNotSupported = 196;
constexpr d2xx::Status kMpsseNotActivated = 197;
constexpr d2xx::Status kAnswerIncomplete = 198;
constexpr std::array<bridge::ErrorText, 3> kOwnTexts{{
    {kMpsseNotSupported, "Device Mode MPSSE not supportet\r\n"},
    {kMpsseNotActivated, "Device-Mode MPSSE cannot be activated\r\n"},
    {kAnswerIncomplete, "The adapter's answer was incomplete (read time-out).\r\n"},
}};

// Device types whose bridge chip has an MPSSE engine.
constexpr std::array<std::uint32_t, 4> kMpsseTypes{d2xx::kType2232C, d2xx::kType2232H,
                                                   d2xx::kType4232H, d2xx::kType232H};

constexpr std::uint32_t kUsbTransferSize = 65536;
constexpr std::uint8_t kAllPins = 0xFF;
constexpr std::uint8_t kLoopbackOn = 0x84;
constexpr std::uint8_t kLoopbackOff = 0x85;
constexpr std::uint8_t kUnknownOpcode = 0xAB;
constexpr std::uint8_t kBadCommandAnswer = 0xFA;
constexpr std::size_t kSyncBufferSize = 1024;
constexpr auto kSyncTimeout = 500ms;
constexpr auto kTransferPause = 2ms;
constexpr auto kPauseBeforeSync = 50ms;
constexpr auto kPauseAfterSetup = 20ms;
// Upper bound on the pauses of a single-register read; ReadRegister32 clamps its wait argument to
// it.
constexpr unsigned kMaxPausesOfSingleRead = 72;

d2xx::Status WriteByte(d2xx::Handle handle, std::uint8_t byte) {
  std::uint32_t written = 0;
  return d2xx::Write(handle, &byte, 1, &written);
}

}  // namespace

// Returns null when the instance cannot be allocated; DestroyInstance is the matching release.
CVOSK* CVOSK_CreateInstance() noexcept { return new (std::nothrow) CVOSK(); }

bridge::VersionResult CVOSK_DllGetVersion(bridge::DllVersionInfo* version) noexcept {
  return bridge::FillDllVersion(version, VOSKLIB_VERSION_MAJOR, VOSKLIB_VERSION_MINOR,
                                VOSKLIB_VERSION_BUILD);
}

CVOSK::~CVOSK() {
  // Closing here also releases any holds on Lock that queued blocks still keep.
  if (Handle != nullptr) CloseChannel();
}

void CVOSK::DestroyInstance() noexcept { delete this; }

d2xx::Status CVOSK::CreateFTDIDeviceList(_VOSK_DEVLIST* list) noexcept {
  return list == nullptr ? bridge::kErrorCreatingList : bridge::CreateDeviceList(*list);
}

void CVOSK::DeleteFTDIDevicesList(_VOSK_DEVLIST* list) noexcept {
  if (list != nullptr) bridge::DeleteDeviceList(*list);
}

int CVOSK::SearchFTDIDevice(const char* serial, const _VOSK_DEVLIST* list) noexcept {
  return bridge::SearchDevice(serial, list, kMpsseTypes);
}

d2xx::Status CVOSK::OpenBySN(const char* serial, const _VOSK_DEVLIST* list,
                             std::uint16_t clockDivisor, std::uint8_t idleLowBits) noexcept {
  const bool alreadyOpen = Handle != nullptr;
  const int index = SearchFTDIDevice(serial, list);
  // A missing serial or a chip without MPSSE is reported even on an open instance.
  if (index == bridge::kDeviceNotListed) return bridge::kDeviceNotFound;
  if (index == bridge::kDeviceTypeNotSupported) return kMpsseNotSupported;
  if (alreadyOpen) return bridge::kDeviceAlreadyOpen;

  std::lock_guard lock(Lock);
  // The index came from this list, so the record read here is the one the search matched.
  const std::uint32_t deviceType = list->DeviceInfo[index].Type;
  d2xx::Handle handle = nullptr;
  if (d2xx::OpenByIndex(static_cast<std::uint32_t>(index), &handle) != d2xx::kOk) {
    return bridge::kNoDeviceOpen;
  }
  // From here on a failure returns with Handle set, so the instance reports itself open, and
  // CloseDevice is what releases the channel.
  Handle = handle;
  IdleLowBits = idleLowBits;

  d2xx::Status status = bridge::ConfigureChannel(handle, kUsbTransferSize);
  // MPSSE mode is entered only after the common configuration has left the channel in normal mode.
  if (status == d2xx::kOk) status = d2xx::SetBitMode(handle, kAllPins, d2xx::kBitModeMpsse);
  if (status != d2xx::kOk) return status;

  // The engine is given 50 ms after the mode switch before it is probed.
  std::this_thread::sleep_for(kPauseBeforeSync);
  if (status = SyncMPSSE(); status != d2xx::kOk) return status;

  const mpsse::CommandBlock setup = mpsse::SetupBlock(deviceType, clockDivisor, IdleLowBits);
  std::uint32_t written = 0;
  status = d2xx::Write(handle, setup.bytes.data(), static_cast<std::uint32_t>(setup.bytes.size()),
                       &written);
  if (status != d2xx::kOk) return status;

  std::this_thread::sleep_for(kPauseAfterSetup);
  // Purging both directions drops whatever the set-up block or the probing left behind, so the
  // first exchange reads only its own answer.
  return d2xx::Purge(handle, d2xx::kPurgeRx | d2xx::kPurgeTx);
}

d2xx::Status CVOSK::SyncMPSSE() {
  const d2xx::Handle handle = Handle;
  std::array<std::uint8_t, kSyncBufferSize> received{};

  // With loop-back on, nothing reaches the chip while the engine is probed.
  WriteByte(handle, kLoopbackOn);
  std::uint32_t waiting = 0;
  d2xx::Status status = d2xx::GetQueueStatus(handle, &waiting);
  // Bytes already waiting would be taken for the engine's answer, so probing stops here and
  // returns the queue call's status.
  if (status != d2xx::kOk || waiting > 0) return status;

  // An opcode the engine does not know makes it answer kBadCommandAnswer followed by that opcode.
  // The loop below polls every millisecond, for up to 500 ms, until any byte arrives.
  WriteByte(handle, kUnknownOpcode);
  const auto deadline = std::chrono::steady_clock::now() + kSyncTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    status = d2xx::GetQueueStatus(handle, &waiting);
    if (status != d2xx::kOk || waiting > 0) break;
    std::this_thread::sleep_for(1ms);
  }
  if (waiting == 0) return kMpsseNotActivated;

  std::uint32_t count = 0;
  // At most 1024 bytes are read; the check below looks for the two-byte answer anywhere in them.
  status = d2xx::Read(handle, received.data(),
                      static_cast<std::uint32_t>(std::min<std::size_t>(waiting, received.size())),
                      &count);
  const std::array<std::uint8_t, 2> answer{kBadCommandAnswer, kUnknownOpcode};
  const auto end = received.begin() + count;
  if (std::search(received.begin(), end, answer.begin(), answer.end()) == end) return status;

  WriteByte(handle, kLoopbackOff);
  waiting = 0;
  status = d2xx::GetQueueStatus(handle, &waiting);
  // The result is kOk whenever nothing is waiting once loop-back is off.
  return waiting > 0 ? status : d2xx::kOk;
}

d2xx::Status CVOSK::CloseDevice() noexcept {
  if (Handle == nullptr) return bridge::kNoDeviceOpen;
  return CloseChannel();
}

d2xx::Status CVOSK::CloseChannel() {
  std::lock_guard lock(Lock);
  DropQueuedBlocks();  // their answers go with the channel
  const d2xx::Handle handle = Handle.exchange(nullptr);
  // Another thread may have closed the channel since the caller looked.
  return handle == nullptr ? bridge::kNoDeviceOpen : bridge::ShutDownChannel(handle);
}

int CVOSK::IsDeviceOpen() const noexcept { return Handle != nullptr ? 1 : 0; }

void CVOSK::GetErrorDescription(d2xx::Status code, char* text, std::uint32_t size) const noexcept {
  bridge::DescribeError(code, kOwnTexts, text, size);
}

// Callers such as ReadRegisters already hold Lock when they call here, so it is taken again on the
// same thread.
d2xx::Status CVOSK::Exchange(const std::vector<std::uint8_t>& block,
                             std::vector<std::uint8_t>& answer) {
  std::lock_guard lock(Lock);
  if (const d2xx::Status status = SendBlock(block); status != d2xx::kOk) return status;
  // The engine has no send-immediate here: its answer is flushed by the latency timer.
  std::this_thread::sleep_for(kTransferPause);
  // answer must already have the block's answer size, because that size is the number of bytes
  // read.
  return ReceiveAnswer(answer);
}

d2xx::Status CVOSK::SendBlock(const std::vector<std::uint8_t>& block) {
  std::uint32_t written = 0;
  const d2xx::Status status =
      d2xx::Write(Handle, block.data(), static_cast<std::uint32_t>(block.size()), &written);
  // A short write is reported as kAnswerIncomplete, because the full answer could then never
  // arrive.
  if (status == d2xx::kOk && written != block.size()) return kAnswerIncomplete;
  return status;
}

d2xx::Status CVOSK::ReceiveAnswer(std::vector<std::uint8_t>& answer) {
  const d2xx::Handle handle = Handle;
  std::uint32_t received = 0;
  const d2xx::Status readStatus =
      d2xx::Read(handle, answer.data(), static_cast<std::uint32_t>(answer.size()), &received);
  if (readStatus == d2xx::kOk && received == answer.size()) return d2xx::kOk;
  // Whatever is left of this answer, or arrives late, must not pass for the answer to the next block.
  d2xx::Purge(handle, d2xx::kPurgeRx);
  // Queued blocks are dropped too, because once bytes have been purged their answers can no longer
  // be matched to them.
  DropQueuedBlocks();
  return readStatus != d2xx::kOk ? readStatus : kAnswerIncomplete;
}

void CVOSK::DropQueuedBlocks() {
  // Each queued block keeps one level of Lock left by QueueListBurst, so each entry popped
  // releases one level.
  for (; !QueuedAnswers.empty(); QueuedAnswers.pop_front()) Lock.unlock();
}

d2xx::Status CVOSK::WriteBytes(std::uint8_t reg, std::uint32_t value, unsigned byteCount,
                               std::uint8_t hwa) {
  return bridge::ZeroOnAllocationFailure([&] {
    const mpsse::CommandBlock block = mpsse::WriteBlock(reg, value, byteCount, hwa, IdleLowBits);
    // The write block's answer is read and discarded; reading it keeps those bytes out of the next
    // exchange's answer.
    std::vector<std::uint8_t> answer(block.answerSize);
    return Exchange(block.bytes, answer);
  });
}

d2xx::Status CVOSK::WriteRegister8(std::uint8_t reg, std::uint8_t value,
                                   std::uint8_t hwa) noexcept {
  return WriteBytes(reg, value, 1, hwa);
}

d2xx::Status CVOSK::WriteRegister16(std::uint8_t reg, std::uint16_t value,
                                    std::uint8_t hwa) noexcept {
  return WriteBytes(reg, value, 2, hwa);
}

d2xx::Status CVOSK::WriteRegister32(std::uint8_t reg, std::uint32_t value,
                                    std::uint8_t hwa) noexcept {
  return WriteBytes(reg, value, 4, hwa);
}

d2xx::Status CVOSK::ReadRegisters(std::span<const std::uint8_t> registers, unsigned passes,
                                  mpsse::PassStart passStart, std::uint8_t hwa,
                                  unsigned pausesPerRead, std::uint32_t* values) {
  return bridge::ZeroOnAllocationFailure([&] {
    std::lock_guard lock(Lock);
    // The cache is created on first use and then reused, so repeated reads of the same list build
    // their block only once.
    if (!ReadBlocks) ReadBlocks = std::make_unique<mpsse::ReadBlockCache>();
    const mpsse::CommandBlock& block =
        ReadBlocks->Block(registers, passes, passStart, hwa, pausesPerRead, IdleLowBits);
    // ReadAnswer persists across calls and is sized to 4n + 2 bytes for n register reads.
    ReadAnswer.resize(block.answerSize);
    const d2xx::Status status = Exchange(block.bytes, ReadAnswer);
    if (status == d2xx::kOk) {
      // values must hold registers.size() × passes entries; on a failed exchange they are left as
      // they were.
      mpsse::DecodeRegisterValues(ReadAnswer, {values, registers.size() * passes});
    }
    return status;
  });
}

d2xx::Status CVOSK::ReadRegister32(std::uint8_t reg, std::uint32_t& value, std::uint8_t hwa,
                                   std::uint8_t wait) noexcept {
  // One register and one pass; a wait of up to 255 is cut to 72 pauses.
  return ReadRegisters({&reg, 1}, 1, mpsse::PassStart::Once, hwa,
                       std::min<unsigned>(wait, kMaxPausesOfSingleRead), &value);
}

d2xx::Status CVOSK::ReadBurst(std::uint8_t reg, std::uint32_t* values, unsigned count,
                              std::uint8_t hwa, std::uint8_t wait) noexcept {
  // count passes over the one register give count values of it, in order.
  return ReadRegisters({&reg, 1}, count, mpsse::PassStart::Once, hwa, wait, values);
}

d2xx::Status CVOSK::ReadListRegister(const std::uint8_t* registers, std::uint32_t* values,
                                     unsigned count, std::uint8_t hwa, std::uint8_t wait) noexcept {
  return ReadRegisters({registers, count}, 1, mpsse::PassStart::Once, hwa, wait, values);
}

d2xx::Status CVOSK::ReadListBurst(const std::uint8_t* registers, std::uint32_t* values,
                                  unsigned count, unsigned repetitions, std::uint8_t hwa,
                                  std::uint8_t wait) noexcept {
  // Every repetition gets its own start piece, so each pass over the list is framed separately.
  return ReadRegisters({registers, count}, repetitions, mpsse::PassStart::EveryPass, hwa, wait,
                       values);
}

d2xx::Status CVOSK::QueueListBurst(const std::uint8_t* registers, unsigned count,
                                   unsigned repetitions, std::uint8_t hwa, std::uint8_t wait) noexcept {
  // The answer is not read here; the block's expected size waits in QueuedAnswers, in send order,
  // for CollectListBurst.
  return bridge::ZeroOnAllocationFailure([&]() -> d2xx::Status {
    std::unique_lock lock(Lock);
    if (!ReadBlocks) ReadBlocks = std::make_unique<mpsse::ReadBlockCache>();
    const mpsse::CommandBlock& block = ReadBlocks->Block({registers, count}, repetitions,
                                                         mpsse::PassStart::EveryPass, hwa, wait, IdleLowBits);
    QueuedAnswers.push_back(block.answerSize);  // before the write, which may throw
    const d2xx::Status status = SendBlock(block.bytes);
    // On a failed write the expected size is taken back, so the queue holds only blocks that were
    // actually sent.
    if (status != d2xx::kOk) {
      QueuedAnswers.pop_back();
      return status;
    }
    lock.release();  // held until the block is collected
    return d2xx::kOk;
  });
}

d2xx::Status CVOSK::CollectListBurst(std::uint32_t* values, unsigned count,
                                     unsigned repetitions) noexcept {
  return bridge::ZeroOnAllocationFailure([&]() -> d2xx::Status {
    std::lock_guard lock(Lock);
    // Computed in 64 bits so that count × repetitions cannot wrap.
    const std::uint64_t valueCount = std::uint64_t{count} * repetitions;
    // Only the oldest queued block can be collected, and only with the same count and repetitions.
    // For example, count 3 and repetitions 2 expect 4 × 6 + 2 = 26 bytes; a mismatch returns
    // kInvalidParameter and leaves the queue as it is.
    if (QueuedAnswers.empty() || QueuedAnswers.front() != 4 * valueCount + 2) return d2xx::kInvalidParameter;
    ReadAnswer.resize(QueuedAnswers.front());
    const d2xx::Status status = ReceiveAnswer(ReadAnswer);
    // A failed read has already dropped every queued block, along with their holds on Lock.
    if (status != d2xx::kOk) return status;
    QueuedAnswers.pop_front();
    // Releases the hold this block has kept since QueueListBurst; the lock_guard's own level is
    // released on return.
    Lock.unlock();
    mpsse::DecodeRegisterValues(ReadAnswer, {values, static_cast<std::size_t>(valueCount)});
    return d2xx::kOk;
  });
}

d2xx::Status CVOSK::SPIAccess(std::uint16_t word, std::uint16_t& answer) noexcept {
  return bridge::ZeroOnAllocationFailure([&] {
    const mpsse::CommandBlock block = mpsse::SpiAccessBlock(word, IdleLowBits);
    std::vector<std::uint8_t> received(block.answerSize);
    const d2xx::Status status = Exchange(block.bytes, received);
    if (status == d2xx::kOk) {
      // answer is written only when the exchange succeeds.
      answer = mpsse::DecodeSpiAnswer(received);
    }
    return status;
  });
}
