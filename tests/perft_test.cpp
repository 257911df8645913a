// Perft counts of both walkers against the published counts of the two EPD suites, and
// the perft program itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/perftwalk.h"
#include "movegen_fixtures.h"

using namespace varnholt;
using namespace movegen_test;

#ifndef VARNHOLT_PERFT_NODE_CAP
#define VARNHOLT_PERFT_NODE_CAP 2000000
#endif

namespace {

constexpr int SHARDS = 6;

struct PerftCase {
  std::string fen;
  int depth;
  uint64_t nodes;
};

std::string trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  return begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
}

// Lines "FEN ;D1 20 ;D2 400" (either spacing round ';'); stray NUL bytes are ignored.
std::vector<PerftCase> readSuite(const char* name) {
  std::ifstream file(std::string(VARNHOLT_TEST_DATA) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  std::vector<PerftCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    std::stringstream fields(line);
    std::string fen, field;
    if (!std::getline(fields, fen, ';') || trim(fen).empty()) continue;
    while (std::getline(fields, field, ';')) {
      int depth = 0;
      unsigned long long nodes = 0;
      if (std::sscanf(trim(field).c_str(), "D%d %llu", &depth, &nodes) == 2 && nodes <= VARNHOLT_PERFT_NODE_CAP)
        cases.push_back({trim(fen), depth, nodes});
    }
  }
  return cases;
}

const std::vector<PerftCase>& allCases() {
  static const std::vector<PerftCase> cases = [] {
    std::vector<PerftCase> all = readSuite("perftsuite.epd");
    std::vector<PerftCase> more = readSuite("perft.epd");
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }();
  return cases;
}

class PerftSuite : public ::testing::TestWithParam<int> {};

TEST_P(PerftSuite, LegalListWalker) {
  ASSERT_GT(allCases().size(), 1000u);
  for (size_t i = GetParam(); i < allCases().size(); i += SHARDS) {
    const PerftCase& c = allCases()[i];
    Board b(c.fen.c_str());
    ASSERT_EQ(perft::perftLegalList(*b.context, c.depth), c.nodes) << c.fen << " depth " << c.depth;
  }
}

TEST_P(PerftSuite, PickerWalker) {
  for (size_t i = GetParam(); i < allCases().size(); i += SHARDS) {
    const PerftCase& c = allCases()[i];
    Board b(c.fen.c_str());
    perft::PickerWalk walk;
    perft::clearPickerWalk(walk);
    const Position before = b.position();
    ASSERT_EQ(perft::perftPicker(*b.context, walk, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    ASSERT_TRUE(b.position() == before) << c.fen;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, PerftSuite, ::testing::Range(0, SHARDS));

struct ProgramRun {
  int status;
  std::string output;
};

ProgramRun runPerft(const std::string& arguments) {
  std::string command = std::string(VARNHOLT_PERFT_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ProgramRun run{-1, ""};
  if (!pipe) return run;
  char buffer[4096];
  size_t length;
  while ((length = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, length);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const char* const START = "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1'";

}  // namespace

TEST(PerftProgram, CountsAndDivide) {
  for (const char* walker : {"", "--picker "}) {
    ProgramRun run = runPerft(std::string(walker) + START + " 3");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "nodes 8902\n");
  }
  // Without its counters the position is the same.
  ProgramRun noCounters = runPerft("'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -' 3");
  EXPECT_EQ(noCounters.status, 0);
  EXPECT_EQ(noCounters.output, "nodes 8902\n");
  ProgramRun divide = runPerft(std::string("--divide '8/P7/8/8/8/8/8/k6K w - - 0 1' 2"));
  EXPECT_EQ(divide.status, 0);
  std::istringstream lines(divide.output);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "nodes 19");
  all.pop_back();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"a7a8b: 3", "a7a8n: 3", "a7a8q: 2", "a7a8r: 2", "h1g1: 3", "h1g2: 3",
                                           "h1h2: 3"}));
}

TEST(PerftProgram, RefusesBadInput) {
  const char* bad[] = {
      "'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1' 3",  // malformed FEN
      "'4k3/8/8/8/P2KN3P/8/8/4K3 w - - 0 1' 1",                      // a rank of nine squares
      "'4k3/8/8/8/8/8/8/4r1K1 b - - 0 1' 2",                          // the side not to move is in check
      "'4k3/8/8/8/8/8/8/8 w - - 0 1' 2",                              // no White king
      "'4k3/8/8/8/8/8/8/4K3 w - - 0 1' x",                            // bad depths
      "'4k3/8/8/8/8/8/8/4K3 w - - 0 1' -1",
      "'4k3/8/8/8/8/8/8/4K3 w - - 0 1' 3x",
      "'4k3/8/8/8/8/8/8/4K3 w - - 0 1' 99",
      "'4k3/8/8/8/8/8/8/4K3 w - - 0 1'",                              // no depth
  };
  for (const char* arguments : bad) {
    ProgramRun run = runPerft(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), run.output.empty() ? 0 : 1) << run.output;
    EXPECT_EQ(run.output.find("nodes"), std::string::npos) << arguments;
  }
}
