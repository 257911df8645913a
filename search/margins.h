// The search's margins and limits in one place: the pruning, reduction and extension
// thresholds of the node and quiescence searches and the aspiration and time rules of
// the root driver. Constants only; values in centipawns unless a name says otherwise.
#pragma once

namespace varnholt::search {

// Node search (depths in half plies).
constexpr int RAZOR_MARGIN[4] = {0, 200, 225, 250};  // by depth in plies
constexpr int RAZOR_MAX_PLIES = 3;
constexpr int STATIC_CUT_MAX_DEPTH = 8;    // below this
constexpr int STATIC_CUT_BASE = 70;        // staticEval > beta + base + per-depth x depth
constexpr int STATIC_CUT_PER_DEPTH = 10;
constexpr int NULL_MOVE_MIN_DEPTH = 4;
constexpr int NULL_MOVE_MIN_PIECE_MOVES = 6;
constexpr int NULL_MOVE_REDUCTION = 6;
constexpr int NULL_MOVE_DEEP_REDUCTION = 8;    // from NULL_MOVE_DEEP_DEPTH when far ahead
constexpr int NULL_MOVE_DEEP_DEPTH = 14;
constexpr int NULL_MOVE_SCALED_DEPTH = 10;     // from here also 2 x depth/8 more
constexpr int NULL_MOVE_VERIFY_DEPTH = 12;     // from here a cut is verified
constexpr int NULL_MOVE_VERIFY_REDUCTION = 10;
constexpr int CONNECTED_THREAT_MIN_DEPTH = 10;
constexpr int IID_PV_DEPTH = 6;
constexpr int IID_PV_REDUCTION = 4;
constexpr int IID_NON_PV_DEPTH = 14;
constexpr int IID_MARGIN = 100;             // non-PV: staticEval >= beta - margin
constexpr int SINGULAR_PV_DEPTH = 12;
constexpr int SINGULAR_NON_PV_DEPTH = 16;
constexpr int SINGULAR_ENTRY_SLACK = 6;     // the entry may be this much shallower
constexpr int SINGULAR_MARGIN = 40;
constexpr int TABLEBASE_MAX_MEN = 5;        // kings included
constexpr int TABLEBASE_MIN_DEPTH = 12;     // outside the principal variation
constexpr int KING_PAWN_DRAW_MIN_PLIES = 4;
constexpr int DEEP_CAPTURE_DEPTH = 12;      // piece captures extended from here (PV)
constexpr int LMR_MIN_DEPTH = 6;
constexpr int LMP_MIN_MOVES = 3;
constexpr int HISTORY_MAX = 16384;
constexpr int MAX_SEARCH_PLY = 64;          // nodes this deep only evaluate
constexpr int TIME_CHECK_INTERVAL = 65536;  // nodes between time checks and their reports
// Nodes between the hard-limit readings of a timed search: well under a millisecond,
// so a search ends within a few milliseconds of its limit. An untimed search never
// reads the clock here, so its tree does not depend on it.
constexpr int DEADLINE_POLL_INTERVAL = 1024;
static_assert(TIME_CHECK_INTERVAL % DEADLINE_POLL_INTERVAL == 0);

// Quiescence search.
constexpr int DELTA_MARGIN = 50;

// Root driver.
constexpr int MAX_ITERATIONS = 64;
constexpr int ASPIRATION_HALF_WIDTH = 20;
constexpr int ASPIRATION_WIDENING = 10;
constexpr int ASPIRATION_MAX_FAILS = 5;     // then the full window
constexpr int UNSETTLED_DROP = 50;          // a value this far below the last one is unsettled
constexpr int EASY_MOVE_MARGIN = 150;
constexpr int STABLE_SPREAD = 50;
constexpr int TEST_SOLVED_VALUE = 20000;    // a test job stops at once above this
constexpr int TEST_CONFIRMED_VALUE = 25;
constexpr int TEST_CONFIRM_MS = 3000;

}  // namespace varnholt::search
