/*
 * Calls another method of class system with one file argument and copies one string out of its
 * reply. A failed call ends the process, so callers only have to handle an absent output.
 */
#include <cstring>

#include "adm_skel.h"
#include "run_method.h"

bool run_for_output(const char *who, const char *method, const char *file, const char *output,
                    std::string &value) {
    adm_args *in = adm_args_newh();
    adm_args_puta(in, "file", ADM_STRING, std::strlen(file), file);
    adm_args *out = nullptr;
    adm_err *err = nullptr;
    int r = adm_perf_method(method, in, &out, &err, ADM_CLASS, "system", ADM_END);
    adm_args_freeh(in);
    if (r != 0) {
        // Copied before the error that owns the message is freed.
        std::string text = err && err->message ? err->message : "";
        if (err) adm_err_freeh(err);
        adm_cat_fail(&adm_system_catalog, ADM_CLEAN, ADM_MSG_METHOD, who, method, text.c_str());
    }
    adm_arg *arg;
    bool found = out && adm_args_geta(out, output, ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep;
    if (found) value = arg->valuep;
    if (out) adm_args_freeh(out);
    return found;
}
