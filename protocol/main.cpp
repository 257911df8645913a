#include "protocol/startup.h"

int main() {
  varnholt::protocol::initAllModules();
  return 0;
}
