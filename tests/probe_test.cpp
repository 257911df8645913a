// The probe over planted tables of random values: a position and its colour-flipped
// twin read the same entry, en-passant squares that no pawn can use change nothing,
// positions the lists cannot hold have no result, and four threads read what one does.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "protocol/commandline.h"
#include "tables/catalogue.h"
#include "tables/probe.h"
#include "tables/registration.h"
#include "tables/tablebase.h"
#include "tests/board_fixtures.h"
#include "tests/evaluation_fixtures.h"
#include "tests/scratch_dir.h"

namespace {

using namespace varnholt;
using namespace varnholt::tables;

// Tables planted with random entries: values that no one wrote, read back consistently.
const char* const PLANTED[] = {"kpk", "kqk", "krk", "kqkr", "kpkp", "kbnk", "krkp"};

std::string randomEntries(uint64_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(static_cast<int>(random() % 253) - 126);
  return bytes;
}

struct PlacedMan {
  char letter;  // FEN letter
  int square;
};

// A FEN of the men.
std::string fenOf(const std::vector<PlacedMan>& men, bool whiteToMove) {
  char board[64];
  std::fill(std::begin(board), std::end(board), '.');
  for (const PlacedMan& man : men) board[man.square] = man.letter;
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      char c = board[rank * 8 + file];
      if (c == '.') {
        ++empty;
        continue;
      }
      if (empty > 0) fen += std::to_string(empty);
      empty = 0;
      fen += c;
    }
    if (empty > 0) fen += std::to_string(empty);
    if (rank > 0) fen += '/';
  }
  return fen + (whiteToMove ? " w - - 0 1" : " b - - 0 1");
}

// Random legal placements of a table's men: White has the first side's men.
std::vector<PlacedMan> randomMen(const std::string& name, std::mt19937& random) {
  std::vector<PlacedMan> men;
  // The second 'k' starts Black's men.
  size_t black = name.find('k', 1);
  for (size_t i = 0; i < name.size(); ++i)
    men.push_back({i < black ? static_cast<char>(std::toupper(name[i])) : name[i], 0});
  for (;;) {
    bool clash = false;
    uint64_t used = 0;
    for (PlacedMan& man : men) {
      bool pawn = std::tolower(man.letter) == 'p';
      man.square = pawn ? 8 + static_cast<int>(random() % 48) : static_cast<int>(random() % 64);
      clash = clash || ((used >> man.square) & 1) != 0;
      used |= uint64_t{1} << man.square;
    }
    if (!clash) return men;
  }
}

class PlantedTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = new ScratchDir(false);
    uint32_t seed = 1;
    for (const char* name : PLANTED) {
      const TableDescriptor& table = tableDescriptors[findTableByName(name)];
      for (int side = 0; side < 2; ++side) {
        if (side == 1 && (table.flags & TABLE_SYMMETRIC) != 0) continue;
        std::string path = directory_->path + "/" + name + (side == 0 ? ".nbw" : ".nbb");
        writeWholeFile(path, randomEntries(uint64_t(table.entryCount[side]), seed++));
      }
    }
  }
  static void TearDownTestSuite() {
    delete directory_;
    directory_ = nullptr;
  }
  void SetUp() override {
    savedMode_ = protocol::programOptions.uciMode;
    ASSERT_EQ(initTablebases(directory_->path.c_str()), 0);
  }
  void TearDown() override {
    registerTablebases(nullptr, FileFaults::LogAndSkip);
    allocateTablebaseCache(4);
    tablebasesAvailable = 0;
    protocol::programOptions.uciMode = savedMode_;
  }

  static int probe(const std::string& fen) { return probeTablebase(varnholt::testing::readPosition(fen)); }

  static ScratchDir* directory_;
  uint8_t savedMode_ = 0;
};

ScratchDir* PlantedTables::directory_ = nullptr;

TEST_F(PlantedTables, AColourFlippedTwinReadsTheSameEntry) {
  std::mt19937 random(99);
  for (const char* name : PLANTED) {
    // kpkp is read with the colours swapped from either side, so the twins read the two
    // files, which agree only in real tables.
    if (std::string(name) == "kpkp") continue;
    int probed = 0;
    for (int tries = 0; probed < 300 && tries < 20000; ++tries) {
      std::string fen = fenOf(randomMen(name, random), (random() & 1) != 0);
      Position position = varnholt::testing::readPosition(fen);
      if (!board::isSearchablePosition(position)) continue;
      ++probed;
      int value = probeTablebase(position);
      EXPECT_NE(value, TABLEBASE_NO_RESULT) << fen;
      EXPECT_EQ(probeTablebase(varnholt::testing::colourFlipped(position)), value) << fen;
    }
    EXPECT_EQ(probed, 300) << name;
  }
}

TEST_F(PlantedTables, AnEnPassantSquareCountsOnlyWhenAPawnCanTakeThere) {
  // Black has just played d7-d5. The e5 pawn can take on d6; the h5 pawn cannot.
  const std::string withCapture = "8/8/8/3pP3/8/8/8/K6k w - d6 0 1";
  const std::string withoutCapture = "8/8/8/3p3P/8/8/8/K6k w - d6 0 1";
  EXPECT_EQ(probe(withoutCapture), probe("8/8/8/3p3P/8/8/8/K6k w - - 0 1"));
  EXPECT_NE(probe(withCapture), TABLEBASE_NO_RESULT);
  // The square itself enters the index: with the capture possible it is another entry.
  int differing = 0;
  const char* pairs[][2] = {{"8/8/8/3pP3/8/8/8/K6k w - d6 0 1", "8/8/8/3pP3/8/8/8/K6k w - - 0 1"},
                            {"8/8/8/8/4Pp2/8/8/K6k b - e3 0 1", "8/8/8/8/4Pp2/8/8/K6k b - - 0 1"},
                            {"7k/8/8/1Pp5/8/8/8/K7 w - c6 0 1", "7k/8/8/1Pp5/8/8/8/K7 w - - 0 1"}};
  for (const auto& pair : pairs) differing += probe(pair[0]) != probe(pair[1]) ? 1 : 0;
  EXPECT_GE(differing, 2);
}

TEST_F(PlantedTables, PositionsWithoutATableHaveNoResult) {
  const char* fens[] = {
      "8/8/8/4k3/8/8/8/4K3 w - - 0 1",          // bare kings
      "8/8/8/4k3/8/8/8/NNNNK3 w - - 0 1",       // four of a kind
      "8/8/8/4k3/8/8/8/RRNNB1K1 w - - 0 1",     // five men besides the kings
      "8/8/8/4k3/8/8/8/QQQQQQQK w - - 0 1",     // more than the lists could hold
      "8/8/8/4k3/8/8/8/BB2K3 w - - 0 1",        // kbbk was not planted
  };
  for (const char* fen : fens) EXPECT_EQ(probe(fen), TABLEBASE_NO_RESULT) << fen;
}

TEST_F(PlantedTables, ASideWithoutItsFileHasNoResult) {
  ScratchDir only(false);
  std::filesystem::copy_file(directory_->path + "/kpk.nbw", only.file("kpk.nbw"));
  ASSERT_EQ(initTablebases(only.path.c_str()), 0);
  EXPECT_NE(probe("8/8/8/4k3/8/8/4P3/4K3 w - - 0 1"), TABLEBASE_NO_RESULT);
  EXPECT_EQ(probe("8/8/8/4k3/8/8/4P3/4K3 b - - 0 1"), TABLEBASE_NO_RESULT);
  // krk was registered before; its registry entry stays, its files do not.
  EXPECT_EQ(probe("8/8/8/4k3/8/8/8/R3K3 w - - 0 1"), TABLEBASE_NO_RESULT);
}

// Under ThreadSanitizer too: the cache, the file streams and the shared state under the
// lock, the registry and the catalogue read without it.
using TablebaseThreads = PlantedTables;

TEST_F(TablebaseThreads, FourThreadsReadWhatOneThreadReads) {
  ASSERT_EQ(allocateTablebaseCache(1), 0);  // 126 slots: the probes keep loading blocks
  std::mt19937 random(7);
  std::vector<std::string> fens;
  while (fens.size() < 2000) {
    const char* name = PLANTED[random() % std::size(PLANTED)];
    std::string fen = fenOf(randomMen(name, random), (random() & 1) != 0);
    if (board::isSearchablePosition(varnholt::testing::readPosition(fen))) fens.push_back(fen);
  }
  std::vector<Position> positions;
  std::vector<int> expected;
  for (const std::string& fen : fens) {
    positions.push_back(varnholt::testing::readPosition(fen));
    expected.push_back(probeTablebase(positions.back()));
  }
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (size_t i = t; i < positions.size() * 4; i += 3) {
          size_t k = i % positions.size();
          wrong[t] += probeTablebase(positions[k]) != expected[k] ? 1 : 0;
        }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
