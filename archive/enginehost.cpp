#include "archive/enginehost.h"

#include <cassert>

namespace {
enginehost* currenthost = nullptr;
}

void installhost(enginehost& newhost) { currenthost = &newhost; }

enginehost& host() {
  assert(currenthost != nullptr && "no engine host installed");
  return *currenthost;
}
