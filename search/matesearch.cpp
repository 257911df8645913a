/*
 * Searches for a forced mate by deepening over whole plies, with one null window per mate length.
 * runMateSearch prepares the context and calls searchMateRoot once for each length; that plays the
 * root moves and passes the reply to searchMate, which recurses to the attacker's last move, where
 * hasLegalReply decides without another node. All of them work on the one position inside the
 * context, so each successful make needs its unmake before any break or return. Results leave
 * through mateList and the context's pv, pvValue and bestMove.
 */
#include "search/matesearch.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movepicker.h"
#include "search/hashtable.h"
#include "search/margins.h"
#include "search/nodeshared.h"
#include "search/search.h"

namespace varnholt::search {

namespace {

inline int isInCheck(const Position& position) { return board::isSideToMoveNotInCheck(position) ? 0 : 1; }

// Counts the node and, in a search with a time limit, reads the clock every
// DEADLINE_POLL_INTERVAL nodes; a search without one never reads it.
inline void countNode(SearchContext& context) {
  // Counted for each move drawn from the picker, before the legality test, so refused moves count
  // too.
  uint64_t nodes = context.nodeCount + 1;
  storeRelaxed(context.nodeCount, nodes);
  if (context.limitMs != 0 && nodes % DEADLINE_POLL_INTERVAL == 0) checkHardLimit(context, getTimestampMs());
}

// A stop request, or the time limit that the clock reading found passed.
inline bool isMateSearchStopped(const SearchContext& context) {
  return loadRelaxed(context.stopRequest) || loadRelaxed(context.state) != STATE_RUNNING;
}

// The history bonus and killer update of a node whose best move is quiet.
void rewardQuietMove(SearchContext& context, int ply, int depth, Move bestMove) {
  const Position& position = context.position;
  if (!board::isQuietMove(bestMove, position)) return;
  Move move = bestMove & 0xFFFFu;
  int piece = position.board[board::getMoveFrom(move)];
  updateKillerMoves(context.plyRecords[ply], move | static_cast<uint32_t>(piece) << 16);
  uint16_t& counter = context.historyTable[board::getHistoryIndex(move, position)];
  counter = static_cast<uint16_t>(counter + depth * depth);
  // Aging as soon as one counter passes 16384 keeps the 16-bit sum from wrapping: 16380 plus 30 x
  // 30 is 17280, which the halving of the whole table turns into 8640.
  if (counter > HISTORY_MAX) ageHistoryTable(context);
}

}  // namespace

void ageHistoryTable(SearchContext& context) {
  for (int i = 0; i < HISTORY_TABLE_SIZE; ++i)
    context.historyTable[i] = static_cast<uint16_t>((context.historyTable[i] + 1) / 2);
}

// Tries king steps, then capture of the checker, then interposition, and stops at the first that
// works. It must be called in check only, since the checker's square is read from a set that would
// otherwise be empty.
int hasLegalReply(const Position& position) {
  Color side = position.activeColor, other = otherColor(side);
  Square king = position.kingSquare[side];
  Bitboard checkers = board::getAttackers(position, king, other, position.allPieces);
  Bitboard pinned = board::getPinnedPieces(position, other);

  // Sliders see through the king's old square, so stepping back along a line fails.
  Bitboard withoutKing = position.allPieces & board::clearMask[king];
  Bitboard kingTargets = board::getKingAttacks(king) & ~position.piecesOfColor[side];
  while (kingTargets) {
    Square target = board::popHighestSquare(&kingTargets);
    if (!board::isAttackedBy(position, target, other, withoutKing)) return 1;
  }
  if (board::countBits(checkers) > 1) return 0;

  Square checker = board::highestSquare(checkers);
  // A pinned man can neither take a lone checker nor step into its line without exposing the king,
  // and the king's own captures were tried above.
  Bitboard helpers = ~(pinned | board::setMask[king]);
  if (board::getAttackers(position, checker, side, position.allPieces) & helpers) return 1;

  PieceCode checkerPiece = position.board[checker];
  // An en passant capture lands behind the checking pawn, not on its square, so the attacker test
  // above misses it.
  if (position.enPassantSquare != NO_SQUARE && kindOf(checkerPiece) == PAWN) {
    // Our pawns that capture onto the square are where the other side's pawn would attack from it.
    Bitboard capturers = board::pieceAttacks[PAWN | other][position.enPassantSquare] &
                         position.piecesOfType[PAWN | side] & helpers;
    if (capturers) return 1;
  }

  int kind = kindOf(checkerPiece);
  if (kind == ROOK || kind == BISHOP || kind == QUEEN) {
    Bitboard between = board::squaresBetween[checker][king];
    while (between) {
      Square square = board::popHighestSquare(&between);
      if (board::piecesReachingSquare(position, square, side) & helpers) return 1;
    }
  }
  return 0;
}

// Fail-soft negamax. Depth is odd where the attacker is to move and even where the defender is,
// because the root starts at 2i - 1. Deeper recursion ends at depth 1; depth 0 occurs only under a
// one-ply root, where any legal reply refutes the mate.
int searchMate(SearchContext& context, int alpha, int beta, int ply, int depth, PvLine* line) {
  Position& position = context.position;
  int inCheck = isInCheck(position);
  int best = NO_VALUE;
  Move bestMove = NO_MOVE;
  // Set before the early returns below, because searchMateRoot passes its line in uninitialized.
  line->length = 0;

  // A stopped search unwinds at once; the root drops the unfinished iteration.
  if (isMateSearchStopped(context)) return 0;
  // Repetition depends on the path, which a table entry does not record, so this test comes before
  // the probe.
  if (isRepetition(context)) return 0;

  Move hashMove = NO_MOVE;
  uint64_t data;
  if (probeHashTable(*context.hashTable, position.hashValue, &data)) {
    hashMove = static_cast<Move>(getTtEntryMove(data));
    if (hashMove != NO_MOVE && !board::isPseudoLegalMove(position, hashMove)) {
      hashMove = NO_MOVE;
    } else {
      line->moves[0] = static_cast<uint16_t>(hashMove);
      line->length = 1;
    }
    if (depth <= ttEntrySignedDepth(data)) {
      // Mate scores are stored relative to the node: MATE_VALUE - 3 found at ply 2 is kept as
      // MATE_VALUE - 1 and reads back at ply 4 as MATE_VALUE - 5.
      int value = scoreFromHash(getTtEntryValue(data), ply);
      int bound = ttEntryBound(data);
      if ((bound == BOUND_UPPER && value <= alpha) || bound == BOUND_EXACT || (bound == BOUND_LOWER && value >= beta))
        return value;
    }
  }

  PlyRecord& record = context.plyRecords[ply];
  inheritKillerMoves(context, ply);

  MovePicker picker;
  if (depth == 1)
    board::initCheckMovePicker(picker, position, context.historyTable);
  else
    board::initMovePicker(picker, position, record.killers, context.historyTable, hashMove, inCheck);
  board::saveUndoRecord(context);

  int entryAlpha = alpha;
  PvLine child;
  for (Move move = board::getNextMove(picker); move != NO_MOVE; move = board::getNextMove(picker)) {
    countNode(context);
    if (!board::makeMoveIfLegal(context, move)) continue;
    child.length = 0;
    int value;
    if (depth == 1) {
      // The attacker's last move: only checks count, and the answer decides at once.
      if (!isInCheck(position)) {
        board::unmakeMove(context);
        continue;
      }
      value = hasLegalReply(position) ? 0 : MATE_VALUE - (ply + 1);
    } else if (depth <= 0) {
      value = 0;
    } else {
      value = -searchMate(context, -beta, -alpha, ply + 1, depth - 1, &child);
    }
    board::unmakeMove(context);

    if (value > best) {
      best = value;
      prependMoveToPv(child, *line, move);
      if (value > alpha) {
        alpha = value;
        bestMove = move & 0xFFFFu;
        if (value >= beta) break;
      }
    }
  }

  // At depth 1 this is also reached when no legal move gives check; the value then means that no
  // mate was found here, not a real mate or stalemate.
  if (best == NO_VALUE) best = inCheck ? ply - MATE_VALUE : context.drawScore[position.activeColor];
  if (bestMove != NO_MOVE) rewardQuietMove(context, ply, depth, bestMove);

  int bound = best >= beta ? BOUND_LOWER : best > entryAlpha ? BOUND_EXACT : BOUND_UPPER;
  storeHashEntry(*context.hashTable, position.hashValue, scoreToHash(best, ply), depth, bestMove, bound);
  return best;
}

// Alpha stays fixed and nothing cuts, so each root move is measured against the same bound and
// several solutions can be found.
int searchMateRoot(SearchContext& context, int alpha, int beta, int depth, MoveList* mateList) {
  Position& position = context.position;
  int inCheck = isInCheck(position);
  int best = NO_VALUE;

  MovePicker picker;
  if (depth == 1)
    board::initCheckMovePicker(picker, position, context.historyTable);
  else
    board::initMovePicker(picker, position, context.plyRecords[0].killers, context.historyTable, NO_MOVE, inCheck);
  board::saveUndoRecord(context);

  PvLine child;
  for (Move move = board::getNextMove(picker); move != NO_MOVE; move = board::getNextMove(picker)) {
    countNode(context);
    if (!board::makeMoveIfLegal(context, move)) continue;
    if (depth == 1 && !isInCheck(position)) {
      board::unmakeMove(context);
      continue;
    }
    int value = -searchMate(context, -beta, -alpha, 1, depth - 1, &child);
    board::unmakeMove(context);
    // A stopped child returns 0, which says nothing about the move, so the value is dropped before
    // it can reach the pv or the list.
    if (isMateSearchStopped(context)) break;

    // Equal values pass, so that a second mate of the same length is listed too.
    if (value < best) continue;
    context.pvValue = value;
    best = value;
    Move entry = (move & 0xFFFFu) | static_cast<Move>(static_cast<uint32_t>(value) << 16);
    prependMoveToPv(child, context.pv, move);
    if (value > alpha) {
      // A full list keeps what it has: the same moves come back in every later iteration.
      if (mateList->listCount < MAX_MOVES) mateList->moveList[mateList->listCount++] = entry;
      context.bestMove = entry;
      if (context.eventCallback) context.eventCallback(EVENT_NEW_BEST_MOVE, context);
    }
  }

  if (best == NO_VALUE) return inCheck ? NO_VALUE : context.drawScore[position.activeColor];
  return best;
}

void runMateSearch(SearchContext& context, MoveList* mateList, int mateDepth) {
  // Every ply the iterations reach must exist in the context's fixed arrays.
  int depthLimit = mateDepth < 0 ? 0 : mateDepth > MAX_MATE_DEPTH ? MAX_MATE_DEPTH : mateDepth;

  context.startMs = getTimestampMs();
  context.cpuStartMs = getCpuTimeMs();
  context.lastCheckMs = context.startMs + 1;
  storeRelaxed(context.timeUp, uint8_t{0});
  resetHashTable(*context.hashTable);

  // mateList first serves as scratch space to count the legal root moves, and is emptied before
  // the iterations append to it.
  board::generateLegalMoveList(context, *mateList);
  context.rootMoveCount = mateList->listCount;
  storeRelaxed(context.state, STATE_RUNNING);
  mateList->listCount = 0;
  clearHistoryTable(context);

  // Without a stop every iteration runs; "stop" or the time limit ends the search after
  // the last complete one.
  for (int i = 1; i <= depthLimit && !isMateSearchStopped(context); ++i) {
    // Iteration i covers i attacker moves and i - 1 replies. For i = 2 the depth is 3 and the
    // window MATE_VALUE - 4 to MATE_VALUE - 3, so only a mate by the third ply reaches beta.
    context.iteration = 2 * i - 1;
    searchMateRoot(context, MATE_VALUE - 2 * i, MATE_VALUE + 1 - 2 * i, 2 * i - 1, mateList);
  }

  if (loadRelaxed(context.state) != STATE_RUNNING) storeRelaxed(context.timeUp, uint8_t{1});
  context.cpuEndMs = getCpuTimeMs();
  storeRelaxed(context.state, STATE_STOP);

  int found = 0;
  for (int i = 0; i < mateList->listCount; ++i)
    if (board::getMoveKey(mateList->moveList[i]) >= MATE_VALUE + 1 - 2 * depthLimit) ++found;
  mateList->listCount = found;

  if (context.eventCallback) context.eventCallback(EVENT_SEARCH_FINISHED, context);
}

}  // namespace varnholt::search
