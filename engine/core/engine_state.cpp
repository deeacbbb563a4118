#include "core/engine_state.h"

EngineState& Engine() {
  static EngineState state;
  return state;
}
