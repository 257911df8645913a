// The material table: classes of each colour's material and, per pair of classes,
// winning chances and special endgame rules.
#pragma once

namespace varnholt::evaluation {

// Called at the end of the Position module's initialiser.
void initMaterialClassTable();

}  // namespace varnholt::evaluation
