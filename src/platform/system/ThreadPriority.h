#pragma once

namespace nimbrel {

// Runs the calling thread below normal priority (a worker that fills the
// screen in the background); false when the system refused, which changes nothing else.
bool LowerCurrentThreadPriority();

}
