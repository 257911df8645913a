/*
 * Turns a solved material into one byte array per side to move and dumps each array raw to disk.
 * The solver's states are walked one by one, rebuilt as boards and passed through the index plan
 * of the side's table, so solver order and file order meet only in the board. Clashes and
 * out-of-range indices are counted in the caller's report, whose counters are added to and not
 * reset here.
 */
#include "tools/tablegen/tablefile.h"

#include <cstdio>
#include <vector>

#include "tables/catalogue.h"

namespace varnholt::tablegen {

namespace {

int listSlotBase(PieceCode kind) {
  switch (kind) {
    case KNIGHT: return tables::TB_KNIGHT_SLOT;
    case BISHOP: return tables::TB_BISHOP_SLOT;
    case ROOK: return tables::TB_ROOK_SLOT;
    case QUEEN: return tables::TB_QUEEN_SLOT;
    default: return tables::TB_PAWN_SLOT;
  }
}

int imageOf(int square, bool transpose) { return transpose ? tables::transposeSquare[square] : square; }

// The index of a board or its transpose; the lists hold White's men as side 0.
uint64_t indexOfImage(const tables::TbIndexPlan& plan, const Material& material, const Board& board, bool transpose) {
  tables::TbSquareList lists[2];
  int used[2][tables::TB_SQUARE_LIST_SIZE] = {};
  for (int man = 0; man < material.count; ++man) {
    const Man& piece = material.men[man];
    // The counter is keyed by the kind's base slot, so men of one kind fill consecutive slots:
    // White's two knights get base + 0 and base + 1. Kings have a fixed slot and no counter.
    const int slot = piece.kind == KING ? tables::TB_KING_SLOT : listSlotBase(piece.kind) + used[piece.color][listSlotBase(piece.kind)]++;
    lists[piece.color][slot] = imageOf(board.square[man], transpose);
  }
  int32_t ep = tables::TB_NO_EN_PASSANT;
  if (board.enPassant != 0) {
    const int victim = enPassantVictim(material, board);
    // The index takes the square the victim passed over, one step behind where it now stands, not
    // the victim's own square.
    ep = imageOf(board.square[victim] - pawnStep(material.men[victim].color), transpose);
  }
  return tables::tableIndex(plan, lists[0], lists[1], ep, 0);
}

bool writeFile(const std::string& path, const std::vector<int8_t>& entries) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  const bool complete = std::fwrite(entries.data(), 1, entries.size(), file) == entries.size();
  // Closing comes first in the condition so that the file is closed even after a short write; a
  // failed close counts too, since buffered bytes may be written only then.
  return std::fclose(file) == 0 && complete;
}

}  // namespace

bool writeTableFiles(TableSet& set, const std::string& directory, const char* name, TableFileReport& report) {
  const int id = tables::findTableByName(name);
  Material material;
  if (id == 0 || !parseMaterial(name, material)) {
    std::fprintf(stderr, "%s: not a table of three or four men\n", name);
    return false;
  }
  const tables::TableDescriptor& descriptor = tables::tableDescriptors[id];
  const SolvedTable& table = solveMaterial(set, material);
  if (set.failed) return false;
  const bool pawns = table.pawns;
  const int sides = (descriptor.flags & tables::TABLE_SYMMETRIC) != 0 ? 1 : 2;
  for (int side = 0; side < sides; ++side) {
    // The fill value also marks an entry as still free, which the clash test below relies on.
    std::vector<int8_t> entries(static_cast<size_t>(descriptor.entryCount[side]), NO_VALUE_CODE);
    const tables::TbIndexPlan& plan = descriptor.indexFunction[side];
    for (uint64_t state = 0; state < table.stateCount; ++state) {
      const int8_t code = table.code[state];
      if (code == NO_VALUE_CODE) continue;
      const Board board = boardOfState(table, state);
      if (board.toMove != side) continue;
      // The images of a position under the board's symmetries share its index, except
      // that a pawnless position with both kings on one long diagonal has two: its own
      // and its transpose's.
      for (bool transpose : {false, true}) {
        // Transposing swaps ranks and files, which would change the direction pawns move.
        if (pawns && transpose) continue;
        const uint64_t index = indexOfImage(plan, material, board, transpose);
        if (index >= entries.size()) {
          ++report.outside;
        } else if (entries[index] != NO_VALUE_CODE && entries[index] != code) {
          // Equal codes at one index are expected, as with both images of most pawnless positions;
          // only a differing code counts, and the earlier one stays.
          ++report.clashes;
        } else {
          entries[index] = code;
        }
      }
    }
    for (int8_t entry : entries) report.positions += entry != NO_VALUE_CODE;
    const std::string path = directory + "/" + name + (side == 0 ? ".nbw" : ".nbb");
    if (!writeFile(path, entries)) return false;
  }
  // Tested after writing, so the files exist even when this returns false.
  if (report.clashes != 0 || report.outside != 0) {
    std::fprintf(stderr, "%s: %llu positions clash, %llu lie beyond the entries\n", name,
                 static_cast<unsigned long long>(report.clashes), static_cast<unsigned long long>(report.outside));
    return false;
  }
  return true;
}

}  // namespace varnholt::tablegen
