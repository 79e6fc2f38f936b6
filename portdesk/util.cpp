// Busy cursor, message dialogs answered in a local event loop, the error
// display and help.
#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "guard.h"
#include "portdesk.h"

// Called by open_message once the box is managed and before the wait begins, so a hook that
// triggers the OK callback ends the wait before any event is processed.
void (*message_hook)(Widget box, const std::string &text) = nullptr;

// Texts come from set 5 of the message catalogue; catgets returns def when the catalogue has no
// such message, so the defaults are what the user then sees.
const char *MSG(int n, const char *def) { return catgets(catd, 5, n, def); }

// Only a realized widget has a window to carry the cursor. The flush sends the request at once,
// since a busy caller may not get back to the event loop for a while.
void set_frame_busy(Widget w) {
    if (w && XtIsRealized(w)) XDefineCursor(XtDisplay(w), XtWindow(w), BusyCursor);
    if (UxDisplay) XFlush(UxDisplay);
}

// Removing the definition lets the window show its parent's cursor again.
void set_frame_unbusy(Widget w) {
    if (w && XtIsRealized(w)) XUndefineCursor(XtDisplay(w), XtWindow(w));
    if (UxDisplay) XFlush(UxDisplay);
}

namespace {

// The caller owns the result and has to release it with XmStringFree.
XmString xms(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

// Builds a message box inside a dialog shell of its own and returns the box unmanaged, so callers
// can still set it up before it appears. Auto-unmanage is off: pressing a button only runs the
// callbacks, and the box stays until the code takes it down.
Widget make_box(const char *shell_name, const char *shell_title, const char *box_name, unsigned char type,
                const char *title, unsigned char style, Widget parent, bool remove_help) {
    Widget shell = XtVaCreatePopupShell(shell_name, xmDialogShellWidgetClass, parent, XmNtitle, shell_title,
                                        XmNallowShellResize, True, nullptr);
    XmString t = xms(title), ok = xms(MSG(7, "OK")), cancel = xms(MSG(9, "Cancel")),
             help = xms(MSG(10, "Help"));
    Widget box =
        XtVaCreateWidget(box_name, xmMessageBoxWidgetClass, shell, XmNdialogType, type, XmNunitType, XmPIXELS,
                         XmNmessageAlignment, XmALIGNMENT_CENTER, XmNresizePolicy, XmRESIZE_ANY,
                         XmNdialogTitle, t, XmNdialogStyle, style, XmNokLabelString, ok, XmNcancelLabelString,
                         cancel, XmNhelpLabelString, help, XmNautoUnmanage, False, nullptr);
    // Motif widgets keep their own copies of compound strings, so these can go as soon as the box
    // exists.
    XmStringFree(t);
    XmStringFree(ok);
    XmStringFree(cancel);
    XmStringFree(help);
    if (remove_help) XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
    return box;
}

}  // namespace

// The resource file is merged before the first box is created, because a widget reads its
// resources at creation. The flag is set whatever the outcome, so a missing file is looked for
// only once. Full application modality blocks input to the application's other windows while an
// error is showing.
Widget create_errorDialog(Widget parent) {
    static bool loaded = false;
    if (!loaded) UxLoadResources("errorDialog.rf");
    loaded = true;
    return make_box("errorDialog_shell", MSG(11, "errorDialog"), "errorDialog", XmDIALOG_ERROR,
                    MSG(12, "Serial Port Manager: Error"), XmDIALOG_FULL_APPLICATION_MODAL,
                    parent ? parent : UxTopLevel, true);
}

// Follows the same load-once pattern as the error box, but primary modality blocks only the
// windows the box descends from.
Widget create_warningDialog(Widget parent) {
    static bool loaded = false;
    if (!loaded) UxLoadResources("warningDialog.rf");
    loaded = true;
    return make_box("warningDialog_shell", MSG(106, "warningDialog"), "warningDialog", XmDIALOG_WARNING,
                    MSG(107, "Serial Port Manager: Warning"), XmDIALOG_PRIMARY_APPLICATION_MODAL,
                    parent ? parent : UxTopLevel, true);
}

// Ignores the parent it is given and hangs from the main window when there is one. Being modeless,
// it leaves the other windows usable while it is up.
Widget create_informationDialog(Widget) {
    return make_box("informationDialog_shell", MSG(20, "informationDialog"), "informationDialog",
                    XmDIALOG_INFORMATION, MSG(21, "Serial Port Manager: Information"), XmDIALOG_MODELESS,
                    serialTopLevel ? serialTopLevel : UxTopLevel, false);
}

// Stores the user's choice in the int passed as client data: 1 for OK, 0 for Cancel. Any other
// reason leaves the value alone, so a wait on it goes on.
void dialogCB(Widget, XtPointer answer, XtPointer call) {
    auto *cbs = static_cast<XmAnyCallbackStruct *>(call);
    int *a = static_cast<int *>(answer);
    if (!cbs || !a) return;
    if (cbs->reason == XmCR_OK)
        *a = 1;
    else if (cbs->reason == XmCR_CANCEL)
        *a = 0;
}

// Shows the box without waiting. The box's callbacks hold the answer pointer, so the int has to
// live as long as the box does; the caller later destroys the box's shell, as show_message does.
Widget open_message(MessageKind kind, Widget parent, const std::string &text, bool with_cancel,
                    bool default_cancel, int *answer) {
    Widget box = kind == MSG_ERROR     ? create_errorDialog(parent)
                 : kind == MSG_WARNING ? create_warningDialog(parent)
                                       : create_informationDialog(parent);
    XtSetSensitive(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON), False);
    if (!with_cancel) XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
    XtAddCallback(box, XmNokCallback, dialogCB, answer);
    if (with_cancel) XtAddCallback(box, XmNcancelCallback, dialogCB, answer);
    if (with_cancel && default_cancel)
        XtVaSetValues(box, XmNdefaultButtonType, XmDIALOG_CANCEL_BUTTON, nullptr);
    XmString s = xms(text.c_str());
    XtVaSetValues(box, XmNmessageString, s, nullptr);
    XmStringFree(s);
    *answer = -1;
    // The answer is already -1 here, ahead of the box appearing and the hook running, so neither
    // can have its result overwritten. Managing the child is what makes a dialog shell pop up.
    XtManageChild(box);
    XFlush(UxDisplay);
    if (message_hook) message_hook(box, text);
    return box;
}

// Runs a nested event loop until a callback replaces the -1. XtAppProcessEvent blocks when nothing
// is pending, so the loop does not spin. Other callbacks of the application can run in here,
// including ones that open a further message, so callers should expect program state to have
// changed on return.
void wait_for_answer(const int *answer) {
    enter_wait_level();
    while (*answer == -1) XtAppProcessEvent(UxAppContext, XtIMAll);
    leave_wait_level();
}

int show_message(MessageKind kind, Widget parent, const std::string &text, bool with_cancel,
                 bool default_cancel) {
    int answer = -1;
    Widget box = open_message(kind, parent, text, with_cancel, default_cancel, &answer);
    wait_for_answer(&answer);
    // Destroying the shell takes the box with it, along with the callbacks that point at the local
    // answer.
    XtDestroyWidget(XtParent(box));
    return answer;
}

// Shows an error in one or two steps. Without a trace there is a single box with OK. With one, the
// first box asks whether to show more, and only OK leads to the second box, which lists trace and
// message separately. Null text is treated as empty.
void display_errmsg(char *text, Widget parent) {
    std::string trace, message;
    split_error(text ? text : "", trace, message);
    std::string head = std::string(MSG(101, "The operation failed ")) + MSG(102, "with this status:") + "\n";
    // Limits each dialog text to 1023 bytes; shorter texts pass through unchanged.
    auto fit = [](std::string s) {
        if (s.size() > 1023) s.resize(1023);
        return s;
    };
    if (trace.empty()) {
        show_message(MSG_ERROR, parent, fit(head + message), false);
        return;
    }
    std::string offer =
        head + message + "\n\n" + MSG(103, "\nDo you want to see a more detailed error message?");
    if (show_message(MSG_ERROR, parent, fit(offer), true) == 1) {
        std::string detail = head + MSG(104, "\nTrace--   ") + "\n" + trace + "\n" +
                             MSG(105, "\nMessage--   ") + "\n" + message;
        show_message(MSG_ERROR, parent, fit(detail), false);
    }
}

// The client data is the help file name. Xt keeps just the pointer, so the string has to outlive
// the callback's registration.
void helpCB(Widget, XtPointer file, XtPointer) {
    const char *f = static_cast<const char *>(file);
    adminhelp(UxTopLevel, help_kind(f), f);
}

// ---- The help viewer ----------------------------------------------------------

namespace {

// The widgets are created on the first call of adminhelp and reused after that; a null shell means
// they do not exist yet. Entry i of offsets is the text position of list item i + 1, so the list
// and the vector have to be cleared and filled together.
struct HelpViewer {
    Widget shell = nullptr, form, title, subjs, text, close;
    std::vector<XmTextPosition> offsets;
};

HelpViewer viewer;

void helpSubjCB(Widget, XtPointer, XtPointer call) {
    auto *cbs = static_cast<XmListCallbackStruct *>(call);
    // List positions count from 1. A position of 0 would wrap to a huge index, which the bounds
    // check turns away.
    size_t i = static_cast<size_t>(cbs->item_position - 1);
    if (i < viewer.offsets.size()) {
        XmTextSetTopCharacter(viewer.text, viewer.offsets[i]);
        XmTextSetInsertionPosition(viewer.text, viewer.offsets[i]);
    }
}

// Only hides the window, so that the next request can use the same widgets.
void helpCloseCB(Widget, XtPointer, XtPointer) { XtPopdown(viewer.shell); }

// Tries the LANG directory first and then "C", so with LANG set to "de" the order is de/help,
// C/help. An unset or empty LANG, or one containing a slash, counts as "C". The first file that
// opens wins, even an empty one, and an empty result therefore means either no file or no content.
std::string read_help(const char *file) {
    const char *home = std::getenv("ADMINHELPHOME");
    const char *lang = std::getenv("LANG");
    std::string base = home && *home ? home : PORTDESK_HOME "/classes/locale";
    for (std::string l :
         {std::string(lang && *lang && !std::strchr(lang, '/') ? lang : "C"), std::string("C")}) {
        std::ifstream in(base + "/" + l + "/help/" + file);
        if (in) {
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        }
    }
    return "";
}

}  // namespace

// Fills the single viewer window with the given file and brings it up. The parent matters only on
// the first call, when the widgets are built. The file name must not be null, since it becomes a
// std::string.
void adminhelp(Widget top, char kind, const char *file) {
    if (!viewer.shell) {
        viewer.shell = XtVaCreatePopupShell("adminhelp", topLevelShellWidgetClass, top, XmNallowShellResize,
                                            True, nullptr);
        viewer.form = XtVaCreateManagedWidget("helpform", xmFormWidgetClass, viewer.shell, XmNmarginWidth, 10,
                                              XmNmarginHeight, 10, nullptr);
        viewer.title =
            XtVaCreateManagedWidget("helptitle", xmLabelWidgetClass, viewer.form, XmNalignment,
                                    XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                    XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
        Arg a[8];
        int n = 0;
        XtSetArg(a[n], XmNselectionPolicy, XmBROWSE_SELECT);
        n++;
        viewer.subjs = XmCreateScrolledList(viewer.form, const_cast<char *>("helpsubjs"), a, n);
        // XmCreateScrolledList returns the inner list, while the form's direct child is the
        // scrolled window around it, so the attachments go on the parent. The same holds for the
        // text below.
        XtVaSetValues(XtParent(viewer.subjs), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, viewer.title,
                      XmNtopOffset, 8, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                      nullptr);
        XtAddCallback(viewer.subjs, XmNbrowseSelectionCallback, helpSubjCB, nullptr);
        XtManageChild(viewer.subjs);
        XmString cl = XmStringCreateLocalized(const_cast<char *>("Close"));
        // Created ahead of the text area, whose bottom edge is attached to this button.
        viewer.close = XtVaCreateManagedWidget("helpclose", xmPushButtonWidgetClass, viewer.form,
                                               XmNlabelString, cl, XmNbottomAttachment, XmATTACH_FORM,
                                               XmNrightAttachment, XmATTACH_FORM, XmNwidth, 90, nullptr);
        XmStringFree(cl);
        XtAddCallback(viewer.close, XmNactivateCallback, helpCloseCB, nullptr);
        n = 0;
        XtSetArg(a[n], XmNeditMode, XmMULTI_LINE_EDIT);
        n++;
        XtSetArg(a[n], XmNeditable, False);
        n++;
        XtSetArg(a[n], XmNwordWrap, True);
        n++;
        XtSetArg(a[n], XmNscrollHorizontal, False);
        n++;
        XtSetArg(a[n], XmNcursorPositionVisible, False);
        n++;
        viewer.text = XmCreateScrolledText(viewer.form, const_cast<char *>("helptext"), a, n);
        XtVaSetValues(XtParent(viewer.text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                      XtParent(viewer.subjs), XmNtopOffset, 8, XmNleftAttachment, XmATTACH_FORM,
                      XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                      XmNbottomWidget, viewer.close, XmNbottomOffset, 8, nullptr);
        XtManageChild(viewer.text);
    }
    // Our help files: the first line is the title, lines starting "## " are
    // the subjects listed above the text.
    std::string content = read_help(file), title = file, body;
    // For a missing or empty file the title stays the file name and the body becomes a short
    // notice.
    if (content.empty()) {
        body = std::string("No help is available for ") + file + ".";
    } else {
        std::istringstream in(content);
        std::getline(in, title);
        for (std::string line; std::getline(in, line);) body += line + "\n";
    }
    const char *kinds = kind == 'P' ? "How To" : kind == 'R' ? "Reference" : "Overview";
    std::string wtitle = std::string("Help: ") + kinds + ": " + title;
    XtVaSetValues(viewer.shell, XmNtitle, wtitle.c_str(), XmNiconName, "Help", nullptr);
    XmString t = XmStringCreateLocalized(const_cast<char *>(title.c_str()));
    XtVaSetValues(viewer.title, XmNlabelString, t, nullptr);
    XmStringFree(t);
    XmListDeleteAllItems(viewer.subjs);
    viewer.offsets.clear();
    // Lines of a paragraph are joined, so that the text wraps to the
    // window rather than at the file's line ends.
    std::string shown;
    bool in_paragraph = false;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("## ", 0) == 0) {
            if (in_paragraph) shown += "\n";
            // A subject after other text gets one blank line before it: "text" directly followed
            // by a subject line grows to "text", line end, line end, so the subject starts at
            // position 6.
            if (!shown.empty() && shown.compare(shown.size() - 2, 2, "\n\n") != 0) shown += "\n";
            // Taken before the subject line is appended, so choosing the item scrolls to the
            // subject itself.
            viewer.offsets.push_back(static_cast<XmTextPosition>(shown.size()));
            XmString s = XmStringCreateLocalized(const_cast<char *>(line.c_str() + 3));
            XmListAddItemUnselected(viewer.subjs, s, 0);
            XmStringFree(s);
            shown += line.substr(3) + "\n";
            in_paragraph = false;
        } else if (line.empty()) {
            // Ends the paragraph and leaves one blank line. Further empty lines, or one right
            // after a subject, add nothing because no paragraph is open.
            if (in_paragraph) shown += "\n\n";
            in_paragraph = false;
        } else {
            shown += (in_paragraph ? " " : "") + line;
            in_paragraph = true;
        }
    }
    if (in_paragraph) shown += "\n";
    XmTextSetString(viewer.text, const_cast<char *>(shown.c_str()));
    XmTextSetTopCharacter(viewer.text, 0);
    XtPopup(viewer.shell, XtGrabNone);
    // Brings the viewer forward when it was already open behind other windows.
    if (XtIsRealized(viewer.shell)) XRaiseWindow(XtDisplay(viewer.shell), XtWindow(viewer.shell));
}
