// Endgame tables: all the rest of the engine sees of them. initTablebaseModule sets up
// the lock and registers the start-up directories; tablebasesAvailable is raised by a
// registration that found tables and is only read by the search.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"

namespace varnholt::tables {

constexpr int TABLEBASE_NO_RESULT = 32768;
// The raw value of an entry that cannot be read.
constexpr int TABLE_VALUE_NONE = 32767;

// 1 once registration has found tables; written only while no search runs, read by the
// search threads (relaxed, through tablebasesAreAvailable).
extern uint8_t tablebasesAvailable;
inline bool tablebasesAreAvailable() {
  return std::atomic_ref<uint8_t>(tablebasesAvailable).load(std::memory_order_relaxed) != 0;
}

int initTablebaseModule();

// TABLEBASE_NO_RESULT, 0 for a draw, or 30001 - 2n (mates in n) / 2m - 30000 (mated in m)
// from the side to move's view.
int probeTablebase(const Position& position);
// The score of a distance: n > 0 mates in n moves (30001 - 2n), n <= 0 is mated in -n
// moves (-2n - 30000).
int tablebaseScoreToScore(int n);

// "NalimovPath": registers the tables of a list of directories. Returns 0 or -1.
int initTablebases(const char* directoryList);
// "NalimovCache": sizes the block cache in megabytes. Returns 0, or negative on failure.
int allocateTablebaseCache(int32_t megabytes);
// The size every registration gives the block cache, so a size set before it is lost.
constexpr int32_t TABLEBASE_CACHE_DEFAULT_MB = 4;

}  // namespace varnholt::tables
