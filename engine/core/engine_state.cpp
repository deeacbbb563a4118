#include "core/engine_state.h"

EngineState& Engine() {
  // Never destroyed: detached connection threads may still read it while the process exits.
  static EngineState* state = new EngineState;
  return *state;
}
