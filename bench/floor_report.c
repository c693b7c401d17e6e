/* The floor of the runs through xargs: a dynamically linked C program that
 * receives the arguments it is given and writes, in one write, as many
 * bytes as morbex's report of them holds on average, REPORT_BYTES a text
 * (defined when it is compiled), every byte of them written in memory
 * first. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#ifndef REPORT_BYTES
#error "REPORT_BYTES, the bytes of report a text, must be defined"
#endif

int main(int argc, char** argv) {
  (void)argv;
  const size_t size = (size_t)(argc - 1) * REPORT_BYTES + 4;
  char* report = malloc(size);
  if (!report) return 1;
  memset(report, ' ', size);
  for (size_t done = 0; done < size;) {
    const ssize_t n = write(1, report + done, size - done);
    if (n <= 0) return 1;
    done += (size_t)n;
  }
  return 0;
}
