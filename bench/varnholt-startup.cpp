// Start-up time: runs an engine program N times (21 by default), each time sending "uci"
// and "quit" on its standard input, and prints the median, lowest and highest wall time
// of the whole process, from its start to its end. Its output is thrown away; it runs in
// the current directory. This measures, it checks nothing.
//   varnholt-startup PROGRAM [--runs N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/stopwatch.h"

extern char** environ;

namespace {

// One run; false when the program cannot be started or does not end normally.
bool runOnce(const char* program, double* seconds) {
  int input[2];
  if (pipe(input) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), nullptr};
  const auto start = varnholt::bench::Stopwatch::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  if (spawned != 0) {
    close(input[1]);
    return false;
  }
  const char commands[] = "uci\nquit\n";
  const bool written = write(input[1], commands, sizeof commands - 1) == static_cast<ssize_t>(sizeof commands - 1);
  close(input[1]);
  int status = 0;
  waitpid(child, &status, 0);
  *seconds = varnholt::bench::secondsSince(start);
  return written && WIFEXITED(status);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
  const char* program = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (program == nullptr && argv[i][0] != '-') {
      program = argv[i];
    } else {
      program = nullptr;
      break;
    }
  }
  if (program == nullptr || runs < 1) {
    std::fprintf(stderr, "usage: %s PROGRAM [--runs N]\n", argv[0]);
    return 2;
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double seconds = 0;
    if (!runOnce(program, &seconds)) {
      std::fprintf(stderr, "varnholt-startup: %s did not start or end normally\n", program);
      return 1;
    }
    times.push_back(seconds * 1000);
  }
  std::sort(times.begin(), times.end());
  std::printf("runs %d median %.1f ms lowest %.1f ms highest %.1f ms\n", runs, times[times.size() / 2], times.front(),
              times.back());
  return 0;
}
