// The evaluation parameters behind the "Value ..." and "Threat Limit" options, with
// their built-in defaults. Only the "setoption" handler writes them, on the protocol
// thread; search threads read the live fields through readParameter.
#pragma once

#include <atomic>
#include <cstdint>

namespace varnholt {

struct EvaluationParameters {
  int32_t queenOpening;
  int32_t queenEndgame;
  int32_t rookOpening;
  int32_t rookEndgame;
  int32_t bishopOpening;
  int32_t bishopEndgame;
  int32_t knightOpening;
  int32_t knightEndgame;
  int32_t pawnOpening;
  int32_t pawnEndgame;
  int32_t threatLimit;
  int32_t bishopPairEndgame;
  int32_t bishopPairOpening;
};

}  // namespace varnholt

namespace varnholt::protocol {

// The pawn's pair: the default of the pawn options, and the pair the exchange values
// and the piece-square tables keep whatever those options say.
constexpr int32_t PAWN_VALUE_OPENING = 88;
constexpr int32_t PAWN_VALUE_ENDGAME = 112;

constexpr EvaluationParameters DEFAULT_EVALUATION_PARAMETERS = {
    .queenOpening = 1078,
    .queenEndgame = 1120,
    .rookOpening = 528,
    .rookEndgame = 560,
    .bishopOpening = 329,
    .bishopEndgame = 352,
    .knightOpening = 353,
    .knightEndgame = 352,
    .pawnOpening = PAWN_VALUE_OPENING,
    .pawnEndgame = PAWN_VALUE_ENDGAME,
    .threatLimit = 20,
    .bishopPairEndgame = 67,
    .bishopPairOpening = 52,
};

// The piece values are taken once at start-up; the search reads pawnEndgame and
// threatLimit and the evaluation the bishop-pair values while it plays.
extern EvaluationParameters evaluationParameters;

// A field may change on the protocol thread while a search reads it.
inline int32_t readParameter(const int32_t& field) {
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(field)).load(std::memory_order_relaxed);
}
inline void writeParameter(int32_t& field, int32_t value) {
  std::atomic_ref<int32_t>(field).store(value, std::memory_order_relaxed);
}

}  // namespace varnholt::protocol
