/*
 * Finds a table from the men on the board by walking a tree, one level per count, down to a signed
 * table id. The tree is built once, with each level limited to the men the levels above have left
 * over, and then filled from the piece letters in the table names. Storing and looking up share
 * one walk, so both refuse the same counts.
 */
#include "tables/registry.h"

#include <atomic>

#include "tables/allocation.h"
#include "tables/catalogue.h"

namespace varnholt::tables {

MaterialRegistry materialRegistry;

namespace {

// Levels below the root nodes: the root array takes White's pawns, the nodes the
// other nine counts.
constexpr int LEVELS_BELOW_ROOTS = REGISTRY_COUNTS - 2;

// The leaf slot of the counts, or nullptr when a count is outside its level's limit.
RegistrySlot* findLeaf(const int counts[REGISTRY_COUNTS]) {
  if (counts[0] < 0 || counts[0] > materialRegistry.rootLimit) return nullptr;
  RegistryNode* node = materialRegistry.roots[counts[0]];
  if (node == nullptr) return nullptr;
  for (int level = 1;; ++level) {
    if (counts[level] < 0 || counts[level] > node->maxCount) return nullptr;
    RegistrySlot* slot = &node->slots[counts[level]];
    // Tested before the step down, because the last level's slots hold ids and not child pointers.
    if (level == REGISTRY_COUNTS - 1) return slot;
    node = slot->child;
  }
}

}  // namespace

// Node and slots share one allocation, the slots right behind the node. Each child's limit is what
// its slot leaves over: under a limit of 3, slot 2 leads to a node of limit 1, so the counts of a
// path never add up to more than MAX_REGISTRY_MEN.
RegistryNode* newRegistryLevel(int maxCount, int levelsBelow) {
  const std::size_t slotCount = static_cast<std::size_t>(maxCount) + 1;
  void* memory = allocateCounted(sizeof(RegistryNode) + slotCount * sizeof(RegistrySlot));
  RegistryNode* node = static_cast<RegistryNode*>(memory);
  node->maxCount = maxCount;
  node->slots = reinterpret_cast<RegistrySlot*>(node + 1);
  for (std::size_t count = 0; count < slotCount; ++count) {
    if (levelsBelow == 0) {
      node->slots[count].tableId = 0;
    } else {
      node->slots[count].child = newRegistryLevel(maxCount - static_cast<int>(count), levelsBelow - 1);
    }
  }
  return node;
}

void initMaterialRegistry() {
  // The first root doubles as the mark that the tree exists; entries of earlier registrations are
  // kept.
  if (materialRegistry.roots[0] != nullptr) return;
  materialRegistry.rootLimit = MAX_REGISTRY_MEN;
  for (int pawns = 0; pawns <= MAX_REGISTRY_MEN; ++pawns)
    materialRegistry.roots[pawns] = newRegistryLevel(MAX_REGISTRY_MEN - pawns, LEVELS_BELOW_ROOTS);
}

const char* countPieceLetters(int counts[REGISTRY_SIDE_COUNTS], const char* text) {
  for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind) counts[kind] = 0;
  for (; *text != '\0' && *text != 'k'; ++text) {
    switch (*text) {
      case 'n': ++counts[1]; break;
      case 'b': ++counts[2]; break;
      case 'r': ++counts[3]; break;
      case 'q': ++counts[4]; break;
      default: ++counts[0];
    }
  }
  return text;
}

void parseTableNamePair(int counts[REGISTRY_COUNTS], const char* name) {
  // The leading king letter is skipped, or counting would stop on it at once. "kqkr" sets
  // counts[4] and counts[8] to 1.
  const char* rest = countPieceLetters(counts, *name == '\0' ? name : name + 1);
  if (*rest == 'k') ++rest;
  countPieceLetters(counts + REGISTRY_SIDE_COUNTS, rest);
}

bool setRegistryEntry(int id, const int counts[REGISTRY_COUNTS]) {
  RegistrySlot* leaf = findLeaf(counts);
  if (leaf == nullptr) return false;
  // Search threads read the leaves without the table lock.
  std::atomic_ref<int32_t>(leaf->tableId).store(id, std::memory_order_relaxed);
  return true;
}

bool registerTableMaterial(const TableDescriptor& table) {
  int counts[REGISTRY_COUNTS];
  parseTableNamePair(counts, table.name);
  if (!setRegistryEntry(table.id, counts)) return false;
  // Swapping a symmetric table's counts leads to the same leaf, where -id would overwrite +id.
  if ((table.flags & TABLE_SYMMETRIC) != 0) return true;
  int swapped[REGISTRY_COUNTS];
  for (int i = 0; i < REGISTRY_SIDE_COUNTS; ++i) {
    swapped[i] = counts[i + REGISTRY_SIDE_COUNTS];
    swapped[i + REGISTRY_SIDE_COUNTS] = counts[i];
  }
  return setRegistryEntry(-table.id, swapped);
}

// Entries outlive the release of the files, so a nonzero id does not prove that a file is
// registered now.
int32_t findTableByMaterial(const int counts[REGISTRY_COUNTS]) {
  RegistrySlot* leaf = findLeaf(counts);
  return leaf == nullptr ? 0 : std::atomic_ref<int32_t>(leaf->tableId).load(std::memory_order_relaxed);
}

}  // namespace varnholt::tables
