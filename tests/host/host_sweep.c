/* The library inside a host whose memory runs out: every C function on
 * address texts and on long texts, with each call run in a child process.
 *
 *   morbex_host_sweep address-space   under a series of RLIMIT_AS limits
 *                                     just above what the host already uses
 *   morbex_host_sweep allocations     with the n-th allocation of the call
 *                                     failing, for every n in turn
 *   morbex_host_sweep lying-lengths   with lengths far beyond the buffers
 *                                     they come with, which end where an
 *                                     unreadable page begins
 *   [--strict]                        morbex_is_valid must allocate nothing
 *
 * A run passes when no call ends its process by a signal (an allocator
 * that aborts the process) and each call gives the result it gives
 * with memory to spare, or MORBEX_ERROR_OUT_OF_MEMORY. morbex_is_valid has
 * no way to say "out of memory": it must give its answer whatever fails,
 * and with --strict it must not allocate at all (it decodes on the stack).
 *
 * Allocations fail through this program's own malloc, calloc and realloc,
 * which every allocation of the library reaches (operator new, and so
 * Boost's std::allocator) and which pass the others to the C library's. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "morbex/morbex.h"

/* ---- Allocations that fail on demand ---------------------------------- */

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);

/* Counting is on during a call only; failAt is the number of the one
 * allocation that fails (1 for the first), 0 for none. */
static int counting;
static long allocations;
static long failAt;

static int failsNow(void) {
  if (!counting) return 0;
  ++allocations;
  return allocations == failAt;
}

void* malloc(size_t size) {
  if (failsNow()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (failsNow()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  if (failsNow()) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(block, size);
}

/* ---- The functions ----------------------------------------------------- */

/* What a call gives: its code and every byte it wrote. */
typedef struct Outcome {
  int code;
  size_t size;
  unsigned char bytes[1024];
} Outcome;

typedef struct Input {
  const char* text;
  size_t length;
  /* For morbex_from_locking_bytecode: the locking bytecode of an address
   * text, else the text's own bytes. */
  const unsigned char* bytecode;
  size_t bytecodeLength;
} Input;

typedef void (*Call)(const Input* in, int form, Outcome* out);

static void keep(Outcome* out, const void* bytes, size_t size) {
  memcpy(out->bytes, bytes, size);
  out->size = size;
}

static void callIsValid(const Input* in, int form, Outcome* out) {
  (void)form;
  out->code = morbex_is_valid(in->text, in->length);
}

static void callConvert(const Input* in, int form, Outcome* out) {
  char text[MORBEX_TEXT_SIZE];
  out->code = morbex_convert(in->text, in->length, form, text, sizeof text);
  keep(out, text, strlen(text));
}

static void callDescribe(const Input* in, int form, Outcome* out) {
  morbex_description d = {.size = sizeof(morbex_description)};
  (void)form;
  out->code = morbex_describe(in->text, in->length, &d);
  /* The record member by member: padding bytes are not its value. */
  memcpy(out->bytes, &d.form, sizeof d.form);
  memcpy(out->bytes + 4, &d.currency, sizeof d.currency);
  memcpy(out->bytes + 8, &d.has_prefix, sizeof d.has_prefix);
  memcpy(out->bytes + 12, &d.upper_case, sizeof d.upper_case);
  memcpy(out->bytes + 16, &d.type, sizeof d.type);
  memcpy(out->bytes + 20, &d.payload_size, sizeof d.payload_size);
  out->size = 28;
  memcpy(out->bytes + out->size, d.prefix, strlen(d.prefix) + 1);
  out->size += strlen(d.prefix) + 1;
  memcpy(out->bytes + out->size, &d.network, sizeof d.network);
  out->size += sizeof d.network;
  memcpy(out->bytes + out->size, d.payload, sizeof d.payload);
  out->size += sizeof d.payload;
}

static void callGetAllFormats(const Input* in, int form, Outcome* out) {
  morbex_formats f = {.size = sizeof(morbex_formats)};
#define FIELD(key, Name) f.key,
  const char* members[] = {f.message, MORBEX_REPORT_MEMBERS(FIELD)};
#undef FIELD
  size_t i;
  (void)form;
  out->code = morbex_get_all_formats(in->text, in->length, &f);
  out->size = 0;
  for (i = 0; i < sizeof members / sizeof members[0]; ++i) {
    memcpy(out->bytes + out->size, members[i], strlen(members[i]) + 1);
    out->size += strlen(members[i]) + 1;
  }
}

static void callPayloadHex(const Input* in, int form, Outcome* out) {
  char text[2 * MORBEX_TEXT_SIZE];
  (void)form;
  out->code = morbex_payload_hex(in->text, in->length, text, sizeof text);
  keep(out, text, strlen(text));
}

static void callLockingBytecode(const Input* in, int form, Outcome* out) {
  unsigned char bytecode[MORBEX_BYTECODE_SIZE];
  size_t length = 0;
  (void)form;
  out->code = morbex_locking_bytecode(in->text, in->length, bytecode, sizeof bytecode, &length);
  keep(out, bytecode, length);
}

static void callFromLockingBytecode(const Input* in, int form, Outcome* out) {
  char text[MORBEX_TEXT_SIZE];
  out->code = morbex_from_locking_bytecode(in->bytecode, in->bytecodeLength, MORBEX_NETWORK_MAIN,
                                           form, text, sizeof text);
  keep(out, text, strlen(text));
}

static void callElectrumScriptHash(const Input* in, int form, Outcome* out) {
  char text[MORBEX_TEXT_SIZE];
  (void)form;
  out->code = morbex_electrum_script_hash(in->text, in->length, text, sizeof text);
  keep(out, text, strlen(text));
}

static void callGetAllFormatsMany(const Input* in, int form, Outcome* out) {
  morbex_formats f[2];
  const char* texts[2];
  size_t lengths[2];
  int codes[2] = {-1, -1};
  (void)form;
  texts[0] = in->text;
  lengths[0] = in->length;
  texts[1] = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
  lengths[1] = 34;
  out->code = morbex_get_all_formats_many(texts, lengths, 2, f, sizeof f[0], codes);
  /* A text that ran out of memory makes the whole call's outcome that. */
  if (out->code == MORBEX_OK &&
      (codes[0] == MORBEX_ERROR_OUT_OF_MEMORY || codes[1] == MORBEX_ERROR_OUT_OF_MEMORY)) {
    out->code = MORBEX_ERROR_OUT_OF_MEMORY;
    out->size = 0;
    return;
  }
  memcpy(out->bytes, codes, sizeof codes);
  memcpy(out->bytes + sizeof codes, f[0].message, strlen(f[0].message) + 1);
  out->size = sizeof codes + strlen(f[0].message) + 1;
  memcpy(out->bytes + out->size, f[1].legacy, strlen(f[1].legacy) + 1);
  out->size += strlen(f[1].legacy) + 1;
}

static void callDecodeAnyPrefix(const Input* in, int form, Outcome* out) {
  morbex_cashaddr c = {.size = sizeof(morbex_cashaddr)};
  (void)form;
  out->code = morbex_decode_any_prefix(in->text, in->length, &c);
  memcpy(out->bytes, &c.type, sizeof c.type);
  memcpy(out->bytes + sizeof c.type, &c.payload_size, sizeof c.payload_size);
  out->size = sizeof c.type + sizeof c.payload_size;
  memcpy(out->bytes + out->size, c.prefix, strlen(c.prefix) + 1);
  out->size += strlen(c.prefix) + 1;
  memcpy(out->bytes + out->size, c.payload, sizeof c.payload);
  out->size += sizeof c.payload;
}

/* The two encoders take the text's bytes as the payload (and as the
 * prefix): long ones fail at once, as they must. */
static void callEncode(const Input* in, int form, Outcome* out) {
  char text[MORBEX_TEXT_SIZE];
  out->code = morbex_encode(MORBEX_TYPE_P2KH, (const unsigned char*)in->text, in->length % 65,
                            MORBEX_NETWORK_MAIN, form, text, sizeof text);
  keep(out, text, strlen(text));
}

static void callEncodeWithPrefix(const Input* in, int form, Outcome* out) {
  char text[MORBEX_TEXT_SIZE];
  (void)form;
  out->code = morbex_encode_with_prefix(in->text, in->length, MORBEX_TYPE_P2SH,
                                        (const unsigned char*)in->text, 20, text, sizeof text);
  keep(out, text, strlen(text));
}

static void callVersionAndLastMessage(const Input* in, int form, Outcome* out) {
  const char* version = morbex_version();
  const char* message = morbex_last_error_message();
  (void)in;
  (void)form;
  out->code = MORBEX_OK;
  keep(out, version, strlen(version));
  memcpy(out->bytes + out->size, message, strlen(message) + 1);
  out->size += strlen(message) + 1;
}

static void callErrorText(const Input* in, int form, Outcome* out) {
  const char* text = morbex_error_text((int)(in->length % 32));
  (void)form;
  out->code = MORBEX_OK;
  keep(out, text, strlen(text));
}

static void callDiagnose(const Input* in, int form, Outcome* out) {
  morbex_diagnosis d = {.size = sizeof(morbex_diagnosis)};
  (void)form;
  out->code = morbex_diagnose(in->text, in->length, &d);
  memcpy(out->bytes, &d.form, sizeof d.form);
  memcpy(out->bytes + 4, &d.reason, sizeof d.reason);
  memcpy(out->bytes + 8, &d.position_count, sizeof d.position_count);
  memcpy(out->bytes + 16, d.positions, sizeof d.positions);
  out->size = 16 + sizeof d.positions;
  memcpy(out->bytes + out->size, d.detail, strlen(d.detail) + 1);
  out->size += strlen(d.detail) + 1;
}

typedef struct Function {
  const char* name;
  Call call;
  int forms; /* 7 for the two that take a form, else 1 */
} Function;

static const Function functions[] = {
    {"morbex_is_valid", callIsValid, 1},
    {"morbex_convert", callConvert, 7},
    {"morbex_describe", callDescribe, 1},
    {"morbex_get_all_formats", callGetAllFormats, 1},
    {"morbex_payload_hex", callPayloadHex, 1},
    {"morbex_locking_bytecode", callLockingBytecode, 1},
    {"morbex_from_locking_bytecode", callFromLockingBytecode, 7},
    {"morbex_electrum_script_hash", callElectrumScriptHash, 1},
    {"morbex_error_text", callErrorText, 1},
    {"morbex_get_all_formats_many", callGetAllFormatsMany, 1},
    {"morbex_decode_any_prefix", callDecodeAnyPrefix, 1},
    {"morbex_encode", callEncode, 7},
    {"morbex_encode_with_prefix", callEncodeWithPrefix, 1},
    {"morbex_version, morbex_last_error_message", callVersionAndLastMessage, 1},
    {"morbex_diagnose", callDiagnose, 1},
};
#define FUNCTION_COUNT (sizeof functions / sizeof functions[0])

/* ---- Texts ------------------------------------------------------------- */

static const char base58[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
static const char base32[] = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

typedef enum Kind { Base58Digits, CashAddrSymbols, ControlBytes } Kind;

/* A long text of `kind`: Base58 digits (the first not "1", so that the
 * whole text is one number), a Bitcoin Cash prefix and CashAddr symbols,
 * or bytes 0x01. */
static char* longText(Kind kind, size_t length) {
  char* text = malloc(length);
  unsigned state = 16;
  size_t i;
  if (text == NULL) return NULL;
  for (i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    switch (kind) {
      case Base58Digits: text[i] = base58[1 + (state >> 16) % 57]; break;
      case CashAddrSymbols: text[i] = base32[(state >> 16) % 32]; break;
      case ControlBytes: text[i] = 1; break;
    }
  }
  if (kind == CashAddrSymbols) memcpy(text, "bitcoincash:", 12);
  return text;
}

static Input input(const char* text, size_t length) {
  static unsigned char bytecodes[16][MORBEX_BYTECODE_SIZE];
  static int next;
  Input in = {text, length, (const unsigned char*)text, length};
  unsigned char* bytecode = bytecodes[next % 16];
  size_t size = 0;
  if (length <= MORBEX_MAX_ADDRESS_TEXT_LENGTH &&
      morbex_locking_bytecode(text, length, bytecode, MORBEX_BYTECODE_SIZE, &size) == MORBEX_OK) {
    in.bytecode = bytecode;
    in.bytecodeLength = size;
    ++next;
  }
  return in;
}

/* ---- Runs in a child ---------------------------------------------------- */

static Outcome* shared; /* the child's outcome, seen by the parent */
static int strict;
static long failures;

/* A child process, with this one's output flushed first so that the child
 * does not write it again. */
static pid_t forkChild(void) {
  pid_t child;
  fflush(NULL);
  child = fork();
  if (child < 0) {
    perror("fork");
    exit(2);
  }
  return child;
}

/* The wait status of `child`, once it has ended. */
static int waitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      perror("waitpid");
      exit(2);
    }
  }
  return status;
}

typedef enum Limit { NoLimit, AddressSpace, FailingAllocation } Limit;

/* Runs one call in a child: under RLIMIT_AS `value` when `limit` is
 * AddressSpace, with allocation number `value` failing when it is
 * FailingAllocation. Returns 0 when the child ended by a signal, else 1
 * with its outcome in *out. */
static int runInChild(const Function* f, const Input* in, int form, Limit limit, long value,
                      Outcome* out, int* signal) {
  pid_t child;
  int status = 0;
  memset(shared, 0, sizeof *shared);
  child = forkChild();
  if (child == 0) {
    alarm(30);
    if (limit == AddressSpace) {
      struct rlimit r;
      r.rlim_cur = (rlim_t)value;
      r.rlim_max = (rlim_t)value;
      if (setrlimit(RLIMIT_AS, &r) != 0) _exit(3);
    }
    if (limit == FailingAllocation) failAt = value;
    allocations = 0;
    counting = 1;
    f->call(in, form, shared);
    counting = 0;
    _exit(0);
  }
  status = waitFor(child);
  if (WIFSIGNALED(status)) {
    *signal = WTERMSIG(status);
    return 0;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "child ended with status %d\n", WEXITSTATUS(status));
    exit(2);
  }
  *out = *shared;
  return 1;
}

static int sameOutcome(const Outcome* a, const Outcome* b) {
  return a->code == b->code && a->size == b->size && memcmp(a->bytes, b->bytes, a->size) == 0;
}

/* The outcome with memory to spare, allocations counted. */
static Outcome expected(const Function* f, const Input* in, int form, long* count) {
  Outcome out;
  memset(&out, 0, sizeof out);
  allocations = 0;
  failAt = 0;
  counting = 1;
  f->call(in, form, &out);
  counting = 0;
  if (count != NULL) *count = allocations;
  return out;
}

/* Judges one run against the expected outcome, computed when first needed. */
static void judge(const Function* f, const Input* in, int form, const char* what, int ran,
                  int signal, const Outcome* got, Outcome* want, int* wantKnown) {
  if (!ran) {
    ++failures;
    printf("FAIL %s form %d, %s: ended by signal %d\n", f->name, form, what, signal);
    return;
  }
  if (f->call != callIsValid && got->code == MORBEX_ERROR_OUT_OF_MEMORY) return;
  if (!*wantKnown) {
    *want = expected(f, in, form, NULL);
    *wantKnown = 1;
  }
  if (sameOutcome(got, want)) return;
  ++failures;
  printf("FAIL %s form %d, %s: code %d, expected %d\n", f->name, form, what, got->code, want->code);
}

/* With --strict: morbex_is_valid made no allocation for the text. */
static void checkAllocations(const Function* f, long count, const char* what) {
  if (!strict || f->call != callIsValid || count == 0) return;
  ++failures;
  printf("FAIL %s, %s: %ld allocations\n", f->name, what, count);
}

/* ---- The two sweeps ---------------------------------------------------- */

/* The address space the host has mapped now. */
static rlim_t addressSpaceInUse(void) {
  unsigned long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == NULL || fscanf(statm, "%lu", &pages) != 1) {
    fprintf(stderr, "cannot read /proc/self/statm\n");
    exit(2);
  }
  fclose(statm);
  return (rlim_t)pages * (rlim_t)sysconf(_SC_PAGESIZE);
}

static void sweepAddressSpace(void) {
  static const size_t lengths[] = {
      2048, 65536, MORBEX_MAX_TEXT_LENGTH, MORBEX_MAX_TEXT_LENGTH + 1, 1 << 20, 16 << 20};
  static const Kind kinds[] = {Base58Digits, CashAddrSymbols, ControlBytes};
  /* Limits above what the host maps: the first ones leave too little for
   * the long texts, the last enough for every text the library reads
   * (longer ones it refuses at once). */
  static const rlim_t extras[] = {64 << 10, 1 << 20, 4 << 20, 64 << 20};
  size_t k, l, e, i;
  for (k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
    for (l = 0; l < sizeof lengths / sizeof lengths[0]; ++l) {
      char* text = longText(kinds[k], lengths[l]);
      const Input in = input(text, lengths[l]);
      const rlim_t inUse = addressSpaceInUse();
      if (text == NULL) exit(2);
      for (i = 0; i < FUNCTION_COUNT; ++i) {
        const Function* f = &functions[i];
        /* One form: a long text fails alike in every one. */
        const int form = 0;
        {
          Outcome want;
          int wantKnown = 0;
          if (f->call == callIsValid) {
            long count = 0;
            want = expected(f, &in, form, &count);
            wantKnown = 1;
            checkAllocations(f, count, "a long text");
          }
          for (e = 0; e < sizeof extras / sizeof extras[0]; ++e) {
            char what[96];
            Outcome got;
            int signal = 0;
            int ran;
            snprintf(what, sizeof what, "text kind %zu of %zu bytes, RLIMIT_AS in use + %lu", k,
                     lengths[l], (unsigned long)extras[e]);
            ran = runInChild(f, &in, form, AddressSpace, (long)(inUse + extras[e]), &got, &signal);
            judge(f, &in, form, what, ran, signal, &got, &want, &wantKnown);
          }
        }
      }
      free(text);
    }
  }
}

static void sweepAllocations(void) {
  /* Addresses of each kind, from one legacy text; long Base58 numbers
   * (read by halves on the heap above 176 digits) and a long CashAddr
   * text. */
  static const char legacy[] = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
  static const int forms[] = {MORBEX_FORM_ECASH, MORBEX_FORM_BITCOINCASH, MORBEX_FORM_COPAY,
                              MORBEX_FORM_ECASH_TOKENS};
  /* U+0130 in the prefix, which lowers to "i". */
  static const char dotted[] = "B\xC4\xB0TCOINCASH:QQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSNZSXKJW8A3X";
  char addresses[5][MORBEX_TEXT_SIZE];
  const char* texts[11];
  size_t lengths[11];
  size_t count = 0, t, i;
  strcpy(addresses[0], legacy);
  for (i = 0; i < sizeof forms / sizeof forms[0]; ++i) {
    if (morbex_convert(legacy, strlen(legacy), forms[i], addresses[i + 1], MORBEX_TEXT_SIZE) !=
        MORBEX_OK) {
      fprintf(stderr, "cannot convert %s to form %d\n", legacy, forms[i]);
      exit(2);
    }
  }
  for (i = 0; i < 5; ++i) {
    texts[count] = addresses[i];
    lengths[count++] = strlen(addresses[i]);
  }
  texts[count] = dotted;
  lengths[count++] = strlen(dotted);
  texts[count] = longText(Base58Digits, MORBEX_MAX_TEXT_LENGTH);
  lengths[count++] = MORBEX_MAX_TEXT_LENGTH;
  texts[count] = longText(Base58Digits, 2048);
  lengths[count++] = 2048;
  texts[count] = longText(Base58Digits, 20000);
  lengths[count++] = 20000;
  texts[count] = longText(CashAddrSymbols, 2048);
  lengths[count++] = 2048;

  for (t = 0; t < count; ++t) {
    const Input in = input(texts[t], lengths[t]);
    for (i = 0; i < FUNCTION_COUNT; ++i) {
      const Function* f = &functions[i];
      int form;
      for (form = 0; form < f->forms; ++form) {
        long n, total = 0;
        Outcome want = expected(f, &in, form, &total);
        int wantKnown = 1;
        checkAllocations(f, total, texts[t]);
        for (n = 1; n <= total; ++n) {
          char what[160];
          Outcome got;
          int signal = 0;
          int ran = runInChild(f, &in, form, FailingAllocation, n, &got, &signal);
          snprintf(what, sizeof what, "text %.40s%s (%zu bytes), allocation %ld of %ld fails",
                   texts[t], lengths[t] > 40 ? "..." : "", lengths[t], n, total);
          judge(f, &in, form, what, ran, signal, &got, &want, &wantKnown);
        }
      }
    }
  }
}

/* ---- Lying lengths ------------------------------------------------------ */

/* One call of a function with a length beyond its bound, given with
 * `buffer`, whose last byte is the last readable one. */
typedef int (*LyingCall)(const char* buffer, size_t lie);

static int lieGetAllFormats(const char* b, size_t lie) {
  morbex_formats f = {.size = sizeof(morbex_formats)};
  return morbex_get_all_formats(b, lie, &f);
}
static int lieGetAllFormatsMany(const char* b, size_t lie) {
  morbex_formats f = {.size = sizeof(morbex_formats)};
  int code = -1;
  const int status = morbex_get_all_formats_many(&b, &lie, 1, &f, sizeof f, &code);
  return status == MORBEX_OK ? code : -1;
}
static int lieGetAllFormatsJoined(const char* b, size_t lie) {
  char out[1000];
  size_t used;
  int code = -1;
  const int status = morbex_get_all_formats_joined(&b, &lie, 1, morbex_report_member_count(), out,
                                                   sizeof out, &used, &code);
  return status == MORBEX_OK ? code : -1;
}
static int lieDescribe(const char* b, size_t lie) {
  morbex_description d = {.size = sizeof(morbex_description)};
  return morbex_describe(b, lie, &d);
}
static int lieIsValid(const char* b, size_t lie) { return morbex_is_valid(b, lie); }
static int lieConvert(const char* b, size_t lie) {
  char out[MORBEX_TEXT_SIZE];
  return morbex_convert(b, lie, MORBEX_FORM_ECASH, out, sizeof out);
}
static int liePayloadHex(const char* b, size_t lie) {
  char out[MORBEX_TEXT_SIZE];
  return morbex_payload_hex(b, lie, out, sizeof out);
}
static int lieLockingBytecode(const char* b, size_t lie) {
  unsigned char out[MORBEX_BYTECODE_SIZE];
  size_t length;
  return morbex_locking_bytecode(b, lie, out, sizeof out, &length);
}
static int lieElectrumScriptHash(const char* b, size_t lie) {
  char out[MORBEX_TEXT_SIZE];
  return morbex_electrum_script_hash(b, lie, out, sizeof out);
}
static int lieDecodeAnyPrefix(const char* b, size_t lie) {
  morbex_cashaddr c = {.size = sizeof(morbex_cashaddr)};
  return morbex_decode_any_prefix(b, lie, &c);
}
static int lieDiagnose(const char* b, size_t lie) {
  morbex_diagnosis d = {.size = sizeof(morbex_diagnosis)};
  const int status = morbex_diagnose(b, lie, &d);
  return status == MORBEX_OK ? d.reason : -1;
}
static int liePrefix(const char* b, size_t lie) {
  char out[MORBEX_TEXT_SIZE];
  static const unsigned char hash[20];
  return morbex_encode_with_prefix(b, lie, MORBEX_TYPE_P2KH, hash, sizeof hash, out, sizeof out);
}
static int liePayload(const char* b, size_t lie) {
  char out[MORBEX_TEXT_SIZE];
  return morbex_encode_with_prefix("etoken", 6, MORBEX_TYPE_P2KH, (const unsigned char*)b, lie, out,
                                   sizeof out);
}
static int lieEncode(const char* b, size_t lie) {
  char out[MORBEX_TEXT_SIZE];
  return morbex_encode(MORBEX_TYPE_P2KH, (const unsigned char*)b, lie, MORBEX_NETWORK_MAIN,
                       MORBEX_FORM_LEGACY, out, sizeof out);
}
static int lieFromLockingBytecode(const char* b, size_t lie) {
  char out[MORBEX_TEXT_SIZE];
  return morbex_from_locking_bytecode((const unsigned char*)b, lie, MORBEX_NETWORK_MAIN,
                                      MORBEX_FORM_ECASH, out, sizeof out);
}

static const struct {
  const char* name;
  LyingCall call;
  size_t bound; /* the longest length that means something */
  int want;     /* the code (or reason) of any longer one */
} lyingCalls[] = {
    {"morbex_get_all_formats", lieGetAllFormats, MORBEX_MAX_TEXT_LENGTH,
     MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_get_all_formats_many", lieGetAllFormatsMany, MORBEX_MAX_TEXT_LENGTH,
     MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_get_all_formats_joined", lieGetAllFormatsJoined, MORBEX_MAX_TEXT_LENGTH,
     MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_describe", lieDescribe, MORBEX_MAX_TEXT_LENGTH, MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_is_valid", lieIsValid, MORBEX_MAX_TEXT_LENGTH, 0},
    {"morbex_convert", lieConvert, MORBEX_MAX_TEXT_LENGTH, MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_payload_hex", liePayloadHex, MORBEX_MAX_TEXT_LENGTH, MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_locking_bytecode", lieLockingBytecode, MORBEX_MAX_TEXT_LENGTH,
     MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_electrum_script_hash", lieElectrumScriptHash, MORBEX_MAX_TEXT_LENGTH,
     MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_decode_any_prefix", lieDecodeAnyPrefix, MORBEX_MAX_TEXT_LENGTH,
     MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_diagnose", lieDiagnose, MORBEX_MAX_TEXT_LENGTH, MORBEX_ERROR_TEXT_TOO_LONG},
    {"morbex_encode_with_prefix (prefix)", liePrefix, MORBEX_PREFIX_SIZE - 1,
     MORBEX_ERROR_INVALID_PREFIX},
    {"morbex_encode_with_prefix (payload)", liePayload, MORBEX_PAYLOAD_SIZE,
     MORBEX_ERROR_INVALID_ADDRESS_SIZE},
    {"morbex_encode", lieEncode, MORBEX_PAYLOAD_SIZE, MORBEX_ERROR_INVALID_ADDRESS_SIZE},
    {"morbex_from_locking_bytecode", lieFromLockingBytecode, MORBEX_BYTECODE_SIZE,
     MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE},
};

/* Each call in a child, with a valid address's bytes just before an
 * unreadable page and lengths from just beyond its bound to SIZE_MAX: a
 * read past the buffer ends the child with SIGSEGV. */
static void sweepLyingLengths(void) {
  static const char text[] = "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se";
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  char* pages = mmap(NULL, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  char* buffer;
  size_t i;
  if (pages == MAP_FAILED || mprotect(pages + page, page, PROT_NONE) != 0) {
    perror("mmap");
    exit(2);
  }
  buffer = pages + page - (sizeof text - 1);
  memcpy(buffer, text, sizeof text - 1);
  for (i = 0; i < sizeof lyingCalls / sizeof lyingCalls[0]; ++i) {
    const size_t lies[] = {lyingCalls[i].bound + 1, lyingCalls[i].bound + page, (size_t)1 << 40,
                           SIZE_MAX};
    size_t j;
    for (j = 0; j < sizeof lies / sizeof lies[0]; ++j) {
      pid_t child;
      int status = 0;
      child = forkChild();
      if (child == 0) {
        alarm(30);
        shared->code = lyingCalls[i].call(buffer, lies[j]);
        _exit(0);
      }
      status = waitFor(child);
      if (WIFSIGNALED(status)) {
        ++failures;
        printf("FAIL %s, length %zu: ended by signal %d\n", lyingCalls[i].name, lies[j],
               WTERMSIG(status));
      } else if (shared->code != lyingCalls[i].want) {
        ++failures;
        printf("FAIL %s, length %zu: code %d, expected %d\n", lyingCalls[i].name, lies[j],
               shared->code, lyingCalls[i].want);
      }
    }
  }
  munmap(pages, 2 * page);
}

int main(int argc, char** argv) {
  int i;
  const char* sweep = NULL;
  for (i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--strict") == 0) {
      strict = 1;
    } else {
      sweep = argv[i];
    }
  }
  shared = mmap(NULL, sizeof *shared, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    perror("mmap");
    return 2;
  }
  if (sweep != NULL && strcmp(sweep, "address-space") == 0) {
    sweepAddressSpace();
  } else if (sweep != NULL && strcmp(sweep, "allocations") == 0) {
    sweepAllocations();
  } else if (sweep != NULL && strcmp(sweep, "lying-lengths") == 0) {
    sweepLyingLengths();
  } else {
    fprintf(stderr, "usage: %s address-space|allocations|lying-lengths [--strict]\n", argv[0]);
    return 2;
  }
  printf("%ld failures\n", failures);
  return failures == 0 ? 0 : 1;
}
