#include "tests/scratch_dir.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

std::string readWholeFile(const std::string& name) {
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
