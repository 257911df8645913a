// Generates the constant tables the engine ships with: the magic multipliers of the
// rook and bishop squares (fixed shifts 52 and 55) and the Zobrist keys. The first
// entries are fixed by the board conventions; the rest come from a seeded generator,
// so running this again reproduces board/magics.cpp and board/zobrist.cpp exactly.
// Build: g++ -std=c++20 -O2 tools/generate-constants.cpp -o /tmp/gen && /tmp/gen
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

uint64_t rayAttacks(int square, uint64_t occupancy, const int (*directions)[2]) {
  uint64_t result = 0;
  for (int d = 0; d < 4; ++d) {
    int file = square % 8 + directions[d][0], rank = square / 8 + directions[d][1];
    while (file >= 0 && file < 8 && rank >= 0 && rank < 8) {
      result |= 1ull << (rank * 8 + file);
      // The first occupied square of a ray still counts as attacked, whatever stands there; the
      // ray ends behind it.
      if (occupancy & (1ull << (rank * 8 + file))) break;
      file += directions[d][0];
      rank += directions[d][1];
    }
  }
  return result;
}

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

bool magicWorks(int square, bool rook, uint64_t multiplier) {
  uint64_t mask = relevantMask(square, rook);
  int shift = rook ? 52 : 55;
  // A rook has at most 12 relevant squares and a bishop 9, hence 4096 and 512 entries. All ones
  // can mark a free entry because an attack set never holds the piece's own square.
  std::vector<uint64_t> table(1u << (64 - shift), ~0ull);
  uint64_t subset = 0;
  do {
    uint64_t attacks = rayAttacks(square, subset, rook ? rookDirections : bishopDirections);
    uint64_t index = (subset * multiplier) >> shift;
    // Two subsets may share an entry as long as their attacks are equal; only differing attacks
    // rule the multiplier out.
    if (table[index] == ~0ull)
      table[index] = attacks;
    else if (table[index] != attacks)
      return false;
    // Steps through the subsets of the mask in rising order and wraps to 0 after the full mask.
    // With mask 5 the values are 0, 1, 4, 5 and then 0 again.
    subset = (subset - mask) & mask;
  } while (subset != 0);
  return true;
}

}  // namespace

int main() {
  const uint64_t rookFixed[4] = {0x2080001040002480ull, 0x5200400020820100ull, 0x000A000810601442ull,
                                 0x4200081014320002ull};
  const uint64_t bishopFixed[4] = {0x0008200801504244ull, 0x004A040304000802ull, 0x1010641050200002ull,
                                   0x2085004240090052ull};
  for (int kind = 0; kind < 2; ++kind) {
    bool rook = kind == 0;
    std::printf("const uint64_t %sMagicMultipliers[64] = {\n", rook ? "rook" : "bishop");
    for (int square = 0; square < 64; ++square) {
      uint64_t multiplier;
      if (square < 4) {
        multiplier = rook ? rookFixed[square] : bishopFixed[square];
        if (!magicWorks(square, rook, multiplier)) std::fprintf(stderr, "fixed multiplier %d fails\n", square);
      } else {
        do multiplier = sparseRandom();
        while (!magicWorks(square, rook, multiplier));
      }
      std::printf("%s0x%016llXull,%s", square % 4 == 0 ? "    " : " ", static_cast<unsigned long long>(multiplier),
                  square % 4 == 3 ? "\n" : "");
    }
    std::printf("};\n\n");
  }
  std::printf("const uint64_t zobristKeys[16][64] = {\n");
  for (int row = 0; row < 16; ++row) {
    std::printf("    {\n");
    for (int column = 0; column < 64; ++column) {
      // The draw is made for the two fixed keys as well, so the keys after them keep their place
      // in the sequence.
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
