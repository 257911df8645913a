// Reading the table files the generator wrote (plain files, 8-bit entries) the way the
// probe does: the table by material through the registry, its orientation, the index of
// the side to move and the stored byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/position.h"
#include "tables/catalogue.h"
#include "tables/registry.h"
#include "tests/table_fixtures.h"

namespace varnholt::testing {

// The names of the tables the build generated, from its list.
inline std::vector<std::string> generatedTableNames() {
  std::istringstream list(VARNHOLT_GENERATED_TABLES);
  std::vector<std::string> names;
  for (std::string name; list >> name;) names.push_back(name);
  return names;
}

// The tables the build generated and their files.
class GeneratedTables {
 public:
  GeneratedTables() {
    tables::initIndexFunctions();
    tables::initMaterialRegistry();
    for (const std::string& name : generatedTableNames()) {
      const int id = tables::findTableByName(name.c_str());
      EXPECT_NE(id, 0) << name;
      if (id == 0) continue;
      const tables::TableDescriptor& table = tables::tableDescriptors[id];
      const int sides = (table.flags & tables::TABLE_SYMMETRIC) != 0 ? 1 : 2;
      for (int side = 0; side < sides; ++side) files[id][side] = readFile(pathOf(name, side));
      tables::registerTableMaterial(table);
      names_.push_back(name);
    }
  }

  const std::vector<std::string>& names() const { return names_; }
  bool has(const std::string& name) const { return files.count(tables::findTableByName(name.c_str())) != 0; }
  const std::vector<int8_t>& file(int id, int side) const { return files.at(id)[side]; }

  static std::string pathOf(const std::string& name, int side) {
    return std::string(VARNHOLT_GENERATED_TABLES_DIR) + "/" + name + (side == 0 ? ".nbw" : ".nbb");
  }

  // The stored code of the position, or nothing when its table was not generated.
  std::optional<int> storedCode(const Position& position) const {
    int counts[tables::REGISTRY_COUNTS];
    const PieceCode kinds[] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
    for (int color = 0; color < 2; ++color)
      for (int k = 0; k < 5; ++k)
        counts[color * 5 + k] = board::countBits(position.piecesOfType[kinds[k] | color]);
    int id = tables::findTableByMaterial(counts);
    if (id == 0) return std::nullopt;
    tables::TbSquareList white, black;
    listOfColor(position, WHITE, white);
    listOfColor(position, BLACK, black);
    const Color toMove = position.activeColor;
    const bool swapped = id < 0;
    id = swapped ? -id : id;
    const int side = swapped ? 1 - toMove : toMove;
    int32_t ep = tables::TB_NO_EN_PASSANT;
    const int square = position.enPassantSquare;
    if (square >= 0 && (board::pieceAttacks[WHITE_PAWN | otherColor(toMove)][square] &
                        position.piecesOfType[PAWN | toMove]) != 0)
      ep = square;
    const tables::TableDescriptor& table = tables::tableDescriptors[id];
    const uint64_t index = tables::tableIndex(table.indexFunction[side], swapped ? black : white,
                                              swapped ? white : black, ep, swapped ? 1 : 0);
    const int dataSide = (table.flags & tables::TABLE_SYMMETRIC) != 0 ? 0 : side;
    const std::vector<int8_t>& entries = file(id, dataSide);
    EXPECT_LT(index, entries.size()) << table.name;
    if (index >= entries.size()) return std::nullopt;
    return entries[index];
  }

 private:
  std::map<int, std::vector<int8_t>[2]> files;
  std::vector<std::string> names_;

  static std::vector<int8_t> readFile(const std::string& path) {
    std::vector<int8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return bytes;
    std::fseek(file, 0, SEEK_END);
    bytes.resize(static_cast<size_t>(std::ftell(file)));
    std::rewind(file);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size()) << path;
    std::fclose(file);
    return bytes;
  }
};

// Codes of the files: the side to move mates in n moves, is mated in m, or draws.
constexpr int matesInCode(int n) { return 127 - n; }
constexpr int matedInCode(int m) { return m - 126; }
constexpr int NO_VALUE_CODE = 127;

}  // namespace varnholt::testing
