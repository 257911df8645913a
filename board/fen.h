// Reading and writing FEN text. The letter tables are built on first use.
#pragma once

#include "board/position.h"

namespace varnholt::board {

constexpr int FEN_MAX_LENGTH = 105;  // without the terminator

// Parses the text into the board, side, rights, en-passant square and clocks; derives
// nothing. Returns 0, or -1 at the first malformed field.
int readFen(const char* text, Position& position);
// The one door for FEN text from outside (GUI, PGN tags, command lines): reads and
// derives the text on a cleared position and checks that the engine can search it.
// Returns 1 and sets position when both hold; returns 0 and leaves position untouched
// when the text is malformed or the position is refused.
int readSearchableFen(const char* text, Position& position);
// Writes the NUL-terminated FEN of the position into out (at least FEN_MAX_LENGTH + 1 bytes).
void writeFen(const Position& position, char* out);

}  // namespace varnholt::board
