// The module self-check through the real program, and the fixtures of moduletest.pgn
// against the brute-force mate finder and the engine's own mate search.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "board/move.h"
#include "games/game.h"
#include "games/pgn.h"
#include "games/selfcheck.h"
#include "search/context.h"
#include "search/matesearch.h"
#include "tests/mate_oracle.h"
#include "tests/scratch_dir.h"

using namespace varnholt;

namespace {

// The order is part of the expected output. "Test" stands last because its report follows the run
// over moduletest.pgn, so the first 14 names are the reports printed before that file is opened.
const char* const GROUPS[] = {"Io",   "Tools",  "Coordination", "Bitboard",   "Position", "Fen",       "Movegeneration", "Hash",
                              "Matesearch", "Search", "Pgn",      "Evaluation", "Xboard",   "Tablebase", "Test"};

// Takes the first count names, so count may be at most 15; 14 stops after "Tablebase".
std::string reportsUpTo(int count) {
  std::string reports;
  for (int i = 0; i < count; ++i) reports += std::string("Module ") + GROUPS[i] + " tested successfully.\n";
  return reports;
}

// The build copies the file beside the programs, where the tests run.
std::string moduleTestFile() { return readWholeFile(games::MODULE_TEST_FILE); }

}  // namespace

// The output is checked in three pieces: the reports before the header exactly, the solved count,
// and the closing lines. What is printed for the single games in between is left open.
TEST(SelfCheck, PassesWithTheBuildsModuleTestFile) {
  ScratchDir dir(false);
  std::string suite = moduleTestFile();
  ASSERT_FALSE(suite.empty()) << "moduletest.pgn beside the programs";
  writeWholeFile(dir.file("moduletest.pgn"), suite);
  RunResult run = runEngine(dir, "-m", "");
  EXPECT_EQ(run.status, 0);
  // The leading newline belongs to the header, so the text before it ends right after the
  // fourteenth report.
  size_t header = run.output.find("\nProcessing file 'moduletest.pgn' [12 game(s)]\n");
  ASSERT_NE(header, std::string::npos) << run.output;
  EXPECT_EQ(run.output.substr(0, header), reportsUpTo(14));
  // Stops short of the node count, which the test does not pin down.
  const std::string ending = "\nTestsuite 'moduletest.pgn': 12/12 solved, ";
  EXPECT_NE(run.output.find(ending), std::string::npos) << run.output;
  const std::string tail = "Not solved: \nModule Test tested successfully.\n\nModuletest finished successfully.\nMain thread terminated.\n";
  // Without this check a shorter output would wrap the unsigned subtraction below, and substr
  // would throw.
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

TEST(SelfCheck, FailsWithoutItsTestFileAndRunsNothingAfter) {
  ScratchDir dir(false);
  // This suite exists and could be processed, so the exact comparison below also shows that the
  // failed self-check kept it from being started.
  writeWholeFile(dir.file("suite.pgn"), "");
  RunResult run = runEngine(dir, "-m -t suite.pgn", "");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, reportsUpTo(14) + "### Test file 'moduletest.pgn' could not be opened. ###\n" +
                            "\n##### Moduletest failed! #####\n");
}

// The options name the suite first, yet the self-check's output must come first. A file without
// games counts as passed with 0/0.
TEST(SelfCheck, EmptyTestFileAndThenTheNamedSuite) {
  ScratchDir dir(false);
  writeWholeFile(dir.file("moduletest.pgn"), "");
  writeWholeFile(dir.file("suite.pgn"), "");
  RunResult run = runEngine(dir, "-t suite.pgn -m", "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, reportsUpTo(14) +
                            "\nProcessing file 'moduletest.pgn' [0 game(s)]\n\nTestsuite 'moduletest.pgn': 0/0 solved, 0 nodes\n"
                            "Not solved: \n" +
                            "Module Test tested successfully.\n\nModuletest finished successfully.\n"
                            "\nProcessing file 'suite.pgn' [0 game(s)]\n\nTestsuite 'suite.pgn': 0/0 solved, 0 nodes\n"
                            "Not solved: \nMain thread terminated.\n");
}

// A mate problem is solved only when the mate search's winning first moves are exactly its
// listed keys: each key mates in exactly N, no first move mates faster, and none is missing.
TEST(SelfCheck, MateProblemsOfTheTestFileHaveCompleteKeys) {
  PgnFile file;
  ASSERT_EQ(games::openPgnFile(file, games::MODULE_TEST_FILE), 0);
  static uint16_t history[HISTORY_TABLE_SIZE];
  int mateProblems = 0;
  // Game numbers start at 1, so gameCount itself is included.
  for (uint64_t i = 1; i <= file.gameCount; ++i) {
    PgnGame* game = games::readGame(file, i);
    ASSERT_NE(game, nullptr);
    // Only games with this mark in the White tag are mate problems: from "[#3]" atoi reads 3 and
    // stops at the bracket.
    const char* mark = std::strstr(game->tags[TAG_WHITE], "[#");
    if (mark != nullptr) {
      SCOPED_TRACE(game->tags[TAG_WHITE]);
      ++mateProblems;
      int depth = std::atoi(mark + 2);
      std::set<uint16_t> keys;
      // The keys are the game's first move and its alternatives; later moves are not visited. The
      // cast keeps the low 16 bits, the form in which the solver's moves are compared.
      for (const GameNode* node = game->first; node != nullptr; node = node->alternative)
        keys.insert(static_cast<uint16_t>(games::getNodeMove(*node)));

      auto context = std::make_unique<SearchContext>();
      ASSERT_TRUE(search::setUpRootPosition(*context, game->tags[TAG_FEN]));
      context->historyTable = history;
      std::map<uint16_t, int> winners = varnholt::testing::findMatingFirstMoves(*context, depth);
      std::set<uint16_t> mating;
      for (auto [move, length] : winners) {
        EXPECT_EQ(length, depth) << "a first move mates faster";
        mating.insert(move);
      }
      EXPECT_EQ(mating, keys);

      auto mateList = std::make_unique<MoveList>();
      search::runMateSearch(*context, mateList.get(), depth);
      // A multiset keeps repeats, so a key that the mate search lists twice fails here, where a
      // set would hide it.
      std::multiset<uint16_t> found;
      for (int k = 0; k < mateList->listCount; ++k) found.insert(static_cast<uint16_t>(mateList->moveList[k]));
      EXPECT_EQ(found, std::multiset<uint16_t>(keys.begin(), keys.end()));
    }
    games::freeGame(game);
  }
  games::closePgnFile(file);
  // Keeps the test from passing emptily if the marks were no longer found and the loop checked
  // nothing.
  EXPECT_GE(mateProblems, 6);
}
