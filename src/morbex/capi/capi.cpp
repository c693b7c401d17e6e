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
#include <cstddef>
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
#include "morbex/capi/internal.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cashaddress/internal.hpp"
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
static_assert(MORBEX_ERROR_VALID_UNDER_OTHER_PREFIX == int(ErrorCode::ValidUnderOtherPrefix));
static_assert(MORBEX_ERROR_PREFIX_OF_NO_NETWORK == int(ErrorCode::PrefixOfNoNetwork));
static_assert(MORBEX_ERROR_WHITE_SPACE == int(ErrorCode::WhiteSpace));
static_assert(MORBEX_ERROR_INVISIBLE_CHARACTER == int(ErrorCode::InvisibleCharacter));
static_assert(MORBEX_ERROR_INVISIBLE_CHARACTER == int(LastErrorCode));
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

// The header's lists are X-macros, expanded here into constexpr arrays.
// NOLINTBEGIN(cppcoreguidelines-macro-usage)
// The C report's fields, in the order of ReportMembers: the header's list.
using CText = char[MORBEX_TEXT_SIZE];  // NOLINT(*-avoid-c-arrays)
#define MORBEX_FIELD(key, Name) &morbex_formats::key,
constexpr auto cReportFields =
    std::to_array<CText morbex_formats::*>({MORBEX_REPORT_MEMBERS(MORBEX_FIELD)});
#undef MORBEX_FIELD
#define MORBEX_KEY(key, Name) std::string_view(#key),
constexpr auto cReportKeys = std::to_array<std::string_view>({MORBEX_REPORT_MEMBERS(MORBEX_KEY)});
#undef MORBEX_KEY
static_assert(cReportFields.size() == common::ReportMembers.size(),
              "every report member needs its field in morbex_formats and its row in "
              "MORBEX_REPORT_MEMBERS");
static_assert(std::ranges::equal(cReportKeys, common::ReportMembers, {}, {},
                                 &common::ReportMember::Key),
              "MORBEX_REPORT_MEMBERS names the members of ReportMembers, in its order");
// The fields lie one after the other, in the report's order, so that a
// record's size says which members it holds.
#define MORBEX_OFFSET(key, Name) offsetof(morbex_formats, key),
constexpr auto cReportOffsets = std::to_array<std::size_t>({MORBEX_REPORT_MEMBERS(MORBEX_OFFSET)});
#undef MORBEX_OFFSET
static_assert([] {
  for (std::size_t i = 0; i < cReportOffsets.size(); ++i) {
    if (cReportOffsets[i] != cReportOffsets[0] + i * MORBEX_TEXT_SIZE) return false;
  }
  return true;
}());

// The first layout of each record, which every caller's size must hold:
// its members in the first release of this ABI version. Members added
// later lie beyond, and a record holds those its size reaches.
constexpr std::size_t formatsHead = offsetof(morbex_formats, message) + MORBEX_TEXT_SIZE;
constexpr std::size_t descriptionHead =
    offsetof(morbex_description, payload) + sizeof(morbex_description::payload);
constexpr std::size_t cashaddrHead =
    offsetof(morbex_cashaddr, payload) + sizeof(morbex_cashaddr::payload);
constexpr std::size_t diagnosisHead =
    offsetof(morbex_diagnosis, detail) + sizeof(morbex_diagnosis::detail);
// The report's members follow the head of morbex_formats.
static_assert(cReportOffsets[0] == formatsHead);
static_assert(sizeof(morbex_formats) == formatsHead + cReportFields.size() * MORBEX_TEXT_SIZE);

// The C names of the currencies, in the order of their codes: the
// header's list, which is the order of cashaddress::Currencies (code 1 is
// row 0). Each is its main-network prefix in upper case.
#define MORBEX_NAME(NAME, Name) std::string_view(#NAME),
constexpr auto cCurrencyNames = std::to_array<std::string_view>({MORBEX_CURRENCIES(MORBEX_NAME)});
#undef MORBEX_NAME
#define MORBEX_CODE(NAME, Name) MORBEX_CURRENCY_##NAME,
constexpr auto cCurrencyCodes = std::to_array<int>({MORBEX_CURRENCIES(MORBEX_CODE)});
#undef MORBEX_CODE
static_assert(cCurrencyNames.size() == cashaddress::Currencies.size(),
              "every currency needs its MORBEX_CURRENCY_ code and its row in MORBEX_CURRENCIES");
static_assert(
    [] {
      for (std::size_t i = 0; i < cCurrencyNames.size(); ++i) {
        const std::string_view main = cashaddress::Currencies[i].Prefix.MainNet;
        if (cCurrencyCodes[i] != int(i) + 1 || cCurrencyNames[i].size() != main.size())
          return false;
        for (std::size_t j = 0; j < main.size(); ++j) {
          if (cCurrencyNames[i][j] != main[j] - 'a' + 'A' && cCurrencyNames[i][j] != main[j]) {
            return false;
          }
        }
      }
      return true;
    }(),
    "MORBEX_CURRENCIES names the currencies by their main-network prefixes, in table order");

// The C names of the error codes, code 1 first: the header's list.
#define MORBEX_NAME(NAME) #NAME,
constexpr auto cErrorNames = std::to_array<const char*>({MORBEX_ERRORS(MORBEX_NAME)});
#undef MORBEX_NAME
#define MORBEX_CODE(NAME) MORBEX_ERROR_##NAME,
constexpr auto cErrorCodes = std::to_array<int>({MORBEX_ERRORS(MORBEX_CODE)});
#undef MORBEX_CODE
static_assert(cErrorNames.size() == std::size_t(LastErrorCode),
              "every error code needs its row in MORBEX_ERRORS");
static_assert(
    [] {
      for (std::size_t i = 0; i < cErrorCodes.size(); ++i) {
        if (cErrorCodes[i] != int(i) + 1) return false;
      }
      return true;
    }(),
    "MORBEX_ERRORS lists the codes in the order of their numbers");
// NOLINTEND(cppcoreguidelines-macro-usage)

// The C network numbers in the order of the CashAddr networks.
static_assert(cashaddress::internal::networks[MORBEX_NETWORK_MAIN] ==
              cashaddress::internal::Network::MainNet);
static_assert(cashaddress::internal::networks[MORBEX_NETWORK_TEST] ==
              cashaddress::internal::Network::TestNet);
static_assert(cashaddress::internal::networks[MORBEX_NETWORK_REGTEST] ==
              cashaddress::internal::Network::RegTest);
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

// Whether the caller's record `out` can be filled: not NULL, and its size
// holds the record's first layout.
template <typename Record>
bool fillable(const Record* out, std::size_t head) noexcept {
  return out != nullptr && out->size >= head;
}

// Copies the library's whole `record` into the caller's, as much of it as
// `size` (the caller's) holds and never more: a caller of an older layout
// gets the members it knows, one of a newer layout keeps those this
// library does not know as it left them.
template <typename Record>
void deliver(Record& record, void* out, std::size_t size) noexcept {
  record.size = size;
  std::memcpy(out, &record, std::min(size, sizeof record));
}

// A call that describes a text in a record of the caller: `fill` writes
// the library's whole record for the text and gives the code; on a
// failure the record holds zeros but for what `onFailure` sets. The
// caller's record gets what its size holds.
template <typename Record, typename Fill, typename OnFailure>
int recordCall(const char* text, std::size_t length, Record* out, std::size_t head,
               const Fill& fill, const OnFailure& onFailure) noexcept {
  if (!fillable(out, head)) return failed(ErrorCode::InvalidArgument);
  Record record{};
  std::string_view input;
  const int status = !readText(text, length, input) ? failed(ErrorCode::InvalidArgument)
                                                    : guarded([&] { return fill(input, record); });
  if (status != ok) {
    record = Record{};
    onFailure(status, record);
  }
  deliver(record, out, out->size);
  return status;
}
constexpr auto zeros = [](int /*status*/, auto& /*record*/) noexcept {};

// Runs `body` and turns whatever it throws into `onThrow()`. The library
// throws only std::bad_alloc (and std::length_error for sizes no memory
// holds), so every exception means a resource ran out. Built without
// exceptions (WebAssembly), a failed allocation ends the program instead
// (a trap there, which the JavaScript layer reports as out of memory), and
// `body` is simply called.
template <typename Body, typename OnThrow>
auto guardedOr(const Body& body, const OnThrow& onThrow) noexcept {
#if defined(__cpp_exceptions)
  try {
    return body();
  } catch (...) {
    return onThrow();
  }
#else
  static_cast<void>(onThrow);
  return body();
#endif
}

template <typename Body>
int guarded(const Body& body) noexcept {
  return guardedOr(body, [] { return failed(ErrorCode::OutOfMemory); });
}

// A C++ text result into a C buffer.
int writeResult(const Result<std::string>& result, char* out, std::size_t size) noexcept {
  if (!result) {
    clearText(out, size);
    return failed(result.error());
  }
  return writeText(*result, out, size);
}

// The C code of a currency: its row of cashaddress::Currencies, from 1 (0
// is MORBEX_CURRENCY_NONE).
int currencyCode(std::optional<address::Currency> currency) noexcept {
  return currency ? int(*currency) + 1 : MORBEX_CURRENCY_NONE;
}

// The currency row of a C code, or none.
const cashaddress::KnownCurrency* currencyOf(int code) noexcept {
  if (code < 1 || code > int(cashaddress::Currencies.size())) return nullptr;
  return &cashaddress::Currencies.at(std::size_t(code) - 1);
}

// The C number of a network that a description holds: one of the three.
int networkCode(std::string_view network) noexcept {
  const auto at = std::ranges::find(networks, network);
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

// The arguments of the calls that write an address of some bytes (a
// locking bytecode, a hash) on a network in a form: `out` cleared, the
// bytes read as readBytes reads them, the network and the form known.
// Gives MORBEX_OK or INVALID_ARGUMENT.
int addressArguments(const unsigned char* bytes, std::size_t size, std::size_t most, int network,
                     int form, char* out, std::size_t out_size, std::span<const std::uint8_t>& view,
                     bool& tooLong) noexcept {
  if (out == nullptr) return failed(ErrorCode::InvalidArgument);
  clearText(out, out_size);
  if (!readBytes(bytes, size, most, view, tooLong) || !knownNetwork(network) || !knownForm(form)) {
    return failed(ErrorCode::InvalidArgument);
  }
  return ok;
}

// The address that `make` gives, written in `form` into `out`.
template <typename Make>
int writeAddress(const Make& make, int form, char* out, std::size_t out_size) noexcept {
  return guarded([&] {
    const auto text = Then(make(), [&](const address::Address& a) {
      return common::ConvertAddress(a, static_cast<common::Form>(form));
    });
    return writeResult(text, out, out_size);
  });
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

// Making a record in steps, for a batch that hashes the checksums of
// several texts together: `stage` decodes a text, nothing hashed, and
// finds the messages (up to four) whose double SHA-256s its record needs;
// FormsOf::Finish, given their digests, makes the record.
struct Staged {
  address::internal::Storage Storage;
  std::string_view Input;
  bool LegacyText = false;
  address::internal::LegacyRead Legacy;
  address::internal::Decoded Cash;
  // Room for a message of one block, at most 55 bytes; only the bytes of
  // the messages are set. The other legacy form's body, then the two of
  // a CashAddr reading.
  std::array<std::array<std::uint8_t, 55>, 3> Bodies;
  std::array<std::span<const std::uint8_t>, 4> Messages;
  std::size_t Count = 0;
  // Of a legacy text: how many of the messages are its own (the rest,
  // where there are any, are those of its CashAddr reading, Cash).
  std::size_t LegacyCount = 0;

  [[nodiscard]] std::span<const std::span<const std::uint8_t>> messages() const noexcept {
    return std::span(Messages).first(Count);
  }
};

// The messages of a CashAddr record `decoded` added to `s`'s, in Bodies 1
// and 2: the bodies of its two legacy forms. False where it has none to
// hash together (a payload too long for one block).
bool stageCash(Staged& s, const address::internal::Decoded& decoded) {
  const auto versions = common::internal::checksumVersions(decoded);
  if (!versions || decoded.Payload.size() >= s.Bodies[1].size()) return false;
  s.Cash = decoded;
  for (std::size_t i = 0; i < versions->size(); ++i) {
    // On the test network both forms have one version byte.
    if (i > 0 && (*versions)[i] == (*versions)[0]) break;
    auto& body = s.Bodies[1 + i];
    body[0] = (*versions)[i];
    std::ranges::copy(s.Cash.Payload, body.begin() + 1);
    s.Messages[s.Count++] = std::span(body).first(1 + s.Cash.Payload.size());
  }
  return true;
}

// A legacy text of an address of a 20-byte hash: 25 bytes.
constexpr std::size_t hashLegacyBytes = 1 + 20 + legacy::ChecksumSize;

// `input` staged: the number of its messages. None for a text that fails
// or whose messages take more than one block: it goes through
// FormsOf::Make, which gives its Error.
std::size_t stage(Staged& s, std::string_view input) {
  s.Input = input;
  s.Count = 0;
  s.LegacyCount = 0;
  if (input.size() > MaxTextLength) return 0;
  if (const auto read = address::internal::readLegacy(s.Storage, input)) {
    s.Legacy = *read;
    s.LegacyText = true;
    const auto body = read->Raw.first(read->Raw.size() - legacy::ChecksumSize);
    if (body.size() > s.Bodies[0].size()) return 0;
    s.Messages[s.Count++] = body;
    if (read->Other) {
      std::ranges::copy(body, s.Bodies[0].begin());
      s.Bodies[0][0] = *read->Other;
      s.Messages[s.Count++] = std::span(s.Bodies[0]).first(body.size());
    }
    s.LegacyCount = s.Count;
    // A text of Base58 symbols alone can be CashAddr without its prefix
    // (one in four upper-case ones of a 20-byte hash), which it is where
    // its Base58Check checksum does not match. Its CashAddr reading is
    // staged beside, so that its messages are hashed with the rest, but
    // not for the size of legacy texts of a hash, where it is only a cost.
    if (read->Raw.size() != hashLegacyBytes) {
      const auto decoded = address::internal::newFromCashAddr(s.Storage, input);
      if (decoded) (void)stageCash(s, *decoded);
    }
    return s.Count;
  }
  // Not Base58: newFromString reads it as CashAddr, with nothing hashed.
  auto decoded = address::internal::newFromString(s.Storage, input);
  if (!decoded) return 0;
  s.LegacyText = false;
  return stageCash(s, *decoded) ? s.Count : 0;
}

// The forms of one text's record, one after another, as GetAllFormats of
// NewFromString gives them (the same Errors), without the records between:
// the decoded bytes stay in `storage`, the texts in `forms`.
class FormsOf {
 public:
  [[nodiscard]] Result<void> Make(std::string_view input) {
    if (input.size() > MaxTextLength) return Fail(ErrorCode::TextTooLong);
    return made([&] {
      return Then(
          address::internal::newFromString(storage_, input, address::internal::OtherChecksum::Hash),
          [this](const address::internal::Decoded& addr) {
            return common::internal::appendFormats(forms_, sizes_, addr);
          });
    });
  }

  /// The record of a text that `stage` staged, given DoubleSha256 of each
  /// of its messages: that of Make. A legacy checksum that does not match
  /// sends the text through Make itself, since it may be CashAddr.
  [[nodiscard]] Result<void> Finish(const Staged& staged,
                                    std::span<const platform::Digest> digests) {
    std::optional<Result<address::internal::Decoded>> decoded;
    std::span<const platform::Digest> own = digests.first(staged.Count);
    if (!staged.LegacyText) {
      decoded = staged.Cash;
    } else {
      own = digests.first(staged.LegacyCount);
      decoded =
          address::internal::finishLegacy(staged.Input, staged.Legacy, own.front(), own.back());
      // Where its checksum does not match, newFromString goes on to the
      // CashAddr reading, whose digests follow the legacy ones.
      if (!decoded && staged.Count > staged.LegacyCount) {
        decoded = staged.Cash;
        own = digests.subspan(staged.LegacyCount);
      }
    }
    if (!decoded) return Make(staged.Input);
    // A legacy text's record holds both checksums already.
    return made([&] {
      return Then(*decoded, [&](const address::internal::Decoded& addr) {
        return common::internal::appendFormatsWith(forms_, sizes_, addr, own.front(), own.back());
      });
    });
  }

  /// Member i of the record that Make made, in the order of ReportMembers.
  [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept {
    return std::string_view(forms_).substr(starts_[i], sizes_[i]);
  }

 private:
  // The record that `write` writes into `forms_`, and where each of its
  // members starts, once, for the batch calls that read every member of
  // every text.
  template <typename Write>
  Result<void> made(const Write& write) {
    forms_.clear();
    // Room for the longest record at once, not grown form by form; a
    // FormsOf reused from text to text keeps it.
    forms_.reserve(common::internal::maxFormsSize);
    auto done = write();
    std::size_t at = 0;
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
      starts_[i] = at;
      at += sizes_[i];
    }
    return done;
  }

  address::internal::Storage storage_;
  std::string forms_;
  common::internal::FormSizes sizes_{};
  std::array<std::size_t, std::tuple_size_v<common::internal::FormSizes>> starts_{};
};

// The library's whole record of morbex_get_all_formats for `input`.
int allFormats(std::string_view input, morbex_formats& out) noexcept {
  const int status = guarded([&] {
    FormsOf report;
    if (auto made = report.Make(input); !made) {
      writeText(made.error().Message, out.message);
      return failed(made.error());
    }
    // Every text of a report fits (see the static_asserts above).
    for (std::size_t i = 0; i < cReportFields.size(); ++i) {
      writeText(report[i], out.*cReportFields[i]);
    }
    return ok;
  });
  if (status == code(ErrorCode::OutOfMemory)) {
    out = morbex_formats{};
    writeText(ErrorText(ErrorCode::OutOfMemory), out.message);
  }
  return status;
}

// morbex_get_all_formats into the caller's record at `out` of `size`
// bytes, which hold at least the head.
int allFormats(const char* text, std::size_t length, void* out, std::size_t size) noexcept {
  morbex_formats f{};
  std::string_view input;
  int status = 0;
  if (!readText(text, length, input)) {
    writeText(ErrorText(ErrorCode::InvalidArgument), f.message);
    status = failed(ErrorCode::InvalidArgument);
  } else {
    status = allFormats(input, f);
  }
  deliver(f, out, size);
  return status;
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

// The bytes that always hold one text's fields in
// morbex_get_all_formats_joined: each of `members` texts and the message
// at most MORBEX_TEXT_SIZE - 1 bytes, and a NUL byte after each field.
constexpr std::size_t joinedSize(std::size_t members) noexcept {
  const std::size_t fields = members + 1;
  return std::max(members * (MORBEX_TEXT_SIZE - 1), std::size_t{MORBEX_TEXT_SIZE - 1}) + fields;
}
static_assert(joinedSize(5) == 5 * MORBEX_TEXT_SIZE + 1);
static_assert(joinedSize(0) == MORBEX_TEXT_SIZE);

// morbex_get_all_formats_joined: the message and the first `members`
// members of one text's record, each with its NUL byte, into `out` from
// `used` on. A text whose fields do not all fit writes nothing and gives
// no code.
class JoinedWriter {
 public:
  JoinedWriter(char* out, std::size_t size, std::size_t members) noexcept
      : out_(out), size_(size), members_(members) {}

  std::size_t used() const noexcept { return used_; }

  std::optional<int> write(const char* text, std::size_t length) noexcept {
    std::string_view input;
    if (!readText(text, length, input)) return fail(ErrorCode::InvalidArgument);
    return report([&] { return report_.Make(input); });
  }

  /// The fields of a text that `stage` staged, given the digests of its
  /// messages, as `write` gives them.
  std::optional<int> write(const Staged& staged,
                           std::span<const platform::Digest> digests) noexcept {
    return report([&] { return report_.Finish(staged, digests); });
  }

 private:
  // The fields of the record that `make` makes in `report_`, written by
  // one copy of `fields` for every way of making it.
  template <typename Make>
  std::optional<int> report(const Make& make) noexcept {
    std::optional<int> status;
    const int thrown = guarded([&] {
      status = fields(make());
      return ok;
    });
    // Nothing is written before the report is whole, so the message of
    // running out of memory goes alone.
    if (thrown != ok) return fail(ErrorCode::OutOfMemory);
    return status;
  }

  std::optional<int> fields(const Result<void>& made) noexcept {
    if (!made) {
      if (!fits(made.error().Message.size())) return std::nullopt;
      put(made.error().Message);
      return failed(made.error());
    }
    std::size_t size = 0;
    for (std::size_t i = 0; i < members_; ++i) size += report_[i].size();
    if (!fits(size)) return std::nullopt;
    append({});
    for (std::size_t i = 0; i < members_; ++i) append(report_[i]);
    return ok;
  }

  // Room for texts of `size` bytes in all and a NUL byte after each field.
  [[gnu::always_inline]] bool fits(std::size_t size) const noexcept {
    return size <= size_ - used_ && members_ + 1 <= size_ - used_ - size;
  }
  [[gnu::always_inline]] void append(std::string_view text) noexcept {
    // The empty view's data() is NULL, which memcpy must not get.
    std::ranges::copy(text, out_ + used_);
    used_ += text.size();
    out_[used_++] = '\0';
  }
  // A failure's fields: the message and empty texts.
  void put(std::string_view message) noexcept {
    append(message);
    for (std::size_t i = 0; i < members_; ++i) append({});
  }
  std::optional<int> fail(ErrorCode c) noexcept {
    if (!fits(ErrorText(c).size())) return std::nullopt;
    put(ErrorText(c));
    return failed(c);
  }

  char* out_;
  std::size_t size_;
  std::size_t members_;
  std::size_t used_ = 0;
  // Its storage serves one text after another.
  FormsOf report_;
};

// morbex_get_all_formats_joined with the checksums of several texts
// hashed in the four lanes of DoubleSha256Quad: each text staged, and the
// texts queued until their messages fill the lanes, then written in turn.
class LaneWriter {
 public:
  explicit LaneWriter(JoinedWriter& writer) noexcept : writer_(&writer) {}

  /// The texts into `codes` as JoinedWriter::write gives them: the number
  /// of texts written before one did not fit.
  std::size_t write(const char* const* texts, const std::size_t* lengths, std::size_t count,
                    int* codes) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
      // The queued texts take consecutive slots, from `first_` on.
      Staged& slot = slots_[(first_ + queued_) % slots_.size()];
      std::string_view input;
      std::size_t messages = 0;
      if (readText(texts[i], lengths[i], input)) {
        messages = guardedOr([&] { return stage(slot, input); }, [] { return std::size_t{0}; });
      }
      if ((messages == 0 || lanes_ + messages > platform::QuadMessages) && !flush(codes)) {
        return written_;
      }
      if (messages == 0) {
        const auto status = writer_->write(texts[i], lengths[i]);
        if (!status) return written_;
        codes[written_++] = *status;
        continue;
      }
      if (queued_ == 0) first_ = static_cast<std::size_t>(&slot - slots_.data());
      ++queued_;
      lanes_ += messages;
      if (lanes_ == platform::QuadMessages && !flush(codes)) return written_;
    }
    flush(codes);
    return written_;
  }

 private:
  // The queued texts' messages hashed together, and their fields
  // written; false where one did not fit.
  bool flush(int* codes) noexcept {
    if (queued_ == 0) return true;
    std::array<std::span<const std::uint8_t>, platform::QuadMessages> messages{};
    std::size_t lane = 0;
    for (std::size_t q = 0; q < queued_; ++q) {
      for (const auto message : queued(q).messages()) messages[lane++] = message;
    }
    // The lanes left over hash the empty message.
    const auto digests = platform::DoubleSha256Quad(messages);
    const std::size_t count = queued_;
    queued_ = 0;
    lanes_ = 0;
    lane = 0;
    for (std::size_t q = 0; q < count; ++q) {
      const Staged& slot = queued(q);
      const auto status = writer_->write(slot, std::span(digests).subspan(lane, slot.Count));
      lane += slot.Count;
      if (!status) return false;
      codes[written_++] = *status;
    }
    return true;
  }

  Staged& queued(std::size_t q) noexcept { return slots_[(first_ + q) % slots_.size()]; }

  JoinedWriter* writer_;
  // The texts staged and not yet written, each in its slot; one slot more
  // than a full queue, for the text staged while the queue is written.
  std::array<Staged, platform::QuadMessages + 1> slots_;
  std::size_t first_ = 0;
  std::size_t queued_ = 0;
  std::size_t lanes_ = 0;
  std::size_t written_ = 0;
};

}  // namespace

}  // namespace morbex

using namespace morbex;

int morbex::capi::internal::joinedFormats(bool inLanes, const char* const* texts,
                                          const std::size_t* lengths, std::size_t count,
                                          std::size_t members, char* out, std::size_t out_size,
                                          std::size_t* out_used, int* codes) noexcept {
  if (out_used != nullptr) *out_used = 0;
  if (count == 0) return ok;
  if (texts == nullptr || lengths == nullptr || out == nullptr || out_used == nullptr ||
      codes == nullptr || members > common::ReportMembers.size()) {
    return failed(ErrorCode::InvalidArgument);
  }
  JoinedWriter writer(out, out_size, members);
  std::size_t i = 0;
  // One text alone has too few messages to fill the lanes.
  if (inLanes && count > 1) {
    i = LaneWriter(writer).write(texts, lengths, count, codes);
  } else {
    for (; i < count; ++i) {
      const auto status = writer.write(texts[i], lengths[i]);
      if (!status) break;
      codes[i] = *status;
    }
  }
  *out_used = writer.used();
  if (i == count) return ok;
  std::fill(codes + i, codes + count, code(ErrorCode::BufferTooSmall));
  return failed(ErrorCode::BufferTooSmall);
}

extern "C" {

const char* morbex_version(void) { return MORBEX_VERSION_TEXT; }

int morbex_abi_version(void) { return MORBEX_ABI_VERSION; }

// The keys and prefixes are string literals of the C++ tables, so their
// bytes end with a NUL.
std::size_t morbex_report_member_count(void) { return common::ReportMembers.size(); }

const char* morbex_report_member_key(std::size_t member) {
  return member < common::ReportMembers.size() ? common::ReportMembers.at(member).Key.data()
                                               : nullptr;
}

int morbex_report_member_form(std::size_t member) {
  return member < common::ReportMembers.size() ? int(common::ReportMembers.at(member).TextForm)
                                               : -1;
}

int morbex_currency_count(void) { return int(cashaddress::Currencies.size()); }

const char* morbex_currency_name(int currency) {
  return currencyOf(currency) == nullptr ? nullptr
                                         : cCurrencyNames.at(std::size_t(currency) - 1).data();
}

const char* morbex_currency_prefix(int currency, int network) {
  const cashaddress::KnownCurrency* const row = currencyOf(currency);
  if (row == nullptr || !knownNetwork(network)) return nullptr;
  return cashaddress::internal::prefixOn(row->Prefix,
                                         cashaddress::internal::networks.at(std::size_t(network)))
      .data();
}

int morbex_error_count(void) { return code(LastErrorCode); }

const char* morbex_error_name(int c) {
  if (c == ok) return "OK";
  if (c < 1 || c > code(LastErrorCode)) return nullptr;
  return cErrorNames.at(std::size_t(c) - 1);
}

const char* morbex_error_text(int c) {
  if (c == ok) return "success";
  // Every text here is a string literal, so its bytes end with a NUL.
  if (c < 1 || c > code(LastErrorCode)) return "unknown error";
  return ErrorText(static_cast<ErrorCode>(c)).data();
}

const char* morbex_last_error_message(void) { return lastMessage().data(); }

int morbex_get_all_formats(const char* text, std::size_t length, morbex_formats* out) {
  if (!fillable(out, formatsHead)) return failed(ErrorCode::InvalidArgument);
  return allFormats(text, length, out, out->size);
}

int morbex_get_all_formats_many(const char* const* texts, const std::size_t* lengths,
                                std::size_t count, void* out, std::size_t record_size, int* codes) {
  if (count == 0) return ok;
  // `count` records of `record_size` bytes, which must fit in memory.
  if (texts == nullptr || lengths == nullptr || out == nullptr || codes == nullptr ||
      record_size < formatsHead || count > SIZE_MAX / record_size) {
    return failed(ErrorCode::InvalidArgument);
  }
  auto* const records = static_cast<unsigned char*>(out);
  for (std::size_t i = 0; i < count; ++i) {
    codes[i] = allFormats(texts[i], lengths[i], records + i * record_size, record_size);
  }
  return ok;
}

std::size_t morbex_joined_size(std::size_t count, std::size_t members) {
  if (members > common::ReportMembers.size()) return 0;
  const std::size_t each = joinedSize(members);
  return count > SIZE_MAX / each ? 0 : count * each;
}

int morbex_get_all_formats_joined(const char* const* texts, const std::size_t* lengths,
                                  std::size_t count, std::size_t members, char* out,
                                  std::size_t out_size, std::size_t* out_used, int* codes) {
  return capi::internal::joinedFormats(platform::QuadInLanes, texts, lengths, count, members, out,
                                       out_size, out_used, codes);
}

int morbex_describe(const char* text, std::size_t length, morbex_description* out) {
  const auto fill = [](std::string_view input, morbex_description& record) {
    const auto d = address::Describe(input);
    if (!d) return failed(d.error());
    if (d->Payload.size() > sizeof record.payload) return failed(ErrorCode::BufferTooSmall);
    // Every member is written, the unused bytes of the buffers as zeros.
    record.form = static_cast<int>(d->Form);
    record.currency = currencyCode(d->Currency);
    record.has_prefix = d->Prefix ? 1 : 0;
    // Only the six known prefixes get this far.
    if (d->Prefix) writeText(*d->Prefix, record.prefix);
    record.upper_case = d->UpperCase ? 1 : 0;
    record.network = networkCode(d->Network);
    record.type = d->Type;
    record.payload_size = d->Payload.size();
    std::ranges::copy(d->Payload, std::begin(record.payload));
    return ok;
  };
  return recordCall(text, length, out, descriptionHead, fill, zeros);
}

int morbex_is_valid(const char* text, std::size_t length) {
  std::string_view input;
  if (!readText(text, length, input)) return 0;
  // IsValid allocates nothing, so it throws nothing; the handler only
  // keeps the promise that no exception leaves the library.
  return guardedOr([&] { return address::IsValid(input) ? 1 : 0; }, [] { return 0; });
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
  std::span<const std::uint8_t> bytes;
  bool tooLong = false;
  const int status = addressArguments(bytecode, length, MORBEX_BYTECODE_SIZE, network, form, out,
                                      out_size, bytes, tooLong);
  if (status != ok) return status;
  // No standard bytecode is longer.
  if (tooLong) return failed(ErrorCode::UnsupportedLockingBytecode);
  return writeAddress([&] { return address::FromLockingBytecode(bytes, networks.at(network)); },
                      form, out, out_size);
}

int morbex_electrum_script_hash(const char* text, std::size_t length, char* out,
                                std::size_t out_size) {
  return addressText(text, length, out, out_size, address::ElectrumScriptHash);
}

int morbex_encode(int type, const unsigned char* payload, std::size_t payload_size, int network,
                  int form, char* out, std::size_t out_size) {
  std::span<const std::uint8_t> bytes;
  bool tooLong = false;
  const int status = addressArguments(payload, payload_size, MORBEX_PAYLOAD_SIZE, network, form,
                                      out, out_size, bytes, tooLong);
  if (status != ok) return status;
  // The target form decides token awareness, as in morbex_convert.
  if (type != MORBEX_TYPE_P2KH && type != MORBEX_TYPE_P2SH) {
    return failed(ErrorCode::InvalidAddressType);
  }
  // No form holds a longer payload: every address has a CashAddr form.
  if (tooLong) return failed(ErrorCode::InvalidAddressSize);
  return writeAddress(
      [&] {
        return Result<address::Address>(std::in_place, std::string(networks.at(network)),
                                        static_cast<address::AddressType>(type),
                                        std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      },
      form, out, out_size);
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
  const auto fill = [](std::string_view input, morbex_cashaddr& record) {
    // No default prefix: a text without one fails with "no viable prefix".
    const auto decoded = cashaddress::Decode(input, {});
    if (!decoded) return failed(decoded.error());
    if (!validPrefix(decoded->Prefix)) return failed(ErrorCode::InvalidPrefix);
    // Every CashAddr payload fits: at most 64 bytes.
    if (decoded->Payload.size() > sizeof record.payload) return failed(ErrorCode::BufferTooSmall);
    writeText(decoded->Prefix, record.prefix);
    record.type = decoded->Version;
    record.payload_size = decoded->Payload.size();
    std::ranges::copy(decoded->Payload, std::begin(record.payload));
    return ok;
  };
  return recordCall(text, length, out, cashaddrHead, fill, zeros);
}

int morbex_diagnose(const char* text, std::size_t length, morbex_diagnosis* out) {
  // A reason that is never MORBEX_OK on a failure, for a caller that reads
  // no more.
  return recordCall(text, length, out, diagnosisHead, diagnosis,
                    [](int status, morbex_diagnosis& record) { record.reason = status; });
}

}  // extern "C"
