// Describe, the one-call conversions, the scripts and the C interface.
// Whatever the input:
// - Describe agrees with NewFromString: where NewFromString succeeds,
//   Describe gives the same network, type and payload; where it fails,
//   Describe fails with the same Error, except for a token-aware CashAddr
//   text (type 2 or 3), which NewFromString refuses as "invalid address
//   type";
// - IsValid holds exactly when the command converts the text;
// - Convert to each report form gives the command's member, or the
//   command's Error; the token-aware forms read back as token-aware;
// - the locking bytecode of an address reads back as the address, and any
//   bytecode that reads as an address is that address's bytecode;
// - each C function gives what the C++ call it wraps gives, also with a
//   buffer of any size, and says when the buffer is too small.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "check.hpp"
#include "morbex/address/address.hpp"
#include "morbex/address/describe.hpp"
#include "morbex/address/script.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/convert.hpp"
#include "morbex/morbex.h"

namespace {

using morbex::fuzz::Check;
using morbex::fuzz::Quoted;
namespace address = morbex::address;
namespace common = morbex::common;

constexpr common::Form forms[] = {common::Form::ECash,
                                  common::Form::BitcoinCash,
                                  common::Form::Legacy,
                                  common::Form::Copay,
                                  common::Form::Hash,
                                  common::Form::ECashTokens,
                                  common::Form::BitcoinCashTokens};

// The report member of a form; empty for the token-aware forms.
std::string member(const common::Output& report, common::Form form) {
  switch (form) {
    case common::Form::ECash: return report.ECashAddr;
    case common::Form::BitcoinCash: return report.BitcoinCashAddr;
    case common::Form::Legacy: return report.Legacy;
    case common::Form::Copay: return report.Copay;
    case common::Form::Hash: return report.Hash;
    default: return {};
  }
}

// The C conversion into a buffer of `size` bytes agrees with Convert.
void checkCConvert(std::string_view text, common::Form form, std::size_t size,
                   const morbex::Result<std::string>& want) {
  // Exactly `size` bytes on the heap, so that AddressSanitizer sees a byte
  // written past them.
  const std::unique_ptr<char, decltype(&std::free)> block(static_cast<char*>(std::malloc(size)),
                                                          &std::free);
  char* const out = block.get();
  const int code = morbex_convert(text.data(), text.size(), static_cast<int>(form), out, size);
  const auto detail = [&] {
    return Quoted(text) + " form " + std::to_string(static_cast<int>(form)) + " size " +
           std::to_string(size) + " code " + std::to_string(code);
  };
  if (!want) {
    Check(code == static_cast<int>(want.error().Code), "morbex_convert fails like Convert", detail);
  } else if (want->size() >= size) {
    Check(code == MORBEX_ERROR_BUFFER_TOO_SMALL, "morbex_convert reports a short buffer", detail);
  } else {
    Check(code == MORBEX_OK && std::string_view(out) == *want, "morbex_convert gives Convert",
          detail);
  }
  if (size > 0 && code != MORBEX_OK) Check(out[0] == '\0', "a failed call leaves \"\"", detail);
}

void checkText(std::string_view text, std::size_t bufferSize) {
  const auto context = [&] { return Quoted(text); };
  const auto description = address::Describe(text);
  const auto addr = address::NewFromString(text);

  if (addr) {
    Check(description.has_value(), "Describe reads what NewFromString reads", context);
    Check(!address::IsTokenAware(description->Type) && address::ToAddress(*description) == *addr,
          "Describe gives NewFromString's address", context);
  } else if (description && address::IsTokenAware(description->Type)) {
    Check(addr.error().Message == "invalid address type",
          "NewFromString refuses a token-aware text as of an invalid type", context);
  } else {
    Check(!description.has_value() && description.error() == addr.error(),
          "Describe fails where NewFromString fails, with its Error", context);
  }

  const auto report = addr ? common::GetAllFormats(*addr) : morbex::Result<common::Output>();
  const bool converts = addr && report.has_value();
  Check(address::IsValid(text) == converts, "IsValid is whether the command converts", context);
  Check(morbex_is_valid(text.data(), text.size()) == (converts ? 1 : 0),
        "morbex_is_valid is IsValid", context);

  // The command's Error for the text, if it refuses it.
  const morbex::Error* refusal = !addr ? &addr.error() : !report ? &report.error() : nullptr;

  for (const common::Form form : forms) {
    const auto got = common::Convert(text, form);
    const bool tokens =
        form == common::Form::ECashTokens || form == common::Form::BitcoinCashTokens;
    if (description && !address::IsTokenAware(description->Type) && !tokens) {
      if (refusal != nullptr) {
        Check(!got.has_value() && got.error() == *refusal, "Convert fails as the command does",
              context);
      } else {
        Check(got.has_value() && *got == member(*report, form), "Convert gives the report member",
              context);
      }
    } else if (!description) {
      Check(!got.has_value() && got.error() == description.error(),
            "Convert fails as Describe does", context);
    }
    if (got && form != common::Form::Hash) {
      const auto again = address::Describe(*got);
      Check(again.has_value() && address::IsTokenAware(again->Type) == tokens &&
                again->Payload == description->Payload,
            "a converted text reads back, token-aware when the form is",
            [&] { return context() + " gave " + Quoted(*got); });
    }
    checkCConvert(text, form, bufferSize, got);
  }

  // The whole report through C.
  morbex_formats formats{};
  formats.size = sizeof formats;
  const int code = morbex_get_all_formats(text.data(), text.size(), &formats);
  if (converts) {
    Check(code == MORBEX_OK && report->ECashAddr == formats.ecashaddr &&
              report->BitcoinCashAddr == formats.bitcoincashaddr &&
              report->Legacy == formats.legacy && report->Copay == formats.copay &&
              report->Hash == formats.hash && formats.message[0] == '\0',
          "morbex_get_all_formats gives the report", context);
  } else {
    Check(code == static_cast<int>(refusal->Code) && refusal->Message == formats.message &&
              formats.ecashaddr[0] == '\0',
          "morbex_get_all_formats fails with the command's Error", context);
  }

  // The C numbers of the networks name them so.
  constexpr std::array<std::string_view, 3> cNetworks = {"bitcoincash", "bchtest", "bchreg"};
  morbex_description cDescription{};
  cDescription.size = sizeof cDescription;
  const int described = morbex_describe(text.data(), text.size(), &cDescription);
  if (!description) {
    Check(described == static_cast<int>(description.error().Code),
          "morbex_describe fails like Describe", context);
  } else if (description->Payload.size() > MORBEX_PAYLOAD_SIZE) {
    Check(described == MORBEX_ERROR_BUFFER_TOO_SMALL, "morbex_describe: a long payload", context);
  } else {
    Check(described == MORBEX_OK && cDescription.type == description->Type &&
              cDescription.form == static_cast<int>(description->Form) &&
              cDescription.network >= 0 && cDescription.network <= MORBEX_NETWORK_REGTEST &&
              cNetworks.at(cDescription.network) == description->Network &&
              cDescription.payload_size == description->Payload.size() &&
              std::equal(description->Payload.begin(), description->Payload.end(),
                         std::begin(cDescription.payload)) &&
              cDescription.has_prefix == (description->Prefix ? 1 : 0) &&
              (!description->Prefix || *description->Prefix == cDescription.prefix),
          "morbex_describe gives Describe", context);
  }

  if (!description) return;
  const address::Address plain = address::ToAddress(*description);
  const auto bytecode = address::LockingBytecode(plain);
  unsigned char cBytecode[MORBEX_BYTECODE_SIZE];
  std::size_t cLength = 0;
  const int scripted =
      morbex_locking_bytecode(text.data(), text.size(), cBytecode, sizeof cBytecode, &cLength);
  if (!bytecode) {
    Check(scripted == static_cast<int>(bytecode.error().Code),
          "morbex_locking_bytecode fails like LockingBytecode", context);
    return;
  }
  Check(scripted == MORBEX_OK && cLength == bytecode->size() &&
            std::memcmp(cBytecode, bytecode->data(), cLength) == 0,
        "morbex_locking_bytecode gives LockingBytecode", context);
  Check(address::FromLockingBytecode(*bytecode, plain.Network) == plain,
        "the locking bytecode reads back as the address", context);
  const auto scriptHash = address::ElectrumScriptHash(plain);
  Check(scriptHash.has_value() && scriptHash->size() == 64, "a script hash has 64 digits", context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The whole input is a text, with buffers large enough; so is the input
  // without its first byte, which chooses the size of the C buffers.
  checkText(std::string_view(reinterpret_cast<const char*>(data), size), MORBEX_TEXT_SIZE);
  if (size > 0) {
    checkText(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
              data[0] % (MORBEX_TEXT_SIZE + 8));
  }

  // The input as locking bytecode: what reads as an address is the
  // bytecode of that address.
  const std::span<const std::uint8_t> bytes(data, size);
  const auto addr = address::FromLockingBytecode(bytes, address::TestNet);
  if (addr) {
    const auto again = address::LockingBytecode(*addr);
    Check(again.has_value() && std::ranges::equal(*again, bytes),
          "bytecode that reads as an address is its bytecode");
  }
  return 0;
}
