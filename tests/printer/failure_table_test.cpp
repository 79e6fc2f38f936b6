// The translation of every printer library result into the error of each
// kind of method, including results the library itself never returns.
#include <cstring>
#include <gtest/gtest.h>

#include "check_lp_daemons.h"

namespace {

// One expected translation: the pair of op and result goes in, code and step must come out. Both
// inputs are needed because the same result can mean different things, as -22 gives step "reject"
// when adding a local printer but "unknown" when changing one.
struct row {
    printer_op op;
    int result;
    int code;
    const char *step;  // null: a message of its own
};

// Results with a message of their own mostly keep their number with the sign dropped, so -37
// becomes 37, but -11 becomes 12 for both add operations. The rest share code 8 and differ by
// step, except for remote adds, where they become 11 with no step. For local adds, -31, -38 and 1
// lie just outside the handled values and must fall through to "unknown".
const row ROWS[] = {
    // Adding a local printer.
    {PRINTER_ADD_LOCAL, -37, 37, nullptr},
    {PRINTER_ADD_LOCAL, -36, 36, nullptr},
    {PRINTER_ADD_LOCAL, -35, 35, nullptr},
    {PRINTER_ADD_LOCAL, -34, 34, nullptr},
    {PRINTER_ADD_LOCAL, -33, 33, nullptr},
    {PRINTER_ADD_LOCAL, -32, 32, nullptr},
    {PRINTER_ADD_LOCAL, -26, 8, "lpadmin"},
    {PRINTER_ADD_LOCAL, -25, 8, "lpsystem"},
    {PRINTER_ADD_LOCAL, -24, 8, "disable"},
    {PRINTER_ADD_LOCAL, -23, 8, "reject"},
    {PRINTER_ADD_LOCAL, -22, 8, "reject"},
    {PRINTER_ADD_LOCAL, -21, 8, "reject"},
    {PRINTER_ADD_LOCAL, -11, 12, nullptr},
    {PRINTER_ADD_LOCAL, -40, 8, "unknown"},
    {PRINTER_ADD_LOCAL, -31, 8, "unknown"},
    {PRINTER_ADD_LOCAL, -38, 8, "unknown"},
    {PRINTER_ADD_LOCAL, 1, 8, "unknown"},
    // Adding a remote printer.
    {PRINTER_ADD_REMOTE, -37, 37, nullptr},
    {PRINTER_ADD_REMOTE, -36, 36, nullptr},
    {PRINTER_ADD_REMOTE, -32, 32, nullptr},
    {PRINTER_ADD_REMOTE, -11, 12, nullptr},
    {PRINTER_ADD_REMOTE, -26, 11, nullptr},
    {PRINTER_ADD_REMOTE, -25, 11, nullptr},
    {PRINTER_ADD_REMOTE, -23, 11, nullptr},
    {PRINTER_ADD_REMOTE, -40, 11, nullptr},
    // Changing a printer, local or remote.
    {PRINTER_CHANGE, -37, 37, nullptr},
    {PRINTER_CHANGE, -35, 35, nullptr},
    {PRINTER_CHANGE, -34, 34, nullptr},
    {PRINTER_CHANGE, -36, 8, "unknown"},
    {PRINTER_CHANGE, -33, 8, "unknown"},
    {PRINTER_CHANGE, -32, 8, "unknown"},
    {PRINTER_CHANGE, -26, 8, "lpadmin"},
    {PRINTER_CHANGE, -25, 8, "lpsystem"},
    {PRINTER_CHANGE, -24, 8, "disable"},
    {PRINTER_CHANGE, -23, 8, "reject"},
    {PRINTER_CHANGE, -22, 8, "unknown"},
    {PRINTER_CHANGE, -21, 8, "unknown"},
    {PRINTER_CHANGE, -11, 8, "unknown"},
    {PRINTER_CHANGE, -40, 8, "unknown"},
    // Removing a printer.
    {PRINTER_DROP, -26, 8, "lpadmin"},
    {PRINTER_DROP, -24, 8, "disable"},
    {PRINTER_DROP, -23, 8, "reject"},
    {PRINTER_DROP, -25, 8, "unknown"},
    {PRINTER_DROP, -22, 8, "unknown"},
    {PRINTER_DROP, -37, 8, "unknown"},
    {PRINTER_DROP, -11, 8, "unknown"},
    {PRINTER_DROP, -40, 8, "unknown"},
};

TEST(PrinterFailures, EveryTableRow) {
    for (const row &r : ROWS) {
        // The trace lasts for one pass of the loop, so a failure names the row it came from.
        SCOPED_TRACE(testing::Message() << "op " << r.op << " result " << r.result);
        printer_failure f = printer_failure_for(r.op, r.result);
        EXPECT_EQ(f.code, r.code);
        if (r.step) {
            // A null step here ends the whole test, leaving later rows unchecked, whereas a wrong
            // code lets the loop go on.
            ASSERT_NE(f.step, nullptr);
            // Compares the text, not the pointers.
            EXPECT_STREQ(f.step, r.step);
        } else {
            EXPECT_EQ(f.step, nullptr);
        }
    }
}

}  // namespace
