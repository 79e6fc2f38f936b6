/*
 * liblauncher: what a tool was started for, object names, starting other
 * registered tools, and the application and class registries.
 *
 * Every operation is a plain function that reports through its result (the
 * codes below, a code of the registries, a pointer or null); none prints,
 * exits or lets an exception out.
 */
#ifndef LAUNCHER_H
#define LAUNCHER_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of the whole library. -104: the buffer holds the value cut
 * to its size minus one, NUL-terminated. */
#define ADMI_SUCCESS 0
#define ADMI_NULL_ARG (-101)       /* a required argument is null or empty */
#define ADMI_REGISTERED (-102)     /* the entry is already registered */
#define ADMI_NOT_REGISTERED (-103) /* the entry is not registered */
#define ADMI_TRUNCATED (-104)      /* the value did not fit */
#define ADMI_FAILURE (-199)        /* any other failure */

/* Name service codes. */
#define ADMI_NS_UFS 0
#define ADMI_NS_NIS 1
#define ADMI_NS_NISPLUS 2
#define ADMI_NS_DNS 3
#define ADMI_NS_ANY 4

/* Method type codes. */
#define ADMA_CLASS_METHOD 0
#define ADMA_INSTANCE_METHOD 1

/* Icon type codes. */
#define ADMC_ICON_XBM 0
#define ADMC_ICON_CDE 1

/* The registries; both must exist before they can be changed. */
#define ADMA_REGISTRY "/usr/zanth/etc/appreg.db"
#define ADMC_REGISTRY "/usr/zanth/etc/classreg.db"

/* The class that stands above every top-level class; it has no entry. */
#define ADMC_ROOT "ROOT"

/* ---- Invocation handle ------------------------------------------------ */

/*
 * The context a tool was started with: name service code, transport code,
 * class, method, object, class of the object and display coordinates. The
 * handle owns everything in it; the accessors hand out its own pointers,
 * valid until admi_free_handle.
 */
typedef struct admi_handle admi_handle;

/* Reads the five launcher variables; argc and argv are not read. Null when
 * memory runs out. */
admi_handle *admin_initialize(int *argc, char **argv);
int admi_get_nameservice(const admi_handle *handle);
int admi_get_transport(const admi_handle *handle);
const char *admi_get_class(const admi_handle *handle);
const char *admi_get_method(const admi_handle *handle);
const char *admi_get_object(const admi_handle *handle);
const char *admi_get_class_of_object(const admi_handle *handle);
/* Nothing sets the display coordinates yet; a handle releases them with
 * free(). */
void *admi_get_display_coords(const admi_handle *handle);
void admi_free_handle(admi_handle *handle);

/* Starts the executable registered for class_ and method with the five
 * launcher variables set in the caller; a null object leaves _ADMIN_OBJECT
 * unset. 0, -101 or -199. */
int admin_execute_method(const char *nameservice, const char *transport, const char *class_,
                         const char *method, const char *object);

/* ---- Object names ----------------------------------------------------- */

/* The component of object that belongs to wanted_class. 0, -101, -104 or
 * -199. */
int get_value_from_object(char *dst, size_t dst_len, const char *class_of_object, const char *object,
                          const char *wanted_class);

/* Composes the name of an object of class_ with its own value and values
 * for some of its ancestors. 0, -101, -104 (dst holds the cut name) or
 * -199. */
int make_object_from_values(char *dst, size_t dst_len, const char *class_, const char *value,
                            const char *const *classes, const char *const *values, int count);

/* As make_object_from_values, with the pairs inline (class name, value,
 * ...) ended by a null class name; at most 64 pairs. */
int va_make_object_from_values(char *dst, size_t dst_len, const char *class_, const char *value, ...);

/* ---- Application registry --------------------------------------------- */

int adma_register(const char *class_, const char *method, const char *executable, int method_type,
                  const int *nameservices, int count);
int adma_unregister(const char *class_, const char *method);
int adma_get_executable(const char *class_, const char *method, char *dst, size_t len);
int adma_get_method_type(const char *class_, const char *method);
/* A new array (release with free()) of *count_out codes. */
int *adma_get_valid_nameservices(const char *class_, const char *method, int *count_out);
/* New arrays of *count_out new strings (release each and the array with
 * free()). */
char **adma_get_class_methods(const char *class_, int *count_out);
char **adma_get_instance_methods(const char *class_, int *count_out);

/* Kept for callers of the older interface: they change nothing and answer
 * -199. */
int adma_unregister_class(const char *class_);
int adma_set_executable(const char *class_, const char *method, const char *executable);
int adma_set_method_type(const char *class_, const char *method, int method_type);
int adma_set_valid_nameservices(const char *class_, const char *method, const int *nameservices, int count);

/* ---- Class registry --------------------------------------------------- */

/* reattach: a null-terminated list of registered classes that get the new
 * class's parent, or null. A null parent is "ROOT". */
int admc_register(const char *class_, const char *display_name, const char *parent,
                  const char *const *reattach, const char *class_icon, int class_icon_type,
                  const char *instance_icon, int instance_icon_type);
int admc_unregister(const char *class_);
int admc_delete_registry(void);
int admc_find_rootclass(char *dst, size_t len);
int admc_get_displayname(const char *class_, char *dst, size_t len);
int admc_get_parentname(const char *class_, char *dst, size_t len);
int admc_get_classicon(const char *class_, char *dst, size_t len);
int admc_get_instanceicon(const char *class_, char *dst, size_t len);
int admc_get_classicontype(const char *class_);
int admc_get_instanceicontype(const char *class_);
/* A new null-terminated array of new strings (release with free()). */
char **admc_get_children(const char *class_);

/* Kept for callers of the older interface: they change nothing and answer
 * -199. */
int admc_set_displayname(const char *class_, const char *display_name);
int admc_reparent(const char *class_, const char *parent);
int admc_set_classicon(const char *class_, const char *class_icon);
int admc_set_classicontype(const char *class_, int class_icon_type);
int admc_set_instanceicon(const char *class_, const char *instance_icon);
int admc_set_instanceicontype(const char *class_, int instance_icon_type);

/* ---- Words and codes -------------------------------------------------- */

/* Word to code; -1 for any other word or null. */
int string_to_method(const char *word);
int string_to_icon(const char *word);
int string_to_nameservice(const char *word);
/* Code to the word the registries hold; "unknown" for any other code. */
const char *method_to_string(int method_type);
const char *icon_to_string(int icon_type);
const char *nameservice_to_string(int nameservice);
/* A short English meaning of a result code. */
const char *admin_result_text(int code);

#ifdef __cplusplus
}
#endif

#endif
