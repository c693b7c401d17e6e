/*
 * Builds error lines that show an argument in double quotes, with escapes for what cannot be
 * printed as it is. quote decodes one code point at a time and chooses its form by value, and
 * appendErrorLine puts the message around it. errorLine writes such a line to a descriptor at
 * once.
 */
#include "morbex/cmd/morbex/quote.hpp"

#include <cstdint>

#include "morbex/cmd/common/escape.hpp"
#include "morbex/cmd/morbex/output.hpp"
#include "morbex/platform/hex.hpp"
#include "morbex/platform/unicode.hpp"

namespace morbex::cmd::internal {

namespace {

void appendHex(std::string& out, std::string_view prefix, std::uint32_t value, int digits) {
  out.append(prefix);
  platform::AppendHexNumber(out, value, digits);
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const platform::CodePoint cp = platform::DecodeUtf8(text, pos);
    const std::string_view bytes = text.substr(pos, cp.Size);
    pos += cp.Size;
    if (!cp.Valid) {
      // Without the cast, a byte such as 0x80 would turn into 0xFFFFFF80 where char is signed.
      appendHex(out, "\\x", static_cast<unsigned char>(bytes[0]), 2);
      continue;
    }
    // Tried before the ranges below, so a character with a letter escape never gets a numeric one.
    if (const char letter =
            common::internal::escapeLetter(cp.Value, common::internal::Escapes::Quoted);
        letter != 0) {
      out.push_back('\\');
      out.push_back(letter);
      continue;
    }
    if (cp.Value < 0x20) {
      appendHex(out, "\\x", cp.Value, 2);
    } else if (platform::IsPrint(cp.Value)) {
      out.append(bytes);
    } else if (cp.Value < 0x10000) {
      appendHex(out, "\\u", cp.Value, 4);
    } else {
      appendHex(out, "\\U", cp.Value, 8);
    }
  }
  out.push_back('"');
  return out;
}

void appendErrorLine(std::string& out, std::string_view what, std::string_view arg,
                     const Error& error) {
  out.append("unable to ").append(what).append(" address ").append(quote(arg)).append(": ");
  out.append(error.Message).append("\n");
}

void errorLine(int errFd, std::string_view what, std::string_view arg, const Error& error) {
  std::string line;
  appendErrorLine(line, what, arg, error);
  (void)writeAll(errFd, line);
}

}  // namespace morbex::cmd::internal
