// The tables behind every endgame-table index: the constant frame tables and king-pair
// numberings, and the square-rank and per-king-pair offset tables of the 92 enumeration
// kinds. initEnumerationTables builds the run-time part once, at the first table
// registration; everything here is read-only afterwards, so any thread may read it.
#pragma once

#include <array>
#include <cstdint>

namespace varnholt::tables {

// ---- Constant tables ----------------------------------------------------------------

constexpr int16_t NO_KING_PAIR = 4000;
constexpr int PAWN_KING_PAIR_COUNT = 1806;
constexpr int PAWNLESS_KING_PAIR_COUNT = 462;
constexpr int NO_SQUARE_RANK = 255;  // squareRank of a square the class may not use

template <typename T>
using SquareTable = std::array<T, 64>;
// [first king (the mover's)][second king]: the pair's number or NO_KING_PAIR.
using KingPairTable = std::array<std::array<int16_t, 64>, 64>;

extern const SquareTable<int32_t> pawnFileMirror;    // 7 on files e-h
extern const SquareTable<int32_t> pawnlessMirror;    // 7 on files e-h, + 56 on ranks 5-8
extern const std::array<int32_t, 2> invertMirror;    // {0, 56}
extern const SquareTable<uint8_t> kingTriangle;      // a1-d1-d4
extern const SquareTable<uint8_t> offDiagonal;       // 0 on a1-h8
extern const SquareTable<uint8_t> fileNotBelowRank;  // file >= rank
extern const SquareTable<int32_t> transposeSquare;   // reflection in a1-h8
extern const KingPairTable pawnKingPairs;            // mover's king on files a-d
extern const KingPairTable pawnlessKingPairs;        // mover's king in kingTriangle

// ---- Classes of men and enumeration kinds ---------------------------------------------

enum TbGeometry : int32_t { pawnGeometry = 0, pawnlessGeometry = 1 };

// Class letters: p, P, N, B, R, Q. Every class but p belongs to the side to move.
enum ManClass : int32_t {
  MAN_PASSIVE_PAWN = 0,
  MAN_PAWN = 1,
  MAN_KNIGHT = 2,
  MAN_BISHOP = 3,
  MAN_ROOK = 4,
  MAN_QUEEN = 5,
};
constexpr int MAN_CLASS_COUNT = 6;
constexpr int MAX_KIND_MEN = 3;
constexpr int ENUMERATION_KIND_COUNT = 92;

// One enumeration kind: a geometry and one to three classes, highest first. Its digits
// are the like group (when there is one) followed by the single men in class order.
struct TbEnumerationKind {
  int32_t geometry;
  int32_t menCount;
  int32_t classes[MAX_KIND_MEN];  // of the men, X >= Y >= Z
  int32_t groupCount;
  int32_t groupClass[MAX_KIND_MEN];  // digit order, most significant first
  int32_t groupFirstMan[MAX_KIND_MEN];
  int32_t groupSize[MAX_KIND_MEN];
  const KingPairTable* kingPairs;
  int64_t* offsets;  // first sub-index of each king pair's block
  int64_t total;
};

// ---- Run-time tables (written only by initEnumerationTables) -------------------------

extern uint8_t squareRank[MAN_CLASS_COUNT][64][64];  // [class][reference king][square]
extern uint8_t allowedSquareCount[MAN_CLASS_COUNT][64];
extern TbEnumerationKind enumerationKinds[ENUMERATION_KIND_COUNT];

// Builds every run-time table the first time; later calls do nothing.
void initEnumerationTables();
void buildSquareRankTable(int manClass, uint8_t rank[64][64], uint8_t count[64]);
// Offset tables of kinds of one, two and three classes (X >= Y >= Z); like classes are
// recognised by being the same table.
void buildEnumerationSingle(int64_t offsets[], const KingPairTable& pairs, const uint8_t countX[64],
                            const uint8_t rankX[64][64], int64_t& total);
void buildEnumerationPair(int64_t offsets[], const KingPairTable& pairs, const uint8_t countX[64],
                          const uint8_t rankX[64][64], const uint8_t countY[64], const uint8_t rankY[64][64],
                          int64_t& total);
void buildEnumerationTriple(int64_t offsets[], const KingPairTable& pairs, const uint8_t countX[64],
                            const uint8_t rankX[64][64], const uint8_t countY[64], const uint8_t rankY[64][64],
                            const uint8_t countZ[64], const uint8_t rankZ[64][64], int64_t& total);

// The kind of a geometry and a class list written as letters, highest class first
// ("QRB", "ppp"); nullptr when there is no such kind.
const TbEnumerationKind* findEnumerationKind(int geometry, const char* letters);

// The sub-index of the mover's king k1, the men of the kind (in its class order, men of
// one class in any order) and the other king k2. The mirrored form flips ranks first.
// Outside the index functions' guarantees the value means nothing but stays in range
// of every table read.
uint32_t tbEnumerate(const TbEnumerationKind& kind, int k1, const int32_t men[], int k2);
uint32_t tbEnumerateMirrored(const TbEnumerationKind& kind, int k1, const int32_t men[], int k2);

// binom(n, k) for k = 0..3, 0 when n < k.
constexpr inline uint64_t smallBinomial(uint64_t n, int k) {
  switch (k) {
    case 0: return 1;
    case 1: return n;
    case 2: return n < 2 ? 0 : n * (n - 1) / 2;
    default: return n < 3 ? 0 : n * (n - 1) * (n - 2) / 6;
  }
}

}  // namespace varnholt::tables
