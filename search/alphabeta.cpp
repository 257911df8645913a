// The node search: fail-soft principal-variation alpha-beta over depths in half plies,
// with the transposition table, endgame tables, razoring, the static-evaluation cut, the
// null move with verification, internal iterative deepening, check, recapture, pawn and
// singular extensions, late-move pruning and reductions.
#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/movepicker.h"
#include "board/position.h"
#include "evaluation/evaluation.h"
#include "protocol/parameters.h"
#include "search/hashtable.h"
#include "search/margins.h"
#include "search/nodeshared.h"
#include "search/predicates.h"
#include "search/search.h"
#include "tables/tablebase.h"

namespace varnholt::search {

using namespace board;

namespace {

// The kinds of search one node can be asked for, by its excludedMove.
inline bool isOrdinarySearch(Move excludedMove) { return excludedMove == NO_MOVE; }
inline bool isInnerSearch(Move excludedMove) { return excludedMove == NULL_MOVE; }  // verification, deepening
inline bool isSingularTest(Move excludedMove) { return excludedMove != NO_MOVE && excludedMove != NULL_MOVE; }

inline bool hasPieceBesidesKingAndPawns(const Position& position, Color color) {
  return getNonPawnCount(position, color) > 1;
}

inline void penaliseHistory(SearchContext& context, Move move, int depth) {
  uint16_t& counter = context.historyTable[getHistoryIndex(move, context.position)];
  counter = static_cast<uint16_t>(counter - depth * counter / 256);
}
inline void rewardHistory(SearchContext& context, Move move, int depth) {
  uint16_t& counter = context.historyTable[getHistoryIndex(move, context.position)];
  counter = static_cast<uint16_t>(counter + depth * (HISTORY_MAX - counter) / 256);
}

// Shifts the score by the distance from the root, so that a win reached sooner scores higher and a
// loss reached later scores less badly.
inline int tablebaseScore(const SearchContext& context, int value, int ply) {
  if (value == 0) return drawScoreOf(context);
  return value > 0 ? value - ply : value + ply;
}

// Half plies of extension for a move already made; the rules are tried in a fixed order
// and the first final one decides.
struct MoveTraits {
  // The side that moved was in check before the move; givesCheck is about the opponent after it.
  bool inCheck;
  bool pvNode;
  bool givesCheck;
  bool recapture;
  bool pieceRecapture;
  bool pieceCapture;
  // The number of moves in the picker's list; it is consulted only when inCheck is set.
  int evasionCount;
  int depth;
  Square to;
  Color mover;
};

// Expects the position after the move, so the moved piece is read from its target square and a
// promoted pawn no longer counts as a pawn. The result is 0, 1 or 2; 2 gives back the whole ply
// that the move costs.
int computeExtension(const Position& position, const MoveTraits& move) {
  int extension = 0;
  bool checkRulesDone = false;
  if (move.inCheck) {
    if (move.evasionCount <= 1) return 2;
    if (move.evasionCount == 2 && move.pvNode) {
      if (move.givesCheck) return 2;
      extension = 1;
      // Skips the recapture rule and the plain check rule, while the later rules can still raise
      // the 1 to 2.
      checkRulesDone = true;  // on to the principal-variation rules
    }
  }
  if (!checkRulesDone) {
    if (move.pieceRecapture) extension = 1;
    if (move.givesCheck) return 2;
  }
  if (!move.pvNode) return extension;
  PieceCode landed = position.board[move.to];
  if (kindOf(landed) == PAWN) {
    // Ranks count from 0 on the mover's own side, so 5 and 6 are its sixth and seventh ranks. A
    // black pawn on e3 has rank 2 and gives 7 - 2 = 5.
    int relativeRank = move.mover == WHITE ? rankOf(move.to) : 7 - rankOf(move.to);
    if (relativeRank == 5 || relativeRank == 6 || isPassedPawnSquare(position, move.to, move.mover)) return 2;
  }
  if (move.recapture) return 2;
  if (move.pieceCapture) {
    if (move.depth >= DEEP_CAPTURE_DEPTH) return 2;
    // Extends captures that leave both sides with the same count of at most two, where the
    // position has come down to very little material.
    int whiteMen = getNonPawnCount(position, WHITE);
    if (whiteMen <= 2 && getNonPawnCount(position, BLACK) == whiteMen) return 2;
  }
  return extension;
}

// The null move: the side to move passes, and a shallower search of the reply must still
// fail high; from NULL_MOVE_VERIFY_DEPTH on a reduced search of the node itself must
// confirm it. A reduced move whose threat is connected to it fails low, so that the
// parent searches it again at full depth. True, with the node's value, when the null move
// decides the node; threatMove is the reply's first move either way (NO_MOVE for none).
bool nullMoveDecides(SearchContext& context, int alpha, int beta, int ply, int depth, bool reducedMove,
                     PvLine& childPv, Move& threatMove, int& result) {
  Position& position = context.position;
  const Move previousMove = context.plyRecords[ply - 1].move;
  int staticEval = getCachedStaticEval(context, ply);
  int nullDepth = depth - NULL_MOVE_REDUCTION;
  if (depth >= NULL_MOVE_DEEP_DEPTH &&
      staticEval > beta + protocol::readParameter(protocol::evaluationParameters.pawnEndgame))
    nullDepth = depth - NULL_MOVE_DEEP_REDUCTION;
  if (depth >= NULL_MOVE_SCALED_DEPTH) nullDepth -= 2 * (depth / 8);
  makeMoveBySide(context, NULL_MOVE);
  prefetchHashWindow(*context.hashTable, position.hashValue);
  evaluation::prefetchEvalEntry(position, context.evalCache);
  context.plyRecords[ply].givesCheck = 0;
  int value = -searchAlphaBeta(context, -beta, -beta + 1, ply + 1, nullDepth, false, false, &childPv, NO_MOVE);
  unmakeMove(context);
  threatMove = childPv.length > 0 ? static_cast<Move>(childPv.moves[0]) : NO_MOVE;
  if (value >= beta) {
    const int mateBound = MATE_VALUE + 1 - ply;
    if (depth < NULL_MOVE_VERIFY_DEPTH) return result = value < mateBound ? value : mateBound, true;
    int verified = searchAlphaBeta(context, alpha, beta, ply, depth - NULL_MOVE_VERIFY_REDUCTION, false, false,
                                   &childPv, NULL_MOVE);
    if (verified >= beta) return result = value, true;
  } else if (reducedMove && depth >= CONNECTED_THREAT_MIN_DEPTH && threatMove != NO_MOVE &&
             isMoveConnected(previousMove, threatMove, position)) {
    return result = beta - 1, true;
  }
  return false;
}

// Late-move pruning of a quiet move in a node that allows it: past the move count of its
// depth, a move that pushes no passed pawn, does not castle, gives no check and does not
// answer the null move's threat is not searched. The counts come first: most moves that
// reach this test are still inside them. Neither the count nor the best value falls, so
// once pruning applies it applies to every later quiet move of the node.
bool lateMovePruningApplies(int movesSearched, int depth, int bestValue) {
  return movesSearched >= LMP_MIN_MOVES && movesSearched > lmpMoveCount[depth < 31 ? depth : 31] &&
         bestValue > -MATE_THRESHOLD;
}
inline bool keepsLateMove(Position& position, NodeCheckSquares& checkSquares, Move move, Move threatMove) {
  const Square from = getMoveFrom(move), to = getMoveTo(move);
  const PieceCode piece = position.board[from];
  if (kindOf(piece) == PAWN && isPassedPawnSquare(position, to, colorOf(piece))) return true;
  if (kindOf(piece) == KING && kingDistance[from][to] == 2) return true;  // castling
  return moveGivesCheck(position, checkSquares.get(), move) ||
         (threatMove != NO_MOVE && moveAddressesThreat(move, threatMove, position));
}

// The singular test of the hash move, which is made: unmade, every other move searched at
// half depth must fail below the entry's value, read again now, less SINGULAR_MARGIN;
// then the move is made again.
bool isHashMoveSingular(SearchContext& context, const HashEntry& hashEntry, Move move, Move hashMove, int ply,
                        int depth, bool givesCheck) {
  int threshold = scoreFromHash(getTtEntryValue(loadWord(hashEntry.data)), ply) - SINGULAR_MARGIN;
  if (threshold < -MATE_VALUE + 1 || threshold > MATE_VALUE) return false;
  unmakeMove(context);
  PvLine scratch;
  int value = searchAlphaBeta(context, threshold - 1, threshold, ply, depth / 2, false, false, &scratch, hashMove);
  makeMoveBySide(context, move);
  context.plyRecords[ply].givesCheck = givesCheck ? 1 : 0;
  return value < threshold;
}

}  // namespace

int searchAlphaBetaNode(SearchContext& context, int alpha, int beta, int ply, int depth, bool pvNode,
                        bool reducedMove, PvLine* pvOut, Move excludedMove) {
  Position& position = context.position;
  PlyRecord& record = context.plyRecords[ply];
  const PlyRecord& previous = context.plyRecords[ply - 1];

  // 1. Node-local state.
  int bestValue = NO_VALUE;
  Move hashMove = NO_MOVE;
  Move threatMove = NO_MOVE;
  Move bestMove = NO_MOVE;
  int movesSearched = 0;
  bool singularCandidate = false;
  const HashEntry* hashEntry = nullptr;
  const bool inCheck = previous.givesCheck != 0;
  const Move previousMove = previous.move;
  const Color side = position.activeColor;
  const bool seventhRankPawn = (position.piecesOfType[PAWN | side] & seventhRankMask[side]) != 0;
  const int alphaIn = alpha;
  const bool collectPv = context.eventCallback != nullptr;
  record.evalValid = 0;
  pvOut->length = 0;
  PvLine childPv;
  childPv.length = 0;
  childPv.moves[0] = NO_MOVE;

  // 2-6. Counting, stop, draws (searchAlphaBeta has handed the shallow nodes over).
  if (countNodeAndPollStop(context)) return 0;
  if (position.halfMoveClock > 100) return drawScoreOf(context);
  if (isRepetition(context)) return drawScoreOf(context);

  // 7. Endgame knowledge, not next to the root and only in ordinary searches.
  if (ply >= 2 && isOrdinarySearch(excludedMove)) {
    if ((pvNode || depth >= TABLEBASE_MIN_DEPTH) &&
        position.numberOfPieces[WHITE] + position.numberOfPieces[BLACK] <= TABLEBASE_MAX_MEN &&
        tables::tablebasesAreAvailable()) {
      int value = tables::probeTablebase(position);
      if (value != tables::TABLEBASE_NO_RESULT) {
        ++context.tbHits;
        return tablebaseScore(context, value, ply);
      }
    }
    if (depth / 2 >= KING_PAWN_DRAW_MIN_PLIES && evaluation::isKingPawnMaterial(position) && getCachedStaticEval(context, ply) == 0)
      return 0;
  }

  // 8. Transposition table.
  if (!isSingularTest(excludedMove)) {
    uint64_t data;
    hashEntry = probeHashTable(*context.hashTable, position.hashValue, &data);
    if (hashEntry != nullptr) {
      hashMove = static_cast<Move>(getTtEntryMove(data));
      if (hashMove != NO_MOVE && !isPseudoLegalMove(position, hashMove)) hashMove = NO_MOVE;
      if (hashMove != NO_MOVE && collectPv) prependMoveToPv(childPv, *pvOut, hashMove);
      int bound = ttEntryBound(data);
      if (!pvNode && isOrdinarySearch(excludedMove) && isTtEntryDeepEnough(data, depth)) {
        int value = scoreFromHash(getTtEntryValue(data), ply);
        if (bound == BOUND_EXACT) return value;
        if (bound == BOUND_LOWER && value >= beta) return value >= MATE_THRESHOLD ? beta : value;
        if (bound == BOUND_UPPER && value <= alpha) return value <= -MATE_THRESHOLD ? alpha : value;
      }
      singularCandidate = depth >= (pvNode ? SINGULAR_PV_DEPTH : SINGULAR_NON_PV_DEPTH) &&
                          isOrdinarySearch(excludedMove) && hashMove != NO_MOVE && bound == BOUND_LOWER &&
                          isTtEntryDeepEnough(data, depth - SINGULAR_ENTRY_SLACK);
    }
  }

  // 9-10. Depth limit and mate distance.
  if (ply >= MAX_SEARCH_PLY) return getCachedStaticEval(context, ply);
  if (int cut; narrowToMateDistance(ply, inCheck, alpha, beta, cut)) return cut;

  saveUndoRecord(context);

  const bool quietWindow = alpha > -MATE_THRESHOLD && beta < MATE_THRESHOLD;
  const bool prunable = !pvNode && !inCheck && isOrdinarySearch(excludedMove);

  // 12. Razoring.
  if (prunable && depth / 2 <= RAZOR_MAX_PLIES && !isNullMove(previousMove) && hashMove == NO_MOVE && quietWindow &&
      !seventhRankPawn) {
    int threshold = alpha - RAZOR_MARGIN[depth / 2];
    if (getCachedStaticEval(context, ply) < threshold) {
      int value = quiescenceSearch(context, threshold - 1, threshold, ply, 0, false, pvOut);
      if (value < threshold) return value;
    }
  }

  // 13. Static-evaluation cut.
  const bool hasPieces = hasPieceBesidesKingAndPawns(position, side);
  if (prunable && depth < STATIC_CUT_MAX_DEPTH && quietWindow && hasPieces) {
    int staticEval = getCachedStaticEval(context, ply);
    if (staticEval > beta + STATIC_CUT_PER_DEPTH * depth + STATIC_CUT_BASE) return staticEval;
  }

  // 14. Null move with verification. The evaluation test comes first: the node's
  // evaluation is mostly known by now, and it fails more often than the move count.
  if (prunable && depth >= NULL_MOVE_MIN_DEPTH && hasPieces &&
      getCachedStaticEval(context, ply) >= beta - protocol::readParameter(protocol::evaluationParameters.threatLimit) &&
      countUnpinnedPieceMoves(position, side) >= NULL_MOVE_MIN_PIECE_MOVES) {
    if (int value; nullMoveDecides(context, alpha, beta, ply, depth, reducedMove, childPv, threatMove, value))
      return value;
  }

  // 15. Internal iterative deepening.
  if (hashMove == NO_MOVE &&
      (pvNode ? depth >= IID_PV_DEPTH
              : depth >= IID_NON_PV_DEPTH && !inCheck && getCachedStaticEval(context, ply) >= beta - IID_MARGIN)) {
    int innerDepth = pvNode ? depth - IID_PV_REDUCTION : depth / 2;
    Move innerExclusion = isOrdinarySearch(excludedMove) ? NULL_MOVE : excludedMove;
    searchAlphaBeta(context, alpha, beta, ply, innerDepth, pvNode, false, &childPv, innerExclusion);
    if (childPv.length > 0 && isPseudoLegalMove(position, childPv.moves[0])) hashMove = childPv.moves[0];
  }

  // 16. Killers and the picker.
  inheritKillerMoves(context, ply);
  MovePicker picker;
  initMovePicker(picker, position, record.killers, context.historyTable, hashMove, inCheck ? 1 : 0);

  const Square previousTo = getMoveTo(previousMove);
  const bool lateMovesPrunable = !pvNode && !inCheck && !seventhRankPawn && !isInnerSearch(excludedMove);
  NodeCheckSquares checkSquares(position);
  for (Move move = getNextMove(picker); move != NO_MOVE; move = getNextMove(picker)) {
    const int stage = stageTable[picker.stageIndex];
    const Square from = getMoveFrom(move);
    const Square to = getMoveTo(move);
    const PieceCode movingPiece = position.board[from];
    const PieceCode captured = position.board[to];
    const bool pawnMove = kindOf(movingPiece) == PAWN;
    const bool enPassant = pawnMove && to == position.enPassantSquare;
    const bool quiet = captured == NO_PIECE && getMovePromotion(move) == 0 && !enPassant;
    const bool pieceCapture = captured != NO_PIECE && kindOf(captured) != PAWN;
    // A capture on the square where the previous move captured (en passant included).
    const bool recapture =
        captured != NO_PIECE && !isNullMove(previousMove) && to == previousTo &&
        (previous.capturedPiece != 0 || (kindOf(captured) == PAWN && to == previous.enPassantSquareBefore));
    const bool pieceRecapture = recapture && pieceCapture && kindOf(previous.capturedPiece) != PAWN;

    if (isSingularTest(excludedMove) && isSameMove(move, excludedMove)) continue;

    // Late-move pruning. The quiet stage's later moves that it would prune too are passed
    // over at once.
    if (lateMovesPrunable && quiet && lateMovePruningApplies(movesSearched, depth, bestValue) &&
        !keepsLateMove(position, checkSquares, move, threatMove)) {
      if (stage == STAGE_QUIET)
        skipMovesWhile(picker, [&](Move next) { return !keepsLateMove(position, checkSquares, next, threatMove); });
      continue;
    }

    const bool givesCheck = moveGivesCheck(position, checkSquares.get(), move);
    if (!makeMoveIfLegal(context, move)) continue;
    prefetchHashWindow(*context.hashTable, position.hashValue);
    evaluation::prefetchEvalEntry(position, context.evalCache);
    record.givesCheck = givesCheck ? 1 : 0;

    const MoveTraits traits{.inCheck = inCheck,
                            .pvNode = pvNode,
                            .givesCheck = givesCheck,
                            .recapture = recapture,
                            .pieceRecapture = pieceRecapture,
                            .pieceCapture = pieceCapture,
                            .evasionCount = picker.listCount,
                            .depth = depth,
                            .to = to,
                            .mover = side};
    int extension = computeExtension(position, traits);
    // Singular extension: the hash move stands alone.
    if (singularCandidate && extension < 2 && isSameMove(move, hashMove) &&
        isHashMoveSingular(context, *hashEntry, move, hashMove, ply, depth, givesCheck))
      extension = 2;

    int newDepth = depth + extension - 2;
    if (isInnerSearch(excludedMove) && !givesCheck) newDepth = depth - 2;
    int reduction = 0;
    if (!inCheck && extension == 0 && depth >= LMR_MIN_DEPTH && quiet && stage != STAGE_CAPTURES_CACHING &&
        stage != STAGE_KILLERS && !isInnerSearch(excludedMove) && !isPassedPawnOn(position, to)) {
      int row = depth / 2 < 63 ? depth / 2 : 63;
      int column = movesSearched < 63 ? movesSearched : 63;
      reduction = pvNode ? lmrReductionPv[row][column] : lmrReductionNonPv[row][column];
    }

    int value;
    if (!pvNode || bestValue == NO_VALUE) {
      value = -searchAlphaBeta(context, -beta, -alpha, ply + 1, newDepth - reduction, pvNode, reduction > 0, &childPv,
                               NO_MOVE);
      if (reduction > 0 && value > alpha)
        value = -searchAlphaBeta(context, -beta, -alpha, ply + 1, newDepth, pvNode, false, &childPv, NO_MOVE);
    } else {
      value = -searchAlphaBeta(context, -alpha - 1, -alpha, ply + 1, newDepth - reduction, false, reduction > 0,
                               &childPv, NO_MOVE);
      if (reduction > 0 && value > alpha)
        value = -searchAlphaBeta(context, -alpha - 1, -alpha, ply + 1, newDepth, false, false, &childPv, NO_MOVE);
      if (value > alpha)
        value = -searchAlphaBeta(context, -beta, -alpha, ply + 1, newDepth, true, false, &childPv, NO_MOVE);
    }
    unmakeMove(context);
    ++movesSearched;

    if (quiet && value <= bestValue) penaliseHistory(context, move, depth);
    if (isStopped(context)) return 0;
    if (value > bestValue) {
      bestValue = value;
      if (collectPv) prependMoveToPv(childPv, *pvOut, move);
      if (value > alpha) {
        alpha = value;
        bestMove = move;
        if (value >= beta) break;
      }
    }
  }

  // End of the node.
  if (bestValue == NO_VALUE) {
    if (isSingularTest(excludedMove)) return beta - 1;
    bestValue = inCheck ? ply - MATE_VALUE : drawScoreOf(context);
  }
  if (isSingularTest(excludedMove)) return bestValue;
  if (bestMove != NO_MOVE && isQuietMove(bestMove, position)) {
    rewardHistory(context, bestMove, depth);
    updateKillerMoves(record, packKillerMove(bestMove, position.board[getMoveFrom(bestMove)]));
  }
  int bound = bestValue <= alphaIn ? BOUND_UPPER : bestValue >= beta ? BOUND_LOWER : BOUND_EXACT;
  storeHashEntry(*context.hashTable, position.hashValue, scoreToHash(bestValue, ply), ttDepthByte(depth), bestMove,
                 bound);
  return bestValue;
}

}  // namespace varnholt::search
