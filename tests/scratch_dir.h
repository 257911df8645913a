// A fresh temporary directory that a test works in: the log file and the engine's
// files land there, away from the build directory that parallel tests share.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

struct ScratchDir {
  std::string path;
  std::string previous;

  // When enter is set the test's working directory moves there until the end.
  explicit ScratchDir(bool enter) {
    char pattern[] = "/tmp/varnholt-test-XXXXXX";
    path = mkdtemp(pattern);
    if (enter) {
      char cwd[4096];
      previous = getcwd(cwd, sizeof cwd);
      if (chdir(path.c_str()) != 0) std::abort();
    }
  }
  ~ScratchDir() {
    if (!previous.empty() && chdir(previous.c_str()) != 0) std::abort();
    std::string command = "rm -rf '" + path + "'";
    if (std::system(command.c_str()) != 0) std::abort();
  }
  std::string file(const char* name) const { return path + "/" + name; }
};

struct RunResult {
  int status;  // the exit status, or -1 when the program did not exit
  std::string output;
};

// Runs the shell command (program, arguments and input redirection) in the directory;
// its standard output is the result's, standard error goes to errors.txt.
RunResult runInDirectory(const ScratchDir& dir, const std::string& command);
// The engine program with the arguments and input.txt as its standard input.
RunResult runEngine(const ScratchDir& dir, const std::string& arguments, const std::string& input);

std::string readWholeFile(const std::string& name);
void writeWholeFile(const std::string& name, const std::string& text);
bool fileExists(const std::string& name);
