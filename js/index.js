// Bitcoin Cash and eCash addresses from JavaScript: the morbex C library,
// compiled to WebAssembly (morbex.wasm beside this file), under a thin layer
// that checks each argument, copies it into the module's memory, calls the
// C function and copies its result out. The names, records and error codes
// are those of the C interface (<morbex/morbex.h>) in camelCase.
//
// One ES module for Node 18 and later and for browsers: importing it loads
// the module (top-level await); `ready` is the same promise for code that
// wants to wait for it explicitly.

const wasmUrl = new URL('./morbex.wasm', import.meta.url);

// --- Constants of the C interface ------------------------------------------

// The ABI version of the C interface that this layer is written for: the
// layouts of the records below. The module must have the same.
const ABI_VERSION = 2;

// The sizes and numbers below are the macros of morbex.h, which a C program
// reads at compile time; the module cannot give them. The error codes, the
// currencies and the report's members come from the module's tables.
const TEXT_SIZE = 136; // MORBEX_TEXT_SIZE
const BYTECODE_SIZE = 35; // MORBEX_BYTECODE_SIZE
const MAX_POSITIONS = 2; // MORBEX_MAX_POSITIONS

/** The forms that convert, encode and fromLockingBytecode write (MORBEX_FORM_...). */
export const Form = Object.freeze({
  ECASH: 0,
  BITCOINCASH: 1,
  LEGACY: 2,
  COPAY: 3,
  HASH: 4,
  ECASH_TOKENS: 5,
  BITCOINCASH_TOKENS: 6,
});

/** The networks (MORBEX_NETWORK_...). */
export const Network = Object.freeze({ MAIN: 0, TEST: 1, REGTEST: 2 });

/** How a text is written, in describe's record (MORBEX_TEXT_...). */
export const TextForm = Object.freeze({ CASHADDR: 0, LEGACY: 1, COPAY: 2 });


/** CashAddr type numbers (MORBEX_TYPE_...). */
export const AddressType = Object.freeze({ P2KH: 0, P2SH: 1, TOKEN_P2KH: 2, TOKEN_P2SH: 3 });

/** The text form that diagnose finds a text most resembles (MORBEX_DIAGNOSED_...). */
export const DiagnosedForm = Object.freeze({
  UNKNOWN: 0,
  CASHADDR: 1,
  CASHADDR_WITHOUT_PREFIX: 2,
  BASE58CHECK: 3,
  BECH32: 4,
});

// The C records of that ABI version on wasm32 (int and size_t of 4 bytes),
// as the compiler lays out the structs of morbex.h: their sizes, which the
// caller sets in their first member, and the offsets of their members.
const description = { size: 112, form: 4, currency: 8, hasPrefix: 12, prefix: 16, upperCase: 32,
  network: 36, type: 40, payloadSize: 44, payload: 48 };
const cashaddr = { size: 100, prefix: 4, type: 28, payloadSize: 32, payload: 36 };
const diagnosis = { size: 108, form: 4, reason: 8, positionCount: 12, positions: 16, detail: 24 };

/** A failure of the library: .code is an ErrorCode, the message the library's own. */
export class MorbexError extends Error {
  constructor(code, message, options) {
    super(message, options);
    this.name = 'MorbexError';
    this.code = code;
  }
}

// --- The module ------------------------------------------------------------

const utf8 = new TextDecoder('utf-8');
const encoder = new TextEncoder();

async function compile() {
  const isNode = typeof process === 'object' && typeof process.versions?.node === 'string';
  if (isNode && wasmUrl.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return WebAssembly.compile(await readFile(wasmUrl));
  }
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`morbex: cannot load ${wasmUrl}: HTTP ${response.status}`);
  // Streaming compilation needs the server's application/wasm.
  if (typeof WebAssembly.compileStreaming === 'function' &&
      response.headers.get('content-type')?.split(';')[0].trim() === 'application/wasm') {
    return WebAssembly.compileStreaming(response);
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

let compiled; // the WebAssembly.Module, kept to make a fresh instance
let c; // the exports of the current instance
let heap = new Uint8Array(0); // its memory, renewed when the memory grows
let heapWords = new Int32Array(0); // the same as 32-bit words
let heapView = new DataView(new ArrayBuffer(0)); // the same for records' members
let textBytes = new Uint8Array(0); // the scratch area's room for a text
let scratchViews = []; // views of results in it, by offset and length
// The scratch area, room for one call's results and then its text.
let scratch = 0;
let resultRoom = 0;
const textRoom = 3072;
const textAt = () => scratch + resultRoom;
// One text's report in the scratch area: the four words of the batch
// call, then the fields, oneSize bytes of them.
const oneFields = 16;
let oneSize = 0;

function start(instance) {
  c = instance.exports;
  c._initialize();
  const abi = c.morbex_abi_version();
  if (abi !== ABI_VERSION) {
    throw new Error(`morbex: ${wasmUrl} has the C interface of ABI version ${abi}, ` +
      `but this index.js is written for ABI version ${ABI_VERSION}; install them together`);
  }
  // The results' room holds any call's result, and one text's report
  // after the four words of its batch call (see getAllFormats).
  oneSize = c.morbex_joined_size(1, c.morbex_report_member_count());
  resultRoom = Math.max(1024, (oneFields + oneSize + 7) & ~7);
  scratch = c.malloc(resultRoom + textRoom);
  if (scratch === 0) throw new Error('morbex: no memory for the module');
  renewViews();
}

// The module is a WASI reactor that calls none of WASI's functions: the
// C library's start-up needs none, and the C++ runtime's failure paths trap
// instead of printing (src/morbex/capi/wasm_runtime.cpp). So no WASI
// implementation is needed, in Node or in a browser.
function imports() {
  return {};
}

// After a trap the instance's memory may be half-written: a fresh one
// replaces it (synchronously: the module is compiled already).
function restart() {
  allocations.length = 0; // the old instance's, gone with it
  batch = 0;
  batchSize = 0;
  batchBytes = new Uint8Array(0);
  start(new WebAssembly.Instance(compiled, imports()));
}

/** Resolves when the module is loaded; importing the package waits for it already. */
export const ready = (async () => {
  compiled = await compile();
  start(await WebAssembly.instantiate(compiled, imports()));
})();
await ready;

// The views of the memory, made together and renewed when it has grown:
// growing detaches the old buffer, which leaves its views empty (a
// module's memory never is), so that the check needs no look at the
// memory's buffer, a slower call.
function renewViews() {
  const buffer = c.memory.buffer;
  heap = new Uint8Array(buffer);
  heapWords = new Int32Array(buffer);
  heapView = new DataView(buffer);
  textBytes = heap.subarray(textAt(), textAt() + textRoom);
  scratchViews = [];
}
// The memory as bytes.
function bytes() {
  if (heap.length === 0) renewViews();
  return heap;
}
// The same memory as 32-bit words, for the arrays of size_t and int that
// the batch call reads and writes: the word at `pointer` (a multiple of 4)
// is words()[pointer >> 2].
function words() {
  if (heapWords.length === 0) renewViews();
  return heapWords;
}
// A detached DataView throws rather than looks empty: its bytes tell.
function view() {
  if (heap.length === 0) renewViews();
  return heapView;
}
// The scratch area's text room, textRoom bytes from textAt().
function textRoomBytes() {
  if (textBytes.length === 0) renewViews();
  return textBytes;
}
// `length` bytes of the scratch area's results from `offset` on. A
// result is at one of a few offsets and its length varies little, so
// that a view kept for each saves making one a call (for one text's
// report, in Node, some 50 ns of the 2,000 of the call).
function scratchBytes(offset, length) {
  if (heap.length === 0) renewViews();
  const byLength = (scratchViews[offset] ??= []);
  return (byLength[length] ??= heap.subarray(scratch + offset, scratch + offset + length));
}

// The NUL-terminated text at `pointer`, at most `size` bytes.
function cText(pointer, size) {
  const memory = bytes();
  let end = memory.indexOf(0, pointer);
  if (end < 0 || end > pointer + size) end = pointer + size;
  if (pointer >= scratch && end <= scratch + resultRoom) {
    return utf8.decode(scratchBytes(pointer - scratch, end - pointer));
  }
  return utf8.decode(memory.subarray(pointer, end));
}

// The library's tables: a static text for each number, NULL past the last.
function tableTexts(count, text) {
  return Array.from({ length: count }, (_, i) => cText(text(i), TEXT_SIZE));
}

/** The error codes (MORBEX_ERROR_...), by the names of the library's table. */
export const ErrorCode = Object.freeze(Object.fromEntries(
  tableTexts(c.morbex_error_count(), (i) => c.morbex_error_name(i + 1)).map((name, i) => [name, i + 1])));

/** The currency a CashAddr prefix names (MORBEX_CURRENCY_...), by the library's table. */
export const Currency = Object.freeze(Object.fromEntries(
  tableTexts(c.morbex_currency_count(), (i) => c.morbex_currency_name(i + 1)).map((name, i) => [name, i + 1])));

// The report's members, in its order: their JSON keys, from the library's
// table (also the fields of morbex_formats).
const reportKeys = Object.freeze(tableTexts(c.morbex_report_member_count(), (i) => c.morbex_report_member_key(i)));

// Runs one use of the module. A trap inside it (memory exhausted, which
// the C++ code meets with abort, or a fault) leaves the instance unusable:
// the caller gets a MorbexError and the next call a fresh instance.
function guarded(body) {
  const marks = allocations.length;
  try {
    return body();
  } catch (e) {
    throw trapped(e);
  } finally {
    while (allocations.length > marks) c.free(allocations.pop());
  }
}

// What a call throws for `e`, thrown inside it: a trap is a MorbexError,
// after which the module is a fresh instance.
function trapped(e) {
  if (!(e instanceof WebAssembly.RuntimeError)) return e;
  restart();
  return new MorbexError(ErrorCode.OUT_OF_MEMORY, errorText(ErrorCode.OUT_OF_MEMORY), { cause: e });
}

// Room in the module's memory beyond the scratch area, freed when the call
// in guarded() ends (or, with release(), before).
const allocations = [];
function allocate(size) {
  const pointer = c.malloc(Math.max(size, 1));
  if (pointer === 0) {
    throw new MorbexError(ErrorCode.OUT_OF_MEMORY, errorText(ErrorCode.OUT_OF_MEMORY));
  }
  allocations.push(pointer);
  return pointer;
}
function release(pointer) {
  allocations.splice(allocations.lastIndexOf(pointer), 1);
  c.free(pointer);
}

// --- Arguments -------------------------------------------------------------

function typeName(value) {
  if (value === null) return 'null';
  if (typeof value === 'object') return value.constructor?.name ?? 'object';
  return typeof value;
}

// A Uint8Array of this realm or another (a frame's), a Buffer included.
function isBytes(value) {
  return value instanceof Uint8Array ||
    (ArrayBuffer.isView(value) && Object.prototype.toString.call(value) === '[object Uint8Array]');
}

function checkText(value, name) {
  if (typeof value !== 'string' && !isBytes(value)) {
    throw new TypeError(`morbex: ${name} must be a string or a Uint8Array, not ${typeName(value)}`);
  }
}

function checkBytes(value, name) {
  if (!isBytes(value)) {
    throw new TypeError(`morbex: ${name} must be a Uint8Array, not ${typeName(value)}`);
  }
}

// A number the C function takes as an int: the library itself refuses the
// ones outside its enumeration.
function checkInt(value, name) {
  if (typeof value !== 'number' || !Number.isInteger(value)) {
    throw new TypeError(`morbex: ${name} must be an integer, not ${typeName(value)}`);
  }
  if (value < -0x80000000 || value > 0x7fffffff) {
    throw new RangeError(`morbex: ${name} must fit in 32 bits, not ${value}`);
  }
}

// Copies a text into the module's memory: a Uint8Array as its bytes, a
// string as its UTF-8 (a lone surrogate as U+FFFD, as TextEncoder writes
// it). Gives [pointer, length]; `room` is where it may go.
function putText(text, pointer, room) {
  if (typeof text === 'string') {
    // The scratch area's room for a text has a view kept for it.
    if (pointer === textAt() && room === textRoom) {
      const written = stringInto(text, textRoomBytes());
      if (written >= 0) return [pointer, written];
    }
    // UTF-8 takes at most three bytes per UTF-16 code unit.
    if (3 * text.length > room) pointer = allocate(3 * text.length);
    const { written } = encoder.encodeInto(text, bytes().subarray(pointer, pointer + 3 * text.length));
    return [pointer, written];
  }
  if (text.length > room) pointer = allocate(text.length);
  bytes().set(text, pointer);
  return [pointer, text.length];
}

// A string's UTF-8 at the start of `room`: its length, or -1 when it
// does not fit.
function stringInto(text, room) {
  const ascii = asciiInto(text, room);
  if (ascii >= 0) return ascii;
  const { read, written } = encoder.encodeInto(text, room);
  return read === text.length ? written : -1;
}

// A short string whose code units are all ASCII, each its own byte of
// UTF-8, copied by hand: for an address, a third of the time of a
// browser's encodeInto, if a little more than Node's. The length written,
// or -1 for a longer string or one beyond ASCII, which encodeInto writes.
const asciiRun = 128;
function asciiInto(text, room) {
  const length = text.length;
  if (length > asciiRun || length > room.length) return -1;
  for (let i = 0; i < length; i++) {
    const unit = text.charCodeAt(i);
    if (unit > 0x7f) return -1;
    room[i] = unit;
  }
  return length;
}

function putBytes(data, pointer, room) {
  return putText(data, pointer, room);
}

// The scratch area as a record of `layout`, its size set as the caller's.
function record(layout) {
  view().setUint32(scratch, layout.size, true);
  return scratch;
}

function fail(code) {
  return new MorbexError(code, cText(c.morbex_last_error_message(), TEXT_SIZE));
}

// A call that writes a text into a buffer of `size` bytes: `call(out, size)`
// returns the code.
function textResult(size, call) {
  const out = size <= resultRoom ? scratch : allocate(size);
  const code = call(out, size);
  if (code !== 0) throw fail(code);
  return cText(out, size);
}

// A call on one text: `call(pointer, length)`.
function onText(text, name, call) {
  checkText(text, name);
  return guarded(() => {
    const [pointer, length] = putText(text, textAt(), textRoom);
    return call(pointer, length);
  });
}

// --- The functions ---------------------------------------------------------

/** The fixed message of an error code ("checksum verification failed"; "unknown error" for no code). */
export function errorText(code) {
  checkInt(code, 'code');
  return cText(c.morbex_error_text(code), TEXT_SIZE);
}

/** The version of the library, "MAJOR.MINOR.PATCH". */
export function version() {
  return cText(c.morbex_version(), TEXT_SIZE);
}

/** Whether the morbex command converts `text`. */
export function isValid(text) {
  return onText(text, 'text', (pointer, length) => c.morbex_is_valid(pointer, length) === 1);
}

/** What `text` is: any text the command reads, and token-aware CashAddr texts. */
export function describe(text) {
  return onText(text, 'text', (pointer, length) => {
    const out = record(description);
    const code = c.morbex_describe(pointer, length, out);
    if (code !== 0) throw fail(code);
    const v = view();
    const currency = v.getInt32(out + description.currency, true);
    const payloadSize = v.getUint32(out + description.payloadSize, true);
    return {
      form: v.getInt32(out + description.form, true),
      prefix: v.getInt32(out + description.hasPrefix, true) ? cText(out + description.prefix, 16) : null,
      currency: currency === 0 ? null : currency,
      upperCase: v.getInt32(out + description.upperCase, true) !== 0,
      network: v.getInt32(out + description.network, true),
      type: v.getInt32(out + description.type, true),
      payload: bytes().slice(out + description.payload, out + description.payload + payloadSize),
    };
  });
}

/** `text`, in any form the command reads, written in `form`, which decides token awareness. */
export function convert(text, form) {
  checkInt(form, 'form');
  return onText(text, 'text', (pointer, length) =>
    textResult(TEXT_SIZE, (out, size) => c.morbex_convert(pointer, length, form, out, size)));
}

// The command's reports for texts already checked: morbex_get_all_formats_joined
// over batchTexts texts a crossing, its fields split at their NUL bytes.
// A crossing's output (some 200 bytes a text) is decoded as one string,
// and the records' members are slices of it, which keep all of it alive
// while any one lives: 128 texts (some 26 KiB) decode as fast as 512 and
// keep a quarter as much alive, where a string per text costs a fifth
// more time, and megabytes at once fall out of the processor's caches.
const batchTexts = 128;
function allFormats(texts, results) {
  guarded(() => {
    for (let first = 0; first < texts.length; first += batchTexts) {
      const count = Math.min(batchTexts, texts.length - first);
      allFormatsOf(texts, first, count, results);
    }
  });
  return results;
}

// The texts of one crossing: their UTF-8 bytes at the start of `room`,
// the memory's bytes from `at` on, and their pointers and lengths in the
// words from `pointers` and `lengths` on (indexes of words()).
function putTexts(texts, first, count, room, at, pointers, lengths) {
  let strings = true;
  for (let i = first; i < first + count && strings; i++) strings = typeof texts[i] === 'string';
  if (strings) {
    // Texts all of ASCII characters, as addresses are, go in one copy: the
    // UTF-8 of the joined texts has then one byte per code unit, each
    // text's at the sum of the lengths before it.
    const joined = count === 1 ? texts[first] : texts.slice(first, first + count).join('');
    // UTF-8 takes at most three bytes per UTF-16 code unit: room has them.
    const { read, written } = encoder.encodeInto(joined, room);
    if (read === joined.length && written === joined.length) {
      const word = words();
      for (let i = 0; i < count; i++) {
        const length = texts[first + i].length;
        word[pointers + i] = at;
        word[lengths + i] = length;
        at += length;
      }
      return;
    }
  }
  const word = words();
  for (let i = 0, offset = 0; i < count; i++) {
    const text = texts[first + i];
    let length;
    if (typeof text === 'string') {
      length = encoder.encodeInto(text, room.subarray(offset, offset + 3 * text.length)).written;
    } else {
      room.set(text, offset);
      length = text.length;
    }
    offset += length;
    word[pointers + i] = at;
    word[lengths + i] = length;
    at += length;
  }
}

// The room of the batch calls in the module's memory, kept from call to
// call and grown when one needs more, so that a call on one text allocates
// nothing. A crossing of long texts that would need more than batchKeep
// bytes gets its own room, freed when it is read.
const batchKeep = 4 << 20;
let batch = 0;
let batchSize = 0;
let batchBytes = new Uint8Array(0); // its bytes, renewed as bytes() is
function batchRoom(size) {
  if (size <= batchSize) return batch;
  if (size > batchKeep) return allocate(size);
  if (batch !== 0) c.free(batch);
  batch = 0;
  batchSize = 0;
  batchBytes = new Uint8Array(0);
  const pointer = c.malloc(size);
  if (pointer === 0) {
    throw new MorbexError(ErrorCode.OUT_OF_MEMORY, errorText(ErrorCode.OUT_OF_MEMORY));
  }
  batch = pointer;
  batchSize = size;
  return pointer;
}

// The bytes of a room that batchRoom gave.
function roomBytes(pointer, size) {
  if (pointer !== batch) return bytes().subarray(pointer, pointer + size);
  if (batchBytes.length === 0) batchBytes = bytes().subarray(batch, batch + batchSize);
  return batchBytes;
}

function allFormatsOf(texts, first, count, results) {
  let room = 0;
  for (let i = first; i < first + count; i++) {
    const text = texts[i];
    room += typeof text === 'string' ? 3 * text.length : text.length;
  }
  // The texts; pointers, lengths and codes, 4 bytes each a text (from a
  // multiple of 4 on); out_used; the fields.
  room = (room + 3) & ~3;
  const members = reportKeys.length;
  const outSize = c.morbex_joined_size(count, members);
  const size = room + 12 * count + 4 + outSize;
  const at = batchRoom(size);
  const pointers = at + room;
  const lengths = pointers + 4 * count;
  const codes = lengths + 4 * count;
  const used = codes + 4 * count;
  const out = used + 4;
  putTexts(texts, first, count, roomBytes(at, size), at, pointers >> 2, lengths >> 2);
  const code = c.morbex_get_all_formats_joined(pointers, lengths, count, members, out, outSize,
    used, codes);
  if (code !== 0) throw fail(code); // only for arguments these are not
  const word = words();
  const status = codes >> 2;
  let read = true;
  for (let i = 0; i < count && read; i++) read = word[status + i] === 0;
  const fields = fieldsText(read, bytes(), out, word[used >> 2]);
  for (let i = 0, from = 0; i < count; i++) {
    results.push(reportAt(fields, from, word[status + i]));
    from = reportEnd;
  }
  if (at !== batch) release(at);
}

// The fields of a call, `size` bytes from `out` on in `memory`, as one
// string. When every text was read (`read`), they are the members alone,
// addresses and hexadecimal digits, all ASCII (only a message may carry
// other characters): Node's Buffer reads them as Latin-1, with no UTF-8
// to check, in a third of TextDecoder's time on a crossing's report.
// Elsewhere, and where Buffer has no such method, TextDecoder.
const latin1Slice = latin1Reader();
function latin1Reader() {
  const slice = globalThis.Buffer?.prototype?.latin1Slice;
  if (typeof slice !== 'function') return undefined;
  try {
    // A look-alike that reads otherwise, or not from a Uint8Array, is not used.
    return slice.call(new Uint8Array([0x61, 0x00, 0x7a, 0x62]), 1, 3) === '\0z' ? slice : undefined;
  } catch {
    return undefined;
  }
}
function fieldsText(read, memory, out, size) {
  if (read && latin1Slice !== undefined) return latin1Slice.call(memory, out, out + size);
  return utf8.decode(memory.subarray(out, out + size));
}

// One text's result in the joined fields, from `from` on, for its `code`:
// its message and then its members, each ending with a NUL byte, read in
// place (a faster way than split() and its array). Sets reportEnd past
// them.
let reportEnd = 0;
function reportAt(fields, from, code) {
  if (code !== 0) {
    const end = fields.indexOf('\0', from);
    reportEnd = end + 1 + reportKeys.length; // the members' empty texts
    return new MorbexError(code, fields.slice(from, end));
  }
  reportEnd = from + 1; // a text that is read has an empty message
  if (knownReport) return fiveMembers(fields);
  const record = {};
  for (let m = 0; m < reportKeys.length; m++) record[reportKeys[m]] = nextField(fields);
  return record;
}

// The field of `fields` at reportEnd, which moves past its NUL byte.
function nextField(fields) {
  const from = reportEnd;
  reportEnd = fields.indexOf('\0', from) + 1;
  return fields.slice(from, reportEnd - 1);
}

// The report's record, made by a constructor that sets its members in
// order, which holds them in the object itself and sets them without a
// look-up by name: faster to make than member by member, and less for the
// collector. Only while the library's table names these members in this
// order. Its prototype is Object's, so that a record is a plain object,
// as a literal would be.
//
// Not a literal: V8 tracks a literal's allocation site and, once its
// objects outlive a scavenge (a batch's records do, while the batch is
// made), allocates them in the old generation. The members, strings made
// in the young one, are then held from the old records, and every
// scavenge copies them, and the crossings' texts they are slices of,
// until a full collection, even after the caller has dropped the records:
// a batch of 20,000 texts cost twice as much time in the collector. A
// constructor's objects have no such site: a record is made young with
// its members, and goes with them.
function ReportRecord(fields) {
  this.ecashaddr = nextField(fields);
  this.bitcoincashaddr = nextField(fields);
  this.legacy = nextField(fields);
  this.copay = nextField(fields);
  this.hash = nextField(fields);
}
ReportRecord.prototype = Object.prototype;
function fiveMembers(fields) {
  if (byConstructor) return new ReportRecord(fields);
  return {
    ecashaddr: nextField(fields),
    bitcoincashaddr: nextField(fields),
    legacy: nextField(fields),
    copay: nextField(fields),
    hash: nextField(fields),
  };
}
// The constructor's assignments make own members only while Object's
// prototype has none of these names (a setter or a read-only member there
// would take the assignment), which a literal's members pass by: looked
// at on each call, for the records it makes.
let byConstructor = false;
function lookForMembers() {
  byConstructor = true;
  for (let m = 0; m < reportKeys.length && byConstructor; m++) {
    byConstructor = !(reportKeys[m] in Object.prototype);
  }
}
const knownReport = Object.keys(fiveMembers('\0'.repeat(5))).join() === reportKeys.join();

/** The command's report for `text`: its five members in the report's order. */
export function getAllFormats(text) {
  checkText(text, 'text');
  lookForMembers();
  // A text that fits the scratch area's room goes there, with no array,
  // allocation or copy beyond its own bytes; a longer one, as a batch.
  let length;
  if (typeof text === 'string') {
    length = stringInto(text, textRoomBytes());
    if (length < 0) return oneOfMany(text);
  } else {
    if (text.length > textRoom) return oneOfMany(text);
    textRoomBytes().set(text);
    length = text.length;
  }
  // The batch call's words at the start of the scratch area: the text's
  // pointer and length, its code and out_used; then its fields.
  const at = scratch;
  let code;
  try {
    const word = words();
    word[at >> 2] = textAt();
    word[(at >> 2) + 1] = length;
    code = c.morbex_get_all_formats_joined(at, at + 4, 1, reportKeys.length, at + oneFields,
      oneSize, at + 12, at + 8);
  } catch (e) {
    throw trapped(e);
  }
  if (code !== 0) throw fail(code); // only for arguments these are not
  const word = words();
  const status = word[(at >> 2) + 2];
  const size = word[(at >> 2) + 3];
  const fields = status === 0 && latin1Slice !== undefined
    ? latin1Slice.call(bytes(), scratch + oneFields, scratch + oneFields + size)
    : utf8.decode(scratchBytes(oneFields, size));
  const result = reportAt(fields, 0, status);
  if (result instanceof MorbexError) throw result;
  return result;
}

// The report of a text too long for the scratch area, as a batch of one.
function oneOfMany(text) {
  const [result] = allFormats([text], []);
  if (result instanceof MorbexError) throw result;
  return result;
}

/**
 * The command's report for each of `texts`, in order: the record that
 * getAllFormats returns, or the MorbexError it would throw. Many texts go
 * in one crossing into the module.
 */
export function getAllFormatsMany(texts) {
  if (texts === null || typeof texts !== 'object' || typeof texts[Symbol.iterator] !== 'function' ||
      typeof texts === 'string') {
    throw new TypeError(`morbex: texts must be an iterable of texts, not ${typeName(texts)}`);
  }
  const list = Array.from(texts);
  for (let i = 0; i < list.length; i++) {
    const text = list[i];
    // The name only for a text that fails: making it costs more than the check.
    if (typeof text !== 'string') checkText(text, `texts[${i}]`);
  }
  lookForMembers();
  return allFormats(list, []);
}

/** Every payload byte of `text` as two lower-case hexadecimal digits. */
export function payloadHex(text) {
  return onText(text, 'text', (pointer, length) =>
    // A legacy payload may be of any length, and has fewer bytes than its
    // text has characters.
    textResult(Math.max(TEXT_SIZE, 2 * length + 1),
      (out, size) => c.morbex_payload_hex(pointer, length, out, size)));
}

/** The locking bytecode that pays to `text` (for a token-aware text, that of its plain type). */
export function lockingBytecode(text) {
  return onText(text, 'text', (pointer, length) => {
    const out = scratch;
    const outLength = scratch + BYTECODE_SIZE + 1;
    const code = c.morbex_locking_bytecode(pointer, length, out, BYTECODE_SIZE, outLength);
    if (code !== 0) throw fail(code);
    return bytes().slice(out, out + view().getUint32(outLength, true));
  });
}

/** The address that a locking bytecode pays to, on `network`, written in `form`. */
export function fromLockingBytecode(bytecode, network = Network.MAIN, form = Form.ECASH) {
  checkBytes(bytecode, 'bytecode');
  checkInt(network, 'network');
  checkInt(form, 'form');
  return guarded(() => {
    const [pointer, length] = putBytes(bytecode, textAt(), textRoom);
    return textResult(TEXT_SIZE, (out, size) =>
      c.morbex_from_locking_bytecode(pointer, length, network, form, out, size));
  });
}

/** The Electrum-protocol script hash of `text`: 64 lower-case hexadecimal digits. */
export function electrumScriptHash(text) {
  return onText(text, 'text', (pointer, length) =>
    textResult(TEXT_SIZE, (out, size) => c.morbex_electrum_script_hash(pointer, length, out, size)));
}

/** The address of `type` (P2KH or P2SH) with the hash `payload` on `network`, written in `form`. */
export function encode(type, payload, network = Network.MAIN, form = Form.ECASH) {
  checkInt(type, 'type');
  checkBytes(payload, 'payload');
  checkInt(network, 'network');
  checkInt(form, 'form');
  return guarded(() => {
    const [pointer, length] = putBytes(payload, textAt(), textRoom);
    return textResult(TEXT_SIZE, (out, size) =>
      c.morbex_encode(type, pointer, length, network, form, out, size));
  });
}

/** A CashAddr text with any prefix (a-z and 0-9, at most 20), the type number (0 to 31) and the payload. */
export function encodeWithPrefix(prefix, type, payload) {
  checkText(prefix, 'prefix');
  checkInt(type, 'type');
  checkBytes(payload, 'payload');
  return guarded(() => {
    const half = textRoom / 2;
    const [prefixAt, prefixLength] = putText(prefix, textAt(), half);
    const [payloadAt, payloadLength] = putBytes(payload, textAt() + half, half);
    return textResult(TEXT_SIZE, (out, size) =>
      c.morbex_encode_with_prefix(prefixAt, prefixLength, type, payloadAt, payloadLength, out, size));
  });
}

/** A CashAddr text with any prefix, which it must carry, taken apart: the reverse of encodeWithPrefix. */
export function decodeAnyPrefix(text) {
  return onText(text, 'text', (pointer, length) => {
    const out = record(cashaddr);
    const code = c.morbex_decode_any_prefix(pointer, length, out);
    if (code !== 0) throw fail(code);
    const v = view();
    const payloadSize = v.getUint32(out + cashaddr.payloadSize, true);
    return {
      prefix: cText(out + cashaddr.prefix, 21),
      type: v.getInt32(out + cashaddr.type, true),
      payload: bytes().slice(out + cashaddr.payload, out + cashaddr.payload + payloadSize),
    };
  });
}

// The index in `text` (UTF-16 code units) of the character that begins at
// byte `offset` of its UTF-8 form, as putText writes it.
function codeUnitIndex(text, offset) {
  let bytesSoFar = 0;
  let i = 0;
  while (i < text.length && bytesSoFar < offset) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytesSoFar += 1;
    else if (unit < 0x800) bytesSoFar += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length &&
             (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytesSoFar += 4; // a surrogate pair: one code point
      i += 1;
    } else bytesSoFar += 3; // the rest of the BMP, and a lone surrogate as U+FFFD
    i += 1;
  }
  return i;
}

/**
 * What is wrong with `text` and where; it never proposes a corrected
 * address. `positions` index the text as given: UTF-16 code units of a
 * string (so that text[p] is the character at fault), bytes of a Uint8Array.
 */
export function diagnose(text) {
  return onText(text, 'text', (pointer, length) => {
    const out = record(diagnosis);
    const code = c.morbex_diagnose(pointer, length, out);
    if (code !== 0) throw fail(code);
    const v = view();
    const count = Math.min(v.getUint32(out + diagnosis.positionCount, true), MAX_POSITIONS);
    const positions = [];
    for (let i = 0; i < count; i++) {
      const offset = v.getUint32(out + diagnosis.positions + 4 * i, true);
      positions.push(typeof text === 'string' ? codeUnitIndex(text, offset) : offset);
    }
    const reason = v.getInt32(out + diagnosis.reason, true);
    return {
      form: v.getInt32(out + diagnosis.form, true),
      reason: reason === 0 ? null : reason,
      positions,
      detail: cText(out + diagnosis.detail, 84),
    };
  });
}
