#pragma once

#include "platform/DrawTarget.h"
#include "platform/Messages.h"

namespace nimbrel {

struct PaintContext;

// The layer's edit boxes are windows of their own.
using EditBoxHandle = WindowHandle;

}
