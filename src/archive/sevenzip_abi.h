// As much of the 7-Zip library's binary interface as extraction needs. The order of the methods is the
// library's.
#pragma once

#include <cstdint>

#include "platform/shared_library.h"

namespace zorv::sevenzip {

using TResult = int32_t;
inline constexpr TResult kOk = 0;
// This and the next are COM's E_NOINTERFACE and E_ABORT. As a signed TResult each is negative,
// which is how T7zLib::Read tells a failure.
inline constexpr auto kNoInterface = static_cast<TResult>(0x80004002);
inline constexpr auto kAborted = static_cast<TResult>(0x80004004);

struct TGuid {
  bool operator==(const TGuid&) const = default;

  // Field sizes and order are fixed, 16 bytes without padding, since the library reads this
  // through a pointer.
  uint32_t first;
  uint16_t second, third;
  uint8_t rest[8];
};

// InterfaceId(6, 0x60) gives 23170F69-40C1-278A-0000-000600600000; only the bytes for group and
// number vary.
constexpr TGuid InterfaceId(uint8_t group, uint8_t number) {
  return {0x23170F69, 0x40C1, 0x278A, {0, 0, 0, group, 0, number, 0, 0}};
}

// The type says which member of the union holds the value, so it must be tested before one is
// read.
struct TVariant {
  static constexpr uint16_t kText = 8, kBoolean = 11, kUnsigned = 19, kFileTime = 64;

  uint16_t type;
  // Brings the union to offset 8.
  uint16_t reserved[3];
  union {
    uint64_t file_time;
    uint32_t number;
    int16_t flag;
    const wchar_t* text;  // its size in bytes lies before it
    // Not read here; it gives the union the size of two pointers, so that the library can fill or
    // clear a whole variant without passing its end.
    void* room[2];
  };
};

enum TFormatProperty : uint32_t {
  kFormatName = 0,
  kClassId = 1,
  kExtensions = 2,
  kSignature = 6,
  kSignatures = 7,
  kSignatureOffset = 8
};
// kErrorFlags is asked of the archive as a whole, the others of one item.
enum TItemProperty : uint32_t { kPath = 3, kIsFolder = 6, kModified = 12, kErrorFlags = 71 };

// Calls go by position in the method table, so adding, removing or moving a method in these
// interfaces makes later calls land on the wrong one.
struct IObject {
  virtual TResult ZORV_STDCALL Query(const TGuid& id, void** object) = 0;
  virtual uint32_t ZORV_STDCALL Hold() = 0;
  virtual uint32_t ZORV_STDCALL Release() = 0;

 protected:
  // Not virtual, because a virtual one would take a place in the table; protected, so that nothing
  // is deleted through an interface.
  ~IObject() = default;
};

struct IInput : IObject {
  // One object answers to two ids: plain reading, and reading with Seek.
  static constexpr TGuid kIds[] = {InterfaceId(3, 1), InterfaceId(3, 3)};
  virtual TResult ZORV_STDCALL Read(void* data, uint32_t size, uint32_t* count) = 0;
  virtual TResult ZORV_STDCALL Seek(int64_t offset, uint32_t origin, uint64_t* position) = 0;

 protected:
  ~IInput() = default;
};

struct IOutput : IObject {
  static constexpr TGuid kIds[] = {InterfaceId(3, 2)};
  virtual TResult ZORV_STDCALL Write(const void* data, uint32_t size, uint32_t* count) = 0;

 protected:
  ~IOutput() = default;
};

struct IOpenEvents : IObject {
  static constexpr TGuid kIds[] = {InterfaceId(6, 0x10)};
  // With defaults that ignore progress, an object that only has to exist needs no class of its
  // own.
  virtual TResult ZORV_STDCALL OnTotal(const uint64_t* /*files*/, const uint64_t* /*bytes*/) { return kOk; }
  virtual TResult ZORV_STDCALL OnProgress(const uint64_t* /*files*/, const uint64_t* /*bytes*/) {
    return kOk;
  }

 protected:
  ~IOpenEvents() = default;
};

struct IExtractEvents : IObject {
  static constexpr TGuid kIds[] = {InterfaceId(0, 5), InterfaceId(6, 0x20)};
  virtual TResult ZORV_STDCALL OnTotal(uint64_t /*bytes*/) { return kOk; }
  virtual TResult ZORV_STDCALL OnProgress(const uint64_t* /*bytes*/) { return kOk; }
  // Mode 0 extracts; the others test or skip.
  virtual TResult ZORV_STDCALL OpenItem(uint32_t index, IOutput** output, int32_t mode) = 0;
  virtual TResult ZORV_STDCALL OnItemStart(int32_t /*mode*/) { return kOk; }
  virtual TResult ZORV_STDCALL OnItemEnd(int32_t fault) = 0;

 protected:
  ~IExtractEvents() = default;
};

// The library implements this one and the program calls it; kId is what CreateObject is asked for.
struct IArchive : IObject {
  static constexpr TGuid kId = InterfaceId(6, 0x60);
  static constexpr uint32_t kAllItems = UINT32_MAX;
  virtual TResult ZORV_STDCALL Open(IInput* input, const uint64_t* search_limit, IOpenEvents* events) = 0;
  virtual TResult ZORV_STDCALL Close() = 0;
  virtual TResult ZORV_STDCALL CountItems(uint32_t* count) = 0;
  virtual TResult ZORV_STDCALL ItemProperty(uint32_t index, uint32_t property, TVariant* value) = 0;
  virtual TResult ZORV_STDCALL Extract(const uint32_t* indices, uint32_t count, int32_t test,
                                       IExtractEvents* events) = 0;
  virtual TResult ZORV_STDCALL ArchiveProperty(uint32_t property, TVariant* value) = 0;

 protected:
  ~IArchive() = default;
};

using TClearVariant = TResult ZORV_STDCALL(TVariant* value);

// What frees the values of this library; null when it is not one that can be used on this system.
TClearVariant* FindVariantClearer(const TSharedLibrary& library);

}  // namespace zorv::sevenzip
