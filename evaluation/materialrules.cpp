// The material rules behind the winning chances: which material can win, which
// special rule it gets, how equal material is traded off, and the chances left.
#include <algorithm>

#include "board/types.h"
#include "evaluation/material.h"

namespace varnholt::evaluation {

namespace {

struct Material {
  int queens, rooks, light, dark, knights, pawns;
};

// A count of 3 means three or more. Class 386 reads as one rook and at least three pawns.
Material decodeClass(int materialClass) {
  return {materialClass & 1,        (materialClass >> 1) & 3, (materialClass >> 3) & 1,
          (materialClass >> 4) & 1, (materialClass >> 5) & 3, (materialClass >> 7) & 3};
}

int bishops(const Material& m) { return m.light + m.dark; }
int pieces(const Material& m) { return m.queens + m.rooks + m.light + m.dark + m.knights; }

bool cannotWin(ClassPair pair) { return !classifyMaterial(pair.x, pair.y).canWin; }

// Class fields, for trading on the packed classes directly.
constexpr int QUEEN_BIT = 1, ROOK_FIELD = 6, LIGHT_BIT = CLASS_LIGHT_BISHOP, DARK_BIT = CLASS_DARK_BISHOP;
constexpr int BISHOP_FIELD = LIGHT_BIT | DARK_BIT, KNIGHT_FIELD = 0x60, PAWN_FIELD = 0x180;
constexpr int ROOK_UNIT = 2, KNIGHT_UNIT = 32;

int pieceCount(int c) { return (c & 1) + ((c >> 1) & 3) + ((c >> 3) & 1) + ((c >> 4) & 1) + ((c >> 5) & 3); }
// False for the bishop pair, which keeps it out of the bishop-for-knight trades.
bool hasOneBishopColour(int c) { return (c & BISHOP_FIELD) == LIGHT_BIT || (c & BISHOP_FIELD) == DARK_BIT; }

// x is protected (keeps its pieces out of the trades) with two knights and one more
// piece against at most one piece, pawnless.
bool isProtected(int x, int y) {
  return (x & KNIGHT_FIELD) == 2 * KNIGHT_UNIT && pieceCount(x) == 3 && pieceCount(x) - pieceCount(y) >= 2;
}

// Makes the first trade that applies; false when none does.
bool tradeOnce(int& x, int& y, bool& xProtected, bool& yProtected) {
  // The flags outlast the call, and pawnless material is tested afresh after each trade until one
  // side is protected.
  if (!xProtected && !yProtected && ((x | y) & PAWN_FIELD) == 0) {
    xProtected = isProtected(x, y);
    yProtected = isProtected(y, x);
  }
  // A trade needs a unit on both sides, so no subtraction borrows from a neighbouring field.
  auto trade = [&](int xField, int xUnit, int yField, int yUnit) {
    if (!(x & xField) || !(y & yField)) return false;
    x -= xUnit;
    y -= yUnit;
    return true;
  };
  // The chain stops at the first trade made, so bishops of opposite square colours are exchanged
  // only when no equal pair of queens, rooks or bishops is left.
  if (!xProtected && !yProtected &&
      (trade(QUEEN_BIT, QUEEN_BIT, QUEEN_BIT, QUEEN_BIT) || trade(ROOK_FIELD, ROOK_UNIT, ROOK_FIELD, ROOK_UNIT) ||
       trade(LIGHT_BIT, LIGHT_BIT, LIGHT_BIT, LIGHT_BIT) || trade(DARK_BIT, DARK_BIT, DARK_BIT, DARK_BIT) ||
       trade(LIGHT_BIT, LIGHT_BIT, DARK_BIT, DARK_BIT) || trade(DARK_BIT, DARK_BIT, LIGHT_BIT, LIGHT_BIT)))
    return true;
  // Knights are traded even for a protected side.
  if (trade(KNIGHT_FIELD, KNIGHT_UNIT, KNIGHT_FIELD, KNIGHT_UNIT)) return true;
  // With one bishop colour present, clearing the field removes exactly one bishop.
  if (!xProtected && hasOneBishopColour(x) && (y & KNIGHT_FIELD)) {
    x &= ~BISHOP_FIELD;
    y -= KNIGHT_UNIT;
    return true;
  }
  if (!yProtected && (x & KNIGHT_FIELD) && hasOneBishopColour(y)) {
    x -= KNIGHT_UNIT;
    y &= ~BISHOP_FIELD;
    return true;
  }
  return false;
}

}  // namespace

MaterialVerdict classifyMaterial(int xClass, int yClass) {
  const Material x = decodeClass(xClass), y = decodeClass(yClass);
  if (pieces(x) == 0 && x.pawns > 0) return {true, SCALE_PAWNS_ONLY};
  if (x.knights == 2 && pieces(x) == 2 && x.pawns == 0 && pieces(y) == 0 && y.pawns > 0)
    return {true, SCALE_TWO_KNIGHTS_VS_PAWNS};
  if (x.queens == 0 && x.rooks == 0 && x.knights == 0 && bishops(x) == 1 && x.pawns > 0)
    return {true, SCALE_BISHOP_AND_PAWNS};
  if (x.queens == 0 && x.knights == 0 && bishops(x) == 0 && x.rooks == 1) {
    if (x.pawns == 1 && bishops(y) > 0) return {true, SCALE_ROOK_PAWN_VS_BISHOP};
    if (x.pawns == 1 && y.rooks > 0) return {true, SCALE_ROOK_PAWN_VS_ROOK};
    if (x.pawns == 2 && y.rooks > 0) return {true, SCALE_ROOK_TWO_PAWNS_VS_ROOK};
  }
  if (x.rooks == 0 && x.knights == 0 && bishops(x) == 0 && x.queens == 1 && y.queens == 1) {
    if (x.pawns == 1) return {true, SCALE_QUEEN_PAWN_VS_QUEEN};
    if (x.pawns == 2) return {true, SCALE_QUEEN_TWO_PAWNS_VS_QUEEN};
  }
  const bool canWin = x.pawns + x.queens + x.rooks > 0 || x.knights == 3 || (x.light == 1 && x.dark == 1) ||
                      (x.knights > 0 && bishops(x) > 0);
  return {canWin, NO_SCALE_RULE};
}

ClassPair removeBalancedMaterial(int x, int y) {
  bool xProtected = false, yProtected = false;
  // Ends because each trade makes both classes smaller. Queen and rook, 3, against queen and light
  // bishop, 9, lose the queens and stop at 2 and 8.
  while (tradeOnce(x, y, xProtected, yProtected)) {
  }
  return {x, y};
}

namespace {

// x must have at least one pawn, since the sacrifice test subtracts 128 from its class.
template <typename Trades>
int winningChances(int xClass, int yClass, const Trades& trades) {
  const Material x = decodeClass(xClass), y = decodeClass(yClass);

  // The chance left when the defender can give up a rook, a bishop or a knight for the
  // last pawn and still hold the rest (tried in that order); 0 when it cannot.
  auto sacrificeChance = [&] {
    const int x1 = xClass - 128;  // one pawn fewer
    // With bishop and pawn against a knight, giving the knight for the pawn leaves a lone bishop,
    // which cannot win, so the chance is 4. Rook and pawn against rook leaves a rook, which can
    // win, so that sacrifice does not hold.
    auto holdsWithout = [&](int pieceUnit) { return trades.drawn(x1, yClass - pieceUnit); };
    if (y.rooks > 0 && holdsWithout(ROOK_UNIT)) return 1;
    if (y.light == 1 && holdsWithout(LIGHT_BIT)) return 2;
    if (y.dark == 1 && holdsWithout(DARK_BIT)) return 2;
    if (y.knights > 0 && holdsWithout(KNIGHT_UNIT)) return 4;
    return 0;
  };

  // True when the defender has a bishop on a square colour that x's bishops do not cover.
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
      // Tested before the pawn count, because opposite bishops hold a side with several pawns to 8
      // and one with a single pawn to 0.
      if (opposite) return x.pawns >= 2 ? 8 : 0;
      if (x.pawns >= 2) return 16;
      if (x.queens == 1 && y.rooks >= 2) return 1;
      if (x.queens == 1 && y.rooks + y.knights + bishops(y) >= 2) return 12;
      if (const int chance = sacrificeChance()) return chance;
      return 16;
    case 2:
      if (x.pawns == 1) {
        if (x.rooks == 2 && y.queens == 1) return 2;
        if (const int chance = sacrificeChance()) return chance;
      }
      // Rook and bishop with two pawns against rook and opposite bishop end here with 12.
      return x.queens == 0 && x.rooks <= 1 && y.rooks == x.rooks && opposite ? 12 : 16;
    default:
      return 16;
  }
}

template <typename Trades>
int reducedChances(int xClass, int yClass, const Trades& trades) {
  // Judges what is left after the trades, so queen and rook against a queen counts as a rook
  // against nothing and gets 16.
  const ClassPair reduced = trades.balanced(xClass, yClass);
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
    // Without a queen against one, two rooks keep 8 and anything less 1.
    if (x.queens == 0 && y.queens == 1) return x.rooks >= 2 ? 8 : 1;
    if (x.queens == 0 && x.rooks == 0 && bishops(x) <= 1 && y.queens + y.rooks > 0) return y.queens == 1 ? 1 : 2;
  }
  // The pair alone against a single rook gets 1, with a third piece 12. Otherwise a defending
  // knight lowers the pair to 8.
  if (x.light == 1 && x.dark == 1) {
    if (countY == 1 && y.rooks == 1) return countX == 2 ? 1 : 12;
    return y.knights > 0 ? 8 : 16;
  }
  return 16;
}

// The trades computed on demand, for single questions.
struct DirectTrades {
  ClassPair balanced(int x, int y) const { return removeBalancedMaterial(x, y); }
  bool drawn(int x, int y) const { return cannotWin(removeBalancedMaterial(x, y)); }
};

// The trades of every class pair, looked up: the start-up rules ask for each pair many
// times. Packed as x' | y' << 9 | (x' cannot win) << 18.
uint32_t tradedPairs[MATERIAL_CLASS_COUNT * MATERIAL_CLASS_COUNT];  // written only by initMaterialInfo

struct TabledTrades {
  ClassPair balanced(int x, int y) const {
    const uint32_t entry = tradedPairs[x + MATERIAL_CLASS_COUNT * y];
    return {static_cast<int>(entry & 511), static_cast<int>((entry >> 9) & 511)};
  }
  bool drawn(int x, int y) const { return (tradedPairs[x + MATERIAL_CLASS_COUNT * y] >> 18) & 1; }
};

// A trade lowers both classes, so filling in rising order finds each traded pair done.
void buildTradedPairs() {
  for (int x = 0; x < MATERIAL_CLASS_COUNT; ++x)
    for (int y = 0; y < MATERIAL_CLASS_COUNT; ++y) {
      int tradedX = x, tradedY = y;
      // Starting each pair with clear flags gives the same result as one long run: a protected
      // side faces at most one piece, so after a trade nothing is left to exchange.
      bool xProtected = false, yProtected = false;
      uint32_t& entry = tradedPairs[x + MATERIAL_CLASS_COUNT * y];
      // Rook against rook trades down to two bare kings and copies that finished entry, its
      // cannot-win bit included.
      if (tradeOnce(tradedX, tradedY, xProtected, yProtected))
        entry = tradedPairs[tradedX + MATERIAL_CLASS_COUNT * tradedY];
      else
        entry = static_cast<uint32_t>(x | y << 9 | (cannotWin({x, y}) ? 1 << 18 : 0));
    }
}

struct Judgement {
  int winningChance;
  int scaleRule;
};

template <typename Trades>
Judgement judgeMaterial(int x, int y, const Trades& trades) {
  // Judged before any trade. A pawnless side that could win but is traded down to material that
  // cannot gets 1, as with rook against rook, while a lone knight gets 0.
  const MaterialVerdict verdict = classifyMaterial(x, y);
  if (!verdict.canWin) return {0, verdict.ruleId};
  if (x >> 7) return {winningChances(x, y, trades), verdict.ruleId};
  if (trades.drawn(x, y)) return {1, verdict.ruleId};
  return {reducedChances(x, y, trades), verdict.ruleId};
}

}  // namespace

int computeWinningChances(int x, int y) { return winningChances(x, y, DirectTrades{}); }
int computeReducedChances(int x, int y) { return reducedChances(x, y, DirectTrades{}); }

void initMaterialInfo() {
  buildTradedPairs();
  const TabledTrades trades;
  // One judgement of x against y serves both records where x meets y: White's side of
  // (x, y) and Black's side of (y, x).
  for (int x = 0; x < MATERIAL_CLASS_COUNT; ++x)
    for (int y = 0; y < MATERIAL_CLASS_COUNT; ++y) {
      const Judgement judgement = judgeMaterial(x, y, trades);
      MaterialInfo& asWhite = materialInfo[x + MATERIAL_CLASS_COUNT * y];
      MaterialInfo& asBlack = materialInfo[y + MATERIAL_CLASS_COUNT * x];
      asWhite.winningChance[WHITE] = asBlack.winningChance[BLACK] = static_cast<uint8_t>(judgement.winningChance);
      asWhite.scaleRule[WHITE] = asBlack.scaleRule[BLACK] = judgement.scaleRule;
    }
}

}  // namespace varnholt::evaluation
