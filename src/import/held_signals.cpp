// SIGINT, SIGTERM and SIGHUP held while an import puts its files into place.
#include <csignal>

#include "import/import.hpp"

namespace kestal::import {

HeldSignals::HeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  held_ = pthread_sigmask(SIG_BLOCK, &set, &previous_) == 0;
}

HeldSignals::~HeldSignals() {
  if (held_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace kestal::import
