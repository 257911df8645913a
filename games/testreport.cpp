// The test-suite runner's reports, written by search thread 0 while the runner waits:
// one line per new best move and the node statistics at the end of each search.
#include <cstdlib>

#include "games/game.h"
#include "games/pgn.h"
#include "games/testsuite.h"
#include "protocol/log.h"
#include "protocol/text.h"
#include "search/context.h"
#include "search/threads.h"

namespace varnholt::games {

namespace {

constexpr int64_t KNPS_SHOWN_ABOVE_MS = 1000;
constexpr int64_t MS_PER_SECOND = 1000;

}  // namespace

void onTestSearchEvent(int event, SearchContext& context) {
  if (event == EVENT_SEARCH_FINISHED) {
    long ms = static_cast<long>(context.cpuEndMs - context.cpuStartMs);
    uint64_t nodes = search::getTotalNodeCount();
    protocol::logAndPrint("%lld nodes in %ld msec\n", static_cast<long long>(nodes), ms);
    // Nodes per millisecond equal thousands of nodes per second: 5,000,000 nodes in 2500 ms give
    // 2000. The threshold also keeps the divisor from being zero.
    if (ms > KNPS_SHOWN_ABOVE_MS) protocol::logAndPrint("%ld knps\n", static_cast<long>(nodes / static_cast<uint64_t>(ms)));
  } else if (event == EVENT_NEW_BEST_MOVE) {
    char* pv = getPvAsSan(context);
    // The node count is this context's own, while the closing statistics use the total from
    // getTotalNodeCount.
    logTestIterationLine(context.iteration, search::getTimestampMs() - context.startMs, pv, context.pvValue,
                         search::loadRelaxed(context.nodeCount), context.rootPosition.activeColor);
    std::free(pv);
  }
}

void logTestIterationLine(int iteration, int64_t elapsedMs, const char* pv, int value, uint64_t nodes, Color side) {
  char clock[protocol::CLOCK_TEXT_SIZE];
  char nodeText[protocol::THOUSANDS_TEXT_SIZE];
  char score[protocol::SCORE_TEXT_SIZE];
  protocol::formatClock(elapsedMs / MS_PER_SECOND, clock);
  protocol::formatThousands(nodes, nodeText);
  // The search value is from the side to move's view and is shown from White's. For Black, 50
  // becomes -50, but a value v above TEST_MATE_VIEW_VALUE becomes -(v - 1), one point closer to
  // zero.
  int whiteScore = side == WHITE ? value : value > TEST_MATE_VIEW_VALUE ? 1 - value : -value;
  protocol::formatScore(whiteScore, score);
  protocol::logAndPrint("%d: %s %s (%s) %s\n", iteration, clock, pv, score, nodeText);
}

// Builds a temporary game from the context's line so that the PGN writer can number and format it;
// the empty termination adds no result. The text is separate from the game's nodes and must be
// freed by the caller.
char* getPvAsSan(const SearchContext& context) {
  PgnGame game;
  resetGame(game);
  setGameFromPv(context, game);
  char* text = movetextToText(game.first, "");
  clearGame(game);
  return text;
}

}  // namespace varnholt::games
