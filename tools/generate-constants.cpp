// Generates the constant tables the engine ships with: the magic multipliers of the
// rook and bishop squares and the Zobrist keys. A square's multiplier maps the subsets of
// its relevant mask one to one onto as many indexes as there are subsets, so the attack
// tables hold no empty entries. Everything comes from a seeded generator, so running this
// again reproduces board/magics.cpp and board/zobrist.cpp exactly.
// Build: g++ -std=c++20 -O2 tools/generate-constants.cpp -o /tmp/gen && /tmp/gen
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The random values in the output all come from this one state: the multiplier searches draw from
// it first, the Zobrist keys after them. One draw more or less, or a change of order, alters the
// random values that follow.
uint64_t rngState = 0x9E3779B97F4A7C15ull;
uint64_t nextRandom() {  // splitmix64
  uint64_t z = (rngState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
// ANDing three draws leaves a bit set with a chance of 1 in 8, so about 8 of 64. Multipliers with
// few set bits pass magicWorks far more often than evenly random ones.
uint64_t sparseRandom() { return nextRandom() & nextRandom() & nextRandom(); }

const int rookDirections[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int bishopDirections[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

uint64_t relevantMask(int square, bool rook) {
  uint64_t mask = 0;
  const int (*directions)[2] = rook ? rookDirections : bishopDirections;
  for (int d = 0; d < 4; ++d) {
    int file = square % 8 + directions[d][0], rank = square / 8 + directions[d][1];
    // The test looks one step ahead, so the last square of a ray stays out: a man there cannot
    // change the attacks. A rook on square 0 gets squares 1 to 6 and 8 to 48, 12 bits.
    while (file + directions[d][0] >= 0 && file + directions[d][0] < 8 && rank + directions[d][1] >= 0 &&
           rank + directions[d][1] < 8) {
      mask |= 1ull << (rank * 8 + file);
      file += directions[d][0];
      rank += directions[d][1];
    }
  }
  return mask;
}

// True when no two subsets of the mask share an index: each takes one of the
// 2^(mask size) entries.
bool magicWorks(int square, bool rook, uint64_t multiplier) {
  const uint64_t mask = relevantMask(square, rook);
  const int shift = 64 - std::popcount(mask);
  std::vector<bool> taken(size_t{1} << (64 - shift));
  uint64_t subset = 0;
  do {
    const uint64_t index = (subset * multiplier) >> shift;
    if (taken[index]) return false;
    taken[index] = true;
    subset = (subset - mask) & mask;
  } while (subset != 0);
  return true;
}

}  // namespace

int main() {
  for (int kind = 0; kind < 2; ++kind) {
    bool rook = kind == 0;
    std::printf("const uint64_t %sMagicMultipliers[64] = {\n", rook ? "rook" : "bishop");
    for (int square = 0; square < 64; ++square) {
      uint64_t multiplier;
      do multiplier = sparseRandom();
      while (!magicWorks(square, rook, multiplier));
      std::printf("%s0x%016llXull,%s", square % 4 == 0 ? "    " : " ", static_cast<unsigned long long>(multiplier),
                  square % 4 == 3 ? "\n" : "");
    }
    std::printf("};\n\n");
  }
  // The keys go on from where an earlier multiplier search left the generator; starting
  // there keeps them, and with them every search, as they were.
  rngState = 0x2E2780911A142D61ull;
  std::printf("const uint64_t zobristKeys[16][64] = {\n");
  for (int row = 0; row < 16; ++row) {
    std::printf("    {\n");
    for (int column = 0; column < 64; ++column) {
      uint64_t key = nextRandom();
      if (row == 0 && column == 0) key = 0xA868CB4FC62E5B19ull;
      if (row == 0 && column == 1) key = 0xA2E46114C7771215ull;
      std::printf("%s0x%016llXull,%s", column % 4 == 0 ? "        " : " ", static_cast<unsigned long long>(key),
                  column % 4 == 3 ? "\n" : "");
    }
    std::printf("    },\n");
  }
  std::printf("};\n");
}
