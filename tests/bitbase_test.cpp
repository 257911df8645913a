// The king-and-pawn bitbase against a brute-force solver of its own, its index and
// the content rules of the stored table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "board/bitboard.h"
#include "evaluation/bitbase.h"
#include "tests/board_fixtures.h"
#include "tests/evaluation_fixtures.h"

using namespace varnholt;
using namespace varnholt::evaluation;
using namespace varnholt::testing;

namespace {

// King and White pawn against king, solved by plain forward iteration over every
// placement: value[side to move][pawn][white king][black king], 0 draw, 1 the side to
// move wins, 2 it loses.
class KingPawnSolver {
 public:
  KingPawnSolver() : value(2 * 64 * 64 * 64, 0) {
    for (int rank = 6; rank >= 1; --rank)
      for (int file = 0; file < 8; ++file) solvePawn(file + 8 * rank);
  }
  int result(int toMove, int pawn, int whiteKing, int blackKing) const {
    return value[((toMove * 64 + pawn) * 64 + whiteKing) * 64 + blackKing];
  }
  static bool isLegal(int toMove, int pawn, int whiteKing, int blackKing) {
    if (whiteKing == blackKing || distance(whiteKing, blackKing) <= 1) return false;
    if (pawn == whiteKing || pawn == blackKing) return false;
    return toMove == BLACK || !pawnAttacks(pawn, blackKing);  // Black may not be left in check
  }

 private:
  std::vector<int8_t> value;

  int8_t& at(int toMove, int pawn, int whiteKing, int blackKing) {
    return value[((toMove * 64 + pawn) * 64 + whiteKing) * 64 + blackKing];
  }
  static int distance(int a, int b) { return std::max(std::abs(a % 8 - b % 8), std::abs(a / 8 - b / 8)); }
  static bool pawnAttacks(int pawn, int square) {
    return square / 8 == pawn / 8 + 1 && std::abs(square % 8 - pawn % 8) == 1;
  }
  static std::vector<int> neighbours(int square) {
    std::vector<int> result;
    for (int df = -1; df <= 1; ++df)
      for (int dr = -1; dr <= 1; ++dr) {
        const int file = square % 8 + df, rank = square / 8 + dr;
        if ((df || dr) && file >= 0 && file < 8 && rank >= 0 && rank < 8) result.push_back(file + 8 * rank);
      }
    return result;
  }
  // Whether a queen (or rook) on square, with the White king on whiteKing and the
  // Black king looked through, attacks target.
  static bool pieceAttacks(int square, int target, int whiteKing, bool queen) {
    for (int df = -1; df <= 1; ++df)
      for (int dr = -1; dr <= 1; ++dr) {
        if (!(df || dr) || (!queen && df && dr)) continue;
        int file = square % 8 + df, rank = square / 8 + dr;
        for (; file >= 0 && file < 8 && rank >= 0 && rank < 8; file += df, rank += dr) {
          if (file + 8 * rank == target) return true;
          if (file + 8 * rank == whiteKing) break;
        }
      }
    return false;
  }
  // Black to move after White promotes on square: 2 when Black loses, 0 for a draw.
  static int afterPromotion(int square, int whiteKing, int blackKing) {
    if (distance(blackKing, square) == 1 && distance(whiteKing, square) > 1) return 0;  // taken
    for (bool queen : {true, false}) {
      const bool check = pieceAttacks(square, blackKing, whiteKing, queen);
      bool canMove = false;
      for (int to : neighbours(blackKing))
        if (to != square && distance(to, whiteKing) > 1 && !pieceAttacks(square, to, whiteKing, queen)) canMove = true;
      if (check || canMove) return 2;
    }
    return 0;  // stalemate whatever it becomes
  }
  // The side to move's result from its children's results (each from the child's
  // side to move): wins when one child is lost, loses when all are won.
  static int8_t combine(const std::vector<int>& children, bool inCheck) {
    if (children.empty()) return inCheck ? 2 : 0;
    bool allWon = true;
    for (int child : children) {
      if (child == 2) return 1;
      if (child != 1) allWon = false;
    }
    return allWon ? 2 : 0;
  }
  void solvePawn(int pawn) {
    for (bool changed = true; changed;) {
      changed = false;
      for (int toMove = 0; toMove < 2; ++toMove)
        for (int wk = 0; wk < 64; ++wk)
          for (int bk = 0; bk < 64; ++bk) {
            if (!isLegal(toMove, pawn, wk, bk)) continue;
            std::vector<int> children;
            bool inCheck = false;
            if (toMove == WHITE) {
              for (int to : neighbours(wk))
                if (to != pawn && distance(to, bk) > 1) children.push_back(at(BLACK, pawn, to, bk));
              const int push = pawn + 8;
              if (push != wk && push != bk) {
                if (push >= 56) {
                  children.push_back(afterPromotion(push, wk, bk));
                } else {
                  children.push_back(at(BLACK, push, wk, bk));
                  if (pawn < 16 && pawn + 16 != wk && pawn + 16 != bk) children.push_back(at(BLACK, pawn + 16, wk, bk));
                }
              }
            } else {
              inCheck = pawnAttacks(pawn, bk);
              for (int to : neighbours(bk)) {
                if (distance(to, wk) <= 1 || pawnAttacks(pawn, to)) continue;
                children.push_back(to == pawn ? 0 : at(WHITE, pawn, wk, to));
              }
            }
            const int8_t result = combine(children, inCheck);
            if (result != at(toMove, pawn, wk, bk)) {
              at(toMove, pawn, wk, bk) = result;
              changed = true;
            }
          }
    }
  }
};

int expectedProbe(int result) { return result == 0 ? KING_PAWN_DRAW : result == 1 ? KING_PAWN_WIN : KING_PAWN_LOSS; }

int storedEntry(uint32_t index) { return (KingPawnBitbase[index >> 3] >> (index & 7)) & 3; }

}  // namespace

TEST(KingPawnBitbase, EveryOnePawnEntryMatchesABruteForceSolution) {
  const KingPawnSolver solver;
  int checked = 0;
  for (int pawn = 8; pawn < 56; ++pawn)
    for (int wk = 0; wk < 64; ++wk)
      for (int bk = 0; bk < 64; ++bk)
        for (int toMove = 0; toMove < 2; ++toMove) {
          if (!KingPawnSolver::isLegal(toMove, pawn, wk, bk)) continue;
          const int expected = expectedProbe(solver.result(toMove, pawn, wk, bk));
          const Position white = positionOf({{wk, WHITE_KING}, {bk, BLACK_KING}, {pawn, WHITE_PAWN}}, toMove);
          ASSERT_EQ(probeKingPawnBitbase(white), expected) << fenOf(white);
          // The same placement with the colours swapped: Black's pawn, the other side to move.
          const Position black = colourFlipped(white);
          ASSERT_EQ(probeKingPawnBitbase(black), expected) << fenOf(black);
          ++checked;
        }
  EXPECT_GT(checked, 300000);
}

TEST(KingPawnBitbase, ListedResults) {
  struct Case {
    const char* fen;
    int expected;
  };
  const Case cases[] = {
      {"3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", KING_PAWN_WIN},
      {"8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", KING_PAWN_DRAW},
      {"8/3k4/8/3K4/3P4/8/8/8 b - - 0 1", KING_PAWN_LOSS},
      {"k7/8/8/8/8/8/P7/2K5 w - - 0 1", KING_PAWN_DRAW},
      {"7K/8/8/8/8/4k3/4p3/8 w - - 0 1", KING_PAWN_LOSS},
      {"7K/8/8/8/8/4k3/4p3/8 b - - 0 1", KING_PAWN_WIN},
      {"8/8/8/8/8/8/8/K1k5 w - - 0 1", KING_PAWN_WIN},   // bare kings apart: never a draw
      {"8/P7/k7/8/8/8/p7/1K6 w - - 0 1", KING_PAWN_DRAW},  // two pawns: promotions simplified
      {"8/P7/8/8/8/7p/8/K6k w - - 0 1", KING_PAWN_WIN},   // White queens first and stops h3
  };
  for (const Case& c : cases) EXPECT_EQ(probeKingPawnBitbase(readPosition(c.fen)), c.expected) << c.fen;
}

TEST(KingPawnBitbase, IndexNormalisesSideAndWing) {
  // White Ke6, Pe5 against Ke8 reads the entry of Kd6, Pd5 against Kd8.
  const Position position = readPosition("4k3/8/4K3/4P3/8/8/8/8 w - - 0 1");
  EXPECT_EQ(getKingPawnBitbaseIndex(position), computeKingPawnBitbaseIndex(D6, D8, D5, NO_PAWN_SQUARE));
  EXPECT_EQ(storedEntry(getKingPawnBitbaseIndex(position)), 1);
  // Black to move plays White in the frame: Black's Kd5, Pe5 become Kd4, Pe4, and Kh1 Kh8.
  const Position black = readPosition("8/8/8/3kp3/8/8/8/7K b - - 0 1");
  EXPECT_EQ(getKingPawnBitbaseIndex(black), computeKingPawnBitbaseIndex(D4, H8, E4, NO_PAWN_SQUARE));
  // Bare kings read the pawnless block.
  const Position bare = readPosition("8/8/8/8/8/8/8/K1k5 w - - 0 1");
  EXPECT_EQ(getKingPawnBitbaseIndex(bare) / 4096, static_cast<uint32_t>(KING_PAWN_PAWNLESS_BLOCK));
  EXPECT_EQ(foldSquareToHalfBoard(D8), 31);
}

TEST(KingPawnBitbase, StoredTableKeepsItsContentRules) {
  for (int block = 0; block < KING_PAWN_BLOCK_COUNT; ++block) {
    const int whitePawn = block % 49 + 8, blackPawn = block / 49 + 8;
    for (int bk = 0; bk < 64; ++bk)
      for (int rank = 0; rank < 8; ++rank)
        for (int file = 0; file < 4; ++file) {
          const int wk = file + 8 * rank;
          const int entry = storedEntry(computeKingPawnBitbaseIndex(wk, bk, whitePawn, blackPawn));
          ASSERT_NE(entry, 3);
          auto onKing = [&](int pawn) { return pawn != NO_PAWN_SQUARE && (pawn == wk || pawn == bk); };
          const bool impossible = board::kingDistance[wk][bk] <= 1 || onKing(whitePawn) || onKing(blackPawn) ||
                                  (whitePawn == blackPawn && whitePawn != NO_PAWN_SQUARE);
          if (whitePawn == NO_PAWN_SQUARE && blackPawn == NO_PAWN_SQUARE && !impossible) {
            ASSERT_EQ(entry, 1);
          } else if (impossible) {
            ASSERT_EQ(entry, 0) << block << " " << wk << " " << bk;
          } else if (blackPawn == NO_PAWN_SQUARE) {
            ASSERT_NE(entry, 2);  // only the side to move has a pawn: it cannot lose
          } else if (whitePawn == NO_PAWN_SQUARE) {
            ASSERT_NE(entry, 1);  // only the other side has one: the side to move cannot win
          }
        }
  }
}

// The whole stored table, digested (64-bit FNV-1a) and compared with the digest of the
// table the solver gave when it swept every king square until nothing changed: a faster
// order of work must give the same table.
TEST(KingPawnBitbase, StoredTableIsTheSolvedOne) {
  uint64_t digest = 0xCBF29CE484222325ull;
  for (uint8_t byte : KingPawnBitbase) digest = (digest ^ byte) * 0x100000001B3ull;
  EXPECT_EQ(digest, 0xEE3D124EB1CEA14Aull);
}
