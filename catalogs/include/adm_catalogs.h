/* The message tables of the classes that report catalogue errors.
 *
 * Entry N of a table is the English text of message N, a printf format
 * with positional conversions; it is also the msgid looked up with
 * dgettext in the domain named like the table.  Error code N of a method
 * of the class is reported with entry N.  The texts and the arguments
 * each message receives are kept in catalogs/<table>.msgs.
 */
#ifndef ADM_CATALOGS_H
#define ADM_CATALOGS_H

#ifdef __cplusplus
extern "C" {
#endif

/* class system */
extern const char *const system_msgs[97];
extern const int system_msgs_count;

/* class base_system */
extern const char *const base_system_msgs[20];
extern const int base_system_msgs_count;

/* class printer */
extern const char *const printer_msgs[39];
extern const int printer_msgs_count;

#ifdef __cplusplus
}
#endif

#endif
