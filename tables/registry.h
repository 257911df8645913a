// The material registry: a tree over the ten men counts of a position (pawns, knights,
// bishops, rooks and queens of White, then of Black) whose leaves hold signed table ids.
// initMaterialRegistry builds it at the first registration; registration fills it on
// the main thread while no search runs, and the probe only reads it.
#pragma once

#include <cstdint>

namespace varnholt::tables {

struct TableDescriptor;

// The men besides the kings of the largest tables (six men): the registry holds their
// material, and the index plans are sized for them.
constexpr int MAX_REGISTRY_MEN = 4;
constexpr int REGISTRY_COUNTS = 10;
constexpr int REGISTRY_SIDE_COUNTS = 5;

struct RegistryNode;
union RegistrySlot {
  RegistryNode* child;  // levels 2 to 9
  int32_t tableId;      // level 10: +t, -t (colours reversed) or 0
};
struct RegistryNode {
  int32_t maxCount;     // largest count allowed at this level
  RegistrySlot* slots;  // maxCount + 1 of them
};

struct MaterialRegistry {
  RegistryNode* roots[MAX_REGISTRY_MEN + 1];  // by White's pawn count
  int32_t rootLimit;
};

extern MaterialRegistry materialRegistry;

// Builds the empty tree the first time; later calls do nothing.
void initMaterialRegistry();
// A node of maxCount + 1 slots with levelsBelow levels under it (ids 0 at the bottom).
RegistryNode* newRegistryLevel(int maxCount, int levelsBelow);
// Counts the letters of text up to its end or a 'k' into counts (pawns, knights,
// bishops, rooks, queens; an unknown letter counts as a pawn). Returns where it stopped.
const char* countPieceLetters(int counts[REGISTRY_SIDE_COUNTS], const char* text);
// Side 0's counts into counts[0..4], side 1's into counts[5..9].
void parseTableNamePair(int counts[REGISTRY_COUNTS], const char* name);
// Stores id at the leaf of the counts. False when a count exceeds its level's limit.
bool setRegistryEntry(int id, const int counts[REGISTRY_COUNTS]);
// Enters +id for the table's material as named and, unless symmetric, -id with the
// colours reversed. False when its material has no leaf.
bool registerTableMaterial(const TableDescriptor& table);
// The signed id stored for the counts, 0 when none or when a count is out of range.
int32_t findTableByMaterial(const int counts[REGISTRY_COUNTS]);

}  // namespace varnholt::tables
