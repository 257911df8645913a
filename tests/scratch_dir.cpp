/*
 * Runs shell commands inside a test's directory and passes whole files in and out as strings. An
 * engine run first writes its input file, then goes through the general command runner, which
 * reads the redirected output back.
 */
#include "tests/scratch_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

RunResult runInDirectory(const ScratchDir& dir, const std::string& command) {
  std::string line = "cd '" + dir.path + "' && " + command + " > output.txt 2> errors.txt";
  int raw = std::system(line.c_str());
  return RunResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readWholeFile(dir.file("output.txt"))};
}

RunResult runEngine(const ScratchDir& dir, const std::string& arguments, const std::string& input) {
  writeWholeFile(dir.file("input.txt"), input);
  return runInDirectory(dir, "'" VARNHOLT_ENGINE_PATH "' " + arguments + " < input.txt");
}

std::string readWholeFile(const std::string& name) {
  // A missing file gives an empty string, just like an empty one; fileExists tells them apart.
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeWholeFile(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

bool fileExists(const std::string& name) {
  struct stat info;
  return stat(name.c_str(), &info) == 0;
}
