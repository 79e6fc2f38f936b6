// Start-up of the serial port manager: environment, resources, catalogue,
// icon and the main window.
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <Xm/Xm.h>

#include <cstdlib>
#include <unistd.h>

#include "portdesk.h"

XtAppContext UxAppContext = nullptr;
Widget UxTopLevel = nullptr;
Display *UxDisplay = nullptr;
int UxScreen = 0;
Cursor BusyCursor = 0;
// The value catopen returns on failure, so the catalogue counts as not open until portdesk_start
// has run catopen.
nl_catd catd = reinterpret_cast<nl_catd>(-1);
Widget serialTopLevel = nullptr;
Widget scrolledList1 = nullptr;
Widget footerLabel = nullptr;
int firstSelected = 0;
// Owned here and replaced by setContext, which deletes the old object. Fetch it afresh after a
// host change instead of keeping a pointer.
AdminContext *serialPortContext = nullptr;
char Host[256] = "";
Widget modifyDialog = nullptr;
Widget baudRateDialog = nullptr;
Widget portMonitorDialog = nullptr;

namespace {

// Xt uses these when it finds no application defaults file. Each line starts with the class name
// given to XtAppInitialize, and the null entry ends the table. The list font is a fixed-width one,
// which the space-padded columns of the port list rely on to line up.
String fallbacks[] = {
    const_cast<char *>("Admin*allowShellResize: True"),
    const_cast<char *>("Admin*inputMethod: None"),
    const_cast<char *>("Admin*background:\tgray"),
    const_cast<char *>("Admin*foreground:\tblack"),
    const_cast<char *>("Admin*fontList: \t\t-*-helvetica-bold-r-normal-*-12-120-75-75-p-70-*"),
    const_cast<char *>("Admin*XmTextField.fontList: \t\t-*-helvetica-medium-r-normal-*-12-120-75-75-p-67-*"),
    const_cast<char *>("Admin*XmText.fontList: \t\t-*-helvetica-medium-r-normal-*-12-120-75-75-p-67-*"),
    const_cast<char *>("Admin*XmList*fontList: \t\t-misc-fixed-medium-r-normal--13-120-75-75-c-70-*"),
    const_cast<char *>("Admin*helpform*helptext.rows:\t\t15"),
    const_cast<char *>("Admin*helpform*helptext.columns:\t52"),
    const_cast<char *>("Admin*helpform*helpsubjs.visibleItemCount: 4"),
    const_cast<char *>(
        "Admin*helpform*helptext.fontList: \t\t-*-lucida sans typewriter-medium-r-normal-*-12-*"),
    nullptr,
};

}  // namespace

void set_icon_pixmap(Widget shell, Pixmap pixmap, const char *name) {
    // XmGetPixmap reports failure with XmUNSPECIFIED_PIXMAP; the shell's icon is then left alone
    // and only the name is set.
    if (pixmap != XmUNSPECIFIED_PIXMAP && pixmap != 0) XtVaSetValues(shell, XmNiconPixmap, pixmap, nullptr);
    XtVaSetValues(shell, XmNiconName, name, nullptr);
}

// Marks the shell's window as a tool of the suite, with the process that
// owns it, so that a launcher can find the tools it started.
void quillon_launcher_setup(Widget shell) {
    // The property needs a window, and a widget has none until it is realized.
    XtRealizeWidget(shell);
    Atom a = XInternAtom(XtDisplay(shell), "_ADMIN_TOOL_PID", False);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so an int or
    // pid_t must not be passed instead.
    long pid = static_cast<long>(getpid());
    XChangeProperty(XtDisplay(shell), XtWindow(shell), a, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&pid), 1);
}

void portdesk_start(int *argc, char **argv) {
    // Must come before XtAppInitialize so that the locale is set when the resources are loaded.
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    // Set before XtAppInitialize, which searches this path for the defaults file. putenv keeps the
    // pointer itself, which is fine for a literal but would not be for a local buffer.
    putenv(
        const_cast<char *>("XFILESEARCHPATH=/opt/VELTadm/2.1/classes/locale/%L/%T/"
                           "Quillon:/usr/xpanel/lib/locale/%L/%T/%N%S"));
    UxTopLevel = XtAppInitialize(&UxAppContext, "Admin", nullptr, 0, argc, argv, fallbacks, nullptr, 0);
    putenv(const_cast<char *>("NLSPATH=/opt/VELTadm/2.1/classes/locale/%L/LC_MESSAGES/%N"));
    // Opened after NLSPATH is set, since catopen searches it, and before the main window is built,
    // since its labels come from the catalogue.
    catd = catopen("portdesk.cat", 0);
    UxDisplay = XtDisplay(UxTopLevel);
    UxScreen = XDefaultScreen(UxDisplay);
    // A value already in the environment takes precedence.
    if (!std::getenv("ADMINHELPHOME"))
        putenv(const_cast<char *>("ADMINHELPHOME=/opt/VELTadm/2.1/classes/locale"));
    XtVaSetValues(UxTopLevel, XmNx, 0, XmNy, 0, XmNwidth, DisplayWidth(UxDisplay, UxScreen), XmNheight,
                  DisplayHeight(UxDisplay, UxScreen), nullptr);
    BusyCursor = XCreateFontCursor(UxDisplay, XC_watch);
    create_serialTopLevel();
    // A context for the local machine, so that serialPortContext is set before setContext or
    // display_info uses it.
    serialPortContext = new AdminContext(0, 1);
    Pixel fg = 0, bg = 0;
    // The shell has no foreground of its own; its message line carries the
    // window's colours.
    XtVaGetValues(footerLabel, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    Pixmap icon = XmGetPixmap(XtScreen(serialTopLevel), const_cast<char *>(PORTDESK_ICON), fg, bg);
    set_icon_pixmap(serialTopLevel, icon, MSG(81, "Serial Ports"));
    quillon_launcher_setup(serialTopLevel);
    XtPopup(serialTopLevel, XtGrabNone);
}
