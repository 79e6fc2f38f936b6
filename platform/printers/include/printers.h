/*
 * The printer library: the host's print service seen as printer records.
 * It talks to the print scheduler with IPP requests, over the connection
 * the client configuration names (CUPS_SERVER, client.conf or the local
 * socket).
 *
 * A local printer is a queue whose device is on this host: `port` is that
 * device, a device path ("/dev/lp0") or a device URI ("file:/dev/null",
 * "socket://10.0.0.5:9100"). A remote printer is a queue whose device is a
 * queue of the same name on another host: `printer_host` is that host and
 * `protocol` is "bsd" for a line printer daemon or "ipp" for an IPP print
 * service.
 */
#ifndef PRINTERS_H
#define PRINTERS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct printer_record {
    char *name;
    char *printer_type;  /* kept with the queue; "PS" by default */
    char *original_host; /* not used by the library */
    char *printer_host;  /* the serving host: this host for a local printer */
    char *file_contents; /* kept with the queue; "postscript" by default */
    char *description;
    char *port;               /* null for a remote printer */
    char *fault_notification; /* kept with the queue */
    char *protocol;           /* remote printers only: "bsd" or "ipp" */
    char *reserved;
    int is_default;
    int banner;
    int enabled;
    int accepting;
    char *allow_users; /* user names separated by commas or blanks */
    char *context;     /* not used by the library */
} printer_record;

/* Failure results of the operations that change printers. */
enum {
    PRT_EXISTS = -11,       /* a printer of that name exists already */
    PRT_ACCEPT = -23,       /* accepting or rejecting requests failed */
    PRT_ENABLE = -24,       /* enabling or disabling the printer failed */
    PRT_SERVER = -25,       /* the print server host cannot be used */
    PRT_ADMIN = -26,        /* adding, changing or removing the queue failed,
                               the printer does not exist, the scheduler
                               cannot be reached, or a description (over 1023
                               bytes) or fault word (over 255) is too long or
                               holds control characters */
    PRT_BAD_NAME = -32,     /* not a valid printer name */
    PRT_BAD_TYPE = -33,     /* not a printer type */
    PRT_BAD_CONTENTS = -34, /* not a list of content types */
    PRT_BAD_PORT = -35,     /* no such device, or the scheduler refused it */
    PRT_NO_DEFAULT = -36,   /* making the printer the default failed */
    PRT_BAD_USERS = -37,    /* not a list of user names */
};

/* Non-zero when the print scheduler answers. */
int print_client_sw_installed_p(void);

/* Places the records of all printers in a library-owned array; returns
 * their count or -1 when the scheduler cannot be queried. */
int enum_printers(printer_record **array, const char *context);

/* Fills *RECORD for the printer RECORD->name: 0, or -1 when there is no
 * such printer or the scheduler cannot be queried. */
int describe_printer(printer_record *record);

/* The port devices of this host a local printer can use: their count (0 or
 * less: none) in a library-owned array. */
int do_list_devices(char ***list);
void do_free_devices(char **list, int count);

/* 0, or one of the failure results above. */
int add_local_printer(printer_record *record);
int create_remote_printer(printer_record *record);
int change_local_printer(printer_record *record);
int change_remote_printer(printer_record *record);
int delete_printer(printer_record *record);

/* After a failed change: non-zero when the operation left part of its
 * change on the host (it undoes what it can first). */
int printers_partly_changed(void);

#ifdef __cplusplus
}
#endif

#endif
