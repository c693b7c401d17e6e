/* The C interface of the morbex library: Bitcoin Cash and eCash addresses
 * read, described and converted from C (C99) or through any language's
 * foreign-function interface.
 *
 *   #include <morbex/morbex.h>
 *
 * Conventions shared by every function:
 * - An address text is given as a pointer and a length in bytes; it need
 *   not end with a NUL byte and is only read during the call. A NULL
 *   pointer is allowed with the length 0 (the empty text).
 * - Results are written into buffers of the caller; nothing is allocated
 *   for the caller and nothing needs freeing. Texts are written with a
 *   final NUL byte; a buffer of MORBEX_TEXT_SIZE bytes holds every text
 *   any function writes.
 * - Each function returns MORBEX_OK (0) or one of the error codes below;
 *   morbex_error_text gives its message. On an error, a text buffer of at
 *   least one byte holds the empty text.
 * - No function keeps state: all may be called from any number of threads
 *   at once. No C++ exception leaves the library; running out of memory
 *   inside a call gives MORBEX_ERROR_OUT_OF_MEMORY.
 */
#ifndef MORBEX_MORBEX_H
#define MORBEX_MORBEX_H

#include <stddef.h>

/* MORBEX_API: only preprocessor lines, shared with the C++ headers. */
#include "morbex/export.hpp"

#ifdef __cplusplus
extern "C" {
#endif

/* A C header: its constants are macros and its records typedefs.
 * NOLINTBEGIN(cppcoreguidelines-macro-usage, modernize-use-using) */

/* Buffer sizes, final NUL byte included where a text is written. */
#define MORBEX_TEXT_SIZE 136    /* any text: the longest is the 130-character hash of 64 bytes */
#define MORBEX_NAME_SIZE 16     /* a prefix or a network name */
#define MORBEX_PAYLOAD_SIZE 64  /* the longest CashAddr payload */
#define MORBEX_BYTECODE_SIZE 35 /* the longest standard locking bytecode (P2SH, 32-byte hash) */

/* Error codes; the same numbers as morbex::ErrorCode in <morbex/error.hpp>. */
#define MORBEX_OK 0
#define MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS 1   /* "unable to decode address" */
#define MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE 2       /* "unknown address type: N" */
#define MORBEX_ERROR_INVALID_ADDRESS_NETWORK 3    /* "invalid address network" */
#define MORBEX_ERROR_INVALID_ADDRESS_TYPE 4       /* "invalid address type" */
#define MORBEX_ERROR_INVALID_ADDRESS_SIZE 5       /* "invalid address size" */
#define MORBEX_ERROR_NO_VIABLE_PREFIX 6           /* "no viable prefix found in address" */
#define MORBEX_ERROR_MIXED_CASE 7                 /* "cashaddress contains mixed upper and ..." */
#define MORBEX_ERROR_INVALID_BASE32 8             /* "invalid base32 input string" */
#define MORBEX_ERROR_INVALID_BYTE 9               /* "invalid byte in input array" */
#define MORBEX_ERROR_CHECKSUM_FAILED 10           /* "checksum verification failed" */
#define MORBEX_ERROR_INSUFFICIENT_PACKED_DATA 11  /* "insufficient packed data to decode" */
#define MORBEX_ERROR_NON_ZERO_PADDING 12          /* "non-zero padding" */
#define MORBEX_ERROR_INVALID_SIZE_INFORMATION 13  /* "invalid size information (N != M)" */
#define MORBEX_ERROR_INSUFFICIENT_DECODED_DATA 14 /* "insufficient decoded data" */
#define MORBEX_ERROR_EMPTY_BASE58_INPUT 15        /* "empty base58 input" */
#define MORBEX_ERROR_INVALID_BASE58_CHARACTER 16  /* "invalid base58 character" */
#define MORBEX_ERROR_NO_LOCKING_BYTECODE 17       /* "no standard locking bytecode for this ..." */
#define MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE 18 /* "unsupported locking bytecode" */
#define MORBEX_ERROR_BUFFER_TOO_SMALL 19             /* "output buffer too small" */
#define MORBEX_ERROR_OUT_OF_MEMORY 20                /* "out of memory" */
#define MORBEX_ERROR_INVALID_ARGUMENT 21             /* "invalid argument" */

/* Target forms of morbex_convert; the same numbers as morbex::common::Form. */
#define MORBEX_FORM_ECASH 0              /* CashAddr, eCash prefix */
#define MORBEX_FORM_BITCOINCASH 1        /* CashAddr, Bitcoin Cash prefix */
#define MORBEX_FORM_LEGACY 2             /* Base58Check, version byte 0/5 or 111/196 */
#define MORBEX_FORM_COPAY 3              /* Base58Check, version byte 28/40 or 111/196 */
#define MORBEX_FORM_HASH 4               /* "0x" and upper-case digits, the "hash" */
#define MORBEX_FORM_ECASH_TOKENS 5       /* token-aware CashAddr, eCash prefix */
#define MORBEX_FORM_BITCOINCASH_TOKENS 6 /* token-aware CashAddr, Bitcoin Cash prefix */

/* Text forms in morbex_description.form; morbex::address::TextForm. */
#define MORBEX_TEXT_CASHADDR 0
#define MORBEX_TEXT_LEGACY 1
#define MORBEX_TEXT_COPAY 2

/* Currencies in morbex_description.currency. */
#define MORBEX_CURRENCY_NONE 0 /* a legacy text: both currencies share it */
#define MORBEX_CURRENCY_BITCOINCASH 1
#define MORBEX_CURRENCY_ECASH 2

/* CashAddr type numbers in morbex_description.type. */
#define MORBEX_TYPE_P2KH 0
#define MORBEX_TYPE_P2SH 1
#define MORBEX_TYPE_TOKEN_P2KH 2
#define MORBEX_TYPE_TOKEN_P2SH 3

/* The five forms of the command's report for one address, under the names
 * of its JSON members, and the whole error message on failure. */
typedef struct morbex_formats {
  char ecashaddr[MORBEX_TEXT_SIZE];
  char bitcoincashaddr[MORBEX_TEXT_SIZE];
  char legacy[MORBEX_TEXT_SIZE];
  char copay[MORBEX_TEXT_SIZE];
  char hash[MORBEX_TEXT_SIZE];
  /* On failure the message exactly as the command prints it after
   * "unable to decode address ...: " or "unable to convert address ...: ",
   * numbers included ("unknown address type: 48"); empty on success. */
  char message[MORBEX_TEXT_SIZE];
} morbex_formats;

/* What a text is; see morbex::address::Description. */
typedef struct morbex_description {
  int form;                       /* MORBEX_TEXT_... */
  int currency;                   /* MORBEX_CURRENCY_... */
  int has_prefix;                 /* 1 when a CashAddr text carries a prefix */
  char prefix[MORBEX_NAME_SIZE];  /* that prefix as written, else "" */
  int upper_case;                 /* 1 for an upper-case CashAddr text */
  char network[MORBEX_NAME_SIZE]; /* "bitcoincash", "bchtest" or "bchreg" */
  int type;                       /* MORBEX_TYPE_... */
  size_t payload_size;            /* bytes in payload */
  unsigned char payload[MORBEX_PAYLOAD_SIZE];
} morbex_description;

/* The message of `code`: "success" for MORBEX_OK, the fixed lower-case text
 * of an error code (for the two codes whose messages carry numbers, the
 * text without them: "unknown address type", "invalid size information"),
 * "unknown error" for any other number. The text is static: it stays valid
 * and unchanged for as long as the library is loaded. */
MORBEX_API const char* morbex_error_text(int code);

/* The command's report for `text`: what the morbex command prints for it,
 * as five texts (morbex::address::NewFromString, then
 * morbex::common::GetAllFormats). Token-aware texts fail with
 * MORBEX_ERROR_INVALID_ADDRESS_TYPE, as in the command. Errors: those of
 * NewFromString (UNABLE_TO_DECODE_ADDRESS, UNKNOWN_ADDRESS_TYPE,
 * INVALID_ADDRESS_NETWORK, INVALID_ADDRESS_TYPE), INVALID_ADDRESS_SIZE,
 * INVALID_ARGUMENT (`out` NULL, or `text` NULL with a length), OUT_OF_MEMORY.
 * On failure every member but `message` is empty. */
MORBEX_API int morbex_get_all_formats(const char* text, size_t length, morbex_formats* out);

/* What `text` is (morbex::address::Describe): token-aware texts included.
 * Errors: those of Describe (UNABLE_TO_DECODE_ADDRESS, UNKNOWN_ADDRESS_TYPE,
 * INVALID_ADDRESS_NETWORK, INVALID_ADDRESS_TYPE), BUFFER_TOO_SMALL for a
 * legacy payload of more than MORBEX_PAYLOAD_SIZE bytes, INVALID_ARGUMENT,
 * OUT_OF_MEMORY. On failure `*out` is zeroed. */
MORBEX_API int morbex_describe(const char* text, size_t length, morbex_description* out);

/* 1 when the morbex command converts `text`, else 0
 * (morbex::address::IsValid). Never fails. */
MORBEX_API int morbex_is_valid(const char* text, size_t length);

/* `text` in `form`, one of MORBEX_FORM_... (morbex::common::Convert), into
 * `out` of `out_size` bytes. Errors: those of Convert
 * (UNABLE_TO_DECODE_ADDRESS, UNKNOWN_ADDRESS_TYPE, INVALID_ADDRESS_NETWORK,
 * INVALID_ADDRESS_TYPE, INVALID_ADDRESS_SIZE), INVALID_ARGUMENT for an
 * unknown form or a NULL buffer, BUFFER_TOO_SMALL, OUT_OF_MEMORY. */
MORBEX_API int morbex_convert(const char* text, size_t length, int form, char* out,
                              size_t out_size);

/* Every payload byte of `text` as two lower-case hexadecimal digits
 * (morbex::address::PayloadHex). Errors: those of Describe,
 * INVALID_ARGUMENT, BUFFER_TOO_SMALL (for a legacy payload of more than 67
 * bytes even with MORBEX_TEXT_SIZE), OUT_OF_MEMORY. */
MORBEX_API int morbex_payload_hex(const char* text, size_t length, char* out, size_t out_size);

/* The locking bytecode that pays to `text` (morbex::address::LockingBytecode;
 * a token-aware text has the bytecode of its plain type), into `out` of
 * `out_size` bytes; `*out_length` receives its length (0 on failure).
 * Errors: those of Describe, INVALID_ADDRESS_TYPE, NO_LOCKING_BYTECODE,
 * INVALID_ARGUMENT (any pointer NULL), BUFFER_TOO_SMALL, OUT_OF_MEMORY. */
MORBEX_API int morbex_locking_bytecode(const char* text, size_t length, unsigned char* out,
                                       size_t out_size, size_t* out_length);

/* The address that `bytecode` of `length` bytes pays to, on `network` (a
 * NUL-terminated "bitcoincash", "bchtest" or "bchreg"), written in `form`
 * (morbex::address::FromLockingBytecode, then
 * morbex::common::ConvertAddress). Errors: INVALID_ADDRESS_NETWORK,
 * UNSUPPORTED_LOCKING_BYTECODE, INVALID_ARGUMENT (a NULL pointer, an
 * unknown form), BUFFER_TOO_SMALL, OUT_OF_MEMORY. */
MORBEX_API int morbex_from_locking_bytecode(const unsigned char* bytecode, size_t length,
                                            const char* network, int form, char* out,
                                            size_t out_size);

/* The Electrum-protocol script hash of `text`, 64 lower-case hexadecimal
 * digits (morbex::address::ElectrumScriptHash). Errors: those of
 * morbex_locking_bytecode. */
MORBEX_API int morbex_electrum_script_hash(const char* text, size_t length, char* out,
                                           size_t out_size);

/* NOLINTEND(cppcoreguidelines-macro-usage, modernize-use-using) */

#ifdef __cplusplus
}
#endif

#endif /* MORBEX_MORBEX_H */
