#include "evaluation/pieces.h"

#include <initializer_list>

#include "board/bitboard.h"
#include "evaluation/evaltables.h"
#include "evaluation/interactions.h"
#include "evaluation/piecevalues.h"
#include "evaluation/relative.h"

namespace varnholt::evaluation {

using board::countBits;
using board::fileMask;
using board::getBishopAttacks;
using board::getKingAttacks;
using board::getKnightAttacks;
using board::getQueenAttacks;
using board::getRookAttacks;
using board::highestSquare;
using board::lightSquares;
using board::lowestSquare;
using board::pieceAttacks;
using board::popLowestSquare;
using board::rankMask;
using board::setMask;
using board::squaresBetween;

namespace {

// Written only by initMobilityTables: the score by number of counted squares.
PackedScore knightMobility[9];
PackedScore bishopMobility[14];
PackedScore rookMobility[15];
PackedScore queenMobility[28];



// What every piece of Us reads, gathered once per colour. Sets that are plain fields of
// the position or EvalInfo are read in place: copies would only add stack traffic.
template <Color Us>
struct PieceView {
  static constexpr Color Them = otherColor(Us);
  const Position& position;
  const EvalInfo& info;
  Bitboard minorCounted;  // where knights and bishops count mobility
  Bitboard outpostSquares;
  Bitboard activeTargets;     // unprotected enemy men and the enemy king zone
  Bitboard attackedKingZone;  // the enemy king zone when attacks on it count, else empty
  Bitboard enemyKingNeighbours;
  Bitboard enemyKingRookLines, enemyKingBishopLines;  // empty-board lines through the enemy king
  Square enemyKing;

  PieceView(const Position& p, const EvalInfo& i)
      : position(p),
        info(i),
        minorCounted(i.mobilityArea[Us] | (p.piecesOfColor[Them] & ~p.piecesOfType[PAWN | Them])),
        outpostSquares(~i.pawnEntry->pawnAttacksAfterPush[Them] & ~board::borderMask &
                       (relativeRankSquares<Us>(3) | relativeRankSquares<Us>(4) | relativeRankSquares<Us>(5))),
        activeTargets(i.unprotectedMen[Them] | i.kingZone[Them]),
        attackedKingZone(i.kingSafetyActive[Them] ? i.kingZone[Them] : 0),
        enemyKingNeighbours(getKingAttacks(p.kingSquare[Them])),
        enemyKingRookLines(pieceAttacks[ROOK][p.kingSquare[Them]]),
        enemyKingBishopLines(pieceAttacks[BISHOP][p.kingSquare[Them]]),
        enemyKing(p.kingSquare[Them]) {}

  Bitboard ownPawns() const { return position.piecesOfType[PAWN | Us]; }
  Bitboard enemyPawns() const { return position.piecesOfType[PAWN | Them]; }
  Bitboard occupancy() const { return position.allPieces; }
  Bitboard ownPawnAttacks() const { return info.pawnEntry->pawnAttacks[Us]; }
  Bitboard enemyPawnAttacks() const { return info.pawnEntry->pawnAttacks[Them]; }
  Bitboard mobilityArea() const { return info.mobilityArea[Us]; }
  Bitboard enemyUnprotected() const { return info.unprotectedMen[Them]; }
  Bitboard enemyHoles() const { return info.pawnEntry->holes[Them]; }
  Bitboard enemy(PieceCode kind) const { return position.piecesOfType[kind | Them]; }
  Bitboard own(PieceCode kind) const { return position.piecesOfType[kind | Us]; }
};

// What the pass of Us's pieces adds up, kept in registers and written to EvalInfo once.
struct PieceTally {
  PackedScore score;  // Us's view
  PackedScore kingAttack;
  int kingAttackHits = 0;
  int threats = 0;       // threatCount of Us
  int enemyThreats = 0;  // threatCount of the enemy: Us's pieces attacked by its pawns
  int advanced = 0;
};

// The code of the one man between the square and the enemy king, which share a line,
// or NO_PIECE when there are none or several.
template <Color Us>
PieceCode loneManBetween(const PieceView<Us>& view, Square square) {
  const Bitboard between = squaresBetween[square][view.enemyKing] & view.occupancy();
  if (between == 0 || (between & (between - 1))) return NO_PIECE;
  return view.position.board[lowestSquare(between)];
}

// The x-rays onto the enemy king of the sliders of the set, which stand on its lines,
// through one man each; counts(slider, man) says whether the pair scores.
template <Color Us, typename Counts>
PackedScore xraysFrom(const PieceView<Us>& view, Bitboard sliders, Counts counts) {
  PackedScore score;
  for (Bitboard set = sliders; set;) {
    const Square square = popLowestSquare(&set);
    const PieceCode slider = view.position.board[square], man = loneManBetween(view, square);
    if (man != NO_PIECE && counts(kindOf(slider), kindOf(man))) score += kingXrayValue[slider][man];
  }
  return score;
}

// A queen counts a knight or bishop on its rook lines, a king or rook on its diagonals.
template <Color Us>
PackedScore xrayTerms(const PieceView<Us>& view) {
  const Bitboard queens = view.own(QUEEN);
  return xraysFrom(view, (view.own(ROOK) | queens) & view.enemyKingRookLines,
                   [](PieceCode slider, PieceCode man) { return slider == ROOK || man == KNIGHT || man == BISHOP; }) +
         xraysFrom(view, (view.own(BISHOP) | queens) & view.enemyKingBishopLines,
                   [](PieceCode slider, PieceCode man) { return slider == BISHOP || man == KING || man == ROOK; });
}

// The terms that depend only on where Us's pieces stand, summed over each kind at once:
// minors and rooks standing on enemy holes, pieces attacked by enemy pawns (a threat
// counted for the enemy each), rooks and queens in the enemy half, and the x-rays.
template <Color Us>
void addStandingTerms(const PieceView<Us>& view, PieceTally& tally) {
  constexpr Color Them = otherColor(Us);
  const Bitboard minorsAndRooks = view.own(KNIGHT) | view.own(BISHOP) | view.own(ROOK);
  if (const Bitboard onHoles = minorsAndRooks & view.enemyHoles()) tally.score += ON_HOLE * countBits(onHoles);
  if (view.enemyPawnAttacks() & (minorsAndRooks | view.own(QUEEN)))
    for (PieceCode kind : {KNIGHT, BISHOP, ROOK, QUEEN})
      if (const Bitboard attacked = view.own(kind) & view.enemyPawnAttacks()) {
        const int count = countBits(attacked);
        tally.score += threatValue[PAWN | Them][kind | Us] * count;
        tally.enemyThreats += count;
      }
  const Bitboard enemyHalf = Us == WHITE ? blackHalf : whiteHalf;
  if (const Bitboard advancedRooks = view.own(ROOK) & enemyHalf) tally.advanced += countBits(advancedRooks);
  if (const Bitboard advancedQueens = view.own(QUEEN) & enemyHalf) tally.advanced += 2 * countBits(advancedQueens);
  tally.score += xrayTerms(view);
}

// The terms of one piece that read its attacks: hole squares it attacks, threats on
// enemy men and its part in the attack on the enemy king.
template <Color Us, PieceCode Kind>
void addAttackTerms(const PieceView<Us>& view, PieceTally& tally, Bitboard attacks, Bitboard threatSet,
                    Bitboard kingAttackSet) {
  constexpr Color Them = otherColor(Us);
  if (const Bitboard holes = attacks & view.enemyHoles())
    tally.score += (Kind == QUEEN ? QUEEN_HOLE_ATTACK : HOLE_ATTACK) * countBits(holes);
  // Every kind's own kind is worth nothing in its threat row.
  if (const Bitboard targets = attacks & threatSet)
    for (PieceCode victim : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN})
      if (victim != Kind && (targets & view.enemy(victim))) tally.score += threatValue[Kind | Us][victim | Them];
  if (kingAttackSet & view.attackedKingZone) {
    tally.kingAttack += makeScore(KING_ATTACK_WEIGHT[Kind], 1);
    tally.kingAttackHits += countBits(kingAttackSet & view.enemyKingNeighbours);
  }
}

template <Color Us>
Bitboard evaluateKnights(const PieceView<Us>& view, PieceTally& tally) {
  const Bitboard enemyBishops = view.enemy(BISHOP);
  const Bitboard heavyTargets = view.enemy(ROOK) | view.enemy(QUEEN);
  const Bitboard threatSet = heavyTargets | ((view.enemyPawns() | enemyBishops) & view.enemyUnprotected());
  // Squares of the colour none of the enemy's bishops stands on, when it has bishops but no knight.
  Bitboard unopposedColour = 0;
  if (view.enemy(KNIGHT) == 0 && enemyBishops) {
    if ((enemyBishops & lightSquares) == 0) unopposedColour |= lightSquares;
    if ((enemyBishops & ~lightSquares) == 0) unopposedColour |= ~lightSquares;
  }
  if (const Bitboard favoured = view.own(KNIGHT) & unopposedColour)
    tally.score += KNIGHT_FACES_WRONG_BISHOPS * countBits(favoured);
  Bitboard attackMap = 0;
  for (Bitboard knights = view.own(KNIGHT); knights;) {
    const Square square = popLowestSquare(&knights);
    const Bitboard here = Bitboard{1} << square;
    const Bitboard attacks = getKnightAttacks(square);
    attackMap |= attacks;
    tally.score += knightMobility[countBits(attacks & view.minorCounted)];
    if (view.outpostSquares & here) {
      if (!(view.ownPawnAttacks() & here)) {
        tally.score += KNIGHT_OUTPOST_UNDEFENDED;
      } else if (attacks & view.activeTargets) {
        tally.score += relativeRank<Us>(square) == 4 ? KNIGHT_OUTPOST_ACTIVE_CENTRE_RANK : KNIGHT_OUTPOST_ACTIVE;
        if (centreFilesDE & here) tally.score += KNIGHT_OUTPOST_CENTRE_FILE;
      } else {
        tally.score += KNIGHT_OUTPOST_DEFENDED;
      }
    }
    if (attacks & heavyTargets) ++tally.threats;
    addAttackTerms<Us, KNIGHT>(view, tally, attacks, threatSet, attacks);
  }
  return attackMap;
}

template <Color Us>
Bitboard evaluateBishops(const PieceView<Us>& view, PieceTally& tally) {
  constexpr Color Them = otherColor(Us);
  const PawnEntryData& pawns = *view.info.pawnEntry;
  const Bitboard heavyTargets = view.enemy(ROOK) | view.enemy(QUEEN);
  const Bitboard threatSet = heavyTargets | ((view.enemyPawns() | view.enemy(KNIGHT)) & view.enemyUnprotected());
  const Bitboard targetPawns = view.enemyPawns() & view.enemyUnprotected();
  const Bitboard occupancy = view.occupancy() & ~view.own(QUEEN);
  const int lightValue = pawns.pawnWeightOnLight[Them] / 2 - pawns.pawnWeightOnLight[Us];
  const int darkValue = pawns.pawnWeightOnDark[Them] / 2 - pawns.pawnWeightOnDark[Us];
  Bitboard attackMap = 0;
  for (Bitboard bishops = view.own(BISHOP); bishops;) {
    const Square square = popLowestSquare(&bishops);
    const Bitboard here = Bitboard{1} << square;
    const Bitboard attacks = getBishopAttacks(square, occupancy);
    attackMap |= attacks;
    tally.score += bishopMobility[countBits(attacks & view.minorCounted)];
    const bool onLight = (lightSquares & here) != 0;
    const int colourValue = onLight ? lightValue : darkValue;
    tally.score += makeScore(colourValue, colourValue);
    if (const Bitboard loose = targetPawns & (onLight ? lightSquares : ~lightSquares) & board::ranksBehind[Us][square])
      tally.score += BISHOP_TARGET_PAWN * countBits(loose);
    if (view.outpostSquares & view.ownPawnAttacks() & here)
      tally.score += (attacks & view.activeTargets) ? OUTPOST_ACTIVE : OUTPOST_DEFENDED;
    if (attacks & heavyTargets) ++tally.threats;
    addAttackTerms<Us, BISHOP>(view, tally, attacks, threatSet, attacks);
  }
  return attackMap;
}

// The open or half-open file ahead of a rook with no own pawn on its file.
template <Color Us>
PackedScore rookFileTerm(const PieceView<Us>& view, Square square) {
  constexpr Color Them = otherColor(Us);
  const Bitboard ahead = frontFileSquares[Us][square];
  const Bitboard blockers =
      ahead & (view.enemy(KNIGHT) | view.enemy(BISHOP) | view.enemyPawns()) & view.enemyPawnAttacks();
  if (blockers == 0) return (view.enemyPawns() & ahead) ? ROOK_HALF_OPEN_FILE : ROOK_OPEN_FILE;
  if (blockers & view.enemyPawns()) return ROOK_FILE_PAWN_BLOCKED;
  const Square nearest = Us == WHITE ? lowestSquare(blockers) : highestSquare(blockers);
  return isSquareSafeFromPawns(view.info, Them, nearest) ? ROOK_FILE_PIECE_SAFE : ROOK_FILE_PIECE_EXPOSED;
}

// The rook terms that need a special placement: shut in beside its king, on the
// seventh rank, in front of its last passer.
template <Color Us>
PackedScore rookPlacementTerms(const PieceView<Us>& view, Square square, Bitboard attacks) {
  const Position& position = view.position;
  const Bitboard here = Bitboard{1} << square;
  const Bitboard seventh = relativeRankSquares<Us>(6);
  PackedScore score;
  if ((castledKingSquares[Us] & here) && (attacks & centreFilesDE) == 0 &&
      countBits(attacks & rankMask[rankOf(square)] & ~position.piecesOfColor[Us]) <= 1)
    score -= (trappedRookSquares[square] & (view.ownPawns() | view.own(KING))) ? ROOK_TRAPPED_BY_KING_OR_PAWN
                                                                               : ROOK_TRAPPED;
  if ((seventh & here) && ((view.enemyPawns() & seventh) || relativeRank<Us>(view.enemyKing) >= 6))
    score += (relativeRank<Us>(view.enemyKing) == 7 && (attacks & (view.own(ROOK) | view.own(QUEEN)) & seventh))
                 ? ROOK_SEVENTH_DOUBLED
                 : ROOK_SEVENTH;
  // A lone rook in front of its last passer, with the enemy rook behind the pawn.
  if (relativeRank<Us>(square) == 7 && position.numberOfPieces[Us] - position.numberOfPawns[Us] == 2 &&
      (view.info.pawnEntry->passedPawns[Us] & shiftBack<Us>(here)) && (view.enemy(ROOK) & fileMask[fileOf(square)]) &&
      ((view.ownPawns() | view.enemyPawns()) & adjacentFiles[square]) == 0)
    score -= ROOK_BLOCKS_LAST_PASSER;
  return score;
}

template <Color Us>
Bitboard evaluateRooks(const PieceView<Us>& view, PieceTally& tally) {
  constexpr Color Them = otherColor(Us);
  const Bitboard threatSet =
      view.enemy(QUEEN) | ((view.enemy(KNIGHT) | view.enemy(BISHOP) | view.enemyPawns()) & view.enemyUnprotected());
  const Bitboard ownHeavies = view.own(QUEEN) | view.own(ROOK);
  const Bitboard xrayOccupancy = view.occupancy() & ~ownHeavies;
  // Only these squares can hold a rook whose placement terms may apply.
  const Bitboard placementSquares = castledKingSquares[Us] | relativeRankSquares<Us>(6) | relativeRankSquares<Us>(7);
  Bitboard attackMap = 0;
  for (Bitboard rooks = view.own(ROOK); rooks;) {
    const Square square = popLowestSquare(&rooks);
    const Bitboard here = Bitboard{1} << square;
    const Bitboard attacks = getRookAttacks(square, view.occupancy());
    const Bitboard xrayAttacks = (attacks & ownHeavies) ? getRookAttacks(square, xrayOccupancy) : attacks;
    attackMap |= attacks;
    tally.score += rookMobility[countBits(xrayAttacks & view.mobilityArea())];
    if (view.outpostSquares & view.ownPawnAttacks() & here)
      tally.score += (attacks & (view.info.kingZone[Them] | (view.enemyUnprotected() & rankMask[rankOf(square)])))
                         ? OUTPOST_ACTIVE
                         : OUTPOST_DEFENDED;
    if (attacks & view.enemy(QUEEN)) ++tally.threats;
    if ((view.ownPawns() & fileMask[fileOf(square)]) == 0) tally.score += rookFileTerm(view, square);
    if (placementSquares & here) tally.score += rookPlacementTerms(view, square, attacks);
    addAttackTerms<Us, ROOK>(view, tally, attacks, threatSet, xrayAttacks);
  }
  return attackMap;
}

template <Color Us>
Bitboard evaluateQueens(const PieceView<Us>& view, PieceTally& tally) {
  const Bitboard seventh = relativeRankSquares<Us>(6);
  const bool seventhTargets = (view.enemyPawns() & seventh) || relativeRank<Us>(view.enemyKing) >= 6;
  Bitboard attackMap = 0;
  for (Bitboard queens = view.own(QUEEN); queens;) {
    const Square square = popLowestSquare(&queens);
    const Bitboard attacks = getQueenAttacks(square, view.occupancy());
    attackMap |= attacks;
    tally.score += queenMobility[countBits(attacks & view.mobilityArea())];
    if ((seventh & (Bitboard{1} << square)) && seventhTargets)
      tally.score += (relativeRank<Us>(view.enemyKing) == 7 && (attacks & view.own(ROOK) & seventh))
                         ? QUEEN_SEVENTH_DOUBLED
                         : QUEEN_SEVENTH;
    addAttackTerms<Us, QUEEN>(view, tally, attacks, view.enemyUnprotected(), attacks);
  }
  return attackMap;
}

// The squares of the trap patterns' bishops, from Us's side.
template <Color Us>
constexpr Bitboard trapBishopSquares() {
  Bitboard set = 0;
  for (const BishopTrap& trap : CORNER_TRAPS) set |= Bitboard{1} << relativeSquare<Us>(trap.bishop);
  for (const BishopTrap& trap : EDGE_TRAPS) set |= Bitboard{1} << relativeSquare<Us>(trap.bishop);
  for (const BishopTrap& trap : HOME_TRAPS) set |= Bitboard{1} << relativeSquare<Us>(trap.bishop);
  return set;
}

// Each kind of trap costs once, however many of its patterns match.
template <Color Us>
PackedScore bishopTraps(const Position& position) {
  constexpr Color Them = otherColor(Us);
  const Bitboard bishops = position.piecesOfType[BISHOP | Us];
  if ((bishops & trapBishopSquares<Us>()) == 0) return PackedScore();
  // The trap squares are constants, so their bits need no table.
  auto springs = [&](const auto& traps, Bitboard trigger) {
    for (const BishopTrap& trap : traps) {
      const Bitboard bishop = Bitboard{1} << relativeSquare<Us>(trap.bishop);
      const Bitboard pawn = Bitboard{1} << relativeSquare<Us>(trap.pawn);
      if ((bishops & bishop) && (trigger & pawn)) return true;
    }
    return false;
  };
  const Bitboard enemyPawns = position.piecesOfType[PAWN | Them];
  const Bitboard blockedOwnPawns = position.piecesOfType[PAWN | Us] & shiftBack<Us>(position.allPieces);
  PackedScore score;
  if (springs(CORNER_TRAPS, enemyPawns)) score -= CORNER_TRAP_PENALTY;
  if (springs(EDGE_TRAPS, enemyPawns)) score -= EDGE_TRAP_PENALTY;
  if (springs(HOME_TRAPS, blockedOwnPawns)) score -= HOME_TRAP_PENALTY;
  return score;
}

// A body of its own per colour: one flattened body for both kept too many sets live at
// once and spilled them to the stack. Writes Us's attack maps and counters whole, and
// returns the threats the enemy's pawns make on Us's pieces, which count for the enemy.
template <Color Us>
__attribute__((noinline)) VARNHOLT_POPCOUNT_CLONES int evaluatePiecesOf(const Position& position, EvalInfo& info) {
  const PieceView<Us> view(position, info);
  PieceTally tally;
  const Bitboard knightAttacks = info.knightAttacks[Us] = evaluateKnights(view, tally);
  const Bitboard bishopAttacks = info.bishopAttacks[Us] = evaluateBishops(view, tally);
  const Bitboard rookAttacks = info.rookAttacks[Us] = evaluateRooks(view, tally);
  info.queenAttacks[Us] = evaluateQueens(view, tally);
  // The queens join the map after the king danger, which reads it without them.
  info.allAttacks[Us] = view.ownPawnAttacks() | knightAttacks | bishopAttacks | rookAttacks;
  addStandingTerms(view, tally);
  if (view.own(BISHOP)) tally.score += bishopTraps<Us>(position);
  info.score += whiteView<Us>(tally.score);
  info.kingAttack[Us] = tally.kingAttack;
  info.kingAttackHits[Us] = tally.kingAttackHits;
  info.threatCount[Us] = tally.threats;
  info.advancedPieceCount[Us] = tally.advanced;
  return tally.enemyThreats;
}

}  // namespace

void initMobilityTables() {
  PackedScore* columns[3] = {knightMobility, bishopMobility, rookMobility};
  const int counts[3] = {9, 14, 15};
  for (int kind = 0; kind < 3; ++kind)
    for (int count = 0; count < counts[kind]; ++count)
      columns[kind][count] = makeScore(MOBILITY_PAIRS[kind][count][0], MOBILITY_PAIRS[kind][count][1]);
  for (int count = 0; count < 28; ++count) {
    const int* pair = QUEEN_MOBILITY_BASE[count < 15 ? count : 15];
    queenMobility[count] =
        makeScore(pair[0] * QUEEN_MOBILITY_SCALE / 256, pair[1] * QUEEN_MOBILITY_SCALE / 256);
  }
}

VARNHOLT_POPCOUNT_CLONES void evaluatePieces(const Position& position, EvalInfo& info) {
  const int blackPawnThreats = evaluatePiecesOf<WHITE>(position, info);
  const int whitePawnThreats = evaluatePiecesOf<BLACK>(position, info);
  info.threatCount[WHITE] += whitePawnThreats;
  info.threatCount[BLACK] += blackPawnThreats;
}

int isSquareSafeFromPawns(const EvalInfo& info, Color color, Square square) {
  return (info.pawnEntry->pawnAttacksAfterPush[otherColor(color)] & setMask[square]) == 0;
}

}  // namespace varnholt::evaluation
