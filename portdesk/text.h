// Text rules of the manager that need no display: list rows and reading
// them back, error texts split into trace and message, line breaking, and
// help kinds.
#pragma once

#include <string>

struct RowFormats {
    int port = 8, pmtag = 12, svctag = 12, comment = 80;
    char active[64] = "";
    char inactive[64] = "";
    void build();
};

// One list row for a port: state 0 enabled, 1 disabled (DISABLED_TEXT in
// the comment column), 2 no service.
std::string format_row(const RowFormats &f, int state, const std::string &port, const std::string &pmtag,
                       const std::string &svctag, const std::string &comment,
                       const std::string &disabled_text);

// The words of a row: port name, port monitor tag and service tag; a row
// whose second word begins with "<" has no service and no tags.
struct RowWords {
    std::string port, pmtag, svctag;
    bool has_service = false;
};
RowWords read_row(const std::string &row);

// An error text split into its trace (the chain of "name:" prefixes) and
// the message proper, the message broken into lines of at most 120 columns.
void split_error(const std::string &text, std::string &trace, std::string &message);
std::string break_lines(const std::string &message, size_t width = 120);

// The help viewer's kind letter for a help file name.
char help_kind(const char *file);

int check_for_colon(const char *text);
