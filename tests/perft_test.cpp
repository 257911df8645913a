// Perft counts of both walkers against the published counts of the two EPD suites, and
// the perft program itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/perftwalk.h"
#include "movegen_fixtures.h"

using namespace varnholt;
using namespace movegen_test;

#ifndef VARNHOLT_PERFT_NODE_CAP
// Counts above this value are left out by allCases(), which bounds the running time of the suite.
// A build can define its own value beforehand.
#define VARNHOLT_PERFT_NODE_CAP 2000000
#endif

namespace {

// Shard i takes cases i, i + 6, i + 12 and so on, so the six shards together visit each case
// exactly once. The depths of one position lie next to each other in the list and land in
// different shards.
constexpr int SHARDS = 6;

struct PerftCase {
  std::string fen;
  int depth;
  uint64_t nodes;
};

// Every depth of both suites with a count the cap allows, in file order.
const std::vector<PerftCase>& allCases() {
  // The list is built on the first call and shared by later ones, so the suite files are loaded
  // once per process.
  static const std::vector<PerftCase> cases = [] {
    std::vector<PerftCase> all;
    // Negative counts are skipped, so the cast to uint64_t never sees a value below zero.
    for (const auto& entry : varnholt::testing::loadPerftPositions())
      for (int depth = 1; depth <= varnholt::testing::EPD_MAX_DEPTH; ++depth)
        if (entry.nodes[depth] >= 0 && entry.nodes[depth] <= VARNHOLT_PERFT_NODE_CAP)
          all.push_back({entry.fen, depth, static_cast<uint64_t>(entry.nodes[depth])});
    return all;
  }();
  return cases;
}

class PerftSuite : public ::testing::TestWithParam<int> {};

TEST_P(PerftSuite, LegalListWalker) {
  // With an empty or short list the loop below would pass without comparing much. A cap so low
  // that 1000 cases or fewer remain fails here too.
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
    // A copy from before the walk: the node count alone can come out right even if taking moves
    // back leaves something changed in the position.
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

// The arguments go through the shell, so a FEN has to bring its own quotes. Error output is merged
// into the same text.
ProgramRun runPerft(const std::string& arguments) {
  std::string command = std::string(VARNHOLT_PERFT_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ProgramRun run{-1, ""};
  if (!pipe) return run;
  char buffer[4096];
  size_t length;
  while ((length = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, length);
  int status = pclose(pipe);
  // A run ended by a signal reports -1, as does a pipe that could not be opened; no test here
  // expects that value.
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
  // After h1g1, h1g2, h1h2 or a promotion to bishop or knight, the king on a1 has its 3 moves. A
  // queen or rook on a8 checks along the a-file and takes away a2, leaving 2: 5 x 3 + 2 x 2 = 19.
  ProgramRun divide = runPerft(std::string("--divide '8/P7/8/8/8/8/8/k6K w - - 0 1' 2"));
  EXPECT_EQ(divide.status, 0);
  std::istringstream lines(divide.output);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "nodes 19");
  all.pop_back();
  // Sorting makes the comparison independent of the order in which moves are generated; the total
  // has been removed first.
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
    // A refusal prints either nothing or exactly one line.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), run.output.empty() ? 0 : 1) << run.output;
    EXPECT_EQ(run.output.find("nodes"), std::string::npos) << arguments;
  }
}
