// The values of the piece pass: the mobility pairs, the king-attack weights and every
// bonus and penalty of the knight, bishop, rook and queen terms and the counter terms,
// in White's view. Constants only; initMobilityTables turns the mobility pairs into
// the tables the pass reads.
#pragma once

#include "board/types.h"

namespace varnholt::evaluation {

// Knight, bishop and rook pairs (opening, endgame) by number of counted squares.
constexpr int MOBILITY_PAIRS[3][15][2] = {
    {{-14, -12}, {-9, -8}, {-4, -5}, {0, -1}, {4, 2}, {9, 6}, {12, 8}, {14, 10}, {14, 10}},
    {{-9, -11}, {-4, -6}, {1, 0}, {6, 4}, {12, 10}, {17, 15}, {22, 20}, {25, 23}, {27, 25}, {28, 26}, {29, 27},
     {30, 28}, {30, 28}, {31, 29}},
    {{-7, -14}, {-5, -7}, {-3, -1}, {0, 5}, {1, 11}, {3, 17}, {5, 24}, {7, 30}, {8, 37}, {10, 41}, {10, 43},
     {10, 44}, {11, 45}, {11, 45}, {12, 46}},
};
// The queen's pairs before they are scaled by QUEEN_MOBILITY_SCALE / 256; the last one
// stands for every higher count.
constexpr int QUEEN_MOBILITY_BASE[16][2] = {{-10, -18}, {-8, -13}, {-6, -7}, {-3, -2}, {-1, 3}, {1, 8},
                                            {3, 13},    {5, 19},   {8, 23},  {10, 27}, {12, 32}, {15, 34},
                                            {16, 35},   {17, 35},  {18, 35}, {20, 35}};
constexpr int QUEEN_MOBILITY_SCALE = 100;

// Opening weight of each kind in the attack on the enemy king; the endgame half counts 1.
constexpr int KING_ATTACK_WEIGHT[16] = {0, 0, 0, 0, 0, 0, 3, 3, 2, 2, 2, 2, 0, 0, 5, 5};

constexpr PackedScore HOLE_ATTACK = makeScore(2, 2);        // per enemy hole attacked, minors and rooks
constexpr PackedScore QUEEN_HOLE_ATTACK = makeScore(2, 1);  // per enemy hole attacked by a queen
constexpr PackedScore ON_HOLE = makeScore(2, 2);            // a minor or rook standing on an enemy hole
constexpr PackedScore KNIGHT_FACES_WRONG_BISHOPS = makeScore(2, 2);

constexpr PackedScore KNIGHT_OUTPOST_UNDEFENDED = makeScore(2, 3);
constexpr PackedScore KNIGHT_OUTPOST_ACTIVE_CENTRE_RANK = makeScore(11, 13);  // relative rank 4
constexpr PackedScore KNIGHT_OUTPOST_ACTIVE = makeScore(9, 11);               // relative ranks 3 and 5
constexpr PackedScore KNIGHT_OUTPOST_CENTRE_FILE = makeScore(3, 3);
constexpr PackedScore KNIGHT_OUTPOST_DEFENDED = makeScore(4, 6);
constexpr PackedScore OUTPOST_ACTIVE = makeScore(4, 6);  // bishops and rooks
constexpr PackedScore OUTPOST_DEFENDED = makeScore(1, 2);
constexpr PackedScore BISHOP_TARGET_PAWN = makeScore(0, 2);

constexpr PackedScore ROOK_OPEN_FILE = makeScore(20, 20);
constexpr PackedScore ROOK_HALF_OPEN_FILE = makeScore(10, 10);
constexpr PackedScore ROOK_FILE_PAWN_BLOCKED = makeScore(8, 0);
constexpr PackedScore ROOK_FILE_PIECE_SAFE = makeScore(10, 0);
constexpr PackedScore ROOK_FILE_PIECE_EXPOSED = makeScore(15, 5);
constexpr PackedScore ROOK_TRAPPED_BY_KING_OR_PAWN = makeScore(48, 48);
constexpr PackedScore ROOK_TRAPPED = makeScore(12, 12);
constexpr PackedScore ROOK_SEVENTH_DOUBLED = makeScore(20, 50);
constexpr PackedScore ROOK_SEVENTH = makeScore(10, 30);
constexpr PackedScore ROOK_BLOCKS_LAST_PASSER = makeScore(0, 90);
constexpr PackedScore QUEEN_SEVENTH_DOUBLED = makeScore(15, 40);
constexpr PackedScore QUEEN_SEVENTH = makeScore(5, 25);

constexpr PackedScore BLOCKED_PAWN_PENALTY = makeScore(3, 10);
constexpr int ADVANCED_MEN_WEIGHT[6] = {0, 2, 6, 11, 17, 24};  // by men in the enemy half, 5 or more last
constexpr PackedScore MULTIPLE_THREATS_BONUS = makeScore(15, 25);

// Bishop traps in White's squares: the bishop's square and the square of the man that
// springs the trap; Black's are the rank mirror.
struct BishopTrap {
  Square bishop, pawn;
};
constexpr BishopTrap CORNER_TRAPS[4] = {{A7, B6}, {B8, C7}, {H7, G6}, {G8, F7}};  // an enemy pawn
constexpr BishopTrap EDGE_TRAPS[2] = {{A6, B5}, {H6, G5}};                        // an enemy pawn
constexpr BishopTrap HOME_TRAPS[2] = {{C1, D2}, {F1, E2}};  // an own pawn with any man in front
constexpr PackedScore CORNER_TRAP_PENALTY = makeScore(125, 125);
constexpr PackedScore EDGE_TRAP_PENALTY = makeScore(62, 62);
constexpr PackedScore HOME_TRAP_PENALTY = makeScore(50, 50);

}  // namespace varnholt::evaluation
