// Measures by hand the endgame-table index: how long the first registration's build of
// the index tables and plans takes, and nanoseconds per index call for tables of three
// to six men, with and without pawns and en passant. Not run by CI.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/stopwatch.h"
#include "board/bitboard.h"
#include "tables/catalogue.h"
#include "tables/registry.h"

using namespace varnholt;
using namespace varnholt::tables;

namespace {

constexpr int POSITIONS = 4096;
constexpr int ROUNDS = 400;

struct Sample {
  TbSquareList side0, side1;
  int32_t ep;
};

// Random placements of the table's men with the kings apart and no two men on one
// square; with enPassant, side 1's first pawn has just moved two squares beside a pawn
// of side 0, which is to move.
std::vector<Sample> samplesOf(const char* name, bool enPassant, std::mt19937_64& random) {
  int counts[REGISTRY_COUNTS];
  parseTableNamePair(counts, name);
  std::vector<Sample> samples;
  while (static_cast<int>(samples.size()) < POSITIONS) {
    Sample sample{};
    Bitboard used = 0;
    bool clash = false;
    auto place = [&](int32_t* list, int slot, int square) {
      clash |= board::testBit(used, square) != 0;
      used |= board::setMask[square];
      list[slot] = square;
    };
    if (enPassant) {
      const int file = static_cast<int>(random() % 7);
      place(sample.side1, TB_PAWN_SLOT, 32 + file + 1);  // a Black pawn on rank 5
      place(sample.side0, TB_PAWN_SLOT, 32 + file);      // a White pawn beside it
      sample.ep = 40 + file + 1;
      used |= board::setMask[sample.ep] | board::setMask[sample.ep + 8];
    } else {
      sample.ep = TB_NO_EN_PASSANT;
    }
    int32_t* lists[2] = {sample.side0, sample.side1};
    for (int side = 0; side < 2; ++side) {
      place(lists[side], TB_KING_SLOT, static_cast<int>(random() % 64));
      for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind)
        for (int i = enPassant && kind == 0 ? 1 : 0; i < counts[side * REGISTRY_SIDE_COUNTS + kind]; ++i)
          place(lists[side], 3 * kind + i, kind == 0 ? 8 + static_cast<int>(random() % 48) : static_cast<int>(random() % 64));
    }
    if (clash || board::kingDistance[sample.side0[TB_KING_SLOT]][sample.side1[TB_KING_SLOT]] <= 1) continue;
    samples.push_back(sample);
  }
  return samples;
}

double nanosecondsPerCall(const char* name, bool enPassant, std::mt19937_64& random, uint64_t& checksum) {
  const TableDescriptor& table = tableDescriptors[findTableByName(name)];
  const std::vector<Sample> samples = samplesOf(name, enPassant, random);
  const int sides = enPassant ? 1 : 2;  // the samples' double step is side 1's
  const auto start = bench::Stopwatch::now();
  for (int round = 0; round < ROUNDS; ++round)
    for (int side = 0; side < sides; ++side)
      for (const Sample& s : samples) checksum += tableIndex(table.indexFunction[side], s.side0, s.side1, s.ep, 0);
  const double elapsed = 1e9 * bench::secondsSince(start);
  return elapsed / (static_cast<double>(sides) * ROUNDS * POSITIONS);
}

}  // namespace

int main() {
  board::initGeometryTables();
  board::initBitboardModule();
  const auto start = bench::Stopwatch::now();
  initIndexFunctions();
  const double buildMs = 1000 * bench::secondsSince(start);
  std::printf("index tables and plans built in %.1f ms\n", buildMs);

  struct Case {
    const char* label;
    const char* table;
    bool enPassant;
  };
  const Case cases[] = {
      {"3 men, pawnless", "krk", false},         {"3 men, pawn", "kpk", false},
      {"4 men, pawnless", "kqkr", false},        {"4 men, pawnless, like pair", "kbbk", false},
      {"4 men, pawns", "kpkp", false},           {"4 men, pawns, en passant", "kpkp", true},
      {"5 men, pawnless", "kqrkr", false},       {"5 men, pawns", "krpkr", false},
      {"5 men, pawns both sides", "kppkp", false}, {"5 men, pawns, en passant", "kppkp", true},
      {"6 men, pawnless", "kqrkqr", false},      {"6 men, pawns, en passant", "kppkpp", true},
  };
  std::mt19937_64 random(1);
  uint64_t checksum = 0;
  for (const Case& c : cases)
    std::printf("%-30s %-7s %6.1f ns per index\n", c.label, c.table, nanosecondsPerCall(c.table, c.enPassant, random, checksum));
  std::printf("(checksum %llu)\n", static_cast<unsigned long long>(checksum));
  return 0;
}
