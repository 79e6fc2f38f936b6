// Guarded operations: a raised exception abandons the rest of the
// innermost guarded block and is shown over the block's parent widget.
//
//   PORTDESK_GUARD(parent) {
//       ... work that may raise ...
//   } PORTDESK_GUARD_END;
//
// The work runs in a lambda, so "return" leaves only the block.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>

#include "admin.h"

enum { HANDLER_STACK_SIZE = 256 };

// Runs WORK inside a handler naming PARENT. True when it ended without a
// raised exception; otherwise the exception was shown (a fatal one ends
// the program).
bool guarded(Widget parent, const std::function<void()> &work);

// Nesting depth of the handler stack (for tests).
int handler_depth();

// The local wait-for-answer loops open a new level: a block opened by an
// outer level is not the handler of code running inside the loop.
void enter_wait_level();
void leave_wait_level();

void handle_exception(exception_struct e, Widget parent);
