// The C interface: each function wraps one C++ call, copies its result into
// the caller's buffers and turns its Error into the error code, keeping the
// whole message for morbex_last_error_message. Nothing thrown inside (only
// std::bad_alloc can be) crosses into C.

// The functions check their pointers themselves; the header's nonnull
// attributes, which would let the compiler drop those checks, are off
// unless a caller asks for them.
#include "morbex/morbex.h"

#if defined(MORBEX_ENABLE_ARG_NONNULL)
#error "the library checks its pointers for NULL: build it without MORBEX_ENABLE_ARG_NONNULL"
#endif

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
#include "morbex/address/diagnose.hpp"
#include "morbex/address/internal.hpp"
#include "morbex/address/script.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/convert.hpp"
#include "morbex/cmd/common/internal.hpp"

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
static_assert(MORBEX_ERROR_TEXT_TOO_LONG == int(ErrorCode::TextTooLong));
static_assert(MORBEX_ERROR_INVALID_PREFIX == int(ErrorCode::InvalidPrefix));
static_assert(MORBEX_ERROR_MISSING_CHARACTER == int(ErrorCode::MissingCharacter));
static_assert(MORBEX_ERROR_EXTRA_CHARACTER == int(ErrorCode::ExtraCharacter));
static_assert(MORBEX_ERROR_INVALID_LENGTH == int(ErrorCode::InvalidLength));
static_assert(MORBEX_ERROR_OTHER_CHAIN_BECH32 == int(ErrorCode::OtherChainBech32));
static_assert(MORBEX_ERROR_MISSING_PREFIX == int(ErrorCode::MissingPrefix));
static_assert(MORBEX_ERROR_EMPTY_ADDRESS == int(ErrorCode::EmptyAddress));
static_assert(MORBEX_MAX_TEXT_LENGTH == MaxTextLength);
static_assert(MORBEX_MAX_ADDRESS_TEXT_LENGTH == address::MaxAddressTextLength);
static_assert(MORBEX_PAYLOAD_HEX_SIZE == 2 * MORBEX_PAYLOAD_SIZE + 1);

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

static_assert(MORBEX_DIAGNOSED_UNKNOWN == int(address::DiagnosedForm::Unknown));
static_assert(MORBEX_DIAGNOSED_CASHADDR == int(address::DiagnosedForm::CashAddr));
static_assert(MORBEX_DIAGNOSED_CASHADDR_WITHOUT_PREFIX ==
              int(address::DiagnosedForm::CashAddrWithoutPrefix));
static_assert(MORBEX_DIAGNOSED_BASE58CHECK == int(address::DiagnosedForm::Base58Check));
static_assert(MORBEX_DIAGNOSED_BECH32 == int(address::DiagnosedForm::Bech32));
static_assert(MORBEX_MAX_POSITIONS == address::MaxPositions);
static_assert(MORBEX_DETAIL_SIZE == address::MaxDetailSize + 1);

// The networks by their C numbers, named as the C++ records name them.
constexpr std::array<std::string_view, 3> networks = {address::MainNet, address::TestNet,
                                                      address::RegTest};
static_assert(networks[MORBEX_NETWORK_MAIN] == address::MainNet);
static_assert(networks[MORBEX_NETWORK_TEST] == address::TestNet);
static_assert(networks[MORBEX_NETWORK_REGTEST] == address::RegTest);

// The longest texts: every form of an address the decoders make (the hash
// of a 64-byte payload is the longest), the longest message.
static_assert(std::ranges::all_of(common::ReportMembers, [](const common::ReportMember& member) {
  return MORBEX_TEXT_SIZE > common::internal::maxFormSize(member.TextForm);
}));
// A CashAddr text with the longest prefix a caller may give.
static_assert(MORBEX_TEXT_SIZE >
              (MORBEX_PREFIX_SIZE - 1) + 1 + cashaddress::internal::maxDataGroups);
static_assert(MORBEX_TEXT_SIZE > ErrorText(ErrorCode::MixedCase).size());

// The C report's fields, in the order of ReportMembers.
using CText = char[MORBEX_TEXT_SIZE];  // NOLINT(*-avoid-c-arrays)
constexpr auto cReportFields = std::to_array<CText morbex_formats::*>(
    {&morbex_formats::ecashaddr, &morbex_formats::bitcoincashaddr, &morbex_formats::legacy,
     &morbex_formats::copay, &morbex_formats::hash});
static_assert(cReportFields.size() == common::ReportMembers.size(),
              "every report member needs its field in morbex_formats");
// A known prefix as written, "bİtcoİncash" the longest.
static_assert(MORBEX_NAME_SIZE > address::internal::maxWrittenPrefixSize);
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

// The text of a (pointer, length) pair; NULL is only the empty text. A
// length above MaxTextLength is taken as MaxTextLength + 1: the caller's
// buffer may be far shorter than the length it claims, and the C++ calls
// refuse any text that long by its length alone, before reading a byte.
bool readText(const char* text, std::size_t length, std::string_view& out) noexcept {
  if (text == nullptr && length != 0) return false;
  out = text == nullptr ? std::string_view()
                        : std::string_view(text, std::min(length, MaxTextLength + 1));
  return true;
}

// The bytes of a (pointer, size) pair, as readText reads texts. A size
// above `most` views no byte at all (`tooLong` says so): nothing of such a
// buffer is read, as its size may be a lie.
bool readBytes(const unsigned char* bytes, std::size_t size, std::size_t most,
               std::span<const std::uint8_t>& out, bool& tooLong) noexcept {
  if (bytes == nullptr && size != 0) return false;
  tooLong = size > most;
  out = bytes == nullptr || tooLong ? std::span<const std::uint8_t>() : std::span(bytes, size);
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

// A C++ text result into a C buffer.
int writeResult(const Result<std::string>& result, char* out, std::size_t size) noexcept {
  if (!result) {
    clearText(out, size);
    return failed(result.error());
  }
  return writeText(*result, out, size);
}

// The C code of each currency; none is MORBEX_CURRENCY_NONE, and no two
// share one (checked over the table below).
constexpr int currencyCode(address::Currency currency) noexcept {
  switch (currency) {
    case address::Currency::BitcoinCash: return MORBEX_CURRENCY_BITCOINCASH;
    case address::Currency::ECash: return MORBEX_CURRENCY_ECASH;
  }
  return MORBEX_CURRENCY_NONE;  // not reached: every currency is named above
}
static_assert([] {
  const auto& all = cashaddress::Currencies;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (currencyCode(all[i].Currency) == MORBEX_CURRENCY_NONE) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (currencyCode(all[i].Currency) == currencyCode(all[j].Currency)) return false;
    }
  }
  return true;
}());

int currencyCode(std::optional<address::Currency> currency) noexcept {
  return currency ? currencyCode(*currency) : MORBEX_CURRENCY_NONE;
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
  return Then(address::Describe(text), [](address::Description&& description) {
    return address::ToAddress(std::move(description));
  });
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
  return guarded([&] { return writeResult(Then(addressOf(input), call), out, out_size); });
}

// morbex_get_all_formats once the arguments are known to be usable.
int allFormats(std::string_view input, morbex_formats& out) noexcept {
  std::memset(&out, 0, sizeof out);
  const int status = guarded([&] {
    auto report = Then(address::NewFromString(input), common::GetAllFormats);
    if (!report) {
      writeText(report.error().Message, out.message);
      return failed(report.error());
    }
    // Every text of a report fits (see the static_asserts above).
    for (std::size_t i = 0; i < cReportFields.size(); ++i) {
      writeText(*report.*common::ReportMembers[i].Field, out.*cReportFields[i]);
    }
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

// The diagnosis of `input` into `out`, every member written.
int diagnosis(std::string_view input, morbex_diagnosis& out) {
  const address::Diagnosis d = address::Diagnose(input);
  out.form = static_cast<int>(d.Form);
  out.reason = d.Reason ? code(*d.Reason) : ok;
  // Diagnose keeps both bounds (at most MaxPositions, MaxDetailSize bytes).
  out.position_count = std::min(d.Positions.size(), std::size(out.positions));
  std::ranges::copy(std::span(d.Positions).first(out.position_count), std::begin(out.positions));
  writeText(d.Detail, out.detail);
  return ok;
}

// morbex_get_all_formats_joined: the six fields of one text's record, each
// with its NUL byte, into `out` from `used` on. A text whose fields do not
// all fit writes nothing and gives no code.
class JoinedWriter {
 public:
  JoinedWriter(char* out, std::size_t size) noexcept : out_(out), size_(size) {}

  std::size_t used() const noexcept { return used_; }

  std::optional<int> write(const char* text, std::size_t length) noexcept {
    std::string_view input;
    if (!readText(text, length, input)) return fail(ErrorCode::InvalidArgument);
    std::optional<int> status;
    const int thrown = guarded([&] {
      const auto report = Then(address::NewFromString(input), common::GetAllFormats);
      if (!report) {
        if (fits(report.error().Message.size())) {
          put(report.error().Message);
          status = failed(report.error());
        }
        return ok;
      }
      std::size_t size = 0;
      for (const auto& member : common::ReportMembers) size += (*report.*member.Field).size();
      if (fits(size)) {
        for (const auto& member : common::ReportMembers) append(*report.*member.Field);
        append({});
        status = ok;
      }
      return ok;
    });
    // Nothing is written before the report is whole, so the message of
    // running out of memory goes alone.
    if (thrown != ok) return fail(ErrorCode::OutOfMemory);
    return status;
  }

 private:
  // Room for texts of `size` bytes in all and the six NUL bytes.
  bool fits(std::size_t size) const noexcept {
    return size <= size_ - used_ && cReportFields.size() + 1 <= size_ - used_ - size;
  }
  void append(std::string_view text) noexcept {
    // The empty view's data() is NULL, which memcpy must not get.
    std::ranges::copy(text, out_ + used_);
    used_ += text.size();
    out_[used_++] = '\0';
  }
  // A failure's fields: five empty texts and the message.
  void put(std::string_view message) noexcept {
    for (std::size_t i = 0; i < cReportFields.size(); ++i) append({});
    append(message);
  }
  std::optional<int> fail(ErrorCode c) noexcept {
    if (!fits(ErrorText(c).size())) return std::nullopt;
    put(ErrorText(c));
    return failed(c);
  }

  char* out_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// Every text's fields fit MORBEX_JOINED_SIZE: five forms of at most
// MORBEX_TEXT_SIZE - 1 bytes, or a message of as many, and six NUL bytes.
static_assert(MORBEX_JOINED_SIZE == cReportFields.size() * MORBEX_TEXT_SIZE + 1);

}  // namespace

}  // namespace morbex

using namespace morbex;

extern "C" {

const char* morbex_version(void) { return MORBEX_VERSION_TEXT; }

const char* morbex_error_text(int c) {
  if (c == ok) return "success";
  // Every text here is a string literal, so its bytes end with a NUL.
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

int morbex_get_all_formats_joined(const char* const* texts, const std::size_t* lengths,
                                  std::size_t count, char* out, std::size_t out_size,
                                  std::size_t* out_used, int* codes) {
  if (out_used != nullptr) *out_used = 0;
  if (count == 0) return ok;
  if (texts == nullptr || lengths == nullptr || out == nullptr || out_used == nullptr ||
      codes == nullptr) {
    return failed(ErrorCode::InvalidArgument);
  }
  JoinedWriter writer(out, out_size);
  std::size_t i = 0;
  for (; i < count; ++i) {
    const auto status = writer.write(texts[i], lengths[i]);
    if (!status) break;
    codes[i] = *status;
  }
  *out_used = writer.used();
  if (i == count) return ok;
  std::fill(codes + i, codes + count, code(ErrorCode::BufferTooSmall));
  return failed(ErrorCode::BufferTooSmall);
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
  // IsValid allocates nothing, so it throws nothing; the handler only
  // keeps the promise that no exception leaves the library.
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
    const auto bytecode = Then(addressOf(input), address::LockingBytecode);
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
  bool tooLong = false;
  if (!readBytes(bytecode, length, MORBEX_BYTECODE_SIZE, bytes, tooLong) ||
      !knownNetwork(network) || !knownForm(form)) {
    return failed(ErrorCode::InvalidArgument);
  }
  // No standard bytecode is longer.
  if (tooLong) return failed(ErrorCode::UnsupportedLockingBytecode);
  return guarded([&] {
    const auto text = Then(address::FromLockingBytecode(bytes, networks.at(network)),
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
  bool tooLong = false;
  if (!readBytes(payload, payload_size, MORBEX_PAYLOAD_SIZE, bytes, tooLong) ||
      !knownNetwork(network) || !knownForm(form)) {
    return failed(ErrorCode::InvalidArgument);
  }
  // The target form decides token awareness, as in morbex_convert.
  if (type != MORBEX_TYPE_P2KH && type != MORBEX_TYPE_P2SH) {
    return failed(ErrorCode::InvalidAddressType);
  }
  // No form holds a longer payload: every address has a CashAddr form.
  if (tooLong) return failed(ErrorCode::InvalidAddressSize);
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
  bool tooLong = false;
  if (!readText(prefix, prefix_length, name) ||
      !readBytes(payload, payload_size, MORBEX_PAYLOAD_SIZE, bytes, tooLong)) {
    return failed(ErrorCode::InvalidArgument);
  }
  // validPrefix tests the length before it reads a character.
  if (!validPrefix(name)) return failed(ErrorCode::InvalidPrefix);
  // The version byte holds the type number in its five high bits.
  if (type < 0 || type > 31) return failed(ErrorCode::InvalidAddressType);
  if (tooLong) return failed(ErrorCode::InvalidAddressSize);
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
      return failed(ErrorCode::InvalidPrefix);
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

int morbex_diagnose(const char* text, std::size_t length, morbex_diagnosis* out) {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  std::memset(out, 0, sizeof *out);
  std::string_view input;
  const int status = !readText(text, length, input)
                         ? failed(ErrorCode::InvalidArgument)
                         : guarded([&] { return diagnosis(input, *out); });
  if (status != ok) {
    // A reason that is never MORBEX_OK, for a caller that reads no more.
    std::memset(out, 0, sizeof *out);
    out->reason = status;
  }
  return status;
}

}  // extern "C"
