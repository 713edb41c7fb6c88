#pragma once

#include <functional>
#include <string>
#include <vector>

#include "archive/sevenzip_abi.h"
#include "base/date_time.h"
#include "base/owners.h"
#include "base/text.h"

namespace zorv::sevenzip {

// A value of the library, in the field of its type; the others stay empty.
struct TValue {
  std::string Text() const;

  std::string bytes;
  uint32_t number = 0;  // also of a boolean
  TDateTime time;
};

struct TFormat {
  std::string name;
  TGuid class_id{};
  TStrings extensions;
  TStrings signatures;
  uint32_t signature_offset = 0;
};

void ReleaseArchive(IArchive* archive);
using TArchive = TOwned<IArchive, ReleaseArchive>;

class T7zLib {
 public:
  explicit T7zLib(const std::string& path);

  const std::vector<TFormat>& Formats() const { return formats_; }
  TArchive NewReader(const TFormat& format) const;
  // The value that one of the library's calls fills in.
  TValue Read(const std::function<TResult(TVariant*)>& call) const;

 private:
  using TCreateObject = TResult ZORV_STDCALL(const TGuid* class_id, const TGuid* interface_id,
                                             IArchive** object);

  TCreateObject* create_object_ = nullptr;
  TClearVariant* clear_variant_ = nullptr;
  std::vector<TFormat> formats_;
};

}  // namespace zorv::sevenzip
