/*
 * Turns the pawn bitboards into sets of weak, passed, candidate, doubled and otherwise marked
 * pawns, then scores structure and passers from them. analysePawnStructure has to run first,
 * because evaluatePawnStructure reads the sets it leaves in EvalInfo and its pawn entry.
 * evaluatePassedPawns takes only passedPawns and passerPresent from that stage, but it also reads
 * kings, pieces and info.allAttacks, so it has to follow evaluatePieces, which writes that map.
 * Both colours go through the same templates in their own view, and the results are merged in
 * White's view.
 */
#include "evaluation/pawns.h"

#include <algorithm>

#include "board/bitboard.h"
#include "evaluation/evaltables.h"
#include "evaluation/relative.h"

namespace varnholt::evaluation {

using board::countBits;
using board::getKingAttacks;
using board::kingDistance;
using board::lightSquares;
using board::pieceAttacks;
using board::popLowestSquare;
using board::rankMask;
using board::setMask;

namespace {

// Weak pawns by file: [isolated][half-open file][file].
constexpr PackedScore WEAK_PAWN_PENALTY[2][2][8] = {
    {{makeScore(7, 9), makeScore(10, 10), makeScore(12, 10), makeScore(12, 10), makeScore(12, 10),
      makeScore(12, 10), makeScore(10, 10), makeScore(7, 9)},
     {makeScore(11, 13), makeScore(15, 14), makeScore(18, 14), makeScore(18, 14), makeScore(18, 14),
      makeScore(18, 14), makeScore(15, 14), makeScore(11, 13)}},
    {{makeScore(9, 9), makeScore(13, 11), makeScore(14, 11), makeScore(14, 11), makeScore(14, 11),
      makeScore(14, 11), makeScore(13, 11), makeScore(9, 9)},
     {makeScore(13, 14), makeScore(19, 16), makeScore(21, 16), makeScore(21, 16), makeScore(21, 16),
      makeScore(21, 16), makeScore(19, 16), makeScore(13, 14)}},
};
constexpr PackedScore CHAIN_BASE_PENALTY = makeScore(2, 3);
// By relative rank. Rank 6 needs no value: an enemy pawn could attack that square only from the
// last rank, so a pawn there with its file free is already passed.
constexpr PackedScore CANDIDATE_BONUS[8] = {PackedScore(),     makeScore(2, 5),   makeScore(2, 5), makeScore(5, 11),
                                            makeScore(13, 26), makeScore(32, 64), PackedScore(),   PackedScore()};
constexpr int CONNECTED_BONUS[8] = {4, 5, 5, 6, 6, 5, 5, 4};  // opening half only
constexpr PackedScore DOUBLED_PENALTY[8] = {makeScore(5, 13), makeScore(7, 15), makeScore(8, 15), makeScore(8, 15),
                                            makeScore(8, 15), makeScore(8, 15), makeScore(7, 15), makeScore(5, 13)};

// Share of 256 of the unstoppable passer's bonus, by relative rank.
constexpr int UNSTOPPABLE_SHARE[8] = {0, 0, 0, 26, 77, 154, 256, 0};
constexpr int UNSTOPPABLE_FULL_BONUS = 800;

// Passed pawns, by relative rank R with h = (R - 1)(R - 2): the opening half is
// OPENING x h, the endgame half starts at RANK x (R - 1)^2 + RANK; both are scaled by
// d / 256, d = SCALE_BASE - 3 x (3 x enemy queens + enemy rooks + enemy pieces).
constexpr int PASSER_OPENING = 20;
constexpr int PASSER_RANK = 10;
constexpr int PASSER_SCALE_BASE = 121;
// Times h, per square of king distance to the square in front of the pawn.
constexpr int PASSER_ENEMY_KING_DISTANCE = 6;
constexpr int PASSER_OWN_KING_DISTANCE = 4;
// Path bonuses, times h.
constexpr int PATH_FREE_AND_COVERED = 18;
constexpr int PATH_FREE = 14;
constexpr int PATH_BLOCKS_COVERED = 10;
constexpr int PATH_BLOCKED = 6;
// Times R - 1: an own pawn beside the passer, or else one defending it.
constexpr int PASSER_BESIDE = 20;
constexpr int PASSER_DEFENDED = 12;

// The sets of both colours that the derived sets compare with; none is kept.
struct PawnSpans {
  Bitboard frontSpan[2];   // squares strictly ahead of the colour's pawns on their files
  Bitboard attackSpan[2];  // squares the colour's pawns attack now or after advancing
  Bitboard beside[2];      // squares directly left and right of the colour's pawns
};

template <Color Us>
void analyseSpans(const Position& position, EvalInfo& info, PawnSpans& spans) {
  const Bitboard own = position.piecesOfType[PAWN | Us];
  info.pawnFrontFill[Us] = fillForward<Us>(own);
  // Shifting before filling leaves a pawn's own square out, so a pawn lies in this span only when
  // another pawn of its colour stands ahead of it.
  info.pawnRearSpan[Us] = fillBack<Us>(shiftBack<Us>(own));
  info.pawnEntry->pawnAttacks[Us] = pawnAttackSet<Us>(own);
  spans.frontSpan[Us] = shiftForward<Us>(info.pawnFrontFill[Us]);
  spans.attackSpan[Us] = pawnAttackSet<Us>(info.pawnFrontFill[Us]);
  spans.beside[Us] = shiftSideways(own);
}

// A pawn of the set counts once, and twice when a pawn of the other colour stands
// directly ahead of it.
int pawnSquareWeightOf(Bitboard pawns, Bitboard blocked) {
  int weight = 0;
  for (Bitboard set = pawns; set;) weight += pawnSquareWeight[popLowestSquare(&set)];
  for (Bitboard set = blocked; set;) weight += pawnSquareWeight[popLowestSquare(&set)];
  return weight;
}

// Reads the spans and pawnAttacks of both colours, so analyseSpans must have run for each of them
// first.
template <Color Us>
void analyseColour(const Position& position, EvalInfo& info, const PawnSpans& spans) {
  constexpr Color Them = otherColor(Us);
  const Bitboard own = position.piecesOfType[PAWN | Us], enemy = position.piecesOfType[PAWN | Them];
  const Bitboard pawns = own | enemy;
  PawnEntryData& kept = *info.pawnEntry;
  const Bitboard ownAttacks = kept.pawnAttacks[Us], enemyAttacks = kept.pawnAttacks[Them];
  const Bitboard startRank = rankMask[Us == WHITE ? 1 : 6];

  // The front pawn of a file is not marked: with White pawns on e2 and e4 only e2 is doubled, and
  // three on a file give two.
  info.doubledPawns[Us] = own & info.pawnRearSpan[Us];
  // Keeps the foremost own pawn of each file, and only if no enemy pawn stands ahead of it there.
  const Bitboard fileAheadFree = own & ~info.pawnRearSpan[Us] & ~spans.frontSpan[Them];
  kept.passedPawns[Us] = fileAheadFree & ~spans.attackSpan[Them];
  info.candidatePawns[Us] = fileAheadFree & ~kept.passedPawns[Us] & (spans.beside[Us] | spans.attackSpan[Us]);
  const Bitboard lockRanks = Us == WHITE ? rankMask[4] | rankMask[5] : rankMask[3] | rankMask[2];
  // A locked pawn is stopped by an enemy pawn directly ahead, is defended by a pawn, and can never
  // be attacked by an enemy pawn from where those now stand or may advance to.
  info.lockedPawns[Us] = own & lockRanks & shiftBack<Us>(enemy) & ownAttacks & ~spans.beside[Them] &
                         ~spans.attackSpan[Them];
  kept.passerPresent[Us] = (kept.passedPawns[Us] | info.candidatePawns[Us] | info.lockedPawns[Us]) != 0;

  // A pawn stops being weak when it can step, once or twice from its start rank, onto
  // a safe square beside a pawn of its own.
  const Bitboard safeSteps = ~pawns & ~enemyAttacks;
  const Bitboard stepTargets = safeSteps & spans.beside[Us];
  // For the double step the square passed over must be safe too, but only the final square has to
  // lie beside an own pawn.
  const Bitboard canStep = shiftBack<Us>(stepTargets) |
                           (startRank & shiftBack<Us>(safeSteps) & shiftBack<Us>(shiftBack<Us>(stepTargets)));
  info.weakPawns[Us] = own & ~spans.beside[Us] & ~spans.attackSpan[Us] & ~canStep;

  Bitboard bases = doubleAttackSources<Us>(enemy & enemyAttacks) & ~spans.attackSpan[Us];
  Bitboard chain = bases;
  // Carries each base five squares back, so for White a base on e6 also marks e5 to e1 and a weak
  // pawn anywhere below it is found.
  for (int step = 0; step < 5; ++step) chain |= bases = shiftBack<Us>(bases);
  info.chainBaseSquares[Us] = chain;

  kept.holes[Us] = holeZone[Us] & info.pawnFrontFill[Us] & ~info.pawnRearSpan[Them] & ~spans.attackSpan[Us] & ~pawns;
  info.connectedPawns[Us] = own & (spans.beside[Us] | ownAttacks);

  const Bitboard pushSafe = ~enemyAttacks | ownAttacks;
  const Bitboard singlePush = shiftForward<Us>(own) & ~pawns & pushSafe;
  // The square passed over gets the stricter test: an enemy pawn attacking it rules the double
  // step out even when an own pawn defends it, since it could capture en passant.
  const Bitboard doublePush =
      shiftForward<Us>(shiftForward<Us>(own & startRank) & ~pawns & ~enemyAttacks) & ~pawns & pushSafe;
  // The unmoved pawns stay in the set, so present attacks are included along with those after a
  // push.
  kept.pawnAttacksAfterPush[Us] = pawnAttackSet<Us>(own | singlePush | doublePush);

  const Bitboard blocked = own & shiftBack<Us>(enemy);
  kept.pawnWeightOnLight[Us] = pawnSquareWeightOf(own & lightSquares, blocked & lightSquares);
  kept.pawnWeightOnDark[Us] = pawnSquareWeightOf(own & ~lightSquares, blocked & ~lightSquares);
}

// The pawn-structure terms of Us's pawns, in Us's view.
template <Color Us>
PackedScore pawnStructureOf(const Position& position, const EvalInfo& info) {
  constexpr Color Them = otherColor(Us);
  const Bitboard own = position.piecesOfType[PAWN | Us], enemy = position.piecesOfType[PAWN | Them];
  const Bitboard pawns = own | enemy;
  PackedScore score;
  for (Bitboard set = info.weakPawns[Us]; set;) {
    const Square square = popLowestSquare(&set);
    const bool isolated = (adjacentFiles[square] & own) == 0;
    const bool halfOpen = (frontFileSquares[Us][square] & pawns) == 0;
    // For an isolated White pawn on d4 the entry is [1][1][3], 21 and 16, when no pawn of either
    // colour is ahead on the file, and [1][0][3], 14 and 11, when one is.
    score -= WEAK_PAWN_PENALTY[isolated][halfOpen][fileOf(square)];
    if (info.chainBaseSquares[Us] & setMask[square]) score -= CHAIN_BASE_PENALTY;
  }
  for (Bitboard set = info.candidatePawns[Us]; set;) {
    const Square square = popLowestSquare(&set);
    const int supporters = countBits(own & supportSquares[Us][square]);
    const int sentries = countBits(enemy & sentrySquares[Us][square]);
    // A pawn of the other colour on this square would attack just the squares from which own pawns
    // defend it, so the tables are used crosswise: Them for defenders, Us for attackers.
    const int defenders = countBits(own & pieceAttacks[PAWN | Them][square]);
    const int attackers = countBits(enemy & pieceAttacks[PAWN | Us][square]);
    if (supporters >= sentries && defenders >= attackers) score += CANDIDATE_BONUS[relativeRank<Us>(square)];
  }
  for (Bitboard set = info.connectedPawns[Us]; set;) score += CONNECTED_BONUS[fileOf(popLowestSquare(&set))];
  for (Bitboard set = info.doubledPawns[Us]; set;) score -= DOUBLED_PENALTY[fileOf(popLowestSquare(&set))];
  return score;
}

// The passed-pawn terms of Us's passers, added to info.score in White's view.
template <Color Us>
void evaluatePassersOf(const Position& position, EvalInfo& info) {
  constexpr Color Them = otherColor(Us);
  if (info.pawnEntry->passedPawns[Us] == 0) return;
  const Bitboard ownMen = position.piecesOfColor[Us], enemyMen = position.piecesOfColor[Them];
  const Square ownKing = position.kingSquare[Us], enemyKing = position.kingSquare[Them];
  const int enemyPieces = position.numberOfPieces[Them] - position.numberOfPawns[Them];  // king included
  const int enemyQueens = countBits(position.piecesOfType[QUEEN | Them]);
  const int enemyRooks = countBits(position.piecesOfType[ROOK | Them]);
  // The bonus shrinks as the enemy keeps more material: 121 - 3 = 118 against a bare king, 121 - 3
  // x (3 + 2 + 8) = 82 against a full set of pieces.
  const int scale = PASSER_SCALE_BASE - 3 * (3 * enemyQueens + enemyRooks + enemyPieces);
  const Bitboard enemyHeavies = position.piecesOfType[ROOK | Them] | position.piecesOfType[QUEEN | Them];
  const bool enemyLoneKnight = enemyPieces == 2 && position.piecesOfType[KNIGHT | Them] != 0;
  // The king's squares are added here because evaluatePieces builds allAttacks from pawns and
  // pieces without the king.
  const Bitboard ownControl = info.allAttacks[Us] | getKingAttacks(ownKing);
  const Bitboard enemyControl = info.allAttacks[Them] | getKingAttacks(enemyKing);
  const Bitboard ownPawns = position.piecesOfType[PAWN | Us];

  for (Bitboard set = info.pawnEntry->passedPawns[Us]; set;) {
    const Square square = popLowestSquare(&set);
    const int rank = relativeRank<Us>(square);
    const Square front = Us == WHITE ? square + 8 : square - 8;
    bool unstoppable = false;
    if (enemyPieces == 1 && rank >= 3) {
      // With the enemy to move, the pawn is looked up one step further back, which allows for the
      // enemy king's extra move: a White pawn on e5 is treated as on e4.
      const Square ruleSquare = position.activeColor == Them ? (Us == WHITE ? square - 8 : square + 8) : square;
      const Square promotion = makeSquare(fileOf(square), Us == WHITE ? 7 : 0);
      const bool rookFile = fileOf(square) == 0 || fileOf(square) == 7;
      // Any of three tests is enough: the enemy king is outside the rule square and no own man is
      // ahead; the own king touches both pawn and promotion square, as on d7 with a pawn on e6; or
      // the enemy has no passer, candidate or locked pawn and isUnstoppablePasser agrees.
      unstoppable =
          ((passerRuleSquare[Us][ruleSquare] & setMask[enemyKing]) == 0 &&
           (frontFileSquares[Us][square] & ownMen) == 0) ||
          (kingDistance[ownKing][square] == 1 && !(rookFile && fileOf(ownKing) == fileOf(square)) &&
           kingDistance[ownKing][promotion] <= 1) ||
          (!info.pawnEntry->passerPresent[Them] && isUnstoppablePasser(position, square, Us));
      // Goes straight into the score, so it is neither scaled nor seen by threatMargin; the king
      // distance and path terms below are then skipped.
      if (unstoppable) info.score += whiteView<Us>(makeScore(0, getUnstoppablePasserBonus(rank)));
    }
    // Gives 0, 0, 2, 6, 12 and 20 for ranks 1 to 6, so the terms multiplied by it start at rank 3.
    const int h = (rank - 1) * (rank - 2);
    int e = PASSER_RANK * (rank - 1) * (rank - 1) + PASSER_RANK;
    if (h > 0 && !unstoppable) {
      e += h * (PASSER_ENEMY_KING_DISTANCE * kingDistance[enemyKing][front] -
                PASSER_OWN_KING_DISTANCE * kingDistance[ownKing][front]);
      if (position.board[front] == NO_PIECE) {
        const Bitboard path = frontFileSquares[Us][square];
        // Squares the enemy attacks or occupies. A rook or queen behind the pawn with a clear line
        // to it bears on the whole path once the pawn advances, so then every square counts as
        // blocked.
        Bitboard blocked = (path & enemyControl) | (path & enemyMen);
        if ((enemyControl & setMask[square]) &&
            (board::getRookAttacks(square, position.allPieces) & frontFileSquares[Them][square] & enemyHeavies))
          blocked = path;
        if (blocked == 0)
          e += ((path & ~ownControl) == 0 ? PATH_FREE_AND_COVERED : PATH_FREE) * h;
        else
          e += ((blocked & ~ownControl) == 0 ? PATH_BLOCKS_COVERED : PATH_BLOCKED) * h;
        if ((path & ownMen) == 0) e += h;
      }
    }
    if (rankNeighbours[square] & ownPawns)
      e += PASSER_BESIDE * (rank - 1);
    else if (pieceAttacks[PAWN | Them][square] & ownPawns)
      e += PASSER_DEFENDED * (rank - 1);
    if (fileOf(square) == 0 || fileOf(square) == 7) {
      if (enemyLoneKnight)
        e += e / 4;
      else if (enemyHeavies)
        e -= e / 4;
    }
    // On rank 5, h is 12 and e starts at 170. Enemy king 4 away and own king 1 away add 12 x (24 -
    // 4) = 240, a free covered path without own men adds 216 + 12, making 638. At scale 82 the
    // pawn scores 76 and 204.
    const int opening = PASSER_OPENING * h * scale / 256, endgame = e * scale / 256;
    info.score += whiteView<Us>(makeScore(opening, endgame));
    // Only the largest single passer term counts, and it is stored under the opponent's colour.
    info.threatMargin[Them] = std::max({info.threatMargin[Them], opening, endgame});
  }
}

}  // namespace

void analysePawnStructure(const Position& position, EvalInfo& info) {
  PawnSpans spans;
  analyseSpans<WHITE>(position, info, spans);
  analyseSpans<BLACK>(position, info, spans);
  analyseColour<WHITE>(position, info, spans);
  analyseColour<BLACK>(position, info, spans);
}

void evaluatePawnStructure(const Position& position, EvalInfo& info) {
  // Adds to the entry instead of assigning, so a second run on the same entry would count the
  // structure twice.
  info.pawnEntry->score += pawnStructureOf<WHITE>(position, info) - pawnStructureOf<BLACK>(position, info);
}

VARNHOLT_POPCOUNT_CLONES void evaluatePassedPawns(const Position& position, EvalInfo& info) {
  evaluatePassersOf<WHITE>(position, info);
  evaluatePassersOf<BLACK>(position, info);
}

// Checks only kings, ranks and the side to move; that the pawn is passed and the enemy king bare
// is up to the caller.
int isUnstoppablePasser(const Position& position, Square square, Color color) {
  const Color enemy = otherColor(color);
  const Square ownKing = position.kingSquare[color], enemyKing = position.kingSquare[enemy];
  const int pawnRank = relativeRank(square, color);
  const int enemyKingRank = relativeRank(enemyKing, color);
  const int distance = kingDistance[ownKing][square];
  const int files = board::fileDistance[ownKing][square];
  const bool escorted =
      position.activeColor == color || distance == 1 || kingDistance[enemyKing][square] > 1;
  // On a rook file the own king must stand on the neighbouring file, not in front of or behind the
  // pawn, and an enemy king on its back rank is accepted. On other files that king must be on
  // relative rank 5 or 6 and ahead of the pawn.
  if (fileOf(square) == 0 || fileOf(square) == 7)
    return enemyKingRank >= 6 && files == 1 && distance < 3 && escorted;
  return (enemyKingRank == 5 || enemyKingRank == 6) && pawnRank < enemyKingRank && files <= 1 && distance < 3 &&
         escorted;
}

int getUnstoppablePasserBonus(int relativeRank) {
  // Adding 128 rounds to the nearest whole value: rank 4 gives 77 x 800 / 256 = 240.6, returned as
  // 241. The rank must be 0 to 7, as it is not checked.
  return (UNSTOPPABLE_SHARE[relativeRank] * UNSTOPPABLE_FULL_BONUS + 128) / 256;
}

void clearPawnCache(PawnHashEntry* table) {
  clearCacheKeys(table, PAWN_CACHE_SIZE);
}

}  // namespace varnholt::evaluation
