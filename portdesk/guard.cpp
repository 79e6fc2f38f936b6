#include "guard.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "portdesk.h"

namespace {

struct Raised {};

struct Handler {
    Widget parent;
    int level;
};

Handler stack[HANDLER_STACK_SIZE];
int depth = 0;
int wait_level = 0;
std::string message_store;

}  // namespace

int handler_depth() { return depth; }
void enter_wait_level() { ++wait_level; }
void leave_wait_level() { --wait_level; }

void raise_exception(int code, const char *message, exception_type_t type) {
    message_store = message ? message : "";
    exception.code = code;
    exception.message = message_store.data();
    exception.type = type;
    // Only a block opened at the current wait level may catch: unwinding
    // through a local event loop would leave the toolkit mid-dispatch.
    if (depth == 0 || stack[depth - 1].level != wait_level) {
        exception.type = EXCEPTION_FATAL;
        handle_exception(exception, depth ? stack[depth - 1].parent : nullptr);
        std::exit(-1);
    }
    throw Raised{};
}

bool guarded(Widget parent, const std::function<void()> &work) {
    if (depth == HANDLER_STACK_SIZE) {
        // A full stack is the program's own fault; nothing safe is left.
        exception_struct e = {EXC_METHOD_FAILED, const_cast<char *>("portdesk: handler stack full"),
                              EXCEPTION_FATAL};
        handle_exception(e, parent);
    }
    stack[depth++] = Handler{parent, wait_level};
    try {
        work();
    } catch (const Raised &) {
        --depth;
        exception_struct e = exception;
        std::string text = e.message ? e.message : "";
        e.message = text.data();
        handle_exception(e, parent);
        return false;
    } catch (...) {
        --depth;
        throw;
    }
    --depth;
    return true;
}

void handle_exception(exception_struct e, Widget parent) {
    display_errmsg(e.message ? e.message : const_cast<char *>(""), parent);
    if (e.type == EXCEPTION_FATAL) std::exit(-1);
}
