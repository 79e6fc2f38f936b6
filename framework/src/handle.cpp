/*
 * Converts between the framework's argument values and the C records and handles that methods use,
 * and lets one method run another. A handle is a list of rows with a current position:
 * adm_args_puta appends to the last row, adm_args_geta reads the current one and adm_args_nextr
 * moves forward. adm_perf_method flattens its input handle, runs the method and builds a new
 * handle from the resulting rows. The handle owns its records, so a record fetched from it is
 * valid only until adm_args_freeh.
 */
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "records.h"
#include "runner.h"

namespace adm {

adm_arg *new_record(const char *name, const char *value, size_t length) {
    size_t nlen = std::strlen(name);
    if (nlen == 0 || nlen > ADM_MAX_NAMESIZE) return nullptr;
    // Zeroed memory supplies the NUL after the name, even for 255 bytes in the 256-byte array, and
    // leaves valuep null and length 0 when there is no value.
    adm_arg *rec = static_cast<adm_arg *>(std::calloc(1, sizeof(adm_arg)));
    if (!rec) return nullptr;
    std::memcpy(rec->name, name, nlen);
    rec->type = ADM_STRING;
    if (value) {
        // The extra byte holds a terminator that length does not count. An empty value thus gets a
        // one-byte buffer and stays distinct from a null one.
        rec->valuep = static_cast<char *>(std::malloc(length + 1));
        if (!rec->valuep) {
            std::free(rec);
            return nullptr;
        }
        std::memcpy(rec->valuep, value, length);
        rec->valuep[length] = '\0';
        rec->length = length;
    }
    return rec;
}

adm_arg *new_record(const Arg &arg) {
    // A name with an embedded NUL would be cut short by c_str() and stored as a different name.
    if (arg.name.find('\0') != std::string::npos) return nullptr;
    return new_record(arg.name.c_str(), arg.value ? arg.value->data() : nullptr,
                      arg.value ? arg.value->size() : 0);
}

void free_record(adm_arg *rec) {
    if (!rec) return;
    std::free(rec->valuep);
    std::free(rec);
}

adm_args *rows_handle(const std::vector<Row> &rows) {
    adm_args *h = new adm_args;
    // A new handle starts with one empty row for adm_args_puta; without this, results would begin
    // with a row that the method never returned.
    h->rows.clear();
    for (const Row &row : rows) {
        h->rows.emplace_back();
        for (const Arg &a : row)
            if (adm_arg *rec = new_record(a)) h->rows.back().push_back(rec);
    }
    // With no rows the type stays 0, so adm_args_htype tells an empty result from one with rows.
    if (!h->rows.empty()) h->type = ADM_ROWS;
    return h;
}

std::vector<Arg> handle_args(const adm_args *handle) {
    std::vector<Arg> args;
    if (!handle) return args;
    for (const auto &row : handle->rows)
        for (const adm_arg *rec : row) {
            Arg a{rec->name, std::nullopt};
            // Copying by length keeps NUL bytes inside a value, while a null valuep stays an
            // absent value.
            if (rec->valuep) a.value = std::string(rec->valuep, rec->length);
            args.push_back(std::move(a));
        }
    return args;
}

}  // namespace adm

namespace {

adm_err *new_error(int type, int code, int cleanup, const std::string &message) {
    // The record and its message come from the C allocator because adm_err_freeh releases both
    // with free().
    adm_err *e = static_cast<adm_err *>(std::calloc(1, sizeof(adm_err)));
    if (!e) return nullptr;
    e->type = type;
    e->code = code;
    e->cleanup = cleanup;
    e->message = strdup(message.c_str());
    return e;
}

}  // namespace

extern "C" {

adm_args *adm_args_newh(void) { return new adm_args; }

int adm_args_puta(adm_args *handle, const char *name, int type, size_t length, const char *value) {
    if (!handle) return ADM_ERR_BADHANDLE;
    if (type != ADM_STRING) return ADM_ERR_BADTYPE;
    if (!name) return ADM_ERR_BADNAME;
    adm_arg *rec = adm::new_record(name, value, value ? length : 0);
    if (!rec) return ADM_ERR_BADNAME;
    // A handle made from an empty result has no row yet, and back() needs one.
    if (handle->rows.empty()) handle->rows.emplace_back();
    handle->rows.back().push_back(rec);
    return ADM_SUCCESS;
}

int adm_args_htype(adm_args *handle) { return handle ? handle->type : 0; }

int adm_args_geta(adm_args *handle, const char *name, int type, adm_arg **argp) {
    if (!handle || !argp) return ADM_ERR_BADHANDLE;
    if (type != ADM_STRING) return ADM_ERR_BADTYPE;
    if (!name) return ADM_ERR_BADNAME;
    // This also covers a handle without rows, where current is 0 and so is the size.
    if (handle->current >= handle->rows.size()) return ADM_ERR_NOVALUE;
    // With duplicate names the first one added wins.
    for (adm_arg *rec : handle->rows[handle->current])
        if (std::strcmp(rec->name, name) == 0) {
            *argp = rec;
            return ADM_SUCCESS;
        }
    return ADM_ERR_NOVALUE;
}

int adm_args_nextr(adm_args *handle) {
    if (!handle) return ADM_ERR_BADHANDLE;
    // Adding 1 to current avoids size() - 1, which would wrap on an empty handle. With three rows,
    // current goes 0, 1, 2 and then stays on the last row.
    if (handle->current + 1 >= handle->rows.size()) return ADM_ERR_ENDOFROWS;
    ++handle->current;
    return ADM_SUCCESS;
}

int adm_args_freeh(adm_args *handle) {
    if (!handle) return ADM_ERR_BADHANDLE;
    for (auto &row : handle->rows)
        for (adm_arg *rec : row) adm::free_record(rec);
    delete handle;
    return ADM_SUCCESS;
}

int adm_err_freeh(adm_err *err) {
    if (!err) return ADM_ERR_BADHANDLE;
    std::free(err->message);
    std::free(err);
    return ADM_SUCCESS;
}

int adm_perf_method(const char *method, adm_args *in, adm_args **outp, adm_err **errp, ...) {
    // A method that runs another before any other call must still take up
    // its channel, so that the method run does not inherit it.
    adm_init();
    if (outp) *outp = nullptr;
    if (errp) *errp = nullptr;
    std::string cls, host;
    va_list ap;
    va_start(ap, errp);
    // Each code except ADM_END must be followed by a pointer. An unknown code still has its value
    // consumed, which keeps the later pairs aligned.
    for (int code; (code = va_arg(ap, int)) != ADM_END;) {
        const char *value = va_arg(ap, const char *);
        if (code == ADM_CLASS)
            cls = value ? value : "";
        else if (code == ADM_HOST)
            host = value ? value : "";
    }
    va_end(ap);

    adm::Result res;
    if (!method)
        res.failure = "no method named";
    else
        res = adm::run_method(host, cls, method, adm::handle_args(in));

    if (res.exit == 2) {
        if (errp) *errp = new_error(ADM_ERR_FRAMEWORK, 0, 0, res.failure);
        return ADM_ERR_FRAMEWORK;
    }
    // A method that set an error and still succeeded left a warning: the
    // caller gets its rows and the error record both.
    if (errp && (res.exit == 1 || res.has_error))
        *errp = new_error(ADM_ERR_METHOD, res.code, res.exit == 1 ? res.cleanup : 0, res.message);
    // Rows of a failed method are dropped: *outp stays null from the reset above.
    if (res.exit == 1) return ADM_ERR_METHOD;
    if (outp) *outp = adm::rows_handle(res.rows);
    return ADM_SUCCESS;
}

}  // extern "C"
