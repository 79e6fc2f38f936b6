// The host the manager works on (from the launcher or the Host dialog) and
// deleting the services of the selected ports.
#include <Xm/DialogS.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>

#include <cstring>
#include <memory>

#include <adm_sysinfo.h>
#include <launcher.h>

#include "guard.h"
#include "portdesk.h"

namespace {

// Held in the single hrec, which stays null until create_selectionBoxDialog1 runs. Both callbacks
// use hrec without a check, which holds because they are attached to a box built after hrec is
// set.
struct HostRecord {
    Widget parent, shell, box;
};

HostRecord *hrec = nullptr;

XmString xms(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

// A name longer than Host holds is refused rather than cut: the cut name
// could be that of another host.
bool set_host(const char *name) {
    // A null name counts as an empty one. The length test uses >= because the terminating null
    // needs a place too: Host has 256 bytes, so 255 characters fit and 256 are refused with Host
    // left as it was.
    if (!name) name = "";
    if (std::strlen(name) >= sizeof Host) return false;
    std::strcpy(Host, name);
    return true;
}

// Serves both OK and Apply; the client data tells them apart, non-null for OK. On success both
// switch the host and reload the port list, but OK alone also closes the dialog. On failure the
// dialog stays open, so that the name can be corrected.
void hostChangeCB(Widget, XtPointer data, XtPointer) {
    bool ok_button = data != nullptr;
    set_frame_busy(hrec->box);
    // setContext reads its host from the global Host, so the new name has to be written there
    // before it is known to work. This copy puts the old name back if the context cannot be made,
    // which keeps Host in step with serialPortContext.
    char saved[sizeof Host];
    std::memcpy(saved, Host, sizeof Host);
    Widget text = XmSelectionBoxGetChild(hrec->box, XmDIALOG_TEXT);
    char *value = XmTextGetString(text);
    bool fits = set_host(value);
    XtFree(value);
    if (!fits) {
        guarded(hrec->shell, [] {
            raise_exception(EXC_BAD_HOST, "AdminContext: A host name has at most 255 characters.",
                            EXCEPTION_RECOVERABLE);
        });
    } else if (setContext(hrec->shell)) {
        // The open pickers and the modify dialog belong to the previous host, so they are closed
        // before the new host's ports are shown.
        popdown_modify_and_pickers();
        Widget list = XmSelectionBoxGetChild(hrec->box, XmDIALOG_LIST);
        // The name is taken from the new context, not from the typed text. Position 0 appends it
        // at the end of the list, and the existence test keeps a host from being listed twice.
        XmString s = xms(string_to_char_star(serialPortContext->host()));
        if (!XmListItemExists(list, s)) XmListAddItemUnselected(list, s, 0);
        XmStringFree(s);
        display_info();
        if (ok_button) UxPopdownInterface(hrec->box);
    } else {
        std::memcpy(Host, saved, sizeof Host);
    }
    set_frame_unbusy(hrec->box);
}

void hostCancelCB(Widget, XtPointer, XtPointer) { UxPopdownInterface(hrec->box); }

}  // namespace

Widget host_dialog() { return hrec ? hrec->box : nullptr; }

// Replaces the global context with one for Host and returns 1, or returns 0 with the old context
// untouched. The new object is built before the old one is deleted, because the constructor raises
// on a bad or unknown name. After a success, pointers to the previous context are dangling.
int setContext(Widget parent) {
    AdminContext *next = nullptr;
    if (!guarded(parent, [&] { next = new AdminContext(0, 1, Host, nullptr); })) return 0;
    delete serialPortContext;
    serialPortContext = next;
    return 1;
}

// Needs the main window and a default context to exist already. The && chain stops at the first
// launcher value that does not fit. If the launcher's host is missing or setContext refuses it,
// Host falls back to this machine's name while the default context stays in place. The port list
// is loaded in either case.
void getLauncherContext(int argc, char **argv) {
    admi_handle *h = admin_initialize(&argc, argv);
    bool usable = h && admi_get_nameservice(h) == 0 && admi_get_transport(h) == 0 &&
                  get_value_from_object(Host, sizeof Host, admi_get_class_of_object(h), admi_get_object(h),
                                        "Host") == 0 &&
                  Host[0] != '\0';
    if (usable && !setContext(serialTopLevel)) usable = false;
    if (!usable) {
        if (sysinfo(SI_HOSTNAME, Host, sizeof Host) < 0) Host[0] = '\0';
    }
    if (h) admi_free_handle(h);
    display_info();
}

Widget create_selectionBoxDialog1(Widget parent) {
    hrec = new HostRecord();
    hrec->parent = parent;
    hrec->shell = XtVaCreatePopupShell("selectionBoxDialog1_shell", xmDialogShellWidgetClass, parent,
                                       XmNtitle, MSG(78, "selectionBoxDialog1"), nullptr);
    XmString title = xms(MSG(80, "Serial Port Manager: Host")), list = xms(MSG(79, "Hosts")),
             sel = xms(MSG(110, "Selection")), ok = xms(MSG(7, "OK")), apply = xms(MSG(8, "Apply")),
             cancel = xms(MSG(9, "Cancel")), first = xms(string_to_char_star(serialPortContext->host()));
    // With XmNautoUnmanage off, Motif leaves the box up after a button press, so hostChangeCB can
    // keep it open for Apply or after an error. The list starts with the current context's host as
    // its one item.
    hrec->box = XtVaCreateWidget("selectionBoxDialog1", xmSelectionBoxWidgetClass, hrec->shell, XmNunitType,
                                 XmPIXELS, XmNdialogTitle, title, XmNlistLabelString, list,
                                 XmNselectionLabelString, sel, XmNokLabelString, ok, XmNapplyLabelString,
                                 apply, XmNcancelLabelString, cancel, XmNautoUnmanage, False, XmNlistItems,
                                 &first, XmNlistItemCount, 1, XmNdialogType, XmDIALOG_SELECTION, nullptr);
    // The widget keeps its own copies of compound strings, so these can be freed once it is
    // created.
    for (XmString s : {title, list, sel, ok, apply, cancel, first}) XmStringFree(s);
    XtUnmanageChild(XmSelectionBoxGetChild(hrec->box, XmDIALOG_HELP_BUTTON));
    XtManageChild(XmSelectionBoxGetChild(hrec->box, XmDIALOG_APPLY_BUTTON));
    XtAddCallback(hrec->box, XmNokCallback, hostChangeCB, reinterpret_cast<XtPointer>(1));
    XtAddCallback(hrec->box, XmNapplyCallback, hostChangeCB, nullptr);
    XtAddCallback(hrec->box, XmNcancelCallback, hostCancelCB, nullptr);
    UxPutContext(hrec->shell, hrec);
    return hrec->box;
}

void open_hostDialog() {
    set_frame_busy(serialTopLevel);
    if (!hrec)
        create_selectionBoxDialog1(serialTopLevel);
    else
        UxPopupInterface(hrec->shell, XtGrabNone);
    UxPopupInterface(hrec->box, XtGrabNone);
    set_frame_unbusy(serialTopLevel);
}

void delete_selected() {
    set_frame_busy(serialTopLevel);
    // The question is answered before anything is touched; Cancel is its
    // default.
    int answer = -1;
    Widget box =
        open_message(MSG_WARNING, serialTopLevel,
                     MSG(85, "     Really delete service on selected port(s)?     "), true, true, &answer);
    wait_for_answer(&answer);
    // Only 1 deletes; another answer falls through to the clean-up, which destroys the question's
    // shell either way.
    if (answer == 1) {
        set_frame_busy(box);
        std::unique_ptr<SerialPortService> svc;
        guarded(serialTopLevel, [&] {
            svc.reset(create_serial_port_service(*serialPortContext));
            // The positions stay valid through the loop because the list is not rebuilt until
            // display_info runs after it.
            for (int pos : selected_positions()) {
                PortRow row = read_list_row(pos);
                if (!row.has_service) {
                    show_message(MSG_ERROR, serialTopLevel,
                                 std::string(MSG(86, "Service for port '")) + row.port +
                                     MSG(87, "' does not exist.  Delete failed. "),
                                 false);
                    continue;
                }
                // Each row has its own guard inside the outer one, so a failed deletion is handled
                // here and the loop goes on with the next row. The outer guard covers the creation
                // of the service.
                guarded(serialTopLevel, [&] {
                    std::unique_ptr<SerialPort> found(
                        svc->find_port_service(row.port.c_str(), row.pmtag.c_str(), row.svctag.c_str()));
                    if (!found)
                        raise_exception(EXC_NOT_FOUND, MSG(88, "Service not found."), EXCEPTION_RECOVERABLE);
                    // The object from find_port_service is a copy owned here. It carries the
                    // details just read from the host rather than the text of the list row.
                    svc->delete_port_service(*found);
                });
            }
        });
        display_info();
        svc.reset();
        set_frame_unbusy(box);
    }
    XtDestroyWidget(XtParent(box));
    set_frame_unbusy(serialTopLevel);
}
