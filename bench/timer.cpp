// Runs one command and prints "WALL_SECONDS PEAK_BYTES EXIT_STATUS" on stdout: wall time
// from just before the fork to just after the wait, peak resident memory from wait4. The
// command gets /dev/null as stdin and stdout. A small process of its own, so that the peak
// the kernel reports for the child starts from this process's size, not the caller's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_timer COMMAND [ARG ...]\n");
    return 2;
  }
  timespec start{};
  timespec stop{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("bench_timer: fork");
    return 2;
  }
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0) _exit(126);
    execvp(argv[1], argv + 1);
    std::perror("bench_timer: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("bench_timer: wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &stop);
  const double wall = static_cast<double>(stop.tv_sec - start.tv_sec) +
                      static_cast<double>(stop.tv_nsec - start.tv_nsec) * 1e-9;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.6f %ld %d\n", wall, usage.ru_maxrss * 1024L, code);
  return 0;
}
