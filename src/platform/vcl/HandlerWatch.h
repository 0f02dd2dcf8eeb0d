#pragma once

// Tests watch what the event handlers raise: the watcher installed here is told of every
// exception a handler run by TApplication::Run raised, EAbort included, before the
// application's handler takes it. Nothing is watched by default.

#include "platform/vcl/Events.h"

namespace vcl {

// Installs the watcher (an empty one removes it) and returns the one it replaces.
TExceptionEvent setHandlerRaisedWatcher(TExceptionEvent watcher);

}  // namespace vcl
