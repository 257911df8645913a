// Shared vocabulary of the whole engine: squares, colours, piece codes, bitboards,
// move words, packed scores and the search limits. Only constants and tiny pure
// helpers live here; every module includes it.
#pragma once

#include <cstdint>

namespace varnholt {

using Bitboard = uint64_t;
using Square = int;     // 0..63, a1 = 0, h8 = 63
using Color = int;      // 0 White, 1 Black
using PieceCode = int;  // 0 empty, kind = code & 14, colour = code & 1
using Move = uint32_t;  // from | to << 6 | promotion << 12 | key << 16

constexpr Color WHITE = 0;
constexpr Color BLACK = 1;

// Piece kinds are the White codes; a Black man is kind | 1.
constexpr PieceCode NO_PIECE = 0;
constexpr PieceCode KING = 4;
constexpr PieceCode ROOK = 6;
constexpr PieceCode KNIGHT = 8;
constexpr PieceCode BISHOP = 10;
constexpr PieceCode PAWN = 12;
constexpr PieceCode QUEEN = 14;

constexpr PieceCode WHITE_KING = 4, BLACK_KING = 5;
constexpr PieceCode WHITE_ROOK = 6, BLACK_ROOK = 7;
constexpr PieceCode WHITE_KNIGHT = 8, BLACK_KNIGHT = 9;
constexpr PieceCode WHITE_BISHOP = 10, BLACK_BISHOP = 11;
constexpr PieceCode WHITE_PAWN = 12, BLACK_PAWN = 13;
constexpr PieceCode WHITE_QUEEN = 14, BLACK_QUEEN = 15;

constexpr int CASTLE_WHITE_KINGSIDE = 1;
constexpr int CASTLE_WHITE_QUEENSIDE = 2;
constexpr int CASTLE_BLACK_KINGSIDE = 4;
constexpr int CASTLE_BLACK_QUEENSIDE = 8;

// clang-format off
enum SquareName : int {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8,
};
// clang-format on

constexpr Square NO_SQUARE = -1;

// Move words. NO_MOVE (a1-b4) can be played by no piece; from == to is the null move.
constexpr Move NO_MOVE = 1600;
constexpr Move NULL_MOVE = 0;

// Scores, in centipawns from the side to move's view.
constexpr int MATE_VALUE = 30000;
constexpr int MATE_THRESHOLD = 29900;  // |value| >= this is a mate score
constexpr int NO_VALUE = -30000;       // no value yet
constexpr int MATE_SHOWN_ABOVE = 29500;  // the texts show |value| above this as moves to mate

// Limits every table is sized for.
constexpr int MAX_MOVES = 250;
constexpr int MAX_PLY = 66;
constexpr int MAX_THREADS = 4;
constexpr int GAME_HISTORY_KEYS = 100;  // game positions kept before the root
constexpr int KEY_HISTORY_SIZE = GAME_HISTORY_KEYS + MAX_PLY;
constexpr int HISTORY_TABLE_SIZE = 12 * 4096;

constexpr inline Color otherColor(Color color) { return 1 - color; }
constexpr inline int fileOf(Square square) { return square & 7; }
constexpr inline int rankOf(Square square) { return square >> 3; }
constexpr inline Square makeSquare(int file, int rank) { return rank * 8 + file; }
constexpr inline int colorOf(PieceCode piece) { return piece & 1; }
constexpr inline int kindOf(PieceCode piece) { return piece & 14; }

// PackedScore: opening value in the low 16 bits, endgame value in the high 16 bits,
// built as endgame * 65536 + opening. All arithmetic runs on the unsigned word so a
// sum can never be undefined behaviour; the halves are read back exactly as the
// signed formula describes.
struct PackedScore {
  int32_t word = 0;

  constexpr PackedScore() = default;
  constexpr explicit PackedScore(int32_t packedWord) : word(packedWord) {}
  friend constexpr bool operator==(PackedScore, PackedScore) = default;
};

constexpr inline PackedScore makeScore(int opening, int endgame) {
  return PackedScore(
      static_cast<int32_t>(static_cast<uint32_t>(endgame) * 65536u + static_cast<uint32_t>(opening)));
}
constexpr inline int packedOpeningValue(PackedScore score) { return static_cast<int16_t>(score.word & 0xFFFF); }
constexpr inline int packedEndgameValue(PackedScore score) {
  // (packed + 0x8000) >> 16 with an arithmetic shift, done without signed overflow.
  uint32_t biased = static_cast<uint32_t>(score.word) + 0x8000u;
  return static_cast<int16_t>(biased >> 16);
}
constexpr inline PackedScore operator+(PackedScore a, PackedScore b) {
  return PackedScore(static_cast<int32_t>(static_cast<uint32_t>(a.word) + static_cast<uint32_t>(b.word)));
}
constexpr inline PackedScore operator-(PackedScore a, PackedScore b) {
  return PackedScore(static_cast<int32_t>(static_cast<uint32_t>(a.word) - static_cast<uint32_t>(b.word)));
}
constexpr inline PackedScore operator-(PackedScore a) { return PackedScore() - a; }
constexpr inline PackedScore operator*(PackedScore a, int factor) {
  return PackedScore(static_cast<int32_t>(static_cast<uint32_t>(a.word) * static_cast<uint32_t>(factor)));
}
constexpr inline PackedScore operator*(int factor, PackedScore a) { return a * factor; }
// A plain integer changes the opening half only.
constexpr inline PackedScore operator+(PackedScore a, int opening) {
  return PackedScore(static_cast<int32_t>(static_cast<uint32_t>(a.word) + static_cast<uint32_t>(opening)));
}
constexpr inline PackedScore operator-(PackedScore a, int opening) { return a + (-opening); }
constexpr inline PackedScore& operator+=(PackedScore& a, PackedScore b) { return a = a + b; }
constexpr inline PackedScore& operator-=(PackedScore& a, PackedScore b) { return a = a - b; }
constexpr inline PackedScore& operator+=(PackedScore& a, int opening) { return a = a + opening; }
constexpr inline PackedScore& operator-=(PackedScore& a, int opening) { return a = a - opening; }

}  // namespace varnholt
