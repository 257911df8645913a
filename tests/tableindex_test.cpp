// The index tables: the constant frame tables and king-pair numberings, the square-rank
// tables, the enumeration kinds' totals and offsets, and the enumeration itself against
// a count of every placement.
#include <gtest/gtest.h>

#include <vector>

#include "tables/indextables.h"
#include "tests/table_fixtures.h"

using namespace varnholt;
using namespace varnholt::tables;
using namespace varnholt::testing;

namespace {

// Checks the index tables against values that can be counted by hand, then checks the numbering as
// a whole. A king pair has a number, that number selects an entry in a kind's offsets, and the
// men's places among the squares open to them are added on top; the tests follow the tables in
// that order. Squares count from a1 = 0 along the ranks, so s & 7 is the file and s >> 3 the rank.
// The last test places men recursively and needs each index below a kind's total to be hit exactly
// once.
int sq(const char* name) { return squareNamed(name); }

TEST_F(TableIndexTest, KingPairNumberings) {
  int pawnNumbered = 0, pawnlessNumbered = 0;
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) {
      if (pawnKingPairs[a][b] != NO_KING_PAIR) ++pawnNumbered;
      if (pawnlessKingPairs[a][b] != NO_KING_PAIR) ++pawnlessNumbered;
    }
  // With pawns the first king stands on files a-d: 2 corners, 12 other edge squares and 18 inner
  // ones give 2 * 60 + 12 * 58 + 18 * 55 = 1806.
  EXPECT_EQ(pawnNumbered, 1806);
  EXPECT_EQ(pawnlessNumbered, 462);
  EXPECT_EQ(pawnKingPairs[sq("a1")][sq("c1")], 0);
  // From a1, c1-h1 take 0-5 and c2-h2 take 6-11, since a1, b1, a2 and b2 are too close; a3 is
  // therefore 12.
  EXPECT_EQ(pawnKingPairs[sq("a1")][sq("a3")], 12);
  EXPECT_EQ(pawnKingPairs[sq("a1")][sq("h8")], 59);
  EXPECT_EQ(pawnKingPairs[sq("d8")][sq("h8")], 1805);
  EXPECT_EQ(pawnlessKingPairs[sq("a1")][sq("c1")], 0);
  EXPECT_EQ(pawnlessKingPairs[sq("b1")][sq("d1")], 33);
  EXPECT_EQ(pawnlessKingPairs[sq("d4")][sq("h8")], 461);
  // The run of d1 starts at 149. d8 is square 59, and six lower squares (c1, d1, e1, c2, d2, e2)
  // are passed over, so 149 + 59 - 6 = 202.
  EXPECT_EQ(pawnlessKingPairs[sq("d1")][sq("d8")], 202);
  EXPECT_EQ(pawnlessKingPairs[sq("b1")][sq("g8")], 89);

  // Pawnless: each first king's partners and the first number of its run.
  struct Run {
    const char* king;
    int first, partners;
  };
  // A first king on the a1-h8 diagonal leaves the second one only the 36 squares on or below it.
  // a1 rules out three of them (33 left), while b2, c3 and d4 rule out six each (30 left). Each
  // run starts where the one before ends, as in 33 + 58 = 91, and the last ends at 432 + 30 = 462.
  const Run runs[] = {{"a1", 0, 33},   {"b1", 33, 58},  {"c1", 91, 58},  {"d1", 149, 58}, {"b2", 207, 30},
                      {"c2", 237, 55}, {"d2", 292, 55}, {"c3", 347, 30}, {"d3", 377, 55}, {"d4", 432, 30}};
  for (const Run& run : runs) {
    int partners = 0, lowest = 4000;
    for (int b = 0; b < 64; ++b) {
      const int number = pawnlessKingPairs[sq(run.king)][b];
      if (number == NO_KING_PAIR) continue;
      ++partners;
      lowest = std::min(lowest, number);
    }
    EXPECT_EQ(partners, run.partners) << run.king;
    EXPECT_EQ(lowest, run.first) << run.king;
  }
  // With pawns: 60 partners in a corner, 58 on another edge square, 55 inside.
  for (int a = 0; a < 64; ++a) {
    int partners = 0;
    for (int b = 0; b < 64; ++b) partners += pawnKingPairs[a][b] != NO_KING_PAIR;
    const int file = a & 7, rank = a >> 3;
    const bool edgeFile = file == 0, edgeRank = rank == 0 || rank == 7;
    const int expected = file > 3 ? 0 : edgeFile && edgeRank ? 60 : edgeFile || edgeRank ? 58 : 55;
    EXPECT_EQ(partners, expected) << a;
  }
}

TEST_F(TableIndexTest, ConstantFrameTables) {
  int triangle = 0;
  for (int s = 0; s < 64; ++s) {
    // The sum of 10 and the ten named squares below belong together: with entries of 0 and 1, no
    // eleventh square can be marked.
    triangle += kingTriangle[s];
    EXPECT_EQ(transposeSquare[transposeSquare[s]], s);
    EXPECT_EQ(pawnlessMirror[s] & 7, pawnFileMirror[s]);
  }
  EXPECT_EQ(triangle, 10);
  for (const char* name : {"a1", "b1", "c1", "d1", "b2", "c2", "d2", "c3", "d3", "d4"})
    EXPECT_EQ(kingTriangle[sq(name)], 1) << name;
  EXPECT_EQ(transposeSquare[sq("b1")], sq("a2"));
  // Read as XOR masks, these values bring a square into the a1-d4 quarter: e1 (4) ^ 7 = d1 (3), e8
  // (60) ^ 63 = d1, a5 (32) ^ 56 = a4 (24).
  EXPECT_EQ(pawnlessMirror[sq("e1")], 7);
  EXPECT_EQ(pawnlessMirror[sq("e8")], 63);
  EXPECT_EQ(pawnlessMirror[sq("a5")], 56);
  EXPECT_EQ(pawnFileMirror[sq("g1")], 7);
  EXPECT_EQ(pawnFileMirror[sq("d8")], 0);
  EXPECT_EQ(invertMirror[0], 0);
  EXPECT_EQ(invertMirror[1], 56);
  EXPECT_EQ(offDiagonal[sq("c3")], 0);
  EXPECT_EQ(offDiagonal[sq("c4")], 1);
  EXPECT_EQ(fileNotBelowRank[sq("h1")], 1);
  EXPECT_EQ(fileNotBelowRank[sq("a2")], 0);
}

TEST_F(TableIndexTest, SquareRanksAndAllowedCounts) {
  // One row of the table: the man's class and the second king's square are fixed, and the man's
  // own square is the subscript.
  const uint8_t(&pawnAtE5)[64] = squareRank[MAN_PAWN][sq("e5")];
  EXPECT_EQ(pawnAtE5[sq("d4")], NO_SQUARE_RANK);
  EXPECT_EQ(pawnAtE5[sq("f4")], NO_SQUARE_RANK);
  // Pawn squares count from a2 (8). e4 is square 28, so 20 come before it, less d4, from where a
  // pawn would attack e5: 19.
  EXPECT_EQ(pawnAtE5[sq("e4")], 19);
  EXPECT_EQ(pawnAtE5[sq("a2")], 0);
  EXPECT_EQ(pawnAtE5[sq("h7")], 44);
  EXPECT_EQ(squareRank[MAN_KNIGHT][sq("a1")][sq("b3")], NO_SQUARE_RANK);
  EXPECT_EQ(squareRank[MAN_KNIGHT][sq("a1")][sq("c2")], NO_SQUARE_RANK);
  EXPECT_EQ(squareRank[MAN_KNIGHT][sq("a1")][sq("h8")], 60);
  for (int k = 0; k < 64; ++k) {
    const bool edgeRank = k < 8 || k >= 56;
    // A passive pawn is kept off the king's own square only, which matters just on ranks 2-7: 48 -
    // 1 = 47.
    EXPECT_EQ(allowedSquareCount[MAN_PASSIVE_PAWN][k], edgeRank ? 48 : 47) << k;
    if (k < 8) {
      EXPECT_EQ(allowedSquareCount[MAN_PAWN][k], 48) << k;
    }
    // The ordinals of every class run 0, 1, ... over the allowed squares.
    for (int manClass = 0; manClass < MAN_CLASS_COUNT; ++manClass) {
      int next = 0;
      for (int s = 0; s < 64; ++s) {
        if (squareRank[manClass][k][s] != NO_SQUARE_RANK) {
          // The macro evaluates its arguments once, so next advances by one for each allowed
          // square.
          EXPECT_EQ(squareRank[manClass][k][s], next++);
        }
      }
      EXPECT_EQ(allowedSquareCount[manClass][k], next);
    }
  }
  struct Count {
    int manClass;
    const char* king;
    int count;
  };
  // Sliders lose only the king's square and the adjacent squares they would attack from, because a
  // check from further away depends on what stands between. A rook with the king on e4 loses 1 + 4
  // squares (59 left), a queen 1 + 8 (55 left).
  const Count counts[] = {{MAN_PAWN, "a8", 47},  {MAN_PAWN, "e5", 45},   {MAN_KNIGHT, "a1", 61},
                          {MAN_KNIGHT, "e4", 55}, {MAN_BISHOP, "a1", 62}, {MAN_BISHOP, "e4", 59},
                          {MAN_ROOK, "a1", 61},   {MAN_ROOK, "e4", 59},   {MAN_QUEEN, "a1", 60},
                          {MAN_QUEEN, "e1", 58},  {MAN_QUEEN, "e4", 55}};
  for (const Count& c : counts) EXPECT_EQ(allowedSquareCount[c.manClass][sq(c.king)], c.count) << c.king;
}

TEST_F(TableIndexTest, KindTotalsOffsetsAndSizes) {
  struct Total {
    int geometry;
    const char* kind;
    int64_t total;
  };
  // Totals add up the open squares over the king pairs. For "p" that is 1806 * 48, less 1338 pairs
  // with the first king on ranks 2-7 and 1338 with the second there: 84012.
  const Total totals[] = {
      {pawnGeometry, "p", 84012},          {pawnGeometry, "P", 81664},          {pawnGeometry, "N", 102748},
      {pawnGeometry, "B", 106500},         {pawnGeometry, "R", 105684},         {pawnGeometry, "Q", 100212},
      {pawnlessGeometry, "N", 26282},      {pawnlessGeometry, "B", 27243},      {pawnlessGeometry, "R", 27036},
      {pawnlessGeometry, "Q", 25635},      {pawnGeometry, "PP", 1806671},       {pawnGeometry, "pp", 1912372},
      {pawnGeometry, "PPP", 26061704},     {pawnGeometry, "ppp", 28388716},     {pawnlessGeometry, "NN", 735304},
      {pawnlessGeometry, "BN", 1550621},   {pawnGeometry, "QRB", 346191120},    {pawnlessGeometry, "QQQ", 12489057},
  };
  for (const Total& t : totals) {
    const TbEnumerationKind* kind = findEnumerationKind(t.geometry, t.kind);
    ASSERT_NE(kind, nullptr) << t.kind;
    EXPECT_EQ(kind->total, t.total) << t.kind;
  }
  const TbEnumerationKind* queen = findEnumerationKind(pawnlessGeometry, "Q");
  EXPECT_EQ(queen->offsets[0], 0);
  // Pair 0 is a1-c1. The king on c1 leaves a queen 58 squares and the first king takes one of
  // them, so pair 1 starts at 57.
  EXPECT_EQ(queen->offsets[1], 57);
  EXPECT_EQ(queen->offsets[202], 11178);
  EXPECT_EQ(findEnumerationKind(pawnlessGeometry, "NN")->offsets[89], 139902);
  EXPECT_EQ(findEnumerationKind(pawnlessGeometry, "P"), nullptr);
  EXPECT_EQ(findEnumerationKind(pawnGeometry, "Pp"), nullptr);

  int pawnKinds = 0, pawnlessKinds = 0;
  size_t bytes = sizeof(squareRank);
  for (const TbEnumerationKind& kind : enumerationKinds) {
    const bool pawns = kind.geometry == pawnGeometry;
    (pawns ? pawnKinds : pawnlessKinds)++;
    // The offsets take (58 * 1806 + 34 * 462) * 8 = 963648 bytes; squareRank makes up the other
    // 24576 of the expected sum.
    bytes += (pawns ? PAWN_KING_PAIR_COUNT : PAWNLESS_KING_PAIR_COUNT) * sizeof(int64_t);
    // tbEnumerate's result is kept in a uint32_t below, so a total must fit in 32 bits.
    EXPECT_LT(kind.total, int64_t{1} << 32);
  }
  EXPECT_EQ(pawnKinds, 58);
  EXPECT_EQ(pawnlessKinds, 34);
  EXPECT_EQ(bytes, 988224u);

  // A second initialisation must neither move nor change the offsets, or pointers taken earlier,
  // such as queen, would go stale.
  const int64_t* before = queen->offsets;
  initEnumerationTables();
  EXPECT_EQ(findEnumerationKind(pawnlessGeometry, "Q")->offsets, before);
  EXPECT_EQ(queen->offsets[202], 11178);
}

TEST_F(TableIndexTest, EnumerationExamples) {
  const TbEnumerationKind& queen = *findEnumerationKind(pawnlessGeometry, "Q");
  const int32_t queenOnE1[] = {sq("e1")};
  // Pair 202 starts at 11178. a1, b1 and c1 come before e1, and d1 is skipped because the first
  // king stands there: 11178 + 3.
  EXPECT_EQ(tbEnumerate(queen, sq("d1"), queenOnE1, sq("d8")), 11181u);
  const TbEnumerationKind& knights = *findEnumerationKind(pawnlessGeometry, "NN");
  const int32_t knightsC3E6[] = {sq("c3"), sq("e6")}, knightsE6C3[] = {sq("e6"), sq("c3")};
  // Without b1, c3 is open square 17 and e6 is 43. The pair adds 43 * 42 / 2 + 17 = 920 to the
  // offset 139902, whichever knight is named first.
  EXPECT_EQ(tbEnumerate(knights, sq("b1"), knightsC3E6, sq("g8")), 140822u);
  EXPECT_EQ(tbEnumerate(knights, sq("b1"), knightsE6C3, sq("g8")), 140822u);
  const TbEnumerationKind& rook = *findEnumerationKind(pawnlessGeometry, "R");
  const int32_t rookOnH1[] = {sq("h1")};
  EXPECT_EQ(tbEnumerate(rook, sq("d1"), rookOnH1, sq("d8")), 11816u);
  // The mirrored routine is the plain one on rank-flipped squares.
  const TbEnumerationKind& pawn = *findEnumerationKind(pawnGeometry, "P");
  const int32_t pawnOnC5[] = {sq("c5")}, pawnOnC4[] = {sq("c4")};
  EXPECT_EQ(tbEnumerateMirrored(pawn, sq("b8"), pawnOnC5, sq("g1")), tbEnumerate(pawn, sq("b1"), pawnOnC4, sq("g8")));
}

// Every kind maps the placements of each numbered king pair (men on allowed squares
// other than the first king's, like men on distinct squares) one to one onto
// 0..total-1. Checked by visiting every placement of the kinds small enough to walk.
void expectEnumerationIsDense(int geometry, const char* letters) {
  const TbEnumerationKind& kind = *findEnumerationKind(geometry, letters);
  std::vector<uint8_t> seen(static_cast<size_t>(kind.total), 0);
  int64_t placements = 0;
  for (int k1 = 0; k1 < 64; ++k1)
    for (int k2 = 0; k2 < 64; ++k2) {
      if ((*kind.kingPairs)[k1][k2] == NO_KING_PAIR) continue;
      int32_t men[MAX_KIND_MEN] = {0, 0, 0};
      // Squares are judged against the kings only, so men of different classes may share a square;
      // the totals count those placements too.
      auto allowed = [&](int man, int s) {
        // The remainder keeps the subscript inside the array for any man number.
        const int c = kind.classes[man % MAX_KIND_MEN];
        return squareRank[c][k2][s] != NO_SQUARE_RANK && s != k1;
      };
      // Men of one class in ascending order; men of different classes independent.
      auto walk = [&](auto&& self, int man) -> void {
        if (man >= kind.menCount) {
          const uint32_t index = tbEnumerate(kind, k1, men, k2);
          // A failed ASSERT leaves only this call of the lambda; the walk goes on with the next
          // placement.
          ASSERT_LT(index, static_cast<uint64_t>(kind.total)) << letters;
          ASSERT_EQ(seen[index]++, 0) << letters << " index " << index;
          ++placements;
          return;
        }
        if (man >= MAX_KIND_MEN) return;
        const bool likePrevious = man > 0 && kind.classes[man] == kind.classes[man - 1];
        // Starting above the previous like man visits each set once: two like men on 59 open
        // squares give 59 * 58 / 2 = 1711 placements, not 59 * 58.
        for (int s = likePrevious ? men[man - 1] + 1 : 0; s < 64; ++s) {
          if (!allowed(man, s)) continue;
          men[man] = s;
          self(self, man + 1);
        }
      };
      walk(walk, 0);
    }
  // In range, no index twice and as many placements as the total: together these prove that no
  // index is left out.
  EXPECT_EQ(placements, kind.total) << letters;
}

TEST_F(TableIndexTest, EnumerationIsOneToOne) {
  for (const char* kind : {"p", "P", "N", "B", "R", "Q", "pp", "PP", "NP", "QB", "BB"})
    expectEnumerationIsDense(pawnGeometry, kind);
  // "BBN" mixes a like pair with a third man of another class, so both ways of combining men meet
  // in one index.
  for (const char* kind : {"N", "B", "R", "Q", "NN", "QR", "BBN"}) expectEnumerationIsDense(pawnlessGeometry, kind);
}

}  // namespace
