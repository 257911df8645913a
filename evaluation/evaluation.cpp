#include "evaluation/evaluation.h"

#include "evaluation/psqt.h"

namespace varnholt::evaluation {

// Placeholder until the evaluation terms are built: only the piece-square table.
int initEvaluationModule() {
  initPieceSquareTables();
  return 0;
}

}  // namespace varnholt::evaluation
