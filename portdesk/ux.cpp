// The small GUI-builder runtime the windows are built on: a record of
// widgets per interface, showing and hiding interfaces, resource files.
#include <X11/Xresource.h>
#include <X11/Shell.h>
#include <Xm/DialogS.h>

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "portdesk.h"

namespace {

// A function-local static is constructed on first use, so the map is ready whenever the first
// record is stored.
std::unordered_map<Widget, void *> &records() {
    static std::unordered_map<Widget, void *> r;
    return r;
}

// Drops the entry when its widget is destroyed, so a later widget at the same address does not
// inherit the record. The record itself is not freed.
void forget(Widget w, XtPointer, XtPointer) { records().erase(w); }

}  // namespace

// The destroy callback is added only with a new entry; storing again for the same widget just
// replaces the record.
void UxPutContext(Widget w, void *record) {
    if (records().emplace(w, record).second)
        XtAddCallback(w, XmNdestroyCallback, forget, nullptr);
    else
        records()[w] = record;
}

// Climbs from the widget to its ancestors, so any child inside an interface finds the nearest
// record above it. Null means none was found.
void *UxGetContext(Widget w) {
    for (; w; w = XtParent(w)) {
        auto it = records().find(w);
        if (it != records().end()) return it->second;
    }
    return nullptr;
}

Widget UxShellOf(Widget w) {
    while (w && !XtIsShell(w)) w = XtParent(w);
    return w;
}

// Accepts the shell or a widget inside it. For a dialog shell given directly, its first child is
// used. The grab kind has no effect when an unmanaged dialog child is managed.
void UxPopupInterface(Widget w, XtGrabKind grab) {
    Widget shell = UxShellOf(w);
    if (!shell) return;
    if (XmIsDialogShell(shell)) {
        // A dialog shell shows itself when its child is managed.
        Widget child = w == shell ? nullptr : w;
        if (!child) {
            WidgetList kids;
            Cardinal n = 0;
            XtVaGetValues(shell, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
            if (n) child = kids[0];
        }
        if (child && XtIsManaged(child)) {
            XtPopup(shell, grab);
            if (XtIsRealized(shell)) XRaiseWindow(XtDisplay(shell), XtWindow(shell));
        } else if (child) {
            XtManageChild(child);
        }
        return;
    }
    XtPopup(shell, grab);
    if (XtIsRealized(shell)) XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

// A dialog shell is hidden by unmanaging its first child, the reverse of how it is shown.
void UxPopdownInterface(Widget w) {
    Widget shell = UxShellOf(w);
    if (!shell) return;
    if (XmIsDialogShell(shell)) {
        WidgetList kids;
        Cardinal n = 0;
        XtVaGetValues(shell, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        if (n && XtIsManaged(kids[0])) XtUnmanageChild(kids[0]);
        return;
    }
    XtPopdown(shell);
}

// Returns 0 once the file is merged and -1 if it is not found or cannot be read. %T becomes
// "app-defaults" and %N the file name. Entries from the file override those already in the
// display's database, and only widgets created afterwards pick them up.
int UxLoadResources(const char *file) {
    // Localised files first, then the untranslated ones.
    static const char path[] =
        PORTDESK_HOME "/classes/locale/%L/%T/%N:" PORTDESK_HOME "/classes/locale/C/%T/%N";
    String found = XtResolvePathname(UxDisplay, "app-defaults", file, nullptr, path, nullptr, 0, nullptr);
    if (!found) return -1;
    XrmDatabase db = XtDatabase(UxDisplay);
    int ok = XrmCombineFileDatabase(found, &db, True);
    XtFree(found);
    return ok ? 0 : -1;
}
