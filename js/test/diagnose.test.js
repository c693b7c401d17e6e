// diagnose against the native C library on the same texts, and its
// positions in the text as given: UTF-16 code units of a string.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { test } from 'node:test';

import * as morbex from '../index.js';
import { nativeDiagnoses, source } from './support.js';

const { DiagnosedForm, ErrorCode } = morbex;

// The seeds of the diagnosis fuzz target (one text per file, each a case
// of its own), the header's worked examples, every single and a double
// substitution of an address, and hostile texts.
const corpus = `${source}/fuzz/corpus/fuzz_diagnose`;
const seeds = readdirSync(corpus).sort().map((name) => new Uint8Array(readFileSync(`${corpus}/${name}`)));
const valid = 'bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a';
const alphabet = 'qpzry9x8gf2tvdw0s3jn54khce6mua7l';
const substituted = [];
for (let i = valid.indexOf(':') + 1; i < valid.length; i += 3) {
  const other = alphabet[(alphabet.indexOf(valid[i]) + 5) % 32];
  substituted.push(valid.slice(0, i) + other + valid.slice(i + 1));
}
const texts = [
  ...seeds,
  'bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q',
  'ecahs:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2',
  'qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q',
  '1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu',
  'bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq',
  valid, ...substituted, '', ':', 'ecash:', 'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu', '\u0000',
  new Uint8Array([0xff, 0xfe]), new Uint8Array([0x65, 0x63, 0x61, 0x73, 0x68, 0x3a, 0xc3]),
  'ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2\u200b', 'ECASH:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVA87RKUu2',
  'q'.repeat(131071), 'q'.repeat(131072),
];

test('diagnose is the native library on every text, as bytes', () => {
  const native = nativeDiagnoses(texts);
  texts.forEach((text, i) => {
    const bytes = typeof text === 'string' ? new TextEncoder().encode(text) : text;
    assert.deepEqual(morbex.diagnose(bytes), native[i], String(text).slice(0, 60));
  });
});

test('positions index a string by UTF-16 code units, so that text[p] is at fault', () => {
  const cases = [
    // One byte, two, three and four (a surrogate pair) before the fault.
    ['x1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu', [32], '0'],
    ['\u00e91BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu', [0], '\u00e9'],
    ['1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0\u20ac', [31], '0'],
    ['ecash:\u{1f4a9}', [6], '\u{1f4a9}'],
    ['ecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2\u{1f4a9}', [48], '\u{1f4a9}'],
    // Two two-byte letters in the prefix before the letter of the odd case.
    ['B\u0130TCO\u0130NCASH:QPM2QSZNHKS23Z7629MMS6S4CWEF74VCWVY22GdX6Q', [50], 'd'],
    // A lone surrogate reaches the library as U+FFFD, which it names.
    ['ecash:qp\ud800', [8], '\ufffd'],
    ['bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q', [50, 53], ''],
  ];
  for (const [text, positions, detail] of cases) {
    const d = morbex.diagnose(text);
    assert.deepEqual(d.positions, positions, text);
    assert.equal(d.detail, detail, text);
    if (detail && detail !== '\ufffd' && detail.length <= 2) {
      assert.equal(String.fromCodePoint(text.codePointAt(positions[0])), detail, text);
    }
  }
  const typo = morbex.diagnose('bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q');
  assert.equal(typo.form, DiagnosedForm.CASHADDR);
  assert.equal(typo.reason, ErrorCode.CHECKSUM_FAILED);
  assert.equal(morbex.diagnose(valid).reason, null);
  assert.equal(morbex.errorText(morbex.diagnose('ecahs:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2').reason),
    'invalid address network');
});
