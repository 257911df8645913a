// Materials of the table generator: up to four men, the kings first (White's, then
// Black's), then White's men and Black's, strongest first. A material is solved in the
// orientation its table name has, White holding side 0.
#pragma once

#include <string>

#include "board/types.h"

namespace varnholt::tablegen {

constexpr int MAX_MEN = 4;

struct Man {
  Color color;
  PieceCode kind;  // KING, QUEEN, ROOK, BISHOP, KNIGHT or PAWN
};

struct Material {
  int count = 0;
  Man men[MAX_MEN];
};

// The material of a table name such as "kqkr" (White: king and queen). False for a
// name that is not two kings with at most two more men.
bool parseMaterial(const char* name, Material& material);
// "k", White's men, "k", Black's men, strongest first.
std::string materialName(const Material& material);
// Whether the colours must be swapped to reach the named orientation (side 0, White,
// has more men, or as many and at least as strong).
bool needsColourSwap(const Material& material);
// The same men with the colours swapped, in material order.
Material swappedColours(const Material& material);
// Puts the men into material order.
void sortMen(Material& material);
bool hasPawns(const Material& material);
int pawnCount(const Material& material, Color color);

// Letters and strength order of the kinds: q, r, b, n, p.
char kindLetter(PieceCode kind);
int kindStrength(PieceCode kind);  // 0 for a queen .. 4 for a pawn, 5 for a king

}  // namespace varnholt::tablegen
