/*
 * Numbers the placements of two kings with one to three men, each kind of men having its own range
 * from zero. Compile-time tables fold the board and number the king pairs. At run time
 * initEnumerationTables fills the square ranks of each class, then the list of kinds, then their
 * offsets, which are running totals over the king pairs. A lookup adds the pair's offset to a
 * number made from the men's ranks. Both sides have to count free squares alike, or the ranges of
 * neighbouring pairs would overlap.
 */
#include "tables/indextables.h"

#include <cstring>

#include "board/types.h"

namespace varnholt::tables {

namespace {

// Constexpr, like the gaps built on it, because the square and king-pair tables are computed
// during compilation.
constexpr int absolute(int value) { return value < 0 ? -value : value; }
constexpr int fileGap(int a, int b) { return absolute(fileOf(a) - fileOf(b)); }
constexpr int rankGap(int a, int b) { return absolute(rankOf(a) - rankOf(b)); }
// The same square or a neighbour: where the other king may not stand.
constexpr bool kingsTouch(int a, int b) { return fileGap(a, b) <= 1 && rankGap(a, b) <= 1; }

template <typename T, typename Rule>
constexpr SquareTable<T> makeSquareTable(Rule rule) {
  SquareTable<T> table{};
  for (int square = 0; square < 64; ++square) table[square] = static_cast<T>(rule(square));
  return table;
}

// Accepted pairs get consecutive numbers with the first king in the outer loop. buildOffsets walks
// the pairs in the same order, so offsets never fall as the pair number rises.
template <typename Numbered>
constexpr KingPairTable makeKingPairs(Numbered numbered) {
  KingPairTable table{};
  int16_t next = 0;
  for (int first = 0; first < 64; ++first)
    for (int second = 0; second < 64; ++second)
      table[first][second] = numbered(first, second) ? next++ : NO_KING_PAIR;
  return table;
}

// The ten squares on or below the long diagonal within files a to d.
constexpr bool inKingTriangle(int square) { return fileOf(square) <= 3 && rankOf(square) <= fileOf(square); }

}  // namespace

// The mirror tables hold XOR masks: 7 reverses the file and 56 the rank, so square 6 becomes 6 ^ 7
// = 1.
constinit const SquareTable<int32_t> pawnFileMirror =
    makeSquareTable<int32_t>([](int s) { return fileOf(s) >= 4 ? 7 : 0; });
constinit const SquareTable<int32_t> pawnlessMirror =
    makeSquareTable<int32_t>([](int s) { return (fileOf(s) >= 4 ? 7 : 0) + (rankOf(s) >= 4 ? 56 : 0); });
constinit const std::array<int32_t, 2> invertMirror = {0, 56};
constinit const SquareTable<uint8_t> kingTriangle = makeSquareTable<uint8_t>(inKingTriangle);
constinit const SquareTable<uint8_t> offDiagonal =
    makeSquareTable<uint8_t>([](int s) { return fileOf(s) != rankOf(s); });
constinit const SquareTable<uint8_t> fileNotBelowRank =
    makeSquareTable<uint8_t>([](int s) { return fileOf(s) >= rankOf(s); });
// Reflects in the long diagonal: 17, on file 1 and rank 2 counted from zero, becomes 1 * 8 + 2 =
// 10.
constinit const SquareTable<int32_t> transposeSquare =
    makeSquareTable<int32_t>([](int s) { return fileOf(s) * 8 + rankOf(s); });
// Pawns have a direction, so only the files are folded and the first king keeps 32 squares. The
// rule accepts 1806 pairs.
constinit const KingPairTable pawnKingPairs =
    makeKingPairs([](int first, int second) { return fileOf(first) <= 3 && !kingsTouch(first, second); });
// Reflection leaves a first king on the diagonal where it is, so the second king's side of the
// diagonal settles the case. The rule accepts 462 pairs.
constinit const KingPairTable pawnlessKingPairs = makeKingPairs([](int first, int second) {
  return inKingTriangle(first) && !kingsTouch(first, second) &&
         (fileOf(first) != rankOf(first) || fileOf(second) >= rankOf(second));
});

// Indexed by class, reference king and square. The entry is the square's ordinal among those the
// class may use, or NO_SQUARE_RANK; lookups pass the second king of the pair as reference.
uint8_t squareRank[MAN_CLASS_COUNT][64][64];
uint8_t allowedSquareCount[MAN_CLASS_COUNT][64];
TbEnumerationKind enumerationKinds[ENUMERATION_KIND_COUNT];

namespace {

// Five classes give 5 + 15 + 35 = 55 lists, and the passive pawns add three. Four classes give 4 +
// 10 + 20 = 34. The pool is sized from these numbers, so they have to match what
// listEnumerationKinds adds.
constexpr int PAWN_GEOMETRY_KINDS = 58;
constexpr int PAWNLESS_GEOMETRY_KINDS = 34;
int64_t offsetPool[PAWN_GEOMETRY_KINDS * PAWN_KING_PAIR_COUNT + PAWNLESS_GEOMETRY_KINDS * PAWNLESS_KING_PAIR_COUNT];
bool enumerationTablesBuilt = false;

// A letter's position is its class number, which findEnumerationKind relies on.
constexpr char CLASS_LETTERS[MAN_CLASS_COUNT + 1] = "pPNBRQ";

// May a man of the class stand on the square, the reference king being on king?
bool squareAllowed(int manClass, int king, int square) {
  if (manClass <= MAN_PAWN && (square < 8 || square > 55)) return false;
  if (square == king) return false;
  int files = fileGap(king, square), ranks = rankGap(king, square);
  // Bars the checks that no other man could block: by knight, by pawn, or by a line piece next to
  // the king. Distant line checks depend on the other men and keep their numbers. Passive pawns
  // may stand anywhere else because the reference king is their own.
  switch (manClass) {
    case MAN_PASSIVE_PAWN: return true;
    case MAN_PAWN:  // a pawn moving up that attacks the king
      // The file tests drop false neighbours: a pawn on 16 does not attack 23, which is the far
      // end of its own rank.
      return !((king == square + 7 && fileOf(square) != 0) || (king == square + 9 && fileOf(square) != 7));
    case MAN_KNIGHT: return !(files * ranks == 2);
    case MAN_BISHOP: return !(files == 1 && ranks == 1);
    case MAN_ROOK: return files + ranks != 1;
    default: return !(files <= 1 && ranks <= 1);
  }
}

// Placements of the men of a kind for one king pair; like classes share a table.
int64_t pairPlacements(int menCount, const uint8_t* const counts[], const uint8_t (*const ranks[])[64], int k1,
                       int k2) {
  int64_t product = 1;
  for (int man = 0; man < menCount;) {
    int size = 1;
    while (man + size < menCount && counts[man + size] == counts[man]) ++size;
    // The first king takes a square only if the class could use it; a king on the first rank costs
    // a pawn nothing. Two queens with the second king on 27 and the first on 0 have 55 - 1 = 54
    // squares, hence 1431 placements.
    int64_t free = counts[man][k2] - (ranks[man][k2][k1] != NO_SQUARE_RANK ? 1 : 0);
    // Unlike groups multiply without regard to each other, so numbers in which two of them share a
    // square exist but go unused.
    product *= static_cast<int64_t>(smallBinomial(static_cast<uint64_t>(free), size));
    man += size;
  }
  return product;
}

void buildOffsets(int64_t offsets[], const KingPairTable& pairs, int menCount, const uint8_t* const counts[],
                  const uint8_t (*const ranks[])[64], int64_t& total) {
  total = 0;
  for (int k1 = 0; k1 < 64; ++k1)
    for (int k2 = 0; k2 < 64; ++k2) {
      if (pairs[k1][k2] == NO_KING_PAIR) continue;
      // Stored before the addition, so a pair's range starts where the previous one ends, and
      // total finally holds the size of the kind.
      offsets[pairs[k1][k2]] = total;
      total += pairPlacements(menCount, counts, ranks, k1, k2);
    }
}

// Fills the kind's class list and digit groups; the like group leads the digits.
void describeKind(TbEnumerationKind& kind, int geometry, const int* classes, int menCount) {
  kind.geometry = geometry;
  kind.menCount = menCount;
  kind.kingPairs = geometry == pawnGeometry ? &pawnKingPairs : &pawnlessKingPairs;
  kind.groupCount = 0;
  int likeFirst = -1, likeSize = 0;
  for (int man = 0; man < menCount; ++man) kind.classes[man] = classes[man];
  for (int man = 0; man < menCount;) {
    int size = 1;
    while (man + size < menCount && classes[man + size] == classes[man]) ++size;
    // Three men can hold only one group of like men, so a single pair of variables is enough.
    if (size > 1) likeFirst = man, likeSize = size;
    man += size;
  }
  auto addGroup = [&kind](int manClass, int first, int size) {
    kind.groupClass[kind.groupCount] = manClass;
    kind.groupFirstMan[kind.groupCount] = first;
    kind.groupSize[kind.groupCount] = size;
    ++kind.groupCount;
  };
  // QRR is stored as the group RR from man 1, then Q from man 0. enumerate follows this order,
  // with the first group as the highest digit.
  if (likeFirst >= 0) addGroup(classes[likeFirst], likeFirst, likeSize);
  for (int man = 0; man < menCount; ++man) {
    bool inLikeGroup = likeFirst >= 0 && man >= likeFirst && man < likeFirst + likeSize;
    if (!inLikeGroup) addGroup(classes[man], man, 1);
  }
}

void buildKindOffsets(TbEnumerationKind& kind) {
  const uint8_t* counts[MAX_KIND_MEN];
  const uint8_t(*ranks[MAX_KIND_MEN])[64];
  for (int man = 0; man < kind.menCount; ++man) {
    counts[man] = allowedSquareCount[kind.classes[man]];
    ranks[man] = squareRank[kind.classes[man]];
  }
  const KingPairTable& pairs = *kind.kingPairs;
  switch (kind.menCount) {
    case 1: buildEnumerationSingle(kind.offsets, pairs, counts[0], ranks[0], kind.total); break;
    case 2: buildEnumerationPair(kind.offsets, pairs, counts[0], ranks[0], counts[1], ranks[1], kind.total); break;
    default:
      buildEnumerationTriple(kind.offsets, pairs, counts[0], ranks[0], counts[1], ranks[1], counts[2], ranks[2],
                             kind.total);
  }
}

// The 92 kinds: p, pp and ppp, then every class list of one to three men drawn from
// P..Q (pawn geometry) and from N..Q (pawnless geometry).
void listEnumerationKinds() {
  int next = 0;
  int64_t* pool = offsetPool;
  auto add = [&](int geometry, const int* classes, int menCount) {
    TbEnumerationKind& kind = enumerationKinds[next++];
    describeKind(kind, geometry, classes, menCount);
    kind.offsets = pool;
    pool += geometry == pawnGeometry ? PAWN_KING_PAIR_COUNT : PAWNLESS_KING_PAIR_COUNT;
  };
  for (int menCount = 1; menCount <= MAX_KIND_MEN; ++menCount) {
    const int passive[MAX_KIND_MEN] = {MAN_PASSIVE_PAWN, MAN_PASSIVE_PAWN, MAN_PASSIVE_PAWN};
    add(pawnGeometry, passive, menCount);
  }
  for (int geometry : {pawnGeometry, pawnlessGeometry}) {
    int lowest = geometry == pawnGeometry ? MAN_PAWN : MAN_KNIGHT;
    // Classes never rise within a list, so QR has a kind and RQ has none. Callers have to name the
    // strongest man first.
    for (int x = lowest; x <= MAN_QUEEN; ++x) {
      const int one[1] = {x};
      add(geometry, one, 1);
      for (int y = lowest; y <= x; ++y) {
        const int two[2] = {x, y};
        add(geometry, two, 2);
        for (int z = lowest; z <= y; ++z) {
          const int three[3] = {x, y, z};
          add(geometry, three, 3);
        }
      }
    }
  }
}

// For n of 0 or 1 a factor is zero, so the result is 0 although n - 1 may wrap. The same holds for
// binomial3 up to n = 2.
inline uint32_t binomial2(uint32_t n) { return n * (n - 1) / 2; }
inline uint32_t binomial3(uint32_t n) { return n * (n - 1) * (n - 2) / 6; }

template <bool Mirrored>
uint32_t enumerate(const TbEnumerationKind& kind, int k1, const int32_t men[], int k2) {
  constexpr int flip = Mirrored ? 56 : 0;
  k1 = (k1 ^ flip) & 63;
  k2 = (k2 ^ flip) & 63;
  int pair = (*kind.kingPairs)[k1][k2];
  if (pair == NO_KING_PAIR) pair = 0;  // outside the guarantees: any block will do
  uint32_t value = 0;
  for (int group = 0; group < kind.groupCount; ++group) {
    const int manClass = kind.groupClass[group];
    const uint8_t* rank = squareRank[manClass][k2];
    const uint32_t firstKingTaken = rank[k1] != NO_SQUARE_RANK ? 1 : 0;
    const uint32_t free = allowedSquareCount[manClass][k2] - firstKingTaken;
    const int size = kind.groupSize[group];
    uint32_t ordinal[MAX_KIND_MEN] = {};
    for (int i = 0; i < size; ++i) {
      int square = (men[kind.groupFirstMan[group] + i] ^ flip) & 63;
      // Closes the gap left by the first king. With k2 on 0 a queen on 10 has rank 6, after
      // squares 2 to 7; if k1 stands on 2, its ordinal drops to 5.
      ordinal[i] = rank[square] - (firstKingTaken & static_cast<uint32_t>(k1 < square));
    }
    if (size == 1) {
      value = value * free + ordinal[0];
      continue;
    }
    // Ordinals keep the order of their squares, so sorting them sorts the men.
    for (int i = 1; i < size; ++i)
      for (int j = i; j > 0 && ordinal[j - 1] > ordinal[j]; --j) {
        uint32_t swap = ordinal[j];
        ordinal[j] = ordinal[j - 1];
        ordinal[j - 1] = swap;
      }
    if (size == 2) {
      // Ordinals 5 and 9 give 36 + 5 = 41. The larger one has to take the higher binomial, or
      // unlike pairs could get the same number.
      value = value * binomial2(free) + binomial2(ordinal[1]) + ordinal[0];
    } else {
      value = value * binomial3(free) + binomial3(ordinal[2]) + binomial2(ordinal[1]) + ordinal[0];
    }
  }
  return static_cast<uint32_t>(kind.offsets[pair]) + value;
}

}  // namespace

void buildSquareRankTable(int manClass, uint8_t rank[64][64], uint8_t count[64]) {
  // The size is written out because rank is a pointer here and sizeof would measure only that.
  // memset suits the table because its entries are single bytes.
  std::memset(rank, NO_SQUARE_RANK, 64 * 64);
  const int first = manClass <= MAN_PAWN ? 8 : 0, last = manClass <= MAN_PAWN ? 55 : 63;
  for (int king = 0; king < 64; ++king) {
    int ordinal = 0;
    for (int square = first; square <= last; ++square)
      if (squareAllowed(manClass, king, square)) rank[king][square] = static_cast<uint8_t>(ordinal++);
    count[king] = static_cast<uint8_t>(ordinal);
  }
}

void buildEnumerationSingle(int64_t offsets[], const KingPairTable& pairs, const uint8_t countX[64],
                            const uint8_t rankX[64][64], int64_t& total) {
  const uint8_t* counts[] = {countX};
  const uint8_t(*ranks[])[64] = {rankX};
  buildOffsets(offsets, pairs, 1, counts, ranks, total);
}

void buildEnumerationPair(int64_t offsets[], const KingPairTable& pairs, const uint8_t countX[64],
                          const uint8_t rankX[64][64], const uint8_t countY[64], const uint8_t rankY[64][64],
                          int64_t& total) {
  const uint8_t* counts[] = {countX, countY};
  const uint8_t(*ranks[])[64] = {rankX, rankY};
  buildOffsets(offsets, pairs, 2, counts, ranks, total);
}

void buildEnumerationTriple(int64_t offsets[], const KingPairTable& pairs, const uint8_t countX[64],
                            const uint8_t rankX[64][64], const uint8_t countY[64], const uint8_t rankY[64][64],
                            const uint8_t countZ[64], const uint8_t rankZ[64][64], int64_t& total) {
  const uint8_t* counts[] = {countX, countY, countZ};
  const uint8_t(*ranks[])[64] = {rankX, rankY, rankZ};
  buildOffsets(offsets, pairs, 3, counts, ranks, total);
}

void initEnumerationTables() {
  if (enumerationTablesBuilt) return;
  enumerationTablesBuilt = true;
  for (int manClass = 0; manClass < MAN_CLASS_COUNT; ++manClass)
    buildSquareRankTable(manClass, squareRank[manClass], allowedSquareCount[manClass]);
  // The kinds need their classes and pool space before offsets can be filled, and the offsets read
  // the rank tables built above.
  listEnumerationKinds();
  for (TbEnumerationKind& kind : enumerationKinds) buildKindOffsets(kind);
}

const TbEnumerationKind* findEnumerationKind(int geometry, const char* letters) {
  int classes[MAX_KIND_MEN];
  int menCount = 0;
  for (; letters[menCount] != '\0'; ++menCount) {
    // A fourth letter is refused before it can be written past the end of classes.
    if (menCount == MAX_KIND_MEN) return nullptr;
    const char* letter = std::strchr(CLASS_LETTERS, letters[menCount]);
    if (letter == nullptr) return nullptr;
    classes[menCount] = static_cast<int>(letter - CLASS_LETTERS);
  }
  // The result points into the static array, so it stays valid and the caller does not own it.
  for (const TbEnumerationKind& kind : enumerationKinds) {
    if (kind.geometry != geometry || kind.menCount != menCount) continue;
    if (std::memcmp(kind.classes, classes, sizeof(int) * menCount) == 0) return &kind;
  }
  return nullptr;
}

uint32_t tbEnumerate(const TbEnumerationKind& kind, int k1, const int32_t men[], int k2) {
  return enumerate<false>(kind, k1, men, k2);
}

// Flips the ranks of kings and men alike, so 51 is read as 11 and pawns moving down fit the upward
// P class. Suited to pawn geometry, whose king pairs allow any rank; a pawnless pair could leave
// the triangle.
uint32_t tbEnumerateMirrored(const TbEnumerationKind& kind, int k1, const int32_t men[], int k2) {
  return enumerate<true>(kind, k1, men, k2);
}

}  // namespace varnholt::tables
