// varnholt-tablegen DIR NAME...: solves endgame tables of three and four men by
// retrograde analysis and writes them as plain table files, for the tests. The last
// line says how many positions of each table got a value.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/stopwatch.h"
#include "board/bitboard.h"
#include "tables/indexfunctions.h"
#include "tools/tablegen/tablefile.h"

using namespace varnholt;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR NAME...  (for example: %s tb kpk krk kbnk)\n", argv[0], argv[0]);
    return 2;
  }
  board::initGeometryTables();
  board::initBitboardModule();
  tables::initIndexFunctions();
  const std::string directory = argv[1];
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  tablegen::TableSet set;
  std::string summary;
  bool ok = true;
  for (int arg = 2; arg < argc; ++arg) {
    const auto start = bench::Stopwatch::now();
    tablegen::TableFileReport report;
    const bool written = tablegen::writeTableFiles(set, directory, argv[arg], report);
    const double seconds = bench::secondsSince(start);
    std::printf("%s: %s in %.1f s\n", argv[arg], written ? "written" : "FAILED", seconds);
    std::fflush(stdout);
    ok = ok && written;
    if (!summary.empty()) summary += ", ";
    summary += argv[arg];
    summary += ' ';
    summary += std::to_string(report.positions);
  }
  std::printf("Solved positions: %s\n", summary.c_str());
  return ok ? 0 : 1;
}
