/*
 * Keeps one host for the whole process and a per-thread override; host() returns the override when
 * set, and a hostredirect sets and restores it.
 */
#include "archive/enginehost.h"

#include <cassert>

namespace {
enginehost* currenthost = nullptr;
thread_local enginehost* redirectedhost = nullptr;
}  // namespace

void installhost(enginehost& newhost) { currenthost = &newhost; }

enginehost& host() {
  if (redirectedhost != nullptr) return *redirectedhost;
  assert(currenthost != nullptr && "no engine host installed");
  return *currenthost;
}

// Saves the thread's previous override, so nested redirects unwind in reverse order.
hostredirect::hostredirect(enginehost& keeper) : saved_(redirectedhost) { redirectedhost = &keeper; }

hostredirect::~hostredirect() { redirectedhost = saved_; }
