/* The C interface of the morbex library: Bitcoin Cash and eCash addresses
 * read, described, encoded and converted from C (C99) or through any
 * language's foreign-function interface.
 *
 *   #include <morbex/morbex.h>        (link with -lmorbex)
 *
 * This is the ABI of the shared library libmorbex.so: it exports these
 * functions and nothing else.
 *
 * Versioning. MORBEX_ABI_VERSION (<morbex/version.h>) numbers the layouts
 * of this interface, and morbex_abi_version() gives that of the library
 * loaded; the two change exactly when the soname does. While the project's
 * major version is 0 each soname is libmorbex.so.0.MINOR and the ABI
 * version is that minor number (libmorbex.so.0.2 is ABI 2; 0.1 was ABI 1,
 * whose records had no size). Within one ABI version the interface only
 * grows: functions, constants and table rows are added, a record gains
 * members only at its end, and nothing changes meaning. That is what the
 * records' `size` makes possible:
 * - Each record the library fills (morbex_formats, morbex_description,
 *   morbex_cashaddr, morbex_diagnosis) begins with `size_t size`, which
 *   the caller sets to sizeof the record it holds. The library writes only
 *   the bytes that size holds, never past it: a program built with an
 *   older header, whose record is shorter, gets the members it knows; one
 *   built with a newer header finds the members this library does not
 *   know as it left them. A size too small for the record's first layout
 *   (see each record) is refused with MORBEX_ERROR_INVALID_ARGUMENT.
 * - The lists a caller may need at run time (the report's members, the
 *   currencies and their prefixes, the error codes) are tables of the
 *   library (morbex_report_member_count(), ...), so that bindings follow a
 *   library that has grown without being changed.
 * A binding checks at load time that morbex_abi_version() is the
 * MORBEX_ABI_VERSION it was built for, and refuses any other.
 *
 * Conventions shared by every function:
 * - An address text is given as a pointer and a length in bytes; it need
 *   not end with a NUL byte and is only read during the call. A NULL
 *   pointer is allowed with the length 0 (the empty text). No argument is
 *   a NUL-terminated text.
 * - A text longer than MORBEX_MAX_TEXT_LENGTH bytes is refused at once
 *   with MORBEX_ERROR_TEXT_TOO_LONG by every function that takes one
 *   (morbex_is_valid says 0). The bound is the longest argument the morbex
 *   command can receive on Linux (MAX_ARG_STRLEN, 128 KiB with the final
 *   NUL), so every result below it is the command's for that argument; and
 *   it bounds the work of a call (about 20 ms for the slowest, reading a
 *   Base58 text of that length) and its memory (a small multiple of the
 *   text). The trade-off: a tighter bound near the longest address
 *   (MORBEX_MAX_ADDRESS_TEXT_LENGTH) would refuse long texts that the
 *   command still reads to the end and reports on; none of them can be an
 *   address, so morbex_is_valid answers the same either way.
 * - Every length is checked against the largest that means something
 *   before a byte of its buffer is read: a text longer than
 *   MORBEX_MAX_TEXT_LENGTH, a payload longer than MORBEX_PAYLOAD_SIZE, a
 *   locking bytecode longer than MORBEX_BYTECODE_SIZE and a prefix longer
 *   than MORBEX_PREFIX_SIZE - 1 are refused at once with the code each
 *   function names for them. A length far larger than its buffer (a
 *   mistake of the caller, SIZE_MAX) thus gives that code and reads
 *   nothing past the buffer.
 * - Results are written into buffers of the caller; nothing is allocated
 *   for the caller and nothing needs freeing. Texts are written with a
 *   final NUL byte; a buffer of MORBEX_TEXT_SIZE bytes holds every text
 *   any function writes but the digits of morbex_payload_hex, whose size
 *   that function states.
 * - Each function that returns an int code returns MORBEX_OK (0) or one of
 *   the error codes below; morbex_error_text gives its message. On an
 *   error, a text buffer of at least one byte holds the empty text.
 * - No function keeps state but each thread's message of its latest
 *   failure (morbex_last_error_message): all may be called from any number
 *   of threads at once. No C++ exception leaves the library; running out of
 *   memory inside a call gives MORBEX_ERROR_OUT_OF_MEMORY.
 * - A NULL pointer where a function needs one is no undefined behaviour:
 *   every function checks its pointers and returns
 *   MORBEX_ERROR_INVALID_ARGUMENT, and this is part of the interface.
 *   MORBEX_ARG_NONNULL marks those arguments for a caller who asks for
 *   the compiler's warnings (see below); by default it is empty, so that
 *   a caller's own tests of such a pointer after a call are kept.
 */
#ifndef MORBEX_MORBEX_H
#define MORBEX_MORBEX_H

#include <stddef.h>

#include "morbex/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A C header: its constants are macros and its records typedefs.
 * NOLINTBEGIN(cppcoreguidelines-macro-usage, modernize-use-using) */

/* MORBEX_C_API marks the exported functions. MORBEX_WARN_UNUSED_RESULT
 * asks the compiler to warn when a returned code is ignored.
 * MORBEX_ARG_NONNULL(n) marks argument n as one that must not be NULL;
 * it is empty unless the caller defines MORBEX_ENABLE_ARG_NONNULL before
 * the include. Defined, it makes the compiler warn where NULL is passed,
 * but it also lets the compiler assume that such an argument is never
 * NULL, and so drop the caller's own tests of it, which the library's
 * checks (MORBEX_ERROR_INVALID_ARGUMENT) make worth keeping. */
#if defined(__GNUC__) || defined(__clang__)
#define MORBEX_C_API __attribute__((visibility("default")))
#define MORBEX_WARN_UNUSED_RESULT __attribute__((warn_unused_result))
#if defined(MORBEX_ENABLE_ARG_NONNULL)
#define MORBEX_ARG_NONNULL(n) __attribute__((nonnull(n)))
#else
#define MORBEX_ARG_NONNULL(n)
#endif
#else
#define MORBEX_C_API
#define MORBEX_WARN_UNUSED_RESULT
#define MORBEX_ARG_NONNULL(n)
#endif

/* Buffer sizes, final NUL byte included where a text is written. */
#define MORBEX_TEXT_SIZE 136    /* any text: the longest is the 130-character hash of 64 bytes */
#define MORBEX_NAME_SIZE 16     /* one of the six prefixes as written: at most 13 bytes */
#define MORBEX_PREFIX_SIZE 21   /* any prefix: at most 20 characters */
#define MORBEX_PAYLOAD_SIZE 64  /* the longest CashAddr payload */
#define MORBEX_BYTECODE_SIZE 35 /* the longest standard locking bytecode (P2SH, 32-byte hash) */
/* morbex_payload_hex of every text that morbex_is_valid accepts and of
 * every CashAddr text: two digits per byte of a 64-byte payload. */
#define MORBEX_PAYLOAD_HEX_SIZE 129

/* Text lengths, in bytes. */
#define MORBEX_MAX_TEXT_LENGTH 131071      /* the longest text any function reads */
#define MORBEX_MAX_ADDRESS_TEXT_LENGTH 126 /* the longest text that can be an address */

/* Error codes and their messages. Each lists the calls that give it; the
 * five marked "every call" are given wherever the description of a call
 * says "and the common errors". */
#define MORBEX_OK 0
/* "unable to decode address": no decoder reads the text. get_all_formats,
 * describe, convert, payload_hex, locking_bytecode, electrum_script_hash. */
#define MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS 1
/* "unknown address type: N": a Base58Check text whose version byte N is
 * none of the six (the message carries N). As code 1. */
#define MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE 2
/* "invalid address network": a CashAddr text whose checksum verifies over
 * a prefix other than the six. As code 1. */
#define MORBEX_ERROR_INVALID_ADDRESS_NETWORK 3
/* "invalid address type": a CashAddr type number above 3; in
 * get_all_formats (as in the command) also the token-aware types 2 and 3.
 * As code 1, and encode (a type other than MORBEX_TYPE_P2KH and
 * MORBEX_TYPE_P2SH), encode_with_prefix (a type above 31). */
#define MORBEX_ERROR_INVALID_ADDRESS_TYPE 4
/* "invalid address size": a payload CashAddr cannot hold (not 20, 24, 28,
 * 32, 40, 48, 56 or 64 bytes) where a CashAddr text is written.
 * get_all_formats, convert, encode, encode_with_prefix. */
#define MORBEX_ERROR_INVALID_ADDRESS_SIZE 5
/* "no viable prefix found in address": a text without a prefix.
 * decode_any_prefix. */
#define MORBEX_ERROR_NO_VIABLE_PREFIX 6
/* "cashaddress contains mixed upper and lowercase characters".
 * decode_any_prefix. */
#define MORBEX_ERROR_MIXED_CASE 7
/* "invalid base32 input string": a character outside the CashAddr
 * alphabet after the prefix. decode_any_prefix. */
#define MORBEX_ERROR_INVALID_BASE32 8
/* "invalid byte in input array": not given by any call of this header. */
#define MORBEX_ERROR_INVALID_BYTE 9
/* "checksum verification failed". decode_any_prefix. */
#define MORBEX_ERROR_CHECKSUM_FAILED 10
/* "insufficient packed data to decode": only a checksum after the prefix.
 * decode_any_prefix. */
#define MORBEX_ERROR_INSUFFICIENT_PACKED_DATA 11
/* "non-zero padding": 5 or more bits left over. decode_any_prefix. */
#define MORBEX_ERROR_NON_ZERO_PADDING 12
/* "invalid size information (N != M)": the version byte names N payload
 * bytes, M are present (the message carries both). decode_any_prefix. */
#define MORBEX_ERROR_INVALID_SIZE_INFORMATION 13
/* "insufficient decoded data", "empty base58 input",
 * "invalid base58 character": returned by no call of this header; 14 and
 * 16 are reasons of morbex_diagnose. */
#define MORBEX_ERROR_INSUFFICIENT_DECODED_DATA 14
#define MORBEX_ERROR_EMPTY_BASE58_INPUT 15
#define MORBEX_ERROR_INVALID_BASE58_CHARACTER 16
/* "no standard locking bytecode for this address": a payload size without
 * a standard pattern (P2KH 20 bytes, P2SH 20 or 32). locking_bytecode,
 * electrum_script_hash. */
#define MORBEX_ERROR_NO_LOCKING_BYTECODE 17
/* "unsupported locking bytecode": none of the three standard patterns.
 * from_locking_bytecode. */
#define MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE 18
/* "output buffer too small": every call that writes into a buffer of a
 * size the caller gives (convert, payload_hex, locking_bytecode,
 * from_locking_bytecode, electrum_script_hash, encode, encode_with_prefix);
 * describe for a legacy payload of more than MORBEX_PAYLOAD_SIZE bytes. */
#define MORBEX_ERROR_BUFFER_TOO_SMALL 19
/* "out of memory": every call (the common errors). */
#define MORBEX_ERROR_OUT_OF_MEMORY 20
/* "invalid argument": every call (the common errors): a NULL pointer where
 * one is not allowed, a text pointer NULL with a length, a form, network
 * or type outside its enumeration. */
#define MORBEX_ERROR_INVALID_ARGUMENT 21
/* "text too long": a text longer than MORBEX_MAX_TEXT_LENGTH bytes, before
 * anything else is tested. get_all_formats (and per text
 * get_all_formats_many), describe, convert, payload_hex,
 * locking_bytecode, electrum_script_hash, decode_any_prefix. */
#define MORBEX_ERROR_TEXT_TOO_LONG 22
/* "invalid prefix": a prefix that is empty, longer than 20 characters or
 * holds a character other than a-z and 0-9 (encode_with_prefix); a text
 * that decodes but whose prefix encode_with_prefix refuses
 * (decode_any_prefix). */
#define MORBEX_ERROR_INVALID_PREFIX 23
/* The reasons of morbex_diagnose that no other call gives. morbex_diagnose
 * writes them, as its other reasons (2 to 8, 10 to 14, 16 and 22), into
 * morbex_diagnosis.reason; it returns none of them. */
/* "address is missing a character": a CashAddr text whose checksum fails
 * and whose data is one character short of an address length. */
#define MORBEX_ERROR_MISSING_CHARACTER 24
/* "address has a character too many": the same, one character over. */
#define MORBEX_ERROR_EXTRA_CHARACTER 25
/* "address has the wrong number of characters": the same, further from
 * every address length. */
#define MORBEX_ERROR_INVALID_LENGTH 26
/* "bech32 address of another chain": a Bech32 or Bech32m text whose
 * checksum verifies ("bc1q..."). */
#define MORBEX_ERROR_OTHER_CHAIN_BECH32 27
/* "address needs its network prefix": CashAddr data without a prefix that
 * verifies only under a test or regression-test prefix. */
#define MORBEX_ERROR_MISSING_PREFIX 28
/* "empty address": the empty text. */
#define MORBEX_ERROR_EMPTY_ADDRESS 29
/* "address is valid under another prefix": CashAddr data whose checksum
 * fails under the prefix written before it and verifies under another
 * known one, which the detail names. */
#define MORBEX_ERROR_VALID_UNDER_OTHER_PREFIX 30
/* "prefix names no network": a prefix that is none of the six ("etoken",
 * "simpleledger") before data whose checksum verifies under it; the
 * prefix, in lower case, as detail. */
#define MORBEX_ERROR_PREFIX_OF_NO_NETWORK 31
/* "address contains white space": a space, tab, line break or other
 * Unicode white space anywhere in the text; the first one's position. */
#define MORBEX_ERROR_WHITE_SPACE 32
/* "address contains an invisible character": a format or control
 * character (a byte-order mark, a zero-width space or joiner, NUL)
 * anywhere in the text; the first one's position. */
#define MORBEX_ERROR_INVISIBLE_CHARACTER 33

/* Every error code, X(NAME) for MORBEX_ERROR_##NAME, in the order of its
 * number from 1 on; morbex_error_name gives the same names at run time. */
#define MORBEX_ERRORS(X)          \
  X(UNABLE_TO_DECODE_ADDRESS)     \
  X(UNKNOWN_ADDRESS_TYPE)         \
  X(INVALID_ADDRESS_NETWORK)      \
  X(INVALID_ADDRESS_TYPE)         \
  X(INVALID_ADDRESS_SIZE)         \
  X(NO_VIABLE_PREFIX)             \
  X(MIXED_CASE)                   \
  X(INVALID_BASE32)               \
  X(INVALID_BYTE)                 \
  X(CHECKSUM_FAILED)              \
  X(INSUFFICIENT_PACKED_DATA)     \
  X(NON_ZERO_PADDING)             \
  X(INVALID_SIZE_INFORMATION)     \
  X(INSUFFICIENT_DECODED_DATA)    \
  X(EMPTY_BASE58_INPUT)           \
  X(INVALID_BASE58_CHARACTER)     \
  X(NO_LOCKING_BYTECODE)          \
  X(UNSUPPORTED_LOCKING_BYTECODE) \
  X(BUFFER_TOO_SMALL)             \
  X(OUT_OF_MEMORY)                \
  X(INVALID_ARGUMENT)             \
  X(TEXT_TOO_LONG)                \
  X(INVALID_PREFIX)               \
  X(MISSING_CHARACTER)            \
  X(EXTRA_CHARACTER)              \
  X(INVALID_LENGTH)               \
  X(OTHER_CHAIN_BECH32)           \
  X(MISSING_PREFIX)               \
  X(EMPTY_ADDRESS)                \
  X(VALID_UNDER_OTHER_PREFIX)     \
  X(PREFIX_OF_NO_NETWORK)         \
  X(WHITE_SPACE)                  \
  X(INVISIBLE_CHARACTER)

/* Target forms of morbex_convert, morbex_encode and
 * morbex_from_locking_bytecode. */
#define MORBEX_FORM_ECASH 0              /* CashAddr, eCash prefix */
#define MORBEX_FORM_BITCOINCASH 1        /* CashAddr, Bitcoin Cash prefix */
#define MORBEX_FORM_LEGACY 2             /* Base58Check, version byte 0/5 or 111/196 */
#define MORBEX_FORM_COPAY 3              /* Base58Check, version byte 28/40 or 111/196 */
#define MORBEX_FORM_HASH 4               /* "0x" and upper-case digits, the "hash" */
#define MORBEX_FORM_ECASH_TOKENS 5       /* token-aware CashAddr, eCash prefix */
#define MORBEX_FORM_BITCOINCASH_TOKENS 6 /* token-aware CashAddr, Bitcoin Cash prefix */

/* Networks. Each currency names them with its own prefixes: main
 * "ecash"/"bitcoincash", test "ectest"/"bchtest", regression test
 * "ecregtest"/"bchreg". */
#define MORBEX_NETWORK_MAIN 0
#define MORBEX_NETWORK_TEST 1
#define MORBEX_NETWORK_REGTEST 2

/* Text forms in morbex_description.form. */
#define MORBEX_TEXT_CASHADDR 0
#define MORBEX_TEXT_LEGACY 1
#define MORBEX_TEXT_COPAY 2

/* Currencies in morbex_description.currency: 1 to morbex_currency_count(),
 * in the library's order, each named by its main-network prefix in upper
 * case; morbex_currency_prefix gives its prefix on each network. */
#define MORBEX_CURRENCY_NONE 0 /* a legacy text: both currencies share it */
#define MORBEX_CURRENCY_BITCOINCASH 1
#define MORBEX_CURRENCY_ECASH 2
/* The same list, X(NAME, Name) for each currency in the order of its code:
 * MORBEX_CURRENCY_##NAME, and the name that bindings give it. */
#define MORBEX_CURRENCIES(X)  \
  X(BITCOINCASH, BitcoinCash) \
  X(ECASH, ECash)

/* CashAddr type numbers. */
#define MORBEX_TYPE_P2KH 0       /* public-key hash */
#define MORBEX_TYPE_P2SH 1       /* script hash */
#define MORBEX_TYPE_TOKEN_P2KH 2 /* token-aware public-key hash */
#define MORBEX_TYPE_TOKEN_P2SH 3 /* token-aware script hash */

/* The text form that morbex_diagnose finds a text most resembles, in
 * morbex_diagnosis.form. */
#define MORBEX_DIAGNOSED_UNKNOWN 0                 /* the empty text */
#define MORBEX_DIAGNOSED_CASHADDR 1                /* a prefix, ":", Base32 data */
#define MORBEX_DIAGNOSED_CASHADDR_WITHOUT_PREFIX 2 /* Base32 data alone */
#define MORBEX_DIAGNOSED_BASE58CHECK 3             /* the legacy form */
#define MORBEX_DIAGNOSED_BECH32 4                  /* another chain's Bech32 or Bech32m text */

/* The most positions a diagnosis holds (two located substitutions, or the
 * two characters around a missing one), and
 * the size of its detail, final NUL byte included. */
#define MORBEX_MAX_POSITIONS 2
#define MORBEX_DETAIL_SIZE 84

/* The members of the command's report, in its order: X(key, Name) for each,
 * with its JSON key (also its field of morbex_formats) and the name that
 * bindings give it. The library's table (morbex_report_member_key) holds
 * the same keys, which its build checks; a program that runs with a newer
 * library reads that table for the members added since. */
#define MORBEX_REPORT_MEMBERS(X)      \
  X(ecashaddr, ECashAddr)             \
  X(bitcoincashaddr, BitcoinCashAddr) \
  X(legacy, Legacy)                   \
  X(copay, Copay)                     \
  X(hash, Hash)

/* The command's report for one address: the whole error message on
 * failure, then one text per member of the report, under the names of
 * its JSON members and in its order. The message comes first so that a
 * member added to the report is a field appended at the end: a record
 * holds the members its `size` reaches, and a size from an older header
 * simply holds fewer. The first layout is `size` and `message`: a smaller
 * size is refused. */
typedef struct morbex_formats {
  size_t size; /* set by the caller: sizeof its record */
  /* On failure the message exactly as the command prints it after
   * "unable to decode address ...: " or "unable to convert address ...: ",
   * numbers included ("unknown address type: 48"); empty on success. */
  char message[MORBEX_TEXT_SIZE];
  char ecashaddr[MORBEX_TEXT_SIZE];
  char bitcoincashaddr[MORBEX_TEXT_SIZE];
  char legacy[MORBEX_TEXT_SIZE];
  char copay[MORBEX_TEXT_SIZE];
  char hash[MORBEX_TEXT_SIZE];
} morbex_formats;

/* What a text is. The first layout runs to `payload`. */
typedef struct morbex_description {
  size_t size;                   /* set by the caller: sizeof its record */
  int form;                      /* MORBEX_TEXT_... */
  int currency;                  /* MORBEX_CURRENCY_... */
  int has_prefix;                /* 1 when a CashAddr text carries a prefix */
  char prefix[MORBEX_NAME_SIZE]; /* that prefix as written (in its case), else "" */
  int upper_case;                /* 1 for an upper-case CashAddr text */
  int network;                   /* MORBEX_NETWORK_... */
  int type;                      /* MORBEX_TYPE_... */
  size_t payload_size;           /* bytes in payload */
  unsigned char payload[MORBEX_PAYLOAD_SIZE];
} morbex_description;

/* A CashAddr text with any prefix, taken apart. The first layout runs to
 * `payload`. */
typedef struct morbex_cashaddr {
  size_t size;                     /* set by the caller: sizeof its record */
  char prefix[MORBEX_PREFIX_SIZE]; /* in lower case, without the ":" */
  int type;                        /* the type number, 0 to 31 */
  size_t payload_size;             /* bytes in payload */
  unsigned char payload[MORBEX_PAYLOAD_SIZE];
} morbex_cashaddr;

/* What is wrong with a text and where (morbex_diagnose). The first layout
 * runs to `detail`. */
typedef struct morbex_diagnosis {
  size_t size; /* set by the caller: sizeof its record */
  int form;    /* MORBEX_DIAGNOSED_... */
  int reason;  /* MORBEX_OK for a text the command converts, else MORBEX_ERROR_... */
  /* Byte offsets into the text of the characters at fault, ascending; the
   * first position_count of positions are set, the others 0. */
  size_t position_count;
  size_t positions[MORBEX_MAX_POSITIONS];
  /* What the reason names, where it names something, else "". */
  char detail[MORBEX_DETAIL_SIZE];
} morbex_diagnosis;

/* The version of the loaded library, "MAJOR.MINOR.PATCH"; compare with
 * MORBEX_VERSION_TEXT of the headers a program was built with.
 * Returns: a static text, valid for as long as the library is loaded. */
MORBEX_C_API const char* morbex_version(void);

/* The ABI version of the loaded library (see Versioning above); a program
 * or binding compares it with the MORBEX_ABI_VERSION it was built for. */
MORBEX_C_API int morbex_abi_version(void);

/* ----------------------------------------------------------------------
 * The library's tables, for bindings that build their names at run time.
 * Every text they give is static: valid and unchanged for as long as the
 * library is loaded. */

/* The number of members of the command's report; a library of the same
 * ABI version may have more than the MORBEX_REPORT_MEMBERS of a header. */
MORBEX_C_API size_t morbex_report_member_count(void);

/* The JSON key of report member `member` (from 0, in the report's order,
 * also the name of its field of morbex_formats), or NULL for `member` at
 * or beyond morbex_report_member_count(). */
MORBEX_C_API const char* morbex_report_member_key(size_t member);

/* The form (MORBEX_FORM_...) of report member `member`, or -1 beyond the
 * last. */
MORBEX_C_API int morbex_report_member_form(size_t member);

/* The number of currencies: their codes run from 1 to it. */
MORBEX_C_API int morbex_currency_count(void);

/* The name of currency `currency` as its MORBEX_CURRENCY_ macro has it
 * ("BITCOINCASH", "ECASH": its main-network prefix in upper case), or
 * NULL for a number that is no currency's. */
MORBEX_C_API const char* morbex_currency_name(int currency);

/* The prefix of currency `currency` on network `network`
 * (MORBEX_NETWORK_...): "ecash", "ectest", ...; NULL when either is
 * unknown. */
MORBEX_C_API const char* morbex_currency_prefix(int currency, int network);

/* The highest error code: the codes run from 1 to it without gaps. */
MORBEX_C_API int morbex_error_count(void);

/* The name of an error code as its MORBEX_ERROR_ macro has it
 * ("UNABLE_TO_DECODE_ADDRESS"), "OK" for MORBEX_OK, or NULL for any other
 * number. morbex_error_text gives its message. */
MORBEX_C_API const char* morbex_error_name(int code);

/* The message of an error code.
 * Returns: "success" for MORBEX_OK; the fixed lower-case text of an error
 *          code (for the two codes whose messages carry numbers, the text
 *          without them: "unknown address type", "invalid size
 *          information"); "unknown error" for any other number. The text is
 *          static: valid and unchanged for as long as the library is loaded.
 * In:      code: any number. */
MORBEX_C_API const char* morbex_error_text(int code);

/* The whole message of the latest call of this thread that returned an
 * error code, numbers included ("unknown address type: 48",
 * "invalid size information (20 != 21)"): the message the morbex command
 * prints for that failure. Calls that succeed leave it unchanged.
 * Returns: a text of this thread, valid until its next failing call; ""
 *          before the first. */
MORBEX_C_API const char* morbex_last_error_message(void);

/* The command's report for one text: what the morbex command prints for
 * it, one text per member of the report.
 * Returns: MORBEX_OK, or UNABLE_TO_DECODE_ADDRESS, UNKNOWN_ADDRESS_TYPE,
 *          INVALID_ADDRESS_NETWORK, INVALID_ADDRESS_TYPE (also for the
 *          token-aware types, which the command refuses),
 *          INVALID_ADDRESS_SIZE, TEXT_TOO_LONG, INVALID_ARGUMENT (`out`
 *          NULL, `out->size` short of `size` and `message`, with nothing
 *          written; `text` NULL with a length), OUT_OF_MEMORY.
 * Args:    text, length: the text (see the conventions above).
 * In/Out:  out: `size` set by the caller; the bytes it holds get an empty
 *          message and the members' texts, or on failure the message and
 *          empty texts. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_get_all_formats(const char* text, size_t length,
                                                                  morbex_formats* out)
    MORBEX_ARG_NONNULL(3);

/* The command's report for many texts in one call: for each i below
 * `count`, exactly what morbex_get_all_formats writes and returns for
 * texts[i], lengths[i] and a record of `record_size` bytes at
 * (char*)out + i * record_size, into that record and codes[i]. The caller
 * need not set the records' `size`: the library writes record_size there.
 * Returns: MORBEX_OK when every text was handled (each text's own result
 *          is in codes[]); INVALID_ARGUMENT, with nothing written, when
 *          `count` is not 0 and an array is NULL, when record_size is
 *          short of `size` and `message`, or when `count` records of
 *          record_size bytes could not be in memory at all.
 * In:      texts, lengths: `count` texts; texts[i] may be NULL when
 *          lengths[i] is 0 (a NULL with a length gives codes[i] =
 *          INVALID_ARGUMENT).
 *          record_size: sizeof the caller's morbex_formats.
 * Out:     out: `count` records; codes: `count` codes. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_get_all_formats_many(const char* const* texts,
                                                                       const size_t* lengths,
                                                                       size_t count, void* out,
                                                                       size_t record_size,
                                                                       int* codes);

/* The bytes that always hold the output of morbex_get_all_formats_joined
 * for `count` texts and `members` members, or 0 when `members` is more
 * than the library's morbex_report_member_count() or the size is beyond
 * SIZE_MAX. Size the buffer with this, not with a count compiled in. */
MORBEX_C_API size_t morbex_joined_size(size_t count, size_t members);

/* The command's report for many texts in one call, packed: for each text
 * the fields of its morbex_formats record written one after the other,
 * for a caller (Python's ctypes, say) that splits the whole output at
 * once rather than reading fixed-size records. For each i below `count`,
 * in order: the message and then the first `members` members of the
 * report (in the order of morbex_report_member_key) that
 * morbex_get_all_formats writes for texts[i], lengths[i], each followed by
 * one NUL byte, and its code into codes[i]. Every text thus gives exactly
 * members + 1 NUL bytes: on success an empty message and the texts, on
 * failure the message and empty texts. A caller that names the members it
 * reads keeps parsing correctly when the report gains members.
 * Returns: MORBEX_OK when every text was written (each text's own result
 *          is in codes[]); BUFFER_TOO_SMALL when `out_size` cannot hold
 *          them all: the texts whose fields fit are written whole, in
 *          order, and each text not written gets codes[i] =
 *          BUFFER_TOO_SMALL (a code that no text's report has), so a
 *          caller goes on from the first of them; INVALID_ARGUMENT when
 *          `count` is not 0 and an array, `out` or `out_used` is NULL, or
 *          `members` is more than morbex_report_member_count(), with
 *          nothing written.
 * In:      texts, lengths: `count` texts, as in morbex_get_all_formats_many.
 *          members: how many members of each report to write.
 * Out:     out, out_size: the fields; morbex_joined_size(count, members)
 *          bytes always suffice. out_used: the bytes written.
 *          codes: `count` codes. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_get_all_formats_joined(
    const char* const* texts, const size_t* lengths, size_t count, size_t members, char* out,
    size_t out_size, size_t* out_used, int* codes);

/* What a text is: its form, currency, prefix, case, network, type and
 * payload. Token-aware CashAddr texts are read too.
 * Returns: MORBEX_OK, or UNABLE_TO_DECODE_ADDRESS, UNKNOWN_ADDRESS_TYPE,
 *          INVALID_ADDRESS_NETWORK, INVALID_ADDRESS_TYPE, BUFFER_TOO_SMALL
 *          (a legacy payload of more than MORBEX_PAYLOAD_SIZE bytes),
 *          TEXT_TOO_LONG, INVALID_ARGUMENT, OUT_OF_MEMORY.
 * Args:    text, length: the text.
 * In/Out:  out: `size` set by the caller; the description, or zeros on
 *          failure, in the bytes that size holds (INVALID_ARGUMENT, with
 *          nothing written, for a size short of the first layout). */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_describe(const char* text, size_t length,
                                                           morbex_description* out)
    MORBEX_ARG_NONNULL(3);

/* Whether the morbex command converts a text.
 * Returns: 1 when it does, else 0 (also for a NULL text with a length, and
 *          at once for a text longer than MORBEX_MAX_ADDRESS_TEXT_LENGTH).
 *          Never fails: every shorter text is decoded in storage on the
 *          stack, so the answer needs no allocation and memory running out
 *          cannot change it.
 * Args:    text, length: the text. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_is_valid(const char* text, size_t length);

/* A text, in any form that morbex_describe reads, written in another form.
 * The target form alone decides token awareness.
 * Returns: MORBEX_OK, or UNABLE_TO_DECODE_ADDRESS, UNKNOWN_ADDRESS_TYPE,
 *          INVALID_ADDRESS_NETWORK, INVALID_ADDRESS_TYPE,
 *          INVALID_ADDRESS_SIZE, BUFFER_TOO_SMALL, TEXT_TOO_LONG,
 *          INVALID_ARGUMENT (an unknown form, `out` NULL), OUT_OF_MEMORY.
 * Args:    text, length: the text; form: MORBEX_FORM_...
 * Out:     out, out_size: the text in `form`. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_convert(const char* text, size_t length, int form,
                                                          char* out, size_t out_size)
    MORBEX_ARG_NONNULL(4);

/* Every payload byte of a text as two lower-case hexadecimal digits.
 * Returns: MORBEX_OK, or the errors of morbex_describe but
 *          BUFFER_TOO_SMALL for a long payload, and BUFFER_TOO_SMALL when
 *          `out_size` is short.
 * Args:    text, length: the text.
 * Out:     out, out_size: the digits, 2 * payload_size + 1 bytes with the
 *          NUL. MORBEX_PAYLOAD_HEX_SIZE bytes hold them for every text
 *          morbex_is_valid accepts and every CashAddr text; a legacy text
 *          may carry a payload of any length, and 2 * length + 1 bytes
 *          hold its digits whatever it is (a payload has fewer bytes than
 *          its text has characters). */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_payload_hex(const char* text, size_t length,
                                                              char* out, size_t out_size)
    MORBEX_ARG_NONNULL(3);

/* The locking bytecode that pays to a text (a token-aware text has the
 * bytecode of its plain type). The network plays no part.
 * Returns: MORBEX_OK, or the errors of morbex_describe but
 *          BUFFER_TOO_SMALL for a long payload, NO_LOCKING_BYTECODE,
 *          BUFFER_TOO_SMALL when `out_size` is short, INVALID_ARGUMENT.
 *          (TEXT_TOO_LONG and OUT_OF_MEMORY are among the former.)
 * Args:    text, length: the text.
 * Out:     out, out_size: the bytecode (MORBEX_BYTECODE_SIZE bytes hold
 *          every one); out_length: its length, 0 on failure. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_locking_bytecode(const char* text, size_t length,
                                                                   unsigned char* out,
                                                                   size_t out_size,
                                                                   size_t* out_length)
    MORBEX_ARG_NONNULL(3) MORBEX_ARG_NONNULL(5);

/* The address that a locking bytecode pays to, on a network, in a form.
 * Returns: MORBEX_OK, or UNSUPPORTED_LOCKING_BYTECODE (none of P2KH, P2SH
 *          with a 20-byte or a 32-byte hash; at once for more than
 *          MORBEX_BYTECODE_SIZE bytes), BUFFER_TOO_SMALL,
 *          INVALID_ARGUMENT (an unknown network or form, `bytecode` NULL
 *          with a length, `out` NULL), OUT_OF_MEMORY.
 * In:      bytecode, length: the bytecode (NULL with the length 0).
 * Args:    network: MORBEX_NETWORK_...; form: MORBEX_FORM_...
 * Out:     out, out_size: the address text. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_from_locking_bytecode(
    const unsigned char* bytecode, size_t length, int network, int form, char* out, size_t out_size)
    MORBEX_ARG_NONNULL(5);

/* The Electrum-protocol script hash of a text: SHA-256 of its locking
 * bytecode, the 32 bytes reversed, as 64 lower-case hexadecimal digits.
 * Returns: MORBEX_OK, or the errors of morbex_locking_bytecode.
 * Args:    text, length: the text.
 * Out:     out, out_size: the 64 digits (65 bytes with the NUL). */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_electrum_script_hash(const char* text,
                                                                       size_t length, char* out,
                                                                       size_t out_size)
    MORBEX_ARG_NONNULL(3);

/* An address from its parts, for a caller that holds a hash rather than a
 * text: the same text that morbex_convert writes for that address.
 * Returns: MORBEX_OK, or INVALID_ADDRESS_TYPE (a type other than P2KH and
 *          P2SH: the target form decides token awareness),
 *          INVALID_ADDRESS_SIZE (a payload CashAddr cannot hold, in any
 *          form; above MORBEX_PAYLOAD_SIZE bytes at once, before a byte of
 *          it is read), BUFFER_TOO_SMALL, INVALID_ARGUMENT (an unknown network or
 *          form, `payload` NULL with a size, `out` NULL), OUT_OF_MEMORY.
 * In:      payload, payload_size: the hash (20 bytes for P2KH, 20 or 32
 *          for P2SH in common use).
 * Args:    type: MORBEX_TYPE_P2KH or MORBEX_TYPE_P2SH;
 *          network: MORBEX_NETWORK_...; form: MORBEX_FORM_...
 * Out:     out, out_size: the address text. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_encode(int type, const unsigned char* payload,
                                                         size_t payload_size, int network, int form,
                                                         char* out, size_t out_size)
    MORBEX_ARG_NONNULL(6);

/* A CashAddr text with a caller's prefix ("etoken", "simpleledger", ...):
 * the prefix, ":", and the lower-case data with its checksum over both.
 * Returns: MORBEX_OK, or INVALID_PREFIX (empty, longer than 20
 *          characters, or a character other than a-z and 0-9),
 *          INVALID_ADDRESS_TYPE (a type above 31), INVALID_ADDRESS_SIZE
 *          (above MORBEX_PAYLOAD_SIZE bytes at once, as morbex_encode),
 *          BUFFER_TOO_SMALL, INVALID_ARGUMENT (`prefix` NULL with a
 *          length, `payload` NULL with a size, `out` NULL), OUT_OF_MEMORY.
 * In:      prefix, prefix_length: the prefix, without the ":";
 *          payload, payload_size: the hash.
 * Args:    type: the type number, 0 to 31 (MORBEX_TYPE_... for the four
 *          in use).
 * Out:     out, out_size: the text; MORBEX_TEXT_SIZE bytes hold every one. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_encode_with_prefix(
    const char* prefix, size_t prefix_length, int type, const unsigned char* payload,
    size_t payload_size, char* out, size_t out_size) MORBEX_ARG_NONNULL(6);

/* A CashAddr text with any prefix, taken apart: the reverse of
 * morbex_encode_with_prefix. The text must carry its prefix; upper-case
 * texts are read too.
 * Returns: MORBEX_OK, or NO_VIABLE_PREFIX (no prefix), MIXED_CASE,
 *          INVALID_BASE32, CHECKSUM_FAILED, INSUFFICIENT_PACKED_DATA,
 *          NON_ZERO_PADDING, INVALID_SIZE_INFORMATION (in this order),
 *          then INVALID_PREFIX (a prefix that morbex_encode_with_prefix
 *          refuses); TEXT_TOO_LONG before all of them;
 *          INVALID_ARGUMENT, OUT_OF_MEMORY.
 * Args:    text, length: the text.
 * In/Out:  out: `size` set by the caller; the prefix in lower case, the
 *          type and the payload, or zeros on failure, in the bytes that
 *          size holds (INVALID_ARGUMENT, with nothing written, for a size
 *          short of the first layout). */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_decode_any_prefix(const char* text, size_t length,
                                                                    morbex_cashaddr* out)
    MORBEX_ARG_NONNULL(3);

/* ----------------------------------------------------------------------
 * Diagnosis: what is wrong with a text, and where. */

/* What is wrong with a text that the other calls refuse with one message
 * ("unable to decode address"): the form it most resembles, one specific
 * reason, the byte offsets of the characters at fault and what the reason
 * names. It only looks: every other call, and the command, give what they
 * gave before. It never writes a corrected address, since a text with many
 * errors can be "corrected" into someone else's valid address: positions
 * are for highlighting, never for correcting.
 *
 * What the positions promise. The CashAddr checksum's minimum distance is
 * 6: an exhaustive search (tools/checksum_distance in the source tree)
 * finds no error pattern of 5 symbols or fewer within the longest data
 * (112 symbols) that leaves it unchanged, and one of 6. With a prefix, 1
 * or 2 substituted characters are always located exactly, 3 never give
 * positions, 4 or more may give positions that point to a different valid
 * address. Without a prefix (tried under the six), valid data under two
 * known prefixes can be 4 or 5 symbols apart at one length: 1 substitution
 * is located exactly where every other prefix's data is 5 or more away
 * (every 20- and 24-byte hash under the main-network prefixes), else not
 * at all; 2 or 3 never give positions; 4 or more may give one pointing to
 * valid data under another prefix. A missing or extra character is
 * located where exactly one insertion or deletion gives CashAddr data.
 *
 * The reasons, with the positions and detail of each:
 * - MORBEX_OK: the text is one that morbex_is_valid accepts; no positions,
 *   detail "". It is the only reason with which the command converts.
 * CashAddr, with or without a prefix:
 * - INVALID_BASE32: the first character outside the alphabet ("1", "b",
 *   "i", "o", a second ":", white space, anything beyond ASCII); its
 *   position, the character as detail (see below).
 * - MIXED_CASE: the first letter whose case differs from that of most
 *   letters; its position, the letter as detail.
 * - NO_VIABLE_PREFIX: the text begins with ":".
 * - WHITE_SPACE, INVISIBLE_CHARACTER (checked first, anywhere): the first
 *   white space (space, tab, line break, no-break space) or control or
 *   format character (byte-order mark, zero-width space, NUL); its
 *   position, the character as detail, the form the text has without them.
 * - INVALID_ADDRESS_NETWORK: a prefix that is none of the six before data
 *   that fails under it; as detail the known prefix the data verifies
 *   under, else the one at the smallest edit distance; no position.
 * - PREFIX_OF_NO_NETWORK: a prefix that is none of the six ("etoken",
 *   "simpleledger") before data that verifies under it; the prefix.
 * - VALID_UNDER_OTHER_PREFIX: a known prefix before data that fails under
 *   it and verifies under another known prefix, which the detail names.
 * - CHECKSUM_FAILED: positions as promised above; none otherwise.
 * - MISSING_CHARACTER, EXTRA_CHARACTER: the checksum fails and the data is
 *   one character short of, or one over, an address length; where exactly
 *   one insertion (deletion) of a symbol gives CashAddr data, the
 *   characters on either side of the gap (the character to delete).
 * - INVALID_LENGTH: the data is further from every address length.
 * - INSUFFICIENT_PACKED_DATA, NON_ZERO_PADDING, INVALID_SIZE_INFORMATION
 *   ("N != M" as detail), INVALID_ADDRESS_TYPE (the type number as detail;
 *   2 and 3, the token-aware types, included): the checksum verifies but
 *   the data is no address the command converts.
 * - MISSING_PREFIX: data that verifies only under a test or
 *   regression-test prefix, which the detail names.
 * Base58Check (its checksum is a hash: nothing can be located):
 * - INVALID_BASE58_CHARACTER: the first character outside the alphabet (0,
 *   O, I and l are the usual mistakes); its position, the character.
 * - INSUFFICIENT_DECODED_DATA, CHECKSUM_FAILED, UNKNOWN_ADDRESS_TYPE (the
 *   version byte in decimal as detail), INVALID_ADDRESS_SIZE (the payload
 *   size in bytes as detail).
 * Others: EMPTY_ADDRESS for the empty text and TEXT_TOO_LONG for a text
 * longer than MORBEX_MAX_TEXT_LENGTH (both form MORBEX_DIAGNOSED_UNKNOWN);
 * OTHER_CHAIN_BECH32 for a Bech32 or Bech32m text whose checksum verifies,
 * its human-readable part as detail.
 * A character as detail is its bytes (UTF-8) where it can be seen, else its
 * code point as "U+XXXX" (four or more hexadecimal digits: a control,
 * format, private-use or unassigned character, a space other than U+0020;
 * NUL is "U+0000"), and "U+FFFD" for a byte that is not UTF-8.
 *
 * Worked examples, one per form (offsets count bytes from 0):
 *   "bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q"
 *       form CASHADDR, reason CHECKSUM_FAILED, positions {50, 53}
 *   "ecahs:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2"
 *       form CASHADDR, reason INVALID_ADDRESS_NETWORK, detail "ecash"
 *   "qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q"
 *       form CASHADDR_WITHOUT_PREFIX, reason CHECKSUM_FAILED, positions {41}
 *   "1BpEi6DfDAUFd7GtittLSdBeYJvcoaV0gu"
 *       form BASE58CHECK, reason INVALID_BASE58_CHARACTER, positions {31},
 *       detail "0"
 *   "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"
 *       form BECH32, reason OTHER_CHAIN_BECH32, detail "bc"
 * A wallet shows morbex_error_text(reason), with the detail where there is
 * one ("did you mean ecash?"), and highlights the characters at the
 * positions in the text as the user typed it; it asks the user to compare
 * those characters with the address they were given, and never offers a
 * corrected one. For the first example it marks the "q" at 50 and the
 * last character:
 *       bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q
 *                                                         ^  ^
 * Each position is the first byte of one character (a display that counts
 * characters counts those before it). Without positions the whole text is
 * to be checked again.
 *
 * Returns: MORBEX_OK whatever the reason (the reason is in `out`), or
 *          INVALID_ARGUMENT (`out` NULL, `text` NULL with a length),
 *          OUT_OF_MEMORY. On an error `out` (when its size holds the first
 *          layout) holds form
 *          MORBEX_DIAGNOSED_UNKNOWN, no positions, detail "" and that error
 *          as its reason, so that a caller that reads the reason alone never
 *          takes the text for valid.
 * Args:    text, length: the text (see the conventions above).
 * In/Out:  out: `size` set by the caller; the diagnosis, in the bytes that
 *          size holds (INVALID_ARGUMENT, with nothing written, for a size
 *          short of the first layout). Locating two substitutions costs
 *          some tens of microseconds. */
MORBEX_C_API MORBEX_WARN_UNUSED_RESULT int morbex_diagnose(const char* text, size_t length,
                                                           morbex_diagnosis* out)
    MORBEX_ARG_NONNULL(3);

/* NOLINTEND(cppcoreguidelines-macro-usage, modernize-use-using) */

#ifdef __cplusplus
}
#endif

#endif /* MORBEX_MORBEX_H */
