// The move picker: stage plans, the staged hand-out of moves and legal move lists.
#pragma once

namespace varnholt::board {

int initMovegenerationModule();

}  // namespace varnholt::board
