// nested: runs another method through adm_perf_method and reports what came
// back. Its own arguments begin with "at_": "at_method" (the method to run),
// "at_class" and "at_host" (passed as options only when given; a bare
// "at_host" passes a null host), "at_want" (repeatable: the output names to
// read from each row), "at_fill" (adds an input "fill" of that many bytes, 1
// to 255 over and over), "at_fillname" (adds an input of value "x" whose name
// is every byte from 1 to 255, which no command line gives). Every other argument
// goes to the method run, in order; one beginning "at_at_" loses its first
// "at_" on the way, so that a nested run can be given its own arguments.
//
// Row 1: "result"; "err_type", "err_code", "err_cleanup", "err_message" when
// an error record came back; "out": the output handle's type, or "none".
// Then one row per output row: "#" (its index) and the wanted names found
// in it; last, "nextr": what adm_args_nextr said after the last row.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adm.h"

static void set(const char *name, const char *value, size_t length) {
    adm_args_set(name, ADM_STRING, length, value);
}

static void set(const char *name, const std::string &value) { set(name, value.data(), value.size()); }

int main() {
    adm_init();
    adm_args *in = adm_args_newh();
    const char *method = nullptr, *cls = nullptr, *host = nullptr;
    bool has_class = false, has_host = false;
    std::vector<std::string> wants;
    adm_arg *arg;
    while (adm_args_nexti(ADM_STRING, &arg) == ADM_SUCCESS) {
        const char *v = arg->valuep;
        if (std::strcmp(arg->name, "at_method") == 0)
            method = v;
        else if (std::strcmp(arg->name, "at_class") == 0)
            cls = v, has_class = true;
        else if (std::strcmp(arg->name, "at_host") == 0)
            host = v, has_host = true;
        else if (std::strcmp(arg->name, "at_want") == 0 && v)
            wants.push_back(v);
        else if (std::strcmp(arg->name, "at_fill") == 0 && v) {
            std::string fill(std::strtoul(v, nullptr, 10), '\0');
            for (size_t i = 0; i < fill.size(); ++i) fill[i] = static_cast<char>(i % 255 + 1);
            adm_args_puta(in, "fill", ADM_STRING, fill.size(), fill.data());
        } else if (std::strcmp(arg->name, "at_fillname") == 0) {
            std::string name;
            for (int c = 1; c < 256; ++c) name.push_back(static_cast<char>(c));
            adm_args_puta(in, name.c_str(), ADM_STRING, 1, "x");
        } else {
            const char *name = std::strncmp(arg->name, "at_at_", 6) == 0 ? arg->name + 3 : arg->name;
            adm_args_puta(in, name, ADM_STRING, v ? std::strlen(v) : 0, v);
        }
    }

    adm_args *out;
    adm_err *err;
    int r;
    if (has_class && has_host)
        r = adm_perf_method(method, in, &out, &err, ADM_CLASS, cls, ADM_HOST, host, ADM_END);
    else if (has_class)
        r = adm_perf_method(method, in, &out, &err, ADM_CLASS, cls, ADM_END);
    else if (has_host)
        r = adm_perf_method(method, in, &out, &err, ADM_HOST, host, ADM_END);
    else
        r = adm_perf_method(method, in, &out, &err, ADM_END);

    set("result", std::to_string(r));
    if (err) {
        set("err_type", std::to_string(err->type));
        set("err_code", std::to_string(err->code));
        set("err_cleanup", std::to_string(err->cleanup));
        set("err_message", err->message ? err->message : "(null)");
    }
    set("out", out ? std::to_string(adm_args_htype(out)) : "none");
    adm_args_markr();
    if (out) {
        if (adm_args_htype(out) & ADM_ROWS) {
            int row = 0;
            do {
                set("#", std::to_string(row++));
                for (const std::string &w : wants)
                    if (adm_args_geta(out, w.c_str(), ADM_STRING, &arg) == ADM_SUCCESS && arg->valuep)
                        set(w.c_str(), arg->valuep, std::strlen(arg->valuep));
                adm_args_markr();
            } while ((r = adm_args_nextr(out)) == ADM_SUCCESS);
        } else {
            r = adm_args_nextr(out);
        }
        set("nextr", std::to_string(r));
        adm_args_freeh(out);
    }
    if (err) adm_err_freeh(err);
    adm_args_freeh(in);
    std::exit(0);
}
