// The Baud Rate and Port Monitor Tag pickers behind the "Other..." items.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>

#include "portdesk.h"

namespace {

// Runs two small dialogs, each with a text field for a value that its option menu does not list.
// Choosing a menu item lands in picker_item, which either remembers an ordinary item in the menu's
// XmNuserData or, for the last item, builds the dialog on first use and pops it up. OK passes the
// typed text to check_menu along with the menu's own callback; Cancel puts the menu back on the
// remembered item. Each dialog's record is built once, kept in a file-level pointer and handed to
// the button callbacks as client data.
struct PickerRecord {
    Widget shell, form4, label24, textField12, mbox, ok, cancel, help;
    // Kept as a function, so the callbacks ask for the menu widget each time they need it.
    Widget (*menu)();
    XtCallbackProc handler;
};

// Null until the first "Other..." choice; picker_item and popdown_pickers both test for that.
PickerRecord *baudRec = nullptr, *pmRec = nullptr;

void pickOkCB(Widget, XtPointer data, XtPointer) {
    auto *r = static_cast<PickerRecord *>(data);
    // The text field returns an allocated copy, which has to be released with XtFree after
    // check_menu has used it.
    char *v = XmTextFieldGetString(r->textField12);
    check_menu(r->menu(), v ? v : "", r->handler, 1);
    XtFree(v);
    UxPopdownInterface(r->form4);
}

void pickCancelCB(Widget, XtPointer data, XtPointer) {
    auto *r = static_cast<PickerRecord *>(data);
    UxPopdownInterface(r->form4);
    Widget confirmed = nullptr;
    // Choosing "Other..." moves the option menu onto that item but leaves XmNuserData alone. If
    // 9600 was chosen before, XmNuserData still holds the 9600 item and the menu returns to it;
    // with nothing remembered, the menu stays as it is.
    XtVaGetValues(r->menu(), XmNuserData, &confirmed, nullptr);
    if (confirmed) XtVaSetValues(r->menu(), XmNmenuHistory, confirmed, nullptr);
}

PickerRecord *create_picker(const char *shell_name, int title_msg, const char *title, int label_msg,
                            const char *label, Widget (*menu)(), XtCallbackProc handler,
                            const char *help_file, const char *resource_file) {
    UxLoadResources(resource_file);
    auto *r = new PickerRecord();
    r->menu = menu;
    r->handler = handler;
    Widget modify_shell = modifyDialog ? XtParent(modifyDialog) : UxTopLevel;
    r->shell = XtVaCreatePopupShell(shell_name, xmDialogShellWidgetClass, modify_shell, XmNtitle,
                                    MSG(title_msg, title), nullptr);
    // Created unmanaged, because managing the child of a dialog shell pops the dialog up. With
    // XmNautoUnmanage off, taking the form down is left to the callbacks.
    r->form4 = XtVaCreateWidget("form4", xmFormWidgetClass, r->shell, XmNunitType, XmPIXELS, XmNautoUnmanage,
                                False, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char *>(MSG(label_msg, label)));
    r->label24 =
        XtVaCreateManagedWidget("label24", xmLabelWidgetClass, r->form4, XmNlabelString, s, XmNalignment,
                                XmALIGNMENT_END, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 10,
                                XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, nullptr);
    XmStringFree(s);
    r->textField12 = XtVaCreateManagedWidget(
        "textField12", xmTextFieldWidgetClass, r->form4, XmNcolumns, 30, XmNmaxLength, 150, XmNvalue, "",
        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, r->label24, XmNtopOffset, 5, XmNleftAttachment,
        XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 10, nullptr);
    XmString ok = XmStringCreateLocalized(const_cast<char *>(MSG(65, "OK"))),
             cancel = XmStringCreateLocalized(const_cast<char *>(MSG(67, "Cancel"))),
             help = XmStringCreateLocalized(const_cast<char *>(MSG(68, "Help")));
    Arg a[4];
    XtSetArg(a[0], XmNokLabelString, ok);
    XtSetArg(a[1], XmNcancelLabelString, cancel);
    XtSetArg(a[2], XmNhelpLabelString, help);
    XtSetArg(a[3], XmNdefaultButtonType, XmDIALOG_OK_BUTTON);
    r->mbox = XmCreateMessageBox(r->form4, const_cast<char *>("mbox"), a, 4);
    // The message box keeps its own copies of the labels, so these can go once it exists.
    XmStringFree(ok);
    XmStringFree(cancel);
    XmStringFree(help);
    // Without its message and symbol, the box serves as a ready-made button row under the text
    // field.
    XtUnmanageChild(XmMessageBoxGetChild(r->mbox, XmDIALOG_MESSAGE_LABEL));
    XtUnmanageChild(XmMessageBoxGetChild(r->mbox, XmDIALOG_SYMBOL_LABEL));
    XtVaSetValues(r->mbox, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, r->textField12, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 1, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 1,
                  XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 1, nullptr);
    XtManageChild(r->mbox);
    r->ok = XmMessageBoxGetChild(r->mbox, XmDIALOG_OK_BUTTON);
    r->cancel = XmMessageBoxGetChild(r->mbox, XmDIALOG_CANCEL_BUTTON);
    r->help = XmMessageBoxGetChild(r->mbox, XmDIALOG_HELP_BUTTON);
    XtAddCallback(r->mbox, XmNokCallback, pickOkCB, r);
    XtAddCallback(r->mbox, XmNcancelCallback, pickCancelCB, r);
    // Only the pointer is stored, so the help file name must outlive the dialog; both creators
    // pass string literals.
    XtAddCallback(r->mbox, XmNhelpCallback, helpCB, const_cast<char *>(help_file));
    XtVaSetValues(r->form4, XmNinitialFocus, r->textField12, XmNdefaultButton, r->ok, nullptr);
    // The context and the callbacks hold this same pointer, so the record must live as long as the
    // widgets.
    UxPutContext(r->shell, r);
    return r;
}

Widget other_of(Widget menu) {
    // The "Other..." item is always the last item of its menu.
    Widget pulldown = nullptr;
    XtVaGetValues(menu, XmNsubMenuId, &pulldown, nullptr);
    WidgetList kids = nullptr;
    Cardinal n = 0;
    // The child array belongs to the pulldown and must not be freed. With 6 children the result is
    // kids[5]; with none it is null, which matches no chosen item.
    XtVaGetValues(pulldown, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    return n ? kids[n - 1] : nullptr;
}

// The reference must name the same pointer that create fills in: create's return value is dropped,
// and r is read again right after the call.
void picker_item(Widget item, Widget menu, PickerRecord *&r, Widget (*create)()) {
    if (item != other_of(menu)) {
        XtVaSetValues(menu, XmNuserData, item, nullptr);
        return;
    }
    set_frame_busy(modifyDialog);
    if (!r) create();
    UxPopupInterface(r->shell, XtGrabNone);
    UxPopupInterface(r->form4, XtGrabNone);
    set_frame_unbusy(modifyDialog);
}

}  // namespace

Widget create_baudRateDialog() {
    baudRec =
        create_picker("baudRateDialog", 6, "Serial Port Manager:  Baud Rate", 155,
                      "/etc/ttydefs Entry:", baud_rate_menu, baudRateCB, "baud.h.hlp", "baudRateDialog.rf");
    baudRateDialog = baudRec->shell;
    return baudRec->shell;
}

Widget create_portMonitorDialog() {
    pmRec = create_picker("portMonitorDialog", 70, "Serial Port Manager:  Port Monitor", 71,
                          "Port Monitor Tag:", port_monitor_menu, portMonTagCB, "pmtag.h.hlp",
                          "portMonitorDialog.rf");
    portMonitorDialog = pmRec->shell;
    return pmRec->shell;
}

// Also the handler given to this picker's check_menu call, so menu choices and typed values share
// one callback.
void baudRateCB(Widget item, XtPointer, XtPointer) {
    picker_item(item, baud_rate_menu(), baudRec, create_baudRateDialog);
}

void portMonTagCB(Widget item, XtPointer, XtPointer) {
    picker_item(item, port_monitor_menu(), pmRec, create_portMonitorDialog);
}

// Works on the forms alone and leaves the menus' current items untouched, unlike Cancel.
void popdown_pickers() {
    if (baudRec) UxPopdownInterface(baudRec->form4);
    if (pmRec) UxPopdownInterface(pmRec->form4);
}
