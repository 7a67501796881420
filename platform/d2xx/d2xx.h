// Driver layer between the bridge libraries and a USB bridge chip channel.
//
// The calls mirror the roles the bridges need from the bridge vendor's driver: device-information
// list, open by list index, and the per-channel set-up, write, read and queue calls. Status values
// keep the vendor driver's numbering because the bridges pass them through into user-visible texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace d2xx {

using Status = std::uint32_t;

enum StatusCode : Status {
  kOk = 0,
  kInvalidHandle = 1,
  kDeviceNotFound = 2,
  kDeviceNotOpened = 3,
  kIoError = 4,
  kInsufficientResources = 5,
  kInvalidParameter = 6,
  kInvalidBaudRate = 7,
  kDeviceNotOpenedForErase = 8,
  kDeviceNotOpenedForWrite = 9,
  kFailedToWriteDevice = 10,
  kEepromReadFailed = 11,
  kEepromWriteFailed = 12,
  kEepromEraseFailed = 13,
  kEepromNotPresent = 14,
  kEepromNotProgrammed = 15,
  kInvalidArgs = 16,
  kNotSupported = 17,
  kOtherError = 18,
  kDeviceListNotReady = 19,
};

// Device type codes of the device-information record.
enum DeviceType : std::uint32_t {
  kTypeBM = 0,
  kTypeAM = 1,
  kType100AX = 2,
  kTypeUnknown = 3,
  kType2232C = 4,  // FT2232C/D
  kType232R = 5,
  kType2232H = 6,
  kType4232H = 7,
  kType232H = 8,
};

enum DeviceFlags : std::uint32_t {
  kFlagOpened = 1,
  kFlagHighSpeed = 2,
};

// The 100-byte device-information record, laid out as the vendor driver lays it out.
struct DeviceInfoRecord {
  std::uint32_t Flags;
  std::uint32_t Type;
  std::uint32_t Id;          // vendor id in the high 16 bits, product id in the low 16 bits
  std::uint32_t LocationId;
  char SerialNumber[16];     // NUL-terminated; empty for a channel another program holds
  char Description[64];      // NUL-terminated
  std::uint32_t HandleSlot;  // the vendor record keeps a handle here; never used by us

  // The serial up to its terminator; the bound guards a damaged record whose field is full.
  std::string_view Serial() const { return {SerialNumber, strnlen(SerialNumber, sizeof SerialNumber)}; }
};
static_assert(sizeof(DeviceInfoRecord) == 100);
static_assert(offsetof(DeviceInfoRecord, Flags) == 0);
static_assert(offsetof(DeviceInfoRecord, Type) == 4);
static_assert(offsetof(DeviceInfoRecord, Id) == 8);
static_assert(offsetof(DeviceInfoRecord, LocationId) == 12);
static_assert(offsetof(DeviceInfoRecord, SerialNumber) == 16);
static_assert(offsetof(DeviceInfoRecord, Description) == 32);
static_assert(offsetof(DeviceInfoRecord, HandleSlot) == 96);

enum PurgeMask : std::uint32_t {
  kPurgeRx = 1,
  kPurgeTx = 2,
};

enum BitMode : std::uint8_t {
  kBitModeReset = 0x00,
  kBitModeAsyncBitBang = 0x01,
  kBitModeMpsse = 0x02,
};

enum FlowControl : std::uint16_t {
  kFlowNone = 0x0000,
  kFlowRtsCts = 0x0100,
  kFlowDtrDsr = 0x0200,
  kFlowXonXoff = 0x0400,
};

// Opaque handle of one open channel; null is never a valid handle.
struct HandleTag;
using Handle = HandleTag*;

// Takes a snapshot of the attached channels (one per channel of a multi-channel chip).
Status CreateDeviceInfoList(std::uint32_t* deviceCount);
// Copies the snapshot taken by CreateDeviceInfoList. *deviceCount is in/out: the capacity of
// the caller's array (the count CreateDeviceInfoList reported), then the number copied.
Status GetDeviceInfoList(DeviceInfoRecord* records, std::uint32_t* deviceCount);

Status OpenByIndex(std::uint32_t index, Handle* handle);
Status Close(Handle handle);
Status ResetDevice(Handle handle);
Status Purge(Handle handle, std::uint32_t mask);
Status SetLatencyTimer(Handle handle, std::uint8_t milliseconds);
Status SetTimeouts(Handle handle, std::uint32_t readMilliseconds, std::uint32_t writeMilliseconds);
Status SetUsbParameters(Handle handle, std::uint32_t inTransferSize, std::uint32_t outTransferSize);
Status SetFlowControl(Handle handle, std::uint16_t mode, std::uint8_t xon, std::uint8_t xoff);
Status SetBitMode(Handle handle, std::uint8_t pinMask, std::uint8_t mode);
Status SetBaudRate(Handle handle, std::uint32_t baudRate);
Status Write(Handle handle, const void* buffer, std::uint32_t size, std::uint32_t* written);
// Returns once `size` bytes arrived or the read time-out passed; a short read is not an error.
Status Read(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* bytesRead);
Status GetQueueStatus(Handle handle, std::uint32_t* rxBytes);
// Blocks until the receive queue holds at least `minBytes` bytes or `timeoutMicroseconds` passed,
// then reports the queue status as GetQueueStatus does; a time-out is not an error. Lets a caller
// that knows how much it expects sleep instead of asking the queue again and again.
Status WaitForQueue(Handle handle, std::uint32_t minBytes, std::uint32_t timeoutMicroseconds,
                    std::uint32_t* rxBytes);

}  // namespace d2xx
