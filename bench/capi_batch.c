/* The C interface's batch call against one call a text: the cost per
 * address of morbex_get_all_formats_many on N texts, and of
 * morbex_get_all_formats called N times, through the shared library.
 *
 * Usage: morbex-capi-batch [N [ROUNDS]]     (defaults 20000 and 15)
 *
 * The texts are N addresses of mixed forms (eCash, Bitcoin Cash, legacy,
 * Copay, CashAddr without prefix; main and test network; P2KH and P2SH)
 * made with morbex_encode from random hashes of a generator initialised
 * with 42. The two ways alternate in every round; each median is printed
 * in nanoseconds per address, and their ratio. Goal: the batch call costs
 * at most 1.05 times one call a text (it does the same work in one
 * crossing). Exit status 1 when the goal fails. */
#define _POSIX_C_SOURCE 199309L
#include <morbex/morbex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static unsigned long long state = 42;

static unsigned next_byte(void) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return (unsigned)(state >> 56);
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static int compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double median(double* v, int n) {
  qsort(v, (size_t)n, sizeof *v, compare);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? (size_t)strtoul(argv[1], NULL, 10) : 20000;
  const int rounds = argc > 2 ? atoi(argv[2]) : 15;
  static const int forms[] = {MORBEX_FORM_ECASH, MORBEX_FORM_BITCOINCASH, MORBEX_FORM_LEGACY,
                              MORBEX_FORM_COPAY, MORBEX_FORM_ECASH};
  char* texts = malloc(count * MORBEX_TEXT_SIZE);
  const char** pointers = malloc(count * sizeof *pointers);
  size_t* lengths = malloc(count * sizeof *lengths);
  morbex_formats* out = malloc(count * sizeof *out);
  int* codes = malloc(count * sizeof *codes);
  double* one = malloc((size_t)rounds * sizeof *one);
  double* many = malloc((size_t)rounds * sizeof *many);
  size_t i;
  int r, failed = 0;
  if (!texts || !pointers || !lengths || !out || !codes || !one || !many || count == 0 ||
      rounds < 1) {
    fputs("morbex-capi-batch: bad arguments or no memory\n", stderr);
    return 2;
  }
  for (i = 0; i < count; ++i) {
    unsigned char hash[20];
    char* text = texts + i * MORBEX_TEXT_SIZE;
    const int form = forms[i % 5];
    size_t b;
    for (b = 0; b < sizeof hash; ++b) hash[b] = (unsigned char)next_byte();
    if (morbex_encode((int)(i / 5 % 2), hash, sizeof hash,
                      i / 10 % 2 && i % 5 != 4 ? MORBEX_NETWORK_TEST : MORBEX_NETWORK_MAIN, form,
                      text, MORBEX_TEXT_SIZE) != MORBEX_OK) {
      fprintf(stderr, "morbex-capi-batch: %s\n", morbex_last_error_message());
      return 2;
    }
    /* Every fifth text without its prefix, which means the main network. */
    if (i % 5 == 4) memmove(text, strchr(text, ':') + 1, strlen(strchr(text, ':')));
    pointers[i] = text;
    lengths[i] = strlen(text);
  }
  for (r = 0; r < rounds; ++r) {
    double t = now();
    for (i = 0; i < count; ++i) {
      out[i].size = sizeof out[i];
      failed |= morbex_get_all_formats(pointers[i], lengths[i], &out[i]);
    }
    one[r] = (now() - t) / (double)count;
    t = now();
    failed |= morbex_get_all_formats_many(pointers, lengths, count, out, sizeof *out, codes);
    many[r] = (now() - t) / (double)count;
    for (i = 0; i < count; ++i) failed |= codes[i];
  }
  if (failed) {
    fputs("morbex-capi-batch: a text failed\n", stderr);
    return 2;
  }
  {
    const double a = median(one, rounds), b = median(many, rounds);
    const int pass = b <= 1.05 * a;
    printf("%zu addresses, %d rounds, median ns per address:\n", count, rounds);
    printf("  morbex_get_all_formats, one call a text  %8.1f\n", a);
    printf("  morbex_get_all_formats_many, one call    %8.1f\n", b);
    printf("  batch / one at a time                    %8.3f  (goal <= 1.05: %s)\n", b / a,
           pass ? "pass" : "FAIL");
    return pass ? 0 : 1;
  }
}
