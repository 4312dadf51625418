#pragma once

#include "platform/drawing/DrawTarget.h"
#include "platform/window/Messages.h"

namespace nimbrel {

struct PaintContext;

// The layer's edit boxes are windows of their own.
using EditBoxHandle = WindowHandle;

}
