/*
 * Tests parse_db_buffer, which splits one line into a linked list of columns. It is tried in two
 * ways: on search paths, where each colon separates two fields, and on table lines, where a run of
 * blanks separates once and a comment character can void the line. The split helper collects the
 * list into a vector and frees it.
 */
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "hostcfg_parse.h"

namespace {

// The columns of TEXT, with the result checked against their number.
std::vector<std::string> split(const char *text, const char *seps, const char *comment) {
    // Not null on purpose: for a line without columns the function itself must set the list to
    // null, or the loop would follow this address.
    col_list *list = reinterpret_cast<col_list *>(1);
    int n = parse_db_buffer(text, seps, comment, &list);
    std::vector<std::string> cols;
    for (col_list *c = list; c;) {
        cols.emplace_back(c->text);
        // Read before the node is freed.
        col_list *next = c->next;
        std::free(c);
        c = next;
    }
    EXPECT_EQ(n, static_cast<int>(cols.size())) << text;
    return cols;
}

using Cols = std::vector<std::string>;

// A colon has a field on either side even if it is empty, so ":" gives two, yet an empty text
// gives none.
TEST(ParseDbBuffer, SearchPathKeepsEveryField) {
    struct Case {
        const char *text;
        Cols cols;
    } cases[] = {
        {"/usr/bin::/bin", {"/usr/bin", "", "/bin"}},
        {":/bin", {"", "/bin"}},
        {"/bin:", {"/bin", ""}},
        {":", {"", ""}},
        {"/my dir:/a\tb", {"/my dir", "/a\tb"}},
        {"/x\n", {"/x"}},
        {"", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(split(c.text, ":", nullptr), c.cols) << c.text;
}

// "#" starts a comment only as the first character that is not blank; in "a #b" it is text.
TEST(ParseDbBuffer, TableLinesSplitAtBlankRuns) {
    struct Case {
        const char *text;
        Cols cols;
    } cases[] = {
        {"/dev/swap\t-  -\tswap - no -\n", {"/dev/swap", "-", "-", "swap", "-", "no", "-"}},
        {"  a b c  \n", {"a", "b", "c"}},
        {"# /dev/x - /x ufs 1 yes -\n", {}},
        {"\t  # indented comment\n", {}},
        {"a #b\n", {"a", "#b"}},
        {" \t \n", {}},
        {"\n", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(split(c.text, "\t ", "#"), c.cols) << c.text;
    // Without a comment character "#" is text like any other.
    EXPECT_EQ(split("# x", "\t ", nullptr), (Cols{"#", "x"}));
}

TEST(ParseDbBuffer, RefusesNullArguments) {
    col_list *list = reinterpret_cast<col_list *>(1);
    errno = 0;
    EXPECT_EQ(parse_db_buffer(nullptr, ":", nullptr, &list), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(list, nullptr);
    // Without a place for the list the call must return without writing through the pointer.
    EXPECT_EQ(parse_db_buffer("a", ":", nullptr, nullptr), 0);
}

}  // namespace
