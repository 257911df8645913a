// The UCI front end: the command loop, the protocol state (game record, the main
// SearchContext that "go" prepares, the job, the clocks and the flags that tie a search
// to its "bestmove"), the options, and the search reports. initXboardModule sets the
// start-up values; afterwards the state is written only under protocolMutex, by the
// loop and by thread 0's report callback.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "games/game.h"
#include "protocol/timecontrol.h"
#include "search/context.h"
#include "search/job.h"

namespace varnholt {

constexpr int32_t TIME_MODE_UNTIMED = 2;
constexpr int32_t TIME_MODE_TIMED = 4;

struct ProtocolState {
  ClockState clocks[2];  // White's, then Black's, as the last "go" gave them
  int32_t timeMode;
  int32_t engineColor;   // side to move at the last "go"
  uint8_t searching;     // a search started by "go" has not ended yet
  uint8_t pondering;     // the running search ponders: its "bestmove" is held back
  uint8_t infinite;      // "go infinite": the answer waits for "stop"
  uint8_t bestMoveSent;  // "bestmove" was sent for the last search
  Move ponderMove;       // move after "ponder" in the last "bestmove" (NO_MOVE none)
  PgnGame game;          // built by "position"
  SearchContext mainContext;
  SearchJob job;  // its context is mainContext
};

}  // namespace varnholt

namespace varnholt::protocol {

extern ProtocolState protocolState;
// Moves in the last "position ... moves" list; a list two or more shorter is a new game.
extern int32_t previousMoveCount;

constexpr const char* ENGINE_NAME = "Varnholt";
constexpr const char* ENGINE_VERSION = "1.3.6 (rev 379) Linux QV";
constexpr const char* ENGINE_AUTHOR = "the Varnholt authors";

// "Hash", in megabytes. The default is what the option announces: the table the engine
// starts with is smaller (4 MB), until the first "setoption" sizes it.
constexpr int32_t HASH_DEFAULT_MB = 16;
constexpr int32_t HASH_MIN_MB = 8;
constexpr int32_t HASH_ANNOUNCED_MAX_MB = 4096;
// The largest table this build's address space can hold; a larger request gets it.
constexpr int32_t HASH_MAX_MB = sizeof(void*) == 4 ? 1024 : HASH_ANNOUNCED_MAX_MB;

// "NalimovCache", in megabytes; the default is the size every registration sets. The
// range is only announced: the setter takes any size the machine's memory allows.
constexpr int32_t NALIMOV_CACHE_MIN_MB = 1;
constexpr int32_t NALIMOV_CACHE_MAX_MB = 64;

// Start-up values of the protocol state (last step of the start-up sequence).
int initXboardModule();
// Reads and handles standard input until "quit" or its end, then ends the process with
// status 0 without waiting for search threads.
int runUciLoop();
// Handles one command line (trimmed in place) under protocolMutex; returns 1 for "quit".
int handleUciLine(char* line);

void lockProtocolMutex();
void unlockProtocolMutex();
// With protocolMutex held: stops a running search (its "bestmove" is sent) and returns
// once every search thread has been joined; the mutex is released meanwhile so that
// thread 0's last report can run. "go" and the options that rebuild shared structures
// wait for this.
void stopAndJoinSearchThreads();

// One protocol answer (at most 4095 characters), a line feed, a flush.
void sendToGui(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Options (ucioptions.cpp).
// The "uci" answer: identification, every option line, "uciok".
void sendUciIdentification();
void sendSpinOption(const char* name, int32_t value, int32_t min, int32_t max);
// "setoption name N value V"; unknown or malformed lines are ignored.
void handleSetOption(const char* line);

// Search reports (ucireport.cpp); called with protocolMutex held, except onSearchEvent,
// which takes it.
// The event callback of thread 0's context.
void onSearchEvent(int event, SearchContext& context);
// The final "info" line and "bestmove" (with "ponder" when its move is legal).
void reportSearchResult(SearchContext& context);
// The principal-variation line, once 250 ms have elapsed.
void reportPrincipalVariation(SearchContext& context);
constexpr int UCI_SCORE_TEXT_SIZE = 24;
// "cp 35", "mate 3", "mate -2" into UCI_SCORE_TEXT_SIZE characters.
void formatUciScore(int value, char* out);

}  // namespace varnholt::protocol
