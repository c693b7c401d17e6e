/* launch: starts a program the way posix_spawn cannot, under a memory
   limit, and reports how it ended with its peak memory.

     launch REPORT_FD KIND LIMIT PATH ARG0 [ARG...]

   PATH is run with the argument vector ARG0 ARG..., the launcher's
   environment and its descriptors (REPORT_FD excepted); LIMIT is the value
   in bytes, 0 for none, of RLIMIT_AS when KIND is "as", of RLIMIT_DATA
   when it is "data"; "data1" is "data" on the first CPU of the launcher's
   affinity mask alone. After the program ends, one line
   goes to REPORT_FD: "exit STATUS MAXRSS" or "signal NUMBER MAXRSS", with
   the program's peak resident set in KiB from wait4. The launcher is a
   separate small program because a process carries the peak of the one it
   was forked from into its own: started from the test process, the
   program's peak would be the test's. Exit status 0, or 125 when the
   launcher itself failed. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

static int fail(const char* what) {
  fprintf(stderr, "launch: %s: %s\n", what, strerror(errno));
  return 125;
}

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: launch REPORT_FD KIND LIMIT PATH ARG0 [ARG...]\n");
    return 125;
  }
  const int reportFd = atoi(argv[1]);
  const char* const kind = argv[2];
  const rlim_t limit = strtoull(argv[3], NULL, 10);
  const int data = strncmp(kind, "data", 4) == 0;
  if (!data && strcmp(kind, "as") != 0) {
    fprintf(stderr, "launch: unknown limit %s\n", kind);
    return 125;
  }
  if (fcntl(reportFd, F_SETFD, FD_CLOEXEC) != 0) return fail("report descriptor");

  const pid_t pid = fork();
  if (pid < 0) return fail("fork");
  if (pid == 0) {
    if (strcmp(kind, "data1") == 0) {
      cpu_set_t set;
      if (sched_getaffinity(0, sizeof set, &set) != 0) _exit(125);
      int first = 0;
      while (!CPU_ISSET(first, &set)) ++first;
      CPU_ZERO(&set);
      CPU_SET(first, &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(125);
    }
    if (limit > 0) {
      const struct rlimit rl = {limit, limit};
      if (setrlimit(data ? RLIMIT_DATA : RLIMIT_AS, &rl) != 0) _exit(125);
    }
    execv(argv[4], argv + 5);
    _exit(125);
  }

  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return fail("wait4");
  }
  const int exited = WIFEXITED(status);
  dprintf(reportFd, "%s %d %ld\n", exited ? "exit" : "signal",
          exited ? WEXITSTATUS(status) : WTERMSIG(status), usage.ru_maxrss);
  return 0;
}
