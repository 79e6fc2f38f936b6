// The manager's windows for real: Motif widgets on an X display, the
// modem methods and the port monitor tables of the test host this runs in
// (in_xhost.sh starts the display; the test host gives /dev and /etc).
#include <gtest/gtest.h>

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "guard.h"
#include "portdesk.h"

namespace fs = std::filesystem;

namespace {

// ---- The host's ports and tables -------------------------------------------------

const char *const PMTAB = "/etc/saf/zsmon/_pmtab";

// A file that cannot be opened reads as empty text.
std::string read_file(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Missing parent directories are made first, since the tables lie in trees that host_with removes.
void write_file(const std::string &path, const std::string &text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// Ports under /dev/term and the services of monitor zsmon, one
// "SVCTAG:FLAGS:...:#COMMENT" line each.
void host_with(const std::vector<std::string> &ports, const std::vector<std::string> &services) {
    // Both trees go, so no port or service of an earlier test is left. Without ports /dev/term is
    // not even created.
    fs::remove_all("/dev/term");
    fs::remove_all("/etc/saf");
    if (!ports.empty()) fs::create_directories("/dev/term");
    // Each port gets its own minor number from its place in the list. Making the nodes needs the
    // privilege for mknod.
    unsigned minor = 0;
    for (const auto &p : ports)
        ASSERT_EQ(mknod(("/dev/term/" + p).c_str(), S_IFCHR | 0600, makedev(240, minor++)), 0);
    // The labels 9600, 4800 and 19200 defined here are the speeds the tests can write; a label
    // missing from this table is refused by the modify method.
    write_file("/etc/ttydefs",
               "9600:9600 hupcl:9600 sane hupcl::4800\n4800:4800:4800::9600\n"
               "19200:19200:19200::9600\n");
    // Registers zsmon as the port monitor whose services are in PMTAB.
    write_file("/etc/saf/_sactab", "# VERSION=1\nzsmon:ttymon::0:/usr/lib/saf/ttymon\t#\n");
    std::string pmtab = "# VERSION=1\n";
    for (const auto &s : services) pmtab += s + "\n";
    write_file(PMTAB, pmtab);
}

// The service tag is "tty" and the port's name, so port "a" is found as "ttya". The default flags
// "u" mean enabled with a utmp entry; a test passes "ux" for a disabled service.
std::string service_line(const std::string &port, const std::string &flags = "u",
                         const std::string &comment = "Terminal - Hardwired") {
    // The colon of the prompt is escaped, as a bare one would end the field and shift those after
    // it.
    return "tty" + port + ":" + flags + ":root:reserved:reserved:reserved:/dev/term/" + port +
           ":::/usr/bin/login::9600:ldterm,ttcompat:login\\: ::vt100:y:#" + comment;
}

// The pmtab line of service SVCTAG, split into its 17 fields and comment.
std::vector<std::string> pmtab_fields(const std::string &svctag) {
    std::istringstream in(read_file(PMTAB));
    for (std::string line; std::getline(in, line);) {
        // The colon belongs to the comparison: without it "ttya" would also match a service
        // "ttyab".
        if (line.rfind(svctag + ":", 0) != 0) continue;
        std::vector<std::string> f(1);
        size_t i = 0;
        // Stops behind the 17th separator. A backslash is dropped and the next character taken as
        // it is, so "login\\: " comes back as "login: ".
        for (; i < line.size() && f.size() <= 17; ++i) {
            if (line[i] == '\\')
                f.back() += line[++i];
            else if (line[i] == ':')
                f.emplace_back();
            else
                f.back() += line[i];
        }
        // The rest of the line is taken whole, so colons in the comment do not split it. A
        // complete line gives 18 elements, the comment at index 17.
        f.back() = line.substr(i);  // "#comment"
        return f;
    }
    // An empty vector means that no such service exists; the delete test relies on that.
    return {};
}

// ---- Driving the widgets ----------------------------------------------------------------

struct Answers {
    std::deque<int> queue;  // 1 OK, 0 Cancel; OK when empty
    std::vector<std::string> texts;
} answers;

// Plays the user for each message box: notes the text, then runs the box's OK or Cancel callbacks
// as a press of the button would. main installs it as message_hook.
void answer_hook(Widget box, const std::string &text) {
    answers.texts.push_back(text);
    int a = 1;
    if (!answers.queue.empty()) {
        // One answer is used up for each box, so a test queues them in the order in which its
        // boxes appear.
        a = answers.queue.front();
        answers.queue.pop_front();
    }
    XmAnyCallbackStruct cbs = {a ? XmCR_OK : XmCR_CANCEL, nullptr};
    XtCallCallbacks(box, a ? XmNokCallback : XmNcancelCallback, &cbs);
}

void pump() {
    // Waits until the server has handled all requests sent so far. Without it, events they cause
    // could still be on their way when the loop finds nothing pending.
    XSync(UxDisplay, False);
    while (XtAppPending(UxAppContext)) XtAppProcessEvent(UxAppContext, XtIMAll);
}

// Runs the callbacks directly, without a pointer event. This works on an insensitive widget too,
// so tests have to check sensitivity on their own.
void activate(Widget w) {
    ASSERT_NE(w, nullptr);
    XmAnyCallbackStruct cbs = {XmCR_ACTIVATE, nullptr};
    XtCallCallbacks(w, XmNactivateCallback, &cbs);
    pump();
}

// Positions count from 1. The True makes the list run its selection callback, so the program
// learns of each row as if it had been clicked.
void select_rows(const std::vector<int> &positions) {
    XmListDeselectAllItems(scrolledList1);
    for (int p : positions) XmListSelectPos(scrolledList1, p, True);
    pump();
}

std::vector<std::string> list_items() {
    // The table belongs to the list widget and must not be freed; the text that XmStringUnparse
    // makes from an item must be.
    XmStringTable items = nullptr;
    int n = 0;
    XtVaGetValues(scrolledList1, XmNitems, &items, XmNitemCount, &n, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        char *t = static_cast<char *>(
            XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
        out.push_back(t);
        XtFree(t);
    }
    return out;
}

// Unlike the items of a list, the label comes back as a copy, so both the compound string and its
// text are freed here.
std::string label_text(Widget w) {
    XmString s = nullptr;
    XtVaGetValues(w, XmNlabelString, &s, nullptr);
    char *t = static_cast<char *>(
        XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string out = t;
    XtFree(t);
    XmStringFree(s);
    return out;
}

std::string field_text(Widget w) {
    // The widget returns an allocated copy. XtFree accepts null, so the missing text needs no case
    // of its own.
    char *t = XmTextFieldGetString(w);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

// A missing widget is reported by name, but the null is still returned and the caller goes on with
// it.
Widget mw(const char *name) {
    Widget w = modify_widget(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The menu history is the item an option menu shows as chosen.
std::string menu_choice(Widget menu) {
    Widget h = nullptr;
    XtVaGetValues(menu, XmNmenuHistory, &h, nullptr);
    return h ? label_text(h) : "";
}

std::vector<std::string> menu_labels(Widget menu) {
    Widget pulldown = nullptr;
    XtVaGetValues(menu, XmNsubMenuId, &pulldown, nullptr);
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    std::vector<std::string> out;
    // Xt destroys in two phases: a removed item can remain among the children for a while, marked
    // as being destroyed. Such items are left out; the private core header is included for this
    // field.
    for (Cardinal i = 0; i < n; ++i)
        if (!kids[i]->core.being_destroyed) out.push_back(label_text(kids[i]));
    return out;
}

// Level 0 is Basic and 2 the most detailed. The notify argument is True because the callback has
// to rearrange the dialog.
void set_level(int level) {
    static const char *names[3] = {"toggleButtonGadget1", "toggleButtonGadget2", "toggleButtonGadget3"};
    XmToggleButtonGadgetSetState(mw(names[level]), True, True);
    pump();
}

// Tells whether the widget is managed by its parent, which does not prove that it is visible on
// the screen.
bool shown(Widget w) { return w && XtIsManaged(w); }

// All tests drive the same windows, created once in main. What one test leaves open or selected
// would reach the next, so SetUp closes the dialogs and clears the selection and the recorded
// answers.
class Portdesk : public ::testing::Test {
protected:
    void SetUp() override {
        answers = Answers();
        popdown_modify_and_pickers();
        if (host_dialog()) UxPopdownInterface(host_dialog());
        XmListDeselectAllItems(scrolledList1);
        pump();
    }
    // The list built anew from the host as it now is.
    void refresh() {
        // Cleared first because display_info restores the selection by position, and the rows may
        // now stand for other ports.
        XmListDeselectAllItems(scrolledList1);
        display_info();
        pump();
    }
};

// ---- Port list ------------------------------------------------------------------------

TEST_F(Portdesk, HostWithoutPortsSaysSoAndLeavesEditInsensitive) {
    host_with({}, {});
    refresh();
    EXPECT_TRUE(list_items().empty());
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(answers.texts[0], "Sorry, no serial ports were found on this host.");
    EXPECT_EQ(label_text(footerLabel), "Host: testhost");
    // Nothing can be selected in an empty list, so neither edit command has anything to work on.
    EXPECT_FALSE(XtIsSensitive(modify_menu_item()));
    EXPECT_FALSE(XtIsSensitive(delete_menu_item()));
}

TEST_F(Portdesk, RowsShowServicesDisabledServicesAndPortsWithout) {
    // Port b has no service, and the "x" in the flags of c disables its service: one row of each
    // kind.
    host_with({"a", "b", "c"}, {service_line("a"), service_line("c", "ux")});
    refresh();
    EXPECT_EQ(list_items(),
              (std::vector<std::string>{"a           zsmon           ttya            Terminal - Hardwired",
                                        "b" + std::string(27, ' ') + "<no service>",
                                        "c           zsmon           ttyc            <port disabled>"}));
    EXPECT_TRUE(answers.texts.empty());
    select_rows({2});
    // A port without a service can be modified too; that is how it gets one.
    EXPECT_TRUE(XtIsSensitive(modify_menu_item()));
    EXPECT_TRUE(XtIsSensitive(delete_menu_item()));
    // firstSelected counts from 0 and the list from 1, so position 2 is index 1.
    EXPECT_EQ(firstSelected, 1);
    // The selection survives a refresh by position.
    display_info();
    pump();
    EXPECT_EQ(selected_positions(), std::vector<int>{2});
    EXPECT_TRUE(XtIsSensitive(modify_menu_item()));
}

TEST_F(Portdesk, LongPortNameIsCutInTheRowButFindsItsOwnService) {
    // Two ports whose names agree in the first eight characters.
    host_with({"ttyUSBserial0", "ttyUSBserial1"},
              {"svc0:u:root::::/dev/term/ttyUSBserial0:::/usr/bin/login::9600::login\\: ::::#zero",
               "svc1:u:root::::/dev/term/ttyUSBserial1:::/usr/bin/login::9600::login\\: ::::#one"});
    refresh();
    auto rows = list_items();
    ASSERT_EQ(rows.size(), 2u);
    // Both rows show the same eight characters, so the row's text cannot tell which port was
    // chosen.
    EXPECT_EQ(read_row(rows[1]).port, "ttyUSBse");
    select_rows({2});
    activate(modify_menu_item());
    EXPECT_TRUE(answers.texts.empty());
    // The dialog has the full name, so the port was found by its row and not by the cut text.
    EXPECT_EQ(label_text(mw("label7")), "ttyUSBserial1");
    EXPECT_EQ(label_text(mw("label9")), "svc1");
    EXPECT_EQ(field_text(mw("textField3")), "one");
    // Writing goes to that port's service and no other.
    XmTextFieldSetString(mw("textField3"), const_cast<char *>("changed"));
    // pushButton2 is OK, which writes and closes the dialog; pushButton3 writes and keeps it open.
    activate(mw("pushButton2"));
    EXPECT_TRUE(answers.texts.empty());
    EXPECT_EQ(pmtab_fields("svc1").back(), "#changed");
    EXPECT_EQ(pmtab_fields("svc0").back(), "#zero");
}

// ---- Modify ------------------------------------------------------------------------------

TEST_F(Portdesk, ColonInCommentIsRefusedOncePerPortAndNothingIsWritten) {
    host_with({"a", "b", "c"}, {service_line("a"), service_line("b"), service_line("c")});
    refresh();
    std::string before = read_file(PMTAB);
    select_rows({1, 2, 3});
    activate(modify_menu_item());
    // With several ports selected the dialog cannot name one.
    EXPECT_EQ(label_text(mw("label7")), "multiple");
    set_level(1);
    XmTextFieldSetString(mw("textField3"), const_cast<char *>("line: one"));
    activate(mw("pushButton3"));
    // Each port is tried and refused separately, so the same message comes three times.
    ASSERT_EQ(answers.texts.size(), 3u);
    for (const auto &t : answers.texts)
        EXPECT_EQ(t,
                  "The operation failed with this status:\n"
                  "Invalid character ':' found in 'Comment' field.");
    EXPECT_EQ(read_file(PMTAB), before);
    EXPECT_TRUE(shown(modifyDialog));
    // The detail level belongs to the dialog and SetUp does not set it, so the test puts it back
    // to Basic.
    set_level(0);
}

TEST_F(Portdesk, HashInPromptStopsTheWholeApply) {
    host_with({"a"}, {service_line("a")});
    refresh();
    std::string before = read_file(PMTAB);
    select_rows({1});
    activate(modify_menu_item());
    set_level(1);
    XmTextFieldSetString(mw("textField2"), const_cast<char *>("login# "));
    activate(mw("pushButton2"));
    // Unlike the colon in a comment above, this character is reported once and ends the whole
    // request. In the table "#" starts the comment.
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("Invalid character '#' found in Login Prompt field."), std::string::npos);
    EXPECT_EQ(read_file(PMTAB), before);
    set_level(0);
}

TEST_F(Portdesk, BasicLevelSendsTheFixedLoginSettings) {
    host_with({"a", "b"}, {service_line("a")});
    refresh();
    // Position 2 is port b, which has no service: the write below has to create one.
    select_rows({2});
    activate(modify_menu_item());
    EXPECT_EQ(label_text(mw("label7")), "b");
    // Settings typed at the higher levels are not sent from Basic.
    set_level(2);
    XmTextFieldSetString(mw("textField2"), const_cast<char *>("who> "));
    XmTextFieldSetString(mw("textField4"), const_cast<char *>("/bin/sh"));
    XmTextFieldSetString(mw("textField5"), const_cast<char *>("ldterm"));
    XmToggleButtonGadgetSetState(mw("toggleButtonGadget9"), True, False);
    // Back to Basic before OK: the level at the time of writing decides which settings are sent,
    // not the level at which they were typed.
    set_level(0);
    // The terminal type is a Basic setting, so this value does reach the table.
    XmTextFieldSetString(mw("textField1"), const_cast<char *>("vt220"));
    activate(mw("pushButton2"));
    EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];
    // A new service takes the name of its port as its tag, so it is "b" and not "ttyb".
    auto f = pmtab_fields("b");
    // 17 fields and the comment.
    ASSERT_EQ(f.size(), 18u) << read_file(PMTAB);
    EXPECT_EQ(f[1], "u");  // utmp, enabled
    EXPECT_EQ(f[7], "");   // no connect on carrier
    EXPECT_EQ(f[9], "/usr/bin/login");
    EXPECT_EQ(f[10], "");  // timeout
    EXPECT_EQ(f[12], "ldterm,ttcompat");
    EXPECT_EQ(f[13], "login: ");
    EXPECT_EQ(f[15], "vt220");
    // OK closed the dialog; the list shows the new service in the same row.
    EXPECT_FALSE(shown(modifyDialog));
    // The first 24 columns are the port in 8, a gap of 4 and the monitor tag in 12.
    EXPECT_EQ(list_items()[1].substr(0, 24), "b           zsmon       ");
    EXPECT_EQ(selected_positions(), std::vector<int>{2});
}

TEST_F(Portdesk, ServiceEnableOffWritesThenDisables) {
    host_with({"a"}, {service_line("a")});
    refresh();
    select_rows({1});
    activate(modify_menu_item());
    Widget enable = mw("toggleButtonGadget4");
    EXPECT_TRUE(XmToggleButtonGadgetGetState(enable));
    EXPECT_TRUE(XtIsSensitive(mw("textField1")));
    // The notify argument is True so that the callback runs; it makes the other settings
    // insensitive.
    XmToggleButtonGadgetSetState(enable, False, True);
    EXPECT_FALSE(XtIsSensitive(mw("textField1")));
    EXPECT_FALSE(XtIsSensitive(mw("menu3")));
    // The switch itself must stay usable, or the service could not be turned on again.
    EXPECT_TRUE(XtIsSensitive(enable));
    // A program can set the text of an insensitive field. The value has to be written even though
    // the service is being disabled.
    XmTextFieldSetString(mw("textField1"), const_cast<char *>("ansi"));
    activate(mw("pushButton3"));
    EXPECT_TRUE(answers.texts.empty());
    auto f = pmtab_fields("ttya");
    ASSERT_FALSE(f.empty());
    // The "x" flag marks the disabled service, and the terminal type below shows that the settings
    // were written as well.
    EXPECT_NE(f[1].find('x'), std::string::npos);
    EXPECT_EQ(f[15], "ansi");
    EXPECT_NE(list_items()[0].find("<port disabled>"), std::string::npos);
    // Apply keeps the dialog, filled again from the host: the service is off.
    EXPECT_TRUE(shown(modifyDialog));
    EXPECT_FALSE(XmToggleButtonGadgetGetState(enable));
    // Switched on again: written and enabled.
    XmToggleButtonGadgetSetState(enable, True, True);
    activate(mw("pushButton3"));
    EXPECT_TRUE(answers.texts.empty());
    // Exactly "u": the "x" is gone and no other flag was added.
    EXPECT_EQ(pmtab_fields("ttya")[1], "u");
    EXPECT_EQ(list_items()[0].find("<port disabled>"), std::string::npos);
}

TEST_F(Portdesk, TemplatesSetOptionsAndSensitivity) {
    host_with({"a"}, {service_line("a")});
    refresh();
    select_rows({1});
    activate(modify_menu_item());
    // 4800 differs from the service's 9600, so a template that resets the speed can be told from
    // one that leaves it.
    check_menu(baud_rate_menu(), "4800", baudRateCB, 1);
    XmTextFieldSetString(mw("textField2"), const_cast<char *>("kept> "));
    activate(mw("menu1_p1_b3"));  // Modem - Dial out Only
    EXPECT_EQ(field_text(mw("textField3")), "Modem - Dial-Out Only");
    EXPECT_TRUE(XmToggleButtonGadgetGetState(mw("toggleButtonGadget5")));
    EXPECT_FALSE(XtIsSensitive(mw("textField4")));
    EXPECT_FALSE(XtIsSensitive(mw("menu4")));
    // The dial-out template keeps the speed already chosen; the hardwired one below sets 9600.
    EXPECT_EQ(menu_choice(baud_rate_menu()), "4800");
    activate(mw("menu1_p1_b4"));  // Modem - Bidirectional
    EXPECT_TRUE(XtIsSensitive(mw("textField4")));
    EXPECT_TRUE(XmToggleButtonGadgetGetState(mw("toggleButtonGadget6")));
    EXPECT_FALSE(XmToggleButtonGadgetGetState(mw("toggleButtonGadget5")));
    activate(mw("menu1_p1_b1"));  // Terminal - Hardwired
    EXPECT_EQ(menu_choice(baud_rate_menu()), "9600");
    EXPECT_TRUE(XmToggleButtonGadgetGetState(mw("toggleButtonGadget7")));
    // None of the three templates has touched the prompt typed before them.
    EXPECT_EQ(field_text(mw("textField2")), "kept> ");
}

TEST_F(Portdesk, DetailLevelsFixTheDialogHeight) {
    host_with({"a"}, {service_line("a")});
    refresh();
    select_rows({1});
    activate(modify_menu_item());
    // The height limits are resources of the dialog's shell, not of the form inside it.
    Widget shell = XtParent(modifyDialog);
    // Equal limits mean that the window manager cannot change the height. The helper checks this
    // each time it is called and returns the one value.
    auto heights = [&] {
        int mn = 0, mx = 0;
        XtVaGetValues(shell, XmNminHeight, &mn, XmNmaxHeight, &mx, nullptr);
        EXPECT_EQ(mn, mx);
        return mn;
    };
    set_level(0);
    int basic = heights();
    set_level(2);
    int expert = heights();
    EXPECT_TRUE(shown(mw("form6")));
    EXPECT_TRUE(shown(mw("form7")));
    set_level(0);
    EXPECT_FALSE(shown(mw("form6")));
    EXPECT_FALSE(shown(mw("form7")));
    // The two extra forms must add more than 100 pixels, and returning to Basic must give back
    // exactly the first height.
    EXPECT_GT(expert, basic + 100);
    EXPECT_EQ(heights(), basic);
}

TEST_F(Portdesk, CheckMenuAndPickersAddAValueOnce) {
    host_with({"a"}, {service_line("a")});
    refresh();
    select_rows({1});
    activate(modify_menu_item());
    Widget baud = baud_rate_menu();
    // The first call adds the value and selects it; the second must find it there.
    check_menu(baud, "57600", baudRateCB, 1);
    check_menu(baud, "57600", baudRateCB, 1);
    auto labels = menu_labels(baud);
    ASSERT_GE(labels.size(), 2u);
    // "Other..." stays last, so a new value is put in front of it.
    EXPECT_EQ(labels.back(), "Other...");
    EXPECT_EQ(labels[labels.size() - 2], "57600");
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "57600"), 1);
    EXPECT_EQ(menu_choice(baud), "57600");

    // "Other..." opens the picker; its OK selects an existing item.
    Widget pulldown = nullptr;
    XtVaGetValues(baud, XmNsubMenuId, &pulldown, nullptr);
    // Looks the item up anew on each call, because the array of children can change when the menu
    // gains an item. It relies on "Other..." being the last child.
    auto other = [&] {
        WidgetList kids = nullptr;
        Cardinal n = 0;
        XtVaGetValues(pulldown, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
        return kids[n - 1];
    };
    // Running the callback alone does not move the menu's choice as a real click would, so it is
    // set by hand first.
    XtVaSetValues(baud, XmNmenuHistory, other(), nullptr);
    activate(other());
    ASSERT_NE(baudRateDialog, nullptr);
    Widget form = XtNameToWidget(baudRateDialog, "form4");
    EXPECT_TRUE(shown(form));
    XmTextFieldSetString(XtNameToWidget(form, "textField12"), const_cast<char *>("19200"));
    Widget mbox = XtNameToWidget(form, "mbox");
    XmAnyCallbackStruct ok = {XmCR_OK, nullptr};
    XtCallCallbacks(mbox, XmNokCallback, &ok);
    EXPECT_EQ(menu_choice(baud), "19200");
    EXPECT_FALSE(shown(form));
    // 19200 was in the menu already, so choosing it through the picker adds nothing.
    EXPECT_EQ(menu_labels(baud).size(), labels.size());
    // Cancel shows the confirmed value again.
    XtVaSetValues(baud, XmNmenuHistory, other(), nullptr);
    activate(other());
    XmAnyCallbackStruct cancel = {XmCR_CANCEL, nullptr};
    XtCallCallbacks(mbox, XmNcancelCallback, &cancel);
    EXPECT_EQ(menu_choice(baud), "19200");
}

// ---- Delete and host ---------------------------------------------------------------------

TEST_F(Portdesk, DeleteReportsPortsWithoutServiceAndDeletesTheOthers) {
    host_with({"a", "b", "c"}, {service_line("a"), service_line("c")});
    refresh();
    select_rows({1, 2, 3});
    // The queue is empty, so the confirmation is answered with OK.
    activate(delete_menu_item());
    ASSERT_EQ(answers.texts.size(), 2u);
    EXPECT_EQ(answers.texts[0], "     Really delete service on selected port(s)?     ");
    // Port b stands between the other two and its failure must not stop the work: a before it and
    // c after it are both deleted.
    EXPECT_EQ(answers.texts[1], "Service for port 'b' does not exist.  Delete failed. ");
    EXPECT_TRUE(pmtab_fields("ttya").empty());
    EXPECT_TRUE(pmtab_fields("ttyc").empty());
    for (const auto &row : list_items()) EXPECT_NE(row.find("<no service>"), std::string::npos);
}

TEST_F(Portdesk, DeleteCancelledChangesNothing) {
    host_with({"a"}, {service_line("a")});
    refresh();
    select_rows({1});
    std::string before = read_file(PMTAB);
    // Cancels the confirmation. No further box may follow, hence the single text below.
    answers.queue = {0};
    activate(delete_menu_item());
    EXPECT_EQ(answers.texts.size(), 1u);
    EXPECT_EQ(read_file(PMTAB), before);
}

TEST_F(Portdesk, HostDialogListsAHostOnceAndKeepsTheOldHostAfterAFailure) {
    host_with({"a"}, {service_line("a")});
    refresh();
    open_hostDialog();
    Widget box = host_dialog();
    ASSERT_NE(box, nullptr);
    Widget list = XmSelectionBoxGetChild(box, XmDIALOG_LIST);
    Widget text = XmSelectionBoxGetChild(box, XmDIALOG_TEXT);
    XmTextSetString(text, const_cast<char *>("testhost"));
    // Apply takes the host and leaves the dialog open, while OK closes it on success.
    XmAnyCallbackStruct apply = {XmCR_APPLY, nullptr};
    XtCallCallbacks(box, XmNapplyCallback, &apply);
    pump();
    int count = 0;
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    // The host in use is entered again and must not be listed twice.
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(shown(box));
    EXPECT_TRUE(answers.texts.empty());

    XmTextSetString(text, const_cast<char *>("bad host"));
    XmAnyCallbackStruct ok = {XmCR_OK, nullptr};
    answers.queue = {0};  // do not ask for the details
    XtCallCallbacks(box, XmNokCallback, &ok);
    pump();
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("'bad host' is not a valid host name."), std::string::npos);
    // Both the name buffer and the context must still hold the old host; with only one of them
    // kept, the footer and the operations could mean different hosts.
    EXPECT_STREQ(Host, "testhost");
    EXPECT_STREQ(string_to_char_star(serialPortContext->host()), "testhost");
    EXPECT_TRUE(shown(box));
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    EXPECT_EQ(count, 1);
    // The port list of the old host is still there.
    EXPECT_EQ(list_items().size(), 1u);

    // A name too long for the host buffer is refused, not cut.
    answers = Answers();
    answers.queue = {0};
    std::string longname(300, 'h');
    XmTextSetString(text, const_cast<char *>(longname.c_str()));
    XtCallCallbacks(box, XmNokCallback, &ok);
    pump();
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_NE(answers.texts[0].find("A host name has at most 255 characters."), std::string::npos);
    EXPECT_STREQ(Host, "testhost");

    XmTextSetString(text, const_cast<char *>("localhost"));
    XtCallCallbacks(box, XmNokCallback, &ok);
    pump();
    EXPECT_FALSE(shown(box));
    XtVaGetValues(list, XmNitemCount, &count, nullptr);
    // testhost and localhost; neither of the two refused names was added.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(label_text(footerLabel), "Host: localhost");
    // Back to this host for the other tests.
    XmTextSetString(text, const_cast<char *>("testhost"));
    // Host and the context are global and outlive the test.
    XtCallCallbacks(box, XmNokCallback, &ok);
    pump();
}

TEST_F(Portdesk, LauncherContextChoosesTheHostWhenUsable) {
    host_with({"a"}, {service_line("a")});
    write_file("/usr/zanth/etc/appreg.db", "SerialPort portdesk portdesk class ufs\n");
    write_file("/usr/zanth/etc/classreg.db",
               "Host Host ROOT host.xbm xbm host.xbm xbm\n"
               "SerialPort Ports Host port.xbm xbm port.xbm xbm\n");
    // Each case gives the launcher's name service and object, the host that must result and the
    // number of message boxes expected.
    struct {
        const char *nameservice, *object, *host;
        size_t messages;
    } cases[] = {
        {"ufs", "localhost", "localhost", 0},
        {"nis", "localhost", "testhost", 0},  // not the default name service
        {"ufs", "", "testhost", 0},           // no host in the object
        {"ufs", "bad host", "testhost", 1},   // no context for it: shown, local kept
    };
    for (const auto &c : cases) {
        answers = Answers();
        // Only the bad host name brings up a box, and its offer of details is declined.
        answers.queue = {0};
        setenv("_ADMIN_NAMESERVICE", c.nameservice, 1);
        setenv("_ADMIN_TRANSPORT", "quib", 1);
        setenv("_ADMIN_CLASS", "SerialPort", 1);
        setenv("_ADMIN_METHOD", "portdesk", 1);
        setenv("_ADMIN_OBJECT", c.object, 1);
        // A new local context for each round, so a host taken over in one case cannot pass for the
        // result of the next.
        delete serialPortContext;
        serialPortContext = new AdminContext(0, 1);
        getLauncherContext(0, nullptr);
        pump();
        EXPECT_STREQ(Host, c.host) << c.object;
        EXPECT_EQ(label_text(footerLabel), std::string("Host: ") + c.host) << c.object;
        EXPECT_EQ(answers.texts.size(), c.messages) << c.object;
        EXPECT_EQ(list_items().size(), 1u);
    }
    // Removed so that later tests do not start with a launcher's settings.
    for (const char *v :
         {"_ADMIN_NAMESERVICE", "_ADMIN_TRANSPORT", "_ADMIN_CLASS", "_ADMIN_METHOD", "_ADMIN_OBJECT"})
        unsetenv(v);
    delete serialPortContext;
    serialPortContext = new AdminContext(0, 1);
    // strncpy fills the rest of the buffer with zeros, so nothing of a longer name remains.
    std::strncpy(Host, "testhost", sizeof Host);
}

TEST_F(Portdesk, AnotherHostIsReachedThroughTheTransport) {
    // "otherhost" is reached through a transport that runs the agent here,
    // and notes the host it was asked for.
    host_with({"a", "b"}, {service_line("a")});
    // The name resolves to a loopback address, so the "other" host is this one and its tables can
    // be read directly.
    write_file("/etc/hosts", read_file("/etc/hosts") + "127.0.0.2 otherhost\n");
    // The directory of the test program goes to the front of PATH, so programs beside it are found
    // first.
    std::string bin = fs::read_symlink("/proc/self/exe").parent_path();
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
    setenv("ADM_RSH", LOOP_RSH, 1);
    setenv("LOOP_RSH_LOG", "/tmp/rsh.log", 1);
    std::strncpy(Host, "otherhost", sizeof Host);
    // Host alone changes nothing yet; setContext builds the context for it and returns 1 on
    // success.
    ASSERT_EQ(setContext(serialTopLevel), 1);
    refresh();
    EXPECT_EQ(label_text(footerLabel), "Host: otherhost");
    ASSERT_EQ(list_items().size(), 2u);
    // Port b has no service. OK with the dialog as it opens must create one through the transport.
    select_rows({2});
    activate(modify_menu_item());
    activate(mw("pushButton2"));
    EXPECT_TRUE(answers.texts.empty()) << answers.texts[0];
    EXPECT_FALSE(pmtab_fields("b").empty());
    std::string log = read_file("/tmp/rsh.log");
    // The transport's log shows that the call really went through it and was not handled locally.
    EXPECT_NE(log.find("otherhost\n"), std::string::npos);
    // list, look-ups, modify and enable all went there.
    EXPECT_GE(std::count(log.begin(), log.end(), '\n'), 4);
    unsetenv("ADM_RSH");
    std::strncpy(Host, "testhost", sizeof Host);
    // Builds the local context again after the transport setting is gone, for the tests that
    // follow.
    ASSERT_EQ(setContext(serialTopLevel), 1);
}

// ---- Error display -----------------------------------------------------------------------

TEST_F(Portdesk, ErrorsWithATraceOfferTheDetails) {
    char text[] = "testhost.attach_modem_port: pmadm: The table could not be written.";
    // OK to the question about details, so a second box with the trace follows.
    answers.queue = {1};
    display_errmsg(text, serialTopLevel);
    // The first box shows only the message and the offer; the second separates trace and message.
    ASSERT_EQ(answers.texts.size(), 2u);
    EXPECT_EQ(answers.texts[0],
              "The operation failed with this status:\nThe table could not be written.\n\n"
              "\nDo you want to see a more detailed error message?");
    EXPECT_EQ(answers.texts[1],
              "The operation failed with this status:\n\nTrace--   \n"
              "testhost.attach_modem_port: pmadm\n\nMessage--   \n"
              "The table could not be written.");
    answers = Answers();
    answers.queue = {0};
    display_errmsg(text, serialTopLevel);
    // Declined, so the trace is not shown.
    EXPECT_EQ(answers.texts.size(), 1u);
    // Guarded blocks nest and unwind to the innermost one.
    answers = Answers();
    bool inner_done = false, after_inner = false;
    bool outer = guarded(serialTopLevel, [&] {
        guarded(serialTopLevel, [&] {
            // Does not return: control leaves the inner block at once and inner_done stays false.
            raise_exception(EXC_NOT_FOUND, "Service not found.", EXCEPTION_RECOVERABLE);
            inner_done = true;
        });
        after_inner = true;
    });
    // The inner block dealt with the exception, so the outer one ran to its end and counts as
    // successful.
    EXPECT_TRUE(outer);
    EXPECT_FALSE(inner_done);
    EXPECT_TRUE(after_inner);
    // Each guarded block has taken its handler away again, on the normal path and after an
    // exception.
    EXPECT_EQ(handler_depth(), 0);
    // One box only: a text without a trace has no details to offer.
    EXPECT_EQ(answers.texts,
              std::vector<std::string>{"The operation failed with this status:\nService not found."});
}

TEST_F(Portdesk, MethodErrorsAreShownWithTheMethodText) {
    // A port the tables name under a tty label /etc/ttydefs lacks.
    host_with({"a"}, {service_line("a")});
    refresh();
    select_rows({1});
    activate(modify_menu_item());
    // The menu accepts any value and adds it; the refusal comes from the method when it looks the
    // label up.
    check_menu(baud_rate_menu(), "nosuchlabel", baudRateCB, 1);
    answers.queue = {1};
    activate(mw("pushButton3"));
    ASSERT_EQ(answers.texts.size(), 2u) << answers.texts[0];
    EXPECT_NE(answers.texts[1].find("Trace--   \nattach_modem_port\n"), std::string::npos);
    EXPECT_NE(answers.texts[1].find("The entry 'nosuchlabel' is not present in the /etc/ttydefs file"),
              std::string::npos);
    // A failed write leaves the dialog open, so the entries can be corrected.
    EXPECT_TRUE(shown(modifyDialog));
}

}  // namespace

// Starts the application once for all tests and then lets them drive it without the usual event
// loop; they handle events through pump.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Runs after InitGoogleTest, which takes its own options out of argv, so the toolkit does not
    // see them.
    portdesk_start(&argc, argv);
    // Must be set before the first test: nobody is there to press a button in a message box.
    message_hook = answer_hook;
    // The tests expect this name in the footer, whatever the machine is called.
    std::strncpy(Host, "testhost", sizeof Host);
    pump();
    return RUN_ALL_TESTS();
}
