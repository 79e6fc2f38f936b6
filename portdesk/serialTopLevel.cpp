// The main window: menus, the port list with its column headers, and the
// footer naming the host.
#include <Xm/CascadeB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MainW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>

#include <cstdlib>
#include <memory>

#include "guard.h"
#include "portdesk.h"

namespace {

// The widgets of the main window that later code needs again. The accessors and layout_columns go
// through rec, so create_serialTopLevel has to run before them.
struct MainWindowRecord {
    Widget mainWindow1, form1, portLabel, pmtagLabel, svctagLabel, commentLabel;
    Widget scrolledWindow1, menu2;
    Widget menu2_p4, menu2_top_b3, menu2_p4_b1;
    Widget menu2_p1, menu2_top_b1, menu2_p1_b4, menu2_p1_b2;
    Widget menu2_p2, menu2_top_b2, menu2_p2_b5;
    Widget menu2_p5, menu2_top_b4, menu2_p5_b1, menu2_p5_b2;
};

MainWindowRecord *rec = nullptr;
RowFormats formats;
// The full names behind each list row, by position.
std::vector<PortRow> row_keys;

// The caller owns the result and must release it with XmStringFree. The cast is there because
// Motif's prototype takes a non-const char pointer.
XmString xms(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

// Makes a column header attached to the top and left of the form. Its left offset is not set here;
// layout_columns works it out once the fonts are known.
Widget label(const char *name, Widget parent, const char *text) {
    XmString s = xms(text);
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset,
                                       15, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XmStringFree(s);
    return w;
}

// The menu is returned unmanaged and must stay so: the cascade button that names it in
// XmNsubMenuId posts it when needed.
Widget pulldown(const char *name, Widget bar) {
    return XmCreatePulldownMenu(bar, const_cast<char *>(name), nullptr, 0);
}

Widget cascade(const char *name, Widget bar, Widget menu, const char *text, char mnemonic) {
    XmString s = xms(text);
    // The menu must exist before its cascade button. The cast from char to KeySym works because
    // keysyms of Latin-1 characters equal their codes: 'F' is 0x46 in both.
    Widget w = XtVaCreateManagedWidget(name, xmCascadeButtonWidgetClass, bar, XmNlabelString, s, XmNmnemonic,
                                       static_cast<KeySym>(mnemonic), XmNsubMenuId, menu, nullptr);
    XmStringFree(s);
    return w;
}

Widget item(const char *name, Widget menu, const char *text, char mnemonic, XtCallbackProc cb,
            XtPointer data = nullptr) {
    XmString s = xms(text);
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, menu, XmNlabelString, s, XmNmnemonic,
                                       static_cast<KeySym>(mnemonic), nullptr);
    XmStringFree(s);
    // Xt keeps only the data pointer and hands it to cb later, so what it points to must outlive
    // the menu item. The help entries pass string literals, which do.
    XtAddCallback(w, XmNactivateCallback, cb, data);
    return w;
}

void exitCB(Widget, XtPointer, XtPointer) { std::exit(0); }
// Destroying the main window's shell ends the whole process, as the Exit item does.
void destroyCB(Widget, XtPointer, XtPointer) { std::exit(0); }
void modifyCB(Widget, XtPointer, XtPointer) { open_modifyDialog(); }
void deleteCB(Widget, XtPointer, XtPointer) { delete_selected(); }
void hostCB(Widget, XtPointer, XtPointer) { open_hostDialog(); }

Dimension text_width(XmFontList fl, const std::string &text) {
    XmString s = xms(text.c_str());
    Dimension w = XmStringWidth(fl, s);
    XmStringFree(s);
    return w;
}

// The font list still belongs to the widget, so callers must not free it.
XmFontList font_of(Widget w) {
    XmFontList fl = nullptr;
    XtVaGetValues(w, XmNfontList, &fl, nullptr);
    return fl;
}

// Column widths from the fonts, the row formats, and the headers placed
// over the first character of their columns.
void layout_columns() {
    XmFontList list_font = font_of(scrolledList1);
    // The width of one character in pixels, used as a divisor below; the 1 guards against dividing
    // by zero when the font gives no width.
    Dimension cw = text_width(list_font, "x");
    if (cw == 0) cw = 1;
    struct Col {
        int *width;
        Widget header;
    } cols[4] = {{&formats.port, rec->portLabel},
                 {&formats.pmtag, rec->pmtagLabel},
                 {&formats.svctag, rec->svctagLabel},
                 {&formats.comment, rec->commentLabel}};
    for (Col &c : cols) {
        // The pixel width of a field: its width less one in spaces, then an "x". The configured
        // width must be at least 1, or the space count would be negative.
        Dimension field = text_width(list_font, std::string(*c.width - 1, ' ') + "x");
        XmString hs = nullptr;
        XtVaGetValues(c.header, XmNlabelString, &hs, nullptr);
        Dimension hw = XmStringWidth(font_of(c.header), hs);
        // Reading XmNlabelString yields a copy, unlike the font list, so it has to be freed.
        XmStringFree(hs);
        // A header wider than its field widens the column, rounding down to whole characters. With
        // 7-pixel characters and a width of 4 the field is 28 pixels; a 45-pixel header gives 45 /
        // 7 = 6. The result goes straight into formats, so this must come before formats.build().
        if (hw > field) *c.width = hw / cw;
    }
    formats.build();

    Dimension border = 0, shadow = 0, margin = 0, highlight = 0;
    XtVaGetValues(scrolledList1, XmNborderWidth, &border, XmNshadowThickness, &shadow, XmNlistMarginWidth,
                  &margin, XmNhighlightThickness, &highlight, nullptr);
    // The list draws its text inside its highlight frame as well.
    int base = border + shadow + margin + highlight + 10;
    // A row with one "x" in each column shows where the columns start. Going from right to left,
    // each pass cuts the text at its last "x", and the width of what remains is that column's
    // start. If the marks stood at 0, 5, 9 and 14, the passes would measure prefixes of 14, 9, 5
    // and 0 characters.
    std::string sample = format_row(formats, 0, "x", "x", "x", "x", "");
    for (int i = 3; i >= 0; --i) {
        sample.resize(sample.rfind('x'));
        // A label draws its text inside its own margins; those are taken
        // off so that the text, not the label's edge, stands over the column.
        Dimension lm = 0, mw = 0, st = 0, ht = 0;
        XtVaGetValues(cols[i].header, XmNmarginLeft, &lm, XmNmarginWidth, &mw, XmNshadowThickness, &st,
                      XmNhighlightThickness, &ht, nullptr);
        int offset = base + text_width(list_font, sample) - (lm + mw + st + ht);
        // A header whose margins exceed the column's start would get a negative offset, so it is
        // held at the form's edge.
        XtVaSetValues(cols[i].header, XmNleftOffset, offset < 0 ? 0 : offset, nullptr);
    }
}

// Runs on user clicks and also when display_info reselects rows with notification. It enables
// Modify and Delete while something is selected and refreshes the modify dialog if one exists.
void selectionCB(Widget, XtPointer, XtPointer) {
    int *pos = nullptr, count = 0;
    if (!XmListGetSelectedPos(scrolledList1, &pos, &count)) count = 0;
    set_modify_sensitive(count > 0);
    set_delete_sensitive(count > 0);
    // List positions count from 1 and firstSelected from 0, so a single selection at position 3
    // stores 2. With none or several selected the previous value stays.
    if (count == 1) firstSelected = pos[0] - 1;
    if (pos) XtFree(reinterpret_cast<char *>(pos));
    if (modifyDialog) modifyInit(modifyDialog);
}

}  // namespace

const RowFormats &row_formats() { return formats; }
Widget modify_menu_item() { return rec->menu2_p1_b4; }
Widget delete_menu_item() { return rec->menu2_p1_b2; }

void set_modify_sensitive(int on) { XtSetSensitive(rec->menu2_p1_b4, on ? True : False); }
void set_delete_sensitive(int on) { XtSetSensitive(rec->menu2_p1_b2, on ? True : False); }

// Builds the window but does not show it or fill the list. The order matters: rec first, then
// menus, headers and list, and layout_columns last, since it measures the finished widgets.
// UxTopLevel and the message catalogue must be ready beforehand.
Widget create_serialTopLevel() {
    rec = new MainWindowRecord();
    serialTopLevel = XtVaCreatePopupShell("serialTopLevel", topLevelShellWidgetClass, UxTopLevel, XmNtitle,
                                          MSG(89, "Serial Port Manager"), XmNx, 200, XmNy, 200, XmNminWidth,
                                          425, XmNminHeight, 140, nullptr);
    XtAddCallback(serialTopLevel, XmNdestroyCallback, destroyCB, nullptr);
    // With application-defined scrolling the main window adds no scroll bars of its own; the port
    // list brings its own scrolled window.
    rec->mainWindow1 = XtVaCreateManagedWidget("mainWindow1", xmMainWindowWidgetClass, serialTopLevel,
                                               XmNunitType, XmPIXELS, XmNscrollBarDisplayPolicy, XmSTATIC,
                                               XmNscrollingPolicy, XmAPPLICATION_DEFINED, nullptr);

    rec->menu2 = XmCreateMenuBar(rec->mainWindow1, const_cast<char *>("menu2"), nullptr, 0);
    XtVaSetValues(rec->menu2, XmNmenuAccelerator, "<KeyUp>F10", nullptr);
    rec->menu2_p4 = pulldown("menu2_p4", rec->menu2);
    rec->menu2_p4_b1 = item("menu2_p4_b1", rec->menu2_p4, MSG(91, "Exit"), 'x', exitCB);
    rec->menu2_top_b3 = cascade("menu2_top_b3", rec->menu2, rec->menu2_p4, MSG(92, "File"), 'F');
    rec->menu2_p1 = pulldown("menu2_p1", rec->menu2);
    rec->menu2_p1_b4 = item("menu2_p1_b4", rec->menu2_p1, MSG(93, "Modify..."), 'M', modifyCB);
    XtVaCreateManagedWidget("menu2_p1_b3", xmSeparatorWidgetClass, rec->menu2_p1, nullptr);
    rec->menu2_p1_b2 = item("menu2_p1_b2", rec->menu2_p1, MSG(94, "Delete"), 'D', deleteCB);
    rec->menu2_top_b1 = cascade("menu2_top_b1", rec->menu2, rec->menu2_p1, MSG(95, "Edit"), 'E');
    rec->menu2_p2 = pulldown("menu2_p2", rec->menu2);
    rec->menu2_p2_b5 = item("menu2_p2_b5", rec->menu2_p2, MSG(96, "Host..."), 'H', hostCB);
    rec->menu2_top_b2 = cascade("menu2_top_b2", rec->menu2, rec->menu2_p2, MSG(97, "View"), 'V');
    rec->menu2_p5 = pulldown("menu2_p5", rec->menu2);
    rec->menu2_p5_b1 = item("menu2_p5_b1", rec->menu2_p5, MSG(98, "About Serial Port Manager..."), 'A',
                            helpCB, const_cast<char *>("serial.t.hlp"));
    rec->menu2_p5_b2 = item("menu2_p5_b2", rec->menu2_p5, MSG(111, "On Help..."), 'O', helpCB,
                            const_cast<char *>("athelp.t.hlp"));
    rec->menu2_top_b4 = cascade("menu2_top_b4", rec->menu2, rec->menu2_p5, MSG(99, "Help"), 'H');
    // Motif puts the cascade named as the help widget at the far end of the menu bar.
    XtVaSetValues(rec->menu2, XmNmenuHelpWidget, rec->menu2_top_b4, nullptr);
    XtManageChild(rec->menu2);

    rec->form1 = XtVaCreateManagedWidget("form1", xmFormWidgetClass, rec->mainWindow1, nullptr);
    rec->portLabel = label("portLabel", rec->form1, MSG(150, "Port"));
    rec->pmtagLabel = label("pmtagLabel", rec->form1, MSG(151, "Port Monitor"));
    rec->svctagLabel = label("svctagLabel", rec->form1, MSG(152, "Service Tag"));
    rec->commentLabel = label("commentLabel", rec->form1, MSG(153, "Comment"));
    // XtSetArg is a macro that may evaluate its first argument twice, so n is stepped in a
    // statement of its own and not inside the call.
    Arg a[8];
    int n = 0;
    XtSetArg(a[n], XmNwidth, 524);
    n++;
    XtSetArg(a[n], XmNheight, 158);
    n++;
    // A constant size policy keeps the list from growing with its longest row; wider rows are
    // reached by scrolling.
    XtSetArg(a[n], XmNlistSizePolicy, XmCONSTANT);
    n++;
    // In multiple-select mode each click toggles one row and leaves the others alone. The callback
    // added below is the one Motif calls for this mode.
    XtSetArg(a[n], XmNselectionPolicy, XmMULTIPLE_SELECT);
    n++;
    XtSetArg(a[n], XmNscrollBarDisplayPolicy, XmSTATIC);
    n++;
    scrolledList1 = XmCreateScrolledList(rec->form1, const_cast<char *>("scrolledList1"), a, n);
    // XmCreateScrolledList returns the list, but the form's child is the scrolled window around
    // it. Attachments must therefore be set on the parent. The left offset of 10 is also counted
    // in the base of layout_columns, so the two must change together.
    rec->scrolledWindow1 = XtParent(scrolledList1);
    XtVaSetValues(rec->scrolledWindow1, XmNwidth, 524, XmNheight, 158, XmNshadowThickness, 0,
                  XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM,
                  XmNrightOffset, 10, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10,
                  XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, rec->portLabel, XmNtopOffset, 10, nullptr);
    XtManageChild(scrolledList1);
    XtAddCallback(scrolledList1, XmNmultipleSelectionCallback, selectionCB, nullptr);

    // Blank text holds the footer's place until display_info writes the host name.
    XmString six = xms("      ");
    footerLabel = XtVaCreateManagedWidget("footerLabel", xmLabelWidgetClass, rec->mainWindow1, XmNlabelString,
                                          six, XmNalignment, XmALIGNMENT_END, XmNmarginRight, 10, nullptr);
    XmStringFree(six);
    XtVaSetValues(rec->mainWindow1, XmNmenuBar, rec->menu2, XmNworkWindow, rec->form1, XmNmessageWindow,
                  footerLabel, nullptr);
    UxPutContext(serialTopLevel, rec);
    layout_columns();
    set_modify_sensitive(0);
    set_delete_sensitive(0);
    return serialTopLevel;
}

// Returns the selected positions counted from 1, or an empty vector when nothing is selected. The
// values are copied, so Motif's array can be freed here and the result survives a rebuild of the
// list.
std::vector<int> selected_positions() {
    std::vector<int> out;
    int *pos = nullptr, count = 0;
    if (XmListGetSelectedPos(scrolledList1, &pos, &count)) {
        out.assign(pos, pos + count);
        XtFree(reinterpret_cast<char *>(pos));
    }
    return out;
}

PortRow read_list_row(int position) {
    PortRow r;
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(scrolledList1, XmNitems, &items, XmNitemCount, &count, nullptr);
    // Positions count from 1; one outside the list gives a default PortRow. The items array
    // belongs to the list widget and is not freed.
    if (position < 1 || position > count) return r;
    // The unparsed text is newly allocated and is freed as soon as read_row has split it. A null
    // result is read as an empty row.
    char *text = static_cast<char *>(XmStringUnparse(items[position - 1], nullptr, XmCHARSET_TEXT,
                                                     XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    RowWords w = read_row(text ? text : "");
    XtFree(text);
    r.port = w.port;
    r.pmtag = w.pmtag;
    r.svctag = w.svctag;
    r.has_service = w.has_service;
    // The row shows the names cut to their columns; the names the row was
    // made from stand behind it.
    if (static_cast<size_t>(position) <= row_keys.size()) {
        const PortRow &k = row_keys[position - 1];
        auto cut = [](const std::string &s, int n) { return s.substr(0, static_cast<size_t>(n)); };
        // The stored names are used only if they still agree with the row on screen. With a port
        // column of 4, a stored "ttyab1" is cut to "ttya" and matches a row showing "ttya", so the
        // full name is returned. On a mismatch the names read from the row stand. Tags are
        // compared only for rows with a service.
        if (cut(k.port, formats.port) == w.port && k.has_service == w.has_service &&
            (!w.has_service ||
             (cut(k.pmtag, formats.pmtag) == w.pmtag && cut(k.svctag, formats.svctag) == w.svctag)))
            r = k;
    }
    return r;
}

// Rebuilds the list from the current context's host. The list is unmanaged while it changes and
// managed again outside the guard, so it reappears even if the host cannot be queried. In that
// case it is empty, and so is row_keys.
void display_info() {
    set_frame_busy(serialTopLevel);
    std::vector<int> keep = selected_positions();
    XtUnmanageChild(scrolledList1);
    XmListDeleteAllItems(scrolledList1);
    row_keys.clear();
    std::unique_ptr<SerialPortService> svc;
    guarded(serialTopLevel, [&] {
        char footer[512];
        // The footer is set before the ports are fetched, so it names the current host even when
        // the fetch raises an error. A longer text is cut to 511 characters.
        std::snprintf(footer, sizeof footer, MSG(82, "Host: %s"),
                      string_to_char_star(serialPortContext->host()));
        XmString f = xms(footer);
        XtVaSetValues(footerLabel, XmNlabelString, f, nullptr);
        XmStringFree(f);
        svc.reset(create_serial_port_service(*serialPortContext));
        // The collection belongs to svc, so ports and the objects in it are valid only until svc
        // is reset at the end.
        const OrderedCltn &ports = svc->list_ports();
        Iterator next(ports);
        std::string disabled = MSG(83, "<port disabled>");
        // Built first and appended in one call: the list then grows once,
        // not once per row.
        std::vector<XmString> rows;
        rows.reserve(ports.size());
        while (SerialPort *p = next()) {
            std::string row = format_row(formats, p->service_state, p->port.str(), p->pmtag.str(),
                                         p->svctag.str(), p->comment.str(), disabled);
            // The rows are drawn in the list's one font, so the plain
            // default-tag string serves, at a fraction of a localised one's cost.
            rows.push_back(
                XmStringCreate(const_cast<char *>(row.c_str()), const_cast<char *>(XmFONTLIST_DEFAULT_TAG)));
            // Added in the same pass as the drawn row, so that entry i describes list position i +
            // 1, as read_list_row expects.
            row_keys.push_back(
                PortRow{p->port.str(), p->pmtag.str(), p->svctag.str(), p->service_state != SERVICE_NONE});
        }
        if (!rows.empty())
            XmListAddItemsUnselected(scrolledList1, rows.data(), static_cast<int>(rows.size()), 1);
        // The list has made its own copies, so the strings are released here.
        for (XmString r : rows) XmStringFree(r);
        if (ports.size() == 0)
            show_message(MSG_INFORMATION, serialTopLevel,
                         MSG(84, "Sorry, no serial ports were found on this host."), false);
    });
    XtManageChild(scrolledList1);
    // Both items are switched off first, because an emptied list has no selection. Reselecting
    // below passes True for notification, so selectionCB switches them on again if a row is
    // selected.
    set_modify_sensitive(0);
    set_delete_sensitive(0);
    int count = 0;
    XtVaGetValues(scrolledList1, XmNitemCount, &count, nullptr);
    // The selection is restored by position, not by name, and positions past the new end are
    // dropped: of 2 and 5 in a list of 4 rows, only 2 is selected again.
    for (int p : keep)
        if (p <= count) XmListSelectPos(scrolledList1, p, True);
    svc.reset();
    set_frame_unbusy(serialTopLevel);
}
