// The searches: root driver, alpha-beta, quiescence, and their start-up tables.
#pragma once

namespace varnholt::search {

int initSearchModule();

}  // namespace varnholt::search
