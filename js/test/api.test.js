// The package against the morbex command's report, and its own contract:
// argument checks, texts as strings and bytes, errors, the version.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe as group, test } from 'node:test';

import * as morbex from '../index.js';
import { commandReport, source } from './support.js';

const { AddressType, ErrorCode, Form, MorbexError, Network } = morbex;

const hex = (text) => Uint8Array.from(text.match(/../g) ?? [], (pair) => parseInt(pair, 16));
const payloadOf = (size) => Uint8Array.from({ length: size }, (_, i) => (i * 37 + size) & 0xff);

// Every CashAddr size, both types, every network, both currencies' prefixes,
// in lower and upper case and (on the main network) without a prefix; the
// legacy and Copay forms of each.
const generated = [];
for (const size of [20, 24, 28, 32, 40, 48, 56, 64]) {
  for (const type of [AddressType.P2KH, AddressType.P2SH]) {
    for (const network of Object.values(Network)) {
      for (const form of [Form.ECASH, Form.BITCOINCASH, Form.LEGACY, Form.COPAY]) {
        const text = morbex.encode(type, payloadOf(size), network, form);
        generated.push(text);
        if (form === Form.ECASH || form === Form.BITCOINCASH) {
          generated.push(text.toUpperCase());
          if (network === Network.MAIN) generated.push(text.slice(text.indexOf(':') + 1));
        }
      }
    }
  }
}
const accepted = [
  'ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se',
  '16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu',
  'qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw',
  'ECTEST:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EYH6KRZZK3',
  'bchreg:qr7fzmep8g7h7ymfxy74lgc0v950j3r295m39d8z59',
  'H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w',
  ...generated,
];
// Texts the command refuses, each for its own reason, and the texts of its
// end-to-end tests that its error lines quote: controls, bytes that are no
// UTF-8, a surrogate, DEL, far beyond ASCII.
const enc = (text) => new TextEncoder().encode(text);
const refused = [
  '', 'hello', new Uint8Array([0xff]),
  'ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4sE', // mixed case
  'ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4sf', // checksum
  '1Wh4bh', // empty payload
  'LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd', // version byte 48
  'bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe', // token-aware
  'pref:pr6m7j9njldwwzlg9v7v53unlr4jkmx6ey65nvtks5', // unknown prefix
  'bitcoincash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2:', '\x01\x1b\x1f',
  new Uint8Array([0x78, 0xff, 0x79]), new Uint8Array([0xc3, 0x28]),
  new Uint8Array([0xed, 0xa0, 0x80]), '\x7f', 'ecash:\u00e9', '\u{1f4a9}', '-', '--',
  'ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4s', '1'.repeat(100),
  'z'.repeat(131071),
];
const report = commandReport([...accepted, ...refused]);

group('getAllFormats is the command report', () => {
  test('every accepted text, as a string and as its bytes, in the report order', () => {
    for (const text of accepted) {
      const want = report.records.get(text);
      assert.ok(want, `the command refuses ${text}`);
      const got = morbex.getAllFormats(text);
      assert.deepEqual(Object.entries(got), Object.entries(want), text);
      assert.deepEqual(morbex.getAllFormats(enc(text)), got, text);
      assert.equal(morbex.isValid(text), true, text);
    }
  });

  test('every refused text: the code and the exact message', () => {
    for (const text of refused) {
      const message = report.messages.get(text);
      assert.ok(message, `the command converts ${text}`);
      assert.throws(() => morbex.getAllFormats(text), (e) => {
        assert.ok(e instanceof MorbexError);
        assert.ok(e instanceof Error);
        assert.equal(e.message, message, String(text).slice(0, 60));
        assert.equal(e.name, 'MorbexError');
        assert.equal(morbex.errorText(e.code), message.replace(/(: \d+| \(\d+ != \d+\))$/, ''));
        return true;
      });
      assert.equal(morbex.isValid(text), false, String(text).slice(0, 60));
    }
  });

  test('one text gives what a batch of it gives, whichever way its bytes go in', () => {
    // A text of up to 3072 bytes of UTF-8 goes into room kept in the
    // module's memory; a longer one, or one whose UTF-8 outgrows it, as a
    // batch of one. Each is read alone: the next text is not mixed with it.
    // 1100 ASCII characters fit in that room, though three bytes each would not.
    const bytesOf = (length) => new Uint8Array(length).fill(0x71);
    const outcome = (call) => {
      let result;
      try {
        result = call();
      } catch (error) {
        result = error;
      }
      return result instanceof MorbexError ? [result.code, result.message] : result;
    };
    const cases = [
      // Short ASCII strings are copied by hand, the rest by encodeInto.
      ['128 ASCII characters', accepted[0].padEnd(128, 'q')],
      ['129 ASCII characters', accepted[0].padEnd(129, 'q')],
      ['U+007F last', `${accepted[1]}\x7f`],
      ['U+0080 last', `${accepted[1]}\x80`],
      ['U+0080 first', `\x80${accepted[1]}`],
      ['3072 ASCII bytes', 'q'.repeat(3072)],
      ['3073 ASCII bytes', 'q'.repeat(3073)],
      ['1100 ASCII bytes', 'q'.repeat(1100)],
      ['3072 bytes of 3-byte characters', '\u20ac'.repeat(1024)],
      ['3075 bytes of 3-byte characters', '\u20ac'.repeat(1025)],
      ['a surrogate pair that ends at 3072 bytes', `${'q'.repeat(3068)}\u{1f4a9}`],
      ['a surrogate pair past 3072 bytes', `${'q'.repeat(3070)}\u{1f4a9}`],
      ['a lone surrogate at the end', `${'q'.repeat(3069)}\ud83d`],
      ['an address and then a non-ASCII character', `${accepted[0]}\u00e9`],
      ['3072 bytes', bytesOf(3072)],
      ['3073 bytes', bytesOf(3073)],
      // Texts that grow the module's memory, which the next text is read from.
      ['4 MiB of bytes', bytesOf(4 << 20)],
      ['4 Mi 3-byte characters', '\u20ac'.repeat(4 << 20)],
    ];
    // The other calls on one text write a string into the same room, and
    // its bytes elsewhere.
    const read = (text) => {
      const { form, reason, detail } = morbex.diagnose(text);
      return [outcome(() => morbex.describe(text)), form, reason, detail];
    };
    for (const [name, text] of cases) {
      if (typeof text === 'string') assert.deepEqual(read(text), read(enc(text)), name);
      for (const next of [accepted[1], enc(accepted[3]), accepted[0]]) {
        const alone = outcome(() => morbex.getAllFormats(text));
        assert.deepEqual(alone, outcome(() => morbex.getAllFormatsMany([text])[0]), name);
        const want = report.records.get(typeof next === 'string' ? next : accepted[3]);
        assert.deepEqual(morbex.getAllFormats(next), want, name);
        assert.equal(morbex.convert(next, Form.LEGACY), want.legacy, name);
      }
    }
  });

  test('getAllFormatsMany gives each record or error in order, across its batches', () => {
    const texts = [...accepted, ...refused];
    for (const count of [0, 1, 127, 128, 129, 511, 512, 513, 1025, 4097, 9000]) {
      const chosen = Array.from({ length: count }, (_, i) => texts[(i * 7) % texts.length]);
      const results = morbex.getAllFormatsMany(chosen);
      assert.equal(results.length, count);
      results.forEach((result, i) => {
        const text = chosen[i];
        if (report.records.has(text)) assert.deepEqual(result, report.records.get(text));
        else assert.equal(result.message, report.messages.get(text));
      });
    }
    // Any iterable, a generator included.
    assert.deepEqual(morbex.getAllFormatsMany(new Set([accepted[0]]))[0], report.records.get(accepted[0]));
  });

  test('getAllFormatsMany reads each text alone, whatever the texts beside it', () => {
    // ASCII strings go in as one copy; beside another kind of text each goes
    // alone. Two halves of a surrogate pair in neighbouring texts stay two
    // lone surrogates, each read as U+FFFD.
    const outcome = (text) => {
      try {
        return morbex.getAllFormats(text);
      } catch (error) {
        return error.message;
      }
    };
    const batches = [
      [accepted[0], accepted[1], 'ecash:\ud83d', '\udca9', accepted[2]],
      [accepted[1], enc(accepted[0]), accepted[3]],
      [accepted[0], 'ecash:\u00e9', accepted[1]],
      [accepted[2], 'z'.repeat(131071), accepted[0]],
      [accepted[3]],
    ];
    for (const batch of batches) {
      const results = morbex.getAllFormatsMany(batch);
      results.forEach((result, i) => {
        assert.deepEqual(result instanceof MorbexError ? result.message : result, outcome(batch[i]));
      });
    }
  });

  test('a record is a plain object of five own string members, whichever way it is made', () => {
    const text = accepted[0];
    const keys = ['ecashaddr', 'bitcoincashaddr', 'legacy', 'copay', 'hash'];
    const ways = {
      getAllFormats: () => morbex.getAllFormats(text),
      'getAllFormats, bytes': () => morbex.getAllFormats(enc(text)),
      'getAllFormatsMany, one': () => morbex.getAllFormatsMany([text])[0],
      'getAllFormatsMany, a later batch': () => morbex.getAllFormatsMany(Array(300).fill(text))[299],
    };
    for (const [name, make] of Object.entries(ways)) {
      const record = make();
      assert.equal(Object.getPrototypeOf(record), Object.prototype, name);
      assert.equal(record.constructor, Object, name);
      assert.deepEqual(Object.keys(record), keys, name);
      for (const key of keys) {
        assert.deepEqual(Object.getOwnPropertyDescriptor(record, key),
          { value: report.records.get(text)[key], writable: true, enumerable: true, configurable: true },
          `${name}: ${key}`);
      }
      assert.equal(JSON.stringify(record), JSON.stringify(report.records.get(text)), name);
    }
  });

  test('a record has its own members even where Object.prototype has members of their names', () => {
    const text = accepted[0];
    const want = report.records.get(text);
    const members = {
      ecashaddr: { set() { throw new Error('the setter was called'); }, configurable: true },
      hash: { value: 'inherited', writable: false, configurable: true },
    };
    Object.defineProperties(Object.prototype, members);
    try {
      for (const record of [morbex.getAllFormats(text), morbex.getAllFormatsMany([text, text])[1]]) {
        assert.deepEqual(Object.entries(record), Object.entries(want));
        assert.equal(Object.getPrototypeOf(record), Object.prototype);
      }
    } finally {
      for (const key of Object.keys(members)) delete Object.prototype[key];
    }
    assert.deepEqual(Object.entries(morbex.getAllFormats(text)), Object.entries(want));
  });

  test('convert gives each member of the report, and encode the same texts', () => {
    const members = { ecashaddr: Form.ECASH, bitcoincashaddr: Form.BITCOINCASH, legacy: Form.LEGACY,
      copay: Form.COPAY, hash: Form.HASH };
    for (const text of accepted) {
      const want = report.records.get(text);
      const d = morbex.describe(text);
      for (const [member, form] of Object.entries(members)) {
        assert.equal(morbex.convert(text, form), want[member], `${text} ${member}`);
        if (d.type <= AddressType.P2SH) {
          assert.equal(morbex.encode(d.type, d.payload, d.network, form), want[member]);
        }
      }
    }
  });
});

test('describe', () => {
  const cases = [
    ['ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se', { form: 0, prefix: 'ecash', currency: 2,
      upperCase: false, network: 0, type: 0, payload: '0102030405060708090a0b0c0d0e0f1011121314' }],
    ['ECTEST:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EYH6KRZZK3', { form: 0, prefix: 'ECTEST', currency: 2,
      upperCase: true, network: 1, type: 1, payload: 'f5bf48b397dae70be82b3cca4793f8eb2b6cdac9' }],
    ['qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw', { form: 0, prefix: null, currency: 1,
      upperCase: false, network: 0, type: 0, payload: '0102030405060708090a0b0c0d0e0f1011121314' }],
    ['bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe', { form: 0, prefix: 'bitcoincash',
      currency: 1, upperCase: false, network: 0, type: 2, payload: 'f5bf48b397dae70be82b3cca4793f8eb2b6cdac9' }],
    ['16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu', { form: 1, prefix: null, currency: null, upperCase: false,
      network: 0, type: 0, payload: '0102030405060708090a0b0c0d0e0f1011121314' }],
    ['CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU', { form: 2, prefix: null, currency: null, upperCase: false,
      network: 0, type: 0, payload: '0102030405060708090a0b0c0d0e0f1011121314' }],
  ];
  for (const [text, want] of cases) {
    const got = morbex.describe(text);
    assert.ok(got.payload instanceof Uint8Array);
    assert.deepEqual({ ...got, payload: Buffer.from(got.payload).toString('hex') }, want, text);
  }
});

test('the script functions', () => {
  const text = '16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu';
  const bytecode = morbex.lockingBytecode(text);
  assert.ok(bytecode instanceof Uint8Array);
  assert.equal(Buffer.from(bytecode).toString('hex'), '76a9140102030405060708090a0b0c0d0e0f101112131488ac');
  assert.equal(morbex.payloadHex(text), '0102030405060708090a0b0c0d0e0f1011121314');
  assert.equal(morbex.electrumScriptHash(text).length, 64);
  assert.equal(morbex.fromLockingBytecode(bytecode), 'ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se');
  assert.equal(morbex.fromLockingBytecode(bytecode, Network.TEST, Form.LEGACY),
    'mfcHP2WMCVLsVZA8yrovmhMgxNFW9r98xw');
  const p2sh32 = morbex.encode(AddressType.P2SH, payloadOf(32));
  assert.equal(morbex.fromLockingBytecode(morbex.lockingBytecode(p2sh32)), p2sh32);
  // A long legacy payload has more hex digits than a result buffer holds.
  const long = morbex.encode(AddressType.P2KH, payloadOf(20), Network.MAIN, Form.LEGACY);
  assert.equal(morbex.payloadHex(long), Buffer.from(payloadOf(20)).toString('hex'));
});

test('any prefix, both ways', () => {
  const payload = hex('f5bf48b397dae70be82b3cca4793f8eb2b6cdac9');
  const text = morbex.encodeWithPrefix('prefix', 15, payload);
  assert.equal(text, 'prefix:0r6m7j9njldwwzlg9v7v53unlr4jkmx6ey3qnjwsrf');
  assert.deepEqual(morbex.decodeAnyPrefix(text), { prefix: 'prefix', type: 15, payload });
  assert.deepEqual(morbex.decodeAnyPrefix(text.toUpperCase()), { prefix: 'prefix', type: 15, payload });
  assert.equal(morbex.encodeWithPrefix(enc('etoken'), 0, payload),
    morbex.encodeWithPrefix('etoken', 0, payload));
});

test('errors carry the code and the library message', () => {
  const cases = [
    [() => morbex.convert('1Wh4bh', Form.ECASH), ErrorCode.INVALID_ADDRESS_SIZE, 'invalid address size'],
    [() => morbex.convert('x', 99), ErrorCode.INVALID_ARGUMENT, 'invalid argument'],
    [() => morbex.describe('LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd'), ErrorCode.UNKNOWN_ADDRESS_TYPE,
      'unknown address type: 48'],
    [() => morbex.encode(AddressType.TOKEN_P2KH, payloadOf(20)), ErrorCode.INVALID_ADDRESS_TYPE,
      'invalid address type'],
    [() => morbex.encode(AddressType.P2KH, payloadOf(21)), ErrorCode.INVALID_ADDRESS_SIZE,
      'invalid address size'],
    [() => morbex.encode(AddressType.P2KH, payloadOf(20), 3), ErrorCode.INVALID_ARGUMENT, 'invalid argument'],
    [() => morbex.encodeWithPrefix('Bad', 0, payloadOf(20)), ErrorCode.INVALID_PREFIX, 'invalid prefix'],
    [() => morbex.decodeAnyPrefix('qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw'), ErrorCode.NO_VIABLE_PREFIX,
      'no viable prefix found in address'],
    [() => morbex.decodeAnyPrefix('prefix:0r6m7j9njldwwzlg9v7v53unlr4jkmx6ey3qnjwsr'),
      ErrorCode.CHECKSUM_FAILED, 'checksum verification failed'],
    [() => morbex.lockingBytecode(morbex.encode(AddressType.P2KH, payloadOf(24))),
      ErrorCode.NO_LOCKING_BYTECODE, 'no standard locking bytecode for this address'],
    [() => morbex.fromLockingBytecode(new Uint8Array([0x6a])), ErrorCode.UNSUPPORTED_LOCKING_BYTECODE,
      'unsupported locking bytecode'],
    [() => morbex.describe('q'.repeat(131072)), ErrorCode.TEXT_TOO_LONG, 'text too long'],
    [() => morbex.getAllFormats(new Uint8Array(131072)), ErrorCode.TEXT_TOO_LONG, 'text too long'],
  ];
  for (const [call, code, message] of cases) {
    assert.throws(call, (e) => e instanceof MorbexError && e.code === code && e.message === message,
      message);
  }
  assert.equal(morbex.errorText(0), 'success');
  assert.equal(morbex.errorText(1000), 'unknown error');
});

test('wrong argument types are a TypeError, before anything crosses', () => {
  const payload = payloadOf(20);
  const cases = [
    () => morbex.describe(12), () => morbex.isValid(null), () => morbex.isValid(undefined),
    () => morbex.getAllFormats(['ecash:']), () => morbex.getAllFormats(new Uint16Array(3)),
    () => morbex.getAllFormats(new ArrayBuffer(3)), () => morbex.getAllFormatsMany('ecash:'),
    () => morbex.getAllFormatsMany(12), () => morbex.getAllFormatsMany(['16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu', 1]),
    () => morbex.convert('x', '0'), () => morbex.convert('x', 1.5), () => morbex.convert('x'),
    () => morbex.convert('x', NaN), () => morbex.encode('0', payload), () => morbex.encode(0, [1, 2]),
    () => morbex.encode(0, 'payload'), () => morbex.encode(0, payload, null),
    () => morbex.encodeWithPrefix(1, 0, payload), () => morbex.fromLockingBytecode('76a9'),
    () => morbex.errorText('1'), () => morbex.diagnose({}), () => morbex.payloadHex(Symbol('x')),
  ];
  for (const call of cases) assert.throws(call, TypeError, call.toString());
  assert.throws(() => morbex.convert('x', 2 ** 32), RangeError);
  // The module is unharmed.
  assert.equal(morbex.isValid('16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu'), true);
});

test('the constants are frozen and the version is the project one', () => {
  for (const table of [ErrorCode, Form, Network, AddressType, morbex.DiagnosedForm, morbex.TextForm,
    morbex.Currency]) {
    assert.ok(Object.isFrozen(table));
  }
  const cmake = readFileSync(`${source}/CMakeLists.txt`, 'utf8').match(/project\(morbex VERSION (\S+)/)[1];
  const pkg = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
  assert.equal(morbex.version(), cmake);
  assert.equal(pkg.version, cmake);
  const lock = JSON.parse(readFileSync(new URL('../package-lock.json', import.meta.url), 'utf8'));
  assert.equal(lock.version, cmake);
  assert.equal(lock.packages[''].version, cmake);
  assert.equal(lock.packages[''].license, pkg.license);
  assert.equal(morbex.ready instanceof Promise, true);
});

test('a text at the bound and many large texts grow the memory and are freed again', () => {
  const big = 'q'.repeat(131071);
  for (let i = 0; i < 50; i++) {
    assert.equal(morbex.describe.length, 1);
    assert.throws(() => morbex.getAllFormats(big), MorbexError);
    assert.equal(morbex.diagnose(big).reason, ErrorCode.INVALID_LENGTH);
  }
  // The memory grows while a batch is written; the results are still read.
  const many = Array.from({ length: 20000 }, () => accepted[0]);
  assert.equal(morbex.getAllFormatsMany(many).at(-1).legacy, '16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu');
});

test('a trap inside the module is a MorbexError, and the next call has a fresh module', async () => {
  // The first instance's function writes its result out of the memory's
  // bounds, a fault that traps inside the module.
  const text = '16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu';
  const outside = 0xfffffff0;
  const cases = [
    ['convert', 'morbex_convert', (f) => (t, length, form) => f(t, length, form, outside, 136),
      (m) => m.convert(text, Form.ECASH), 'ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se'],
    ['getAllFormats', 'morbex_get_all_formats_joined',
      (f) => (texts, lengths, count, members, out, size, used, codes) =>
        f(texts, lengths, count, members, outside, size, used, codes),
      (m) => m.getAllFormats(text).legacy, text],
  ];
  const instantiate = WebAssembly.instantiate;
  for (const [name, fault, faulty, call, want] of cases) {
    WebAssembly.instantiate = async (...args) => {
      const instance = await instantiate(...args);
      return { exports: { ...instance.exports, [fault]: faulty(instance.exports[fault]) } };
    };
    let m;
    try {
      m = await import(`../index.js?trap-${name}`);
    } finally {
      WebAssembly.instantiate = instantiate;
    }
    assert.throws(() => call(m), (e) =>
      e instanceof m.MorbexError && e.code === ErrorCode.OUT_OF_MEMORY && e.message === 'out of memory' &&
      e.cause instanceof WebAssembly.RuntimeError, name);
    assert.equal(call(m), want, name);
    assert.equal(m.getAllFormatsMany([text])[0].legacy, text, name);
  }
});

test('the module imports nothing and exports the C functions, malloc and free alone', () => {
  const module = new WebAssembly.Module(readFileSync(new URL('../morbex.wasm', import.meta.url)));
  assert.deepEqual(WebAssembly.Module.imports(module), []);
  const header = readFileSync(`${source}/src/morbex/capi/morbex.h`, 'utf8');
  const functions = [...header.matchAll(/MORBEX_C_API[^;(]*[ *](morbex_[a-z0-9_]+)\(/g)].map((m) => m[1]);
  assert.ok(functions.includes('morbex_diagnose'));
  const exported = WebAssembly.Module.exports(module).map((e) => e.name).sort();
  assert.deepEqual(exported, [...functions, '_initialize', 'free', 'malloc', 'memory'].sort());
});

test('the names of the types are those of the library tables', () => {
  const types = readFileSync(new URL('../index.d.ts', import.meta.url), 'utf8');
  const block = (name) => {
    const body = types.match(new RegExp(`(?:const ${name}: Readonly<\\{|interface ${name} \\{)([^}]*)\\}`))[1];
    return Object.fromEntries([...body.matchAll(/(\w+): (\w+)/g)].map((m) => [m[1], m[2]]));
  };
  const numbers = (table) => Object.fromEntries(Object.entries(table).map(([k, v]) => [k, String(v)]));
  assert.deepEqual(block('ErrorCode'), numbers(ErrorCode));
  assert.deepEqual(block('Currency'), numbers(morbex.Currency));
  assert.deepEqual(Object.keys(block('Formats')), Object.keys(morbex.getAllFormats(accepted[0])));
});

test('a report of other members than the five is read member by member, in its order', async () => {
  // A library whose table names the first four members only.
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (...args) => {
    const instance = await instantiate(...args);
    const count = instance.exports.morbex_report_member_count() - 1;
    return { exports: { ...instance.exports, morbex_report_member_count: () => count } };
  };
  let fewer;
  try {
    fewer = await import('../index.js?fewer');
  } finally {
    WebAssembly.instantiate = instantiate;
  }
  const texts = [...accepted.slice(0, 40), ...refused];
  const outcome = (result) => {
    if (result instanceof MorbexError) return result.message;
    const { hash, ...rest } = result;
    return rest;
  };
  const want = morbex.getAllFormatsMany(texts).map(outcome);
  assert.deepEqual(fewer.getAllFormatsMany(texts).map((r) => (r instanceof Error ? r.message : r)), want);
  texts.forEach((text, i) => {
    let got;
    try {
      got = fewer.getAllFormats(text);
    } catch (error) {
      got = error.message;
    }
    assert.deepEqual(got, want[i], String(text).slice(0, 60));
  });
});

test('the reports read the same without Node\'s Buffer, or with one that reads otherwise', async () => {
  // The report of texts that are all read is read as Latin-1 by Buffer
  // where it has the method; elsewhere, and past a look-alike, by TextDecoder.
  const buffers = {
    none: undefined,
    'no latin1Slice': class {},
    'a latin1Slice that reads otherwise': class { latin1Slice() { return ''; } },
    'a latin1Slice that refuses a Uint8Array': class {
      latin1Slice() {
        throw new TypeError('not a Buffer');
      }
    },
  };
  const texts = [...accepted.slice(0, 40), ...refused.filter((text) => text.length < 1000)];
  const outcome = (call) => {
    try {
      return call();
    } catch (error) {
      return error.message;
    }
  };
  const want = texts.map((text) => outcome(() => morbex.getAllFormats(text)));
  const descriptor = Object.getOwnPropertyDescriptor(globalThis, 'Buffer');
  for (const [name, buffer] of Object.entries(buffers)) {
    let other;
    Object.defineProperty(globalThis, 'Buffer', { value: buffer, configurable: true, writable: true });
    try {
      other = await import(`../index.js?${encodeURIComponent(name)}`);
    } finally {
      Object.defineProperty(globalThis, 'Buffer', descriptor);
    }
    const many = other.getAllFormatsMany([...accepted.slice(0, 40), ...texts]).slice(40);
    assert.deepEqual(many.map((r) => (r instanceof Error ? r.message : r)), want, name);
    assert.deepEqual(texts.map((text) => outcome(() => other.getAllFormats(text))), want, name);
  }
});

test('a module of another ABI version is refused at load, naming both', async () => {
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async (...args) => {
    const instance = await instantiate(...args);
    return { exports: { ...instance.exports, morbex_abi_version: () => 99 } };
  };
  try {
    // While the major version is 0 the ABI version is the minor one.
    const minor = readFileSync(`${source}/CMakeLists.txt`, 'utf8').match(/project\(morbex VERSION 0\.(\d+)/)[1];
    await assert.rejects(import('../index.js?abi'), (e) =>
      e.message.includes('ABI version 99') && e.message.includes(`ABI version ${minor};`));
  } finally {
    WebAssembly.instantiate = instantiate;
  }
});
