#include "protocol/uci.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/move.h"
#include "games/game.h"
#include "protocol/log.h"
#include "protocol/text.h"
#include "protocol/ucitext.h"
#include "search/matesearch.h"
#include "search/search.h"
#include "search/threads.h"

namespace varnholt::protocol {

ProtocolState protocolState;
int32_t previousMoveCount;

namespace {

pthread_mutex_t protocolMutex = PTHREAD_MUTEX_INITIALIZER;

constexpr int32_t DEFAULT_CLOCK_MS = 1000;  // a "go" that names no clock
constexpr int32_t START_CLOCK_MS = 300000;

// The table and the caches are cleared now, outside the first move's time; only a GUI
// that starts a game during a search leaves that to the next search.
void startNewGame() {
  ProtocolState& state = protocolState;
  state.mainContext.prevSearchValue = 0;
  if (state.searching) {
    search::storeRelaxed(search::newGameFlag, static_cast<uint8_t>(1));
    return;
  }
  stopAndJoinSearchThreads();  // threads that ended on their own may not be joined yet
  search::clearForNewGame();
}

// The move lists of the new game are counted afresh: its first lists are no new game.
void handleNewGame() {
  startNewGame();
  previousMoveCount = 0;
}

// Copies the FEN text between begin and end, trimmed, into out; 0 when it does not fit.
// Any white space between its fields becomes a blank, as between the words of a command.
int copyFenText(const char* begin, const char* end, char* out, size_t outSize) {
  while (begin < end && isWhiteSpace(*begin)) begin++;
  while (end > begin && isWhiteSpace(end[-1])) end--;
  size_t length = static_cast<size_t>(end - begin);
  if (length >= outSize) return 0;
  for (size_t i = 0; i < length; i++) out[i] = isWhiteSpace(begin[i]) ? ' ' : begin[i];
  out[length] = '\0';
  return 1;
}

void handlePosition(const char* line) {
  PgnGame& game = protocolState.game;
  const char* fenWord = findWord(line, "fen");
  const char* movesWord = findWord(fenWord != nullptr ? fenWord + 3 : line, "moves");

  char fen[PGN_TAG_SIZE];
  if (fenWord != nullptr) {
    const char* fenEnd = movesWord != nullptr ? movesWord : fenWord + std::strlen(fenWord);
    Position position;
    if (!copyFenText(fenWord + 3, fenEnd, fen, sizeof fen)) {
      printOrLog("### FEN text too long; position not changed. ###\n");
      return;
    }
    if (!board::readSearchableFen(fen, position)) {
      printOrLog("### Illegal position, not changed: %s ###\n", fen);
      return;
    }
  }

  games::clearGame(game);
  if (fenWord != nullptr) {
    games::setGameTag(game, TAG_FEN, fen);
    games::setGameTag(game, TAG_SETUP, "1");
  }
  if (movesWord == nullptr) return;

  int32_t count = 0;
  const char* token = movesWord + 5;
  for (;;) {
    while (isWhiteSpace(*token)) token++;
    if (*token == '\0') break;
    const char* end = token;
    while (*end != '\0' && !isWhiteSpace(*end)) end++;
    Move move;
    if (!parseCoordinateMove(token, static_cast<size_t>(end - token), &move)) break;
    if (games::appendMoveToGame(game, move) != 0) break;
    count++;
    token = end;
  }
  if (count < previousMoveCount - 1) startNewGame();
  previousMoveCount = count;
}

void setTimeBudget(const char* line) {
  ProtocolState& state = protocolState;
  SearchContext& context = state.mainContext;
  const int32_t moveNumber = context.position.moveNumber;
  state.timeMode = TIME_MODE_TIMED;
  if (findWord(line, "depth") != nullptr || findWord(line, "nodes") != nullptr) {
    state.timeMode = TIME_MODE_UNTIMED;
  } else if (findWord(line, "mate") != nullptr) {
    state.job.type = JOB_MATE_SEARCH;
    state.job.mateDepth = std::clamp(getCommandIntValue(line, "mate", 0), 0, search::MAX_MATE_DEPTH);
    state.timeMode = TIME_MODE_UNTIMED;
  } else if (findWord(line, "movetime") != nullptr) {
    int32_t moveTime = getCommandIntValue(line, "movetime", 0);
    for (ClockState& clock : state.clocks) {
      clock.timeLeft = MOVETIME_MARK;
      clock.increment = moveTime;
    }
  } else if (findWord(line, "infinite") != nullptr) {
    state.timeMode = TIME_MODE_UNTIMED;
  } else {
    int32_t movesToGo = computeMovesToGo(moveNumber, getCommandIntValue(line, "movestogo", 0));
    // A clock below zero (the GUI's overstepped time) must not read as the movetime mark.
    state.clocks[WHITE] = {movesToGo, getCommandIntValue(line, "winc", 0),
                           std::max(0, getCommandIntValue(line, "wtime", DEFAULT_CLOCK_MS))};
    state.clocks[BLACK] = {movesToGo, getCommandIntValue(line, "binc", 0),
                           std::max(0, getCommandIntValue(line, "btime", DEFAULT_CLOCK_MS))};
  }

  if (state.timeMode == TIME_MODE_UNTIMED) {
    context.targetMs = 0;
    context.limitMs = 0;
  } else {
    TimeBudget budget = computeTimeBudget(state.clocks[state.engineColor], moveNumber);
    context.targetMs = budget.targetMs;
    context.limitMs = budget.limitMs;
  }
}

// A running search stops at once and sends its answer, whatever it was waiting for.
void stopRunningSearch(ProtocolState& state) {
  if (!state.searching) return;
  state.pondering = 0;
  state.infinite = 0;
  search::signalThreadsToStop();
}

void handleGo(const char* line) {
  ProtocolState& state = protocolState;
  // Threads of the last search may have ended without being joined yet; they read the
  // job, so it changes only after the join.
  stopAndJoinSearchThreads();
  state.searching = 1;
  state.job.type = JOB_SEARCH;
  SearchContext& context = state.mainContext;
  games::prepareSearchPosition(context, state.game);
  state.engineColor = context.position.activeColor;
  setTimeBudget(line);

  uint8_t ponder = findWord(line, "ponder") != nullptr ? 1 : 0;
  context.ponderMode = ponder;
  state.pondering = ponder;
  state.infinite = findWord(line, "infinite") != nullptr ? 1 : 0;

  state.bestMoveSent = 0;
  context.drawScore[WHITE] = 0;
  context.drawScore[BLACK] = 0;
  search::startSearchThreads(state.job);
}

void handleStop() {
  ProtocolState& state = protocolState;
  if (state.searching) {
    stopRunningSearch(state);
  } else if (!state.bestMoveSent) {
    reportSearchResult(search::getMainSearchContext());  // the answer held back
  } else {
    sendToGui("readyok");
  }
}

void handlePonderHit() {
  ProtocolState& state = protocolState;
  if (state.pondering) {
    state.pondering = 0;
    const SearchContext& slot = search::getMainSearchContext();
    if (search::loadRelaxed(slot.timeUp) && !search::loadRelaxed(slot.resultUnsettled)) {
      search::signalThreadsToStop();  // the budget is spent: answer now
    } else {
      search::clearPonderFlags();  // search on under the time rules, counted from its start
    }
  } else if (!state.searching && !state.bestMoveSent && !state.infinite) {
    // The ponder search ended on its own and kept its answer.
    reportSearchResult(search::getMainSearchContext());
  }
  // Otherwise there is no ponder search: nothing to answer.
}

bool isCommand(const char* line, size_t wordLength, const char* command) {
  return std::strlen(command) == wordLength && std::memcmp(line, command, wordLength) == 0;
}

}  // namespace

void lockProtocolMutex() { pthread_mutex_lock(&protocolMutex); }
void unlockProtocolMutex() { pthread_mutex_unlock(&protocolMutex); }

void sendToGui(const char* format, ...) {
  char buffer[4096];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  std::fputs(buffer, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void stopAndJoinSearchThreads() {
  stopRunningSearch(protocolState);
  unlockProtocolMutex();
  search::waitForSearchThreads();
  lockProtocolMutex();
}

int initXboardModule() {
  ProtocolState& state = protocolState;
  for (ClockState& clock : state.clocks) clock = {0, 0, START_CLOCK_MS};
  state.timeMode = TIME_MODE_TIMED;
  state.engineColor = WHITE;
  state.searching = 0;
  state.pondering = 0;
  state.infinite = 0;
  state.bestMoveSent = 1;
  state.ponderMove = NO_MOVE;
  games::resetGame(state.game);
  SearchContext& context = state.mainContext;
  context.limitMs = 5000;
  context.ponderMode = 0;
  context.eventCallback = onSearchEvent;
  context.prevSearchValue = 0;
  context.bestMove = board::withMoveValue(NO_MOVE, NO_VALUE);
  context.pv.length = 0;
  state.job.type = JOB_SEARCH;
  state.job.context = &context;
  previousMoveCount = 1000;
  return 0;
}

int handleUciLine(char* line) {
  trimString(line);
  size_t wordLength = getCommandWordLength(line);
  int quit = 0;
  lockProtocolMutex();
  if (isCommand(line, wordLength, "uci")) {
    sendUciIdentification();
  } else if (isCommand(line, wordLength, "isready")) {
    sendToGui("readyok");
  } else if (isCommand(line, wordLength, "ucinewgame")) {
    handleNewGame();
  } else if (isCommand(line, wordLength, "setoption")) {
    handleSetOption(line);
  } else if (isCommand(line, wordLength, "position")) {
    handlePosition(line);
  } else if (isCommand(line, wordLength, "stop")) {
    handleStop();
  } else if (isCommand(line, wordLength, "ponderhit")) {
    handlePonderHit();
  } else if (isCommand(line, wordLength, "go")) {
    handleGo(line);
  } else if (isCommand(line, wordLength, "quit")) {
    stopRunningSearch(protocolState);
    quit = 1;
  }
  unlockProtocolMutex();
  return quit;
}

int runUciLoop() {
  char* line = nullptr;
  size_t capacity = 0;
  for (;;) {
    errno = 0;
    ssize_t length = getline(&line, &capacity, stdin);
    if (length < 0) {
      if (std::feof(stdin) || (errno != ENOMEM && errno != EOVERFLOW)) break;
      // A line too long for the heap: drop the rest of it and read on.
      std::clearerr(stdin);
      int c;
      while ((c = std::getchar()) != EOF && c != '\n') {
      }
      printOrLog("### Input line too long, ignored. ###\n");
      continue;
    }
    if (handleUciLine(line)) break;
  }
  // The search threads are not waited for: the process ends here, whatever they do.
  std::fflush(stdout);
  std::_Exit(0);
}

}  // namespace varnholt::protocol
