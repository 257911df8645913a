// The "uci" answer and the "setoption" setters.
#include <algorithm>
#include <cstring>

#include "protocol/parameters.h"
#include "protocol/uci.h"
#include "protocol/ucitext.h"
#include "search/hashtable.h"
#include "search/threads.h"
#include "tables/tablebase.h"

namespace varnholt::protocol {

namespace {

// One row serves both directions: sendUciIdentification reads the default through the member
// pointer and handleSetOption writes the live parameter through the same one, so the two cannot
// name different fields.
struct ValueOption {
  const char* name;
  int32_t EvaluationParameters::*field;
};

// In the order they are announced.
constexpr ValueOption VALUE_OPTIONS[] = {
    {"Value Pawn Opening", &EvaluationParameters::pawnOpening},
    {"Value Pawn Endgame", &EvaluationParameters::pawnEndgame},
    {"Value Knight Opening", &EvaluationParameters::knightOpening},
    {"Value Knight Endgame", &EvaluationParameters::knightEndgame},
    {"Value Bishop Opening", &EvaluationParameters::bishopOpening},
    {"Value Bishop Endgame", &EvaluationParameters::bishopEndgame},
    {"Value Rook Opening", &EvaluationParameters::rookOpening},
    {"Value Rook Endgame", &EvaluationParameters::rookEndgame},
    {"Value Queen Opening", &EvaluationParameters::queenOpening},
    {"Value Queen Endgame", &EvaluationParameters::queenEndgame},
    {"Value Bishop pair Opening", &EvaluationParameters::bishopPairOpening},
    {"Value Bishop pair Endgame", &EvaluationParameters::bishopPairEndgame},
};

constexpr int32_t THREAT_LIMIT_DEFAULT = DEFAULT_EVALUATION_PARAMETERS.threatLimit;
constexpr int32_t THREAT_LIMIT_MIN = 1;
constexpr int32_t THREAT_LIMIT_ANNOUNCED_MAX = 600;
constexpr int32_t THREAT_LIMIT_ACCEPTED_MAX = 1100;  // the setter takes more than it announces

// A failed allocation keeps the old table (and says so in the log).
void setHashSize(const char* value) {
  // The clamp also keeps the number positive for the unsigned cast: a parsed -5 or 4 becomes 8. A
  // 32-bit build turns 2000 into 1024, a 64-bit one keeps it.
  int32_t megabytes = std::clamp(parseSaturatedInt(value), HASH_MIN_MB, HASH_MAX_MB);
  search::setHashSizeMb(static_cast<uint32_t>(megabytes));
}

}  // namespace

void sendSpinOption(const char* name, int32_t value, int32_t min, int32_t max) {
  sendToGui("option name %s type spin default %d min %d max %d", name, value, min, max);
}

void sendUciIdentification() {
  sendToGui("id name %s %s", ENGINE_NAME, ENGINE_VERSION);
  sendToGui("id author %s", ENGINE_AUTHOR);
  // The announced maximum is the same on every build; setHashSize applies the smaller HASH_MAX_MB
  // of a 32-bit build when a value arrives.
  sendSpinOption("Hash", HASH_DEFAULT_MB, HASH_MIN_MB, HASH_ANNOUNCED_MAX_MB);
  sendToGui("option name NalimovPath type string default <empty>");
  sendSpinOption("NalimovCache", tables::TABLEBASE_CACHE_DEFAULT_MB, NALIMOV_CACHE_MIN_MB, NALIMOV_CACHE_MAX_MB);
  sendToGui("option name Ponder type check default true");
  sendSpinOption("Number Of Threads", 1, 1, MAX_THREADS);
  for (const ValueOption& option : VALUE_OPTIONS) {
    // Read from the constant defaults, not from evaluationParameters, so a second "uci" after some
    // "setoption" lines announces the same numbers.
    int32_t value = DEFAULT_EVALUATION_PARAMETERS.*option.field;
    sendSpinOption(option.name, value, scaleByPercent(value, -10), scaleByPercent(value, 10));
  }
  sendSpinOption("Threat Limit", THREAT_LIMIT_DEFAULT, THREAT_LIMIT_MIN, THREAT_LIMIT_ANNOUNCED_MAX);
  // UCI takes this word as the end of the option list, so the options must be sent before it.
  sendToGui("uciok");
}

// The caller must hold protocolMutex, because stopAndJoinSearchThreads unlocks and relocks it.
// Names are compared byte for byte, case included; one that matches nothing falls through to the
// table scan and changes nothing.
void handleSetOption(const char* line) {
  char name[UCI_TOKEN_SIZE];
  char value[UCI_TOKEN_SIZE];
  if (parseSetOption(line, name, sizeof name, value, sizeof value) != 0) return;

  // These rebuild what the search threads use, so no thread may be left running.
  if (std::strcmp(name, "NalimovPath") == 0) {
    // A ponder or infinite search still running ends here too: its flags are cleared, so its
    // "bestmove" goes out before the tablebases are set up.
    stopAndJoinSearchThreads();
    tables::initTablebases(value);
  } else if (std::strcmp(name, "NalimovCache") == 0) {
    stopAndJoinSearchThreads();
    tables::allocateTablebaseCache(parseSaturatedInt(value));
  } else if (std::strcmp(name, "Hash") == 0) {
    stopAndJoinSearchThreads();
    setHashSize(value);
  } else if (std::strcmp(name, "Number Of Threads") == 0) {
    stopAndJoinSearchThreads();
    search::setThreadCount(parseBoundedInt(value, 1, 1, MAX_THREADS));
  } else if (std::strcmp(name, "Threat Limit") == 0) {
    // Unlike the options above, this one and the piece values are written without a join, so a
    // search may be running when they change.
    writeParameter(evaluationParameters.threatLimit,
                   parseBoundedInt(value, THREAT_LIMIT_MIN, THREAT_LIMIT_DEFAULT, THREAT_LIMIT_ACCEPTED_MAX));
  } else {
    for (const ValueOption& option : VALUE_OPTIONS) {
      if (std::strcmp(name, option.name) == 0) {
        int32_t fallback = DEFAULT_EVALUATION_PARAMETERS.*option.field;
        writeParameter(evaluationParameters.*option.field, parseEvalValueOption(value, fallback));
        break;
      }
    }
  }
}

}  // namespace varnholt::protocol
