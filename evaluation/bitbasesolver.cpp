// Builds KingPawnBitbase by retrograde analysis over the real board. The endings are
// cut into slices, one per placement of the pawns, in which only the kings move; a
// slice is solved once every slice its pawn moves lead to is solved. Within a slice
// each result is a set of Black king squares for every White king square, so one
// bitboard operation handles 64 positions.
//
// The one-pawn slices are exact (a promotion to a queen or rook that is not taken at
// once and does not stalemate wins). In the two-pawn slices a promotion is scored
// simply: a queen the defending king can take at once leaves the pawn ending that
// follows; otherwise the promoting side wins unless the defender's pawn has reached
// its seventh rank, which counts as a draw.
#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "board/bitboard.h"
#include "evaluation/bitbase.h"

namespace varnholt::evaluation {

namespace {

using board::fileMask;
using board::getKingAttacks;
using board::pieceAttacks;
using board::setMask;

constexpr int NONE = -1;  // no pawn of that colour
constexpr Bitboard ALL = ~Bitboard{0};

// Results of one slice by side to move and White king square, each a set of Black
// king squares.
struct SliceResult {
  Bitboard toMoveWins[2][64];
  Bitboard toMoveLoses[2][64];
};

// Working storage of the solver, used only while initKingPawnBitbase runs.
SliceResult slices[KING_PAWN_BLOCK_COUNT];

int pawnSlot(int pawn) { return pawn == NONE ? 48 : pawn - 8; }
SliceResult& sliceOf(int whitePawn, int blackPawn) { return slices[pawnSlot(whitePawn) + 49 * pawnSlot(blackPawn)]; }
// The slice with Us's pawn on ours and the other colour's on theirs.
template <Color Us>
SliceResult& sliceWith(int ours, int theirs) {
  return Us == WHITE ? sliceOf(ours, theirs) : sliceOf(theirs, ours);
}

Bitboard bit(int square) { return square == NONE ? 0 : setMask[square]; }
Bitboard kingArea(int square) { return getKingAttacks(square) | setMask[square]; }
bool contains(Bitboard set, int square) { return square != NONE && ((set >> square) & 1); }

// Black king squares from which some king step lands in targets.
Bitboard someStepInto(Bitboard targets) {
  const Bitboard sideways = ((targets << 1) & ~fileMask[0]) | ((targets >> 1) & ~fileMask[7]);
  const Bitboard row = targets | sideways;
  return sideways | (row << 8) | (row >> 8);
}
// Black king squares from which every king step that stays on the board lands in targets.
Bitboard everyStepInto(Bitboard targets) { return ~someStepInto(~targets); }

// What a promotion leads to, as sets of Black king squares: where the promoting side
// has won and where it has lost.
struct Outcome {
  Bitboard wins;
  Bitboard losses;
};

// A lone king on defender, to move, facing a new queen or rook on square beside the
// promoting king on attacker: true when it has no move and is not in check.
bool isStalemated(int defender, int attacker, int square, bool queen) {
  const Bitboard occupancy = setMask[attacker];
  const Bitboard attacks = queen ? board::getQueenAttacks(square, occupancy) : board::getRookAttacks(square, occupancy);
  if (contains(attacks, defender)) return false;
  const Bitboard covered = attacks | kingArea(attacker) | setMask[square];
  return (getKingAttacks(defender) & ~covered) == 0;
}

// White promotes on square with its king on whiteKing; sets of Black king squares.
Outcome whitePromotes(int whiteKing, int square, int blackPawn) {
  const Bitboard takenAtOnce = contains(getKingAttacks(square), whiteKing) ? 0 : getKingAttacks(square);
  if (blackPawn != NONE) {
    // Taking the queen leaves Black's pawn ending, White to move.
    const bool takingWins = contains(sliceOf(NONE, blackPawn).toMoveLoses[WHITE][whiteKing], square);
    const Bitboard blackRecovers = takingWins ? takenAtOnce : 0;
    if (rankOf(blackPawn) == 1) return {0, blackRecovers};
    return {~takenAtOnce, blackRecovers};
  }
  Bitboard stalemated[2];
  for (int queen = 0; queen < 2; ++queen) {
    const Bitboard occupancy = setMask[whiteKing];
    const Bitboard attacks =
        queen ? board::getQueenAttacks(square, occupancy) : board::getRookAttacks(square, occupancy);
    const Bitboard covered = attacks | kingArea(whiteKing) | setMask[square];
    stalemated[queen] = everyStepInto(covered) & ~attacks;
  }
  return {~takenAtOnce & ~(stalemated[0] & stalemated[1]), 0};
}

// Black promotes on square with the White king on whiteKing; sets of Black king squares.
Outcome blackPromotes(int whiteKing, int square, int whitePawn) {
  const bool nextToKing = contains(getKingAttacks(square), whiteKing);
  const Bitboard takenAtOnce = nextToKing ? ~getKingAttacks(square) : 0;
  if (whitePawn != NONE) {
    const Bitboard whiteRecovers = nextToKing ? takenAtOnce & sliceOf(whitePawn, NONE).toMoveLoses[BLACK][square] : 0;
    if (rankOf(whitePawn) == 6) return {0, whiteRecovers};
    return {~takenAtOnce, whiteRecovers};
  }
  Bitboard wins = 0;
  for (int blackKing = 0; blackKing < 64; ++blackKing) {
    if (contains(takenAtOnce, blackKing) || blackKing == square || blackKing == whiteKing) continue;
    if (!isStalemated(whiteKing, blackKing, square, true) || !isStalemated(whiteKing, blackKing, square, false))
      wins |= setMask[blackKing];
  }
  return {wins, 0};
}

// What the moves leading out of the slice give, for one king square of the mover.
struct ExitMoves {
  Bitboard someWins = 0;      // some exit reaches a lost position for the opponent
  Bitboard allLose = ALL;     // every exit reaches a won one (vacuously true)
  Bitboard hasMove = 0;

  void add(Bitboard available, Bitboard wins, Bitboard losses) {
    someWins |= available & wins;
    allLose &= losses | ~available;
    hasMove |= available;
  }
};

template <Color Us>
Outcome promotes(int whiteKing, int square, int theirPawn) {
  return Us == WHITE ? whitePromotes(whiteKing, square, theirPawn) : blackPromotes(whiteKing, square, theirPawn);
}

// The moves of Us's pawn on ours (the other colour's on theirs), White's king on wk, into
// exits: the capture of the other pawn, the push and the double step onto free squares,
// promotions. notInCheck: the Black king squares where Us is not in check, as a push
// never answers a pawn's check; White's check does not depend on the Black king, so
// for White the set is all squares or none.
template <Color Us>
void addPawnExits(ExitMoves& exits, int wk, int ours, int theirs, Bitboard ourPawnAttacks, Bitboard notInCheck) {
  constexpr Color Them = otherColor(Us);
  constexpr int forward = Us == WHITE ? 8 : -8;
  if (ours == NONE) return;
  if (contains(ourPawnAttacks, theirs)) {
    const SliceResult& after = sliceWith<Us>(theirs, NONE);
    exits.add(ALL, after.toMoveLoses[Them][wk], after.toMoveWins[Them][wk]);
  }
  const int push = ours + forward;
  const bool mayPush = Us == BLACK || notInCheck != 0;
  if (mayPush && push != wk && push != theirs) {
    const Bitboard available = notInCheck & ~setMask[push];
    if (rankOf(push) == (Us == WHITE ? 7 : 0)) {
      const Outcome promotion = promotes<Us>(wk, push, theirs);
      exits.add(available, promotion.wins, promotion.losses);
    } else {
      const SliceResult& after = sliceWith<Us>(push, theirs);
      exits.add(available, after.toMoveLoses[Them][wk], after.toMoveWins[Them][wk]);
      const int jump = push + forward;
      if (rankOf(ours) == (Us == WHITE ? 1 : 6) && jump != wk && jump != theirs) {
        const SliceResult& jumped = sliceWith<Us>(jump, theirs);
        const bool enPassant =
            theirs != NONE && rankOf(theirs) == rankOf(jump) && board::fileDistance[theirs][jump] == 1;
        const Bitboard jumpAvailable = available & ~setMask[jump];
        if (enPassant)  // the other side may take en passant, which it never loses
          exits.add(jumpAvailable, 0, jumped.toMoveWins[Them][wk] | sliceWith<Them>(push, NONE).toMoveLoses[Us][wk]);
        else
          exits.add(jumpAvailable, jumped.toMoveLoses[Them][wk], jumped.toMoveWins[Them][wk]);
      }
    }
  }
}

void solveSlice(int whitePawn, int blackPawn) {
  SliceResult& result = sliceOf(whitePawn, blackPawn);
  const Bitboard pawns = bit(whitePawn) | bit(blackPawn);
  const Bitboard whitePawnAttacks = whitePawn == NONE ? 0 : pieceAttacks[WHITE_PAWN][whitePawn];
  const Bitboard blackPawnAttacks = blackPawn == NONE ? 0 : pieceAttacks[BLACK_PAWN][blackPawn];

  Bitboard legalWhite[64], legalBlack[64], whiteKingSteps[64], blackTargets[64];
  ExitMoves whiteExits[64], blackExits[64];
  bool whiteInCheck[64];
  for (int wk = 0; wk < 64; ++wk) {
    for (Color side : {WHITE, BLACK}) result.toMoveWins[side][wk] = result.toMoveLoses[side][wk] = 0;
    legalWhite[wk] = legalBlack[wk] = whiteKingSteps[wk] = blackTargets[wk] = 0;
    if (contains(pawns, wk)) continue;
    const Bitboard free = ~kingArea(wk) & ~pawns;
    whiteInCheck[wk] = contains(blackPawnAttacks, wk);
    legalWhite[wk] = free & ~whitePawnAttacks;
    legalBlack[wk] = whiteInCheck[wk] ? 0 : free;

    // White to move: the king, then the pawn.
    ExitMoves& white = whiteExits[wk];
    const Bitboard kingTargets = getKingAttacks(wk) & ~bit(whitePawn) & ~blackPawnAttacks;
    whiteKingSteps[wk] = kingTargets & ~bit(blackPawn);
    for (Bitboard targets = whiteKingSteps[wk]; targets;) white.hasMove |= ~kingArea(board::popLowestSquare(&targets));
    if (contains(kingTargets, blackPawn)) {
      const SliceResult& after = sliceOf(whitePawn, NONE);
      white.add(~kingArea(blackPawn), after.toMoveLoses[BLACK][blackPawn], after.toMoveWins[BLACK][blackPawn]);
    }
    addPawnExits<WHITE>(white, wk, whitePawn, blackPawn, whitePawnAttacks, whiteInCheck[wk] ? 0 : ALL);

    // Black to move, as sets of Black king squares.
    ExitMoves& black = blackExits[wk];
    const Bitboard targets = ~kingArea(wk) & ~bit(blackPawn) & ~whitePawnAttacks;
    blackTargets[wk] = targets & ~bit(whitePawn);
    black.hasMove = someStepInto(blackTargets[wk]);
    if (contains(targets, whitePawn)) {
      const bool blackWins = contains(sliceOf(NONE, blackPawn).toMoveLoses[WHITE][wk], whitePawn);
      black.add(getKingAttacks(whitePawn), blackWins ? ALL : 0, 0);
    }
    addPawnExits<BLACK>(black, wk, blackPawn, whitePawn, blackPawnAttacks, ~whitePawnAttacks);
  }

  // The king moves inside the slice, until nothing changes. Results only grow, so the
  // order of the updates does not matter: a White king square is taken up again only when
  // a Black result it reads (its king's steps) has changed, a Black one only when the
  // White result of its own square has.
  Bitboard whiteToRedo = ALL, blackToRedo = ALL;
  while (whiteToRedo | blackToRedo) {
    for (Bitboard squares = whiteToRedo; squares;) {
      const int wk = board::popLowestSquare(&squares);
      if (!legalWhite[wk]) continue;
      Bitboard wins = whiteExits[wk].someWins, losses = whiteExits[wk].allLose;
      for (Bitboard targets = whiteKingSteps[wk]; targets;) {
        const int to = board::popLowestSquare(&targets);
        wins |= result.toMoveLoses[BLACK][to];
        losses &= result.toMoveWins[BLACK][to] | kingArea(to);
      }
      wins &= legalWhite[wk];
      losses &= legalWhite[wk] & ~wins & (whiteExits[wk].hasMove | (whiteInCheck[wk] ? ALL : 0));
      if (wins != result.toMoveWins[WHITE][wk] || losses != result.toMoveLoses[WHITE][wk])
        blackToRedo |= setMask[wk];
      result.toMoveWins[WHITE][wk] = wins;
      result.toMoveLoses[WHITE][wk] = losses;
    }
    whiteToRedo = 0;
    for (Bitboard squares = blackToRedo; squares;) {
      const int wk = board::popLowestSquare(&squares);
      if (!legalBlack[wk]) continue;
      const Bitboard targets = blackTargets[wk];
      Bitboard wins = blackExits[wk].someWins | someStepInto(targets & result.toMoveLoses[WHITE][wk]);
      Bitboard losses = blackExits[wk].allLose & everyStepInto(~targets | result.toMoveWins[WHITE][wk]);
      wins &= legalBlack[wk];
      losses &= legalBlack[wk] & ~wins & (blackExits[wk].hasMove | whitePawnAttacks);
      if (wins != result.toMoveWins[BLACK][wk] || losses != result.toMoveLoses[BLACK][wk])
        whiteToRedo |= getKingAttacks(wk);
      result.toMoveWins[BLACK][wk] = wins;
      result.toMoveLoses[BLACK][wk] = losses;
    }
    blackToRedo = 0;
  }
}

Bitboard mirrorFiles(Bitboard set) {
  set = ((set >> 1) & 0x5555555555555555ull) | ((set & 0x5555555555555555ull) << 1);
  set = ((set >> 2) & 0x3333333333333333ull) | ((set & 0x3333333333333333ull) << 2);
  return ((set >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((set & 0x0F0F0F0F0F0F0F0Full) << 4);
}
int mirrorPawn(int pawn) { return pawn == NONE ? NONE : pawn ^ 7; }

// Solves a slice whose leading pawn stands on files a-d and copies it to its mirror.
void solveSliceAndMirror(int whitePawn, int blackPawn) {
  solveSlice(whitePawn, blackPawn);
  const SliceResult& solved = sliceOf(whitePawn, blackPawn);
  SliceResult& mirror = sliceOf(mirrorPawn(whitePawn), mirrorPawn(blackPawn));
  for (Color side : {WHITE, BLACK})
    for (int wk = 0; wk < 64; ++wk) {
      mirror.toMoveWins[side][wk ^ 7] = mirrorFiles(solved.toMoveWins[side][wk]);
      mirror.toMoveLoses[side][wk ^ 7] = mirrorFiles(solved.toMoveLoses[side][wk]);
    }
}

// Byte k of the result holds bit k of the byte in bit 0 (no carries: the copies of the
// byte do not overlap).
uint64_t spreadByte(uint64_t byte) { return ((byte * 0x8040201008040201ull) >> 7) & 0x0101010101010101ull; }

// Writes the White-to-move results, White king on files a-d, in the stored layout: the
// byte of (Black king, White king's rank) holds the four files a-d, two bits each.
void storeResults() {
  for (int block = 0; block < KING_PAWN_BLOCK_COUNT; ++block) {
    uint8_t* bytes = KingPawnBitbase + 512 * block;
    const SliceResult& result = slices[block];
    for (int rank = 0; rank < 8; ++rank) {
      // Bytes reversed, so that spreading puts Black king square 8g + k into byte k.
      Bitboard wins[4], losses[4];
      for (int file = 0; file < 4; ++file) {
        wins[file] = mirrorFiles(result.toMoveWins[WHITE][8 * rank + file]);
        losses[file] = mirrorFiles(result.toMoveLoses[WHITE][8 * rank + file]);
      }
      for (int group = 0; group < 8; ++group) {
        uint64_t entries = 0;
        for (int file = 0; file < 4; ++file)
          entries |= spreadByte((wins[file] >> (8 * group)) & 0xFF) << (2 * file) |
                     spreadByte((losses[file] >> (8 * group)) & 0xFF) << (2 * file + 1);
        for (int k = 0; k < 8; ++k) bytes[8 * (8 * group + k) + rank] = static_cast<uint8_t>(entries >> (8 * k));
      }
    }
  }
  // Bare kings: every placement with the kings apart reads as not drawn.
  uint8_t* pawnless = KingPawnBitbase + 512 * KING_PAWN_PAWNLESS_BLOCK;
  for (int bk = 0; bk < 64; ++bk)
    for (int wk = 0; wk < 64; ++wk)
      if (fileOf(wk) < 4 && board::kingDistance[wk][bk] >= 2) pawnless[8 * bk + rankOf(wk)] |= 1 << (2 * fileOf(wk));
}

}  // namespace

void initKingPawnBitbase() {
  std::fill(std::begin(KingPawnBitbase), std::end(KingPawnBitbase), uint8_t{0});
  solveSlice(NONE, NONE);  // bare kings: all drawn
  for (int rank = 6; rank >= 1; --rank)
    for (int file = 0; file < 4; ++file) solveSliceAndMirror(makeSquare(file, rank), NONE);
  for (int rank = 1; rank <= 6; ++rank)
    for (int file = 0; file < 4; ++file) solveSliceAndMirror(NONE, makeSquare(file, rank));
  // Two pawns: pawn moves only advance, so the most advanced placements come first.
  for (int advance = 12; advance >= 2; --advance)
    for (int whitePawn = 8; whitePawn < 56; ++whitePawn) {
      if (fileOf(whitePawn) >= 4) continue;
      const int blackRank = 7 - (advance - rankOf(whitePawn));
      if (blackRank < 1 || blackRank > 6) continue;
      for (int file = 0; file < 8; ++file) {
        const int blackPawn = makeSquare(file, blackRank);
        if (blackPawn != whitePawn) solveSliceAndMirror(whitePawn, blackPawn);
      }
    }
  storeResults();
}

}  // namespace varnholt::evaluation
