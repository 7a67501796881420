// The program's model of the adapter: both bridge libraries, one bridge per channel, the adapter
// list, the opening of both channels of one adapter, every register access by channel number,
// chip identification, the measured-value read-out, and the configuration and EEPROM operations.
//
// Channel 0 is the Taliq chip behind CVOSK (MPSSE), channel 1 the Morva module behind CVOSKsw
// (software SPI). The model has no lock of its own: each bridge serialises its transfers, so the
// user-interface thread and the acquisition workers may call it at the same time, but a sequence
// of several transfers (an EEPROM byte, a configuration block) may interleave with other reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "SarnixApp/device/chip_registers.h"
#include "SarnixApp/device/raw_values.h"
#include "vosklib/vosk.h"
#include "voskswlib/vosksw.h"

using chip::ChipConfigImage;

// The adapter's common serial: a channel's serial without its last character (the channel
// letter); an empty serial stays empty.
std::string CommonSerial(std::string_view channelSerial);

class CTalqModell {
 public:
  // Status codes of the model besides 0 and the bridges' own.
  static constexpr d2xx::Status kBridgeMissing = 240;      // a library or its instance is missing
  static constexpr d2xx::Status kNoBridgeForChannel = 241;  // no instance, or no such channel
  // Every bit of the chip's answer was set where its identification must show: nothing answered.
  static constexpr d2xx::Status kChipSilent = 242;
  // The EEPROM read back after programming does not hold what was written.
  static constexpr d2xx::Status kEepromReadBackDiffers = 243;

  CTalqModell() = default;
  CTalqModell(const CTalqModell&) = delete;
  CTalqModell& operator=(const CTalqModell&) = delete;
  // Closes both channels, frees the adapter list and unloads the libraries.
  virtual ~CTalqModell();

  // Loads libvosklib.so and libvoskswlib.so from the program's folder and creates one instance
  // of each bridge: 0, or kBridgeMissing.
  d2xx::Status LoadBridgeLibraries();
  void UnloadBridgeLibraries();
  // Fills each record with the library's version; a record whose library or version function is
  // missing stays filled with the byte 0xCC.
  void GetBridgeVersions(bridge::DllVersionInfo& bridgeVersion, bridge::DllVersionInfo& bridgeSwVersion);

  d2xx::Status CreateDeviceList();
  void DeleteDeviceList();
  _VOSK_DEVLIST* GetDeviceList() { return &DeviceList; }
  // Whether the records at `index` and `index + 1` are the two channels of a supported adapter.
  bool IsSupportedAdapter(std::uint16_t index);
  // The description with every non-breaking space (byte 0xA0) made a space, at most 63 characters.
  static std::string CleanDescription(const char* description);

  void SetSPIParameters(std::uint16_t clockDivisor, std::uint8_t waitAfterRd0);
  // Opens channel A by its serial and then, if listed, channel B (the serial ending in "B").
  // Returns the status of the last opening attempted.
  d2xx::Status OpenDevice(const char* serialA);
  d2xx::Status CloseDevices();
  bool IsDeviceOpen(int channel) const;
  // The common serial of the adapter whose channel A the last OpenDevice opened; empty after
  // CloseDevices. For the thread that opens and closes.
  const std::string& OpenAdapterSerial() const { return OpenSerial; }
  // Sends the address command without a hardware address; adopts `hwa` only if that worked.
  d2xx::Status SetHWA(std::uint8_t hwa);
  std::uint8_t GetHWA() const { return Hwa; }

  d2xx::Status ReadRegister32(int channel, std::uint8_t reg, std::uint32_t& value);
  d2xx::Status WriteRegister32(int channel, std::uint8_t reg, std::uint32_t value);
  d2xx::Status WriteRegister16(int channel, std::uint8_t reg, std::uint16_t value);
  d2xx::Status WriteRegister8(int channel, std::uint8_t reg, std::uint8_t value);
  // The text of `status` from the channel's bridge, without its line end; the model's own text
  // for kBridgeMissing and kNoBridgeForChannel.
  std::string ErrorText(int channel, d2xx::Status status);

  // 0 unknown, 1 KV-Taliq, 2 KV-TalqM; a failed read counts as unknown.
  int GetChipType(int channel);
  // 0 when the chip answers; kChipSilent when the identification bits of its status word read all
  // ones, as an empty bus answers; or the read's failure.
  d2xx::Status CheckChipAnswers(int channel);
  // Reads up to `count` samples; `count` becomes the number of complete records, each stamped
  // with `clock` when it was read, if given. A sample whose every register reads all ones is no
  // sample: the read stops there with kChipSilent.
  d2xx::Status ReadSamples(int channel, _STRUCT_ROHWERTE* records, int& count,
                           const std::function<std::uint32_t()>& clock = {});

  // Fast capture on channel 0: blocks of `passes` reads of the sample registers, and single reads
  // of the status word, queued so that the next block runs on the bus while the answers of the
  // last are read; collected in the order queued, by the thread that queued them.
  d2xx::Status QueueSampleBlock(unsigned passes);
  d2xx::Status CollectSampleBlock(std::span<MeasurementRegisters> passes);
  d2xx::Status QueueStatusRead();
  d2xx::Status CollectStatusRead(std::uint32_t& statusWord);
  // The SPI settings channel 0 runs with, and the device type of its bridge chip (0 when closed).
  std::uint16_t GetClockDivisor() const { return ClockDivisor; }
  std::uint8_t GetWaitAfterRd0() const { return WaitAfterRD0; }
  std::uint32_t OpenDeviceType() const;

  d2xx::Status ReadConfigRegisters(int channel, ChipConfigImage& image);
  d2xx::Status WriteConfigRegisters(int channel, const ChipConfigImage& image);
  // Reads the bytes, then makes sure the chip answered (an erased byte and a silent bus both read
  // 0xFF).
  d2xx::Status ReadEepromBytes(int channel, std::uint8_t start, std::span<std::uint8_t> bytes);
  d2xx::Status WriteEepromBytes(int channel, std::uint8_t start, std::span<const std::uint8_t> bytes);
  d2xx::Status ReadEepromImage(int channel, ChipConfigImage& image);
  // Programs the first `count` bytes of the image (a whole image in its pieces, a part as one
  // series), then the marker byte that declares the EEPROM programmed, so that a run cut short
  // never leaves a partial image marked valid; then reads both back: kEepromReadBackDiffers when
  // the EEPROM holds anything else.
  d2xx::Status ProgramEepromPart(int channel, const ChipConfigImage& image, std::size_t count);
  d2xx::Status ProgramEepromImage(int channel, const ChipConfigImage& image) {
    return ProgramEepromPart(channel, image, ChipConfigImage::kSize);
  }
  // Starts or stops the Morva calibration by inverting CALRUN (bit 31 of CFG1).
  d2xx::Status ToggleCalibration(int channel);

 private:
  // Runs `operation` on the channel's bridge, or answers kNoBridgeForChannel.
  template <typename Operation>
  d2xx::Status OnChannel(int channel, Operation&& operation);
  d2xx::Status ReadMeasurementRegisters(int channel, MeasurementRegisters& registers);
  // The debug line that ends an opening report: "ok", or the bridge's text.
  void ReportOpening(int channel, d2xx::Status status);

  CVOSK* Bridge = nullptr;
  CVOSKsw* BridgeSw = nullptr;
  void* LibBridge = nullptr;
  void* LibBridgeSw = nullptr;
  _VOSK_DEVLIST DeviceList;
  std::string OpenSerial;
  // Set by the user-interface thread, read by the acquisition workers.
  std::atomic<std::uint16_t> ClockDivisor{1};
  std::atomic<std::uint8_t> WaitAfterRD0{6};
  std::atomic<std::uint8_t> Hwa{0};
};
