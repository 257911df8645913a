// The per-thread search state: the SearchContext with its PlyRecords and principal
// variation, the event callback, and the small operations every search uses on a
// context (set-up, history clearing, clocks, the periodic time check). A context
// belongs to one thread; other threads touch only stopRequest, ponderMode, state and
// nodeCount, through the relaxed accessors below.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "board/position.h"
#include "board/types.h"
#include "search/hashtable.h"

namespace varnholt {

struct PawnHashEntry;
struct ShelterHashEntry;
struct EvalHashEntry;
struct SearchContext;

constexpr int EVENT_SEARCH_FINISHED = 1;
constexpr int EVENT_NEW_BEST_MOVE = 3;
constexpr int EVENT_CURRENT_MOVE = 4;
constexpr int EVENT_STATISTICS = 5;

using SearchEventCallback = void (*)(int event, SearchContext& context);

constexpr int STATE_RUNNING = 0;
constexpr int STATE_STOP = 1;
constexpr int STATE_FINISHED = 3;

struct PvLine {
  uint16_t moves[MAX_PLY];
  int32_t length;
};

struct PlyRecord {
  uint32_t killers[4];  // move | moving piece << 16; NO_MOVE = empty
  Move move;
  uint8_t givesCheck;
  int32_t capturedPiece;
  int32_t secondaryPiece;
  int32_t rookTargetPiece;
  int32_t enPassantSquareBefore;
  int32_t secondarySquare;
  int32_t rookTargetSquare;
  int32_t kingSquareBefore;
  uint8_t castlingRightsBefore;
  int32_t halfMoveClockBefore;
  Bitboard allPiecesBefore;
  Bitboard whitePiecesBefore;
  Bitboard blackPiecesBefore;
  uint64_t hashValueBefore;
  uint64_t pawnHashValueBefore;
  PackedScore pieceSquareBalanceBefore;
  int32_t evalValue;
  uint8_t evalValid;
};

// Cache-line aligned so that the thread slots, which lie side by side, share no line: the
// stop flag a thread polls at every node must not sit beside the next slot's ply counter.
struct alignas(64) SearchContext {
  int32_t ply;
  int32_t iteration;
  int32_t selDepth;
  int32_t rootMoveCount;
  int32_t rootMoveNumber;
  Move currentRootMove;
  uint32_t bestMove;  // move in the low half, signed value in the high half
  Position position;
  Position rootPosition;
  PlyRecord plyRecords[MAX_PLY];
  PvLine pv;
  int32_t pvValue;
  HashTable* hashTable;
  PawnHashEntry* pawnCache;
  ShelterHashEntry* shelterCache;
  EvalHashEntry* evalCache;
  uint64_t keyHistory[KEY_HISTORY_SIZE];
  alignas(8) uint64_t nodeCount;
  uint16_t* historyTable;
  int64_t startMs;
  int64_t targetMs;
  int64_t limitMs;
  int64_t lastCheckMs;
  int64_t cpuStartMs;
  int64_t cpuEndMs;
  uint64_t tbHits;
  SearchEventCallback eventCallback;
  int32_t state;
  int32_t drawScore[2];
  uint8_t easyMove;
  uint8_t bestMoveChanged;
  uint8_t stopRequest;
  uint8_t ponderMode;
  uint8_t timeUp;
  uint8_t resultUnsettled;
  int32_t prevIterationValue;
  int32_t prevSearchValue;
  uint64_t pvLinesPrinted;
  int32_t threadNumber;
};
static_assert(std::is_trivially_copyable_v<SearchContext>);

}  // namespace varnholt

namespace varnholt::search {

// The fields other threads write or read while the owner searches.
template <typename T>
inline T loadRelaxed(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <typename T>
inline void storeRelaxed(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// Process-wide counter of time checks, shared by all threads.
extern int32_t timeCheckCount;

// Prepares the FEN's position as the root when board::readSearchableFen accepts it:
// returns 1; otherwise returns 0 and leaves the context as it was.
int setUpRootPosition(SearchContext& context, const char* fen);
void setContextPosition(SearchContext& context, const Position& position);
void initSearchContext(SearchContext& context);
void clearHistoryTable(SearchContext& context);

int64_t getTimestampMs();
int64_t getCpuTimeMs();
// The periodic time check: raises the hard stop and sends the statistics event.
void checkTimeAndReport(SearchContext& context);
// The hard stop alone, at the time nowMs: a timed search that is not pondering ends
// once its limit has passed.
void checkHardLimit(SearchContext& context, int64_t nowMs);

}  // namespace varnholt::search
