// The generator's tables read through registration, the block cache and the probe,
// against distances nobody here wrote: every position of the KRK data set, the mate
// suites and the handpicked three- and four-man positions, each also with the colours
// swapped; then the engine itself on such endings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/commandline.h"
#include "tables/cache.h"
#include "tables/catalogue.h"
#include "tables/registration.h"
#include "tables/tablebase.h"
#include "tests/board_fixtures.h"
#include "tests/engine_process.h"
#include "tests/evaluation_fixtures.h"
#include "tests/tablefiles/distance_data.h"
#include "tests/tablefiles/table_reader.h"

namespace {

using namespace varnholt;
using namespace varnholt::tables;

// The generator's tables of this build (fewer in the sanitizer build).
const std::string& generatedTables() {
  static const std::string directory = VARNHOLT_GENERATED_TABLES_DIR;
  return directory;
}

bool isGenerated(const std::string& name) {
  const std::vector<std::string> names = varnholt::testing::generatedTableNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The probe's score for "the side to move mates in n" (n > 0), "is mated in -n" or draw.
int scoreOfDistance(int n) { return n == 0 ? 0 : n > 0 ? 30001 - 2 * n : -2 * n - 30000; }

class ProbedTables : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(initTablebases(generatedTables().c_str()), 0); }
  void TearDown() override {
    registerTablebases(nullptr, FileFaults::LogAndSkip);
    allocateTablebaseCache(4);
    tablebasesAvailable = 0;
  }

  // Probes the position and its twin; counts the positions whose value is wrong.
  int wrongValues(const std::string& fen, int expected) {
    int wrong = 0;
    const Position position = varnholt::testing::readPosition(fen);
    for (const Position& twin : {position, varnholt::testing::colourFlipped(position)}) {
      int value = probeTablebase(twin);
      if (value != expected) {
        ++wrong;
        if (wrong_++ < 10) ADD_FAILURE() << varnholt::testing::fenOf(twin) << ": " << value << ", expected " << expected;
      }
    }
    return wrong;
  }

  int wrong_ = 0;
};

TEST_F(ProbedTables, EveryKrkPositionHasItsDistance) {
  int positions = 0;
  int wrong = 0;
  for (const varnholt::testing::KrkCase& c : varnholt::testing::readKrkCases()) {
    // Black to move: a draw, or mated after White's n moves.
    wrong += wrongValues(c.fen, c.whiteMatesIn ? 2 * *c.whiteMatesIn - 30000 : 0);
    ++positions;
  }
  EXPECT_EQ(positions, 28056);
  EXPECT_EQ(wrong, 0);
}

// "FEN bm #N;" with N > 0 when the side to move mates, N < 0 when it is mated.
TEST_F(ProbedTables, MateSuitesHaveTheirDistance) {
  int checked = 0;
  int wrong = 0;
  const std::pair<const char*, const char*> suites[] = {
      {"KRvK1000pv.epd", "krk"}, {"KBNvK1000pv.epd", "kbnk"}, {"KQvKR1000pv.epd", "kqkr"},
      {"KQvKP1000pv.epd", "kqkp"}};
  int expectedCount = 0;
  for (const auto& [file, table] : suites) {
    if (!isGenerated(table)) continue;
    expectedCount += 1000;
    for (const varnholt::testing::DistanceCase& c : varnholt::testing::readMateSuite(file)) {
      wrong += wrongValues(c.fen, scoreOfDistance(c.moves));
      ++checked;
    }
  }
  EXPECT_EQ(checked, expectedCount);
  EXPECT_EQ(wrong, 0);
}

// "FEN dm N;" for the materials generated, en-passant squares included.
TEST_F(ProbedTables, HandpickedPositionsHaveTheirDistance) {
  int checked = 0;
  int wrong = 0;
  for (const varnholt::testing::DistanceCase& c : varnholt::testing::readHandPickedDistances()) {
    if (probeTablebase(varnholt::testing::readPosition(c.fen)) == TABLEBASE_NO_RESULT) continue;  // material not generated
    wrong += wrongValues(c.fen, scoreOfDistance(c.moves));
    ++checked;
  }
  EXPECT_GE(checked, isGenerated("kpkp") ? 10 : 1);
  EXPECT_EQ(wrong, 0);
}

// The engine reports the exact mate once the tables are set.
TEST(UciTablebase, TheSearchFindsTheTablesMate) {
  struct Case {
    const char* fen;
    const char* table;
    int mateIn;
  };
  const Case cases[] = {
      {"8/8/8/8/8/2k5/1R6/K7 w - - 0 1", "krk", 16},
      {"8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", "kqk", 10},
      {"8/5B2/1k1K4/8/8/1N6/8/8 w - - 0 1", "kbnk", 10},
      {"3B4/2NK1k2/8/8/8/8/8/8 b - - 0 1", "kbnk", -11},  // the lone king to move
  };
  varnholt::testing::EngineProcess engine;
  ASSERT_TRUE(engine.started());
  engine.send("setoption name NalimovPath value " + generatedTables());
  engine.send("setoption name Number Of Threads value 2");
  for (const Case& c : cases) {
    if (!isGenerated(c.table)) continue;
    SCOPED_TRACE(c.fen);
    size_t first = engine.lines().size();
    engine.send(std::string("position fen ") + c.fen);
    engine.send("go depth 8");
    ASSERT_TRUE(engine.waitForPrefix("bestmove"));
    std::string last;
    for (size_t i = first; i < engine.lines().size(); ++i)
      if (engine.lines()[i].rfind("info depth ", 0) == 0) last = engine.lines()[i];
    EXPECT_NE(last.find(" score mate " + std::to_string(c.mateIn) + " "), std::string::npos) << last;
    size_t hits = last.find(" tbhits ");
    ASSERT_NE(hits, std::string::npos) << last;
    EXPECT_GT(std::stoull(last.substr(hits + 8)), 0u) << last;
  }
  engine.send("quit");
  EXPECT_EQ(engine.waitForExit(), 0);
}

}  // namespace
