#include "protocol/startup.h"

#include "board/bitboard.h"
#include "board/movepicker.h"
#include "board/position.h"
#include "evaluation/evaluation.h"
#include "games/pgn.h"
#include "protocol/log.h"
#include "protocol/uci.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "search/threads.h"
#include "tables/tablebase.h"

namespace varnholt::protocol {

// The order matters: the log comes before anything that can write a message, the
// Bitboard tables before the Position tables that read them, and the evaluation
// tables before the first Position is derived by the protocol's set-up.
void initAllModules() {
  board::initGeometryTables();
  initToolsModule();
  search::initCoordinationModule();
  board::initBitboardModule();
  board::initPositionModule();
  board::initMovegenerationModule();
  search::initSearchModule();
  search::initDefaultHashTable();
  games::initPgnModule();
  tables::initTablebaseModule();
  evaluation::initEvaluationModule();
  initXboardModule();
}

}  // namespace varnholt::protocol
