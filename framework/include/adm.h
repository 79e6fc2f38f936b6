/*
 * The method runtime: what every method executable calls to read its
 * arguments, report its outputs or its error, and run other methods.
 */
#ifndef ADM_H
#define ADM_H

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The one argument type the methods use: a NUL-terminated string. */
#define ADM_STRING 9

/* Result codes. */
#define ADM_SUCCESS 0
#define ADM_ERR_NOVALUE 101   /* no such argument */
#define ADM_ERR_ENDOFROWS 103 /* no more rows */
#define ADM_ERR_ENDOFARGS 115 /* no more input arguments */
#define ADM_ERR_BADTYPE 116   /* a type other than ADM_STRING */
#define ADM_ERR_BADNAME 117   /* a null, empty or overlong argument name */
#define ADM_ERR_NOCHANNEL 118 /* not started by the framework */
#define ADM_ERR_BADHANDLE 119 /* a null handle or record */

/* adm_args_htype flag: the handle holds rows. */
#define ADM_ROWS 2

/* Error types in an error record from adm_perf_method. */
#define ADM_ERR_METHOD 1    /* the method ran and reported an error */
#define ADM_ERR_FRAMEWORK 2 /* the framework could not run it */

/* Option codes of adm_perf_method, given as (code, value) pairs ended by 0. */
#define ADM_END 0
#define ADM_CLASS 1
#define ADM_HOST 3

/* Cleanliness of a failure. */
#define ADM_CLEAN 1
#define ADM_PARTIAL 2

#define ADM_MAX_NAMESIZE 255

/* An argument: its name at the start, then its value (null when the
 * argument was given without one). Owned by the runtime; read only. */
typedef struct adm_arg {
    char name[ADM_MAX_NAMESIZE + 1];
    int type;
    size_t length;
    char *valuep;
} adm_arg;

/* The error of a method run through adm_perf_method. */
typedef struct adm_err {
    int code;
    int type;    /* ADM_ERR_METHOD or ADM_ERR_FRAMEWORK */
    int cleanup; /* 0 when the method set none */
    char *message;
} adm_err;

typedef struct adm_args adm_args;

/* The running method's own arguments and results. */
int adm_init(void);
int adm_args_geti(const char *name, int type, adm_arg **argp);
int adm_args_nexti(int type, adm_arg **argp);
int adm_args_set(const char *name, int type, size_t length, const char *value);
int adm_args_markr(void);
int adm_err_setf(int zero, int code, const char *format, ...) __attribute__((format(printf, 3, 4)));
int adm_err_vsetf(int code, const char *format, va_list ap) __attribute__((format(printf, 2, 0)));
int adm_err_cleanup(int zero, int status);

/* Argument handles, for running other methods and reading their rows. */
adm_args *adm_args_newh(void);
int adm_args_puta(adm_args *handle, const char *name, int type, size_t length, const char *value);
int adm_args_htype(adm_args *handle);
int adm_args_geta(adm_args *handle, const char *name, int type, adm_arg **argp);
int adm_args_nextr(adm_args *handle);
int adm_args_freeh(adm_args *handle);
int adm_err_freeh(adm_err *err);

/* Runs another method and waits for it. Options: (ADM_CLASS, "class"),
 * (ADM_HOST, "host"), then ADM_END. 0: the method succeeded and *outp holds
 * its rows; otherwise *errp is set and the result is its type. */
int adm_perf_method(const char *method, adm_args *in, adm_args **outp, adm_err **errp, ...);

#ifdef __cplusplus
}
#endif

#endif
