/* The C side of bench/python_bench.py: times the two batch calls of the
 * shared library, morbex_get_all_formats_many (records) and
 * morbex_get_all_formats_joined (packed), on the addresses of a file, one
 * per line, and prints the nanoseconds per address of each of ROUNDS
 * rounds, one a line: the records call's, then the packed call's. The
 * arrays and the buffers are made before the clock starts, as a C caller
 * keeps them.
 *
 * Usage: morbex-python-batch FILE ROUNDS */
#define _POSIX_C_SOURCE 200809L
#include <morbex/morbex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FILE ROUNDS\n", argv[0]);
    return 2;
  }
  FILE* file = fopen(argv[1], "r");
  if (file == NULL) {
    perror(argv[1]);
    return 1;
  }
  const long rounds = strtol(argv[2], NULL, 10);
  size_t count = 0, capacity = 0;
  char** texts = NULL;
  char* line = NULL;
  size_t line_size = 0;
  ssize_t length;
  while ((length = getline(&line, &line_size, file)) > 0) {
    if (line[length - 1] == '\n') line[--length] = '\0';
    if (count == capacity) {
      capacity = capacity ? 2 * capacity : 1024;
      texts = realloc(texts, capacity * sizeof *texts);
      if (texts == NULL) return 1;
    }
    texts[count] = strdup(line);
    if (texts[count++] == NULL) return 1;
  }
  fclose(file);
  free(line);
  size_t* lengths = malloc(count * sizeof *lengths);
  morbex_formats* out = malloc(count * sizeof *out);
  int* codes = malloc(count * sizeof *codes);
  const size_t members = morbex_report_member_count();
  const size_t joined_size = morbex_joined_size(count, members);
  char* joined = malloc(joined_size);
  if (count == 0 || lengths == NULL || out == NULL || codes == NULL || joined == NULL) return 1;
  for (size_t i = 0; i < count; ++i) lengths[i] = strlen(texts[i]);

  for (long r = 0; r < rounds; ++r) {
    const double start = now();
    int code = morbex_get_all_formats_many((const char* const*)texts, lengths, count, out,
                                           sizeof *out, codes);
    const double middle = now();
    for (size_t i = 0; i < count; ++i)
      if (codes[i] != MORBEX_OK) code = 1;
    size_t used;
    const double again = now();
    code |= morbex_get_all_formats_joined((const char* const*)texts, lengths, count, members,
                                          joined, joined_size, &used, codes);
    const double end = now();
    for (size_t i = 0; i < count; ++i)
      if (codes[i] != MORBEX_OK) code = 1;
    if (code != MORBEX_OK) return 1;
    printf("%.1f %.1f\n", (middle - start) / (double)count, (end - again) / (double)count);
  }
  return 0;
}
