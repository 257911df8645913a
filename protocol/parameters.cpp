/*
 * Defines the live evaluation parameters, which start out as the built-in defaults.
 */
#include "protocol/parameters.h"

namespace varnholt::protocol {

EvaluationParameters evaluationParameters = DEFAULT_EVALUATION_PARAMETERS;

}  // namespace varnholt::protocol
