// Program-wide state of the serial port manager and the operations its
// windows share.
#pragma once

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>
#include <nl_types.h>

#include <string>
#include <vector>

#include "admin.h"
#include "text.h"

extern XtAppContext UxAppContext;
extern Widget UxTopLevel;
extern Display *UxDisplay;
extern int UxScreen;
extern Cursor BusyCursor;
extern nl_catd catd;
extern Widget serialTopLevel;
extern Widget scrolledList1;
extern Widget footerLabel;
extern int firstSelected;
extern AdminContext *serialPortContext;
extern char Host[256];
extern Widget modifyDialog;
extern Widget baudRateDialog;
extern Widget portMonitorDialog;

// Message N of set 5, or DEF when the catalogue lacks it.
const char *MSG(int n, const char *def);

// Where the installed files live.
#define PORTDESK_HOME "/opt/VELTadm/2.1"
#define PORTDESK_ICON PORTDESK_HOME "/etc/portdesk.xpm"

// ---- GUI-builder runtime (ux.cpp) ----------------------------------------
// One record of widgets per interface; any widget of the interface leads to
// it.
void UxPutContext(Widget w, void *record);
void *UxGetContext(Widget w);
void UxPopupInterface(Widget w, XtGrabKind grab);
void UxPopdownInterface(Widget w);
// Merges a resource file into the display's resource database.
int UxLoadResources(const char *file);
// The shell a widget lives in.
Widget UxShellOf(Widget w);

// ---- Busy cursor, messages, help (util.cpp) --------------------------------
void set_frame_busy(Widget w);
void set_frame_unbusy(Widget w);

Widget create_errorDialog(Widget parent);
Widget create_warningDialog(Widget parent);
Widget create_informationDialog(Widget parent);
void dialogCB(Widget w, XtPointer answer, XtPointer call);

enum MessageKind { MSG_ERROR, MSG_WARNING, MSG_INFORMATION };
// Shows TEXT in a new message dialog over PARENT, waits for the answer and
// destroys the dialog: 1 OK, 0 Cancel. WITH_CANCEL keeps the Cancel
// button; DEFAULT_CANCEL makes it the default.
int show_message(MessageKind kind, Widget parent, const std::string &text, bool with_cancel,
                 bool default_cancel = false);
// The same in two steps, for a caller that keeps the dialog up while it
// acts on the answer: shows the dialog (ANSWER -1 until answered), then
// runs the event loop until it is answered. The caller destroys the shell.
Widget open_message(MessageKind kind, Widget parent, const std::string &text, bool with_cancel,
                    bool default_cancel, int *answer);
void wait_for_answer(const int *answer);

void display_errmsg(char *text, Widget parent);
void helpCB(Widget w, XtPointer file, XtPointer call);
void adminhelp(Widget top, char kind, const char *file);

// Called with each message dialog once it is shown, before the wait; tests
// use it to read the text and answer.
extern void (*message_hook)(Widget box, const std::string &text);

// ---- Main window and port list (serialTopLevel.cpp) ---------------------------
Widget create_serialTopLevel();
void display_info();
void set_modify_sensitive(int on);
void set_delete_sensitive(int on);
// The layout of the list columns.
const RowFormats &row_formats();

// A list row read back with the full names of the port it shows (the row
// text holds them cut to their columns). POSITION is 1-based.
struct PortRow {
    std::string port, pmtag, svctag;
    bool has_service = false;
};
PortRow read_list_row(int position);
// Selected positions (1-based) in selection order.
std::vector<int> selected_positions();
// The Edit menu items, for tests.
Widget modify_menu_item();
Widget delete_menu_item();

// ---- Modify dialog (modifyDialog.cpp) -------------------------------------------
Widget create_modifyDialog(Widget parent);
void modifyInit(Widget dialog);
void check_menu(Widget menu, const char *text, XtCallbackProc handler, int attach);
void popdown_modify_and_pickers();
void open_modifyDialog();
Widget baud_rate_menu();
Widget port_monitor_menu();
// Handles of the Modify dialog's widgets, for tests: by resource name.
Widget modify_widget(const char *name);

// ---- Pickers (pickers.cpp) ----------------------------------------------------------
void baudRateCB(Widget item, XtPointer client, XtPointer call);
void portMonTagCB(Widget item, XtPointer client, XtPointer call);
Widget create_baudRateDialog();
Widget create_portMonitorDialog();
void popdown_pickers();

// ---- Delete and host (selectionBoxDialog1.cpp) -----------------------------------------
int setContext(Widget parent);
void getLauncherContext(int argc, char **argv);
Widget create_selectionBoxDialog1(Widget parent);
void open_hostDialog();
void delete_selected();
Widget host_dialog();

// ---- Start-up (serial_ui.cpp) ------------------------------------------------------------
// Everything main does before the launcher context is read: toolkit,
// environment, catalogue, the main window and its local host context.
void portdesk_start(int *argc, char **argv);
void set_icon_pixmap(Widget shell, Pixmap pixmap, const char *name);
void quillon_launcher_setup(Widget shell);
