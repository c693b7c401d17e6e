// Every function of the C interface, with each output in a heap block of
// exactly the size the call is given, so that AddressSanitizer sees any
// byte written past it. Whatever the input:
// - each function gives what the C++ call it wraps gives: the same text or
//   record, or the same error code, with morbex_last_error_message the
//   whole message;
// - a text result fits exactly when the size holds it and its NUL byte,
//   else the call says BUFFER_TOO_SMALL; a failed call leaves the empty
//   text in a buffer of at least one byte;
// - a text longer than MORBEX_MAX_TEXT_LENGTH is refused by every function
//   that takes one (the first byte can ask for such a text);
// - a length beyond the bound of what it measures (text, payload, bytecode,
//   prefix), given with a far shorter buffer, is refused by the length
//   alone: no byte past the buffer is read.
//
// The first byte of the input chooses the size of the output buffers, the
// second the form, network and type; the rest is the text, also read as
// locking bytecode, as a payload and as a prefix.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "morbex/address/address.hpp"
#include "morbex/address/describe.hpp"
#include "morbex/address/script.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/convert.hpp"
#include "morbex/error.hpp"
#include "morbex/morbex.h"

namespace {

using morbex::fuzz::Check;
using morbex::fuzz::Quoted;
namespace address = morbex::address;
namespace common = morbex::common;

// A heap block of exactly `size` bytes (malloc), freed at the end of scope.
template <typename T>
class Exact {
 public:
  explicit Exact(std::size_t size) : size_(size), data_(static_cast<T*>(std::malloc(size))) {
    Check(data_ != nullptr || size == 0, "malloc");
  }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  ~Exact() { std::free(data_); }
  [[nodiscard]] T* get() const { return data_; }
  // The block of one record of the C interface, its size set.
  static constexpr struct Record {
  } record{};
  explicit Exact(Record /*unused*/) : Exact(sizeof(T)) { data_->size = sizeof(T); }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  std::size_t size_;
  T* data_;
};

int codeOf(const morbex::Error& e) { return static_cast<int>(e.Code); }

// The fields of morbex_formats in the order of the report's members.
using CText = char[MORBEX_TEXT_SIZE];  // NOLINT(*-avoid-c-arrays)
#define MORBEX_FUZZ_FIELD(key, Name) &morbex_formats::key,
constexpr auto cFields =
    std::to_array<CText morbex_formats::*>({MORBEX_REPORT_MEMBERS(MORBEX_FUZZ_FIELD)});
#undef MORBEX_FUZZ_FIELD

// Whether the C record holds the report's texts.
bool sameReport(const common::Output& report, const morbex_formats& f) {
  if (cFields.size() != common::ReportMembers.size()) return false;
  for (std::size_t i = 0; i < cFields.size(); ++i) {
    if (report.*common::ReportMembers.at(i).Field != &(f.*cFields.at(i))[0]) return false;
  }
  return true;
}

// The C result of a text call, `code` and the buffer `out` of `size`
// bytes, against the C++ result `want`.
void checkTextCall(std::string_view name, int code, const char* out, std::size_t size,
                   const morbex::Result<std::string>& want, std::string_view text) {
  const auto detail = [&] {
    return std::string(name) + " of " + Quoted(text) + ", size " + std::to_string(size) +
           ", code " + std::to_string(code);
  };
  if (!want) {
    Check(code == codeOf(want.error()), "fails with the C++ call's code", detail);
    Check(want.error().Message.starts_with(morbex_last_error_message()),
          "the last message is the C++ call's", detail);
  } else if (want->size() >= size) {
    Check(code == MORBEX_ERROR_BUFFER_TOO_SMALL, "a short buffer is reported", detail);
  } else {
    Check(code == MORBEX_OK && std::string_view(out) == *want, "gives the C++ call's text", detail);
  }
  if (code != MORBEX_OK && size > 0) Check(out[0] == '\0', "a failed call leaves \"\"", detail);
}

// A text call into exact buffers: of `size` bytes, and of exactly the
// result's size with its NUL byte.
template <typename Call>
void textCall(std::string_view name, std::string_view text, std::size_t size,
              const morbex::Result<std::string>& want, const Call& call) {
  const std::size_t sizes[] = {size, want ? want->size() + 1 : 1};
  for (const std::size_t n : sizes) {
    const Exact<char> out(n);
    checkTextCall(name, call(out.get(), n), out.get(), n, want, text);
  }
}

morbex::Result<address::Address> addressOf(std::string_view text) {
  return morbex::Then(address::Describe(text),
                      [](address::Description&& d) { return address::ToAddress(std::move(d)); });
}

void checkTextFunctions(std::string_view text, std::size_t size, std::uint8_t choice) {
  const auto context = [&] { return Quoted(text); };
  const int form = choice % (static_cast<int>(common::LastForm) + 1);

  // morbex_get_all_formats and, for the text twice, morbex_get_all_formats_many.
  const auto report = morbex::Then(address::NewFromString(text), common::GetAllFormats);
  {
    const Exact<morbex_formats> f(Exact<morbex_formats>::record);
    const int code = morbex_get_all_formats(text.data(), text.size(), f.get());
    if (report) {
      Check(code == MORBEX_OK && sameReport(*report, *f.get()) && f.get()->message[0] == '\0',
            "morbex_get_all_formats gives the report", context);
    } else {
      Check(code == codeOf(report.error()) && report.error().Message == f.get()->message,
            "morbex_get_all_formats fails with the report's Error", context);
    }
    const Exact<morbex_formats> many(2 * sizeof(morbex_formats));
    const Exact<int> codes(2 * sizeof(int));
    const char* const texts[] = {text.data(), text.data()};
    const std::size_t lengths[] = {text.size(), text.size()};
    Check(morbex_get_all_formats_many(texts, lengths, 2, many.get(), sizeof(morbex_formats),
                                      codes.get()) == MORBEX_OK,
          "morbex_get_all_formats_many handles every text", context);
    for (int i = 0; i < 2; ++i) {
      Check(codes.get()[i] == code &&
                std::memcmp(&many.get()[i], f.get(), sizeof(morbex_formats)) == 0,
            "morbex_get_all_formats_many gives morbex_get_all_formats", context);
    }
    // A record of another size, in a block of exactly that size: from the
    // head (size and message) to more than this header's record, as
    // programs built with other headers hold them. The bytes it holds are
    // those of this header's record, and none is written past it.
    constexpr std::size_t head = offsetof(morbex_formats, ecashaddr);
    const std::size_t size = head + (choice * 37U) % (sizeof(morbex_formats) + 64 - head + 1);
    const Exact<unsigned char> other(size);
    std::memcpy(other.get(), &size, sizeof size);
    Check(morbex_get_all_formats(text.data(), text.size(),
                                 reinterpret_cast<morbex_formats*>(other.get())) == code,
          "a record of another size gets the same code", context);
    const std::size_t common = std::min(size, sizeof(morbex_formats)) - sizeof(std::size_t);
    Check(std::memcmp(other.get() + sizeof(std::size_t),
                      reinterpret_cast<const unsigned char*>(f.get()) + sizeof(std::size_t),
                      common) == 0,
          "a record of another size holds what this header's does, as far as it reaches", context);
  }

  // morbex_describe and morbex_is_valid.
  const auto description = address::Describe(text);
  {
    const Exact<morbex_description> d(Exact<morbex_description>::record);
    const int code = morbex_describe(text.data(), text.size(), d.get());
    if (!description) {
      Check(code == codeOf(description.error()), "morbex_describe fails like Describe", context);
    } else if (description->Payload.size() > MORBEX_PAYLOAD_SIZE) {
      Check(code == MORBEX_ERROR_BUFFER_TOO_SMALL, "morbex_describe: a long payload", context);
    } else {
      Check(code == MORBEX_OK && d.get()->type == description->Type &&
                d.get()->payload_size == description->Payload.size() &&
                std::equal(description->Payload.begin(), description->Payload.end(),
                           std::begin(d.get()->payload)) &&
                d.get()->has_prefix == (description->Prefix ? 1 : 0) &&
                (!description->Prefix || *description->Prefix == d.get()->prefix),
            "morbex_describe gives Describe", context);
    }
    Check(morbex_is_valid(text.data(), text.size()) == (address::IsValid(text) ? 1 : 0),
          "morbex_is_valid is IsValid", context);
  }

  // The text calls.
  textCall("morbex_convert", text, size, common::Convert(text, static_cast<common::Form>(form)),
           [&](char* out, std::size_t n) {
             return morbex_convert(text.data(), text.size(), form, out, n);
           });
  const auto addr = addressOf(text);
  // morbex_payload_hex: any payload, so sizes up to twice the text too.
  textCall("morbex_payload_hex", text, size * (text.size() / 64 + 1),
           morbex::Then(addr, [](const address::Address& a) { return address::PayloadHex(a); }),
           [&](char* out, std::size_t n) {
             return morbex_payload_hex(text.data(), text.size(), out, n);
           });
  textCall("morbex_electrum_script_hash", text, size,
           morbex::Then(addr, address::ElectrumScriptHash), [&](char* out, std::size_t n) {
             return morbex_electrum_script_hash(text.data(), text.size(), out, n);
           });

  // morbex_locking_bytecode, into exactly `size` bytes.
  {
    const auto want = morbex::Then(addr, address::LockingBytecode);
    const std::size_t n = std::min<std::size_t>(size, MORBEX_BYTECODE_SIZE);
    const Exact<unsigned char> out(n);
    const Exact<std::size_t> length(sizeof(std::size_t));
    const int code = morbex_locking_bytecode(text.data(), text.size(), out.get(), n, length.get());
    if (!want) {
      Check(code == codeOf(want.error()) && *length.get() == 0,
            "morbex_locking_bytecode fails like LockingBytecode", context);
    } else if (want->size() > n) {
      Check(code == MORBEX_ERROR_BUFFER_TOO_SMALL && *length.get() == 0,
            "morbex_locking_bytecode reports a short buffer", context);
    } else {
      Check(code == MORBEX_OK && *length.get() == want->size() &&
                std::memcmp(out.get(), want->data(), want->size()) == 0,
            "morbex_locking_bytecode gives LockingBytecode", context);
    }
  }

  // morbex_decode_any_prefix.
  {
    const auto want = morbex::cashaddress::Decode(text, {});
    const Exact<morbex_cashaddr> c(Exact<morbex_cashaddr>::record);
    const int code = morbex_decode_any_prefix(text.data(), text.size(), c.get());
    if (!want) {
      Check(code == codeOf(want.error()), "morbex_decode_any_prefix fails like Decode", context);
    } else if (code == MORBEX_OK) {
      Check(want->Prefix == c.get()->prefix && want->Version == c.get()->type &&
                want->Payload.size() == c.get()->payload_size &&
                std::memcmp(c.get()->payload, want->Payload.data(), want->Payload.size()) == 0,
            "morbex_decode_any_prefix gives Decode", context);
    } else {
      Check(code == MORBEX_ERROR_INVALID_PREFIX, "morbex_decode_any_prefix refuses the prefix",
            context);
    }
  }
}

// The functions that take bytes: the input as locking bytecode, payload
// and prefix.
void checkByteFunctions(std::span<const std::uint8_t> bytes, std::size_t size,
                        std::uint8_t choice) {
  const auto context = [&] { return morbex::fuzz::HexBytes(bytes); };
  const int form = choice % (static_cast<int>(common::LastForm) + 1);
  const int network = (choice / 8) % 3;
  constexpr std::string_view networks[] = {address::MainNet, address::TestNet, address::RegTest};
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  textCall("morbex_from_locking_bytecode", text, size,
           morbex::Then(address::FromLockingBytecode(bytes, networks[network]),
                        [&](const address::Address& a) {
                          return common::ConvertAddress(a, static_cast<common::Form>(form));
                        }),
           [&](char* out, std::size_t n) {
             return morbex_from_locking_bytecode(bytes.data(), bytes.size(), network, form, out, n);
           });

  const int type = (choice / 32) % 2;
  const address::Address a{std::string(networks[network]), static_cast<address::AddressType>(type),
                           std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
  textCall("morbex_encode", text, size, common::ConvertAddress(a, static_cast<common::Form>(form)),
           [&](char* out, std::size_t n) {
             return morbex_encode(type, bytes.data(), bytes.size(), network, form, out, n);
           });

  // The first bytes up to a ":" are the prefix, the rest the payload.
  const std::size_t colon = std::min(text.find(':'), text.size());
  const std::string_view prefix = text.substr(0, colon);
  const auto payload = bytes.subspan(std::min(colon + 1, bytes.size()));
  const Exact<char> out(size);
  const int code = morbex_encode_with_prefix(prefix.data(), prefix.size(), choice % 32,
                                             payload.data(), payload.size(), out.get(), size);
  const bool valid = !prefix.empty() && prefix.size() < MORBEX_PREFIX_SIZE &&
                     std::ranges::all_of(prefix, [](char c) {
                       return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
                     });
  if (!valid) {
    Check(code == MORBEX_ERROR_INVALID_PREFIX, "morbex_encode_with_prefix refuses the prefix",
          context);
    return;
  }
  const auto want = morbex::cashaddress::Encode({std::string(prefix),
                                                 static_cast<std::uint8_t>(choice % 32),
                                                 {payload.begin(), payload.end()}});
  checkTextCall("morbex_encode_with_prefix", code, out.get(), size, want, text);
  if (code == MORBEX_OK) {
    // What it writes reads back.
    const Exact<morbex_cashaddr> c(Exact<morbex_cashaddr>::record);
    Check(morbex_decode_any_prefix(out.get(), std::strlen(out.get()), c.get()) == MORBEX_OK &&
              prefix == c.get()->prefix && c.get()->type == choice % 32,
          "morbex_encode_with_prefix reads back", context);
  }
}

// Lengths beyond every bound, given with the input in a heap block of its
// real size: each function refuses them by the length alone, and
// AddressSanitizer sees any byte read past the block.
void checkLyingLengths(std::span<const std::uint8_t> rest, std::uint8_t choice) {
  const Exact<char> block(rest.size());
  if (!rest.empty()) std::memcpy(block.get(), rest.data(), rest.size());
  const char* text = block.get();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const std::size_t lies[] = {MORBEX_MAX_TEXT_LENGTH + 1 + rest.size(), std::size_t{1} << 40,
                              SIZE_MAX};
  const std::size_t lie = lies[choice % 3];
  const int form = choice % (static_cast<int>(common::LastForm) + 1);
  const auto context = [&] { return std::to_string(lie) + " for " + std::to_string(rest.size()); };
  constexpr int tooLong = MORBEX_ERROR_TEXT_TOO_LONG;
  // A NULL text with a length is refused first, whatever the length.
  if (text == nullptr) return;

  morbex_formats f{};

  f.size = sizeof f;
  morbex_description d{};
  d.size = sizeof d;
  morbex_cashaddr c{};
  c.size = sizeof c;
  morbex_diagnosis g{};
  g.size = sizeof g;
  char out[MORBEX_TEXT_SIZE];
  unsigned char bytecode[MORBEX_BYTECODE_SIZE];
  std::size_t length = 0;
  int codes[1] = {-1};
  const char* const texts[] = {text};
  const std::size_t lengths[] = {lie};
  Check(morbex_get_all_formats(text, lie, &f) == tooLong, "get_all_formats", context);
  Check(morbex_get_all_formats_many(texts, lengths, 1, &f, sizeof f, codes) == MORBEX_OK &&
            codes[0] == tooLong,
        "get_all_formats_many", context);
  Check(morbex_describe(text, lie, &d) == tooLong, "describe", context);
  Check(morbex_convert(text, lie, form, out, sizeof out) == tooLong, "convert", context);
  Check(morbex_payload_hex(text, lie, out, sizeof out) == tooLong, "payload_hex", context);
  Check(morbex_electrum_script_hash(text, lie, out, sizeof out) == tooLong, "electrum", context);
  Check(morbex_locking_bytecode(text, lie, bytecode, sizeof bytecode, &length) == tooLong,
        "locking_bytecode", context);
  Check(morbex_decode_any_prefix(text, lie, &c) == tooLong, "decode_any_prefix", context);
  Check(morbex_diagnose(text, lie, &g) == MORBEX_OK && g.reason == tooLong, "diagnose", context);
  Check(morbex_is_valid(text, lie) == 0, "is_valid", context);
  Check(morbex_encode_with_prefix(text, lie, MORBEX_TYPE_P2KH, bytes, 0, out, sizeof out) ==
            MORBEX_ERROR_INVALID_PREFIX,
        "encode_with_prefix, prefix", context);
  Check(morbex_encode(MORBEX_TYPE_P2SH, bytes, lie, MORBEX_NETWORK_MAIN, form, out, sizeof out) ==
            MORBEX_ERROR_INVALID_ADDRESS_SIZE,
        "encode", context);
  Check(morbex_encode_with_prefix("etoken", 6, choice % 32, bytes, lie, out, sizeof out) ==
            MORBEX_ERROR_INVALID_ADDRESS_SIZE,
        "encode_with_prefix, payload", context);
  Check(morbex_from_locking_bytecode(bytes, lie, MORBEX_NETWORK_MAIN, form, out, sizeof out) ==
            MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE,
        "from_locking_bytecode", context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t bufferSize = data[0] % (MORBEX_TEXT_SIZE + 8);
  const std::uint8_t choice = data[1];
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

  checkTextFunctions(text, bufferSize, choice);
  checkByteFunctions(rest, bufferSize, choice);
  checkLyingLengths(rest, choice);

  // The input's text beyond the bound: the first byte 255 asks for it.
  if (data[0] == 255) {
    std::string longText(MORBEX_MAX_TEXT_LENGTH + 1, 'q');
    std::ranges::copy(text.substr(0, longText.size()), longText.begin());
    checkTextFunctions(longText, bufferSize, choice);
    Check(morbex_get_all_formats(longText.data(), longText.size(),
                                 Exact<morbex_formats>(Exact<morbex_formats>::record).get()) ==
              MORBEX_ERROR_TEXT_TOO_LONG,
          "a text beyond the bound is too long");
  }

  // The constant texts.
  const int code = static_cast<int>(static_cast<std::int8_t>(choice));
  const char* message = morbex_error_text(code);
  const std::string_view want =
      code == 0 ? "success" : morbex::ErrorText(static_cast<morbex::ErrorCode>(code));
  Check(message != nullptr && message == (code < 0 || code > static_cast<int>(morbex::LastErrorCode)
                                              ? std::string_view("unknown error")
                                              : want),
        "morbex_error_text is ErrorText");
  Check(std::string_view(morbex_version()) == MORBEX_VERSION_TEXT,
        "morbex_version is the headers'");
  return 0;
}
