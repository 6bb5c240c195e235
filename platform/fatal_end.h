// Last actions for an end that runs no destructors: a fatal signal
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) or exit(). The parts that must
// put something right however the program ends (the sysop's terminal, the
// monitor's socket file) register one each; the signal is then passed on to
// whoever had it before, normally the default action with its core.
#pragma once

namespace moki {

// Action may only make async-signal-safe calls. Registering the same action
// again does nothing; there is room for a few.
void OnFatalEnd(void (*action)());

}  // namespace moki
