#include "evaluation/material.h"

namespace varnholt::evaluation {

// Placeholder until the material table is built.
void initMaterialClassTable() {}

}  // namespace varnholt::evaluation
