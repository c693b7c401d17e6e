// Micro-benchmarks of the calls added for library users (Describe,
// IsValid, Convert, the scripts, the C interface) beside the calls they
// are built on, and the goals that compare them. Every goal is a ratio of
// two timings of the same run: the fastest over the repetitions of the CPU
// time per call, the repetitions of all benchmarks interleaved at random.
//
// Usage: morbex-api-bench [Google Benchmark flags]
// The defaults are --benchmark_min_time=0.05, --benchmark_repetitions=20
// and --benchmark_enable_random_interleaving=true; flags given on the command line override them.
// The exit status is 1 when a goal fails or cannot be computed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "morbex/address/address.hpp"
#include "morbex/address/describe.hpp"
#include "morbex/address/diagnose.hpp"
#include "morbex/address/script.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/common/convert.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/morbex.h"

namespace {

using namespace morbex;

// The inputs: random 20-byte hashes from a generator initialised with 42.
struct Inputs {
  std::string Legacy;    // Base58Check, version byte 0
  std::string CashAddr;  // "bitcoincash:q…"
  std::string Token;     // "ecash:z…", token-aware
};

Inputs makeInputs() {
  std::mt19937_64 gen(42);
  std::uniform_int_distribution<unsigned> byte(0, 255);
  const auto hash = [&] {
    std::vector<std::uint8_t> out(20);
    for (auto& b : out) b = static_cast<std::uint8_t>(byte(gen));
    return out;
  };
  Inputs in;
  in.Legacy = *legacy::Encode({legacy::P2KH, hash()});
  in.CashAddr = *cashaddress::Encode({"bitcoincash", cashaddress::P2KH, hash()});
  in.Token = *cashaddress::Encode({"ecash", address::TokenP2KH, hash()});
  return in;
}

// Registers `name`, timing `call` on `text`; `call` must succeed.
template <typename Call>
void add(const std::string& name, const std::string& text, Call call) {
  benchmark::RegisterBenchmark(name.c_str(), [text, call](benchmark::State& state) {
    if (!call(text)) {
      state.SkipWithError("the call fails on its input");
      return;
    }
    for (auto _ : state) {
      auto result = call(text);
      benchmark::DoNotOptimize(result);
    }
  });
}

// Diagnose on its dearest inputs, each in the longest data (a 64-byte
// hash), with a prefix and without one (tried under all six): two
// substitutions (without a prefix searched but, as promised, not
// located), a character too few (an insertion of every symbol at every
// gap) and too many (a deletion at every place), data valid under another
// prefix, a leading space (the text read again without it).
const std::vector<std::string> diagnoseCases = {
    "Diagnose/two_substitutions",        "Diagnose/two_substitutions_no_prefix",
    "Diagnose/missing_character",        "Diagnose/missing_character_no_prefix",
    "Diagnose/extra_character",          "Diagnose/extra_character_no_prefix",
    "Diagnose/valid_under_other_prefix", "Diagnose/white_space"};

void registerDiagnose() {
  const std::string longest =
      *cashaddress::Encode({"bitcoincash", cashaddress::P2SH, std::vector<std::uint8_t>(64, 0x5A)});
  const std::size_t data = longest.find(':') + 1;
  std::string changed = longest;
  changed[20] = changed[20] == 'q' ? 'p' : 'q';
  changed[100] = changed[100] == 'q' ? 'p' : 'q';
  std::string shorter = longest;
  shorter.erase(60, 1);
  std::string longer = longest;
  longer.insert(60, 1, longer[59] == 'q' ? 'p' : 'q');
  const auto reason = [](ErrorCode code, std::size_t positions) {
    return [code, positions](const std::string& t) {
      const address::Diagnosis d = address::Diagnose(t);
      return d.Reason == code && d.Positions.size() == positions;
    };
  };
  add("Diagnose/valid", longest,
      [](const std::string& t) { return !address::Diagnose(t).Reason.has_value(); });
  add("Diagnose/two_substitutions", changed, reason(ErrorCode::ChecksumFailed, 2));
  add("Diagnose/two_substitutions_no_prefix", changed.substr(data),
      reason(ErrorCode::ChecksumFailed, 0));
  add("morbex_diagnose/two_substitutions_no_prefix", changed.substr(data),
      [](const std::string& t) {
        morbex_diagnosis d{};
        d.size = sizeof d;
        return morbex_diagnose(t.data(), t.size(), &d) == MORBEX_OK &&
               d.reason == MORBEX_ERROR_CHECKSUM_FAILED && d.position_count == 0;
      });
  add("Diagnose/missing_character", shorter, reason(ErrorCode::MissingCharacter, 2));
  add("Diagnose/missing_character_no_prefix", shorter.substr(data),
      reason(ErrorCode::MissingCharacter, 2));
  add("Diagnose/extra_character", longer, reason(ErrorCode::ExtraCharacter, 1));
  add("Diagnose/extra_character_no_prefix", longer.substr(data),
      reason(ErrorCode::ExtraCharacter, 1));
  add("Diagnose/valid_under_other_prefix", "ecash:" + longest.substr(data),
      reason(ErrorCode::ValidUnderOtherPrefix, 0));
  add("Diagnose/white_space", " " + changed, reason(ErrorCode::WhiteSpace, 1));
}

// The texts of the longest length that the library reads (MaxTextLength):
// random Base58 digits (one number, the dearest to read), a prefix and
// random CashAddr symbols, and control bytes (the command quotes them at
// four bytes each, the library refuses them at the first).
struct LongText {
  std::string Name;
  std::string Text;
};
std::vector<LongText> longTexts() {
  std::mt19937_64 gen(131071);
  constexpr std::string_view base58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
  constexpr std::string_view base32 = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
  std::string digits(MaxTextLength, '2');
  for (std::size_t i = 1; i < digits.size(); ++i) digits[i] = base58[gen() % base58.size()];
  std::string cash = "bitcoincash:";
  while (cash.size() < MaxTextLength) cash.push_back(base32[gen() % base32.size()]);
  return {{"base58", digits}, {"cashaddr", cash}, {"controls", std::string(MaxTextLength, '\x01')}};
}

// Every public call that takes a text on the longest texts it reads, and
// one byte longer, where it refuses them at once.
void registerLongTexts() {
  for (const auto& [kind, text] : longTexts()) {
    for (const bool over : {false, true}) {
      const std::string t = over ? text + text.back() : text;
      const std::string k = kind + (over ? "_too_long" : "_at_bound");
      const auto refused = [over](const auto& result) {
        return over == (!result && result.error().Code == ErrorCode::TextTooLong);
      };
      add("NewFromString/" + k, t,
          [refused](const std::string& s) { return refused(address::NewFromString(s)); });
      add("Describe/" + k, t,
          [refused](const std::string& s) { return refused(address::Describe(s)); });
      add("Convert/" + k, t, [refused](const std::string& s) {
        return refused(common::Convert(s, common::Form::ECash));
      });
      add("legacy::Decode/" + k, t,
          [refused](const std::string& s) { return refused(legacy::Decode(s)); });
      add("cashaddress::Decode/" + k, t, [refused](const std::string& s) {
        return refused(cashaddress::Decode(s, "bitcoincash"));
      });
      add("IsValid/" + k, t, [](const std::string& s) { return !address::IsValid(s); });
      add("Diagnose/" + k, t, [over](const std::string& s) {
        return over == (address::Diagnose(s).Reason == ErrorCode::TextTooLong);
      });
      add("morbex_get_all_formats/" + k, t, [over](const std::string& s) {
        morbex_formats out{};
        out.size = sizeof out;
        return over ==
               (morbex_get_all_formats(s.data(), s.size(), &out) == MORBEX_ERROR_TEXT_TOO_LONG);
      });
    }
  }
}

// The names of the calls at the bound, for the goal below.
std::vector<std::string> atBoundNames() {
  std::vector<std::string> names;
  for (const auto& [kind, text] : longTexts()) {
    for (const std::string call :
         {"NewFromString", "Describe", "Convert", "legacy::Decode", "cashaddress::Decode",
          "IsValid", "Diagnose", "morbex_get_all_formats"}) {
      names.push_back(call + "/" + kind + "_at_bound");
    }
  }
  return names;
}

void registerBenchmarks(const Inputs& in) {
  for (const auto& [kind, text] :
       {std::pair<std::string, std::string>{"legacy", in.Legacy}, {"cashaddr", in.CashAddr}}) {
    add("NewFromString/" + kind, text,
        [](const std::string& t) { return address::NewFromString(t).has_value(); });
    add("Describe/" + kind, text,
        [](const std::string& t) { return address::Describe(t).has_value(); });
    add("IsValid/" + kind, text, [](const std::string& t) { return address::IsValid(t); });
    add("NewFromString+GetAllFormats/" + kind, text, [](const std::string& t) {
      const auto addr = address::NewFromString(t);
      return addr && common::GetAllFormats(*addr).has_value();
    });
    add("morbex_get_all_formats/" + kind, text, [](const std::string& t) {
      morbex_formats out{};
      out.size = sizeof out;
      return morbex_get_all_formats(t.data(), t.size(), &out) == MORBEX_OK;
    });
    // The one-call conversion to eCash beside the three calls it saves.
    add("NewFromString+ECashAddress+Encode/" + kind, text, [](const std::string& t) {
      const auto addr = address::NewFromString(t);
      if (!addr) return false;
      const auto record = address::ECashAddress(*addr);
      return record && cashaddress::Encode(*record).has_value();
    });
    add("Convert/" + kind, text,
        [](const std::string& t) { return common::Convert(t, common::Form::ECash).has_value(); });
    add("morbex_convert/" + kind, text, [](const std::string& t) {
      char out[MORBEX_TEXT_SIZE];
      return morbex_convert(t.data(), t.size(), MORBEX_FORM_ECASH, out, sizeof out) == MORBEX_OK;
    });
    add("morbex_describe/" + kind, text, [](const std::string& t) {
      morbex_description out{};
      out.size = sizeof out;
      return morbex_describe(t.data(), t.size(), &out) == MORBEX_OK;
    });
    add("morbex_is_valid/" + kind, text,
        [](const std::string& t) { return morbex_is_valid(t.data(), t.size()) == 1; });
    add("Describe+ElectrumScriptHash/" + kind, text, [](const std::string& t) {
      const auto d = address::Describe(t);
      return d && address::ElectrumScriptHash(address::ToAddress(*d)).has_value();
    });
    add("morbex_electrum_script_hash/" + kind, text, [](const std::string& t) {
      char out[MORBEX_TEXT_SIZE];
      return morbex_electrum_script_hash(t.data(), t.size(), out, sizeof out) == MORBEX_OK;
    });
  }
  add("Describe/token", in.Token,
      [](const std::string& t) { return address::Describe(t).has_value(); });
  add("Convert/token_to_bitcoincash", in.Token, [](const std::string& t) {
    return common::Convert(t, common::Form::BitcoinCash).has_value();
  });
  registerDiagnose();
  registerLongTexts();
}

// One goal: the fastest time of `measured` over that of `reference` stays
// within `limit`.
bool goal(const bench::GoalReporter& r, const std::string& measured, const std::string& reference,
          double limit) {
  return bench::checkGoal({measured + " / " + reference, r.Fastest(measured), measured,
                           r.Fastest(reference), reference, limit});
}

// A new call costs no more than what it is built on. Describe and Convert
// do what NewFromString does and also note the form, prefix, case and
// currency, a few nanoseconds; and two calls of the same cost differ by up
// to 6% within one run on a busy machine. The limit allows for both.
constexpr double noMore = 1.10;
// The C interface adds at most 10% to the call it wraps.
constexpr double cOverhead = 1.10;

bool printGoals(const bench::GoalReporter& r) {
  std::printf("\nGoals (fastest CPU time per call, ratios within this run):\n");
  bool ok = true;
  for (const std::string kind : {"legacy", "cashaddr"}) {
    const auto k = "/" + kind;
    ok &= goal(r, "Describe" + k, "NewFromString" + k, noMore);
    ok &= goal(r, "IsValid" + k, "Describe" + k, noMore);
    ok &= goal(r, "Convert" + k, "NewFromString+ECashAddress+Encode" + k, noMore);
    ok &= goal(r, "morbex_get_all_formats" + k, "NewFromString+GetAllFormats" + k, cOverhead);
    ok &= goal(r, "morbex_convert" + k, "Convert" + k, cOverhead);
    ok &= goal(r, "morbex_describe" + k, "Describe" + k, cOverhead);
    ok &= goal(r, "morbex_is_valid" + k, "IsValid" + k, cOverhead);
    ok &= goal(r, "morbex_electrum_script_hash" + k, "Describe+ElectrumScriptHash" + k, cOverhead);
  }
  ok &= goal(r, "morbex_diagnose/two_substitutions_no_prefix",
             "Diagnose/two_substitutions_no_prefix", cOverhead);
  // Each of Diagnose's searches costs at most a millisecond.
  for (const std::string& name : diagnoseCases) {
    ok &= bench::checkGoal({name + " / 1 ms", r.Fastest(name), name, 1e6, "1 ms", 1.0});
  }
  // The dearest call on a text of the longest length read costs at most
  // about 20 ms, what one argument of that length costs the command.
  for (const std::string& name : atBoundNames()) {
    ok &= bench::checkGoal({name + " / 20 ms", r.Fastest(name), name, 20e6, "20 ms", 1.0});
  }
  std::printf("Overall: %s\n", ok ? "PASS" : "FAIL");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithGoals(
      argc, argv,
      {"--benchmark_min_time=0.05", "--benchmark_repetitions=20",
       "--benchmark_enable_random_interleaving=true"},
      [] { registerBenchmarks(makeInputs()); }, printGoals);
}
