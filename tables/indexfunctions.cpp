/*
 * Turns a table name into an index plan, and a position read through that plan into an entry
 * number. Building gathers both sides' men into one numbered array, picks the block that numbers
 * the kings with some of the men, appends a mixed-radix digit for each remaining opponent group
 * and, when both sides have pawns, adds a separate en-passant range. Evaluation fills the same
 * array from the square lists, moves it into a standard frame, sorts each group and folds the
 * digits in the order the plan multiplied their radices. Builder and evaluator must therefore
 * agree on digit order, placed men and radices; changing one alone makes indexes collide or leave
 * their range.
 */
#include "tables/indexfunctions.h"

#include "board/bitboard.h"
#include "tables/catalogue.h"
#include "tables/registry.h"

namespace varnholt::tables {

namespace {

// Kinds of men in name order (strongest first), with their list slots, class letters
// and registry counts.
constexpr int NAME_ORDER_KINDS = 5;
// These arrays are parallel, so one kind index reads all of them. Pawns must stay last: gatherSide
// recognises them by the final index, and later steps take a side's last group as its pawns.
constexpr int NAME_ORDER_SLOT[NAME_ORDER_KINDS] = {TB_QUEEN_SLOT, TB_ROOK_SLOT, TB_BISHOP_SLOT, TB_KNIGHT_SLOT,
                                                   TB_PAWN_SLOT};
constexpr int NAME_ORDER_COUNT[NAME_ORDER_KINDS] = {4, 3, 2, 1, 0};  // index into the registry counts
constexpr char NAME_ORDER_CLASS[NAME_ORDER_KINDS] = {'Q', 'R', 'B', 'N', 'P'};
constexpr int BOARD_SQUARES = 64;
constexpr int PAWN_SQUARES = 48;             // ranks 2-7
constexpr int PAWN_SQUARES_BESIDE_PASSED = 45;  // less the captured pawn, e and its origin
constexpr int PAWN_SQUARES_BESIDE_CAPTURE = 44;  // less the capturer, the captured pawn, e, origin

// A run of like men at consecutive numbers in the plan's men array. firstMan counts across both
// sides, so an opponent group starts after all of the mover's men.
struct SideGroup {
  int firstMan;
  int count;
  bool pawns;
};

// One side's men without the king. When pawnCount is above zero, the last group holds the pawns.
struct PlanSide {
  int menCount;
  int pawnCount;
  int groupCount;
  SideGroup groups[MAX_REGISTRY_MEN];  // name order
};

// Appends one side's men to the plan and records its groups. It must run for the mover first,
// because the masks and pawn positions computed later assume the mover's men start at 0. For Q and
// P against R, man 0 is the queen (slot 12), man 1 the pawn (slot 0) and man 2 the rook (slot 9).
bool gatherSide(const int counts[REGISTRY_SIDE_COUNTS], bool opponent, TbIndexPlan& plan, PlanSide& side) {
  side = {};
  for (int kind = 0; kind < NAME_ORDER_KINDS; ++kind) {
    const int count = counts[NAME_ORDER_COUNT[kind]];
    if (count == 0) continue;
    // Tested before anything of this kind is written, so neither the fixed arrays nor a kind's
    // three list slots are overrun. On false the plan keeps the men gathered so far.
    if (count > TB_MEN_PER_KIND || plan.menCount + count > MAX_REGISTRY_MEN) return false;
    side.groups[side.groupCount++] = {plan.menCount, count, kind == NAME_ORDER_KINDS - 1};
    plan.groupFirstMan[plan.groupCount] = static_cast<uint8_t>(plan.menCount);
    plan.groupSize[plan.groupCount] = static_cast<uint8_t>(count);
    ++plan.groupCount;
    for (int i = 0; i < count; ++i) {
      plan.manFromOpponent[plan.menCount] = opponent ? 1 : 0;
      plan.manSlot[plan.menCount] = static_cast<uint8_t>(NAME_ORDER_SLOT[kind] + i);
      ++plan.menCount;
    }
    side.menCount += count;
    if (kind == NAME_ORDER_KINDS - 1) side.pawnCount = count;
  }
  return true;
}

// Bits for count consecutive men from firstMan: menMask(1, 2) gives binary 110, men 1 and 2. A
// count of 0 gives an empty mask.
uint8_t menMask(int firstMan, int count) { return static_cast<uint8_t>(((1u << count) - 1) << firstMan); }

int countOf(uint8_t mask) { return board::countBits(mask); }

// Class letters of the mover's men, strongest first ("QP").
void moverClassLetters(const int counts[REGISTRY_SIDE_COUNTS], char* letters) {
  // Writes one letter per man plus the terminator, so the buffer needs MAX_REGISTRY_MEN + 1
  // characters; gatherSide must have accepted the counts first.
  for (int kind = 0; kind < NAME_ORDER_KINDS; ++kind)
    for (int i = 0; i < counts[NAME_ORDER_COUNT[kind]]; ++i) *letters++ = NAME_ORDER_CLASS[kind];
  *letters = '\0';
}

// The opponent's groups that the block leaves, in placement order and in digit order.
void orderOpponentGroups(const PlanSide& opponent, bool pawnsInBlock, bool hasPawns, bool reversed,
                         SideGroup* placement, SideGroup* digitOrder, int& count) {
  // Placement order decides which men lie below a group when its radix is computed; digit order
  // decides its significance in the index. The two can differ only without pawns: for QQR the rook
  // is placed first, yet the queens remain the more significant digit.
  count = 0;
  SideGroup left[MAX_REGISTRY_MEN];
  for (int g = 0; g < opponent.groupCount; ++g)
    if (!(pawnsInBlock && opponent.groups[g].pawns)) left[count++] = opponent.groups[g];
  for (int g = 0; g < count; ++g) digitOrder[g] = reversed ? left[count - 1 - g] : left[g];
  if (hasPawns) {
    for (int g = 0; g < count; ++g) placement[g] = digitOrder[g];
    return;
  }
  int next = 0;  // pawnless: single men first, then the like group
  for (int g = 0; g < count; ++g)
    if (left[g].count == 1) placement[next++] = left[g];
  for (int g = 0; g < count; ++g)
    if (left[g].count > 1) placement[next++] = left[g];
}

// The men of the mover and of its opponent, as the three steps of a rule plan read them.
struct PlanSides {
  const int* moverCounts;
  PlanSide mover, opponent;
};

// The block: the enumeration kind of the mover's men or, when the mover has only its
// king, of the opponent's pawns; without either, the pawnless king pairs. Sets span to
// the number of blocks; false when no kind fits.
bool planBlock(const PlanSides& sides, int side, TbIndexPlan& plan, bool& pawnsInBlock, uint64_t& span) {
  const int geometry = plan.hasPawns ? pawnGeometry : pawnlessGeometry;
  pawnsInBlock = false;
  if (sides.mover.menCount > 0) {
    char letters[MAX_REGISTRY_MEN + 1];
    moverClassLetters(sides.moverCounts, letters);
    plan.blockKind = findEnumerationKind(geometry, letters);
    // The mover's pawns on side 1 move down the board in the frame, so their block is read with
    // ranks flipped. A block of pieces alone needs no flip.
    plan.mirroredBlock = side == 1 && sides.mover.pawnCount > 0 ? 1 : 0;
  } else if (plan.hasPawns) {
    // Indexed by the opponent's pawn count, which is 1 to 3 here: the mover has no men, so the
    // plan's pawns are the opponent's, and gatherSide caps a kind at three.
    const char* passive[] = {"", "p", "pp", "ppp"};
    const SideGroup& pawns = sides.opponent.groups[sides.opponent.groupCount - 1];
    plan.blockKind = findEnumerationKind(pawnGeometry, passive[pawns.count]);
    plan.blockFirstMan = static_cast<uint8_t>(pawns.firstMan);
    plan.mirroredBlock = 1;
    pawnsInBlock = true;
  } else {
    // blockKind stays null, which tableIndex takes as the signal to read pawnlessKingPairs instead
    // of an enumeration kind.
    span = PAWNLESS_KING_PAIR_COUNT;
    return true;
  }
  if (plan.blockKind == nullptr) return false;
  span = static_cast<uint64_t>(plan.blockKind->total);
  return true;
}

// The opponent's other groups as digits after the block, and the normal span. With
// pawns and two men on each side, an opponent with two groups has them placed and
// written from the lower class up.
void planOpponentDigits(const PlanSides& sides, bool pawnsInBlock, uint64_t span, TbIndexPlan& plan) {
  const PlanSide& mover = sides.mover;
  const PlanSide& opponent = sides.opponent;
  const bool reversed = plan.hasPawns && mover.menCount == 2 && opponent.menCount == 2;
  SideGroup placement[MAX_REGISTRY_MEN], digitOrder[MAX_REGISTRY_MEN];
  int groupCount;
  orderOpponentGroups(opponent, pawnsInBlock, plan.hasPawns, reversed && opponent.groupCount == 2, placement,
                      digitOrder, groupCount);
  // The mover's men are numbered from 0 with the pawns last, so both masks follow from the counts
  // alone.
  const uint8_t moverMen = menMask(0, mover.menCount);
  const uint8_t moverPawns = menMask(mover.menCount - mover.pawnCount, mover.pawnCount);
  uint8_t opponentPawns = 0;
  if (opponent.pawnCount > 0) {
    const SideGroup& pawns = opponent.groups[opponent.groupCount - 1];
    opponentPawns = menMask(pawns.firstMan, pawns.count);
    plan.opponentPawnFirst = static_cast<uint8_t>(pawns.firstMan);
    plan.opponentPawnCount = static_cast<uint8_t>(pawns.count);
  }
  plan.moverPawnFirst = static_cast<uint8_t>(mover.menCount - mover.pawnCount);
  plan.moverPawnCount = static_cast<uint8_t>(mover.pawnCount);
  TbIndexDigit pieceDigits[MAX_REGISTRY_MEN];  // by placement order
  // The opponent's pawns count as placed below its pieces from the start, whether they sit in the
  // block or get a digit of their own.
  uint8_t placed = static_cast<uint8_t>(moverMen | opponentPawns);
  for (int g = 0; g < groupCount; ++g) {
    if (placement[g].pawns) continue;
    TbIndexDigit& digit = pieceDigits[g];
    digit = {};
    digit.firstMan = static_cast<uint8_t>(placement[g].firstMan);
    digit.count = static_cast<uint8_t>(placement[g].count);
    digit.kingsPlaced = 1;
    digit.placedMen = placed;
    // Squares left after both kings and the men placed so far, choosing count of them. For QP
    // against RP, three men are placed, so the rook's radix is 62 - 3 = 59. For a bare king
    // against QQR, the rook gets 62 and the queens C(61, 2) = 1830.
    digit.radix = smallBinomial(BOARD_SQUARES - 2 - countOf(placed), digit.count);
    placed |= menMask(placement[g].firstMan, placement[g].count);
  }
  for (int g = 0; g < groupCount; ++g) {
    TbIndexDigit& digit = plan.digits[plan.digitCount++];
    if (digitOrder[g].pawns) {
      digit = {};
      digit.firstMan = static_cast<uint8_t>(digitOrder[g].firstMan);
      digit.count = static_cast<uint8_t>(digitOrder[g].count);
      digit.ordinalBase = 8;
      // Only the mover's pawns are taken out of the 48 pawn squares. Kings and pieces are not, so
      // a pawn's ordinal does not depend on where they stand; one pawn against one gives radix 47.
      digit.placedMen = moverPawns;
      digit.radix = smallBinomial(PAWN_SQUARES - mover.pawnCount, digit.count);
    } else {
      // Piece digits were computed in placement order, so the matching one is found by its first
      // man, which is unique to a group.
      for (int p = 0; p < groupCount; ++p)
        if (placement[p].firstMan == digitOrder[g].firstMan) digit = pieceDigits[p];
    }
    span *= digit.radix;
  }
  plan.normalSpan = span;
}

// En passant, when both sides have pawns: the mover's pieces and the king pair, then the
// tail digits. False when no kind fits the pieces.
bool planEnPassant(const PlanSides& sides, TbIndexPlan& plan) {
  const PlanSide& mover = sides.mover;
  const PlanSide& opponent = sides.opponent;
  plan.enPassant = 1;
  uint64_t pairs = PAWN_KING_PAIR_COUNT;
  if (mover.menCount > mover.pawnCount) {
    char letters[MAX_REGISTRY_MEN + 1];
    int pieceCounts[REGISTRY_SIDE_COUNTS];
    for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind) pieceCounts[kind] = sides.moverCounts[kind];
    // Index 0 is the pawn count. Clearing it leaves the letters of the pieces alone, since the
    // pawns are numbered in the tail.
    pieceCounts[0] = 0;
    moverClassLetters(pieceCounts, letters);
    plan.enPassantKind = findEnumerationKind(pawnGeometry, letters);
    if (plan.enPassantKind == nullptr) return false;
    pairs = static_cast<uint64_t>(plan.enPassantKind->total);
  }
  uint64_t tail = 1;
  for (int g = 0; g < plan.digitCount; ++g) {
    // A nonzero ordinalBase marks the opponent's pawn group, which the tail replaces with the
    // pawns other than the captured one.
    if (plan.digits[g].ordinalBase != 0) continue;
    TbIndexDigit digit = plan.digits[g];
    // Four squares are gone before the placed men: both kings, the en-passant square and the
    // origin of the double step. The rook of QP against RP drops from 59 to 60 - 3 = 57.
    digit.radix = smallBinomial(BOARD_SQUARES - 4 - countOf(digit.placedMen), digit.count);
    plan.enPassantDigits[plan.enPassantDigitCount++] = digit;
    tail *= digit.radix;
  }
  // With a single pawn on a side the binomial is C(n, 0) = 1, so the factor vanishes and
  // enPassantPart can skip that digit. Two mover pawns against one give 1 * 44 * 14 = 616 tail
  // values.
  plan.opponentOtherPawnRadix = smallBinomial(PAWN_SQUARES_BESIDE_PASSED - mover.pawnCount, opponent.pawnCount - 1);
  plan.moverOtherPawnRadix = smallBinomial(PAWN_SQUARES_BESIDE_CAPTURE, mover.pawnCount - 1);
  tail *= plan.opponentOtherPawnRadix * plan.moverOtherPawnRadix * EN_PASSANT_CAPTURE_CODES;
  plan.enPassantTailRadix = tail;
  plan.enPassantSpan = pairs * tail;
  return true;
}

// The plan of the mover `side` by the rule itself.
bool buildRulePlan(const int counts[REGISTRY_COUNTS], int side, TbIndexPlan& plan) {
  plan = {};
  PlanSides sides;
  sides.moverCounts = counts + side * REGISTRY_SIDE_COUNTS;
  const int* opponentCounts = counts + (1 - side) * REGISTRY_SIDE_COUNTS;
  // The order of the steps matters: the mover is gathered before the opponent, the block supplies
  // the span that the digits multiply, and the en-passant part copies those digits.
  if (!gatherSide(sides.moverCounts, false, plan, sides.mover)) return false;
  if (!gatherSide(opponentCounts, true, plan, sides.opponent)) return false;
  if (plan.menCount == 0) return false;
  plan.defined = 1;
  plan.hasPawns = sides.mover.pawnCount + sides.opponent.pawnCount > 0 ? 1 : 0;
  plan.moverList = static_cast<uint8_t>(side);
  plan.moverPawnsUp = side == 0 ? 1 : 0;

  bool pawnsInBlock;
  uint64_t span;
  if (!planBlock(sides, side, plan, pawnsInBlock, span)) return false;
  planOpponentDigits(sides, pawnsInBlock, span, plan);
  // En passant needs pawns on both sides. Otherwise enPassantSpan stays 0 and the table's range is
  // the normal span alone.
  if (sides.mover.pawnCount == 0 || sides.opponent.pawnCount == 0) return true;
  return planEnPassant(sides, plan);
}

// ---- Evaluation ----------------------------------------------------------------------

// Squares already taken below a group's men: at most both kings, four men and the two
// squares of a double step.
struct PlacedSquares {
  // Two kings, four men and two double-step squares fill all eight places. add does not check the
  // bound, so a further kind of placed square needs a larger array.
  int32_t square[8];
  int count = 0;
  void add(int32_t s) { square[count++] = s; }
};

// The combination index of sorted squares, each counted among the squares from base up
// that are not placed.
inline uint64_t combination(const int32_t* squares, int count, int base, const PlacedSquares& placed) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    int below = 0;
    for (int j = 0; j < placed.count; ++j) below += placed.square[j] < squares[i] ? 1 : 0;
    value += smallBinomial(static_cast<uint64_t>(squares[i] - base - below), i + 1);
  }
  return value;
}

inline PlacedSquares placedFor(const TbIndexDigit& digit, const int32_t* men, int menCount, int king, int otherKing) {
  PlacedSquares placed;
  if (digit.kingsPlaced) placed.add(king), placed.add(otherKing);
  for (int man = 0; man < menCount; ++man)
    if ((digit.placedMen >> man) & 1) placed.add(men[man]);
  return placed;
}

// The squares of a group without one of its men (the capturer or the captured pawn).
inline int groupWithout(const int32_t* group, int count, int skipped, int32_t* out) {
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (i != skipped) out[kept++] = group[i];
  return kept;
}

// Numbers a position within the en-passant range. It expects men already in the frame and sorted,
// and folds the tail in the order planEnPassant multiplied it: opponent pieces, the opponent's
// other pawns, the mover's other pawns, capture code.
uint64_t enPassantPart(const TbIndexPlan& plan, int king, int otherKing, const int32_t* men, int e) {
  const bool up = plan.moverPawnsUp != 0;
  // The captured pawn stands one rank behind e as the mover sees it, and its origin one rank
  // beyond. With the mover going up and e = 43 (d6), they are 35 (d5) and 51 (d7).
  const int captured = (up ? e - 8 : e + 8) & 63, origin = (up ? e + 8 : e - 8) & 63;
  const int32_t* moverPawns = men + plan.moverPawnFirst;
  const int32_t* opponentPawns = men + plan.opponentPawnFirst;
  // The first of the mover's pawns (lowest square first) that attacks e captures.
  int capturer = plan.moverPawnCount - 1, code = 0;
  // If no pawn attacks e, the starting values remain: the last pawn with code 0, which still gives
  // a tail within its radix.
  for (int i = 0; i < plan.moverPawnCount; ++i) {
    const int square = moverPawns[i];
    // Captures towards file a get codes 0 to 6. The file test stops a pawn on file a from wrapping
    // round the board edge. A pawn on e5 (36) reaches d6 (43) with code 4 - 1 = 3.
    if (fileOf(square) != 0 && e == (up ? square + 7 : square - 9)) {
      capturer = i, code = fileOf(square) - 1;
      break;
    }
    // Captures towards file h get codes 7 to 13. A pawn on c5 (34) reaches d6 with code 2 + 7 = 9,
    // and it wins over one on e5 because its square is lower.
    if (fileOf(square) != 7 && e == (up ? square + 9 : square - 7)) {
      capturer = i, code = fileOf(square) + 7;
      break;
    }
  }
  // The mover's pieces precede its pawns in men, so passing the start of the array gives the kind
  // exactly the pieces it was chosen for.
  uint64_t pieces = plan.enPassantKind != nullptr ? tbEnumerate(*plan.enPassantKind, king, men, otherKing)
                                                  : static_cast<uint64_t>(pawnKingPairs[king][otherKing]);
  uint64_t tail = 0;
  for (int d = 0; d < plan.enPassantDigitCount; ++d) {
    const TbIndexDigit& digit = plan.enPassantDigits[d];
    PlacedSquares placed = placedFor(digit, men, plan.menCount, king, otherKing);
    // These two squares match the two extra ones subtracted from the radix in planEnPassant.
    placed.add(e), placed.add(origin);
    tail = tail * digit.radix + combination(men + digit.firstMan, digit.count, 0, placed);
  }
  int32_t others[MAX_REGISTRY_MEN];
  if (plan.opponentPawnCount > 1) {
    int capturedPawn = plan.opponentPawnCount - 1;
    for (int i = 0; i < plan.opponentPawnCount; ++i)
      if (opponentPawns[i] == captured) {
        capturedPawn = i;
        break;
      }
    // Three double-step squares plus the mover's pawns are excluded, matching the radix of 45 less
    // the mover's pawn count. The mover's tail digit below excludes four squares instead, hence
    // 44.
    PlacedSquares placed;
    placed.add(captured), placed.add(e), placed.add(origin);
    for (int i = 0; i < plan.moverPawnCount; ++i) placed.add(moverPawns[i]);
    int kept = groupWithout(opponentPawns, plan.opponentPawnCount, capturedPawn, others);
    tail = tail * plan.opponentOtherPawnRadix + combination(others, kept, 8, placed);
  }
  if (plan.moverPawnCount > 1) {
    PlacedSquares placed;
    placed.add(moverPawns[capturer]), placed.add(captured), placed.add(e), placed.add(origin);
    int kept = groupWithout(moverPawns, plan.moverPawnCount, capturer, others);
    tail = tail * plan.moverOtherPawnRadix + combination(others, kept, 8, placed);
  }
  tail = tail * EN_PASSANT_CAPTURE_CODES + static_cast<uint64_t>(code);
  return pieces * plan.enPassantTailRadix + tail;
}

bool indexFunctionsBuilt = false;

}  // namespace

bool buildIndexPlan(const char* name, int side, bool symmetric, TbIndexPlan& plan) {
  int counts[REGISTRY_COUNTS];
  parseTableNamePair(counts, name);
  const bool pawns = counts[0] + counts[REGISTRY_SIDE_COUNTS] > 0;
  // A symmetric table without pawns can use the ordinary rule for side 1: both sides have equal
  // counts, so the block and digits come out the same and only the list to read changes.
  if (!(symmetric && pawns && side == 1)) return buildRulePlan(counts, side, plan);
  if (!buildRulePlan(counts, 0, plan)) return false;
  plan.moverList = 1;
  // Flipping the ranks makes side 1's pawns move up in the frame, which is what side 0's plan
  // expects.
  plan.invertFlip = 1;
  return true;
}

void initIndexFunctions() {
  if (indexFunctionsBuilt) return;
  indexFunctionsBuilt = true;
  // Must come before the plans, because they look up enumeration kinds and multiply their totals
  // into the spans.
  initEnumerationTables();
  // Ids start at 1, since the material lookup uses 0 for no table.
  for (int id = 1; id <= LAST_TABLE_ID; ++id) {
    TableDescriptor& table = tableDescriptors[id];
    for (int side = 0; side < 2; ++side)
      buildIndexPlan(table.name, side, (table.flags & TABLE_SYMMETRIC) != 0, table.indexFunction[side]);
  }
}

// The plan must belong to the side to move, and epSquare should be given only when a pawn of the
// mover can capture there: a real square selects the en-passant range without a further test.
uint64_t tableIndex(const TbIndexPlan& plan, const int32_t side0[], const int32_t side1[], int32_t epSquare,
                    int32_t invert) {
  const int32_t* mover = plan.moverList != 0 ? side1 : side0;
  const int32_t* opponent = plan.moverList != 0 ? side0 : side1;
  int king = mover[TB_KING_SLOT] & 63, otherKing = opponent[TB_KING_SLOT] & 63;
  const int menCount = plan.menCount;
  int32_t men[MAX_REGISTRY_MEN];
  for (int man = 0; man < menCount; ++man)
    men[man] = (plan.manFromOpponent[man] != 0 ? opponent : mover)[plan.manSlot[man]] & 63;

  // The frame.
  int e = -1;
  if (plan.hasPawns) {
    // Pawns allow only a left-right mirror, which brings the mover's king to files a-d, and the
    // rank flip that invert asks for. Both are XORs, so they combine: a king on g1 (6) with a net
    // flip takes 7 ^ 56 = 63 and lands on b8 (57).
    const int mirror = pawnFileMirror[king] ^ invertMirror[(invert ^ plan.invertFlip) & 1];
    king ^= mirror, otherKing ^= mirror;
    for (int man = 0; man < menCount; ++man) men[man] ^= mirror;
    // The en-passant square takes the same mirror as the men, or it would no longer line up with
    // the pawns around it.
    if (plan.enPassant != 0 && epSquare != TB_NO_EN_PASSANT) e = (epSquare & 63) ^ mirror;
  } else {
    const int mirror = pawnlessMirror[king];
    king ^= mirror, otherKing ^= mirror;
    for (int man = 0; man < menCount; ++man) men[man] ^= mirror;
    // The king is now in the a1-d4 quarter; the reflection takes it into the triangle a1-d1-d4. A
    // king on h5 mirrors to a4 and then reflects to d1. When it stands on the diagonal itself, the
    // other king decides, and is brought to the side where file is at least rank.
    if (!kingTriangle[king] || (!offDiagonal[king] && !fileNotBelowRank[otherKing])) {
      king = transposeSquare[king], otherKing = transposeSquare[otherKing];
      for (int man = 0; man < menCount; ++man) men[man] = transposeSquare[men[man]];
    }
  }
  // Sorting has to follow the frame, because mirroring and reflection change the order of squares.
  // The combination numbers and the lowest-first search for the capturer depend on it.
  for (int group = 0; group < plan.groupCount; ++group) {
    int32_t* squares = men + plan.groupFirstMan[group];
    for (int i = 1; i < plan.groupSize[group]; ++i)
      for (int j = i; j > 0 && squares[j - 1] > squares[j]; --j) {
        int32_t swap = squares[j];
        squares[j] = squares[j - 1];
        squares[j - 1] = swap;
      }
  }

  // The normal part: the block, then the opponent's digits.
  uint64_t index;
  // A null kind occurs only in pawnless plans whose mover has just its king.
  if (plan.blockKind == nullptr) {
    index = static_cast<uint64_t>(pawnlessKingPairs[king][otherKing]);
  } else if (plan.mirroredBlock != 0) {
    index = tbEnumerateMirrored(*plan.blockKind, king, men + plan.blockFirstMan, otherKing);
  } else {
    index = tbEnumerate(*plan.blockKind, king, men + plan.blockFirstMan, otherKing);
  }
  // Each step multiplies by the digit's radix and adds a smaller value, the same order in which
  // planOpponentDigits built normalSpan.
  for (int d = 0; d < plan.digitCount; ++d) {
    const TbIndexDigit& digit = plan.digits[d];
    const PlacedSquares placed = placedFor(digit, men, menCount, king, otherKing);
    index = index * digit.radix + combination(men + digit.firstMan, digit.count, digit.ordinalBase, placed);
  }
  // With an en-passant square the normal index is dropped, and the position is numbered after all
  // normal ones, from normalSpan upwards.
  if (e < 0) return index;
  return plan.normalSpan + enPassantPart(plan, king, otherKing, men, e);
}

}  // namespace varnholt::tables
