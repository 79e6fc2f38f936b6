// The method side of the runtime: a method's own inputs and its results.
//
// The framework that starts a method names two inherited descriptors in the
// environment: ADM_ARGS_FD holds the arguments, ADM_RESULT_FD takes the
// results as they are set. Any operation takes up the channel on first use,
// so methods that never call adm_init still work.
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "adm.h"
#include "records.h"
#include "wire.h"

namespace {

struct Channel {
    bool started = false;
    int status = ADM_ERR_NOCHANNEL;
    int result_fd = -1;
    pid_t owner = 0;
    std::vector<adm_arg *> inputs;
    size_t next_input = 0;
    std::string pending;  // records not yet written
    bool forked = false;  // this is a child forked by the method
};

// Never destroyed, so that the argument records handed to the method stay
// reachable until the process is gone, through its atexit handlers too.
Channel &chan = *new Channel;

// The message locale the environment asks for. The name is looked up here
// rather than with setlocale(LC_MESSAGES, ""), which a statically linked C
// library does not resolve from the environment.
void set_message_locale() {
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char *name = std::getenv(var); name && *name) {
            if (!std::setlocale(LC_MESSAGES, name)) std::setlocale(LC_MESSAGES, "C");
            return;
        }
}

int env_fd(const char *name) {
    const char *v = std::getenv(name);
    if (!v || !*v) return -1;
    char *end;
    long fd = std::strtol(v, &end, 10);
    return (*end || fd < 0 || fd > 65535) ? -1 : static_cast<int>(fd);
}

// The caller reads the results only once the method has ended, so records
// are gathered and written in large pieces: one write, and one wake-up of
// the caller, for most methods. Only the process that took up the channel
// writes to it; a forked child holds a copy of the records, not the channel.
constexpr size_t FLUSH_SIZE = 64 * 1024;

bool flush_records() {
    bool ok = adm::write_all(chan.result_fd, chan.pending);
    chan.pending.clear();
    return ok;
}

// An empty writer for one record, its buffer kept from record to record:
// outputs are set by the hundred thousand.
adm::Writer &record_writer() {
    static adm::Writer &w = *new adm::Writer;
    w.clear();
    return w;
}

bool send_records(const adm::Writer &w) {
    // A fork handler marks children, rather than a process id call per
    // record: a method may set hundreds of thousands of values.
    if (chan.result_fd < 0 || chan.forked) return false;
    chan.pending += w.data();
    return chan.pending.size() < FLUSH_SIZE || flush_records();
}

// Marks the end of a method that left through exit(); a method that dies
// or leaves by _exit() never sends it, which its caller reports. Children
// forked by the method share the handler but not the channel's ownership.
void send_end() {
    if (::getpid() != chan.owner) return;
    if (chan.result_fd < 0) return;
    chan.pending.push_back(adm::TAG_END);
    flush_records();
}

int start() {
    if (chan.started) return chan.status;
    chan.started = true;
    chan.owner = ::getpid();
    ::pthread_atfork(nullptr, nullptr, [] { chan.forked = true; });
    set_message_locale();
    int argfd = env_fd("ADM_ARGS_FD"), resfd = env_fd("ADM_RESULT_FD");
    // The descriptors belong to this process only: commands it runs must
    // neither inherit them nor see their numbers.
    ::unsetenv("ADM_ARGS_FD");
    ::unsetenv("ADM_RESULT_FD");
    if (argfd < 0 || resfd < 0 || ::fcntl(argfd, F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(resfd, F_SETFD, FD_CLOEXEC) != 0)
        return chan.status;
    std::string data;
    bool ok = adm::read_all(argfd, data);
    ::close(argfd);
    adm::Reader r(data);
    std::vector<adm::Arg> args;
    if (!ok || !r.magic(adm::ARGS_MAGIC) || !adm::get_args(r, args)) return chan.status;
    for (const adm::Arg &a : args)
        if (adm_arg *rec = adm::new_record(a)) chan.inputs.push_back(rec);
    chan.result_fd = resfd;
    chan.status = ADM_SUCCESS;
    adm::Writer w;
    w.tag(adm::TAG_HELLO);
    send_records(w);
    std::atexit(send_end);
    return chan.status;
}

}  // namespace

extern "C" {

int adm_init(void) { return start(); }

int adm_args_geti(const char *name, int type, adm_arg **argp) {
    start();
    if (type != ADM_STRING) return ADM_ERR_BADTYPE;
    if (!name || !argp) return ADM_ERR_BADNAME;
    for (adm_arg *a : chan.inputs)
        if (std::strcmp(a->name, name) == 0) {
            *argp = a;
            return ADM_SUCCESS;
        }
    return ADM_ERR_NOVALUE;
}

int adm_args_nexti(int type, adm_arg **argp) {
    start();
    if (type != ADM_STRING) return ADM_ERR_BADTYPE;
    if (!argp) return ADM_ERR_BADHANDLE;
    if (chan.next_input >= chan.inputs.size()) return ADM_ERR_ENDOFARGS;
    *argp = chan.inputs[chan.next_input++];
    return ADM_SUCCESS;
}

int adm_args_set(const char *name, int type, size_t length, const char *value) {
    if (int s = start()) return s;
    if (type != ADM_STRING) return ADM_ERR_BADTYPE;
    if (!name || !*name || std::strlen(name) > ADM_MAX_NAMESIZE) return ADM_ERR_BADNAME;
    adm::Writer &w = record_writer();
    w.tag(adm::TAG_SET);
    w.str(name);
    w.str(value ? value : "", value ? length : 0);
    return send_records(w) ? ADM_SUCCESS : ADM_ERR_NOCHANNEL;
}

int adm_args_markr(void) {
    if (int s = start()) return s;
    adm::Writer &w = record_writer();
    w.tag(adm::TAG_ROW);
    return send_records(w) ? ADM_SUCCESS : ADM_ERR_NOCHANNEL;
}

int adm_err_vsetf(int code, const char *format, va_list ap) {
    if (int s = start()) return s;
    std::string text;
    if (format) {
        va_list copy;
        va_copy(copy, ap);
        int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n > 0) {
            text.resize(static_cast<size_t>(n) + 1);
            std::vsnprintf(text.data(), text.size(), format, ap);
            text.resize(static_cast<size_t>(n));
        }
    }
    adm::Writer w;
    w.tag(adm::TAG_ERROR);
    w.i32(code);
    w.str(text);
    return send_records(w) ? ADM_SUCCESS : ADM_ERR_NOCHANNEL;
}

int adm_err_setf(int, int code, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int r = adm_err_vsetf(code, format, ap);
    va_end(ap);
    return r;
}

int adm_err_cleanup(int, int status) {
    if (int s = start()) return s;
    adm::Writer w;
    w.tag(adm::TAG_CLEANUP);
    w.i32(status);
    return send_records(w) ? ADM_SUCCESS : ADM_ERR_NOCHANNEL;
}

}  // extern "C"
