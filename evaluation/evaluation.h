// The static evaluation: its start-up tables and the score of a position.
#pragma once

namespace varnholt::evaluation {

int initEvaluationModule();

}  // namespace varnholt::evaluation
