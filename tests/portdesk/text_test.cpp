// The manager's text rules and the reading of listing lines, without a
// display.
#include <gtest/gtest.h>

#include "admin.h"
#include "text.h"

namespace {

// The formats are derived from the column widths, so build has to run before a row is formatted.
RowFormats standard() {
    RowFormats f;
    f.build();
    return f;
}

TEST(RowFormat, BuildsBothFormatsFromTheWidths) {
    RowFormats f = standard();
    EXPECT_STREQ(f.active, "%-8.8s    %-12.12s    %-12.12s    %-.80s");
    EXPECT_STREQ(f.inactive, "%-8.8s    %-12.12s    %s");
    // A new width takes effect only with the next build, and here it changes just the first
    // column.
    f.port = 11;
    f.build();
    EXPECT_STREQ(f.active, "%-11.11s    %-12.12s    %-12.12s    %-.80s");
}

TEST(RowFormat, RowsByServiceState) {
    RowFormats f = standard();
    // State 0 shows the comment and state 1 the given text for a disabled port in its place. State
    // 2 uses the short format, without a service tag.
    EXPECT_EQ(format_row(f, 0, "a", "zsmon", "ttya", "Terminal", "<port disabled>"),
              "a           zsmon           ttya            Terminal");
    EXPECT_EQ(format_row(f, 1, "a", "zsmon", "ttya", "Terminal", "<port disabled>"),
              "a           zsmon           ttya            <port disabled>");
    // "b" is padded to 8 columns with 7 blanks; 4 blanks, the 12 of the empty monitor tag and 4
    // more follow.
    EXPECT_EQ(format_row(f, 2, "b", "", "", "", "<port disabled>"),
              "b" + std::string(7 + 4 + 12 + 4, ' ') + "<no service>");
    std::string longc(100, 'c');
    // The comment is cut at 80 characters and the row is 124 long. The format does not pad shorter
    // comments, as the rows above show.
    EXPECT_EQ(format_row(f, 0, "a", "m", "s", longc, "").size(), 8 + 4 + 12 + 4 + 12 + 4 + 80u);
}

// read_row undoes format_row using nothing but the row's text. For a port without a service the
// words "<no service>" must not come back as a service tag.
TEST(RowFormat, ReadBackGivesTheWordsAndCutNames) {
    RowFormats f = standard();
    struct {
        std::string row, port, pmtag, svctag;
        bool service;
    } cases[] = {
        {format_row(f, 0, "ttyS0", "zsmon", "ttyS0", "Modem - Dial-In Only", ""), "ttyS0", "zsmon", "ttyS0",
         true},
        {format_row(f, 1, "a", "zsmon", "ttya", "", "<port disabled>"), "a", "zsmon", "ttya", true},
        {format_row(f, 2, "b", "", "", "", ""), "b", "", "", false},
        // Longer than their columns: the row holds, and gives back, the cut names.
        {format_row(f, 0, "ttyUSB_console_12", "monitor_number_one", "service_tag_long", "x", ""), "ttyUSB_c",
         "monitor_numb", "service_tag_", true},
    };
    for (const auto &c : cases) {
        RowWords w = read_row(c.row);
        EXPECT_EQ(w.port, c.port) << c.row;
        EXPECT_EQ(w.pmtag, c.pmtag) << c.row;
        EXPECT_EQ(w.svctag, c.svctag) << c.row;
        EXPECT_EQ(w.has_service, c.service) << c.row;
    }
}

// Leading words without blanks that end in a colon are the trace, and what follows is the message;
// "host1.attach_modem_port: pmadm: " yields both words. A colon between quotes, at the very start
// or behind a phrase of several words stays in the message.
TEST(ErrorText, SplitsTraceFromMessage) {
    struct {
        const char *text, *trace, *message;
    } cases[] = {
        {"host1.attach_modem_port: pmadm: The service could not be added.\n",
         "host1.attach_modem_port: pmadm", "The service could not be added."},
        {"Service not found.", "", "Service not found."},
        {"Invalid character ':' found in 'Comment' field.", "",
         "Invalid character ':' found in 'Comment' field."},
        {"attach_modem_port:\tCould not set value", "attach_modem_port", "Could not set value"},
        {"attach_modem_port: remote pmadm process returned error:\nunknown failure", "attach_modem_port",
         "remote pmadm process returned error:\nunknown failure"},
        {"enum_modem_ports:", "enum_modem_ports", ""},
        {":leading colon text", "", ":leading colon text"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        std::string trace, message;
        split_error(c.text, trace, message);
        EXPECT_EQ(trace, c.trace) << c.text;
        EXPECT_EQ(message, c.message) << c.text;
    }
}

TEST(ErrorText, BreaksLongMessagesAtBlanks) {
    // 300 columns of ten-letter words: three lines, each at most 120 wide.
    std::string words;
    while (words.size() < 300) words += std::string(words.empty() ? "" : " ") + "abcdefghi";
    // The loop ends with 31 words and 309 characters. Cutting to 300 leaves thirty whole words,
    // 299 characters, and one final blank.
    words.resize(300);
    std::string out = break_lines(words);
    int lines = 1;
    size_t start = 0;
    // Runs one step past the end so that the last line, which no newline closes, is measured too.
    for (size_t i = 0; i <= out.size(); ++i)
        if (i == out.size() || out[i] == '\n') {
            EXPECT_LE(i - start, 120u);
            if (i < out.size()) ++lines;
            start = i + 1;
        }
    // Twelve words take 119 columns and a thirteenth would not fit, so thirty words need three
    // lines.
    EXPECT_EQ(lines, 3);
    std::string joined = out;
    for (char &c : joined)
        if (c == '\n') c = ' ';
    // A break takes the place of a blank: turning the newlines back gives the input, with nothing
    // added or lost.
    EXPECT_EQ(joined, words);

    // Short texts and texts whose newlines already keep lines short stay.
    EXPECT_EQ(break_lines("short text"), "short text");
    // 201 characters in all, but the width counts from the last newline, so neither line is too
    // long.
    std::string lined = std::string(100, 'a') + "\n" + std::string(100, 'b');
    EXPECT_EQ(break_lines(lined), lined);

    // No blank to break at: cut every 120 columns, keeping the newlines.
    std::string solid = std::string(50, 'x') + "\n" + std::string(250, 'y');
    // With no blank to replace, the newline is inserted: 250 becomes 120, 120 and 10.
    EXPECT_EQ(break_lines(solid), std::string(50, 'x') + "\n" + std::string(120, 'y') + "\n" +
                                      std::string(120, 'y') + "\n" + std::string(10, 'y'));
}

TEST(Help, KindLetters) {
    // The letter before ".hlp" decides: h gives P, r gives R, and other names, even one without a
    // dot, give C.
    EXPECT_EQ(help_kind("baud.h.hlp"), 'P');
    EXPECT_EQ(help_kind("pmtag.h.hlp"), 'P');
    EXPECT_EQ(help_kind("mod_serial_win.r.hlp"), 'R');
    EXPECT_EQ(help_kind("serial.t.hlp"), 'C');
    EXPECT_EQ(help_kind("nodot"), 'C');
    EXPECT_EQ(check_for_colon("a:b"), 1);
    EXPECT_EQ(check_for_colon("ab"), 0);
}

TEST(Listing, ReadsEveryField) {
    // The line uses each optional field. "ux" stands for utmp entry and disabled, "bcI" for the
    // three port flags checked below, and "\\:" for a colon that does not end the prompt.
    SerialPort p;
    ASSERT_TRUE(parse_listing_line(
        "ttymon0:ttymon:ttyb:ux:root:/dev/term/b:bcI::/usr/bin/login:30:contty:ldterm,ttcompat:"
        "login\\: ::vt100:n:#my: #modem",
        p));
    EXPECT_EQ(p.pmtag.str(), "ttymon0");
    EXPECT_EQ(p.svctag.str(), "ttyb");
    // The keys are filled along with the tags and start out equal to them.
    EXPECT_EQ(p.pmtag_key.str(), "ttymon0");
    EXPECT_EQ(p.svctag_key.str(), "ttyb");
    EXPECT_EQ(p.service_state, SERVICE_DISABLED);
    EXPECT_EQ(p.create_utmp, 1);
    EXPECT_EQ(p.identity.str(), "root");
    EXPECT_EQ(p.device.str(), "/dev/term/b");
    EXPECT_EQ(p.bidirectional, 1);
    EXPECT_EQ(p.connect_on_carrier, 1);
    EXPECT_EQ(p.initialize_only, 1);
    EXPECT_EQ(p.service.str(), "/usr/bin/login");
    EXPECT_EQ(p.timeout.str(), "30");
    EXPECT_EQ(p.baud_rate.str(), "contty");
    EXPECT_EQ(p.modules.str(), "ldterm,ttcompat");
    EXPECT_EQ(p.prompt.str(), "login: ");
    EXPECT_EQ(p.terminal_type.str(), "vt100");
    EXPECT_EQ(p.software_carrier, 0);
    // Behind the first "#" everything is comment, further colons and "#" included.
    EXPECT_EQ(p.comment.str(), "my: #modem");

    SerialPort q;
    // The same layout with the optional fields empty: no flags mean enabled and no utmp entry, and
    // an empty carrier field reads as 0 just like "n".
    ASSERT_TRUE(parse_listing_line("zsmon:ttymon:a:::/dev/term/a:::/bin/sh::9600::::::#", q));
    EXPECT_EQ(q.service_state, SERVICE_ENABLED);
    EXPECT_EQ(q.create_utmp, 0);
    EXPECT_EQ(q.software_carrier, 0);
    EXPECT_EQ(q.comment.str(), "");
}

TEST(Listing, RefusesLinesThatAreNotServices) {
    // In order: nothing at all, too few fields, no "#" at the end, an empty monitor tag, and a
    // line ending in a lone backslash, which has no character left to escape.
    for (const char *line : {"", "zsmon:ttymon:a", "zsmon:ttymon:a:::/dev/term/a:::/bin/sh::9600::::::",
                             ":ttymon:a:::/dev/term/a:::/bin/sh::9600::::::#",
                             "zsmon:ttymon:a:::/dev/term/a:::/bin/sh::9600:::::\\"}) {
        SerialPort p;
        EXPECT_FALSE(parse_listing_line(line, p)) << line;
    }
}

TEST(SerialPortRecord, CopiesTheModelForAPort) {
    SerialPort model;
    model.pmtag = "zsmon";
    model.baud_rate = "9600";
    // The port's name becomes the service tag as well, and the rest comes from the model.
    SerialPort p("ttyS1", model);
    EXPECT_EQ(p.port.str(), "ttyS1");
    EXPECT_EQ(p.svctag.str(), "ttyS1");
    EXPECT_EQ(p.pmtag.str(), "zsmon");
    EXPECT_EQ(p.baud_rate.str(), "9600");
    // Setting the tag of the model did not set its key, so the copy has none either.
    EXPECT_TRUE(p.pmtag_key.empty());
}

}  // namespace

#include <nl_types.h>

namespace {

// The catalogue built from catalogs/portdesk.msg: blanks at either end of a
// text are part of it, and a message it lacks gives the default.
TEST(Catalogue, KeepsBlanksAndFallsBackToTheDefault) {
    nl_catd cat = catopen(PORTDESK_CATALOGUE, 0);
    // catopen reports failure as -1 and not as null.
    ASSERT_NE(cat, reinterpret_cast<nl_catd>(-1));
    EXPECT_STREQ(catgets(cat, 5, 85, "?"), "     Really delete service on selected port(s)?     ");
    EXPECT_STREQ(catgets(cat, 5, 101, "?"), "The operation failed ");
    EXPECT_STREQ(catgets(cat, 5, 103, "?"), "\nDo you want to see a more detailed error message?");
    EXPECT_STREQ(catgets(cat, 5, 82, "?"), "Host: %s");
    // Set 5 has no message 90, and set 4 below has no message 85 although set 5 does.
    EXPECT_STREQ(catgets(cat, 5, 90, "default"), "default");
    EXPECT_STREQ(catgets(cat, 4, 85, "default"), "default");
    catclose(cat);
}

}  // namespace
