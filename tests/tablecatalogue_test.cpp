// The table catalogue against the member lists it was copied from (names, flags,
// entry counts, and each side's index layout and range), and the material registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tables/catalogue.h"
#include "tables/registry.h"
#include "tests/table_fixtures.h"

using namespace varnholt;
using namespace varnholt::tables;
using namespace varnholt::testing;

namespace {

// One expected record. The fields must keep the order in which the TABLE macro fills them, and
// index 0 or 1 of each array is the table side.
struct CatalogueLine {
  int id;
  const char* name;
  uint32_t flags;
  int64_t entries[2];
  const char* layout[2];
  int64_t beyond[2];  // indices of the range past the stored entries
};

// Each TABLE row of the included list expands to one initializer of the array below, so the
// expected values live in that list and not in this test.
#define TABLE(id, name, flags, e0, e1, w, b, beyond0, beyond1) {id, name, flags, {e0, e1}, {w, b}, {beyond0, beyond1}},
const CatalogueLine catalogueLines[] = {
#include "tables/catalogue.inc"
};
#undef TABLE

// The layout of a plan written the way the member lists write it: the block, then the
// opponent's digits with their radices, and "+ ep" when positions with an en-passant
// capture follow.
std::string describeLayout(const TbIndexPlan& plan) {
  // Such a plan is described by this fixed text alone, so its block and digits are not looked at.
  if (plan.invertFlip != 0) return "W, lists swapped";
  std::string text;
  if (plan.blockKind == nullptr) {
    text = "pair";
  } else if (plan.manFromOpponent[plan.blockFirstMan] != 0) {
    text = std::string(plan.blockKind->menCount, 'p') + "m";
  } else {
    // The class number of each man picks its letter, with 0 and 1 giving the two kinds of p.
    for (int man = 0; man < plan.blockKind->menCount; ++man) text += "pPNBRQ"[plan.blockKind->classes[man]];
    if (plan.mirroredBlock != 0) text += "m";
  }
  for (int d = 0; d < plan.digitCount; ++d) {
    const TbIndexDigit& digit = plan.digits[d];
    // The square lists keep three slots for each kind, so dividing a slot by 3 gives the kind: a
    // digit of two men starting at slot 3 is written "nn", followed by its radix.
    text += ", " + std::string(digit.count, "pnbrq"[plan.manSlot[digit.firstMan] / 3]) + "(" +
            std::to_string(digit.radix) + ")";
  }
  if (plan.enPassant != 0) text += " + ep";
  return text;
}

// Inherits the SetUp that calls initIndexFunctions, so the index tables are built before a test
// body runs.
class CatalogueTest : public TableIndexTest {};

TEST_F(CatalogueTest, EveryRecordMatchesItsLine) {
  ASSERT_EQ(sizeof(catalogueLines) / sizeof(catalogueLines[0]), 440u);
  // Record 0 is a placeholder without index functions. Its id doubles as the answer for a name
  // that is not found, which the last two checks of this test rely on.
  const TableDescriptor& placeholder = tableDescriptors[0];
  EXPECT_STREQ(placeholder.name, "kk");
  EXPECT_EQ(placeholder.flags, TABLE_SYMMETRIC);
  EXPECT_EQ(placeholder.entryCount[0], 0);
  EXPECT_EQ(placeholder.indexFunction[0].defined, 0);
  for (const CatalogueLine& line : catalogueLines) {
    const TableDescriptor& table = tableDescriptors[line.id];
    EXPECT_EQ(table.id, line.id);
    EXPECT_STREQ(table.name, line.name);
    EXPECT_EQ(findTableByName(line.name), line.id);
    for (int side = 0; side < 2; ++side) {
      const TbIndexPlan& plan = table.indexFunction[side];
      ASSERT_EQ(plan.defined, 1) << line.name;
      EXPECT_EQ(table.entryCount[side], line.entries[side]) << line.name;
      EXPECT_EQ(describeLayout(plan), line.layout[side]) << line.name << " side " << side;
      // For a symmetric table both sides are measured against side 0's plan, so the two sides must
      // have equal ranges.
      const TbIndexPlan& dataPlan = table.indexFunction[(table.flags & TABLE_SYMMETRIC) != 0 ? 0 : side];
      EXPECT_EQ(tableIndexRange(plan), tableIndexRange(dataPlan)) << line.name;
      // The range may exceed the stored entries, and the difference has to be the listed one. For
      // side 0 of kqk the range is 25635 and the entries 25629, which leaves 6.
      EXPECT_EQ(static_cast<int64_t>(tableIndexRange(plan)), line.entries[side] + line.beyond[side])
          << line.name << " side " << side;
    }
  }
  EXPECT_EQ(findTableByName("kk"), 0);
  // Names are looked up as written, without exchanging the sides: the catalogue has kppkp but not
  // kpkpp.
  EXPECT_EQ(findTableByName("kpkpp"), 0);
}

TEST_F(CatalogueTest, ShapesFlagsAndNames) {
  struct Shape {
    int first, last, side0, side1;  // men besides the kings
  };
  // The id ranges follow one another without gaps from 1 to 440, so the loops below reach each
  // table once.
  const Shape shapes[] = {{1, 5, 1, 0},     {6, 20, 1, 1},    {21, 35, 2, 0},  {36, 110, 2, 1},
                          {111, 145, 3, 0}, {146, 265, 2, 2}, {266, 440, 3, 1}};
  int symmetric = 0, wide = 0, split = 0;
  // Strongest first: a smaller position in this string means a stronger man.
  const std::string strength = "qrbnp";
  for (const Shape& shape : shapes)
    for (int id = shape.first; id <= shape.last; ++id) {
      const TableDescriptor& table = tableDescriptors[id];
      const std::string name = table.name;
      // The search starts at 1 to skip the first king's letter and finds where side 1 begins. For
      // "kqbpkq" the men are "qbp" and "q".
      const size_t second = name.find('k', 1);
      ASSERT_NE(second, std::string::npos) << name;
      const std::string men0 = name.substr(1, second - 1), men1 = name.substr(second + 1);
      EXPECT_EQ(static_cast<int>(men0.size()), shape.side0) << name;
      EXPECT_EQ(static_cast<int>(men1.size()), shape.side1) << name;
      // The count includes both kings, hence the 2.
      EXPECT_EQ(tableMenCount(table), shape.side0 + shape.side1 + 2);
      for (const std::string& men : {men0, men1})
        for (size_t i = 1; i < men.size(); ++i) EXPECT_LE(strength.find(men[i - 1]), strength.find(men[i])) << name;
      // Equal men counts: side 0 is at least as strong, man by man.
      if (men0.size() == men1.size()) {
        for (size_t i = 0; i < men0.size() && men0[i] != men1[i]; ++i) {
          EXPECT_LT(strength.find(men0[i]), strength.find(men1[i])) << name;
          break;
        }
      }
      const bool isSymmetric = (table.flags & TABLE_SYMMETRIC) != 0;
      // kpkp has equal men on both sides and is still not flagged symmetric, so it is the one
      // exception.
      EXPECT_EQ(isSymmetric, men0 == men1 && name != "kpkp") << name;
      if (isSymmetric) {
        EXPECT_EQ(table.entryCount[0], table.entryCount[1]) << name;
      }
      // Both flags may occur only on tables of six men, kings included.
      if ((table.flags & (TABLE_16BIT | TABLE_SPLIT)) != 0) {
        EXPECT_EQ(tableMenCount(table), 6) << name;
      }
      symmetric += isSymmetric;
      wide += (table.flags & TABLE_16BIT) != 0;
      split += (table.flags & TABLE_SPLIT) != 0;
    }
  EXPECT_EQ(symmetric, 19);
  EXPECT_EQ(wide, 64);
  EXPECT_EQ(split, 153);
}

TEST_F(CatalogueTest, StatedEntryCountsAndExtents) {
  struct Counts {
    const char* name;
    int64_t side0, side1;
  };
  // Written out here and not taken from the included list, so a mistake shared by that list and
  // the catalogue would still show for these tables.
  const Counts stated[] = {
      {"kpk", 81664, 84012},           {"knk", 26282, 28644},           {"kbk", 27243, 28644},
      {"krk", 27030, 28644},           {"kqk", 25629, 28644},           {"kpkp", 3863492, 3863492},
      {"kqkr", 1563735, 1649196},      {"kbnk", 1550620, 1747284},      {"kppkp", 84219361, 89391280},
      {"krpkr", 286777440, 304369920}, {"knnknn", 1301488080, 1301488080},
      {"kppkpp", 1917741812, 1917741812}, {"kqqqkq", 736854363, 922603650},
      {"kqqpkq", 7297961576, 8514011520}, {"kbnkbn", 5489194800, 5489194800},
  };
  for (const Counts& c : stated) {
    const TableDescriptor& table = tableNamed(c.name);
    EXPECT_EQ(table.entryCount[0], c.side0) << c.name;
    EXPECT_EQ(table.entryCount[1], c.side1) << c.name;
  }
  EXPECT_EQ(tableIndexRange(tableNamed("kqk").indexFunction[0]), 25635u);
  // The largest number of extents over both sides of all tables; the three tables checked by name
  // below reach it.
  int largest = 0;
  for (int id = 1; id <= LAST_TABLE_ID; ++id)
    for (int side = 0; side < 2; ++side) largest = std::max(largest, tableExtentCount(tableDescriptors[id], side));
  EXPECT_EQ(largest, 17);
  EXPECT_EQ(tableExtentCount(tableNamed("krbknp"), 0), 17);
  EXPECT_EQ(tableExtentCount(tableNamed("kqpkrb"), 1), 17);
  EXPECT_EQ(tableExtentCount(tableNamed("kbnpkr"), 1), 17);
  EXPECT_EQ(tableExtentCount(tableNamed("krpkpp"), 0), 5);  // 16-bit: two bytes an entry
  EXPECT_EQ(tableExtentCount(tableNamed("kppkpp"), 0), 1);  // 16-bit, not split
  EXPECT_EQ(tableExtentCount(tableNamed("kbnkbn"), 0), 1);  // large, but not split
  EXPECT_EQ(tableExtentCount(tableNamed("kqkr"), 1), 1);
}

// ---- Material registry ---------------------------------------------------------------

int32_t lookup(std::initializer_list<int> white, std::initializer_list<int> black) {
  // Counts run p, n, b, r, q for White and then for Black. Callers must pass five numbers in each
  // list, because together they fill the whole array.
  int counts[REGISTRY_COUNTS];
  int i = 0;
  for (int c : white) counts[i++] = c;
  for (int c : black) counts[i++] = c;
  return findTableByMaterial(counts);
}

TEST_F(CatalogueTest, RegistryFindsEveryTableBothWays) {
  initMaterialRegistry();
  // Kept to show that a second initialization leaves the existing root in place instead of
  // building a new one.
  const RegistryNode* root = materialRegistry.roots[0];
  initMaterialRegistry();
  EXPECT_EQ(materialRegistry.roots[0], root);
  EXPECT_EQ(materialRegistry.rootLimit, MAX_REGISTRY_MEN);
  for (int k = 0; k <= MAX_REGISTRY_MEN; ++k) EXPECT_EQ(materialRegistry.roots[k]->maxCount, MAX_REGISTRY_MEN - k);

  // All tables are registered before the first lookup, so an entry overwritten by a later table
  // would be noticed.
  for (int id = 1; id <= LAST_TABLE_ID; ++id) ASSERT_TRUE(registerTableMaterial(tableDescriptors[id]));
  for (int id = 1; id <= LAST_TABLE_ID; ++id) {
    int counts[REGISTRY_COUNTS], swapped[REGISTRY_COUNTS];
    parseTableNamePair(counts, tableDescriptors[id].name);
    // Reading the ten counts from five places further on, wrapping round, exchanges White's and
    // Black's men.
    for (int i = 0; i < REGISTRY_COUNTS; ++i) swapped[i] = counts[(i + REGISTRY_SIDE_COUNTS) % REGISTRY_COUNTS];
    const bool symmetric = (tableDescriptors[id].flags & TABLE_SYMMETRIC) != 0;
    // The result is positive when White has side 0 and negative when the colours are exchanged.
    // For kpkp both orders are the same counts and so the same entry, which holds the negative id.
    const int expected = std::strcmp(tableDescriptors[id].name, "kpkp") == 0 ? -id : id;
    EXPECT_EQ(findTableByMaterial(counts), expected) << tableDescriptors[id].name;
    EXPECT_EQ(findTableByMaterial(swapped), symmetric ? id : -id) << tableDescriptors[id].name;
  }
  //           White: p n b r q     Black: p n b r q
  EXPECT_EQ(lookup({0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}), -19);
  EXPECT_EQ(lookup({0, 0, 0, 0, 1}, {0, 0, 0, 1, 0}), 19);
  EXPECT_EQ(lookup({1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}), -6);
  EXPECT_EQ(lookup({0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}), 15);
  EXPECT_EQ(lookup({0, 0, 0, 1, 0}, {0, 0, 0, 0, 0}), 4);
  EXPECT_EQ(lookup({0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}), -4);
  // Bare kings give 0, the same answer as material without a table.
  EXPECT_EQ(lookup({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(lookup({2, 0, 0, 0, 1}, {2, 0, 0, 0, 0}), 0);  // five men besides the kings
  EXPECT_EQ(lookup({5, 0, 0, 0, 0}, {0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(lookup({0, 0, 0, 0, 0}, {0, 0, 0, 0, 5}), 0);
  // A negative count must also give 0 and not be used as an index.
  EXPECT_EQ(lookup({-1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}), 0);

  // Five black queens are more men than the registry has room for, so storing an entry must be
  // refused.
  int counts[REGISTRY_COUNTS] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  EXPECT_FALSE(setRegistryEntry(1, counts));

  // Leave the registry as a process without registered tables has it.
  for (int id = 1; id <= LAST_TABLE_ID; ++id) {
    parseTableNamePair(counts, tableDescriptors[id].name);
    // Both colour orders are cleared, since a lookup finds a table either way round. The registry
    // is shared by the whole process, and entries left here would reach later tests.
    setRegistryEntry(0, counts);
    for (int i = 0; i < REGISTRY_SIDE_COUNTS; ++i) std::swap(counts[i], counts[i + REGISTRY_SIDE_COUNTS]);
    setRegistryEntry(0, counts);
  }
  EXPECT_EQ(lookup({0, 0, 0, 0, 1}, {0, 0, 0, 1, 0}), 0);
}

TEST(TableNames, PieceLettersAndNamePairs) {
  int counts[REGISTRY_COUNTS];
  parseTableNamePair(counts, "kqbpkq");
  const int expected[REGISTRY_COUNTS] = {1, 0, 1, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < REGISTRY_COUNTS; ++i) EXPECT_EQ(counts[i], expected[i]) << i;
  int side[REGISTRY_SIDE_COUNTS];
  // Counting stops at the 'k' and returns a pointer to it, which is where the other side of a name
  // begins.
  const char* rest = countPieceLetters(side, "rrxkn");
  EXPECT_STREQ(rest, "kn");
  EXPECT_EQ(side[3], 2);
  EXPECT_EQ(side[0], 1);  // an unknown letter counts as a pawn
  // The array still holds the counts of the first name, so the zeros show that parsing overwrites
  // old values.
  parseTableNamePair(counts, "kk");
  for (int c : counts) EXPECT_EQ(c, 0);
}

}  // namespace
