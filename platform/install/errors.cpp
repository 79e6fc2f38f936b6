// Install errors and their report as the method's error.
#include <cstdlib>
#include <libintl.h>
#include <string>

#include "adm_install.h"
#include "table.h"

namespace {

// The fallback wording, used when an error record is created without text and again when one
// without text is reported. Codes not listed get the general sentence.
const char *standard_text(int code) {
    switch (code) {
        case INSTALL_NO_TABLE:
            return "the service table cannot be read";
        case INSTALL_BAD_TABLE:
            return "the service table is not understood";
        case INSTALL_NO_SERVICE:
            return "the service is not on the media";
        case INSTALL_INCOMPLETE:
            return "a service record lacks its product, version or architectures";
        case INSTALL_NO_LOCALE:
            return "the locale is not offered";
        case INSTALL_NO_METACLUSTER:
            return "the metacluster is not offered";
        case INSTALL_NO_SPACE:
            return "not enough space on the server";
        case INSTALL_INSTALLED:
            return "the service is installed already";
        case INSTALL_COPY_FAILED:
            return "copying from the media failed";
        case INSTALL_RECORD_FAILED:
            return "the table of installed services cannot be rewritten";
        case INSTALL_NO_ARCH:
            return "the implementation architecture is not offered";
        case INSTALL_MEDIA_INCOMPLETE:
            return "the media lack a directory of the service";
        case INSTALL_DUPLICATE:
            return "a service is requested twice";
        case INSTALL_READ_FAILED:
            return "a directory of services cannot be read";
        default:
            return "install library error";
    }
}

}  // namespace

// Returns null when memory runs out. The caller owns the record and releases it with
// free_install_errors.
install_error *install_error_new(int code, const char *text) {
    // calloc leaves partial at 0 and next null, so a new record is already a list of one.
    auto *e = static_cast<install_error *>(std::calloc(1, sizeof(install_error)));
    if (!e) return nullptr;
    e->code = code;
    e->text = install::dup(text ? text : standard_text(code));
    return e;
}

// Frees the texts as well, so each must be heap memory of its own. A null list is fine.
void free_install_errors(install_error *list) {
    while (list) {
        // The link is read before its record is freed.
        install_error *next = list->next;
        std::free(list->text);
        std::free(list);
        list = next;
    }
}

int set_swmgmt_errors(const char *method, install_error *list) {
    // Without a record there is no code to add, so the bare base, 40, is reported.
    if (!list) {
        adm_err_setf(0, INSTALL_ERR_BASE, gettext("Method %s: the install library failed without saying why"),
                     method);
        return 0;
    }
    std::string all;
    // Texts are joined in list order, as in "first; second".
    for (const install_error *e = list; e; e = e->next)
        all += (all.empty() ? "" : "; ") + std::string(e->text ? e->text : standard_text(e->code));
    // Only the first record decides the code: INSTALL_NO_SPACE, 7, is reported as 47 whatever
    // follows it.
    adm_err_setf(0, INSTALL_ERR_BASE + list->code, gettext("Method %s: %s"), method, all.c_str());
    return 0;
}
