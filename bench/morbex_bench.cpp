// Micro-benchmarks of the codecs, the address model and the report writer,
// and the goals that compare them. Every goal is a ratio of two timings of
// the same run, so a slower or busier machine moves both sides alike. The
// timing used is the median over the repetitions of the CPU time per call.
//
// Usage: morbex-bench [Google Benchmark flags]
// The defaults are --benchmark_min_time=0.05, --benchmark_repetitions=9 and
// --benchmark_enable_random_interleaving=true;
// flags given on the command line override them. The exit status is 1 when
// a goal fails or cannot be computed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "harness.hpp"
#include "mixed.hpp"
#include "morbex/address/address.hpp"
#include "morbex/cashaddress/cashaddress.hpp"
#include "morbex/cmd/common/common.hpp"
#include "morbex/cmd/morbex/morbex.hpp"
#include "morbex/cmd/morbex/run.hpp"
#include "morbex/legacy/legacy.hpp"
#include "morbex/morbex.h"
#include "morbex/platform/base58.hpp"
#include "morbex/platform/sha256.hpp"

namespace {

using namespace morbex;

// Each benchmark makes its inputs with its own random generator initialised
// with 42, so the bytes do not depend on which benchmarks a filter selects.
using Generator = std::mt19937_64;
constexpr Generator::result_type generatorStart = 42;

// The texts of the mixed batch that the per-address benchmarks take in turn:
// a hundred of each of its 22 forms.
constexpr std::size_t mixedBatch = 2200;

std::vector<std::uint8_t> randomBytes(Generator& gen, std::size_t size) {
  std::uniform_int_distribution<unsigned> byte(0, 255);
  std::vector<std::uint8_t> out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(byte(gen));
  return out;
}

// The legacy text of a random 20-byte public-key hash.
std::string legacyText(Generator& gen) {
  return *legacy::Encode({legacy::P2KH, randomBytes(gen, 20)});
}

// The Bitcoin Cash CashAddr text, prefix included, of a random 20-byte
// public-key hash.
std::string cashAddrText(Generator& gen) {
  return *cashaddress::Encode(
      {std::string(cashaddress::BitcoinCash.MainNet), cashaddress::P2KH, randomBytes(gen, 20)});
}

void CashAddrDecode(benchmark::State& state) {
  Generator gen(generatorStart);
  const std::string text = cashAddrText(gen);
  if (!cashaddress::Decode(text, cashaddress::BitcoinCash.MainNet)) {
    state.SkipWithError("input does not decode");
    return;
  }
  for (auto _ : state) {
    auto addr = cashaddress::Decode(text, cashaddress::BitcoinCash.MainNet);
    benchmark::DoNotOptimize(addr);
  }
}

void CashAddrEncode(benchmark::State& state) {
  Generator gen(generatorStart);
  const cashaddress::Address addr{std::string(cashaddress::BitcoinCash.MainNet), cashaddress::P2KH,
                                  randomBytes(gen, 20)};
  for (auto _ : state) {
    auto text = cashaddress::Encode(addr);
    benchmark::DoNotOptimize(text);
  }
}

void LegacyDecode(benchmark::State& state) {
  Generator gen(generatorStart);
  const std::string text = legacyText(gen);
  if (!legacy::Decode(text)) {
    state.SkipWithError("input does not decode");
    return;
  }
  for (auto _ : state) {
    auto addr = legacy::Decode(text);
    benchmark::DoNotOptimize(addr);
  }
}

void LegacyEncode(benchmark::State& state) {
  Generator gen(generatorStart);
  const legacy::Address addr{legacy::P2KH, randomBytes(gen, 20)};
  for (auto _ : state) {
    auto text = legacy::Encode(addr);
    benchmark::DoNotOptimize(text);
  }
}

// The reference: one double SHA-256 of a version byte and a 20-byte hash,
// the checksum work of one legacy Decode or Encode.
void DoubleSha256(benchmark::State& state) {
  Generator gen(generatorStart);
  const std::vector<std::uint8_t> data = randomBytes(gen, 21);
  for (auto _ : state) {
    auto digest = platform::DoubleSha256(data);
    benchmark::DoNotOptimize(digest);
  }
}

// The same on the SHA extensions where the CPU has them, as the codecs
// hash one checksum: compare with DoubleSha256_21.
void DoubleSha256Single(benchmark::State& state) {
  Generator gen(generatorStart);
  const std::vector<std::uint8_t> data = randomBytes(gen, 21);
  for (auto _ : state) {
    auto digest = platform::DoubleSha256Single(data);
    benchmark::DoNotOptimize(digest);
  }
}

// Two double SHA-256s of the same 20-byte hash under two version bytes,
// as for the legacy and Copay forms of one address: compare with twice
// DoubleSha256_21.
void DoubleSha256Pair(benchmark::State& state) {
  Generator gen(generatorStart);
  std::vector<std::uint8_t> a = randomBytes(gen, 21);
  std::vector<std::uint8_t> b = a;
  a[0] = 0;
  b[0] = 28;
  for (auto _ : state) {
    auto digests = platform::DoubleSha256Pair(a, b);
    benchmark::DoNotOptimize(digests);
  }
}

// Base58 alone, both ways, on `size` random bytes after a version byte
// that is not zero: the 25 raw bytes of a legacy address, or 65 for a
// 64-byte payload, the largest the short conversions are built for.
void Base58Encode(benchmark::State& state, std::size_t size) {
  Generator gen(generatorStart);
  std::vector<std::uint8_t> raw = randomBytes(gen, size);
  raw[0] = 5;
  for (auto _ : state) {
    auto text = platform::EncodeBase58(raw);
    benchmark::DoNotOptimize(text);
  }
}

void Base58Decode(benchmark::State& state, std::size_t size) {
  Generator gen(generatorStart);
  std::vector<std::uint8_t> raw = randomBytes(gen, size);
  raw[0] = 5;
  const std::string text = platform::EncodeBase58(raw);
  for (auto _ : state) {
    auto bytes = platform::DecodeBase58(text);
    benchmark::DoNotOptimize(bytes);
  }
}

// legacy::Decode of state.range(0) random Base58 symbols, the first not "1"
// so that the whole text is one number. The checksum almost surely fails;
// the Base58 conversion and the hash over all bytes are what is timed.
void LegacyDecodeLong(benchmark::State& state) {
  Generator gen(generatorStart);
  const auto symbols = static_cast<std::size_t>(state.range(0));
  std::uniform_int_distribution<std::size_t> first(1, platform::Base58Alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> any(0, platform::Base58Alphabet.size() - 1);
  std::string text(symbols, '1');
  text[0] = platform::Base58Alphabet[first(gen)];
  for (std::size_t i = 1; i < symbols; ++i) text[i] = platform::Base58Alphabet[any(gen)];
  for (auto _ : state) {
    auto addr = legacy::Decode(text);
    benchmark::DoNotOptimize(addr);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What the command does for one argument: read it, then make all five forms.
void AllFormats(benchmark::State& state, const std::string& text) {
  if (!address::NewFromString(text)) {
    state.SkipWithError("input does not decode");
    return;
  }
  for (auto _ : state) {
    auto addr = address::NewFromString(text);
    auto out = common::GetAllFormats(*addr);
    benchmark::DoNotOptimize(out);
  }
}

// The same for each text of the mixed batch in turn (bench/mixed.hpp): the
// per-address cost of a stream of forms, whose branches do not all go one
// way as they do for one text again and again.
void AllFormatsMixed(benchmark::State& state) {
  const std::vector<std::string> texts = bench::mixedAddresses(mixedBatch);
  for (auto _ : state) {
    for (const std::string& text : texts) {
      auto addr = address::NewFromString(text);
      auto out = common::GetAllFormats(*addr);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

// The mixed batch through the one call that reads a text and writes its
// forms, GetAllFormatsFromString.
void AllFormatsMixedFromString(benchmark::State& state) {
  const std::vector<std::string> texts = bench::mixedAddresses(mixedBatch);
  for (auto _ : state) {
    for (const std::string& text : texts) {
      auto out = common::GetAllFormatsFromString(text);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

// The mixed batch through the C interface's packed batch call, which the
// Python package makes: all members of every text into one buffer.
void JoinedMixed(benchmark::State& state) {
  const std::vector<std::string> texts = bench::mixedAddresses(mixedBatch);
  std::vector<const char*> pointers;
  std::vector<std::size_t> lengths;
  for (const std::string& text : texts) {
    pointers.push_back(text.data());
    lengths.push_back(text.size());
  }
  const std::size_t members = morbex_report_member_count();
  std::vector<char> out(morbex_joined_size(texts.size(), members));
  std::vector<int> codes(texts.size());
  std::size_t used = 0;
  for (auto _ : state) {
    const int status =
        morbex_get_all_formats_joined(pointers.data(), lengths.data(), texts.size(), members,
                                      out.data(), out.size(), &used, codes.data());
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}

// The JSON report of state.range(0) records of 20-byte addresses.
void FormatReport(benchmark::State& state) {
  Generator gen(generatorStart);
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    keys.push_back(i % 2 ? cashAddrText(gen) : legacyText(gen));
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<common::Entry> entries;
  entries.reserve(keys.size());
  for (const std::string& key : keys) {
    entries.push_back({key, *common::GetAllFormats(*address::NewFromString(key))});
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto report = common::FormatReport(entries);
    bytes = report.size();
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
  state.counters["report_bytes"] = static_cast<double>(bytes);
}

// The command in process on state.range(0) mixed addresses (the forms of
// bench/batch), the report and any error line going to /dev/null, on
// state.range(1) threads (0: as many as cmd::Run takes itself).
void CmdRun(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::vector<std::string> texts = bench::mixedAddresses(count);
  std::vector<std::string_view> argv{"morbex"};
  argv.insert(argv.end(), texts.begin(), texts.end());
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  for (auto _ : state) {
    const int status =
        state.range(1) == 0
            ? cmd::Run(argv, null, null)
            : cmd::internal::run(argv, null, null, static_cast<std::size_t>(state.range(1)));
    benchmark::DoNotOptimize(status);
  }
  ::close(null);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The inputs of the AllFormats benchmarks, made once before registration.
struct AllFormatsInputs {
  std::string Legacy;
  std::string CashAddr;
  std::string ECashBare;  // eCash text without prefix: the longest path
};

AllFormatsInputs makeAllFormatsInputs() {
  Generator gen(generatorStart);
  AllFormatsInputs in;
  in.Legacy = legacyText(gen);
  in.CashAddr = cashAddrText(gen);
  const std::string ecash = *cashaddress::Encode(
      {std::string(cashaddress::ECash.MainNet), cashaddress::P2KH, randomBytes(gen, 20)});
  in.ECashBare = ecash.substr(ecash.find(':') + 1);
  return in;
}

void registerBenchmarks(const AllFormatsInputs& in) {
  benchmark::RegisterBenchmark("CashAddrDecode", CashAddrDecode);
  benchmark::RegisterBenchmark("CashAddrEncode", CashAddrEncode);
  benchmark::RegisterBenchmark("LegacyDecode", LegacyDecode);
  benchmark::RegisterBenchmark("LegacyEncode", LegacyEncode);
  benchmark::RegisterBenchmark("DoubleSha256_21", DoubleSha256);
  benchmark::RegisterBenchmark("DoubleSha256Single_21", DoubleSha256Single);
  benchmark::RegisterBenchmark("DoubleSha256Pair_21", DoubleSha256Pair);
  benchmark::RegisterBenchmark("Base58Encode_25", Base58Encode, 25);
  benchmark::RegisterBenchmark("Base58Decode_25", Base58Decode, 25);
  benchmark::RegisterBenchmark("Base58Encode_65", Base58Encode, 65);
  benchmark::RegisterBenchmark("Base58Decode_65", Base58Decode, 65);
  benchmark::RegisterBenchmark("LegacyDecodeLong", LegacyDecodeLong)
      ->Arg(16384)
      ->Arg(32768)
      ->Arg(65536)
      ->Arg(131071);
  benchmark::RegisterBenchmark("AllFormats/legacy", AllFormats, in.Legacy);
  benchmark::RegisterBenchmark("AllFormats/cashaddr", AllFormats, in.CashAddr);
  benchmark::RegisterBenchmark("AllFormats/ecash_no_prefix", AllFormats, in.ECashBare);
  benchmark::RegisterBenchmark("AllFormatsMixed", AllFormatsMixed);
  benchmark::RegisterBenchmark("AllFormatsMixedFromString", AllFormatsMixedFromString);
  benchmark::RegisterBenchmark("JoinedMixed", JoinedMixed);
  benchmark::RegisterBenchmark("FormatReport", FormatReport)
      ->Arg(20000)
      ->Unit(benchmark::kMillisecond);
  // A run of 1,000 addresses takes about a millisecond: longer measuring
  // keeps the per-address comparison of goal (f) out of the noise. The
  // goals take the serial run; the threaded one, whose CPU time is spread
  // over threads, is timed by the clock.
  benchmark::RegisterBenchmark("CmdRun", CmdRun)
      ->MinTime(0.5)
      ->Args({1000, 1})
      ->Args({20000, 1})
      ->Args({40000, 1})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CmdRunThreads", CmdRun)
      ->MinTime(0.5)
      ->Args({20000, 0})
      ->Args({20000, 2})
      ->Args({20000, 4})
      ->Args({20000, 8})
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

std::optional<double> sum(std::optional<double> a, std::optional<double> b, double factor = 1) {
  if (!a || !b) return std::nullopt;
  return (*a + *b) * factor;
}

std::optional<double> scale(std::optional<double> a, double factor) {
  if (!a) return std::nullopt;
  return *a * factor;
}

bool printGoals(const bench::GoalReporter& r) {
  std::printf("\nGoals (median CPU time per call, ratios within this run):\n");
  const auto median = [&r](const std::string& name) { return r.Median(name); };
  const auto sha = median("DoubleSha256_21");
  bool ok = true;
  ok &= bench::checkGoal({"(a) legacy Decode+Encode, 20 B <= 3 x two double SHA-256",
                          sum(median("LegacyDecode"), median("LegacyEncode")), "Decode+Encode",
                          scale(sha, 2), "2 x DoubleSha256(21 B)", 3, false});
  ok &= bench::checkGoal({"(b) CashAddr Decode+Encode, 20 B <= 4 x one double SHA-256",
                          sum(median("CashAddrDecode"), median("CashAddrEncode")), "Decode+Encode",
                          sha, "DoubleSha256(21 B)", 4, false});
  ok &= bench::checkGoal({"(c) legacy::Decode 131,071 symbols < 32 x 16,384 symbols",
                          median("LegacyDecodeLong/131071"), "131,071 symbols",
                          median("LegacyDecodeLong/16384"), "16,384 symbols", 32, true});
  ok &= bench::checkGoal({"(c) legacy::Decode 131,071 symbols < 4 x 65,536 symbols",
                          median("LegacyDecodeLong/131071"), "131,071 symbols",
                          median("LegacyDecodeLong/65536"), "65,536 symbols", 4, true});
  ok &= bench::checkGoal({"(d) legacy address to five forms <= 6 x one double SHA-256",
                          median("AllFormats/legacy"), "NewFromString+GetAllFormats", sha,
                          "DoubleSha256(21 B)", 6, false});
  ok &= bench::checkGoal({"(d) CashAddr address to five forms <= 6 x one double SHA-256",
                          median("AllFormats/cashaddr"), "NewFromString+GetAllFormats", sha,
                          "DoubleSha256(21 B)", 6, false});
  ok &= bench::checkGoal({"(d) mixed batch to five forms, per address <= 4.3 x double SHA-256",
                          scale(median("AllFormatsMixed"), 1.0 / mixedBatch),
                          "NewFromString+GetAllFormats", sha, "DoubleSha256(21 B)", 4.3, false});
  ok &= bench::checkGoal({"(d) mixed batch, C joined call, per address <= 4.5 x double SHA-256",
                          scale(median("JoinedMixed"), 1.0 / mixedBatch),
                          "morbex_get_all_formats_joined", sha, "DoubleSha256(21 B)", 4.5, false});
  ok &= bench::checkGoal({"(e) serial cmd::Run, 20,000 addresses <= 7 x double SHA-256 each",
                          scale(median("CmdRun/20000/1"), 1.0 / 20000), "cmd::Run per address", sha,
                          "DoubleSha256(21 B)", 7, false});
  ok &= bench::checkGoal({"(f) serial cmd::Run per address, 40,000 <= 1.2 x 1,000 addresses",
                          scale(median("CmdRun/40000/1"), 1.0 / 40000), "at 40,000",
                          scale(median("CmdRun/1000/1"), 1.0 / 1000), "at 1,000", 1.2, false});
  if (const auto single = median("DoubleSha256Single_21"); single && sha) {
    std::printf("  (info) one double SHA-256 of 21 B as the codecs hash it: %.1f ns, %.2f x D\n",
                *single, *single / *sha);
  }
  if (const auto pair = median("DoubleSha256Pair_21"); pair && sha) {
    std::printf("  (info) two double SHA-256s of 21 B as one pair: %.1f ns, %.2f x two alone\n",
                *pair, *pair / (2 * *sha));
  }
  if (const auto bare = median("AllFormats/ecash_no_prefix"); bare && sha) {
    std::printf(
        "  (info) eCash text without prefix to five forms: %.1f ns, %.2f x double SHA-256\n", *bare,
        *bare / *sha);
  }
  if (const auto one = median("AllFormatsMixedFromString"); one && sha) {
    std::printf(
        "  (info) mixed batch through GetAllFormatsFromString, per address: %.1f ns, %.2f x D\n",
        *one / mixedBatch, *one / mixedBatch / *sha);
  }
  if (const auto report = median("FormatReport/20000")) {
    std::printf("  (info) FormatReport of 20,000 records: %.2f ms, %.0f ns per record\n",
                *report / 1e6, *report / 20000);
  }
  std::printf("Overall: %s\n", ok ? "PASS" : "FAIL");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // A fixed threshold for mapping large blocks: every iteration of a
  // benchmark then reuses the heap's pages, whatever ran before it, instead
  // of mapping fresh ones whenever a block is as large as the last one
  // freed. The whole process, page faults included, is bench/batch's part.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // The repetitions of all benchmarks are run in a random order, so that
  // a machine that gets busier or quieter meanwhile weighs on both sides of
  // a goal alike.
  return bench::runWithGoals(
      argc, argv,
      {"--benchmark_min_time=0.05", "--benchmark_repetitions=9",
       "--benchmark_enable_random_interleaving=true"},
      [] { registerBenchmarks(makeAllFormatsInputs()); }, printGoals);
}
