/* The C interface, compiled as C: every function on known answers, its
 * errors, short buffers, NULL arguments, and calls from several threads. */
#include <morbex/morbex.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Everything below runs on the main thread as one chain of test functions called by main, and this
   counter is their shared result: CHECK adds to it and goes on, so one run shows all the failed
   checks, and main turns a count above 0 into exit code 1. It is a plain int without a lock. That
   is why the worker threads of test_threads report through their own job records and leave CHECK
   to the main thread. */
static int failures = 0;

/* The do-while shell makes the macro one statement, so it can stand alone after an unbraced if or
   for, as several tests below use it. cond is evaluated once, which matters because most
   conditions contain the library call itself; what is evaluated after a failure alone and must be
   a string, since it is printed with %s. */
#define CHECK(cond, what)                                                  \
  do {                                                                     \
    if (!(cond)) {                                                         \
      fprintf(stderr, "%s:%d: %s: %s\n", __FILE__, __LINE__, what, #cond); \
      ++failures;                                                          \
    }                                                                      \
  } while (0)

/* strcmp reads both pointers, so neither may be NULL. Where a lookup may answer NULL, as in the
   loops of test_tables, the caller tests the pointer first in the same && chain. */
static int equal(const char* got, const char* want) { return strcmp(got, want) == 0; }

/* The payload is the 20 bytes 0x01 to 0x14, which makes the hash form easy to read in the tables
   below: 0x0102 up to 1314. */
static const char ecash[] = "ecash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se";
/* The payload is the same 20 bytes as in hash20 below. The z after the colon marks the token-aware
   P2KH type; the plain type of the same payload starts with q. */
static const char token[] = "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe";
static const char dotted[] = "B\xC4\xB0TCOINCASH:QQQSYQCYQ5RQWZQFPG9SCRGWPUGPZYSNZSXKJW8A3X";
/* A legacy text of a 100-byte payload (bytes 1 to 100): 142 characters. */
static const char long_legacy[] =
    "1FsEYVPXEXfQJi1NgrqW3m6stiQHXhz41mnXJP8pMxeiXmR3EYgMveHpHiMzAG1bePnmvNK4NXp6SfpZZcFvtp5Eck"
    "U8V7VhssVoRH1jZF2zNhtUADz3wJDgnPEN8YRbe5gWEpgq5H5a3T";

/* Checks some texts by value, then compares each code's text with those of all smaller codes, so
   two codes cannot share one text unnoticed. With the last code here at 23 that is 23 * 22 / 2 =
   253 comparisons. The codes from 24 on are covered at the end of test_diagnose. */
static void test_error_text(void) {
  int code;
  CHECK(equal(morbex_error_text(MORBEX_OK), "success"), "code 0");
  CHECK(equal(morbex_error_text(MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS), "unable to decode address"),
        "code 1");
  CHECK(equal(morbex_error_text(MORBEX_ERROR_BUFFER_TOO_SMALL), "output buffer too small"),
        "code 19");
  /* A code outside the table still gives a printable text, here for a negative one and below for
     1000. morbex_error_name differs: test_tables expects NULL from it outside the codes. */
  CHECK(equal(morbex_error_text(-1), "unknown error"), "code -1");
  CHECK(equal(morbex_error_text(MORBEX_ERROR_TEXT_TOO_LONG), "text too long"), "code 22");
  CHECK(equal(morbex_error_text(MORBEX_ERROR_INVALID_PREFIX), "invalid prefix"), "code 23");
  CHECK(equal(morbex_error_text(1000), "unknown error"), "past the last");
  for (code = 1; code <= MORBEX_ERROR_INVALID_PREFIX; ++code) {
    int other;
    CHECK(!equal(morbex_error_text(code), "unknown error"), "every code has a text");
    for (other = 1; other < code; ++other) {
      CHECK(!equal(morbex_error_text(code), morbex_error_text(other)), "texts differ");
    }
  }
}

/* The library's tables against the header's lists. */
static void test_tables(void) {
/* The header's list calls this macro once for each member; the # turns the key into a string and
   the trailing comma makes the whole list an array initialiser. A member added to the header
   therefore enters the expected table by itself, and the checks below then ask the library for it. */
#define KEY(key, Name) #key,
  static const char* const keys[] = {MORBEX_REPORT_MEMBERS(KEY)};
#undef KEY
/* The parameter has the macro's own name; within the replacement text the parameter wins, so #NAME
   gives the argument as a string. */
#define NAME(NAME, Name) #NAME,
  static const char* const currencies[] = {MORBEX_CURRENCIES(NAME)};
#undef NAME
/* Defined a second time because the entries of MORBEX_ERRORS have one argument, while those of
   MORBEX_CURRENCIES have two. */
#define NAME(NAME) #NAME,
  static const char* const errors[] = {MORBEX_ERRORS(NAME)};
#undef NAME
  static const int forms[] = {MORBEX_FORM_ECASH, MORBEX_FORM_BITCOINCASH, MORBEX_FORM_LEGACY,
                              MORBEX_FORM_COPAY, MORBEX_FORM_HASH};
  static const struct {
    int currency;
    int network;
    const char* prefix;
  } prefixes[] = {
      {MORBEX_CURRENCY_BITCOINCASH, MORBEX_NETWORK_MAIN, "bitcoincash"},
      {MORBEX_CURRENCY_BITCOINCASH, MORBEX_NETWORK_TEST, "bchtest"},
      {MORBEX_CURRENCY_BITCOINCASH, MORBEX_NETWORK_REGTEST, "bchreg"},
      {MORBEX_CURRENCY_ECASH, MORBEX_NETWORK_MAIN, "ecash"},
      {MORBEX_CURRENCY_ECASH, MORBEX_NETWORK_TEST, "ectest"},
      {MORBEX_CURRENCY_ECASH, MORBEX_NETWORK_REGTEST, "ecregtest"},
  };
  /* Counted from the header at compile time and then compared with the library's count at run
     time. The two can differ when the program meets a library built from another header. */
  const size_t memberCount = sizeof keys / sizeof keys[0];
  size_t i;
  int code;
  CHECK(morbex_abi_version() == MORBEX_ABI_VERSION, "abi version");
  CHECK(morbex_report_member_count() == memberCount, "member count");
  for (i = 0; i < memberCount; ++i) {
    /* The NULL test comes first because a library with fewer members than the header answers NULL
       for the later indexes, and equal must not receive that. */
    CHECK(morbex_report_member_key(i) != NULL && equal(morbex_report_member_key(i), keys[i]),
          keys[i]);
  }
  /* The report's forms, the first five forms in their order. */
  for (i = 0; i < sizeof forms / sizeof forms[0] && i < memberCount; ++i) {
    /* The loop's second bound keeps keys[i] inside its array should the header's list ever have
       fewer than five members. */
    CHECK(morbex_report_member_form(i) == forms[i], keys[i]);
  }
  /* Indexes start at 0, so memberCount is the first one outside. SIZE_MAX is asked as well because
     a bound check that adds 1 to the index would wrap to 0 there and accept it. */
  CHECK(morbex_report_member_key(memberCount) == NULL, "no key past the last");
  CHECK(morbex_report_member_key((size_t)-1) == NULL, "no key at SIZE_MAX");
  CHECK(morbex_report_member_form(memberCount) == -1, "no form past the last");

  CHECK(morbex_currency_count() == (int)(sizeof currencies / sizeof currencies[0]),
        "currency count");
  /* Currency codes start at 1, while the array starts at 0, so code 1 is entry 0. The error codes
     below follow the same rule, with MORBEX_OK outside the header's list and therefore checked on
     its own. */
  for (code = 1; code <= morbex_currency_count(); ++code) {
    CHECK(morbex_currency_name(code) != NULL &&
              equal(morbex_currency_name(code), currencies[code - 1]),
          currencies[code - 1]);
  }
  CHECK(morbex_currency_name(MORBEX_CURRENCY_NONE) == NULL, "NONE has no name");
  CHECK(morbex_currency_name(morbex_currency_count() + 1) == NULL, "no currency past the last");
  for (i = 0; i < sizeof prefixes / sizeof prefixes[0]; ++i) {
    const char* prefix = morbex_currency_prefix(prefixes[i].currency, prefixes[i].network);
    CHECK(prefix != NULL && equal(prefix, prefixes[i].prefix), prefixes[i].prefix);
  }
  CHECK(morbex_currency_prefix(MORBEX_CURRENCY_ECASH, 3) == NULL, "unknown network");
  CHECK(morbex_currency_prefix(MORBEX_CURRENCY_NONE, MORBEX_NETWORK_MAIN) == NULL, "NONE");

  CHECK(morbex_error_count() == (int)(sizeof errors / sizeof errors[0]), "error count");
  CHECK(equal(morbex_error_name(MORBEX_OK), "OK"), "OK");
  for (code = 1; code <= morbex_error_count(); ++code) {
    CHECK(morbex_error_name(code) != NULL && equal(morbex_error_name(code), errors[code - 1]),
          errors[code - 1]);
    CHECK(!equal(morbex_error_text(code), "unknown error"), errors[code - 1]);
  }
  CHECK(equal(morbex_error_name(MORBEX_ERROR_INVALID_BASE58_CHARACTER), "INVALID_BASE58_CHARACTER"),
        "a name by its macro");
  CHECK(morbex_error_name(-1) == NULL && morbex_error_name(morbex_error_count() + 1) == NULL,
        "no name outside the codes");
}

/* Runs the report over texts that succeed and texts that fail in different ways. On success the
   message is empty and the members are filled; on failure it is the other way round. The message
   may say more than the code: for one row it also carries the number 48. */
static void test_get_all_formats(void) {
  static const struct {
    const char* text;
    int code;
    const char* ecashaddr;
    const char* legacy;
    const char* hash;
    const char* message;
  } cases[] = {
      {ecash, MORBEX_OK, ecash, "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu",
       "0x0102030405060708090A0B0C0D0E0F1011121314", ""},
      {"16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", MORBEX_OK, ecash, "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu",
       "0x0102030405060708090A0B0C0D0E0F1011121314", ""},
      {"hello", MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, "", "", "", "unable to decode address"},
      {"LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE, "", "", "",
       "unknown address type: 48"},
      {"1Wh4bh", MORBEX_ERROR_INVALID_ADDRESS_SIZE, "", "", "", "invalid address size"},
      /* The command refuses token-aware texts; so does its report here. */
      {token, MORBEX_ERROR_INVALID_ADDRESS_TYPE, "", "", "", "invalid address type"},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* The size member tells the library which layout the caller holds and must be set before the
       call. A fresh record in each round keeps the texts of one case from satisfying the checks of
       the next. */
    morbex_formats out = {.size = sizeof(morbex_formats)};
    const int code = morbex_get_all_formats(cases[i].text, strlen(cases[i].text), &out);
    CHECK(code == cases[i].code, cases[i].text);
    CHECK(equal(out.ecashaddr, cases[i].ecashaddr), cases[i].text);
    CHECK(equal(out.legacy, cases[i].legacy), cases[i].text);
    CHECK(equal(out.hash, cases[i].hash), cases[i].text);
    CHECK(equal(out.message, cases[i].message), cases[i].text);
  }
  {
    morbex_formats out = {.size = sizeof(morbex_formats)};
    CHECK(morbex_get_all_formats(ecash, strlen(ecash), &out) == MORBEX_OK, "report");
    CHECK(equal(out.bitcoincashaddr, "bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw"),
          "bitcoincashaddr");
    CHECK(equal(out.copay, "CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU"), "copay");
  }
  /* The length counts, not a NUL byte: the text without its last symbol. */
  {
    morbex_formats out = {.size = sizeof(morbex_formats)};
    /* The last symbol and the NUL byte still follow in memory, so a library that measured the text
       with strlen would decode the whole address and answer MORBEX_OK here. */
    CHECK(morbex_get_all_formats(ecash, strlen(ecash) - 1, &out) ==
              MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS,
          "length");
    /* NULL with length 0 counts as the empty text and fails as one that cannot be decoded. NULL
       with a length above 0, on the next line, is an argument error. */
    CHECK(morbex_get_all_formats(NULL, 0, &out) == MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, "empty");
    CHECK(morbex_get_all_formats(NULL, 3, &out) == MORBEX_ERROR_INVALID_ARGUMENT, "NULL text");
    CHECK(morbex_get_all_formats(ecash, strlen(ecash), NULL) == MORBEX_ERROR_INVALID_ARGUMENT,
          "NULL out");
  }
}

/* Converts one text to one form, then tries the edges of the output buffer. A token-aware text is
   accepted here, unlike in the report: asked for the plain form it loses the token mark (zr6m
   becomes qr6m, with a new checksum), and the tokens form adds it again. The forms 7 and -1 lie
   outside the known ones. */
static void test_convert(void) {
  static const struct {
    const char* text;
    int form;
    int code;
    const char* want;
  } cases[] = {
      {ecash, MORBEX_FORM_BITCOINCASH, MORBEX_OK,
       "bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw"},
      {ecash, MORBEX_FORM_LEGACY, MORBEX_OK, "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"},
      {ecash, MORBEX_FORM_HASH, MORBEX_OK, "0x0102030405060708090A0B0C0D0E0F1011121314"},
      {token, MORBEX_FORM_BITCOINCASH, MORBEX_OK,
       "bitcoincash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2"},
      {"bitcoincash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2", MORBEX_FORM_BITCOINCASH_TOKENS,
       MORBEX_OK, token},
      {"hello", MORBEX_FORM_ECASH, MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, ""},
      {"1Wh4bh", MORBEX_FORM_LEGACY, MORBEX_ERROR_INVALID_ADDRESS_SIZE, ""},
      {ecash, 7, MORBEX_ERROR_INVALID_ARGUMENT, ""},
      {ecash, -1, MORBEX_ERROR_INVALID_ARGUMENT, ""},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* The buffer starts as "x", so the empty text expected after a failure must have been written
       by the call. */
    char out[MORBEX_TEXT_SIZE] = "x";
    const int code =
        morbex_convert(cases[i].text, strlen(cases[i].text), cases[i].form, out, sizeof out);
    CHECK(code == cases[i].code, cases[i].text);
    CHECK(equal(out, cases[i].want), cases[i].text);
  }
  {
    /* 42 characters and the NUL byte need 43 bytes. */
    char out[64];
    const char* want = "bitcoincash:qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzstne440kw";
    /* The prefix with its colon takes 12 characters and the rest 42, so want has 54 characters and
       size is 55 with the NUL byte. */
    const size_t size = strlen(want) + 1;
    CHECK(morbex_convert(ecash, strlen(ecash), MORBEX_FORM_BITCOINCASH, out, size) == MORBEX_OK,
          "exact size");
    CHECK(equal(out, want), "exact size");
    /* 54 bytes would hold all the characters but not the NUL byte. The call must refuse rather
       than give a text without its end, and the check after it shows that no part of the address
       is left in the buffer. */
    CHECK(morbex_convert(ecash, strlen(ecash), MORBEX_FORM_BITCOINCASH, out, size - 1) ==
              MORBEX_ERROR_BUFFER_TOO_SMALL,
          "one byte short");
    CHECK(out[0] == '\0', "one byte short leaves the empty text");
    /* With size 0 there is no byte even for the empty text, so the code is all that can be
       checked. */
    CHECK(morbex_convert(ecash, strlen(ecash), MORBEX_FORM_BITCOINCASH, out, 0) ==
              MORBEX_ERROR_BUFFER_TOO_SMALL,
          "no room");
    /* Ten bytes would also be too few for this text, so the check fixes which error wins: the NULL
       pointer is reported before the size. */
    CHECK(morbex_convert(ecash, strlen(ecash), MORBEX_FORM_ECASH, NULL, 10) ==
              MORBEX_ERROR_INVALID_ARGUMENT,
          "NULL out");
  }
}

/* Checks the fields read from one text of each kind: with a prefix, in upper case, Copay, without
   a prefix, and with a prefix whose length changes in lower case. Token-aware texts are described
   with their own type, although the report and morbex_is_valid refuse them. */
static void test_describe(void) {
  static const unsigned char payload[20] = {0xf5, 0xbf, 0x48, 0xb3, 0x97, 0xda, 0xe7,
                                            0x0b, 0xe8, 0x2b, 0x3c, 0xca, 0x47, 0x93,
                                            0xf8, 0xeb, 0x2b, 0x6c, 0xda, 0xc9};
  /* One record serves all the calls below and its size is set this once, so each call must leave
     size as it is and write the other fields anew. */
  morbex_description d = {.size = sizeof(morbex_description)};
  CHECK(morbex_describe(token, strlen(token), &d) == MORBEX_OK, "token-aware");
  CHECK(d.form == MORBEX_TEXT_CASHADDR, "form");
  CHECK(d.currency == MORBEX_CURRENCY_BITCOINCASH, "currency");
  CHECK(d.has_prefix == 1 && equal(d.prefix, "bitcoincash"), "prefix");
  CHECK(d.upper_case == 0, "case");
  CHECK(d.network == MORBEX_NETWORK_MAIN, "network");
  CHECK(d.type == MORBEX_TYPE_TOKEN_P2KH, "type");
  CHECK(d.payload_size == 20 && memcmp(d.payload, payload, 20) == 0, "payload");

  /* The length 49 is 7 characters of prefix and colon plus 42. The prefix comes back as typed, in
     upper case, while the network and currency are still recognised from it. */
  CHECK(morbex_describe("ECTEST:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EYH6KRZZK3", 49, &d) == MORBEX_OK,
        "upper case");
  CHECK(d.upper_case == 1 && equal(d.prefix, "ECTEST") && d.network == MORBEX_NETWORK_TEST &&
            d.currency == MORBEX_CURRENCY_ECASH && d.type == MORBEX_TYPE_P2SH,
        "upper case fields");
  /* A Copay text has no prefix, so the record gives MORBEX_CURRENCY_NONE and has_prefix 0 rather
     than a guess. */
  CHECK(morbex_describe("H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w", 34, &d) == MORBEX_OK, "copay");
  CHECK(d.form == MORBEX_TEXT_COPAY && d.currency == MORBEX_CURRENCY_NONE && d.has_prefix == 0 &&
            d.type == MORBEX_TYPE_P2SH && d.payload_size == 20,
        "copay fields");
  /* A CashAddr checksum covers the prefix too, so the currency can be told even when the prefix is
     left out: it is the one whose prefix makes the checksum match. The record still says that the
     text itself had none. */
  CHECK(morbex_describe("qqqsyqcyq5rqwzqfpg9scrgwpugpzysnzsj7d7w4se", 42, &d) == MORBEX_OK,
        "no prefix");
  CHECK(d.has_prefix == 0 && d.prefix[0] == '\0' && d.currency == MORBEX_CURRENCY_ECASH,
        "no prefix fields");
  /* U+0130 lowers to "i", a byte shorter: the prefix is the text's own. */
  CHECK(morbex_describe(dotted, strlen(dotted), &d) == MORBEX_OK, "prefix lowered shorter");
  CHECK(d.has_prefix == 1 && equal(d.prefix, "B\xC4\xB0TCOINCASH") && d.upper_case == 1 &&
            d.currency == MORBEX_CURRENCY_BITCOINCASH && d.payload_size == 20,
        "prefix lowered shorter, fields");
  CHECK(morbex_describe("hello", 5, &d) == MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, "hello");
  /* The call before this one left 20 in payload_size, so the 0 seen here was written by the failed
     call and is not a leftover of the initialiser. */
  CHECK(d.payload_size == 0 && d.network == 0, "zeroed on failure");
  CHECK(morbex_describe(token, strlen(token), NULL) == MORBEX_ERROR_INVALID_ARGUMENT, "NULL");
}

/* The answers are exactly 1 and 0, which test_diagnose relies on when it compares one with the
   result of ==. The token-aware text decodes but counts as not valid, in line with the report;
   NULL with a length gives 0 as well. */
static void test_is_valid(void) {
  CHECK(morbex_is_valid(ecash, strlen(ecash)) == 1, "valid");
  CHECK(morbex_is_valid("1Wh4bh", 6) == 0, "empty payload");
  CHECK(morbex_is_valid(token, strlen(token)) == 0, "token-aware");
  CHECK(morbex_is_valid(NULL, 4) == 0, "NULL");
  CHECK(morbex_is_valid(dotted, strlen(dotted)) == 1, "prefix lowered shorter");
}

/* MORBEX_PAYLOAD_HEX_SIZE holds every payload of a valid address; a longer
 * legacy payload needs at most 2 * length + 1 bytes. */
static void test_payload_hex_sizes(void) {
  char small[MORBEX_PAYLOAD_HEX_SIZE];
  /* sizeof counts the NUL byte, so this is 2 * 143 + 1 = 287 bytes, a little more than the 2 * 142
     + 1 = 285 that the call below is told of. */
  char big[2 * sizeof long_legacy + 1];
  char want[201];
  int i;
  /* Each step writes two digits and a NUL byte, and the next step overwrites that NUL. Byte 1
     gives "01" at offset 0 and byte 100 gives "64" at offset 198, with the last NUL at offset 200,
     which fills the 201 bytes of want. */
  for (i = 0; i < 100; ++i) snprintf(want + 2 * i, 3, "%02x", i + 1);
  CHECK(morbex_payload_hex(long_legacy, strlen(long_legacy), small, sizeof small) ==
            MORBEX_ERROR_BUFFER_TOO_SMALL,
        "100-byte payload, short buffer");
  CHECK(morbex_payload_hex(long_legacy, strlen(long_legacy), big, 2 * strlen(long_legacy) + 1) ==
                MORBEX_OK &&
            equal(big, want),
        "100-byte payload");
  /* The 201 bytes are 2 * 100 + 1, so the room needed follows from the real payload and not from
     the larger bound computed from the text's length. */
  CHECK(morbex_payload_hex(long_legacy, strlen(long_legacy), big, 201) == MORBEX_OK,
        "exactly its size");
}

/* Every function that takes a text refuses one longer than the bound at
 * once, and reads one of that length. */
static void test_text_too_long(void) {
  const size_t at = MORBEX_MAX_TEXT_LENGTH;
  /* The block has one byte more than the bound and no NUL byte at its end, so both lengths tried
     below lie wholly inside it and a reader looking for a NUL would run past it. */
  char* text = malloc(at + 1);
  size_t length;
  CHECK(text != NULL, "malloc");
  if (text == NULL) return;
  /* The letter z is a symbol both of Base58 and of CashAddr's Base32, so no single character is a
     reason to refuse the text. */
  memset(text, 'z', at + 1);
  for (length = at; length <= at + 1; ++length) {
    /* Two rounds: at the bound itself the text is read and fails to decode; one byte more and the
       length alone decides. */
    const int want =
        length > at ? MORBEX_ERROR_TEXT_TOO_LONG : MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS;
    const char* texts[1];
    size_t lengths[1];
    int codes[1];
    morbex_formats f = {.size = sizeof(morbex_formats)};
    morbex_description d = {.size = sizeof(morbex_description)};
    morbex_cashaddr c = {.size = sizeof(morbex_cashaddr)};
    char out[MORBEX_TEXT_SIZE];
    unsigned char bytecode[MORBEX_BYTECODE_SIZE];
    size_t size;
    texts[0] = text;
    lengths[0] = length;
    CHECK(morbex_get_all_formats(text, length, &f) == want, "get_all_formats");
    /* The call as a whole succeeds although its one text fails, because failures of single texts
       are told in codes. */
    CHECK(morbex_get_all_formats_many(texts, lengths, 1, &f, sizeof f, codes) == MORBEX_OK &&
              codes[0] == want,
          "get_all_formats_many");
    CHECK(morbex_describe(text, length, &d) == want, "describe");
    CHECK(morbex_convert(text, length, MORBEX_FORM_ECASH, out, sizeof out) == want, "convert");
    CHECK(morbex_payload_hex(text, length, out, sizeof out) == want, "payload_hex");
    CHECK(morbex_locking_bytecode(text, length, bytecode, sizeof bytecode, &size) == want,
          "locking_bytecode");
    CHECK(morbex_electrum_script_hash(text, length, out, sizeof out) == want,
          "electrum_script_hash");
    /* At the bound this function has its own answer: the text has no colon, so the search for a
       prefix fails rather than the decoding in general. */
    CHECK(morbex_decode_any_prefix(text, length, &c) ==
              (length > at ? MORBEX_ERROR_TEXT_TOO_LONG : MORBEX_ERROR_NO_VIABLE_PREFIX),
          "decode_any_prefix");
    CHECK(morbex_is_valid(text, length) == 0, "is_valid");
  }
  CHECK(equal(morbex_last_error_message(), "text too long"), "message");
  free(text);
}

/* Takes one address to its locking bytecode and back, then to its script hash and payload digits.
   Each step also has a failure next to it: a short buffer, an address without a script, a cut
   script or an unknown network. */
static void test_scripts(void) {
  /* The usual P2KH script: 76 a9 14 (duplicate, hash, push 20 bytes), the 20-byte hash, then 88 ac
     (compare, check signature), which makes 3 + 20 + 2 = 25 bytes. */
  static const unsigned char p2kh[25] = {0x76, 0xa9, 0x14, 0x62, 0xe9, 0x07, 0xb1, 0x5c, 0xbf,
                                         0x27, 0xd5, 0x42, 0x53, 0x99, 0xeb, 0xf6, 0xf0, 0xfb,
                                         0x50, 0xeb, 0xb8, 0x8f, 0x18, 0x88, 0xac};
  const char* genesis = "1A1zP1eP5QGefi2DMPTfTL5SLmv7DivfNa";
  unsigned char bytecode[MORBEX_BYTECODE_SIZE];
  /* Starts at 99, a value that no call here should give, so the 25 checked below must come from
     the call. */
  size_t length = 99;
  char text[MORBEX_TEXT_SIZE];

  CHECK(morbex_locking_bytecode(genesis, strlen(genesis), bytecode, sizeof bytecode, &length) ==
            MORBEX_OK,
        "bytecode");
  /* The length is compared first, so memcmp never reads past the 25 bytes of p2kh if the call
     gives a larger one. */
  CHECK(length == sizeof p2kh && memcmp(bytecode, p2kh, length) == 0, "bytecode bytes");
  /* 24 bytes are one too few for the 25-byte script. The call must also set length back to 0,
     since the success before it left 25 there. */
  CHECK(morbex_locking_bytecode(genesis, strlen(genesis), bytecode, 24, &length) ==
                MORBEX_ERROR_BUFFER_TOO_SMALL &&
            length == 0,
        "bytecode buffer");
  /* This text decodes to an empty payload, so the failure is the lack of a script for it and not
     the decoding. */
  CHECK(morbex_locking_bytecode("1Wh4bh", 6, bytecode, sizeof bytecode, &length) ==
            MORBEX_ERROR_NO_LOCKING_BYTECODE,
        "no bytecode");
  CHECK(morbex_locking_bytecode(genesis, strlen(genesis), bytecode, sizeof bytecode, NULL) ==
            MORBEX_ERROR_INVALID_ARGUMENT,
        "NULL length");

  CHECK(morbex_from_locking_bytecode(p2kh, sizeof p2kh, MORBEX_NETWORK_MAIN, MORBEX_FORM_LEGACY,
                                     text, sizeof text) == MORBEX_OK,
        "from bytecode");
  CHECK(equal(text, genesis), "from bytecode text");
  /* Eight characters are enough to see the network and the type. Token-aware P2KH is type 2, so
     the version byte is 2 << 3 = 16, or 00010000 in bits; its first five bits give 2, and symbol 2
     of the alphabet q, p, z is z. */
  CHECK(morbex_from_locking_bytecode(p2kh, sizeof p2kh, MORBEX_NETWORK_TEST,
                                     MORBEX_FORM_ECASH_TOKENS, text, sizeof text) == MORBEX_OK &&
            strncmp(text, "ectest:z", 8) == 0,
        "from bytecode, token-aware");
  /* Without its last byte the script has lost its final opcode and matches no known pattern. */
  CHECK(
      morbex_from_locking_bytecode(p2kh, sizeof p2kh - 1, MORBEX_NETWORK_MAIN, MORBEX_FORM_LEGACY,
                                   text, sizeof text) == MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE,
      "short bytecode");
  CHECK(morbex_from_locking_bytecode(p2kh, sizeof p2kh, MORBEX_NETWORK_REGTEST + 1,
                                     MORBEX_FORM_LEGACY, text,
                                     sizeof text) == MORBEX_ERROR_INVALID_ARGUMENT,
        "network");

  /* The Electrum protocol names a script by the SHA-256 of its bytes, written in reverse order as
     hexadecimal. That is 64 digits, so the buffer of 64 bytes tried below is one short for the NUL
     byte. */
  CHECK(morbex_electrum_script_hash(genesis, strlen(genesis), text, sizeof text) == MORBEX_OK,
        "script hash");
  CHECK(equal(text, "8b01df4e368ea28f8dc0423bcf7a4923e3a12d307c875e47a0cfbf90b5c39161"),
        "script hash text");
  CHECK(morbex_electrum_script_hash(genesis, strlen(genesis), text, 64) ==
            MORBEX_ERROR_BUFFER_TOO_SMALL,
        "script hash buffer");
  CHECK(morbex_payload_hex(genesis, strlen(genesis), text, sizeof text) == MORBEX_OK &&
            equal(text, "62e907b15cbf27d5425399ebf6f0fb50ebb88f18"),
        "payload hex");
}

static void test_version(void) {
  /* Built from the three numbers of the header, then compared both with the loaded library's text
     and with the header's own text. A mismatch shows either a library of another version or a
     header whose text and numbers disagree. */
  char want[32];
  snprintf(want, sizeof want, "%d.%d.%d", MORBEX_VERSION_MAJOR, MORBEX_VERSION_MINOR,
           MORBEX_VERSION_PATCH);
  CHECK(equal(morbex_version(), want), "the loaded library is the headers' version");
  CHECK(equal(MORBEX_VERSION_TEXT, want), "MORBEX_VERSION_TEXT");
}

/* The whole message of the latest failure, numbers included. */
static void test_last_error_message(void) {
  static const struct {
    const char* text;
    int code;
    const char* message;
  } cases[] = {
      {"LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", MORBEX_ERROR_UNKNOWN_ADDRESS_TYPE,
       "unknown address type: 48"},
      {"hello", MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS, "unable to decode address"},
      {"bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe", MORBEX_ERROR_BUFFER_TOO_SMALL,
       "output buffer too small"},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    /* Eight bytes are too few for a converted address, which is what makes the third row fail: its
       text is valid. The first two rows fail earlier, in the decoding, so the size of the buffer
       does not show in their codes. */
    char out[8];
    CHECK(morbex_convert(cases[i].text, strlen(cases[i].text), MORBEX_FORM_ECASH, out,
                         sizeof out) == cases[i].code,
          cases[i].text);
    CHECK(equal(morbex_last_error_message(), cases[i].message), cases[i].text);
  }
  {
    char out[MORBEX_TEXT_SIZE];
    CHECK(morbex_convert("hello", 5, MORBEX_FORM_ECASH, out, sizeof out) != MORBEX_OK, "fails");
    /* The success must not clear the message: after a run of calls, the text of the latest failure
       can still be read. */
    CHECK(morbex_is_valid(ecash, strlen(ecash)) == 1, "a success between");
    CHECK(equal(morbex_last_error_message(), "unable to decode address"),
          "successes keep the message");
  }
}

/* Many texts in one call: each as morbex_get_all_formats gives it. */
static void test_get_all_formats_many(void) {
  const char* texts[] = {ecash, "hello", NULL, "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", token};
  size_t lengths[5];
  morbex_formats out[5]; /* sizes written by the call */
  int codes[5];
  size_t i;
  /* The NULL entry gets length 0 and so stands for an empty text; strlen must not see it. */
  for (i = 0; i < 5; ++i) lengths[i] = texts[i] == NULL ? 0 : strlen(texts[i]);
  CHECK(morbex_get_all_formats_many(texts, lengths, 5, out, sizeof out[0], codes) == MORBEX_OK,
        "many");
  for (i = 0; i < 5; ++i) {
    morbex_formats one = {.size = sizeof(morbex_formats)};
    const int code = morbex_get_all_formats(texts[i], lengths[i], &one);
    CHECK(codes[i] == code, "the code of one call");
    /* Compares whole records, so size and the bytes behind each text's NUL count too. The array
       out starts without values while one starts as zeros, so the batch call has to set all the
       bytes of each record. */
    CHECK(memcmp(&out[i], &one, sizeof one) == 0, "the record of one call");
  }
  CHECK(codes[0] == MORBEX_OK && equal(out[0].legacy, "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"),
        "first");
  CHECK(equal(out[3].message, "unknown address type: 48"), "message");
  /* With a length above 0 the NULL entry turns from an empty text into an argument error. The
     count of 3 is the smallest that reaches it, and the error stays in its own code while the call
     succeeds. */
  lengths[2] = 1;
  CHECK(morbex_get_all_formats_many(texts, lengths, 3, out, sizeof out[0], codes) == MORBEX_OK &&
            codes[2] == MORBEX_ERROR_INVALID_ARGUMENT,
        "NULL text with a length");
  /* With a count of 0 there is nothing to read or write, so NULL for all the arrays and a stride
     of 0 are accepted. */
  CHECK(morbex_get_all_formats_many(NULL, NULL, 0, NULL, 0, NULL) == MORBEX_OK, "none");
  CHECK(morbex_get_all_formats_many(texts, lengths, 1, out, sizeof out[0], NULL) ==
            MORBEX_ERROR_INVALID_ARGUMENT,
        "NULL codes");
  /* A stride short of the first layout, or records that no memory holds. */
  CHECK(morbex_get_all_formats_many(texts, lengths, 1, out, sizeof(size_t), codes) ==
            MORBEX_ERROR_INVALID_ARGUMENT,
        "short records");
  /* A record is longer than 100 bytes, so this count times the record size goes beyond SIZE_MAX.
     The refusal has to come before the first text is read, as the arrays hold five entries. */
  CHECK(morbex_get_all_formats_many(texts, lengths, SIZE_MAX / 100, out, sizeof out[0], codes) ==
            MORBEX_ERROR_INVALID_ARGUMENT,
        "a count no memory holds");
}

/* The fields of a record as the joined call writes them: the message and
 * the first `members` members, each with its NUL byte. Gives the bytes
 * written. */
static size_t joined_fields(const morbex_formats* f, size_t members, char* out) {
#define FIELD(key, Name) f->key,
  /* The message stands at index 0 and the members follow in the header's order, which is the order
     of the joined output. */
  const char* const fields[] = {f->message, MORBEX_REPORT_MEMBERS(FIELD)};
#undef FIELD
  size_t used = 0, i;
  /* The bound is <= because of the message in front: members 0 gives the message alone, and
     members 2 gives three texts. The second bound keeps a larger count inside the array. */
  for (i = 0; i <= members && i < sizeof fields / sizeof fields[0]; ++i) {
    const size_t size = strlen(fields[i]) + 1;
    memcpy(out + used, fields[i], size);
    used += size;
  }
  return used;
}

/* Many texts packed into one buffer: each text's record field by field,
 * for every count of members a caller may read, and what a short buffer
 * holds. */
static void test_get_all_formats_joined(void) {
#define ONE(key, Name) +1
  /* Adds up to 0 +1 +1 and so on, one for each member of the header's list. An enum constant is
     needed because the arrays below take their size at compile time, while
     morbex_report_member_count answers at run time. */
  enum { header_members = 0 MORBEX_REPORT_MEMBERS(ONE) };
#undef ONE
  static const char message[] = "unable to decode address";
  const char* texts[] = {ecash, "hello", NULL, "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd", token};
  const size_t members = morbex_report_member_count();
  size_t lengths[5];
  char out[5 * (header_members * MORBEX_TEXT_SIZE + 1)];
  char want[sizeof out];
  size_t ends[6] = {0}; /* ends[i]: the bytes of the first i texts' fields */
  int codes[5], want_codes[5];
  size_t i, m, used = 1;
  CHECK(morbex_joined_size(5, members) <= sizeof out, "room for five texts");
  /* A text gives either a report with an empty message of one byte or a message with empty
     members. The report is the larger, so one text needs a full text for each member plus 1. With
     no members the message is what remains, hence MORBEX_TEXT_SIZE for each text in the next
     check. */
  CHECK(morbex_joined_size(1, members) == members * MORBEX_TEXT_SIZE + 1, "one text");
  CHECK(morbex_joined_size(3, 0) == 3 * MORBEX_TEXT_SIZE, "messages alone");
  CHECK(morbex_joined_size(1, members + 1) == 0, "more members than the report has");
  /* The product would not fit in size_t. The answer is 0, not a wrapped small number that a caller
     might allocate. */
  CHECK(morbex_joined_size(SIZE_MAX, 1) == 0, "beyond SIZE_MAX");
  for (m = 0; m <= members; ++m) {
    for (i = 0; i < 5; ++i) {
      morbex_formats one = {.size = sizeof(morbex_formats)};
      lengths[i] = texts[i] == NULL ? 0 : strlen(texts[i]);
      want_codes[i] = morbex_get_all_formats(texts[i], lengths[i], &one);
      /* want is built from single calls, one text's fields right behind the last, and ends[i + 1]
         notes where they stop. Each round of m rebuilds both, and the round with all members comes
         last, so the checks after the loop use its want, ends and out. */
      ends[i + 1] = ends[i] + joined_fields(&one, m, want + ends[i]);
    }
    CHECK(morbex_get_all_formats_joined(texts, lengths, 5, m, out, morbex_joined_size(5, m), &used,
                                        codes) == MORBEX_OK,
          "joined");
    CHECK(used == ends[5] && memcmp(out, want, used) == 0, "the fields of one call each");
    CHECK(memcmp(codes, want_codes, sizeof codes) == 0, "the codes of one call each");
  }
  /* All members from here on. */
  CHECK(out[0] == '\0' && equal(out + 1, ecash), "an empty message and a report");
  /* sizeof message is 24 characters and the NUL byte, 25 in all, and each empty member adds one
     NUL byte. With five members the failed text takes 30 bytes. */
  CHECK(ends[2] - ends[1] == sizeof message + members && equal(out + ends[1], message),
        "then the message and as many empty texts as there are members");
  for (i = 0; i < members; ++i) CHECK(out[ends[1] + sizeof message + i] == '\0', "empty texts");

  {
    /* Short buffers: whole texts only, those not written marked. */
    const struct {
      size_t size;
      size_t done; /* texts written */
    } cases[] = {{0, 0},       {5, 0},           {ends[1] - 1, 0}, {ends[1], 1},
                 {ends[2], 2}, {ends[2] - 1, 1}, {ends[5] - 1, 4}};
    size_t c;
    for (c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
      const size_t done = cases[c].done;
      /* Filled with x so that the byte at out[used] shows whether part of the first text that did
         not fit was written. */
      memset(out, 'x', sizeof out);
      CHECK(morbex_get_all_formats_joined(texts, lengths, 5, members, out, cases[c].size, &used,
                                          codes) == MORBEX_ERROR_BUFFER_TOO_SMALL,
            "short");
      CHECK(used == ends[done] && memcmp(out, want, used) == 0 && out[used] == 'x',
            "the texts that fit, whole");
      /* Codes are compared for the written texts alone; from index done on, the codes must say
         that the buffer was too small, whatever those texts would have given by themselves. */
      CHECK(memcmp(codes, want_codes, done * sizeof codes[0]) == 0, "their codes");
      for (i = done; i < 5; ++i)
        CHECK(codes[i] == MORBEX_ERROR_BUFFER_TOO_SMALL, "the rest marked");
    }
  }

  lengths[2] = 1;
  /* The failed text is the last of the three, so the output ends with its message, the message's
     NUL byte and one NUL byte for each empty member. With five members the message therefore
     starts 16 + 1 + 5 = 22 bytes before the end. */
  CHECK(morbex_get_all_formats_joined(texts, lengths, 3, members, out, sizeof out, &used, codes) ==
                MORBEX_OK &&
            codes[2] == MORBEX_ERROR_INVALID_ARGUMENT &&
            equal(out + used - members - 1 - strlen("invalid argument"), "invalid argument"),
        "NULL text with a length");
  /* out_used must be given even for no texts, and is set to 0; the other pointers may be NULL
     then. */
  CHECK(morbex_get_all_formats_joined(NULL, NULL, 0, members, NULL, 0, &used, NULL) == MORBEX_OK &&
            used == 0,
        "none");
  CHECK(morbex_get_all_formats_joined(texts, lengths, 1, members, out, sizeof out, NULL, codes) ==
            MORBEX_ERROR_INVALID_ARGUMENT,
        "NULL out_used");
  CHECK(morbex_get_all_formats_joined(texts, lengths, 1, members, NULL, 0, &used, codes) ==
            MORBEX_ERROR_INVALID_ARGUMENT,
        "NULL out");
  CHECK(morbex_get_all_formats_joined(texts, lengths, 1, members + 1, out, sizeof out, &used,
                                      codes) == MORBEX_ERROR_INVALID_ARGUMENT &&
            used == 0,
        "more members than the report has");
}

/* Records of other sizes than this header's, as programs built with other
 * headers hold them. Each is followed by canary bytes, which no call may
 * write. */
#define CANARY 0xA5
/* Takes unsigned bytes because a signed char holding 0xA5 would compare as -91 and never equal
   CANARY; that is why the callers cast their char arrays. A size of 0 counts as intact. */
static int canaries_intact(const unsigned char* bytes, size_t size) {
  size_t i;
  for (i = 0; i < size; ++i) {
    if (bytes[i] != CANARY) return 0;
  }
  return 1;
}

/* Follows one pattern throughout: fill the record and what surrounds it with canary bytes, set
   size to the layout the caller claims to hold, call, then check both the fields inside that size
   and the canaries outside it. The layouts tried are an older one, its head alone, one byte less
   than that, a newer one and the other record types. */
static void test_record_sizes(void) {
  /* A caller of a layout with the report's first four members only: the
   * record of a library whose report has grown is that caller's record
   * with one member less than this library's. */
  struct older_formats {
    /* The members must keep the order and sizes of the start of morbex_formats, since the library
       is handed this record under that type. */
    size_t size;
    char message[MORBEX_TEXT_SIZE];
    char ecashaddr[MORBEX_TEXT_SIZE];
    char bitcoincashaddr[MORBEX_TEXT_SIZE];
    char legacy[MORBEX_TEXT_SIZE];
    char copay[MORBEX_TEXT_SIZE];
  };
  struct {
    struct older_formats f;
    /* Room for two more texts, so a library that wrote the member missing from the older layout
       would hit canary bytes of this struct and be seen. */
    unsigned char canary[2 * MORBEX_TEXT_SIZE];
  } older;
  /* A caller of a newer layout, with a member this library does not know. */
  struct {
    morbex_formats f;
    char newer[MORBEX_TEXT_SIZE];
  } newer;
  struct {
    morbex_description d;
    unsigned char canary[64];
  } description;
  struct {
    morbex_diagnosis d;
    unsigned char canary[64];
  } diagnosis;
  struct {
    morbex_cashaddr c;
    unsigned char canary[64];
  } cashaddr;
  struct older_formats many[3];
  unsigned char many_canary[sizeof many + 64];
  const char* texts[3];
  size_t lengths[3];
  int codes[3];
  size_t i;

  memset(&older, CANARY, sizeof older);
  older.f.size = sizeof older.f;
  /* The cast hands over a record shorter than its type says. The call may touch no more than the
     size member announces. */
  CHECK(morbex_get_all_formats(ecash, strlen(ecash), (morbex_formats*)(void*)&older.f) == MORBEX_OK,
        "older record");
  CHECK(equal(older.f.message, "") && equal(older.f.copay, "CGZDf1mSGWt9caawx3AUXHmPiVsDE2MkEU"),
        "older record: the members it holds");
  CHECK(canaries_intact(older.canary, sizeof older.canary), "older record: nothing past it");
  CHECK(older.f.size == sizeof older.f, "older record: its size kept");
  memset(&older, CANARY, sizeof older);
  older.f.size = sizeof older.f;
  CHECK(morbex_get_all_formats("hello", 5, (morbex_formats*)(void*)&older.f) ==
            MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS,
        "older record, a failure");
  CHECK(equal(older.f.message, "unable to decode address") && equal(older.f.copay, ""),
        "older record: the message");
  CHECK(canaries_intact(older.canary, sizeof older.canary), "older record, failed: nothing past");

  /* The head alone: only the message. */
  memset(&older, CANARY, sizeof older);
  /* The offset of the first address is the size of the size member and the message together, the
     smallest layout accepted. */
  older.f.size = offsetof(struct older_formats, ecashaddr);
  CHECK(morbex_get_all_formats(ecash, strlen(ecash), (morbex_formats*)(void*)&older.f) == MORBEX_OK,
        "the head alone");
  /* The record starts at the struct's first byte, so the address of ecashaddr is older.f.size
     bytes in, and the rest of the struct is exactly what is checked. */
  CHECK(canaries_intact((const unsigned char*)older.f.ecashaddr, sizeof older - older.f.size),
        "the head alone: nothing past it");
  /* Short of the head: refused, nothing written. */
  memset(&older, CANARY, sizeof older);
  older.f.size = offsetof(struct older_formats, ecashaddr) - 1;
  CHECK(morbex_get_all_formats(ecash, strlen(ecash), (morbex_formats*)(void*)&older.f) ==
            MORBEX_ERROR_INVALID_ARGUMENT,
        "short of the head");
  /* The message starts right behind the size member, so all but that member must still hold canary
     bytes. */
  CHECK(canaries_intact((const unsigned char*)older.f.message, sizeof older - sizeof(size_t)),
        "short of the head: nothing written");

  /* A newer record: this library's members written, the rest left. */
  memset(&newer, CANARY, sizeof newer);
  newer.f.size = sizeof newer;
  CHECK(morbex_get_all_formats(ecash, strlen(ecash), &newer.f) == MORBEX_OK &&
            equal(newer.f.hash, "0x0102030405060708090A0B0C0D0E0F1011121314"),
        "newer record");
  CHECK(canaries_intact((const unsigned char*)newer.newer, sizeof newer.newer),
        "newer record: the member this library does not know left as it was");

  /* The other records: their first layouts are this header's whole
   * records, and one byte less is refused. */
  memset(&description, CANARY, sizeof description);
  description.d.size = sizeof description.d;
  CHECK(morbex_describe(ecash, strlen(ecash), &description.d) == MORBEX_OK &&
            description.d.payload_size == 20 && description.d.currency == MORBEX_CURRENCY_ECASH,
        "description");
  CHECK(canaries_intact(description.canary, sizeof description.canary), "description: no more");
  /* The size member is changed in the record filled by the call before. One byte less than the
     first layout must be refused, with no attempt to fill the part that would fit. */
  description.d.size = sizeof description.d - 1;
  CHECK(morbex_describe(ecash, strlen(ecash), &description.d) == MORBEX_ERROR_INVALID_ARGUMENT,
        "description: short");
  memset(&diagnosis, CANARY, sizeof diagnosis);
  diagnosis.d.size = sizeof diagnosis.d;
  /* The call succeeds because a diagnosis was made; what is wrong with the text is told in reason. */
  CHECK(morbex_diagnose("hello", 5, &diagnosis.d) == MORBEX_OK && diagnosis.d.reason != MORBEX_OK,
        "diagnosis");
  CHECK(canaries_intact(diagnosis.canary, sizeof diagnosis.canary), "diagnosis: no more");
  diagnosis.d.size = 0;
  CHECK(morbex_diagnose("hello", 5, &diagnosis.d) == MORBEX_ERROR_INVALID_ARGUMENT,
        "diagnosis: size 0");
  memset(&cashaddr, CANARY, sizeof cashaddr);
  cashaddr.c.size = sizeof cashaddr.c;
  CHECK(morbex_decode_any_prefix(ecash, strlen(ecash), &cashaddr.c) == MORBEX_OK &&
            equal(cashaddr.c.prefix, "ecash"),
        "cashaddr");
  CHECK(canaries_intact(cashaddr.canary, sizeof cashaddr.canary), "cashaddr: no more");
  cashaddr.c.size = sizeof cashaddr.c - 1;
  CHECK(
      morbex_decode_any_prefix(ecash, strlen(ecash), &cashaddr.c) == MORBEX_ERROR_INVALID_ARGUMENT,
      "cashaddr: short");

  /* The many-call with the older record as its stride. */
  texts[0] = ecash;
  texts[1] = "hello";
  texts[2] = "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu";
  for (i = 0; i < 3; ++i) lengths[i] = strlen(texts[i]);
  memset(many_canary, CANARY, sizeof many_canary);
  CHECK(morbex_get_all_formats_many(texts, lengths, 3, many_canary, sizeof many[0], codes) ==
            MORBEX_OK,
        "many, older records");
  /* Copied into an array of the record type before reading, since a plain byte array need not be
     aligned for the size_t at the start of each record. */
  memcpy(many, many_canary, sizeof many);
  CHECK(codes[0] == MORBEX_OK && codes[1] == MORBEX_ERROR_UNABLE_TO_DECODE_ADDRESS &&
            codes[2] == MORBEX_OK,
        "many, older records: codes");
  /* The buffer held canary bytes, so the size found in the second record was written by the call,
     from the stride it was given. */
  CHECK(many[1].size == sizeof many[0] && equal(many[1].message, "unable to decode address") &&
            equal(many[2].legacy, "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu"),
        "many, older records: each record");
  CHECK(canaries_intact(many_canary + sizeof many, sizeof many_canary - sizeof many),
        "many, older records: nothing past the last");
}

/* Twenty bytes are given and the rest of the 64 are zeros. The full length matters in
   test_any_prefix, which passes a size of 21 and must still stay inside the array. */
static const unsigned char hash20[MORBEX_PAYLOAD_SIZE] = {0xf5, 0xbf, 0x48, 0xb3, 0x97, 0xda, 0xe7,
                                                          0x0b, 0xe8, 0x2b, 0x3c, 0xca, 0x47, 0x93,
                                                          0xf8, 0xeb, 0x2b, 0x6c, 0xda, 0xc9};

/* Lengths far larger than the buffers they come with: every call refuses
 * them by the length alone, before it reads a byte (the buffers are heap
 * blocks of their real size, so AddressSanitizer sees any read past). */
static void test_lying_lengths(void) {
  static const size_t text_lies[] = {MORBEX_MAX_TEXT_LENGTH + 1, (size_t)1 << 20, (size_t)1 << 40,
                                     SIZE_MAX};
  static const size_t byte_lies[] = {MORBEX_PAYLOAD_SIZE + 1, (size_t)1 << 20, SIZE_MAX};
  char* text = malloc(sizeof ecash);
  unsigned char* bytes = malloc(20);
  size_t i;
  CHECK(text != NULL && bytes != NULL, "malloc");
  if (text == NULL || bytes == NULL) return;
  memcpy(text, ecash, sizeof ecash);
  memcpy(bytes, hash20, 20);
  for (i = 0; i < sizeof text_lies / sizeof text_lies[0]; ++i) {
    const size_t lie = text_lies[i];
    const char* texts[1];
    size_t lengths[1];
    /* Starts at -1, and is set back to -1 before the joined call, because the many-call leaves the
       very code that the joined call is expected to write. */
    int codes[1] = {-1};
    morbex_formats f = {.size = sizeof(morbex_formats)};
    morbex_description d = {.size = sizeof(morbex_description)};
    morbex_cashaddr c = {.size = sizeof(morbex_cashaddr)};
    morbex_diagnosis g = {.size = sizeof(morbex_diagnosis)};
    char out[MORBEX_TEXT_SIZE];
    char joined[1000];
    unsigned char bytecode[MORBEX_BYTECODE_SIZE];
    size_t size;
    texts[0] = text;
    lengths[0] = lie;
    CHECK(morbex_get_all_formats(text, lie, &f) == MORBEX_ERROR_TEXT_TOO_LONG, "get_all_formats");
    CHECK(morbex_get_all_formats_many(texts, lengths, 1, &f, sizeof f, codes) == MORBEX_OK &&
              codes[0] == MORBEX_ERROR_TEXT_TOO_LONG,
          "get_all_formats_many");
    codes[0] = -1;
    CHECK(morbex_get_all_formats_joined(texts, lengths, 1, morbex_report_member_count(), joined,
                                        sizeof joined, &size, codes) == MORBEX_OK &&
              codes[0] == MORBEX_ERROR_TEXT_TOO_LONG,
          "get_all_formats_joined");
    CHECK(morbex_describe(text, lie, &d) == MORBEX_ERROR_TEXT_TOO_LONG, "describe");
    CHECK(morbex_convert(text, lie, MORBEX_FORM_LEGACY, out, sizeof out) ==
              MORBEX_ERROR_TEXT_TOO_LONG,
          "convert");
    CHECK(morbex_payload_hex(text, lie, out, sizeof out) == MORBEX_ERROR_TEXT_TOO_LONG,
          "payload_hex");
    CHECK(morbex_locking_bytecode(text, lie, bytecode, sizeof bytecode, &size) ==
              MORBEX_ERROR_TEXT_TOO_LONG,
          "locking_bytecode");
    CHECK(morbex_electrum_script_hash(text, lie, out, sizeof out) == MORBEX_ERROR_TEXT_TOO_LONG,
          "electrum_script_hash");
    CHECK(morbex_decode_any_prefix(text, lie, &c) == MORBEX_ERROR_TEXT_TOO_LONG,
          "decode_any_prefix");
    /* Here too the call succeeds and the refusal is found in reason. */
    CHECK(morbex_diagnose(text, lie, &g) == MORBEX_OK && g.reason == MORBEX_ERROR_TEXT_TOO_LONG,
          "diagnose");
    CHECK(morbex_is_valid(text, lie) == 0, "is_valid");
    /* A prefix is at most 20 characters. */
    CHECK(morbex_encode_with_prefix(text, lie, MORBEX_TYPE_P2KH, bytes, 20, out, sizeof out) ==
              MORBEX_ERROR_INVALID_PREFIX,
          "encode_with_prefix, prefix");
  }
  /* The block behind bytes is 20 bytes long and the smallest lie is 65, beyond the longest payload
     of 64 and the longest bytecode of 35. */
  for (i = 0; i < sizeof byte_lies / sizeof byte_lies[0]; ++i) {
    const size_t lie = byte_lies[i];
    char out[MORBEX_TEXT_SIZE] = "x";
    CHECK(morbex_encode(MORBEX_TYPE_P2KH, bytes, lie, MORBEX_NETWORK_MAIN, MORBEX_FORM_LEGACY, out,
                        sizeof out) == MORBEX_ERROR_INVALID_ADDRESS_SIZE,
          "encode");
    CHECK(equal(out, ""), "encode leaves the empty text");
    CHECK(morbex_encode_with_prefix("etoken", 6, MORBEX_TYPE_P2KH, bytes, lie, out, sizeof out) ==
              MORBEX_ERROR_INVALID_ADDRESS_SIZE,
          "encode_with_prefix, payload");
    CHECK(morbex_from_locking_bytecode(bytes, lie, MORBEX_NETWORK_MAIN, MORBEX_FORM_ECASH, out,
                                       sizeof out) == MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE,
          "from_locking_bytecode");
  }
  /* The bounds themselves are no lie: the longest payload and bytecode. */
  {
    unsigned char payload[MORBEX_PAYLOAD_SIZE] = {0};
    unsigned char bytecode[MORBEX_BYTECODE_SIZE] = {0};
    char out[MORBEX_TEXT_SIZE];
    CHECK(morbex_encode(MORBEX_TYPE_P2KH, payload, sizeof payload, MORBEX_NETWORK_MAIN,
                        MORBEX_FORM_ECASH, out, sizeof out) == MORBEX_OK,
          "encode, 64 bytes");
    /* The length is allowed here, so the bytes are read and refused because zeros form no known
       script; the code is the same as for a length that is too large. */
    CHECK(morbex_from_locking_bytecode(bytecode, sizeof bytecode, MORBEX_NETWORK_MAIN,
                                       MORBEX_FORM_ECASH, out,
                                       sizeof out) == MORBEX_ERROR_UNSUPPORTED_LOCKING_BYTECODE,
          "from_locking_bytecode, 35 zero bytes");
  }
  free(text);
  free(bytes);
}

/* Encodes hash20 with several types, sizes, networks and forms. Token awareness is asked for
   through the form, with a plain type: a token type given with a plain form is refused. A payload
   of 19 bytes is refused even for the legacy form. */
static void test_encode(void) {
  static const struct {
    int type;
    size_t size;
    int network;
    int form;
    int code;
    const char* want;
  } cases[] = {
      {MORBEX_TYPE_P2KH, 20, MORBEX_NETWORK_MAIN, MORBEX_FORM_BITCOINCASH, MORBEX_OK,
       "bitcoincash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2"},
      {MORBEX_TYPE_P2KH, 20, MORBEX_NETWORK_MAIN, MORBEX_FORM_LEGACY, MORBEX_OK,
       "1PQPheJQSauxRPTxzNMUco1XmoCyPoEJCp"},
      {MORBEX_TYPE_P2SH, 20, MORBEX_NETWORK_TEST, MORBEX_FORM_ECASH, MORBEX_OK,
       "ectest:pr6m7j9njldwwzlg9v7v53unlr4jkmx6eyh6krzzk3"},
      {MORBEX_TYPE_P2KH, 20, MORBEX_NETWORK_MAIN, MORBEX_FORM_BITCOINCASH_TOKENS, MORBEX_OK,
       "bitcoincash:zr6m7j9njldwwzlg9v7v53unlr4jkmx6eycnjehshe"},
      {MORBEX_TYPE_TOKEN_P2KH, 20, MORBEX_NETWORK_MAIN, MORBEX_FORM_ECASH,
       MORBEX_ERROR_INVALID_ADDRESS_TYPE, ""},
      {MORBEX_TYPE_P2KH, 19, MORBEX_NETWORK_MAIN, MORBEX_FORM_LEGACY,
       MORBEX_ERROR_INVALID_ADDRESS_SIZE, ""},
      {MORBEX_TYPE_P2KH, 20, 3, MORBEX_FORM_ECASH, MORBEX_ERROR_INVALID_ARGUMENT, ""},
      {MORBEX_TYPE_P2KH, 20, MORBEX_NETWORK_MAIN, 7, MORBEX_ERROR_INVALID_ARGUMENT, ""},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char out[MORBEX_TEXT_SIZE] = "x";
    CHECK(morbex_encode(cases[i].type, hash20, cases[i].size, cases[i].network, cases[i].form, out,
                        sizeof out) == cases[i].code,
          cases[i].want);
    CHECK(equal(out, cases[i].want), cases[i].want);
  }
}

/* Any prefix, both ways: what one call writes, the other reads back. */
static void test_any_prefix(void) {
  static const struct {
    const char* prefix;
    /* The type fills the upper bits of the version byte above three bits of size code, so type 15
       gives 15 << 3 = 120, or 01111000; its first five bits are 15, whose symbol is 0, as in
       prefix:0r6m. Type 31 is the largest that fits, since 32 << 3 = 256 is more than a byte. */
    int type;
    size_t size;
    int code;
    /* NULL means that no text is compared and the reading back below is the check. The prefix
       lengths on either side of the limit are tried: 20 characters pass and 21 are refused. */
    const char* text;
  } cases[] = {
      {"bitcoincash", MORBEX_TYPE_P2KH, 20, MORBEX_OK,
       "bitcoincash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2"},
      {"pref", MORBEX_TYPE_P2SH, 20, MORBEX_OK, "pref:pr6m7j9njldwwzlg9v7v53unlr4jkmx6ey65nvtks5"},
      {"prefix", 15, 20, MORBEX_OK, "prefix:0r6m7j9njldwwzlg9v7v53unlr4jkmx6ey3qnjwsrf"},
      {"etoken", MORBEX_TYPE_P2KH, 20, MORBEX_OK, NULL},
      {"simpleledger", MORBEX_TYPE_TOKEN_P2SH, 20, MORBEX_OK, NULL},
      {"a1234567890123456789", 31, 20, MORBEX_OK, NULL},
      {"a12345678901234567890", MORBEX_TYPE_P2KH, 20, MORBEX_ERROR_INVALID_PREFIX, ""},
      {"", MORBEX_TYPE_P2KH, 20, MORBEX_ERROR_INVALID_PREFIX, ""},
      {"eToken", MORBEX_TYPE_P2KH, 20, MORBEX_ERROR_INVALID_PREFIX, ""},
      {"e:token", MORBEX_TYPE_P2KH, 20, MORBEX_ERROR_INVALID_PREFIX, ""},
      {"etoken", 32, 20, MORBEX_ERROR_INVALID_ADDRESS_TYPE, ""},
      {"etoken", MORBEX_TYPE_P2KH, 21, MORBEX_ERROR_INVALID_ADDRESS_SIZE, ""},
  };
  size_t i;
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char out[MORBEX_TEXT_SIZE] = "x";
    morbex_cashaddr c = {.size = sizeof(morbex_cashaddr)};
    const int code =
        morbex_encode_with_prefix(cases[i].prefix, strlen(cases[i].prefix), cases[i].type, hash20,
                                  cases[i].size, out, sizeof out);
    CHECK(code == cases[i].code, cases[i].prefix);
    if (cases[i].text != NULL) CHECK(equal(out, cases[i].text), cases[i].prefix);
    /* The refused rows have an empty out, so there is nothing to read back. */
    if (code != MORBEX_OK) continue;
    CHECK(morbex_decode_any_prefix(out, strlen(out), &c) == MORBEX_OK, out);
    CHECK(equal(c.prefix, cases[i].prefix) && c.type == cases[i].type && c.payload_size == 20 &&
              memcmp(c.payload, hash20, 20) == 0,
          out);
  }
  {
    static const struct {
      const char* text;
      int code;
      /* A prefix in upper case comes back in lower case here, while morbex_describe keeps it as
         typed. The failing rows each have one defect: no prefix, a changed last symbol, mixed case
         in the prefix, and a b, which is not in CashAddr's alphabet. */
      const char* prefix;
    } reads[] = {
        {"PREF:PR6M7J9NJLDWWZLG9V7V53UNLR4JKMX6EY65NVTKS5", MORBEX_OK, "pref"},
        {"qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2", MORBEX_ERROR_NO_VIABLE_PREFIX, ""},
        {"pref:pr6m7j9njldwwzlg9v7v53unlr4jkmx6ey65nvtks6", MORBEX_ERROR_CHECKSUM_FAILED, ""},
        {"Pref:pr6m7j9njldwwzlg9v7v53unlr4jkmx6ey65nvtks5", MORBEX_ERROR_MIXED_CASE, ""},
        {"pref:pr6m7j9njldwwzlg9v7v53unlr4jkmx6ey65nvtkb5", MORBEX_ERROR_INVALID_BASE32, ""},
    };
    for (i = 0; i < sizeof reads / sizeof reads[0]; ++i) {
      morbex_cashaddr c = {.size = sizeof(morbex_cashaddr)};
      CHECK(morbex_decode_any_prefix(reads[i].text, strlen(reads[i].text), &c) == reads[i].code,
            reads[i].text);
      CHECK(equal(c.prefix, reads[i].prefix), reads[i].text);
    }
  }
}

/* Several threads convert at once and each gets its own answer, and its
 * own last message: each also fails on a text of its own. */
static void test_diagnose(void) {
  /* Each row is a text with its whole diagnosis: the form it was taken for, the reason, the
     suspected positions and a detail whose meaning depends on the reason, such as the prefix to
     use, the bad character or the payload size. */
  static const struct {
    const char* text;
    int form;
    int reason;
    size_t position_count;
    /* Positions count from 0 over the whole text, prefix included: in a text of 12 + 42 characters
       the last one is 53, and without the prefix it is 41. Of a doubled last symbol at 53 and 54
       the first is named, and for the 41-character text the position is 40, its last character. */
    size_t positions[MORBEX_MAX_POSITIONS];
    const char* detail;
  } cases[] = {
      {ecash, MORBEX_DIAGNOSED_CASHADDR, MORBEX_OK, 0, {0, 0}, ""},
      /* "gd" typed as "gq", "a" as "q": two substitutions */
      {"bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gqx6q",
       MORBEX_DIAGNOSED_CASHADDR,
       MORBEX_ERROR_CHECKSUM_FAILED,
       2,
       {50, 53},
       ""},
      /* "s6" typed as "6s": a transposition is two substitutions */
      {"bitcoincash:qpm2qsznhks23z7629mmss64cwef74vcwvy22gdx6a",
       MORBEX_DIAGNOSED_CASHADDR,
       MORBEX_ERROR_CHECKSUM_FAILED,
       2,
       {33, 34},
       ""},
      {"qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6q",
       MORBEX_DIAGNOSED_CASHADDR_WITHOUT_PREFIX,
       MORBEX_ERROR_CHECKSUM_FAILED,
       1,
       {41, 0},
       ""},
      {"bitcoincsh:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
       MORBEX_DIAGNOSED_CASHADDR,
       MORBEX_ERROR_INVALID_ADDRESS_NETWORK,
       0,
       {0, 0},
       "bitcoincash"},
      {"qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu",
       MORBEX_DIAGNOSED_CASHADDR_WITHOUT_PREFIX,
       MORBEX_ERROR_MISSING_CHARACTER,
       1,
       {40, 0},
       ""},
      {"bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6aa",
       MORBEX_DIAGNOSED_CASHADDR,
       MORBEX_ERROR_EXTRA_CHARACTER,
       1,
       {53, 0},
       ""},
      /* a tab before the prefix, as pasted from a table */
      {"\tecash:qpm2qsznhks23z7629mms6s4cwef74vcwva87rkuu2",
       MORBEX_DIAGNOSED_CASHADDR,
       MORBEX_ERROR_WHITE_SPACE,
       1,
       {0, 0},
       "U+0009"},
      {"ecash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a",
       MORBEX_DIAGNOSED_CASHADDR,
       MORBEX_ERROR_VALID_UNDER_OTHER_PREFIX,
       0,
       {0, 0},
       "bitcoincash"},
      {"1BpEi6DfDAUFd7GtittLSdBeYJvcOaVggu",
       MORBEX_DIAGNOSED_BASE58CHECK,
       MORBEX_ERROR_INVALID_BASE58_CHARACTER,
       1,
       {28, 0},
       "O"},
      {"1Wh4bh", MORBEX_DIAGNOSED_BASE58CHECK, MORBEX_ERROR_INVALID_ADDRESS_SIZE, 0, {0, 0}, "0"},
      {"TB1QRP33G0Q5C5TXSP9ARYSRX4K6ZDKFS4NCE4XJ0GDCCCEFVPYSXF3Q0SL5K7",
       MORBEX_DIAGNOSED_BECH32,
       MORBEX_ERROR_OTHER_CHAIN_BECH32,
       0,
       {0, 0},
       "tb"},
      {"", MORBEX_DIAGNOSED_UNKNOWN, MORBEX_ERROR_EMPTY_ADDRESS, 0, {0, 0}, ""},
  };
  size_t i;
  morbex_diagnosis d = {.size = sizeof(morbex_diagnosis)};
  for (i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    size_t p;
    /* This fills size as well, with a value far above the real one. The calls are still expected
       to succeed, as for a caller with a newer layout: the library writes the members it knows.
       The other bytes make leftovers visible, so zeros in unused positions must come from the
       call. */
    memset(&d, 0xAA, sizeof d);
    CHECK(morbex_diagnose(cases[i].text, strlen(cases[i].text), &d) == MORBEX_OK, cases[i].text);
    CHECK(d.form == cases[i].form, cases[i].text);
    CHECK(d.reason == cases[i].reason, cases[i].text);
    CHECK(d.position_count == cases[i].position_count, cases[i].text);
    /* the unused positions are 0 too */
    for (p = 0; p < MORBEX_MAX_POSITIONS; ++p) {
      CHECK(d.positions[p] == cases[i].positions[p], cases[i].text);
    }
    CHECK(equal(d.detail, cases[i].detail), cases[i].text);
    /* Both sides are 0 or 1: a text has the reason MORBEX_OK exactly when morbex_is_valid accepts
       it. */
    CHECK((d.reason == MORBEX_OK) == morbex_is_valid(cases[i].text, strlen(cases[i].text)),
          cases[i].text);
  }
  /* The text need not end with NUL: the length decides. */
  CHECK(morbex_diagnose("1BpEi6DfDAUFd7GtittLSdBeYJvcoaVgguXYZ", 34, &d) == MORBEX_OK &&
            d.reason == MORBEX_OK && d.form == MORBEX_DIAGNOSED_BASE58CHECK,
        "length");
  CHECK(morbex_diagnose(NULL, 0, &d) == MORBEX_OK && d.reason == MORBEX_ERROR_EMPTY_ADDRESS,
        "NULL is the empty text");
  /* A failed call leaves a reason that is not MORBEX_OK. */
  memset(&d, 0xAA, sizeof d);
  CHECK(morbex_diagnose(NULL, 1, &d) == MORBEX_ERROR_INVALID_ARGUMENT &&
            d.reason == MORBEX_ERROR_INVALID_ARGUMENT && d.form == MORBEX_DIAGNOSED_UNKNOWN &&
            d.position_count == 0 && d.detail[0] == '\0',
        "NULL with a length");
  CHECK(morbex_diagnose(ecash, sizeof ecash - 1, NULL) == MORBEX_ERROR_INVALID_ARGUMENT,
        "NULL out");
  CHECK(equal(morbex_last_error_message(), "invalid argument"), "its message");
  /* Takes up the codes where test_error_text stops, at 23, and goes on through the reasons of a
     diagnosis. */
  for (i = 24; i <= MORBEX_ERROR_INVISIBLE_CHARACTER; ++i) {
    CHECK(!equal(morbex_error_text((int)i), "unknown error"), "the reasons have texts");
  }
  CHECK(equal(morbex_error_text(MORBEX_ERROR_MISSING_CHARACTER), "address is missing a character"),
        "code 24");
}

/* One thread's work: a good text with its expected legacy form, and a bad one with its expected
   message. The thread alone writes ok while it runs, and the main thread reads it after the join,
   so no lock is needed. */
struct job {
  const char* text;
  const char* want;
  const char* bad;
  const char* message;
  int ok;
};

static void* run_job(void* arg) {
  struct job* job = arg;
  int i;
  job->ok = 1;
  for (i = 0; i < 2000; ++i) {
    char out[MORBEX_TEXT_SIZE];
    /* The order within the condition matters: a good conversion, then a bad one, then the message,
       which must be the one this thread has just caused. The bad call runs in each round whose
       good call went well. A mismatch clears ok for the rest of the run and the loop goes on. */
    if (morbex_convert(job->text, strlen(job->text), MORBEX_FORM_LEGACY, out, sizeof out) !=
            MORBEX_OK ||
        !equal(out, job->want) ||
        morbex_convert(job->bad, strlen(job->bad), MORBEX_FORM_LEGACY, out, sizeof out) ==
            MORBEX_OK ||
        !equal(morbex_last_error_message(), job->message)) {
      job->ok = 0;
    }
  }
  return NULL;
}

/* Runs four jobs at once with differing texts and three different messages, so an answer or
   message shared between threads would show up as another job's. The array lives on this
   function's stack and both loops finish here, so it outlasts the threads. */
static void test_threads(void) {
  /* The last field starts at 0 and run_job sets it to 1 at its start, so a job that never ran
     counts as failed. */
  struct job jobs[4] = {
      {ecash, "16L5yRNPTuciSgXGHqYwn9N6NeoKqopAu", "hello", "unable to decode address", 0},
      {"bitcoincash:qr6m7j9njldwwzlg9v7v53unlr4jkmx6eylep8ekg2",
       "1PQPheJQSauxRPTxzNMUco1XmoCyPoEJCp", "LKKHMBjCU89fyFNgSRprDoD8Jb25N8uWvd",
       "unknown address type: 48", 0},
      {token, "1PQPheJQSauxRPTxzNMUco1XmoCyPoEJCp", "1Wh4bh", "invalid address size", 0},
      {"H6cTUKLtngSfRnFzF5AJLo2qGYxXkpCN2w", "31nM1WuowNDzocNxPPW9NQWJEtwWpjfcLj", "",
       "unable to decode address", 0},
  };
  pthread_t threads[4];
  int i;
  for (i = 0; i < 4; ++i) CHECK(pthread_create(&threads[i], NULL, run_job, &jobs[i]) == 0, "start");
  for (i = 0; i < 4; ++i) {
    CHECK(pthread_join(threads[i], NULL) == 0, "join");
    CHECK(jobs[i].ok, jobs[i].text);
  }
}

/* The tests share no state but the failure counter, and each causes the failure whose message it
   reads, so their order is free and a new one can be added at any place before the count is
   tested. */
int main(void) {
  test_error_text();
  test_tables();
  test_get_all_formats();
  test_convert();
  test_describe();
  test_is_valid();
  test_payload_hex_sizes();
  test_text_too_long();
  test_lying_lengths();
  test_scripts();
  test_version();
  test_last_error_message();
  test_get_all_formats_many();
  test_get_all_formats_joined();
  test_record_sizes();
  test_encode();
  test_any_prefix();
  test_diagnose();
  test_threads();
  if (failures != 0) {
    fprintf(stderr, "%d failures\n", failures);
    return 1;
  }
  puts("all passed");
  return 0;
}
