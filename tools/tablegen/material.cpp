/*
 * Turns table names into lists of men and back, and keeps those lists in one fixed order.
 * parseMaterial reads the letters and sorts the men, materialName writes them out again, and
 * needsColourSwap with swappedColours brings a material into the orientation its table is stored
 * under. The order matters beyond the name: the kings must end up as men 0 and 1, since other code
 * uses a king's colour as its number.
 */
#include "tools/tablegen/material.h"

#include <algorithm>

namespace varnholt::tablegen {

namespace {

// Runs parallel to KINDS_BY_STRENGTH: the index in both is the strength, so the two must change
// together.
constexpr char KIND_LETTERS[] = "qrbnpk";
constexpr PieceCode KINDS_BY_STRENGTH[] = {QUEEN, ROOK, BISHOP, KNIGHT, PAWN, KING};

// Kings first, then White's men, then Black's, strongest first within a colour.
bool manBefore(const Man& a, const Man& b) {
  const bool aKing = a.kind == KING, bKing = b.kind == KING;
  // Of two kings the colour test below decides, which puts White's first.
  if (aKing != bKing) return aKing;
  if (a.color != b.color) return a.color < b.color;
  return kindStrength(a.kind) < kindStrength(b.kind);
}

std::string lettersOf(const Material& material, Color color) {
  std::string letters;
  for (int man = 0; man < material.count; ++man)
    if (material.men[man].color == color && material.men[man].kind != KING)
      letters += kindLetter(material.men[man].kind);
  return letters;
}

}  // namespace

char kindLetter(PieceCode kind) { return KIND_LETTERS[kindStrength(kind)]; }

int kindStrength(PieceCode kind) {
  for (int strength = 0; strength < 6; ++strength)
    if (KINDS_BY_STRENGTH[strength] == kind) return strength;
  return 5;
}

bool parseMaterial(const char* name, Material& material) {
  // The result is overwritten even when the name is then rejected.
  material = Material{};
  if (name[0] != 'k') return false;
  Color color = WHITE;
  material.men[material.count++] = {WHITE, KING};
  for (const char* letter = name + 1; *letter != '\0'; ++letter) {
    if (*letter == 'k') {
      if (color == BLACK) return false;
      color = BLACK;
      if (material.count == MAX_MEN) return false;
      material.men[material.count++] = {BLACK, KING};
      continue;
    }
    int strength = 0;
    while (strength < 5 && KIND_LETTERS[strength] != *letter) ++strength;
    // Strength 5 is the king's entry, reached here only by a letter that names no other kind.
    if (strength == 5 || material.count == MAX_MEN) return false;
    material.men[material.count++] = {color, KINDS_BY_STRENGTH[strength]};
  }
  if (color != BLACK) return false;
  sortMen(material);
  return true;
}

std::string materialName(const Material& material) {
  std::string name(1, 'k');
  name.append(lettersOf(material, WHITE));
  name.push_back('k');
  name.append(lettersOf(material, BLACK));
  return name;
}

bool needsColourSwap(const Material& material) {
  const std::string white = lettersOf(material, WHITE), black = lettersOf(material, BLACK);
  // The side with more men becomes White; with equal numbers the first differing letter decides.
  // "krkq" needs the swap because r comes after q in the letter order, and equal sides stay as
  // they are.
  if (white.size() != black.size()) return white.size() < black.size();
  const std::string order = KIND_LETTERS;
  for (size_t i = 0; i < white.size(); ++i)
    if (white[i] != black[i]) return order.find(white[i]) > order.find(black[i]);
  return false;
}

// Being stable, the sort keeps two equal men, such as two white pawns, in their given order.
void sortMen(Material& material) { std::stable_sort(material.men, material.men + material.count, manBefore); }

Material swappedColours(const Material& material) {
  Material swapped = material;
  for (int man = 0; man < swapped.count; ++man) swapped.men[man].color = otherColor(swapped.men[man].color);
  // Sorting renumbers the men, so squares held by the old numbers must be mapped anew, as routeFor
  // does with slotOf.
  sortMen(swapped);
  return swapped;
}

bool hasPawns(const Material& material) {
  for (int man = 0; man < material.count; ++man)
    if (material.men[man].kind == PAWN) return true;
  return false;
}

int pawnCount(const Material& material, Color color) {
  int count = 0;
  for (int man = 0; man < material.count; ++man) count += material.men[man].kind == PAWN && material.men[man].color == color;
  return count;
}

}  // namespace varnholt::tablegen
