// The "info" and "bestmove" lines, built from thread 0's context.
#include <cinttypes>
#include <cstdio>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/move.h"
#include "protocol/text.h"
#include "protocol/uci.h"
#include "protocol/ucitext.h"
#include "search/threads.h"

namespace varnholt::protocol {

namespace {

constexpr int PV_MOVES_SHOWN = 8;
constexpr int64_t CURRENT_MOVE_DELAY_MS = 500;
constexpr int64_t PV_REPORT_DELAY_MS = 250;

// The time of the thread's last clock check: what decides whether a line is due.
int64_t getElapsedMs(const SearchContext& context) { return context.lastCheckMs - context.startMs; }
// The time a line reports, read when it is sent: lines are rare, clock checks up to
// 65,536 nodes apart.
int64_t readElapsedMsNow(const SearchContext& context) { return search::getTimestampMs() - context.startMs; }

void sendPrincipalVariationLine(SearchContext& context) {
  // A coordinate move takes at most five characters (e7e8q), so eight moves with seven blanks and
  // the terminator need 48 of these 49 bytes.
  char pvText[PV_MOVES_SHOWN * 6 + 1];
  char* end = pvText;
  *end = '\0';
  int count = context.pv.length < PV_MOVES_SHOWN ? context.pv.length : PV_MOVES_SHOWN;
  for (int i = 0; i < count; i++) {
    Move move = context.pv.moves[i];
    if (move == NO_MOVE) break;
    if (i > 0) *end++ = ' ';
    formatMoveCoordinate(move, end);
    while (*end != '\0') end++;
  }
  char score[UCI_SCORE_TEXT_SIZE];
  formatUciScore(context.pvValue, score);
  // "pv" stands last: GUIs read every token after it as a move of the line.
  sendToGui("info depth %d seldepth %d time %.0f nodes %" PRIu64 " score %s tbhits %" PRIu64 " pv %s",
            context.iteration, context.selDepth, static_cast<double>(readElapsedMsNow(context)),
            search::loadRelaxed(context.nodeCount), score, context.tbHits, pvText);
  context.pvLinesPrinted++;
}

void sendCurrentMoveLine(const SearchContext& context) {
  char move[8];
  formatMoveCoordinate(context.currentRootMove, move);
  sendToGui("info depth %d seldepth %d currmove %s currmovenumber %d", context.iteration, context.selDepth, move,
            context.rootMoveNumber);
}

void sendStatisticsLine(const SearchContext& context) {
  double elapsed = static_cast<double>(readElapsedMsNow(context));
  uint64_t nodes = search::getTotalNodeCount();
  // The floor of one millisecond keeps the division defined at the very start: 5000 nodes in 0 ms
  // give 5000000 nps.
  double seconds = elapsed / 1000.0 > 0.001 ? elapsed / 1000.0 : 0.001;
  const HashTable& table = *context.hashTable;
  // Per mille, as UCI expects: 250000 entries written of 1000000 give 250. A table without entries
  // reports 0 instead of dividing by zero.
  double hashfull =
      table.entryCount > 0 ? static_cast<double>(search::loadRelaxed(table.writtenThisSearch)) * 1000.0 /
                                 static_cast<double>(table.entryCount)
                           : 0.0;
  sendToGui("info time %.0f nodes %" PRIu64 " nps %.0f hashfull %.0f tbhits %" PRIu64, elapsed, nodes,
            static_cast<double>(nodes) / seconds, hashfull, context.tbHits);
}

}  // namespace

void formatUciScore(int value, char* out) {
  if (value > MATE_SHOWN_ABOVE) {
    std::snprintf(out, UCI_SCORE_TEXT_SIZE, "mate %d", movesToMate(value));
  } else if (value < -MATE_SHOWN_ABOVE) {
    // movesToMate returns a positive count for both sides, so the minus sign is written here:
    // MATE_VALUE - 5 gives 6 / 2, "mate 3", and -MATE_VALUE + 4 gives 4 / 2, "mate -2".
    std::snprintf(out, UCI_SCORE_TEXT_SIZE, "mate -%d", movesToMate(value));
  } else {
    std::snprintf(out, UCI_SCORE_TEXT_SIZE, "cp %d", value);
  }
}

void reportPrincipalVariation(SearchContext& context) {
  if (getElapsedMs(context) >= PV_REPORT_DELAY_MS) sendPrincipalVariationLine(context);
}

void reportSearchResult(SearchContext& context) {
  sendPrincipalVariationLine(context);
  // The low 16 bits hold the move, the high 16 its signed value: a high half of 0xFFE2 is stored
  // below as -30.
  Move best = context.bestMove & 0xFFFFu;
  if (board::isLegalMove(context.rootPosition, best)) {
    protocolState.mainContext.prevSearchValue = static_cast<int16_t>(context.bestMove >> 16);
    Move ponder = context.pv.length >= 2 ? context.pv.moves[1] : NO_MOVE;
    // The ponder move can be checked only after the best move, so that move is made in a scratch
    // context and the search's own position stays as it is.
    SearchContext scratch;
    search::setContextPosition(scratch, context.rootPosition);
    board::makeMove(scratch, best);
    char bestText[8];
    formatMoveCoordinate(best, bestText);
    if (ponder != NO_MOVE && board::isLegalMove(scratch.position, ponder)) {
      char ponderText[8];
      formatMoveCoordinate(ponder, ponderText);
      sendToGui("bestmove %s ponder %s", bestText, ponderText);
    } else {
      ponder = NO_MOVE;
      sendToGui("bestmove %s", bestText);
    }
    protocolState.ponderMove = ponder;
  } else {
    // Reached when the best move is not legal at the root, as with mate or stalemate on the board;
    // 0000 is the UCI null move.
    sendToGui("bestmove 0000");
  }
  // Set on both paths: a later "stop" then gets "readyok" rather than a second "bestmove".
  protocolState.bestMoveSent = 1;
}

// Called from the search, so it blocks while a command holds the mutex; stopAndJoinSearchThreads
// must release it before waiting, or the last report would deadlock. Cases leave with break, not
// return, so that the unlock at the end is reached.
void onSearchEvent(int event, SearchContext& context) {
  lockProtocolMutex();
  switch (event) {
    case EVENT_CURRENT_MOVE:
      if (getElapsedMs(context) >= CURRENT_MOVE_DELAY_MS) sendCurrentMoveLine(context);
      break;
    case EVENT_NEW_BEST_MOVE:
      sendPrincipalVariationLine(context);
      break;
    case EVENT_STATISTICS:
      sendStatisticsLine(context);
      if (getElapsedMs(context) >= CURRENT_MOVE_DELAY_MS) sendCurrentMoveLine(context);
      if (context.pvLinesPrinted == 0) reportPrincipalVariation(context);
      break;
    case EVENT_SEARCH_FINISHED:
      // A ponder or infinite search that ends on its own keeps its answer for
      // "ponderhit" or "stop": the GUI is not ready for a move yet.
      if (!protocolState.pondering && !protocolState.infinite) reportSearchResult(context);
      // Cleared only after the test above, which needs pondering. The infinite flag stays set, so
      // "ponderhit" does not release the held answer of "go infinite"; "stop" does, because
      // bestMoveSent is still 0.
      protocolState.searching = 0;
      protocolState.pondering = 0;
      break;
    default:
      break;
  }
  unlockProtocolMutex();
}

}  // namespace varnholt::protocol
