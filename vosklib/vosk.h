// VOSKLib: SPI master on one channel of the USB bridge chip through its MPSSE engine, for the
// Taliq interpolator chip on channel A of the adapter.
//
// Calling order: CVOSK_CreateInstance, CreateFTDIDeviceList, (SearchFTDIDevice), OpenBySN, register
// transfers, CloseDevice, DeleteFTDIDevicesList, DestroyInstance. Every operation returns a status:
// 0, one of this library's codes 192-198 (GetErrorDescription has their texts) or a driver status
// passed through. Nothing throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/d2xx/d2xx.h"
#include "vosklib/common/bridge_export.h"
#include "vosklib/common/device_list.h"
#include "vosklib/common/dll_version.h"

// The adapter list: owned by the caller, filled and freed by the library.
using _VOSK_DEVLIST = bridge::DeviceList;

class CVOSK;
namespace mpsse {
enum class PassStart;
class ReadBlockCache;
}

extern "C" {
// A new instance, or null when no memory is left. Destroy it with DestroyInstance.
SARNIX_BRIDGE_API CVOSK* CVOSK_CreateInstance() noexcept;
// Fills the version record (Size must be 20) with this library's file version.
SARNIX_BRIDGE_API bridge::VersionResult CVOSK_DllGetVersion(
    bridge::DllVersionInfo* version) noexcept;
}

class SARNIX_BRIDGE_API CVOSK {
 public:
  CVOSK(const CVOSK&) = delete;
  CVOSK& operator=(const CVOSK&) = delete;

  // Closes an open channel and deletes the instance.
  void DestroyInstance() noexcept;

  d2xx::Status CreateFTDIDeviceList(_VOSK_DEVLIST* list) noexcept;
  void DeleteFTDIDevicesList(_VOSK_DEVLIST* list) noexcept;
  // Index of the record with exactly this serial; -1 not listed, -2 listed but without MPSSE.
  int SearchFTDIDevice(const char* serial, const _VOSK_DEVLIST* list) noexcept;

  // Opens the channel in MPSSE mode. SCK = base / 2 / (clockDivisor + 1), base 60 MHz on
  // high-speed chips, else 12 MHz. `idleLowBits`: low GPIO bits driven high between transfers
  // (0x08: chip select high, clock low). A failure after the driver opened the channel leaves
  // it open: call CloseDevice before opening again.
  d2xx::Status OpenBySN(const char* serial, const _VOSK_DEVLIST* list, std::uint16_t clockDivisor,
                        std::uint8_t idleLowBits) noexcept;
  d2xx::Status CloseDevice() noexcept;
  int IsDeviceOpen() const noexcept;
  void GetErrorDescription(d2xx::Status code, char* text, std::uint32_t size) const noexcept;

  // Register transfers: one command block, one write, 2 ms, one read. `hwa` 255 addresses the
  // chip without a hardware address. Reads leave the values unchanged unless the whole answer
  // arrived; a short answer (read time-out) still returns 0.
  d2xx::Status WriteRegister8(std::uint8_t reg, std::uint8_t value, std::uint8_t hwa) noexcept;
  d2xx::Status WriteRegister16(std::uint8_t reg, std::uint16_t value, std::uint8_t hwa) noexcept;
  d2xx::Status WriteRegister32(std::uint8_t reg, std::uint32_t value, std::uint8_t hwa) noexcept;
  // `wait`: pauses after the RD0 word, at most 72.
  d2xx::Status ReadRegister32(std::uint8_t reg, std::uint32_t& value, std::uint8_t hwa,
                              std::uint8_t wait) noexcept;
  // n reads of one register; `values` holds n.
  d2xx::Status ReadBurst(std::uint8_t reg, std::uint32_t* values, unsigned count, std::uint8_t hwa,
                         std::uint8_t wait) noexcept;
  // One read of each register in `registers`; `values` holds count.
  d2xx::Status ReadListRegister(const std::uint8_t* registers, std::uint32_t* values,
                                unsigned count, std::uint8_t hwa, std::uint8_t wait) noexcept;
  // `repetitions` passes over the list in one block; `values` holds count × repetitions, pass
  // after pass.
  d2xx::Status ReadListBurst(const std::uint8_t* registers, std::uint32_t* values, unsigned count,
                             unsigned repetitions, std::uint8_t hwa, std::uint8_t wait) noexcept;
  // ReadListBurst in two halves, so that the next block runs on the bus while the answers of the
  // last one are read: QueueListBurst sends the block and returns once the adapter has taken it;
  // CollectListBurst waits for the answers of the oldest block queued and decodes them (`values`
  // as for ReadListBurst; `count` and `repetitions` as that block was queued with). Blocks are
  // collected in the order they were queued, by the thread that queued them; transfers of other
  // threads wait until every queued block is collected. A failed collection drops every block
  // still queued and empties the receive queue; collecting what was not queued next fails with
  // the driver's invalid-parameter status.
  d2xx::Status QueueListBurst(const std::uint8_t* registers, unsigned count, unsigned repetitions,
                              std::uint8_t hwa, std::uint8_t wait) noexcept;
  d2xx::Status CollectListBurst(std::uint32_t* values, unsigned count, unsigned repetitions) noexcept;
  // One raw SPI word; `answer` receives the chip's 16 bits.
  d2xx::Status SPIAccess(std::uint16_t word, std::uint16_t& answer) noexcept;

 private:
  friend CVOSK* ::CVOSK_CreateInstance() noexcept;

  CVOSK() = default;
  virtual ~CVOSK();

  // Checks that the engine is in MPSSE mode: an unknown opcode must come back as 0xFA, opcode.
  d2xx::Status SyncMPSSE();
  // Under Lock: sends `block`, waits 2 ms and reads `answer.size()` bytes. An answer that does not
  // arrive whole within the read time-out fails with its own status. After a failed read the
  // receive queue is emptied, so no late byte is taken for the answer to a later block.
  d2xx::Status Exchange(const std::vector<std::uint8_t>& block, std::vector<std::uint8_t>& answer);
  // The halves of Exchange, under Lock: the write, and the read with the clean-up after a failure.
  d2xx::Status SendBlock(const std::vector<std::uint8_t>& block);
  d2xx::Status ReceiveAnswer(std::vector<std::uint8_t>& answer);
  // Forgets every queued block, releasing the hold each one has on Lock.
  void DropQueuedBlocks();
  // Sends a read block and decodes its answer into `values` when it arrived.
  d2xx::Status ReadRegisters(std::span<const std::uint8_t> registers, unsigned passes, mpsse::PassStart passStart,
                             std::uint8_t hwa, unsigned pausesPerRead, std::uint32_t* values);
  d2xx::Status WriteBytes(std::uint8_t reg, std::uint32_t value, unsigned byteCount, std::uint8_t hwa);
  d2xx::Status CloseChannel();

  // Null while closed. Set and cleared under Lock; IsDeviceOpen reads it without the lock.
  std::atomic<d2xx::Handle> Handle{nullptr};
  // Serialises open, close and every whole transfer, so that a reply is always read by the
  // thread that sent its block.
  std::recursive_mutex Lock;
  // Low GPIO bits driven high between transfers. Writes build their blocks outside the lock,
  // possibly while another thread opens the channel.
  std::atomic<std::uint8_t> IdleLowBits{0x08};
  // Under Lock: the last read block (made at the first read) and the buffer its answers are read
  // into, both kept from one read to the next.
  std::unique_ptr<mpsse::ReadBlockCache> ReadBlocks;
  std::vector<std::uint8_t> ReadAnswer;
  // Answer sizes of the blocks queued and not yet collected, oldest first; each holds Lock once.
  std::deque<std::uint32_t> QueuedAnswers;
};
