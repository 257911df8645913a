// Oracles over many positions: the colour-flipped twin of a position scores the same,
// and warm caches, cold caches and caches whose slot another position took all give
// the same scores.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/move.h"
#include "evaluation/evaluation.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "tests/board_fixtures.h"
#include "tests/evaluation_fixtures.h"

using namespace varnholt;
using namespace varnholt::evaluation;
using namespace varnholt::testing;

namespace {

std::vector<Move> legalMoves(const Position& position) {
  std::vector<Move> moves;
  forEveryMoveWord([&](Move move) {
    if (board::isLegalMove(position, move)) moves.push_back(move);
  });
  return moves;
}

// The positions and every position one legal move from them.
std::vector<Position> withChildren(const std::vector<Position>& roots) {
  std::vector<Position> positions;
  for (const Position& root : roots) {
    positions.push_back(root);
    auto context = makeContext(root);
    for (Move move : legalMoves(root)) {
      board::makeMove(*context, move);
      positions.push_back(context->position);
      board::unmakeMove(*context);
    }
  }
  return positions;
}

std::vector<Position> perftPositions() {
  std::vector<Position> positions;
  for (const auto& entry : loadPerftPositions()) positions.push_back(readPosition(withClocks(entry.fen)));
  return positions;
}

// Positions where single terms decide: passers on the sixth and seventh ranks with and
// without pieces, rooks and queens on open files and the seventh rank, castled kings
// under attack and kings at home with their rights, outposts, x-rays, bishop traps,
// trapped rooks, back-rank kings and locked, candidate and chain-base pawns.
const char* const TERM_FENS[] = {
    "6k1/1P3ppp/8/8/8/8/5PPP/6K1 w - - 0 1",
    "3r2k1/2P2ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
    "8/5k2/1P6/8/8/6p1/6K1/8 w - - 0 1",
    "2r3k1/1P4pp/P7/8/8/8/6PP/2R3K1 w - - 0 1",
    "6k1/1R3ppp/8/8/8/8/5PPP/6K1 w - - 0 1",
    "r4rk1/ppp2ppp/8/8/8/8/PPP2PPP/R4RK1 w - - 0 1",
    "2q3k1/1Q3ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
    "r1bq1rk1/pp3ppp/2n1pn2/2pp4/2PP4/2N1PN2/PP3PPP/R1BQ1RK1 w - - 0 8",
    "r1bq1rk1/ppp2ppp/2n2n2/3pp1N1/2B1P2Q/8/PPPP1PPP/RNB1K2R w KQ - 0 7",
    "r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 8",
    "r1bqkb1r/pppp1ppp/2n5/4N3/3Pn3/8/PPP2PPP/RNBQKB1R w KQkq - 0 5",
    "4r1k1/pp3ppp/8/3N4/2P5/1P6/P4PPP/4R1K1 b - - 0 1",
    "4k3/8/2n5/8/B7/8/8/4K3 w - - 0 1",
    "4k3/8/8/4n3/8/8/8/4Q2K b - - 0 1",
    "r3k3/B7/1p6/8/8/6P1/5b1P/4K1NR w Kq - 0 1",
    "rn1qkbnr/ppp1pppp/8/3p4/3P1B2/4P3/PPP2PPP/RN1QKBNR b KQkq - 0 3",
    "6k1/5ppp/8/8/8/8/5PPP/3q2K1 w - - 0 1",
    "1r4k1/5ppp/8/8/8/8/1q3PPP/R5K1 w - - 0 1",
    "4k3/8/3p4/2pPp3/2P1P3/8/8/4K3 w - - 0 1",
    "4k3/8/1p1p4/pPpPp3/P1P1P3/8/8/4K3 b - - 0 1",
    "8/pp3k2/8/2P5/1P6/8/5K2/8 w - - 0 1",
    "4k3/8/8/3n4/8/8/3PPP2/4K2R w K - 0 1",
};

std::vector<Position> termPositions() {
  std::vector<Position> positions;
  for (const char* fen : TERM_FENS) {
    positions.push_back(readPosition(fen));
    EXPECT_TRUE(board::isSearchablePosition(positions.back())) << fen;
  }
  return positions;
}

// Random searchable placements of thin material, where the material table, the scale
// rules, the lone-king terms and the bitbase decide.
std::vector<Position> randomEndgames() {
  const char* materials[] = {"KPk",    "KPkp",  "KRPkr", "KRPPkr", "KQPkq", "KQPPkq", "KBPkb", "KBPPkb",
                             "KBPPkn", "KNNkp", "KBNk",  "KRkn",   "KQkr",  "KBBkn",  "KRPkb", "KRBkr",
                             "KQQkr",  "KPPk",  "KBk",   "KNPkn",  "KRRkq", "Kk",     "KPPkp", "KQkp"};
  std::mt19937 random(20240611);
  std::vector<Position> positions;
  for (const char* material : materials) {
    for (int made = 0; made < 150;) {
      Position position;
      board::clearPosition(position);
      for (const char* letter = material; *letter; ++letter) {
        static const char letters[] = "KkRrNnBbPpQq";
        const PieceCode piece = static_cast<PieceCode>(4 + (std::string(letters).find(*letter)));
        Square square;
        do square = static_cast<Square>(random() % 64);
        while (position.board[square] != NO_PIECE ||
               (kindOf(piece) == PAWN && (rankOf(square) == 0 || rankOf(square) == 7)));
        position.board[square] = piece;
      }
      position.activeColor = static_cast<Color>(random() % 2);
      board::derivePositionState(position);
      if (!board::isSearchablePosition(position)) continue;
      positions.push_back(position);
      ++made;
    }
  }
  return positions;
}

// Random searchable positions with many pawns and pieces: each king castled short or
// long behind a partial shield, or at home with its rooks and rights; a random subset
// of the other pieces; three to eight pawns anywhere on ranks 2-7, so that passers,
// candidates, open files and holes of every kind occur.
std::vector<Position> randomMiddlegames(int count) {
  std::mt19937 random(20250214);
  std::vector<Position> positions;
  while (static_cast<int>(positions.size()) < count) {
    Position position;
    board::clearPosition(position);
    int rights = 0;
    auto place = [&](Square square, PieceCode piece) {
      if (position.board[square] != NO_PIECE) return false;
      position.board[square] = piece;
      return true;
    };
    auto placeAnywhere = [&](PieceCode piece, int lowRank, int highRank) {
      for (int tries = 0; tries < 64; ++tries) {
        const Square square = makeSquare(static_cast<int>(random() % 8),
                                         lowRank + static_cast<int>(random() % (highRank - lowRank + 1)));
        if (place(square, piece)) return;
      }
    };
    for (Color color = 0; color < 2; ++color) {
      const auto own = [color](Square square) { return color == WHITE ? square : square ^ 56; };
      switch (random() % 3) {
        case 0:
          place(own(G1), KING | color);
          place(own(F1), ROOK | color);
          for (Square pawn : {F2, G2, H2, H3, G3})
            if (random() % 3) place(own(pawn), PAWN | color);
          break;
        case 1:
          place(own(random() % 2 ? B1 : C1), KING | color);
          place(own(D1), ROOK | color);
          for (Square pawn : {A2, B2, C2, A3, B3})
            if (random() % 3) place(own(pawn), PAWN | color);
          break;
        default:
          place(own(E1), KING | color);
          if (random() % 4) place(own(A1), ROOK | color), rights |= color == WHITE ? 2 : 8;
          if (random() % 4) place(own(H1), ROOK | color), rights |= color == WHITE ? 1 : 4;
          break;
      }
      for (PieceCode kind : {QUEEN, ROOK, BISHOP, BISHOP, KNIGHT, KNIGHT})
        if (random() % 10 < 6) placeAnywhere(kind | color, 0, 7);
      for (int pawns = 3 + static_cast<int>(random() % 6); pawns > 0; --pawns) placeAnywhere(PAWN | color, 1, 6);
    }
    position.castlingRights = static_cast<uint8_t>(rights);
    position.activeColor = static_cast<Color>(random() % 2);
    board::derivePositionState(position);
    if (board::isSearchablePosition(position)) positions.push_back(position);
  }
  return positions;
}

std::vector<Position> allPositions() {
  std::vector<Position> positions = withChildren(perftPositions());
  for (const std::vector<Position>& more :
       {withChildren(termPositions()), randomEndgames(), withChildren(randomMiddlegames(300))})
    positions.insert(positions.end(), more.begin(), more.end());
  return positions;
}

}  // namespace

TEST(Evaluation, ColourFlipGivesTheSameScore) {
  EvaluationCaches caches;
  for (const Position& position : allPositions()) {
    const Position flipped = colourFlipped(position);
    ASSERT_EQ(colourFlipped(flipped), position) << fenOf(position);
    ASSERT_EQ(caches.evaluate(position), caches.evaluate(flipped)) << fenOf(position) << " / " << fenOf(flipped);
    EvalInfo info, flippedInfo;
    evaluatePosition(position, info, caches.pawns.data(), caches.shelters.data());
    evaluatePosition(flipped, flippedInfo, caches.pawns.data(), caches.shelters.data());
    ASSERT_EQ(info.threatMargin[WHITE], flippedInfo.threatMargin[BLACK]) << fenOf(position);
    ASSERT_EQ(info.threatMargin[BLACK], flippedInfo.threatMargin[WHITE]) << fenOf(position);
  }
}

// A warm call finds its work record full of another byte than the cold call did, so a
// term that read a field the pawn cache does not restore would score differently.
TEST(Evaluation, ColdAndWarmCachesGiveTheSameScores) {
  const std::vector<Position> positions = allPositions();
  EvaluationCaches warm;
  std::vector<int> first;
  for (const Position& position : positions) first.push_back(warm.evaluate(position, 0x00));
  for (size_t i = 0; i < positions.size(); ++i) {
    ASSERT_EQ(warm.evaluate(positions[i], 0xA5), first[i]) << fenOf(positions[i]);
    if (i % 97 == 0) {
      EvaluationCaches cold;
      ASSERT_EQ(cold.evaluate(positions[i], 0x3C), first[i]) << fenOf(positions[i]);
    }
  }
}

// Pairs of positions whose pawn keys, or shelter keys, share a slot: after the other
// position took the slot, each still gets its own entry.
TEST(Evaluation, CollidingCacheSlotsNeverServeTheOtherPosition) {
  const std::vector<Position> positions = randomMiddlegames(6000);
  EvaluationCaches caches, fresh;
  auto coldEvaluation = [&](const Position& position) {
    clearPawnCache(fresh.pawns.data());
    clearShelterCache(fresh.shelters.data());
    return fresh.evaluate(position);
  };
  auto coldShelter = [&](const Position& position) {
    clearShelterCache(fresh.shelters.data());
    return getKingShelterValue(position, WHITE, fresh.shelters.data());
  };
  std::unordered_map<uint64_t, size_t> pawnSlots, shelterSlots;
  int pawnPairs = 0, shelterPairs = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    const Position& position = positions[i];
    const auto [pawnSlot, newPawnSlot] = pawnSlots.emplace(position.pawnHashValue & (PAWN_CACHE_SIZE - 1), i);
    const Position& pawnRival = positions[pawnSlot->second];
    if (!newPawnSlot && pawnRival.pawnHashValue != position.pawnHashValue) {
      const int rivalValue = coldEvaluation(pawnRival), value = coldEvaluation(position);
      EXPECT_EQ(caches.evaluate(pawnRival), rivalValue);
      EXPECT_EQ(caches.evaluate(position), value) << fenOf(position) << " after " << fenOf(pawnRival);
      EXPECT_EQ(caches.evaluate(pawnRival), rivalValue) << fenOf(pawnRival) << " after " << fenOf(position);
      const PawnEntryData rivalEntry = *caches.prepared(pawnRival).pawnEntry;
      const PawnEntryData entry = *caches.prepared(position).pawnEntry;
      if (std::memcmp(&rivalEntry, &entry, sizeof entry) != 0) ++pawnPairs;
    }
    const uint64_t shelterKey = shelterHashKey(position, WHITE);
    const auto [shelterSlot, newShelterSlot] = shelterSlots.emplace(shelterKey & (SHELTER_CACHE_SIZE - 1), i);
    const Position& shelterRival = positions[shelterSlot->second];
    if (!newShelterSlot && shelterHashKey(shelterRival, WHITE) != shelterKey) {
      ShelterHashEntry* cache = caches.shelters.data();
      const int rivalValue = coldShelter(shelterRival), value = coldShelter(position);
      EXPECT_EQ(getKingShelterValue(shelterRival, WHITE, cache), rivalValue);
      EXPECT_EQ(getKingShelterValue(position, WHITE, cache), value) << fenOf(position) << " after " << fenOf(shelterRival);
      EXPECT_EQ(getKingShelterValue(shelterRival, WHITE, cache), rivalValue)
          << fenOf(shelterRival) << " after " << fenOf(position);
      if (value != rivalValue) ++shelterPairs;
    }
  }
  // Enough pairs whose entries differ for a wrong hit to show.
  EXPECT_GE(pawnPairs, 20);
  EXPECT_GE(shelterPairs, 5);
}
