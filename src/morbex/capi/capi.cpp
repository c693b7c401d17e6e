// The C interface: each function wraps one C++ call, copies its result into
// the caller's buffers and turns its Error into the error code, keeping the
// whole message for morbex_last_error_message. Nothing thrown inside (only
// std::bad_alloc can be) crosses into C.

// The functions check their pointers themselves: the header's nonnull
// attributes would let the compiler drop those checks.
#define MORBEX_NO_ARG_NONNULL
#include "morbex/morbex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "morbex/address/describe.hpp"
#include "morbex/address/script.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/convert.hpp"

namespace morbex {

namespace {

// The C numbers are the C++ ones.
static_assert(MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS == int(ErrorCode::UnableToDecodeAddress));
static_assert(MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE == int(ErrorCode::UnknownAddressType));
static_assert(MORBEX_ERROR_INVALID_ADDRESS_NETWORK == int(ErrorCode::InvalidAddressNetwork));
static_assert(MORBEX_ERROR_INVALID_ADDRESS_TYPE == int(ErrorCode::InvalidAddressType));
static_assert(MORBEX_ERROR_INVALID_ADDRESS_SIZE == int(ErrorCode::InvalidAddressSize));
static_assert(MORBEX_ERROR_NO_VIABLE_PREFIX == int(ErrorCode::NoViablePrefix));
static_assert(MORBEX_ERROR_MIXED_CASE == int(ErrorCode::MixedCase));
static_assert(MORBEX_ERROR_INVALID_BASE32 == int(ErrorCode::InvalidBase32));
static_assert(MORBEX_ERROR_INVALID_BYTE == int(ErrorCode::InvalidByte));
static_assert(MORBEX_ERROR_CHECKSUM_FAILED == int(ErrorCode::ChecksumFailed));
static_assert(MORBEX_ERROR_INSUFFICIENT_PACKED_DATA == int(ErrorCode::InsufficientPackedData));
static_assert(MORBEX_ERROR_NON_ZERO_PADDING == int(ErrorCode::NonZeroPadding));
static_assert(MORBEX_ERROR_INVALID_SIZE_INFORMATION == int(ErrorCode::InvalidSizeInformation));
static_assert(MORBEX_ERROR_INSUFFICIENT_DECODED_DATA == int(ErrorCode::InsufficientDecodedData));
static_assert(MORBEX_ERROR_EMPTY_BASE58_INPUT == int(ErrorCode::EmptyBase58Input));
static_assert(MORBEX_ERROR_INVALID_BASE58_CHARACTER == int(ErrorCode::InvalidBase58Character));
static_assert(MORBEX_ERROR_NO_LOCKING_BYTECODE == int(ErrorCode::NoLockingBytecode));
static_assert(MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE ==
              int(ErrorCode::UnsupportedLockingBytecode));
static_assert(MORBEX_ERROR_BUFFER_TOO_SMALL == int(ErrorCode::BufferTooSmall));
static_assert(MORBEX_ERROR_OUT_OF_MEMORY == int(ErrorCode::OutOfMemory));
static_assert(MORBEX_ERROR_INVALID_ARGUMENT == int(ErrorCode::InvalidArgument));
static_assert(MORBEX_ERROR_INVALID_ARGUMENT == int(LastErrorCode));
// The C interface's own code: only its any-prefix calls check a prefix.
// No C++ code has its number.
static_assert(ErrorText(static_cast<ErrorCode>(MORBEX_ERROR_INVALID_PREFIX)) == "unknown error");
constexpr std::string_view invalidPrefixText = "invalid prefix";

static_assert(MORBEX_FORM_ECASH == int(common::Form::ECash));
static_assert(MORBEX_FORM_BITCOINCASH == int(common::Form::BitcoinCash));
static_assert(MORBEX_FORM_LEGACY == int(common::Form::Legacy));
static_assert(MORBEX_FORM_COPAY == int(common::Form::Copay));
static_assert(MORBEX_FORM_HASH == int(common::Form::Hash));
static_assert(MORBEX_FORM_ECASH_TOKENS == int(common::Form::ECashTokens));
static_assert(MORBEX_FORM_BITCOINCASH_TOKENS == int(common::Form::BitcoinCashTokens));
static_assert(MORBEX_FORM_BITCOINCASH_TOKENS == int(common::LastForm));

static_assert(MORBEX_TEXT_CASHADDR == int(address::TextForm::CashAddr));
static_assert(MORBEX_TEXT_LEGACY == int(address::TextForm::Legacy));
static_assert(MORBEX_TEXT_COPAY == int(address::TextForm::Copay));
static_assert(MORBEX_TYPE_P2KH == address::P2KH);
static_assert(MORBEX_TYPE_P2SH == address::P2SH);
static_assert(MORBEX_TYPE_TOKEN_P2KH == address::TokenP2KH);
static_assert(MORBEX_TYPE_TOKEN_P2SH == address::TokenP2SH);

// The networks by their C numbers, named as the C++ records name them.
constexpr std::array<std::string_view, 3> networks = {address::MainNet, address::TestNet,
                                                      address::RegTest};
static_assert(networks[MORBEX_NETWORK_MAIN] == address::MainNet);
static_assert(networks[MORBEX_NETWORK_TEST] == address::TestNet);
static_assert(networks[MORBEX_NETWORK_REGTEST] == address::RegTest);

// The longest texts: the hash of a 64-byte payload ("0x", 128 digits), the
// CashAddr text of one ("ecregtest:", 112 symbols) or with the longest
// prefix a caller may give, its Base58Check text (69 bytes need at most 95
// digits, 58^95 > 256^69), the longest message.
static_assert(MORBEX_TEXT_SIZE > 2 + 2 * 64);
static_assert(MORBEX_TEXT_SIZE > 10 + 112);
static_assert(MORBEX_TEXT_SIZE > (MORBEX_PREFIX_SIZE - 1) + 1 + 112);
static_assert(MORBEX_TEXT_SIZE > 95);
static_assert(MORBEX_TEXT_SIZE > ErrorText(ErrorCode::MixedCase).size());
static_assert(MORBEX_NAME_SIZE > std::string_view("ecregtest").size());
static_assert(MORBEX_BYTECODE_SIZE == 2 + 32 + 1);

constexpr int ok = MORBEX_OK;

constexpr int code(ErrorCode c) noexcept { return static_cast<int>(c); }

// The message of this thread's latest failure. Every message fits (see the
// static_asserts above).
std::array<char, MORBEX_TEXT_SIZE>& lastMessage() noexcept {
  thread_local std::array<char, MORBEX_TEXT_SIZE> message{};
  return message;
}

// Keeps `message` as this thread's latest and gives `c` back.
int failed(int c, std::string_view message) noexcept {
  auto& last = lastMessage();
  const std::size_t size = std::min(message.size(), last.size() - 1);
  std::memcpy(last.data(), message.data(), size);
  last.at(size) = '\0';
  return c;
}
int failed(ErrorCode c) noexcept { return failed(code(c), ErrorText(c)); }
int failed(const Error& e) noexcept { return failed(code(e.Code), e.Message); }

// The text of a (pointer, length) pair; NULL is only the empty text.
bool readText(const char* text, std::size_t length, std::string_view& out) noexcept {
  if (text == nullptr && length != 0) return false;
  out = text == nullptr ? std::string_view() : std::string_view(text, length);
  return true;
}

// The bytes of a (pointer, size) pair, as readText reads texts.
bool readBytes(const unsigned char* bytes, std::size_t size,
               std::span<const std::uint8_t>& out) noexcept {
  if (bytes == nullptr && size != 0) return false;
  out = bytes == nullptr ? std::span<const std::uint8_t>() : std::span(bytes, size);
  return true;
}

// Writes `text` and a NUL byte into `out`, or the empty text when it does
// not fit.
int writeText(std::string_view text, char* out, std::size_t size) noexcept {
  if (text.size() >= size) {
    if (size > 0) out[0] = '\0';
    return failed(ErrorCode::BufferTooSmall);
  }
  std::memcpy(out, text.data(), text.size());
  out[text.size()] = '\0';
  return ok;
}

// The same for a buffer of a C record.
template <std::size_t N>
int writeText(std::string_view text, char (&out)[N]) noexcept {  // NOLINT(*-avoid-c-arrays)
  return writeText(text, &out[0], N);
}

void clearText(char* out, std::size_t size) noexcept {
  if (out != nullptr && size > 0) out[0] = '\0';
}

// Runs `body` and turns whatever it throws into an error code. The
// library throws only std::bad_alloc (and std::length_error for sizes no
// memory holds), so every exception means a resource ran out.
template <typename Body>
int guarded(const Body& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failed(ErrorCode::OutOfMemory);
  }
}

// `next` of the value of `result`, or its Error (g++ 12's std::expected
// has no and_then).
template <typename T, typename Next>
auto then(Result<T> result, const Next& next) -> decltype(next(*result)) {
  if (!result) return std::unexpected(std::move(result.error()));
  return next(*result);
}

// A C++ text result into a C buffer.
int writeResult(const Result<std::string>& result, char* out, std::size_t size) noexcept {
  if (!result) {
    clearText(out, size);
    return failed(result.error());
  }
  return writeText(*result, out, size);
}

int currencyCode(std::optional<address::Currency> currency) noexcept {
  if (!currency) return MORBEX_CURRENCY_NONE;
  return *currency == address::Currency::ECash ? MORBEX_CURRENCY_ECASH
                                               : MORBEX_CURRENCY_BITCOINCASH;
}

// The C number of a network that a description holds: one of the three.
int networkCode(std::string_view network) noexcept {
  const auto* const at = std::ranges::find(networks, network);
  return at == networks.end() ? MORBEX_NETWORK_MAIN : int(at - networks.begin());
}

bool knownForm(int form) noexcept { return form >= 0 && form <= int(common::LastForm); }
bool knownNetwork(int network) noexcept { return network >= 0 && network < int(networks.size()); }

// A prefix that a CashAddr text may carry: 1 to 20 lower-case letters and
// digits. The checksum reads only the low five bits of each character, so
// other characters would give texts that other programs read differently.
bool validPrefix(std::string_view prefix) noexcept {
  return !prefix.empty() && prefix.size() < MORBEX_PREFIX_SIZE &&
         std::ranges::all_of(
             prefix, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// The address behind a text for the script functions: its description
// without the token awareness, which the bytecode does not show.
Result<address::Address> addressOf(std::string_view text) {
  auto description = address::Describe(text);
  if (!description) return std::unexpected(std::move(description.error()));
  return address::ToAddress(std::move(*description));
}

// The script functions that give a text: `call` on the address behind
// `text`, its result written into `out`, which is cleared first so that it
// holds the empty text whatever fails.
template <typename Call>
int addressText(const char* text, std::size_t length, char* out, std::size_t out_size,
                const Call& call) noexcept {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  clearText(out, out_size);
  std::string_view input;
  if (!readText(text, length, input)) return failed(ErrorCode::InvalidArgument);
  return guarded([&] { return writeResult(then(addressOf(input), call), out, out_size); });
}

// morbex_get_all_formats once the arguments are known to be usable.
int allFormats(std::string_view input, morbex_formats& out) noexcept {
  std::memset(&out, 0, sizeof out);
  const int status = guarded([&] {
    auto report = then(address::NewFromString(input), common::GetAllFormats);
    if (!report) {
      writeText(report.error().Message, out.message);
      return failed(report.error());
    }
    // Every text of a report fits (see the static_asserts above).
    writeText(report->ECashAddr, out.ecashaddr);
    writeText(report->BitcoinCashAddr, out.bitcoincashaddr);
    writeText(report->Legacy, out.legacy);
    writeText(report->Copay, out.copay);
    writeText(report->Hash, out.hash);
    return ok;
  });
  if (status == code(ErrorCode::OutOfMemory)) {
    std::memset(&out, 0, sizeof out);
    writeText(ErrorText(ErrorCode::OutOfMemory), out.message);
  }
  return status;
}

int allFormats(const char* text, std::size_t length, morbex_formats& out) noexcept {
  std::string_view input;
  if (!readText(text, length, input)) {
    std::memset(&out, 0, sizeof out);
    writeText(ErrorText(ErrorCode::InvalidArgument), out.message);
    return failed(ErrorCode::InvalidArgument);
  }
  return allFormats(input, out);
}

}  // namespace

}  // namespace morbex

using namespace morbex;

extern "C" {

const char* morbex_version(void) { return MORBEX_VERSION_TEXT; }

const char* morbex_error_text(int c) {
  if (c == ok) return "success";
  // Every text here is a string literal, so its bytes end with a NUL.
  if (c == MORBEX_ERROR_INVALID_PREFIX) return invalidPrefixText.data();
  if (c < 1 || c > code(LastErrorCode)) return "unknown error";
  return ErrorText(static_cast<ErrorCode>(c)).data();
}

const char* morbex_last_error_message(void) { return lastMessage().data(); }

int morbex_get_all_formats(const char* text, std::size_t length, morbex_formats* out) {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  return allFormats(text, length, *out);
}

int morbex_get_all_formats_many(const char* const* texts, const std::size_t* lengths,
                                std::size_t count, morbex_formats* out, int* codes) {
  if (count == 0) return ok;
  if (texts == nullptr || lengths == nullptr || out == nullptr || codes == nullptr) {
    return failed(ErrorCode::InvalidArgument);
  }
  for (std::size_t i = 0; i < count; ++i) codes[i] = allFormats(texts[i], lengths[i], out[i]);
  return ok;
}

int morbex_describe(const char* text, std::size_t length, morbex_description* out) {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  std::string_view input;
  const int status =
      !readText(text, length, input) ? failed(ErrorCode::InvalidArgument) : guarded([&] {
        const auto d = address::Describe(input);
        if (!d) return failed(d.error());
        if (d->Payload.size() > sizeof out->payload) return failed(ErrorCode::BufferTooSmall);
        // Every member is written, the unused bytes of the buffers as zeros.
        out->form = static_cast<int>(d->Form);
        out->currency = currencyCode(d->Currency);
        out->has_prefix = d->Prefix ? 1 : 0;
        std::memset(&out->prefix[0], 0, sizeof out->prefix);
        // Only the six known prefixes get this far.
        if (d->Prefix) writeText(*d->Prefix, out->prefix);
        out->upper_case = d->UpperCase ? 1 : 0;
        out->network = networkCode(d->Network);
        out->type = d->Type;
        out->payload_size = d->Payload.size();
        const auto end = std::ranges::copy(d->Payload, std::begin(out->payload)).out;
        std::fill(end, std::end(out->payload), 0);
        return ok;
      });
  if (status != ok) std::memset(out, 0, sizeof *out);
  return status;
}

int morbex_is_valid(const char* text, std::size_t length) {
  std::string_view input;
  if (!readText(text, length, input)) return 0;
  try {
    return address::IsValid(input) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int morbex_convert(const char* text, std::size_t length, int form, char* out,
                   std::size_t out_size) {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  clearText(out, out_size);
  std::string_view input;
  if (!readText(text, length, input) || !knownForm(form)) {
    return failed(ErrorCode::InvalidArgument);
  }
  return guarded([&] {
    return writeResult(common::Convert(input, static_cast<common::Form>(form)), out, out_size);
  });
}

int morbex_payload_hex(const char* text, std::size_t length, char* out, std::size_t out_size) {
  return addressText(
      text, length, out, out_size,
      [](const address::Address& a) -> Result<std::string> { return address::PayloadHex(a); });
}

int morbex_locking_bytecode(const char* text, std::size_t length, unsigned char* out,
                            std::size_t out_size, std::size_t* out_length) {
  if (out_length != nullptr) *out_length = 0;
  std::string_view input;
  if (out == nullptr || out_length == nullptr || !readText(text, length, input)) {
    return failed(ErrorCode::InvalidArgument);
  }
  return guarded([&] {
    const auto bytecode = then(addressOf(input), address::LockingBytecode);
    if (!bytecode) return failed(bytecode.error());
    if (bytecode->size() > out_size) return failed(ErrorCode::BufferTooSmall);
    std::ranges::copy(*bytecode, out);
    *out_length = bytecode->size();
    return ok;
  });
}

int morbex_from_locking_bytecode(const unsigned char* bytecode, std::size_t length, int network,
                                 int form, char* out, std::size_t out_size) {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  clearText(out, out_size);
  std::span<const std::uint8_t> bytes;
  if (!readBytes(bytecode, length, bytes) || !knownNetwork(network) || !knownForm(form)) {
    return failed(ErrorCode::InvalidArgument);
  }
  return guarded([&] {
    const auto text = then(address::FromLockingBytecode(bytes, networks.at(network)),
                           [&](const address::Address& a) {
                             return common::ConvertAddress(a, static_cast<common::Form>(form));
                           });
    return writeResult(text, out, out_size);
  });
}

int morbex_electrum_script_hash(const char* text, std::size_t length, char* out,
                                std::size_t out_size) {
  return addressText(text, length, out, out_size, address::ElectrumScriptHash);
}

int morbex_encode(int type, const unsigned char* payload, std::size_t payload_size, int network,
                  int form, char* out, std::size_t out_size) {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  clearText(out, out_size);
  std::span<const std::uint8_t> bytes;
  if (!readBytes(payload, payload_size, bytes) || !knownNetwork(network) || !knownForm(form)) {
    return failed(ErrorCode::InvalidArgument);
  }
  // The target form decides token awareness, as in morbex_convert.
  if (type != MORBEX_TYPE_P2KH && type != MORBEX_TYPE_P2SH) {
    return failed(ErrorCode::InvalidAddressType);
  }
  return guarded([&] {
    const address::Address a{std::string(networks.at(network)),
                             static_cast<address::AddressType>(type),
                             {bytes.begin(), bytes.end()}};
    return writeResult(common::ConvertAddress(a, static_cast<common::Form>(form)), out, out_size);
  });
}

int morbex_encode_with_prefix(const char* prefix, std::size_t prefix_length, int type,
                              const unsigned char* payload, std::size_t payload_size, char* out,
                              std::size_t out_size) {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  clearText(out, out_size);
  std::string_view name;
  std::span<const std::uint8_t> bytes;
  if (!readText(prefix, prefix_length, name) || !readBytes(payload, payload_size, bytes)) {
    return failed(ErrorCode::InvalidArgument);
  }
  if (!validPrefix(name)) return failed(MORBEX_ERROR_INVALID_PREFIX, invalidPrefixText);
  // The version byte holds the type number in its five high bits.
  if (type < 0 || type > 31) return failed(ErrorCode::InvalidAddressType);
  return guarded([&] {
    const cashaddress::Address a{
        std::string(name), static_cast<std::uint8_t>(type), {bytes.begin(), bytes.end()}};
    return writeResult(cashaddress::Encode(a), out, out_size);
  });
}

int morbex_decode_any_prefix(const char* text, std::size_t length, morbex_cashaddr* out) {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  std::memset(out, 0, sizeof *out);
  std::string_view input;
  if (!readText(text, length, input)) return failed(ErrorCode::InvalidArgument);
  const int status = guarded([&] {
    // No default prefix: a text without one fails with "no viable prefix".
    const auto decoded = cashaddress::Decode(input, {});
    if (!decoded) return failed(decoded.error());
    if (!validPrefix(decoded->Prefix)) {
      return failed(MORBEX_ERROR_INVALID_PREFIX, invalidPrefixText);
    }
    // Every CashAddr payload fits: at most 64 bytes.
    if (decoded->Payload.size() > sizeof out->payload) return failed(ErrorCode::BufferTooSmall);
    writeText(decoded->Prefix, out->prefix);
    out->type = decoded->Version;
    out->payload_size = decoded->Payload.size();
    std::ranges::copy(decoded->Payload, std::begin(out->payload));
    return ok;
  });
  if (status != ok) std::memset(out, 0, sizeof *out);
  return status;
}

}  // extern "C"
