/*
 * Drives a two-channel USB-to-SPI adapter through two bridge libraries loaded at run time: channel
 * 0 goes through a CVOSK instance and channel 1 through a CVOSKsw instance. The libraries are
 * loaded first, then the adapter list is built, then the device is opened. Register access routes
 * each call to its channel's bridge through OnChannel, with the shared Hwa and SPI timing. Sample
 * read-out, configuration transfers and EEPROM operations are all built on these register reads
 * and writes. Channel 0 also has a queued burst mode, in which blocks are queued first and
 * collected later in the same order.
 */
#include "SarnixApp/device/talq_modell.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "SarnixApp/device/debug_output.h"
#include "SarnixApp/device/field_codecs.h"

namespace {

constexpr std::uint8_t kNoHwa = 0xFF;
// Passed to the MPSSE bridge's OpenBySN as the line state it holds between transfers.
constexpr std::uint8_t kIdleLowBits = 0x08;  // chip select (bit 3) high, clock low between transfers
// The rate at which channel B's software SPI is opened.
constexpr std::uint32_t kSoftwareSpiRate = 9600;
// The wait after the first read that channel 1's single reads use, instead of the configurable
// WaitAfterRD0.
constexpr std::uint8_t kSoftwareSpiWait = 5;
constexpr std::size_t kErrorTextSize = 255;

// One list read per sample on channel 0; seven single reads on channel 1 (no MVAL there).
constexpr std::array<std::uint8_t, 7> kChannel0SampleRegisters = {0x00, 0x04, 0x14, 0x18, 0x24, 0x28, 0x30};

// The sample registers of channel 0 from their values in list order.
MeasurementRegisters Channel0Registers(const std::uint32_t* values) {
  return {.Mval = values[0], .Cnt = values[1], .CntrlG = values[2], .CntrlO = values[3],
          .Adc = values[4], .Cadc = values[5], .Vel2 = values[6]};
}

// A sample read from an empty bus: every register the channel reads is all ones, which no chip
// answers (the gain controller's fields leave bits clear, for one).
bool AllBitsSet(int channel, const MeasurementRegisters& r) {
  // Channel 1 reads no MVAL, so there CFG1 takes its place in the test. Channel 0 reads no CFG1.
  constexpr std::uint32_t kOnes = 0xFFFFFFFF;
  const bool shared = r.Cnt == kOnes && r.CntrlG == kOnes && r.CntrlO == kOnes && r.Adc == kOnes &&
                      r.Cadc == kOnes && r.Vel2 == kOnes;
  return shared && (channel == 0 ? r.Mval == kOnes : r.Cfg1 == kOnes);
}

// Pairs of descriptions: channel A and then channel B of one adapter. An adapter is supported only
// when two adjacent list entries match one row exactly.
constexpr const char* kAdapterNames[][2] = {
    {"KELVOR - USB to SPI A", "KELVOR - USB to SPI B"},
    {"KELVOR - VORTAN A", "KELVOR - VORTAN B"},
};

// The program's folder, where the bridge libraries are installed next to it.
std::filesystem::path ProgramFolder() {
  // If the link cannot be read, the path stays empty. LoadLibrary's first attempt then becomes the
  // plain file name as well.
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

void* LoadLibrary(const char* fileName) {
  const auto besideProgram = ProgramFolder() / fileName;
  if (void* library = dlopen(besideProgram.c_str(), RTLD_NOW)) return library;
  // An installed program finds them through its run path instead.
  return dlopen(fileName, RTLD_NOW);
}

template <typename Function>
Function Lookup(void* library, const char* name) {
  // With no library handle there is nothing to look up, so the caller sees a missing function.
  return library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

void FillVersion(void* library, const char* functionName, bridge::DllVersionInfo& record) {
  // The 0xCC fill marks a record the library never wrote. Size is set just before the call so the
  // library knows how large the caller's record is.
  std::memset(&record, 0xCC, sizeof record);
  using GetVersion = bridge::VersionResult (*)(bridge::DllVersionInfo*);
  if (const auto getVersion = Lookup<GetVersion>(library, functionName)) {
    record.Size = sizeof record;
    getVersion(&record);
  }
}

}  // namespace

std::string CommonSerial(std::string_view channelSerial) {
  // Drops the channel letter; for example, "XY12A" becomes "XY12". The empty check keeps size() -
  // 1 from wrapping.
  return std::string(channelSerial.substr(0, channelSerial.empty() ? 0 : channelSerial.size() - 1));
}

CTalqModell::~CTalqModell() {
  CloseDevices();
  UnloadBridgeLibraries();
}

d2xx::Status CTalqModell::LoadBridgeLibraries() {
  // Unloads first, so a second call does not leave earlier instances or handles behind. It also
  // leaves both pointers null before loading starts.
  UnloadBridgeLibraries();
  LibBridge = LoadLibrary("libvosklib.so");
  using CreateBridge = CVOSK* (*)();
  if (const auto create = Lookup<CreateBridge>(LibBridge, "CVOSK_CreateInstance")) Bridge = create();
  // Without the MPSSE bridge, the software library is not tried at all.
  if (Bridge == nullptr) return kBridgeMissing;

  LibBridgeSw = LoadLibrary("libvoskswlib.so");
  using CreateBridgeSw = CVOSKsw* (*)();
  if (const auto create = Lookup<CreateBridgeSw>(LibBridgeSw, "CVOSKsw_CreateInstance")) BridgeSw = create();
  return BridgeSw == nullptr ? kBridgeMissing : d2xx::kOk;
}

void CTalqModell::UnloadBridgeLibraries() {
  // The list is the bridge's to free, so it goes before the bridge does.
  DeleteDeviceList();
  if (Bridge != nullptr) {
    Bridge->DestroyInstance();
    Bridge = nullptr;
  }
  if (BridgeSw != nullptr) {
    BridgeSw->DestroyInstance();
    BridgeSw = nullptr;
  }
  // The libraries are closed only after the instances they created have been destroyed.
  for (void** library : {&LibBridge, &LibBridgeSw}) {
    if (*library != nullptr) {
      dlclose(*library);
      *library = nullptr;
    }
  }
}

void CTalqModell::GetBridgeVersions(bridge::DllVersionInfo& bridgeVersion,
                                    bridge::DllVersionInfo& bridgeSwVersion) {
  FillVersion(LibBridge, "CVOSK_DllGetVersion", bridgeVersion);
  FillVersion(LibBridgeSw, "CVOSKsw_DllGetVersion", bridgeSwVersion);
}

d2xx::Status CTalqModell::CreateDeviceList() {
  // The bridge fills DeviceList itself. DeleteDeviceList hands the list back to it.
  return Bridge != nullptr ? Bridge->CreateFTDIDeviceList(&DeviceList) : kNoBridgeForChannel;
}

void CTalqModell::DeleteDeviceList() {
  if (Bridge != nullptr) Bridge->DeleteFTDIDevicesList(&DeviceList);
}

std::string CTalqModell::CleanDescription(const char* description) {
  // strnlen caps the read at 63 bytes, so a description without a terminator inside that range
  // still ends there.
  std::string clean(description, strnlen(description, 63));
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) == 0xA0) c = ' ';
  }
  return clean;
}

bool CTalqModell::IsSupportedAdapter(std::uint16_t index) {
  // Needs a record at index + 1. For example, with two devices index 0 passes (2 <= 1 is false),
  // while index 1 fails.
  if (DeviceList.DeviceInfo == nullptr || Bridge == nullptr || DeviceList.NumDevices <= index + 1u) return false;
  const std::string first = CleanDescription(DeviceList.DeviceInfo[index].Description);
  const std::string second = CleanDescription(DeviceList.DeviceInfo[index + 1].Description);
  bool named = false;
  for (const auto& names : kAdapterNames) named = named || (first == names[0] && second == names[1]);
  // The search by channel A's serial must land on `index` itself. This rules out a serial that
  // also appears earlier in the list.
  return named && Bridge->SearchFTDIDevice(DeviceList.DeviceInfo[index].SerialNumber, &DeviceList) == index;
}

void CTalqModell::SetSPIParameters(std::uint16_t clockDivisor, std::uint8_t waitAfterRd0) {
  ClockDivisor = clockDivisor;
  WaitAfterRD0 = waitAfterRd0;
}

d2xx::Status CTalqModell::OpenDevice(const char* serialA) {
  // Any earlier session is closed, and OpenSerial cleared, before the new opening.
  CloseDevices();
  if (Bridge == nullptr) return kNoBridgeForChannel;
  // At most 15 characters of the serial are taken. Channel B's serial is the common part plus "B".
  const std::string serial(serialA, strnlen(serialA, 15));
  const std::string common = CommonSerial(serial);

  DebugPrint("Open device %s channel A...", common.c_str());
  d2xx::Status status = Bridge->OpenBySN(serial.c_str(), &DeviceList, ClockDivisor, kIdleLowBits);
  ReportOpening(0, status);
  if (status != d2xx::kOk) return status;
  // Recorded as soon as channel A is open, even if channel B later fails.
  OpenSerial = common;

  const std::string serialB = common + "B";
  // An adapter whose channel B is not in the list counts as opened.
  if (Bridge->SearchFTDIDevice(serialB.c_str(), &DeviceList) < 0) return d2xx::kOk;  // channel A alone
  if (BridgeSw == nullptr) return kNoBridgeForChannel;
  DebugPrint("Open device %s channel B...", common.c_str());
  status = BridgeSw->OpenBySN(serialB.c_str(), &DeviceList, kSoftwareSpiRate);
  ReportOpening(1, status);
  return status;
}

d2xx::Status CTalqModell::CloseDevices() {
  OpenSerial.clear();
  d2xx::Status status = kNoBridgeForChannel;
  if (Bridge != nullptr) status = Bridge->CloseDevice();
  // When both bridges exist, the result is the software bridge's close. With neither bridge, it is
  // kNoBridgeForChannel.
  if (BridgeSw != nullptr) status = BridgeSw->CloseDevice();
  return status;
}

bool CTalqModell::IsDeviceOpen(int channel) const {
  if (channel == 0) return Bridge != nullptr && Bridge->IsDeviceOpen() != 0;
  if (channel == 1) return BridgeSw != nullptr && BridgeSw->IsDeviceOpen() != 0;
  return false;
}

d2xx::Status CTalqModell::SetHWA(std::uint8_t hwa) {
  if (Bridge == nullptr) return kNoBridgeForChannel;
  // The address command goes out with kNoHwa as the address rather than the current Hwa. `hwa` is
  // adopted only once that write succeeds, so a failed command keeps the old address.
  const d2xx::Status status = Bridge->WriteRegister8(chip::reg::kCmd, chip::kCmdSetHwa, kNoHwa);
  if (status == d2xx::kOk) Hwa = hwa;
  return status;
}

template <typename Operation>
d2xx::Status CTalqModell::OnChannel(int channel, Operation&& operation) {
  // The operation is a generic lambda instantiated for both CVOSK and CVOSKsw, so its body must
  // compile against both bridge types.
  if (channel == 0 && Bridge != nullptr) return operation(*Bridge);
  if (channel == 1 && BridgeSw != nullptr) return operation(*BridgeSw);
  return kNoBridgeForChannel;
}

d2xx::Status CTalqModell::ReadRegister32(int channel, std::uint8_t reg, std::uint32_t& value) {
  return OnChannel(channel, [&](auto& bridge) { return bridge.ReadRegister32(reg, value, Hwa, WaitAfterRD0); });
}

d2xx::Status CTalqModell::WriteRegister32(int channel, std::uint8_t reg, std::uint32_t value) {
  return OnChannel(channel, [&](auto& bridge) { return bridge.WriteRegister32(reg, value, Hwa); });
}

d2xx::Status CTalqModell::WriteRegister16(int channel, std::uint8_t reg, std::uint16_t value) {
  return OnChannel(channel, [&](auto& bridge) { return bridge.WriteRegister16(reg, value, Hwa); });
}

d2xx::Status CTalqModell::WriteRegister8(int channel, std::uint8_t reg, std::uint8_t value) {
  return OnChannel(channel, [&](auto& bridge) { return bridge.WriteRegister8(reg, value, Hwa); });
}

std::string CTalqModell::ErrorText(int channel, d2xx::Status status) {
  // Also returned when the channel has no bridge to ask for its own text.
  constexpr const char* kNoBridgeText = "No bridge for this channel.";
  if (status == kBridgeMissing) return "A bridge library could not be loaded.";
  if (status == kNoBridgeForChannel) return kNoBridgeText;
  if (status == kChipSilent) return "The chip does not answer: every bit of its reply is set.";
  if (status == kEepromReadBackDiffers) return "The EEPROM does not hold what was written to it.";
  // Zero-filled, so whatever the bridge leaves unwritten still ends the string.
  char text[kErrorTextSize] = {};
  const d2xx::Status found = OnChannel(channel, [&](auto& bridge) {
    bridge.GetErrorDescription(status, text, sizeof text);
    return d2xx::kOk;
  });
  if (found != d2xx::kOk) return kNoBridgeText;
  std::string description(text);
  while (!description.empty() && (description.back() == '\n' || description.back() == '\r')) description.pop_back();
  return description;
}

void CTalqModell::ReportOpening(int channel, d2xx::Status status) {
  if (status == d2xx::kOk) {
    DebugPrint("ok\r\n");
  } else {
    // The bridge's text ends with a line end of its own; the report adds another.
    DebugPrint("%s\r\n\r\n", ErrorText(channel, status).c_str());
  }
}

int CTalqModell::GetChipType(int channel) {
  std::uint32_t status = 0;
  // The chip type comes from the status word read at kStat.
  return ReadRegister32(channel, chip::reg::kStat, status) == d2xx::kOk ? chip::ChipTypeFromStatusWord(status)
                                                                        : chip::kChipUnknown;
}

d2xx::Status CTalqModell::ReadMeasurementRegisters(int channel, MeasurementRegisters& r) {
  if (channel == 0 && Bridge != nullptr) {
    // Zero-filled, and copied into `r` even when the list read failed, so `r` never holds
    // leftovers from an earlier call.
    std::array<std::uint32_t, kChannel0SampleRegisters.size()> values{};
    const d2xx::Status status = Bridge->ReadListRegister(kChannel0SampleRegisters.data(), values.data(),
                                                         values.size(), Hwa, WaitAfterRD0);
    r = Channel0Registers(values.data());
    return status;
  }
  if (channel == 1 && BridgeSw != nullptr) {
    // Channel 1 reads its seven registers one at a time, with kNoHwa and the software wait. A
    // failure stops the series and leaves the later fields as they were. Mval is never written
    // here.
    for (const auto& [reg, value] : {std::pair{0x04, &r.Cnt}, {0x14, &r.CntrlG}, {0x18, &r.CntrlO}, {0x24, &r.Adc},
                                     {0x28, &r.Cadc}, {0x30, &r.Vel2}, {0x0C, &r.Cfg1}}) {
      const d2xx::Status status = BridgeSw->ReadRegister32(static_cast<std::uint8_t>(reg), *value, kNoHwa, kSoftwareSpiWait);
      if (status != d2xx::kOk) return status;
    }
    return d2xx::kOk;
  }
  return kNoBridgeForChannel;
}

d2xx::Status CTalqModell::QueueSampleBlock(unsigned passes) {
  if (Bridge == nullptr) return kNoBridgeForChannel;
  // Queues `passes` repetitions of the seven-register list. The matching CollectSampleBlock must
  // ask for the same number of passes.
  return Bridge->QueueListBurst(kChannel0SampleRegisters.data(), kChannel0SampleRegisters.size(), passes, Hwa,
                                WaitAfterRD0);
}

d2xx::Status CTalqModell::CollectSampleBlock(std::span<MeasurementRegisters> passes) {
  if (Bridge == nullptr) return kNoBridgeForChannel;
  constexpr unsigned kPerPass = kChannel0SampleRegisters.size();
  // Seven words per pass. For example, 4 passes collect 28 values, and pass 2 starts at value 14.
  std::vector<std::uint32_t> values(kPerPass * passes.size());
  const d2xx::Status status =
      Bridge->CollectListBurst(values.data(), kPerPass, static_cast<unsigned>(passes.size()));
  // On failure the span is left untouched.
  if (status != d2xx::kOk) return status;
  for (std::size_t pass = 0; pass < passes.size(); ++pass) passes[pass] = Channel0Registers(&values[kPerPass * pass]);
  return d2xx::kOk;
}

d2xx::Status CTalqModell::QueueStatusRead() {
  if (Bridge == nullptr) return kNoBridgeForChannel;
  const std::uint8_t reg = chip::reg::kStat;
  // A one-register list run once, collected by CollectStatusRead in queue order.
  return Bridge->QueueListBurst(&reg, 1, 1, Hwa, WaitAfterRD0);
}

d2xx::Status CTalqModell::CollectStatusRead(std::uint32_t& statusWord) {
  if (Bridge == nullptr) return kNoBridgeForChannel;
  return Bridge->CollectListBurst(&statusWord, 1, 1);
}

std::uint32_t CTalqModell::OpenDeviceType() const {
  if (OpenSerial.empty() || DeviceList.DeviceInfo == nullptr) return 0;
  // The list is searched by channel A's serial. Zero is returned when nothing is open or no entry
  // matches.
  const std::string serialA = OpenSerial + "A";
  for (std::uint32_t i = 0; i < DeviceList.NumDevices; ++i) {
    if (DeviceList.DeviceInfo[i].Serial() == serialA) return DeviceList.DeviceInfo[i].Type;
  }
  return 0;
}

d2xx::Status CTalqModell::CheckChipAnswers(int channel) {
  std::uint32_t status = 0;
  const d2xx::Status read = ReadRegister32(channel, chip::reg::kStat, status);
  if (read != d2xx::kOk) return read;
  // Only the identification field is compared: it reads as all ones only when nothing drives the
  // bus.
  return chip::kChipIdBits.Get(status) == chip::kChipIdBits.Get(0xFFFFFFFF) ? kChipSilent : d2xx::kOk;
}

d2xx::Status CTalqModell::ReadSamples(int channel, _STRUCT_ROHWERTE* records, int& count,
                                      const std::function<std::uint32_t()>& clock) {
  // `count` is both input and output. With a request of zero or less, nothing is read and the
  // result stays kNoBridgeForChannel.
  const int requested = count;
  count = 0;
  d2xx::Status status = kNoBridgeForChannel;
  for (int i = 0; i < requested; ++i) {
    MeasurementRegisters registers;
    status = ReadMeasurementRegisters(channel, registers);
    // A read that succeeds but returns all ones is turned into kChipSilent, so it stops the loop
    // like a transfer error.
    if (status == d2xx::kOk && AllBitsSet(channel, registers)) status = kChipSilent;
    if (status != d2xx::kOk) break;
    DecodeSample(channel, registers, records[i]);
    // The stamp is taken after decoding, so it overwrites any TimeStamp that DecodeSample sets.
    if (clock) records[i].TimeStamp = clock();
    ++count;
  }
  return status;
}

d2xx::Status CTalqModell::ReadConfigRegisters(int channel, ChipConfigImage& image) {
  // Word `word` comes from register chip::kConfigRegisters[word]. A failure leaves the earlier
  // words already stored in the image.
  for (std::size_t word = 0; word < ChipConfigImage::kWordCount; ++word) {
    std::uint32_t value = 0;
    const d2xx::Status status = ReadRegister32(channel, chip::kConfigRegisters[word], value);
    if (status != d2xx::kOk) return status;
    image.SetWord(word, value);
  }
  return d2xx::kOk;
}

d2xx::Status CTalqModell::WriteConfigRegisters(int channel, const ChipConfigImage& image) {
  for (std::size_t word = 0; word < ChipConfigImage::kWordCount; ++word) {
    const d2xx::Status status = WriteRegister32(channel, chip::kConfigRegisters[word], image.Word(word));
    if (status != d2xx::kOk) return status;
  }
  return d2xx::kOk;
}

d2xx::Status CTalqModell::ReadEepromBytes(int channel, std::uint8_t start, std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The address is 8 bits and wraps. For example, start 0xFE with three bytes reads 0xFE, 0xFF
    // and 0x00.
    const auto address = static_cast<std::uint8_t>(start + i);
    // Each byte needs a read command written to kEeprom, a wait of kReadWait, and then a read of
    // the same register. Only its low byte is the data.
    d2xx::Status status = WriteRegister32(channel, chip::reg::kEeprom, chip::eeprom::AccessWord(chip::eeprom::kOpRead, address));
    if (status != d2xx::kOk) return status;
    std::this_thread::sleep_for(chip::eeprom::kReadWait);
    std::uint32_t word = 0;
    status = ReadRegister32(channel, chip::reg::kEeprom, word);
    if (status != d2xx::kOk) return status;
    bytes[i] = static_cast<std::uint8_t>(word & 0xFF);
  }
  // Also runs for an empty span. In that case the result is only whether the chip answers.
  return CheckChipAnswers(channel);
}

d2xx::Status CTalqModell::WriteEepromBytes(int channel, std::uint8_t start, std::span<const std::uint8_t> bytes) {
  // Every byte write happens between the begin-writes and end-writes opcodes sent to kEepOpc.
  const d2xx::Status opened = WriteRegister8(channel, chip::reg::kEepOpc, chip::eeprom::kOpBeginWrites);
  if (opened != d2xx::kOk) return opened;
  d2xx::Status failed = d2xx::kOk;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto address = static_cast<std::uint8_t>(start + i);
    failed = WriteRegister32(channel, chip::reg::kEeprom,
                             chip::eeprom::AccessWord(chip::eeprom::kOpWrite, address, bytes[i]));
    if (failed != d2xx::kOk) break;
    std::this_thread::sleep_for(chip::eeprom::kWriteWait);
  }
  // The series is closed in every case, also after a failed byte.
  const d2xx::Status closed = WriteRegister8(channel, chip::reg::kEepOpc, chip::eeprom::kOpEndWrites);
  // The first failed byte takes precedence over the closing write's status.
  return failed != d2xx::kOk ? failed : closed;
}

d2xx::Status CTalqModell::ReadEepromImage(int channel, ChipConfigImage& image) {
  for (std::size_t word = 0; word < ChipConfigImage::kWordCount; ++word) {
    // Word `word` lives at four consecutive addresses from kImageAddress + 4 × word, and fills
    // bytes 4 × word … 4 × word + 3 of the image.
    const auto address = static_cast<std::uint8_t>(chip::eeprom::kImageAddress + 4 * word);
    const d2xx::Status status = ReadEepromBytes(channel, address, std::span(image.Bytes).subspan(4 * word, 4));
    if (status != d2xx::kOk) return status;
  }
  return d2xx::kOk;
}

d2xx::Status CTalqModell::ProgramEepromPart(int channel, const ChipConfigImage& image, std::size_t count) {
  // `count` must not exceed ChipConfigImage::kSize, which is what first() requires.
  const auto bytes = std::span(image.Bytes).first(count);
  d2xx::Status status = d2xx::kOk;
  if (count == ChipConfigImage::kSize) {
    // A whole image is written as the chunks in kProgramChunks, each one its own begin/end series
    // at its offset from kImageAddress.
    for (const auto& chunk : chip::eeprom::kProgramChunks) {
      status = WriteEepromBytes(channel, static_cast<std::uint8_t>(chip::eeprom::kImageAddress + chunk.Offset),
                                bytes.subspan(chunk.Offset, chunk.Count));
      if (status != d2xx::kOk) return status;
    }
  } else {
    status = WriteEepromBytes(channel, chip::eeprom::kImageAddress, bytes);
    if (status != d2xx::kOk) return status;
  }
  const std::uint8_t marker = chip::eeprom::kIdProgrammed;
  status = WriteEepromBytes(channel, chip::eeprom::kIdAddress, std::span(&marker, 1));
  if (status != d2xx::kOk) return status;

  std::uint8_t markerRead = 0;
  std::array<std::uint8_t, ChipConfigImage::kSize> bytesRead{};
  const auto readBack = std::span(bytesRead).first(count);
  status = ReadEepromBytes(channel, chip::eeprom::kIdAddress, std::span(&markerRead, 1));
  if (status == d2xx::kOk) status = ReadEepromBytes(channel, chip::eeprom::kImageAddress, readBack);
  if (status != d2xx::kOk) return status;
  // Both the marker and every one of the `count` bytes must match what was written.
  const bool same = markerRead == marker && std::equal(readBack.begin(), readBack.end(), bytes.begin());
  return same ? d2xx::kOk : kEepromReadBackDiffers;
}

d2xx::Status CTalqModell::ToggleCalibration(int channel) {
  std::uint32_t cfg1 = 0;
  const d2xx::Status status = ReadRegister32(channel, chip::reg::kCfg1, cfg1);
  if (status != d2xx::kOk) return status;
  // The byte written to kCalRunToggleAddress is derived from the CFG1 just read, so it depends on
  // CALRUN's current state.
  return WriteRegister8(channel, chip::kCalRunToggleAddress, chip::CalRunToggleByte(cfg1));
}
