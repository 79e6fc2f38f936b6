// The Modify dialog: templates, detail levels, the option menus and their
// confirmed choices, filling it from the selection and applying it.
#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <memory>

#include "guard.h"
#include "portdesk.h"

namespace {

// Widgets of the dialog and its current detail level, shared by the callbacks below through rec.
// baudOther and pmOther change while the program runs: check_menu destroys the old item and stores
// its successor here, so a copy kept elsewhere would go stale.
struct ModifyRecord {
    Widget parent, shell, dialog, bigrc;
    Widget form2, menu1, menu1_p1, menu1_p1_b[5], label5, rowColumn1, level[3], separatorGadget1;
    Widget form5, label6, label7, toggleButtonGadget4, menu3, menu3_p1, label8, textField1, separatorGadget2;
    Widget form6, labelGadget1, toggleButtonGadget5, toggleButtonGadget6, toggleButtonGadget7, labelGadget2,
        textField2, labelGadget3, textField3, labelGadget4, label9, menu4, menu4_p1, separatorGadget3;
    Widget form7, labelGadget5, toggleButtonGadget8, toggleButtonGadget9, labelGadget6, textField4,
        labelGadget7, textField5, menu5, menu5_p1, timeoutNever, separatorGadget4;
    Widget form8, pushButton2, pushButton3, pushButton9, pushButton10, pushButton11;
    // The current "Other..." item of the Baud Rate and Port Monitor Tag menus.
    Widget baudOther, pmOther;
    // 0 is Basic, 1 More, 2 Expert; set by levelCB. applyCB uses it to decide which fields are
    // read from the dialog and which get fixed values.
    int levelNow = 0;
};

// Null until create_modifyDialog allocates it. The callbacks here use it unchecked, because they
// are hooked to widgets made after it is set; check_menu and the small accessors further down test
// it first.
ModifyRecord *rec = nullptr;

XmString xms(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

// Gives a label as plain text, for comparing menu items and for storing a menu choice in a port
// record. XtVaGetValues hands out a copy of the compound string and XmStringUnparse allocates its
// text, so both are freed here. A missing label gives an empty string.
std::string label_of(Widget w) {
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    if (!s) return "";
    char *t = static_cast<char *>(
        XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    XmStringFree(s);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

// The widget keeps its own copy of the compound string, so this one is freed straight away.
void set_label(Widget w, const std::string &text) {
    XmString s = xms(text.c_str());
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// Creates a managed child without attachments; the caller adds those with attach, in some cases
// only after a neighbour exists. Without TEXT no label is set, as for separators.
Widget mk(const char *name, WidgetClass cls, Widget parent, const char *text = nullptr) {
    Widget w = XtVaCreateManagedWidget(name, cls, parent, nullptr);
    if (text) set_label(w, text);
    if (cls == xmToggleButtonGadgetClass) {
        // Filled with the dark shadow colour, a set indicator stands out
        // from the gray of the dialog.
        Pixel dark = 0;
        XtVaGetValues(parent, XmNbottomShadowColor, &dark, nullptr);
        XtVaSetValues(w, XmNselectColor, dark, XmNfillOnSelect, True, nullptr);
    }
    return w;
}

// Sets the resources in one XtSetValues call, so a form sees a widget's new attachments together.
// The values travel as long, which holds plain numbers as well as widget pointers cast with W.
void attach(Widget w, const std::vector<std::pair<const char *, long>> &res) {
    std::vector<Arg> args;
    for (auto &r : res) {
        Arg a;
        XtSetArg(a, const_cast<char *>(r.first), r.second);
        args.push_back(a);
    }
    XtSetValues(w, args.data(), static_cast<Cardinal>(args.size()));
}

#define W(x) reinterpret_cast<long>(x)

// A separator across FORM, OFFSET below ABOVE.
Widget separator_under(const char *name, Widget form, Widget above, int offset) {
    Widget w = mk(name, xmSeparatorGadgetClass, form);
    attach(w, {{XmNtopAttachment, XmATTACH_WIDGET},
               {XmNtopWidget, W(above)},
               {XmNtopOffset, offset},
               {XmNleftAttachment, XmATTACH_FORM},
               {XmNrightAttachment, XmATTACH_FORM}});
    return w;
}

// The pulldown is made first, because the option menu takes it as XmNsubMenuId. It is handed back
// through PULLDOWN for menu_item to fill, and is named after the menu: "menu3" gets "menu3_p1".
Widget option_menu(const char *name, Widget parent, Widget &pulldown, const char *text) {
    std::string pd = std::string(name) + "_p1";
    pulldown = XmCreatePulldownMenu(parent, const_cast<char *>(pd.c_str()), nullptr, 0);
    XmString s = xms(text);
    Arg a[2];
    XtSetArg(a[0], XmNsubMenuId, pulldown);
    XtSetArg(a[1], XmNlabelString, s);
    Widget m = XmCreateOptionMenu(parent, const_cast<char *>(name), a, 2);
    XmStringFree(s);
    XtManageChild(m);
    return m;
}

// CB may be null, as in the timeout menu, whose choice is read from XmNmenuHistory when the dialog
// is applied. Items appear in the order they are created, and both check_menu and modifyInit
// depend on that order.
Widget menu_item(const char *name, Widget pulldown, const char *text, XtCallbackProc cb,
                 XtPointer data = nullptr) {
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, pulldown, nullptr);
    set_label(w, text);
    if (cb) XtAddCallback(w, XmNactivateCallback, cb, data);
    return w;
}

// The last argument keeps value-changed callbacks from running, so this only alters the indicator.
// Where the callback is wanted, for Service Enable and the first detail level, the state is set
// directly with notification on.
void set_toggle(Widget w, int on) { XmToggleButtonGadgetSetState(w, on ? True : False, False); }

// ---- Templates ------------------------------------------------------------------------

struct Template {
    int comment_msg;
    const char *comment;
    int init_only, bidir, softcar, utmp, carrier;
    // With sensitive false the terminal type, login prompt, port monitor tag, service and modules
    // are greyed. With baud9600 false the baud rate is left as it stands.
    bool sensitive, baud9600;
};

// Indexed by the item's place in the Template menu, which create_modifyDialog passes as callback
// data, so a row added or moved here needs the same change in the tables there. Index 3, for
// example, turns on Bidirectional and Create utmp Entry and clears the other three options.
const Template templates[5] = {
    {33, "Terminal - Hardwired", 0, 0, 1, 1, 0, true, true},
    {34, "Modem - Dial-In Only", 0, 0, 0, 1, 0, true, false},
    {35, "Modem - Dial-Out Only", 1, 0, 0, 1, 0, false, false},
    {36, "Modem - Bidirectional", 0, 1, 0, 1, 0, true, false},
    {37, "Initialize Only - No Connection", 1, 0, 0, 1, 0, true, false},
};

// Changes only the dialog; nothing reaches the host until applyCB runs. Fields hidden at the
// current level are filled too. Each template has utmp 1 and carrier 0, the same values applyCB
// uses below Expert, where those two toggles are not read.
void templateCB(Widget, XtPointer data, XtPointer) {
    const Template &t = templates[reinterpret_cast<long>(data)];
    XmTextFieldSetString(rec->textField3, const_cast<char *>(MSG(t.comment_msg, t.comment)));
    set_toggle(rec->toggleButtonGadget5, t.init_only);
    set_toggle(rec->toggleButtonGadget6, t.bidir);
    set_toggle(rec->toggleButtonGadget7, t.softcar);
    set_toggle(rec->toggleButtonGadget8, t.utmp);
    set_toggle(rec->toggleButtonGadget9, t.carrier);
    // Labels go grey together with their fields. The state is set both ways, so picking the
    // Hardwired template after Dial-Out makes the fields usable again.
    for (Widget w : {rec->label8, rec->textField1, rec->labelGadget2, rec->textField2, rec->menu4,
                     rec->labelGadget6, rec->textField4, rec->labelGadget7, rec->textField5})
        XtSetSensitive(w, t.sensitive ? True : False);
    if (t.baud9600) check_menu(rec->menu3, "9600", nullptr, 0);
}

// ---- Detail levels ----------------------------------------------------------------------

void levelCB(Widget, XtPointer data, XtPointer call) {
    auto *cbs = static_cast<XmToggleButtonCallbackStruct *>(call);
    // In a radio box the button being released reports a change as well as the one being pressed.
    // Only the one now set names the new level.
    if (!cbs || !cbs->set) return;
    int level = static_cast<int>(reinterpret_cast<long>(data));
    rec->levelNow = level;
    // The limits left by the previous level are lifted first. With minimum and maximum height
    // still equal, the shell could not grow or shrink as the forms come and go.
    XtVaSetValues(rec->shell, XmNminHeight, XtUnspecifiedShellInt, XmNmaxHeight, XtUnspecifiedShellInt,
                  XmNminWidth, XtUnspecifiedShellInt, nullptr);
    if (level >= 1)
        XtManageChild(rec->form6);
    else
        XtUnmanageChild(rec->form6);
    if (level >= 2)
        XtManageChild(rec->form7);
    else
        XtUnmanageChild(rec->form7);
    Dimension h = 0, w = 0;
    if (XtIsRealized(rec->shell)) {
        XtVaGetValues(rec->shell, XmNheight, &h, XmNwidth, &w, nullptr);
    } else {
        // Not shown yet: the shell will take the dialog's own size.
        XtWidgetGeometry pref = {};
        XtQueryGeometry(rec->dialog, nullptr, &pref);
        h = pref.height;
        w = pref.width;
    }
    // Equal minimum and maximum lock the height, while the width gets only a lower limit. The
    // dialog can therefore be widened, and the text fields, attached to the form's right edge,
    // stretch with it.
    XtVaSetValues(rec->shell, XmNminHeight, h, XmNmaxHeight, h, XmNminWidth, w, nullptr);
}

// ---- Service Enable --------------------------------------------------------------------

void serviceEnableCB(Widget, XtPointer, XtPointer) {
    Boolean on = XmToggleButtonGadgetGetState(rec->toggleButtonGadget4);
    for (Widget w : {rec->menu1,
                     rec->menu3,
                     rec->label8,
                     rec->textField1,
                     rec->labelGadget1,
                     rec->toggleButtonGadget5,
                     rec->toggleButtonGadget6,
                     rec->toggleButtonGadget7,
                     rec->labelGadget2,
                     rec->textField2,
                     rec->labelGadget3,
                     rec->textField3,
                     rec->menu4,
                     rec->labelGadget5,
                     rec->toggleButtonGadget8,
                     rec->toggleButtonGadget9,
                     rec->labelGadget6,
                     rec->textField4,
                     rec->labelGadget7,
                     rec->textField5,
                     rec->menu5})
        XtSetSensitive(w, on);
}

// ---- Apply --------------------------------------------------------------------------------

std::string field(Widget w) {
    char *s = XmTextFieldGetString(w);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
}

// Text of the item the option menu currently shows, or an empty string when it has none.
std::string current_label(Widget menu) {
    Widget h = nullptr;
    XtVaGetValues(menu, XmNmenuHistory, &h, nullptr);
    return h ? label_of(h) : "";
}

// A null DEF skips the colon test. The login prompt needs that, since its usual text "login: "
// contains a colon. When the test fails the exception leaves before the assignment, so DST keeps
// its old value.
void store_checked(AdminString &dst, const std::string &v, int msg, const char *def) {
    if (def && check_for_colon(v.c_str()))
        raise_exception(EXC_INVALID_CHAR, MSG(msg, def), EXCEPTION_RECOVERABLE);
    dst = v;
}

// Reads one set of values from the dialog and writes it to each selected port in turn. DATA is
// non-null for OK, which also closes the dialog on success, and null for Apply, which leaves it
// open.
void applyCB(Widget, XtPointer data, XtPointer) {
    bool ok_button = data != nullptr;
    // Both frames are released at the end of the function. That point is reached after a
    // recoverable exception too, because guarded catches it and returns false.
    set_frame_busy(rec->dialog);
    set_frame_busy(serialTopLevel);
    // The values are copied out before the first port is handled, so the selected ports all get
    // the same settings.
    struct {
        std::string pmtag, baud, termtype, prompt, comment, service, modules, timeout;
        int enabled, init_only, bidir, softcar, utmp, carrier;
    } s;
    s.pmtag = current_label(rec->menu4);
    s.baud = current_label(rec->menu3);
    s.termtype = field(rec->textField1);
    s.enabled = XmToggleButtonGadgetGetState(rec->toggleButtonGadget4);
    s.init_only = XmToggleButtonGadgetGetState(rec->toggleButtonGadget5);
    s.bidir = XmToggleButtonGadgetGetState(rec->toggleButtonGadget6);
    s.softcar = XmToggleButtonGadgetGetState(rec->toggleButtonGadget7);
    s.comment = field(rec->textField3);
    int level = rec->levelNow;
    // Fields hidden at the current level are not read; fixed values replace them. At Basic the
    // prompt becomes "login: " whatever textField2 holds, and at More the service is still
    // "/usr/bin/login". The comment, the port monitor tag and the three option toggles are read at
    // every level, although they sit on form6.
    s.prompt = level >= 1 ? field(rec->textField2) : "login: ";
    s.service = level >= 2 ? field(rec->textField4) : "/usr/bin/login";
    s.modules = level >= 2 ? field(rec->textField5) : "ldterm,ttcompat";
    s.timeout = "";
    if (level >= 2) {
        Widget h = nullptr;
        XtVaGetValues(rec->menu5, XmNmenuHistory, &h, nullptr);
        // "Never" is stored as an empty timeout. It is recognised by its widget and not by its
        // label, because the label comes from the message texts and may differ by language.
        if (h && h != rec->timeoutNever) s.timeout = label_of(h);
    }
    // Below Expert the utmp entry is on and connect on carrier is off, regardless of the hidden
    // toggles.
    s.utmp = level >= 2 ? XmToggleButtonGadgetGetState(rec->toggleButtonGadget8) : 1;
    s.carrier = level >= 2 ? XmToggleButtonGadgetGetState(rec->toggleButtonGadget9) : 0;

    std::unique_ptr<SerialPortService> svc;
    bool failed = false;
    // The outer guard covers what concerns all the ports, namely creating the service object and
    // checking the prompt for '#'. An exception in either ends the whole operation before a port
    // has been changed.
    if (!guarded(rec->shell, [&] {
            svc.reset(create_serial_port_service(*serialPortContext));
            if (s.prompt.find('#') != std::string::npos)
                raise_exception(EXC_INVALID_CHAR,
                                MSG(25, "Invalid character '#' found in Login Prompt field."),
                                EXCEPTION_RECOVERABLE);
            for (int pos : selected_positions()) {
                // Each port has a guard of its own, so a recoverable error is shown and noted in
                // failed while the loop goes on. With three ports selected and the second one
                // failing, the first and third are still changed.
                if (!guarded(rec->shell, [&] {
                        PortRow row = read_list_row(pos);
                        // Starting point for a port without a service: the service object's
                        // template under this port's name.
                        std::unique_ptr<SerialPort> work(
                            new SerialPort(row.port.c_str(), svc->port_template()));
                        std::unique_ptr<SerialPort> found;
                        SerialPort *target = work.get();
                        // For an existing service the record is looked up again, so that what the
                        // dialog does not edit, such as the device, the identity and the stored
                        // tags, is carried into the change. target only points at a record; work
                        // and found own them and free them at the end of the block, also when an
                        // exception leaves it.
                        if (row.has_service) {
                            found.reset(svc->find_port_service(row.port.c_str(), row.pmtag.c_str(),
                                                               row.svctag.c_str()));
                            if (!found)
                                raise_exception(EXC_NOT_FOUND, MSG(24, "Service not found."),
                                                EXCEPTION_RECOVERABLE);
                            target = found.get();
                        }
                        store_checked(target->pmtag, s.pmtag, 26,
                                      "Invalid character ':' found in 'Port Monitor Tag' field.");
                        store_checked(target->baud_rate, s.baud, 27,
                                      "Invalid character ':' found in 'Baud Rate' field.");
                        store_checked(target->terminal_type, s.termtype, 28,
                                      "Invalid character ':' found in 'Terminal Type' field.");
                        store_checked(target->prompt, s.prompt, 0, nullptr);
                        store_checked(target->comment, s.comment, 29,
                                      "Invalid character ':' found in 'Comment' field.");
                        store_checked(target->service, s.service, 30,
                                      "Invalid character ':' found in 'Service' field.");
                        store_checked(target->modules, s.modules, 31,
                                      "Invalid character ':' found in 'Streams Modules' field.");
                        store_checked(target->timeout, s.timeout, 32,
                                      "Invalid character ':' found in 'Timeout' field.");
                        target->initialize_only = s.init_only;
                        target->bidirectional = s.bidir;
                        target->software_carrier = s.softcar;
                        target->create_utmp = s.utmp;
                        target->connect_on_carrier = s.carrier;
                        // The settings go first and the enabled state second. If the change raises
                        // an exception, neither the enable nor the disable call is made.
                        svc->modify_port_service(*target);
                        if (s.enabled)
                            svc->enable_port_service(*target);
                        else
                            svc->disable_port_service(*target);
                    }))
                    failed = true;
            }
            // OK closes the dialog only when no port failed, so after an error the entries are
            // still there to be corrected.
            if (ok_button && !failed) popdown_modify_and_pickers();
            if (!failed) display_info();
        }))
        failed = true;
    // Destroys the service object while both frames are still marked busy.
    svc.reset();
    set_frame_unbusy(rec->dialog);
    set_frame_unbusy(serialTopLevel);
}

// Drops unsaved edits by filling the dialog again from the current selection.
void resetCB(Widget, XtPointer, XtPointer) { modifyInit(rec->dialog); }
void cancelCB(Widget, XtPointer, XtPointer) { popdown_modify_and_pickers(); }

}  // namespace

// This accessor and the next return null until the dialog has been created.
Widget baud_rate_menu() { return rec ? rec->menu3 : nullptr; }
Widget port_monitor_menu() { return rec ? rec->menu4 : nullptr; }

// The "*" matches at any depth below the shell, so a caller gives just the widget's own name, such
// as "textField2". Returns null before the dialog exists or when nothing has that name.
Widget modify_widget(const char *name) {
    if (!rec) return nullptr;
    std::string path = std::string("*") + name;
    return XtNameToWidget(rec->shell, path.c_str());
}

// Can be called before the dialog was ever created; the pickers are closed in either case.
void popdown_modify_and_pickers() {
    if (modifyDialog) UxPopdownInterface(modifyDialog);
    popdown_pickers();
}

// Makes TEXT the current choice of an option menu and adds an item when no label equals it.
// "Other..." has to stay last, so it is destroyed and made anew behind the added item: "4800" in a
// fresh baud rate menu gives "auto", "4800", "Other...". The added item gets HANDLER only when
// ATTACH_CB is non-zero.
void check_menu(Widget menu, const char *text, XtCallbackProc handler, int attach_cb) {
    Widget pulldown = nullptr;
    XtVaGetValues(menu, XmNsubMenuId, &pulldown, nullptr);
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    Widget found = nullptr, last = nullptr;
    for (Cardinal i = 0; i < n; ++i) {
        // Xt puts off the real removal of a destroyed widget while an event is being dispatched,
        // so an "Other..." replaced earlier may still be among the children. Without this test it
        // could be taken for the last item and destroyed twice.
        if (kids[i]->core.being_destroyed) continue;
        last = kids[i];
        if (!found && label_of(kids[i]) == text) found = kids[i];
    }
    if (!found) {
        // Decided while the old item still exists. Only the baud rate menu's last item equals
        // baudOther; any other menu is treated as the port monitor menu when the new item is
        // stored below.
        bool baud = rec && last == rec->baudOther;
        if (last) XtDestroyWidget(last);
        found = menu_item("item", pulldown, text, attach_cb ? handler : nullptr);
        // "Other..." must open its picker whichever handler the caller gave.
        XtCallbackProc other_cb = handler                     ? handler
                                  : rec && menu == rec->menu3 ? baudRateCB
                                  : rec && menu == rec->menu4 ? portMonTagCB
                                                              : nullptr;
        Widget other = menu_item("other", pulldown, MSG(23, "Other..."), other_cb);
        // Keeps the record in step with the menu. The next call compares the last item with
        // baudOther and would take the wrong branch if this still named the destroyed widget.
        if (rec) (baud ? rec->baudOther : rec->pmOther) = other;
    }
    XtVaSetValues(menu, XmNmenuHistory, found, nullptr);
    // XmNmenuHistory moves with each pick by the user, "Other..." included. XmNuserData stays on
    // the item set here until code changes it.
    XtVaSetValues(menu, XmNuserData, found, nullptr);
}

// The dialog is built on the first call and kept, so later calls only show and refill it.
void open_modifyDialog() {
    set_frame_busy(serialTopLevel);
    if (!modifyDialog)
        modifyDialog = create_modifyDialog(serialTopLevel);
    else
        UxPopupInterface(rec->shell, XtGrabNone);
    UxPopupInterface(modifyDialog, XtGrabNone);
    // Runs after the popup because it closes the dialog again when nothing is selected; in the
    // reverse order the empty dialog would stay on screen.
    modifyInit(modifyDialog);
    set_frame_unbusy(serialTopLevel);
}

// Fills the dialog from the first selected port, when it opens and on Reset. With several ports
// selected the name and service tag read "multiple", but the other fields still show the first
// port's values, and applying writes what is shown to them all.
void modifyInit(Widget dialog) {
    set_frame_busy(dialog);
    int count = 0, items = 0;
    XtVaGetValues(scrolledList1, XmNselectedItemCount, &count, XmNitemCount, &items, nullptr);
    if (count == 0) popdown_modify_and_pickers();
    if (firstSelected < 0 || firstSelected >= items) {
        // Nothing to fill from: the list is empty and the dialog hidden.
        set_frame_unbusy(dialog);
        return;
    }
    std::unique_ptr<SerialPortService> svc;
    // The result is ignored: after a recoverable error the message has been shown and the dialog
    // keeps its earlier contents. A service that cannot be found is reported before the first
    // field is changed.
    guarded(serialTopLevel, [&] {
        svc.reset(create_serial_port_service(*serialPortContext));
        // firstSelected counts from 0, while Motif list positions count from 1.
        PortRow row = read_list_row(firstSelected + 1);
        std::unique_ptr<SerialPort> work(new SerialPort(row.port.c_str(), svc->port_template()));
        std::unique_ptr<SerialPort> found;
        SerialPort *target = work.get();
        // A port without a service keeps the template record in target. For one with a service, a
        // failed lookup makes target null, which the next test turns into an exception.
        if (row.has_service) {
            found.reset(svc->find_port_service(row.port.c_str(), row.pmtag.c_str(), row.svctag.c_str()));
            target = found.get();
        }
        if (!target) raise_exception(EXC_NOT_FOUND, MSG(24, "Service not found."), EXCEPTION_RECOVERABLE);
        if (count == 1) {
            set_label(rec->label7, target->port.str());
            set_label(rec->label9, target->svctag.str());
        } else {
            set_label(rec->label7, MSG(22, "multiple"));
            set_label(rec->label9, MSG(22, "multiple"));
        }
        // Only SERVICE_DISABLED clears the toggle, so a port with no service yet (SERVICE_NONE) is
        // offered as enabled. Notification is on, so a change of state also runs serviceEnableCB
        // and the dependent fields are greyed or freed to match.
        XmToggleButtonGadgetSetState(rec->toggleButtonGadget4, target->service_state != SERVICE_DISABLED,
                                     True);
        // A tag or rate that is not in its menu gets an item of its own. Passing the handler makes
        // that item respond in the same way as the ones built with the menu.
        check_menu(rec->menu4, string_to_char_star(target->pmtag), portMonTagCB, 1);
        check_menu(rec->menu3, string_to_char_star(target->baud_rate), baudRateCB, 1);
        XmTextFieldSetString(rec->textField2, const_cast<char *>(string_to_char_star(target->prompt)));
        XmTextFieldSetString(rec->textField3, const_cast<char *>(string_to_char_star(target->comment)));
        XmTextFieldSetString(rec->textField1, const_cast<char *>(string_to_char_star(target->terminal_type)));
        XmTextFieldSetString(rec->textField4, const_cast<char *>(string_to_char_star(target->service)));
        XmTextFieldSetString(rec->textField5, const_cast<char *>(string_to_char_star(target->modules)));
        // These toggles are set without notification; none of them has a callback that other
        // fields depend on.
        set_toggle(rec->toggleButtonGadget5, target->initialize_only);
        set_toggle(rec->toggleButtonGadget6, target->bidirectional);
        set_toggle(rec->toggleButtonGadget7, target->software_carrier);
        set_toggle(rec->toggleButtonGadget8, target->create_utmp);
        set_toggle(rec->toggleButtonGadget9, target->connect_on_carrier);
        Widget pick = rec->timeoutNever;
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(rec->menu5_p1, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        // Starts at 1 because child 0 is "Never", which is already the pick and whose label is not
        // a number of seconds. An empty timeout matches none of the others and so stays at
        // "Never".
        for (Cardinal i = 1; i < n; ++i)
            if (target->timeout == label_of(kids[i]).c_str()) pick = kids[i];
        XtVaSetValues(rec->menu5, XmNmenuHistory, pick, nullptr);
    });
    svc.reset();
    set_frame_unbusy(dialog);
}

// Builds the whole dialog and returns its form, not yet managed. The record and the shell come
// first because later steps reach them through rec, and attached widgets follow the neighbours
// they name. A call always allocates a new record, so open_modifyDialog calls it only while
// modifyDialog is null.
Widget create_modifyDialog(Widget parent) {
    rec = new ModifyRecord();
    rec->parent = parent;
    rec->shell = XtVaCreatePopupShell("modifyDialog_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                      MSG(38, "modifyDialog"), nullptr);
    XmString title = xms(MSG(39, "Serial Port Manager: Modify"));
    // With XmNautoUnmanage left on, Motif would unmanage the form after a button press, and Apply
    // or Reset would close the dialog. Closing is left to popdown_modify_and_pickers. XmNunitType
    // makes the offsets below plain pixels.
    rec->dialog = XtVaCreateWidget("modifyDialog", xmFormWidgetClass, rec->shell, XmNunitType, XmPIXELS,
                                   XmNdialogTitle, title, XmNautoUnmanage, False, nullptr);
    XmStringFree(title);
    // Stacks the forms in one column, so the space of form6 or form7 closes up when levelCB
    // unmanages it.
    rec->bigrc = XtVaCreateManagedWidget(
        "bigrc", xmRowColumnWidgetClass, rec->dialog, XmNorientation, XmVERTICAL, XmNnumColumns, 1,
        XmNspacing, 2, XmNmarginWidth, 1, XmNmarginHeight, 1, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset,
        1, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 1, XmNrightAttachment, XmATTACH_FORM,
        XmNrightOffset, 1, XmNentryAlignment, XmALIGNMENT_BEGINNING, nullptr);

    // Top: template and detail level.
    rec->form2 = XtVaCreateManagedWidget("form2", xmFormWidgetClass, rec->bigrc, XmNmarginWidth, 10, nullptr);
    rec->menu1 = option_menu("menu1", rec->form2, rec->menu1_p1, MSG(42, "Template:"));
    attach(rec->menu1, {{XmNleftAttachment, XmATTACH_FORM},
                        {XmNleftOffset, 35},
                        {XmNtopAttachment, XmATTACH_FORM},
                        {XmNtopOffset, 15}});
    // The menu has its own wording for two entries: the dial-in and dial-out items use messages 40
    // and 41, while the comments set by templateCB for them use 34 and 35.
    static const int tmsg[5] = {33, 40, 41, 36, 37};
    static const char *tdef[5] = {"Terminal - Hardwired", "Modem - Dial in Only", "Modem - Dial out Only",
                                  "Modem - Bidirectional", "Initialize Only - No Connection"};
    // The loop index becomes the callback data, and templateCB uses it directly as the row number
    // in templates.
    for (long i = 0; i < 5; ++i) {
        std::string name = "menu1_p1_b" + std::to_string(i + 1);
        rec->menu1_p1_b[i] = menu_item(name.c_str(), rec->menu1_p1, MSG(tmsg[i], tdef[i]), templateCB,
                                       reinterpret_cast<XtPointer>(i));
    }
    rec->label5 = mk("label5", xmLabelWidgetClass, rec->form2, MSG(43, "Detail:"));
    attach(rec->label5, {{XmNalignment, XmALIGNMENT_END},
                         {XmNleftAttachment, XmATTACH_WIDGET},
                         {XmNleftWidget, W(rec->menu1)},
                         {XmNleftOffset, 80},
                         {XmNtopAttachment, XmATTACH_FORM},
                         {XmNtopOffset, 21}});
    // The radio box keeps the three levels exclusive: setting one button releases the one set
    // before.
    rec->rowColumn1 = XmCreateRadioBox(rec->form2, const_cast<char *>("rowColumn1"), nullptr, 0);
    attach(rec->rowColumn1, {{XmNorientation, XmHORIZONTAL},
                             {XmNleftAttachment, XmATTACH_WIDGET},
                             {XmNleftWidget, W(rec->label5)},
                             {XmNleftOffset, 5},
                             {XmNtopAttachment, XmATTACH_FORM},
                             {XmNtopOffset, 15}});
    XtManageChild(rec->rowColumn1);
    static const int lmsg[3] = {44, 45, 46};
    static const char *ldef[3] = {"Basic", "More", "Expert"};
    for (long i = 0; i < 3; ++i) {
        std::string name = "toggleButtonGadget" + std::to_string(i + 1);
        rec->level[i] = mk(name.c_str(), xmToggleButtonGadgetClass, rec->rowColumn1, MSG(lmsg[i], ldef[i]));
        // The index is the level itself, as stored in levelNow.
        XtAddCallback(rec->level[i], XmNvalueChangedCallback, levelCB, reinterpret_cast<XtPointer>(i));
    }
    rec->separatorGadget1 = separator_under("separatorGadget1", rec->form2, rec->menu1, 15);

    // Basic.
    rec->form5 = XtVaCreateManagedWidget("form5", xmFormWidgetClass, rec->bigrc, nullptr);
    rec->label6 = mk("label6", xmLabelWidgetClass, rec->form5, MSG(47, "Port:"));
    attach(rec->label6, {{XmNalignment, XmALIGNMENT_END},
                         {XmNleftAttachment, XmATTACH_FORM},
                         {XmNleftOffset, 70},
                         {XmNtopAttachment, XmATTACH_FORM},
                         {XmNtopOffset, 20}});
    rec->label7 = mk("label7", xmLabelWidgetClass, rec->form5, MSG(22, "multiple"));
    attach(rec->label7, {{XmNalignment, XmALIGNMENT_BEGINNING},
                         {XmNleftAttachment, XmATTACH_WIDGET},
                         {XmNleftWidget, W(rec->label6)},
                         {XmNleftOffset, 7},
                         {XmNtopAttachment, XmATTACH_FORM},
                         {XmNtopOffset, 20}});
    // Sits under the port label but takes its left edge from the port name, so the indicator lines
    // up with the name.
    rec->toggleButtonGadget4 =
        mk("toggleButtonGadget4", xmToggleButtonGadgetClass, rec->form5, MSG(48, "Service Enable"));
    attach(rec->toggleButtonGadget4, {{XmNtopAttachment, XmATTACH_WIDGET},
                                      {XmNtopWidget, W(rec->label6)},
                                      {XmNtopOffset, 2},
                                      {XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET},
                                      {XmNleftWidget, W(rec->label7)}});
    XtAddCallback(rec->toggleButtonGadget4, XmNvalueChangedCallback, serviceEnableCB, nullptr);
    rec->menu3 = option_menu("menu3", rec->form5, rec->menu3_p1, MSG(49, "Baud Rate:"));
    // Positions are hundredths of the form's width by default, so the menu starts a little right
    // of the middle. label8 below uses the same 55, which gives both rows a common left edge.
    attach(rec->menu3, {{XmNleftAttachment, XmATTACH_POSITION},
                        {XmNleftPosition, 55},
                        {XmNtopAttachment, XmATTACH_FORM},
                        {XmNtopOffset, 15}});
    // The label is also the value: applyCB stores the chosen text as the baud rate, and templateCB
    // looks for "9600" by its text. That is why these strings do not go through MSG.
    static const char *rates[7] = {"38400", "19200", "9600", "2400", "1200", "300", "auto"};
    for (int i = 0; i < 7; ++i) {
        std::string name = "menu3_p1_b" + std::to_string(i + 1);
        menu_item(name.c_str(), rec->menu3_p1, rates[i], baudRateCB);
    }
    // Has to be created after the rates, because check_menu takes the last live child for
    // "Other..." and replaces it.
    rec->baudOther = menu_item("menu3_p1_b8", rec->menu3_p1, MSG(23, "Other..."), baudRateCB);
    rec->label8 = mk("label8", xmLabelWidgetClass, rec->form5, MSG(50, "Terminal Type:"));
    rec->textField1 = XtVaCreateManagedWidget("textField1", xmTextFieldWidgetClass, rec->form5, nullptr);
    // The field and its label refer to each other, but along different axes: the field takes its
    // left edge from the label, the label its top and bottom from the field. No circular
    // attachment arises, but both widgets must exist before either call.
    attach(rec->textField1, {{XmNtopAttachment, XmATTACH_WIDGET},
                             {XmNtopWidget, W(rec->menu3)},
                             {XmNtopOffset, 5},
                             {XmNleftAttachment, XmATTACH_WIDGET},
                             {XmNleftWidget, W(rec->label8)},
                             {XmNleftOffset, 5},
                             {XmNrightAttachment, XmATTACH_FORM},
                             {XmNrightOffset, 20}});
    attach(rec->label8, {{XmNalignment, XmALIGNMENT_END},
                         {XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET},
                         {XmNtopWidget, W(rec->textField1)},
                         {XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET},
                         {XmNbottomWidget, W(rec->textField1)},
                         {XmNleftAttachment, XmATTACH_POSITION},
                         {XmNleftPosition, 55}});
    rec->separatorGadget2 = separator_under("separatorGadget2", rec->form5, rec->textField1, 15);

    // More.
    rec->form6 = XtVaCreateWidget("form6", xmFormWidgetClass, rec->bigrc, nullptr);
    rec->labelGadget1 = mk("labelGadget1", xmLabelGadgetClass, rec->form6, MSG(51, "Options:"));
    attach(rec->labelGadget1, {{XmNleftAttachment, XmATTACH_FORM},
                               {XmNleftOffset, 50},
                               {XmNtopAttachment, XmATTACH_FORM},
                               {XmNtopOffset, 15}});
    Widget prev = nullptr;
    static const int omsg[3] = {52, 53, 54};
    static const char *odef[3] = {"Initialize Only", "Bidirectional", "Software Carrier"};
    // Pointers into the record let one loop create the three toggles and still store each in its
    // own member.
    Widget *opt[3] = {&rec->toggleButtonGadget5, &rec->toggleButtonGadget6, &rec->toggleButtonGadget7};
    for (int i = 0; i < 3; ++i) {
        std::string name = "toggleButtonGadget" + std::to_string(5 + i);
        *opt[i] = mk(name.c_str(), xmToggleButtonGadgetClass, rec->form6, MSG(omsg[i], odef[i]));
        // The first toggle hangs 11 pixels below the form's top, beside the "Options:" label. The
        // next two go 5 pixels under the one before and share its left edge, which makes a column.
        if (prev)
            attach(*opt[i], {{XmNtopAttachment, XmATTACH_WIDGET},
                             {XmNtopWidget, W(prev)},
                             {XmNtopOffset, 5},
                             {XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET},
                             {XmNleftWidget, W(prev)}});
        else
            attach(*opt[i], {{XmNtopAttachment, XmATTACH_FORM},
                             {XmNtopOffset, 11},
                             {XmNleftAttachment, XmATTACH_WIDGET},
                             {XmNleftWidget, W(rec->labelGadget1)},
                             {XmNleftOffset, 5}});
        prev = *opt[i];
    }
    // Lays out one row of a right-aligned label and a text field reaching the form's right side.
    // Without ABOVE the row starts at the top of the form. With EDGE the label ends where that
    // earlier label ends and POS is not used; without it the label ends at POS hundredths of the
    // width.
    auto text_row = [&](Widget &lab, const char *lname, const char *ltext, Widget &tf, const char *tname,
                        Widget form, Widget above, Widget edge, int pos) {
        tf = XtVaCreateManagedWidget(tname, xmTextFieldWidgetClass, form, nullptr);
        lab = mk(lname, xmLabelGadgetClass, form, ltext);
        if (above)
            attach(tf, {{XmNtopAttachment, XmATTACH_WIDGET}, {XmNtopWidget, W(above)}, {XmNtopOffset, 5}});
        else
            attach(tf, {{XmNtopAttachment, XmATTACH_FORM}, {XmNtopOffset, 11}});
        attach(tf, {{XmNleftAttachment, XmATTACH_WIDGET},
                    {XmNleftWidget, W(lab)},
                    {XmNleftOffset, 5},
                    {XmNrightAttachment, XmATTACH_FORM},
                    {XmNrightOffset, 20}});
        attach(lab, {{XmNalignment, XmALIGNMENT_END},
                     {XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET},
                     {XmNtopWidget, W(tf)},
                     {XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET},
                     {XmNbottomWidget, W(tf)}});
        if (edge)
            attach(lab, {{XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET}, {XmNrightWidget, W(edge)}});
        else
            attach(lab, {{XmNrightAttachment, XmATTACH_POSITION}, {XmNrightPosition, pos}});
    };
    // This label ends at 54 hundredths of the width. The Comment row names it as its edge, so both
    // labels end at the same place and both fields start at the same place.
    text_row(rec->labelGadget2, "labelGadget2", MSG(55, "Login Prompt:"), rec->textField2, "textField2",
             rec->form6, nullptr, nullptr, 54);
    text_row(rec->labelGadget3, "labelGadget3", MSG(56, "Comment:"), rec->textField3, "textField3",
             rec->form6, rec->textField2, rec->labelGadget2, 0);
    // Shows the service tag, or "multiple", as plain text. modifyInit fills it and applyCB does
    // not read it, so the tag cannot be edited here.
    rec->label9 = mk("label9", xmLabelWidgetClass, rec->form6, MSG(22, "multiple"));
    rec->labelGadget4 = mk("labelGadget4", xmLabelGadgetClass, rec->form6, MSG(57, "Service Tag:"));
    attach(rec->label9, {{XmNalignment, XmALIGNMENT_BEGINNING},
                         {XmNtopAttachment, XmATTACH_WIDGET},
                         {XmNtopWidget, W(rec->textField3)},
                         {XmNtopOffset, 10},
                         {XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET},
                         {XmNleftWidget, W(rec->textField3)}});
    attach(rec->labelGadget4, {{XmNalignment, XmALIGNMENT_END},
                               {XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET},
                               {XmNtopWidget, W(rec->label9)},
                               {XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET},
                               {XmNrightWidget, W(rec->labelGadget2)}});
    rec->menu4 = option_menu("menu4", rec->form6, rec->menu4_p1, MSG(58, "Port Monitor Tag:"));
    attach(rec->menu4, {{XmNtopAttachment, XmATTACH_WIDGET},
                        {XmNtopWidget, W(rec->labelGadget4)},
                        {XmNtopOffset, 5},
                        {XmNrightAttachment, XmATTACH_FORM},
                        {XmNrightOffset, 20},
                        {XmNleftAttachment, XmATTACH_POSITION},
                        {XmNleftPosition, 32}});
    // As with the baud rates, the label is the value stored in the record, so it is not
    // translated.
    menu_item("menu3_p1_b9", rec->menu4_p1, "zsmon", portMonTagCB);
    // Last in its menu for the same reason as the baud rate one: check_menu replaces the last
    // item.
    rec->pmOther = menu_item("menu3_p1_b10", rec->menu4_p1, MSG(23, "Other..."), portMonTagCB);
    rec->separatorGadget3 = separator_under("separatorGadget3", rec->form6, rec->menu4, 15);

    // Expert.
    rec->form7 = XtVaCreateWidget("form7", xmFormWidgetClass, rec->bigrc, nullptr);
    rec->labelGadget5 = mk("labelGadget5", xmLabelGadgetClass, rec->form7, MSG(59, "Expert Options:"));
    attach(rec->labelGadget5, {{XmNleftAttachment, XmATTACH_FORM},
                               {XmNleftOffset, 10},
                               {XmNtopAttachment, XmATTACH_FORM},
                               {XmNtopOffset, 15}});
    rec->toggleButtonGadget8 =
        mk("toggleButtonGadget8", xmToggleButtonGadgetClass, rec->form7, MSG(60, "Create utmp Entry"));
    attach(rec->toggleButtonGadget8, {{XmNtopAttachment, XmATTACH_FORM},
                                      {XmNtopOffset, 11},
                                      {XmNleftAttachment, XmATTACH_WIDGET},
                                      {XmNleftWidget, W(rec->labelGadget5)},
                                      {XmNleftOffset, 5}});
    rec->toggleButtonGadget9 =
        mk("toggleButtonGadget9", xmToggleButtonGadgetClass, rec->form7, MSG(61, "Connect on Carrier"));
    attach(rec->toggleButtonGadget9, {{XmNtopAttachment, XmATTACH_WIDGET},
                                      {XmNtopWidget, W(rec->toggleButtonGadget8)},
                                      {XmNtopOffset, 5},
                                      {XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET},
                                      {XmNleftWidget, W(rec->toggleButtonGadget8)}});
    text_row(rec->labelGadget6, "labelGadget6", MSG(62, "Service:"), rec->textField4, "textField4",
             rec->form7, nullptr, nullptr, 58);
    text_row(rec->labelGadget7, "labelGadget7", MSG(63, "Streams Modules:"), rec->textField5, "textField5",
             rec->form7, rec->textField4, rec->labelGadget6, 0);
    rec->menu5 = option_menu("menu5", rec->form7, rec->menu5_p1, MSG(64, "Timeout (secs):"));
    attach(rec->menu5, {{XmNtopAttachment, XmATTACH_WIDGET},
                        {XmNtopWidget, W(rec->textField5)},
                        {XmNtopOffset, 5},
                        {XmNleftAttachment, XmATTACH_POSITION},
                        {XmNleftPosition, 38}});
    // Must remain the first item, since modifyInit begins its search for a matching timeout at the
    // second. The timeout items have no callback; applyCB reads the choice from the menu itself.
    rec->timeoutNever = menu_item("menu3_p1_b11", rec->menu5_p1, MSG(109, "Never"), nullptr);
    menu_item("menu3_p1_b12", rec->menu5_p1, "30", nullptr);
    menu_item("menu3_p3_b3", rec->menu5_p1, "60", nullptr);
    menu_item("menu3_p3_b4", rec->menu5_p1, "120", nullptr);
    rec->separatorGadget4 = separator_under("separatorGadget4", rec->form7, rec->menu5, 20);

    // Buttons.
    rec->form8 = XtVaCreateManagedWidget("form8", xmFormWidgetClass, rec->dialog, XmNmarginWidth, 10,
                                         XmNmarginHeight, 10, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                                         rec->bigrc, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                         XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // One row per button, so that the five share the same code below. pos is the left edge in
    // hundredths of the form's width, in steps of 19: 4, 23, 42, 61, 80.
    struct {
        Widget *w;
        const char *name;
        int msg;
        const char *def;
        int pos;
    } buttons[5] = {{&rec->pushButton2, "pushButton2", 65, "OK", 4},
                    {&rec->pushButton3, "pushButton3", 69, "Apply", 23},
                    {&rec->pushButton9, "pushButton9", 66, "Reset", 42},
                    {&rec->pushButton10, "pushButton10", 67, "Cancel", 61},
                    {&rec->pushButton11, "pushButton11", 68, "Help", 80}};
    for (auto &b : buttons) {
        *b.w = mk(b.name, xmPushButtonWidgetClass, rec->form8, MSG(b.msg, b.def));
        // The fixed width together with XmNrecomputeSize off keeps the buttons equally wide,
        // however long their label texts are.
        attach(*b.w, {{XmNwidth, 104},
                      {XmNheight, 28},
                      {XmNrecomputeSize, False},
                      {XmNtopAttachment, XmATTACH_FORM},
                      {XmNtopOffset, 20},
                      {XmNbottomAttachment, XmATTACH_FORM},
                      {XmNbottomOffset, 20},
                      {XmNleftAttachment, XmATTACH_POSITION},
                      {XmNleftPosition, b.pos}});
    }
    // Return activates OK. The default is set on the button form as well as on the dialog form
    // that encloses it.
    XtVaSetValues(rec->form8, XmNdefaultButton, rec->pushButton2, nullptr);
    XtVaSetValues(rec->dialog, XmNdefaultButton, rec->pushButton2, nullptr);
    // The non-null data is how applyCB tells OK from Apply, which passes null on the next line;
    // the value 1 itself is not used.
    XtAddCallback(rec->pushButton2, XmNactivateCallback, applyCB, reinterpret_cast<XtPointer>(1));
    XtAddCallback(rec->pushButton3, XmNactivateCallback, applyCB, nullptr);
    XtAddCallback(rec->pushButton9, XmNactivateCallback, resetCB, nullptr);
    XtAddCallback(rec->pushButton10, XmNactivateCallback, cancelCB, nullptr);
    XtAddCallback(rec->pushButton11, XmNactivateCallback, helpCB, const_cast<char *>("mod_serial_win.r.hlp"));

    // No choice has been recorded in either menu yet; check_menu stores the first one when
    // modifyInit fills the dialog.
    XtVaSetValues(rec->menu3, XmNuserData, nullptr, nullptr);
    XtVaSetValues(rec->menu4, XmNuserData, nullptr, nullptr);
    UxPutContext(rec->shell, rec);
    modifyDialog = rec->dialog;
    // Switching Basic on with notification runs levelCB, which sets the first size limits from the
    // dialog's preferred size, as the shell is not realized yet. This has to come after the
    // widgets are built, or the size would be measured on an unfinished dialog.
    XmToggleButtonGadgetSetState(rec->level[0], True, True);
    return rec->dialog;
}
