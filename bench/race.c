/* Times programs against each other, interleaved: in every round each
 * program runs once, the order of the programs turning from round to round,
 * so that a machine that gets busier or quieter meanwhile weighs on all of
 * them alike. Standard output and standard error go to /dev/null.
 *
 * Usage: race ROUNDS PROGRAM ARGFILE [PROGRAM ARGFILE]...
 * ARGFILE holds one argument per line ("-" for none). A PROGRAM written
 * @CPU,CPU...:PATH runs pinned to those CPUs (as taskset -c would, without
 * a program of its own in between). For each program the line
 * "median_us mean_us min_us max_us" is printed, in the order given.
 * Exit status 0, or 2 on a setup error or when a program fails. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <sched.h>

struct program {
  char** argv;
  double* times;
  cpu_set_t cpus;
  int pinned;
};

/* "@0,1:/path" gives the CPUs 0 and 1 and the path; anything else is a
   path alone. */
static const char* parse_pin(const char* arg, struct program* p) {
  if (arg[0] != '@') return arg;
  const char* colon = strchr(arg, ':');
  if (!colon) return arg;
  CPU_ZERO(&p->cpus);
  for (const char* at = arg + 1; at < colon;) {
    char* end;
    const long cpu = strtol(at, &end, 10);
    if (end == at || cpu < 0 || cpu >= CPU_SETSIZE) return NULL;
    CPU_SET((int)cpu, &p->cpus);
    at = *end == ',' ? end + 1 : end;
    if (end == at && at < colon) return NULL;
  }
  p->pinned = 1;
  return colon + 1;
}

static char** read_args(const char* program, const char* file) {
  size_t cap = 16, n = 1;
  char** argv = malloc(cap * sizeof *argv);
  argv[0] = (char*)program;
  if (strcmp(file, "-") != 0) {
    FILE* f = fopen(file, "rb");
    if (!f) return NULL;
    char* line = NULL;
    size_t size = 0;
    ssize_t len;
    while ((len = getline(&line, &size, f)) >= 0) {
      if (len > 0 && line[len - 1] == '\n') line[--len] = '\0';
      if (n + 2 > cap) argv = realloc(argv, (cap *= 2) * sizeof *argv);
      argv[n++] = strdup(line);
    }
    free(line);
    fclose(f);
  }
  argv[n] = NULL;
  return argv;
}

static double now_us(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e6 + (double)ts.tv_nsec / 1e3;
}

static int run(const struct program* p, int null) {
  char** argv = p->argv;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (p->pinned && sched_setaffinity(0, sizeof p->cpus, &p->cpus) != 0) _exit(126);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static int compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 4 || argc % 2 != 0) {
    fprintf(stderr, "usage: race ROUNDS PROGRAM ARGFILE [PROGRAM ARGFILE]...\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  const int count = (argc - 2) / 2;
  if (rounds < 1) return 2;
  struct program* programs = calloc((size_t)count, sizeof *programs);
  for (int p = 0; p < count; ++p) {
    const char* path = parse_pin(argv[2 + 2 * p], &programs[p]);
    if (!path) {
      fprintf(stderr, "race: bad CPU list in %s\n", argv[2 + 2 * p]);
      return 2;
    }
    programs[p].argv = read_args(path, argv[3 + 2 * p]);
    if (!programs[p].argv) {
      fprintf(stderr, "race: cannot read %s\n", argv[3 + 2 * p]);
      return 2;
    }
    programs[p].times = calloc((size_t)rounds, sizeof(double));
  }
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return 2;
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < count; ++k) {
      const int p = (k + r) % count;
      const double start = now_us();
      const int status = run(&programs[p], null);
      programs[p].times[r] = now_us() - start;
      if (status != 0) {
        fprintf(stderr, "race: %s exited with %d\n", programs[p].argv[0], status);
        return 2;
      }
    }
  }
  for (int p = 0; p < count; ++p) {
    double sum = 0;
    for (int r = 0; r < rounds; ++r) sum += programs[p].times[r];
    qsort(programs[p].times, (size_t)rounds, sizeof(double), compare);
    const double median =
        rounds % 2 ? programs[p].times[rounds / 2]
                   : (programs[p].times[rounds / 2 - 1] + programs[p].times[rounds / 2]) / 2;
    printf("%.1f %.1f %.1f %.1f\n", median, sum / rounds, programs[p].times[0],
           programs[p].times[rounds - 1]);
  }
  return 0;
}
