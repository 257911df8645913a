#include <atomic>

#include "board/bitboard.h"
#include "tables/probe.h"
#include "tables/cache.h"
#include "tables/catalogue.h"
#include "tables/indexfunctions.h"
#include "tables/registry.h"
#include "tables/tablebase.h"
#include "tables/tablestate.h"

namespace varnholt::tables {

namespace {

constexpr int KPPKP = 36;
constexpr int RAW_MATE_BASE = 32767;   // raw 32767 - n: the side to move mates in n
constexpr int RAW_MATED_BASE = 32766;  // raw m - 32766: it is mated in m
constexpr int BYTE_VALUE_OFFSET = 32640;
constexpr int BYTE_NO_VALUE = 127;
constexpr int BYTE_MATES_IN_127 = -128;
constexpr int BYTE_MATED_IN_126 = -127;
constexpr uint32_t BYTE_BLOCK_BITS = 13;  // 8192 one-byte entries per block
constexpr uint32_t WORD_BLOCK_BITS = 12;  // 4096 two-byte entries per block

// kppkp positions with the single pawn's side to move that are mated in 127 moves, one
// more than its bytes can hold.
constexpr uint64_t KPPKP_MATED_IN_127[] = {56802428, 56811076, 56849992, 56858640, 59592489, 67775659, 71071628};
constexpr int RAW_MATED_IN_127 = -32639;

// The kinds in the order of a square list and of the registry's counts.
constexpr PieceCode LISTED_KINDS[REGISTRY_SIDE_COUNTS] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};

int byteToRaw(int b) {
  if (b == 0) return 0;
  if (b == BYTE_NO_VALUE) return TABLE_VALUE_NONE;
  if (b == BYTE_MATES_IN_127) return BYTE_VALUE_OFFSET;
  if (b == BYTE_MATED_IN_126) return -BYTE_VALUE_OFFSET;
  return b > 0 ? BYTE_VALUE_OFFSET + b : b - BYTE_VALUE_OFFSET;
}

int tableSideOf(int id, int side) { return (tableDescriptors[id].flags & TABLE_SYMMETRIC) != 0 ? 0 : side; }

}  // namespace

int tablebaseScoreToScore(int n) { return n > 0 ? MATE_VALUE + 1 - 2 * n : -2 * n - MATE_VALUE; }

int tablebaseRawToScore(int raw) {
  if (raw == TABLE_VALUE_NONE) return TABLEBASE_NO_RESULT;
  if (raw == 0) return 0;
  if (raw < -RAW_MATED_BASE) return TABLEBASE_NO_RESULT;  // no distance the coding defines
  int n = raw > 0 ? RAW_MATE_BASE - raw : -raw - RAW_MATED_BASE;
  int score = tablebaseScoreToScore(n);
  // A distance too long for the score scale would turn a win into a loss or a draw.
  bool keepsSign = raw > 0 ? score > 0 : score < 0;
  return keepsSign && score <= MATE_VALUE && score >= -MATE_VALUE ? score : TABLEBASE_NO_RESULT;
}

void listPieceSquares(Bitboard set, int& count, int32_t* slots) {
  count = 0;
  while (set != 0) slots[count++] = board::popHighestSquare(&set);
}

bool tbExtentFilePresent(int id, int side, int extent) {
  return tableDescriptors[id].extentPath[tableSideOf(id, side)][extent] != nullptr;
}

bool isTableRegistered(int id, int side) {
  const int extents = tableExtentCount(tableDescriptors[id], side);
  for (int extent = 0; extent < extents; ++extent)
    if (tbExtentFilePresent(id, side, extent)) return true;
  return false;
}

int readTablebaseValue(int id, int side, uint64_t index) {
  const int s = tableSideOf(id, side);
  if (tablebaseCacheSlotCount() == 0 || tableDescriptors[id].blockBuckets[s] == nullptr) return TABLE_VALUE_NONE;
  if ((tableDescriptors[id].flags & TABLE_16BIT) != 0) {
    uint32_t block = static_cast<uint32_t>(index >> WORD_BLOCK_BITS);
    uint32_t offset = static_cast<uint32_t>(index & ((1u << WORD_BLOCK_BITS) - 1)) * 2;
    int low = readTableByte(id, s, block, offset);
    int high = readTableByte(id, s, block, offset + 1);
    if (low == TABLE_VALUE_NONE || high == TABLE_VALUE_NONE) return TABLE_VALUE_NONE;
    return high * 256 + (low & 255);
  }
  if (id == KPPKP && s == 1) {
    for (uint64_t special : KPPKP_MATED_IN_127)
      if (index == special) return RAW_MATED_IN_127;
  }
  int b = readTableByte(id, s, static_cast<uint32_t>(index >> BYTE_BLOCK_BITS),
                        static_cast<uint32_t>(index & ((1u << BYTE_BLOCK_BITS) - 1)));
  return b == TABLE_VALUE_NONE ? TABLE_VALUE_NONE : byteToRaw(b);
}

int probeTablebase(const Position& position) {
  // Counted first: a list holds three men of a kind, the registry four men in all.
  int counts[REGISTRY_COUNTS];
  int men = 0;
  for (Color color : {WHITE, BLACK}) {
    for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind) {
      int count = board::countBits(position.piecesOfType[LISTED_KINDS[kind] | color]);
      if (count > TB_MEN_PER_KIND) return TABLEBASE_NO_RESULT;
      counts[color * REGISTRY_SIDE_COUNTS + kind] = count;
      men += count;
    }
  }
  if (men > MAX_REGISTRY_MEN) return TABLEBASE_NO_RESULT;
  TbSquareList lists[2];
  for (Color color : {WHITE, BLACK}) {
    for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind) {
      int listed;
      listPieceSquares(position.piecesOfType[LISTED_KINDS[kind] | color], listed,
                       lists[color] + kind * TB_MEN_PER_KIND);
    }
    lists[color][TB_KING_SLOT] = position.kingSquare[color];
  }
  int id = findTableByMaterial(counts);
  if (id == 0) return TABLEBASE_NO_RESULT;

  // Side 0 of a table is the material named first; a negative id means Black has it.
  const Color mover = position.activeColor;
  const bool invert = id < 0;
  if (invert) id = -id;
  const int32_t* list0 = lists[invert ? BLACK : WHITE];
  const int32_t* list1 = lists[invert ? WHITE : BLACK];
  const int side = invert ? mover ^ 1 : mover;
  int enPassant = TB_NO_EN_PASSANT;
  if (position.enPassantSquare >= 0 &&
      (board::pieceAttacks[PAWN | (mover ^ 1)][position.enPassantSquare] & position.piecesOfType[PAWN | mover]) != 0)
    enPassant = position.enPassantSquare;
  // A pure function of read-only tables: computed before the lock to keep the hold short.
  uint64_t index = tableIndex(tableDescriptors[id].indexFunction[side], list0, list1, enPassant, invert ? 1 : 0);

  tablebaseLock.lock();
  int raw = isTableRegistered(id, side) ? readTablebaseValue(id, side, index) : TABLE_VALUE_NONE;
  tablebaseLock.unlock();
  return tablebaseRawToScore(raw);
}

}  // namespace varnholt::tables
