// The material rules behind the winning chances: which material can win, which
// special rule it gets, how equal material is traded off, and the chances left.
#include <algorithm>

#include "evaluation/material.h"

namespace varnholt::evaluation {

namespace {

struct Material {
  int queens, rooks, light, dark, knights, pawns;
};

Material decodeClass(int materialClass) {
  return {materialClass & 1,        (materialClass >> 1) & 3, (materialClass >> 3) & 1,
          (materialClass >> 4) & 1, (materialClass >> 5) & 3, (materialClass >> 7) & 3};
}

int encodeClass(const Material& m) {
  return std::min(m.queens, 1) + 2 * std::min(m.rooks, 3) + CLASS_LIGHT_BISHOP * std::min(m.light, 1) +
         CLASS_DARK_BISHOP * std::min(m.dark, 1) + 32 * std::min(m.knights, 3) + 128 * std::min(m.pawns, 3);
}

int bishops(const Material& m) { return m.light + m.dark; }
int pieces(const Material& m) { return m.queens + m.rooks + m.light + m.dark + m.knights; }

bool cannotWin(ClassPair pair) { return !classifyMaterial(pair.x, pair.y).canWin; }

// x is protected (keeps its pieces out of the trades) with two knights and one more
// piece against at most one piece, pawnless.
bool isProtected(const Material& x, const Material& y) {
  return x.knights == 2 && pieces(x) == 3 && pieces(x) - pieces(y) >= 2;
}

// Makes the first trade that applies; false when none does.
bool tradeOnce(Material& x, Material& y, bool& xProtected, bool& yProtected) {
  if (!xProtected && !yProtected && x.pawns + y.pawns == 0) {
    xProtected = isProtected(x, y);
    yProtected = isProtected(y, x);
  }
  if (!xProtected && !yProtected) {
    int* const pairs[6][2] = {{&x.queens, &y.queens}, {&x.rooks, &y.rooks}, {&x.light, &y.light},
                              {&x.dark, &y.dark},     {&x.light, &y.dark},  {&x.dark, &y.light}};
    for (auto& pair : pairs) {
      if (*pair[0] > 0 && *pair[1] > 0) {
        --*pair[0];
        --*pair[1];
        return true;
      }
    }
  }
  if (x.knights > 0 && y.knights > 0) {
    --x.knights;
    --y.knights;
    return true;
  }
  if (!xProtected && bishops(x) == 1 && y.knights > 0) {
    (x.light ? x.light : x.dark) = 0;
    --y.knights;
    return true;
  }
  if (!yProtected && x.knights > 0 && bishops(y) == 1) {
    --x.knights;
    (y.light ? y.light : y.dark) = 0;
    return true;
  }
  return false;
}

}  // namespace

MaterialVerdict classifyMaterial(int xClass, int yClass) {
  const Material x = decodeClass(xClass), y = decodeClass(yClass);
  if (pieces(x) == 0 && x.pawns > 0) return {true, 1};
  if (x.knights == 2 && pieces(x) == 2 && x.pawns == 0 && pieces(y) == 0 && y.pawns > 0) return {true, 2};
  if (x.queens == 0 && x.rooks == 0 && x.knights == 0 && bishops(x) == 1 && x.pawns > 0) return {true, 3};
  if (x.queens == 0 && x.knights == 0 && bishops(x) == 0 && x.rooks == 1) {
    if (x.pawns == 1 && bishops(y) > 0) return {true, 4};
    if (x.pawns == 1 && y.rooks > 0) return {true, 5};
    if (x.pawns == 2 && y.rooks > 0) return {true, 6};
  }
  if (x.rooks == 0 && x.knights == 0 && bishops(x) == 0 && x.queens == 1 && y.queens == 1) {
    if (x.pawns == 1) return {true, 7};
    if (x.pawns == 2) return {true, 8};
  }
  const bool canWin = x.pawns + x.queens + x.rooks > 0 || x.knights == 3 || (x.light == 1 && x.dark == 1) ||
                      (x.knights > 0 && bishops(x) > 0);
  return {canWin, 0};
}

ClassPair removeBalancedMaterial(int xClass, int yClass) {
  Material x = decodeClass(xClass), y = decodeClass(yClass);
  bool xProtected = false, yProtected = false;
  while (tradeOnce(x, y, xProtected, yProtected)) {
  }
  return {encodeClass(x), encodeClass(y)};
}

int computeWinningChances(int xClass, int yClass) {
  const Material x = decodeClass(xClass), y = decodeClass(yClass);

  // The chance left when the defender can give up a rook, a bishop or a knight for the
  // last pawn and still hold the rest (tried in that order); 0 when it cannot.
  Material oneFewerPawn = x;
  --oneFewerPawn.pawns;
  const int x1 = encodeClass(oneFewerPawn);
  auto holdsWithout = [&](int Material::*piece) {
    Material defender = y;
    --(defender.*piece);
    return cannotWin(removeBalancedMaterial(x1, encodeClass(defender)));
  };
  int sacrificeChance = 0;
  if (y.rooks > 0 && holdsWithout(&Material::rooks))
    sacrificeChance = 1;
  else if (y.light == 1 && holdsWithout(&Material::light))
    sacrificeChance = 2;
  else if (y.dark == 1 && holdsWithout(&Material::dark))
    sacrificeChance = 2;
  else if (y.knights > 0 && holdsWithout(&Material::knights))
    sacrificeChance = 4;

  const bool opposite = bishops(x) > 0 && ((y.light == 1 && x.light == 0) || (y.dark == 1 && x.dark == 0));
  switch (pieces(x)) {
    case 0:
      if (x.pawns == 1) {
        if (y.queens + y.rooks + bishops(y) > 0) return 0;
        return y.knights > 0 ? 4 : 16;
      }
      if (x.pawns == 2) return y.queens + y.rooks + bishops(y) >= 2 ? 2 : 8;
      return 16;
    case 1:
      if (opposite) return x.pawns >= 2 ? 8 : 0;
      if (x.pawns >= 2) return 16;
      if (x.queens == 1 && y.rooks >= 2) return 1;
      if (x.queens == 1 && y.rooks + y.knights + bishops(y) >= 2) return 12;
      return sacrificeChance ? sacrificeChance : 16;
    case 2:
      if (x.pawns == 1) {
        if (x.rooks == 2 && y.queens == 1) return 2;
        if (sacrificeChance) return sacrificeChance;
      }
      return x.queens == 0 && x.rooks <= 1 && y.rooks == x.rooks && opposite ? 12 : 16;
    default:
      return 16;
  }
}

int computeReducedChances(int xClass, int yClass) {
  const ClassPair reduced = removeBalancedMaterial(xClass, yClass);
  const Material x = decodeClass(reduced.x), y = decodeClass(reduced.y);
  const int countX = pieces(x), countY = pieces(y), minorsY = y.knights + bishops(y);
  if (countX == 0) return 0;
  if (countX == 1) {
    if (x.queens == 1) {
      if ((y.rooks > 0 && y.rooks + minorsY >= 2) || y.knights >= 2) return 1;
    } else if (x.rooks == 1) {
      if (y.queens + y.rooks > 0) return 1;
      if (minorsY == 1) return 2;
      if (minorsY >= 2) return 1;
    } else {
      return 0;  // a lone minor piece
    }
  } else if (countX <= 3) {
    if (x.queens == 0 && y.queens == 1) return x.rooks >= 2 ? 8 : 1;
    if (x.queens == 0 && x.rooks == 0 && bishops(x) <= 1 && y.queens + y.rooks > 0) return y.queens == 1 ? 1 : 2;
  }
  if (x.light == 1 && x.dark == 1) {
    if (countY == 1 && y.rooks == 1) return countX == 2 ? 1 : 12;
    return y.knights > 0 ? 8 : 16;
  }
  return 16;
}

}  // namespace varnholt::evaluation
