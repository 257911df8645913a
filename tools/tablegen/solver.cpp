/*
 * Finds the distance to mate for each legal position of a material by working backwards from the
 * mates. solveMaterial first solves the materials reached by captures and promotions, then Solver
 * numbers the positions as states and opens them one by one, counting moves that stay inside and
 * judging those that leave. After that the levels are walked in order of plies, each settled state
 * passing its result to the positions one move earlier. States still open at the end are draws.
 */
#include "tools/tablegen/solver.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "tables/indextables.h"

namespace varnholt::tablegen {

namespace {

// ---- The state space -------------------------------------------------------------------

void prepareSpace(SolvedTable& table, const Material& material) {
  table.material = material;
  table.pawns = hasPawns(material);
  table.enPassantStates = pawnCount(material, WHITE) > 0 && pawnCount(material, BLACK) > 0;
  table.kingSquareCount = 0;
  for (int square = 0; square < 64; ++square) {
    // Mirroring lets the White king stay in part of the board. Pawns allow only the left-right
    // mirror, which leaves files 0 to 3, 32 squares; without pawns the smaller set marked by
    // kingTriangle is enough.
    const bool inSpace = table.pawns ? fileOf(square) <= 3 : tables::kingTriangle[square] != 0;
    table.kingSlot[square] = inSpace ? table.kingSquareCount : -1;
    if (inSpace) table.kingSquares[table.kingSquareCount++] = square;
  }
  table.sideStride = static_cast<uint64_t>(table.kingSquareCount);
  for (int man = 1; man < material.count; ++man) table.sideStride *= 64;
  // For kpk this is 32 * 64 * 64 = 131072 states a side and 262144 in all. The largest space, four
  // men with a pawn on either side, has 33554432, so state numbers fit in 32 bits.
  table.stateCount = table.sideStride * 2 * (table.enPassantStates ? 2 : 1);
}

// ---- Exits: captures and promotions ------------------------------------------------------

// Where a move that changes the material leads: the solved table of the new material
// (none for bare kings), whether its colours are swapped, and each man's number there.
struct ExitRoute {
  const SolvedTable* table = nullptr;
  bool swap = false;
  // Indexed by the man's number before the move; -1 stands for the captured man.
  int slotOf[MAX_MEN] = {-1, -1, -1, -1};
};

constexpr int ROUTE_KINDS = 5;  // none, then queen, rook, bishop, knight
int routeKind(PieceCode kind) {
  switch (kind) {
    case QUEEN: return 1;
    case ROOK: return 2;
    case BISHOP: return 3;
    case KNIGHT: return 4;
    default: return 0;
  }
}

struct ExitRoutes {
  // [captured man + 1][promoted man + 1][promotion kind]
  ExitRoute route[MAX_MEN + 1][MAX_MEN + 1][ROUTE_KINDS];
};

ExitRoute routeFor(TableSet& set, const Material& material, int captured, int promoted, PieceCode kind) {
  Material child;
  int childOf[MAX_MEN];
  for (int man = 0; man < material.count; ++man) {
    childOf[man] = -1;
    if (man == captured) continue;
    childOf[man] = child.count;
    child.men[child.count] = material.men[man];
    if (man == promoted) child.men[child.count].kind = kind;
    ++child.count;
  }
  ExitRoute route;
  route.swap = needsColourSwap(child);
  Material target = route.swap ? swappedColours(child) : child;
  sortMen(target);
  // Two equal men must get different slots, so a slot once taken is not matched again.
  bool used[MAX_MEN] = {};
  for (int man = 0; man < material.count; ++man) {
    if (childOf[man] < 0) continue;
    // The swap flips the colour with XOR, which relies on the colours being 0 and 1.
    const Man wanted = {static_cast<Color>(child.men[childOf[man]].color ^ (route.swap ? 1 : 0)),
                        child.men[childOf[man]].kind};
    for (int slot = 0; slot < target.count; ++slot)
      if (!used[slot] && target.men[slot].color == wanted.color && target.men[slot].kind == wanted.kind) {
        used[slot] = true;
        route.slotOf[man] = slot;
        break;
      }
  }
  // This recursion ends because each route has a man or a pawn fewer than the material it starts
  // from.
  if (target.count > 2) route.table = &solveMaterial(set, target);
  return route;
}

void prepareRoutes(TableSet& set, const Material& material, ExitRoutes& routes) {
  for (int captured = -1; captured < material.count; ++captured) {
    if (captured >= 0 && material.men[captured].kind == KING) continue;
    for (int promoted = -1; promoted < material.count; ++promoted) {
      if (promoted >= 0 && (material.men[promoted].kind != PAWN || promoted == captured)) continue;
      if (captured < 0 && promoted < 0) continue;
      for (PieceCode kind : {PieceCode{0}, QUEEN, ROOK, BISHOP, KNIGHT}) {
        // A kind goes with a promotion and kind 0 with a plain capture; other pairings are
        // skipped.
        if ((promoted < 0) != (kind == 0)) continue;
        routes.route[captured + 1][promoted + 1][routeKind(kind)] = routeFor(set, material, captured, promoted, kind);
      }
    }
  }
}

int8_t exitCode(const ExitRoute& route, const MoveOutcome& move, Color childToMove, int menCount) {
  if (route.table == nullptr) return DRAW_CODE;
  Board board;
  for (int man = 0; man < menCount; ++man)
    if (route.slotOf[man] >= 0) board.square[route.slotOf[man]] = route.swap ? move.square[man] ^ 56 : move.square[man];
  board.toMove = route.swap ? otherColor(childToMove) : childToMove;
  board.enPassant = 0;
  return route.table->code[canonicalState(*route.table, board)];
}

// ---- The retrograde solve ----------------------------------------------------------------

enum StateStatus : uint8_t { UNUSED, OPEN, PENDING_WIN, WON, LOST };
// The low three bits hold the StateStatus and the two bits above them the exit flags, so one byte
// answers what the walk back needs to know first.
constexpr uint8_t STATUS_MASK = 7;
constexpr uint8_t DRAW_EXIT = 8;   // a move into another material draws
constexpr uint8_t LOSS_EXIT = 16;  // exitLoss holds the longest losing move out
constexpr int MAX_PLIES = 254;

// The status byte of every state is kept apart: the walk back reads it for every
// candidate parent, and a small array keeps those reads in the cache.
struct WorkState {
  uint8_t plies;     // of the win or loss
  uint8_t children;  // moves within the material not yet known to lose
  uint8_t exitLoss;  // plies of our longest loss through a move out
};

// The plies of our win (positive) or loss (negative) through a move into a child with
// this code.
int pliesAfter(int8_t childCode) {
  // The child's code is from the view of the side to move there, so its win is our loss. Code 126
  // is mate in 1 and gives -2; code -126 is a side already mated and gives 1.
  if (childCode > 0) return -(2 * (127 - childCode));  // the child mates in n: we lose in 2n
  return 2 * (childCode + 126) + 1;                   // the child is mated in m: we win in 2m + 1
}

int8_t codeOf(uint8_t status, const WorkState& state) {
  switch (status & STATUS_MASK) {
    case UNUSED: return NO_VALUE_CODE;
    case WON: return static_cast<int8_t>(127 - (state.plies + 1) / 2);
    case LOST: return static_cast<int8_t>(state.plies / 2 - 126);
    default: return DRAW_CODE;
  }
}

// With four men a side has at most a king with 8 moves and two queens with 27 each, 62 in all.
// Trying both en-passant flags doubles the parents only when both sides have a pawn, and then few
// moves exist.
constexpr int MAX_NEIGHBOURS = 192;

struct Solver {
  TableSet& set;
  SolvedTable& table;
  const ExitRoutes& routes;
  std::vector<uint8_t> status;
  std::vector<WorkState> work;
  // buckets[p] lists the states with a result p plies from mate, waiting until the walk reaches
  // that level.
  std::vector<std::vector<uint32_t>> buckets;

  void push(uint64_t state, int plies) {
    if (plies > MAX_PLIES) {
      std::fprintf(stderr, "%s: a distance beyond %d plies\n", materialName(table.material).c_str(), MAX_PLIES);
      // The state is not queued, so its result goes no further back; the failure is recorded in
      // the set.
      set.failed = true;
      return;
    }
    buckets[plies].push_back(static_cast<uint32_t>(state));
  }

  void setStatus(uint64_t state, uint8_t value) {
    // The exit flags must survive, since spread still reads them after the status bits change.
    status[state] = static_cast<uint8_t>((status[state] & ~STATUS_MASK) | value);
  }

  void settle(uint64_t state, uint8_t value, int plies) {
    setStatus(state, value);
    work[state].plies = static_cast<uint8_t>(std::min(plies, MAX_PLIES));
    push(state, plies);
  }

  // Counts the moves within the material and judges the moves out of it.
  void openState(uint64_t state) {
    const Material& material = table.material;
    const Board board = boardOfState(table, state);
    // Mirror images of a position share one canonical state. The others, like the illegal
    // positions, stay UNUSED and get no value.
    if (canonicalState(table, board) != state || !isValidBoard(material, board)) return;
    std::array<uint32_t, MAX_NEIGHBOURS> children;
    int childCount = 0, bestWin = MAX_PLIES + 1, longestLoss = -1;
    bool anyMove = false, drawExit = false;
    const Color childToMove = otherColor(board.toMove);
    forEachLegalMove(material, board, [&](const MoveOutcome& move) {
      anyMove = true;
      if (move.capturedMan >= 0 || move.promotedKind != 0) {
        const int promoted = move.promotedKind != 0 ? move.movedMan : -1;
        const ExitRoute& route = routes.route[move.capturedMan + 1][promoted + 1][routeKind(move.promotedKind)];
        const int8_t code = exitCode(route, move, childToMove, material.count);
        if (code == DRAW_CODE) {
          drawExit = true;
        } else if (code == NO_VALUE_CODE) {
          std::fprintf(stderr, "%s: a move leads to no position\n", materialName(material).c_str());
          set.failed = true;
        } else {
          const int plies = pliesAfter(code);
          if (plies > 0) bestWin = std::min(bestWin, plies);
          else longestLoss = std::max(longestLoss, -plies);
        }
        return;
      }
      Board child;
      for (int man = 0; man < material.count; ++man) child.square[man] = move.square[man];
      child.toMove = childToMove;
      child.enPassant = 0;
      // The flag is set only when a pawn can really capture, which matches the rule in
      // isValidBoard.
      if (move.doubleStep && enPassantVictim(material, child) >= 0) child.enPassant = 1;
      children[childCount++] = static_cast<uint32_t>(canonicalState(table, child));
    });
    std::sort(children.begin(), children.begin() + childCount);
    // Different moves can lead to the same canonical child. They must count once, because
    // parentsOf names this state once for that child and spread then lowers the counter by just
    // one.
    childCount = static_cast<int>(std::unique(children.begin(), children.begin() + childCount) - children.begin());
    WorkState& entry = work[state];
    status[state] = OPEN | (drawExit ? DRAW_EXIT : 0) | (longestLoss >= 0 ? LOSS_EXIT : 0);
    entry.children = static_cast<uint8_t>(childCount);
    entry.exitLoss = static_cast<uint8_t>(std::max(longestLoss, 0));
    if (!anyMove) {
      const Bitboard all = occupancyOf(material, board);
      // Check without a legal move is mate, lost in 0 plies, and these states start the walk. A
      // stalemate has no child that could ever lower its counter, so it stays open.
      if (isAttacked(material, board, board.square[board.toMove], childToMove, -1, all)) settle(state, LOST, 0);
      return;  // stalemate stays open: a draw
    }
    // A win through an exit is only pending: a move inside the material may still win sooner. It
    // becomes final when the walk reaches its level.
    if (bestWin <= MAX_PLIES) {
      entry.plies = static_cast<uint8_t>(bestWin);
      setStatus(state, PENDING_WIN);
      push(state, bestWin);
    } else if (childCount == 0 && !drawExit) {
      // Here no move stays inside and none out of it wins or draws, so the side is lost and holds
      // out as long as its longest exit allows.
      settle(state, LOST, longestLoss);
    }
  }

  // The positions one move before the state, in the space and once each.
  int parentsOf(uint64_t state, std::array<uint32_t, MAX_NEIGHBOURS>& parents) {
    int count = 0;
    const Board board = boardOfState(table, state);
    forEachMoveBack(table.material, board, [&](const Board& parent) {
      // The move back yields an unflagged parent, but the same move was also open to the flagged
      // one. Flagged parents that are not valid are dropped by the UNUSED test.
      for (int flag = 0; flag <= (table.enPassantStates ? 1 : 0); ++flag) {
        Board variant = parent;
        variant.enPassant = flag;
        const uint64_t parentState = canonicalState(table, variant);
        if ((status[parentState] & STATUS_MASK) != UNUSED && count < MAX_NEIGHBOURS)
          parents[count++] = static_cast<uint32_t>(parentState);
      }
    });
    std::sort(parents.begin(), parents.begin() + count);
    return static_cast<int>(std::unique(parents.begin(), parents.begin() + count) - parents.begin());
  }

  void spread(uint64_t state, int plies) {
    std::array<uint32_t, MAX_NEIGHBOURS> parents;
    const int count = parentsOf(state, parents);
    const bool lost = (status[state] & STATUS_MASK) == LOST;
    for (int i = 0; i < count; ++i) {
      const uint8_t flags = status[parents[i]], parentStatus = flags & STATUS_MASK;
      // A state already won or lost keeps its value. Levels are walked upwards, so the earlier win
      // was at least as short.
      if (parentStatus != OPEN && parentStatus != PENDING_WIN) continue;
      WorkState& parent = work[parents[i]];
      if (lost) {
        // One lost child is enough to win. This also overrides a pending exit win that would take
        // longer.
        settle(parents[i], WON, plies + 1);
      } else if (parentStatus == OPEN && --parent.children == 0 && (flags & DRAW_EXIT) == 0) {
        // The counter reaches 0 with the slowest of the children, since they arrive in order of
        // plies. If that child wins in 7 plies and the longest exit loses in 12, the loss takes
        // max(8, 12) = 12 plies.
        const int exitLoss = (flags & LOSS_EXIT) != 0 ? parent.exitLoss : 0;
        settle(parents[i], LOST, std::max(plies + 1, exitLoss));
      }
    }
  }

  void run() {
    status.assign(table.stateCount, UNUSED);
    work.assign(table.stateCount, WorkState{0, 0, 0});
    buckets.assign(MAX_PLIES + 2, {});
    for (uint64_t state = 0; state < table.stateCount; ++state) openState(state);
    for (int plies = 0; plies <= MAX_PLIES; ++plies) {
      std::vector<uint32_t> level;
      // The bucket is complete when taken, because spreading from this level pushes only to later
      // ones.
      level.swap(buckets[plies]);
      // Sorted, neighbouring states share cache lines; once each, as a pending win can be
      // pushed again at its own level by a losing child.
      std::sort(level.begin(), level.end());
      level.erase(std::unique(level.begin(), level.end()), level.end());
      for (uint32_t state : level)
        if ((status[state] & STATUS_MASK) == PENDING_WIN && work[state].plies == plies) setStatus(state, WON);
      for (uint32_t state : level) {
        const uint8_t settled = status[state] & STATUS_MASK;
        // The comparison of plies drops stale entries: a state queued at 9 for an exit win but
        // settled at 5 is still in bucket 9 and must not spread twice.
        if ((settled == WON || settled == LOST) && work[state].plies == plies) spread(state, plies);
      }
    }
    table.code.resize(table.stateCount);
    for (uint64_t state = 0; state < table.stateCount; ++state) table.code[state] = codeOf(status[state], work[state]);
  }
};

}  // namespace

// Undoes the state number: the flags sit above sideStride, with the White king's slot as the
// lowest digit below it and then 64 values a man. For kpk, 157569 is 131072 + 12 * 2048 + 60 * 32
// + 1: Black to move, White king on 1, Black king on 60, pawn on 12.
Board boardOfState(const SolvedTable& table, uint64_t state) {
  Board board;
  const uint64_t flags = state / table.sideStride;
  board.toMove = static_cast<Color>(flags & 1);
  board.enPassant = static_cast<int>(flags >> 1);
  uint64_t rest = state % table.sideStride;
  board.square[WHITE] = table.kingSquares[rest % static_cast<uint64_t>(table.kingSquareCount)];
  rest /= static_cast<uint64_t>(table.kingSquareCount);
  for (int man = 1; man < table.material.count; ++man, rest /= 64) board.square[man] = static_cast<int>(rest % 64);
  return board;
}

// Solves a material once and afterwards returns the stored table by name. The men must be in
// material order, as the king squares are read from numbers 0 and 1. The returned reference
// outlives later insertions because the set holds a pointer to the table, which routeFor depends
// on.
const SolvedTable& solveMaterial(TableSet& set, const Material& material) {
  const std::string name = materialName(material);
  auto found = set.tables.find(name);
  if (found != set.tables.end()) return *found->second;
  auto table = std::make_unique<SolvedTable>();
  prepareSpace(*table, material);
  auto routes = std::make_unique<ExitRoutes>();
  // The routes must be ready before run, for openState looks up the finished codes of the smaller
  // materials.
  prepareRoutes(set, material, *routes);
  Solver solver{set, *table, *routes, {}, {}, {}};
  solver.run();
  return *(set.tables[name] = std::move(table));
}

}  // namespace varnholt::tablegen
