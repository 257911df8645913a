// Endgame tables: all the rest of the engine sees of them. initTablebaseModule sets up
// the lock and registers the start-up directories; tablebasesAvailable is raised by a
// registration that found tables and is only read by the search.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace varnholt::tables {

constexpr int TABLEBASE_NO_RESULT = 32768;
// The raw value of an entry that cannot be read.
constexpr int TABLE_VALUE_NONE = 32767;

// 1 once registration has found tables; written only while no search runs.
extern uint8_t tablebasesAvailable;

int initTablebaseModule();

// TABLEBASE_NO_RESULT, 0 for a draw, or 30001 - 2n (mates in n) / 2m - 30000 (mated in m)
// from the side to move's view.
int probeTablebase(const Position& position);

// "NalimovPath": registers the tables of a list of directories. Returns 0 or -1.
int initTablebases(const char* directoryList);
// "NalimovCache": sizes the block cache in megabytes. Returns 0, or negative on failure.
int allocateTablebaseCache(int32_t megabytes);

}  // namespace varnholt::tables
