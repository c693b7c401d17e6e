// The package's cost per address, in one run, against two JavaScript
// libraries doing the same work and against the C library's batch call:
//
//     node bench/bench.js BUILD [COUNT [ROUNDS]]      (in js/)
//
// BUILD is a CMake build folder configured with -DMORBEX_BENCH=ON: the
// addresses come from BUILD/bench/morbex-genaddrs (COUNT, default 20000, of
// the mixed forms of bench/: six legacy version bytes, six CashAddr
// prefixes in both cases, the two main-network ones also without prefix),
// and the C timing from BUILD/bench/morbex-python-batch, which times
// morbex_get_all_formats_joined on them through the shared library.
//
// Each text is read and written in the report's five forms by:
// - morbex.getAllFormatsMany on all texts in one call, and
//   morbex.getAllFormats on one text at a time;
// - the module's batch call alone, morbex_get_all_formats_joined on the
//   texts already in its memory: the floor of the package's batch; and
//   the same call on one text at a time, the floor of getAllFormats. What
//   the package takes beyond these is its JavaScript layer's;
// - @bitauth/libauth: decodeBase58Address, else the CashAddr decoders
//   (decodeCashAddressNonStandard, decodeCashAddressFormatWithoutPrefix for
//   a text without prefix), then encodeCashAddressNonStandard with both
//   currencies' prefixes, encodeBase58Address twice and binToHex;
// - ecashaddrjs with bs58check: bs58check.decode, else decodeCashAddress,
//   then encodeCashAddress twice and bs58check.encode twice.
// Both libraries' forms are checked against the package's on every text
// before the clock starts, so that all do the same work.
//
// The rounds (default 11) take turns, C first, the order of the rest
// turning from round to round, so that a busy machine slows all alike; in
// a round each way is timed REPEAT times and its best kept, as the C side
// keeps its best; the mean of every call of a way is shown beside its
// median, for the collector's work that the best leaves out. Goals, on
// the medians: getAllFormatsMany at least 20
// times as fast as libauth, getAllFormats at least 10 times, and the
// package's batch at most 4 times the C batch's cost (WebAssembly has no
// SHA extensions). Exits 1 when a goal fails, 2 when the run cannot be
// made (a library that disagrees, a missing program).
import {
  binToHex,
  decodeBase58Address,
  decodeCashAddressFormatWithoutPrefix,
  decodeCashAddressNonStandard,
  encodeBase58Address,
  encodeCashAddressNonStandard,
} from '@bitauth/libauth';
import bs58check from 'bs58check';
import { decodeCashAddress, encodeCashAddress } from 'ecashaddrjs';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import * as morbex from '../index.js';

const REPEAT = 3;
const goals = {
  'libauth / getAllFormatsMany': { at: 'least', limit: 20 },
  'libauth / getAllFormats': { at: 'least', limit: 10 },
  'getAllFormatsMany / C batch': { at: 'most', limit: 4 },
};

// What the two libraries need to write the five forms: the networks by
// prefix and by legacy version byte, and the prefixes and version bytes by
// network. These are the comparison's own tables, not the package's.
const prefixNetwork = {
  bitcoincash: 'main',
  ecash: 'main',
  bchtest: 'test',
  ectest: 'test',
  bchreg: 'regtest',
  ecregtest: 'regtest',
};
const ecashPrefix = { main: 'ecash', test: 'ectest', regtest: 'ecregtest' };
const bitcoinCashPrefix = { main: 'bitcoincash', test: 'bchtest', regtest: 'bchreg' };
// version byte -> [network, type: 0 P2KH, 1 P2SH]; regtest has none of its own.
const legacyVersions = new Map([
  [0, ['main', 0]],
  [5, ['main', 1]],
  [28, ['main', 0]],
  [40, ['main', 1]],
  [111, ['test', 0]],
  [196, ['test', 1]],
]);
// [type][network] -> [legacy, copay] version bytes, and libauth's names.
const legacyBytes = [
  { main: [0, 28], test: [111, 111], regtest: [0, 28] },
  { main: [5, 40], test: [196, 196], regtest: [5, 40] },
];
const libauthNames = new Map([
  [0, 'p2pkh'],
  [28, 'p2pkhCopayBCH'],
  [111, 'p2pkhTestnet'],
  [5, 'p2sh20'],
  [40, 'p2sh20CopayBCH'],
  [196, 'p2sh20Testnet'],
]);
const ecashTypes = ['p2pkh', 'p2sh'];

// The report's hash: "0x" and the payload as one number in upper-case
// hexadecimal digits, of even count, "0x00" for zero.
function hashText(hex) {
  const digits = hex.replace(/^(00)+/, '').toUpperCase();
  return digits === '' ? '0x00' : `0x${digits}`;
}

function cashAddress(prefix, typeBits, payload) {
  return encodeCashAddressNonStandard({ prefix, typeBits, payload }).address;
}

function libauthFormats(text) {
  let network;
  let type;
  let payload;
  const legacy = decodeBase58Address(text);
  if (typeof legacy !== 'string') {
    const known = legacyVersions.get(legacy.version);
    if (known === undefined) throw new Error(`unknown version byte ${legacy.version}`);
    [network, type] = known;
    payload = legacy.payload;
  } else {
    const decoded = text.includes(':')
      ? decodeCashAddressNonStandard(text)
      : decodeCashAddressFormatWithoutPrefix(text, ['bitcoincash', 'ecash']);
    if (typeof decoded === 'string') throw new Error(decoded);
    network = prefixNetwork[decoded.prefix];
    type = decoded.typeBits ?? decoded.version >> 3;
    payload = decoded.payload;
  }
  const [legacyByte, copayByte] = legacyBytes[type][network];
  return {
    ecashaddr: cashAddress(ecashPrefix[network], type, payload),
    bitcoincashaddr: cashAddress(bitcoinCashPrefix[network], type, payload),
    legacy: encodeBase58Address(libauthNames.get(legacyByte), payload),
    copay: encodeBase58Address(libauthNames.get(copayByte), payload),
    hash: hashText(binToHex(payload)),
  };
}

function hexToBytes(hex) {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

function legacyText(version, payload) {
  const raw = new Uint8Array(payload.length + 1);
  raw[0] = version;
  raw.set(payload, 1);
  return bs58check.encode(raw);
}

function ecashaddrjsFormats(text) {
  let network;
  let type;
  let hash;
  let payload;
  let raw = null;
  try {
    raw = bs58check.decode(text);
  } catch {
    // Not Base58Check: a CashAddr text, or nothing.
  }
  if (raw !== null) {
    const known = legacyVersions.get(raw[0]);
    if (known === undefined) throw new Error(`unknown version byte ${raw[0]}`);
    [network, type] = known;
    payload = raw.subarray(1);
    hash = Buffer.from(payload).toString('hex');
  } else {
    const decoded = decodeCashAddress(text);
    network = prefixNetwork[decoded.prefix];
    type = ecashTypes.indexOf(decoded.type);
    hash = decoded.hash;
    payload = hexToBytes(hash);
  }
  const [legacyByte, copayByte] = legacyBytes[type][network];
  return {
    ecashaddr: encodeCashAddress(ecashPrefix[network], ecashTypes[type], hash),
    bitcoincashaddr: encodeCashAddress(bitcoinCashPrefix[network], ecashTypes[type], hash),
    legacy: legacyText(legacyByte, payload),
    copay: legacyText(copayByte, payload),
    hash: hashText(hash),
  };
}

// The module's batch call alone, without the package's layer: a fresh
// instance of morbex.wasm with the texts written into its memory once, in
// crossings of `each` texts, and a function that makes the calls. What is
// left of the package's time is its layer's.
function moduleBatch(texts, each) {
  const module = new WebAssembly.Module(readFileSync(new URL('../morbex.wasm', import.meta.url)));
  const c = new WebAssembly.Instance(module, {}).exports;
  c._initialize();
  const members = c.morbex_report_member_count();
  const outSize = c.morbex_joined_size(each, members);
  const out = c.malloc(outSize + 8 + 4 * each);
  const used = (out + outSize + 3) & ~3; // then the codes
  const crossings = [];
  for (let first = 0; first < texts.length; first += each) {
    const chunk = texts.slice(first, first + each).map((text) => new TextEncoder().encode(text));
    const room = chunk.reduce((sum, text) => sum + text.length, 0);
    const at = c.malloc(8 * chunk.length + room);
    const words = new Uint32Array(c.memory.buffer, at, 2 * chunk.length);
    let next = at + 8 * chunk.length;
    chunk.forEach((text, i) => {
      new Uint8Array(c.memory.buffer).set(text, next);
      words[i] = next;
      words[chunk.length + i] = text.length;
      next += text.length;
    });
    crossings.push([at, at + 4 * chunk.length, chunk.length]);
  }
  return () => {
    for (const [pointers, lengths, count] of crossings) {
      const code = c.morbex_get_all_formats_joined(pointers, lengths, count, members, out, outSize,
        used, used + 4);
      if (code !== 0) throw new Error(`morbex_get_all_formats_joined gives ${code}`);
    }
  };
}

// The least time per address, in nanoseconds, of REPEAT calls; every
// call's time is added to `all`. The least leaves out most of the
// collector's work, which falls on some calls and not on others; the mean
// of all calls shows it.
function best(call, count, all) {
  let least = Infinity;
  for (let r = 0; r < REPEAT; ++r) {
    const start = process.hrtime.bigint();
    call();
    const time = Number(process.hrtime.bigint() - start) / count;
    all.push(time);
    least = Math.min(least, time);
  }
  return least;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function main(argv) {
  if (argv.length < 1 || argv.length > 3) {
    process.stderr.write('usage: node bench/bench.js BUILD [COUNT [ROUNDS]]\n');
    return 2;
  }
  const build = path.resolve(argv[0]);
  const count = Number(argv[1] ?? 20000);
  const rounds = Number(argv[2] ?? 11);
  const lines = execFileSync(path.join(build, 'bench/morbex-genaddrs'), [String(count)], {
    maxBuffer: 1 << 30,
  });
  const texts = lines.toString().split('\n').slice(0, -1);
  const folder = mkdtempSync(path.join(tmpdir(), 'morbex-bench-'));
  const file = path.join(folder, 'addresses.txt');
  writeFileSync(file, lines);

  // The same forms from all three, for every text.
  const reports = morbex.getAllFormatsMany(texts);
  const others = { libauth: libauthFormats, 'ecashaddrjs + bs58check': ecashaddrjsFormats };
  for (const [i, report] of reports.entries()) {
    if (report instanceof Error) throw new Error(`morbex refuses ${texts[i]}: ${report.message}`);
    for (const [name, formats] of Object.entries(others)) {
      const theirs = JSON.stringify(formats(texts[i]));
      if (theirs !== JSON.stringify(report))
        throw new Error(`${name} differs on ${texts[i]}: ${theirs} != ${JSON.stringify(report)}`);
    }
  }

  const one = morbex.getAllFormats;
  const ways = {
    'module batch call': moduleBatch(texts, 512),
    'module, one text a call': moduleBatch(texts, 1),
    getAllFormatsMany: () => morbex.getAllFormatsMany(texts),
    getAllFormats: () => texts.map((text) => one(text)),
    libauth: () => texts.map(libauthFormats),
    'ecashaddrjs + bs58check': () => texts.map(ecashaddrjsFormats),
  };
  const names = Object.keys(ways);
  const times = { 'C batch (joined)': [], ...Object.fromEntries(names.map((n) => [n, []])) };
  const every = Object.fromEntries(names.map((n) => [n, []]));
  for (const way of Object.values(ways)) way(); // the JIT's first pass, untimed
  for (let round = 0; round < rounds; ++round) {
    const c = execFileSync(path.join(build, 'bench/morbex-python-batch'), [file, String(REPEAT)])
      .toString()
      .trim()
      .split('\n')
      .map((line) => Number(line.split(' ')[1]));
    times['C batch (joined)'].push(Math.min(...c));
    for (let k = 0; k < names.length; ++k) {
      const name = names[(round + k) % names.length];
      times[name].push(best(ways[name], count, every[name]));
    }
  }
  rmSync(folder, { recursive: true });

  const medians = Object.fromEntries(Object.entries(times).map(([n, v]) => [n, median(v)]));
  console.log(
    `${count} addresses, ${rounds} rounds, ns per address: median (range) ` +
      `(morbex ${morbex.version()}, Node ${process.versions.node}), and the mean of all calls:`,
  );
  const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
  for (const [name, value] of Object.entries(medians)) {
    const range = `${Math.min(...times[name]).toFixed(0)}-${Math.max(...times[name]).toFixed(0)}`;
    const all = every[name] ? `  mean ${mean(every[name]).toFixed(0).padStart(7)}` : '';
    console.log(`  ${name.padEnd(24)} ${value.toFixed(0).padStart(7)} ${`(${range})`.padEnd(all ? 13 : 0)}${all}`);
  }
  const ratios = {
    'libauth / getAllFormatsMany': medians.libauth / medians.getAllFormatsMany,
    'libauth / getAllFormats': medians.libauth / medians.getAllFormats,
    'ecashaddrjs / getAllFormatsMany':
      medians['ecashaddrjs + bs58check'] / medians.getAllFormatsMany,
    'ecashaddrjs / getAllFormats': medians['ecashaddrjs + bs58check'] / medians.getAllFormats,
    'getAllFormatsMany / C batch': medians.getAllFormatsMany / medians['C batch (joined)'],
    'getAllFormats / C batch': medians.getAllFormats / medians['C batch (joined)'],
    'module batch call / C batch': medians['module batch call'] / medians['C batch (joined)'],
    'libauth / module batch call': medians.libauth / medians['module batch call'],
  };
  console.log('The JavaScript layer, the medians less the module\'s calls alone:');
  console.log(`  getAllFormatsMany ${(medians.getAllFormatsMany - medians['module batch call']).toFixed(0)} ns an address`);
  console.log(`  getAllFormats     ${(medians.getAllFormats - medians['module, one text a call']).toFixed(0)} ns a call`);
  const layer = mean(every.getAllFormatsMany) - mean(every['module batch call']);
  console.log(`  getAllFormatsMany ${layer.toFixed(0)} ns an address, the means of all calls`);
  let failed = false;
  console.log('Ratios of the medians:');
  for (const [name, ratio] of Object.entries(ratios)) {
    let line = `  ${name.padEnd(32)} ${ratio.toFixed(2).padStart(7)}x`;
    const goal = goals[name];
    if (goal) {
      const ok = goal.at === 'least' ? ratio >= goal.limit : ratio <= goal.limit;
      failed ||= !ok;
      const sign = goal.at === 'least' ? '>=' : '<=';
      line += `  (goal ${sign} ${goal.limit}x) ${ok ? 'ok' : 'FAILED'}`;
    }
    console.log(line);
  }
  return failed ? 1 : 0;
}

try {
  process.exitCode = main(process.argv.slice(2));
} catch (error) {
  process.stderr.write(`bench.js: ${error.message}\n`);
  process.exitCode = 2;
}
