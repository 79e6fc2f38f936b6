// The handle and error record API as a method's C code uses it, with runs
// of the fwtest methods (ADM_CLASSPATH names their class directory).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "adm.h"

namespace {

// The layout callers rely on: the second 32-bit field is the error type,
// the fourth the message text.
struct err_layout {
    // Three 32-bit integers come before the pointer, so with 8-byte pointers the message sits at
    // offset 16, after 4 bytes of padding.
    int32_t first, type, third;
    const char *message;
};
// ErrorRecords reads a record through a cast to err_layout, which is only meaningful while these
// hold. A field added to adm_err, or moved, stops the build here instead of making that test read
// the wrong bytes.
static_assert(sizeof(adm_err) == sizeof(err_layout));
static_assert(offsetof(adm_err, type) == offsetof(err_layout, type));
static_assert(offsetof(adm_err, message) == offsetof(err_layout, message));

// Folds every outcome of a lookup into one string that EXPECT_EQ can compare: any failing result,
// whatever its code, gives "<absent>", and a stored null gives "<null>". The text is copied, so it
// outlives a later adm_args_nextr or adm_args_freeh.
std::string value(adm_args *h, const char *name) {
    adm_arg *a;
    if (adm_args_geta(h, name, ADM_STRING, &a) != ADM_SUCCESS) return "<absent>";
    return a->valuep ? a->valuep : "<null>";
}

TEST(Handle, PutAndGet) {
    adm_args *h = adm_args_newh();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(adm_args_htype(h) & ADM_ROWS);
    EXPECT_EQ(adm_args_puta(h, "a", ADM_STRING, 1, "1"), ADM_SUCCESS);
    // A second value under a used name is accepted but does not replace the first: the lookup of
    // "a" below still gives "1".
    EXPECT_EQ(adm_args_puta(h, "a", ADM_STRING, 1, "2"), ADM_SUCCESS);
    EXPECT_EQ(adm_args_puta(h, "n", ADM_STRING, 0, nullptr), ADM_SUCCESS);
    // The length argument decides how much is stored, not the terminator: 3 of "abcdef" gives
    // "abc".
    EXPECT_EQ(adm_args_puta(h, "part", ADM_STRING, 3, "abcdef"), ADM_SUCCESS);
    // An empty name, a name of 256 characters and the type 3 are each refused. The refused "t"
    // leaves nothing behind, as its lookup below shows.
    EXPECT_NE(adm_args_puta(h, "", ADM_STRING, 1, "x"), ADM_SUCCESS);
    EXPECT_NE(adm_args_puta(h, std::string(256, 'x').c_str(), ADM_STRING, 1, "x"), ADM_SUCCESS);
    EXPECT_NE(adm_args_puta(h, "t", 3, 1, "x"), ADM_SUCCESS);

    EXPECT_EQ(value(h, "a"), "1");
    EXPECT_EQ(value(h, "n"), "<null>");
    EXPECT_EQ(value(h, "part"), "abc");
    EXPECT_EQ(value(h, "t"), "<absent>");
    adm_arg *a;
    EXPECT_EQ(adm_args_geta(h, "missing", ADM_STRING, &a), ADM_ERR_NOVALUE);
    EXPECT_NE(adm_args_geta(h, "a", 3, &a), ADM_SUCCESS);
    // A handle filled by hand has no rows to step through, so the first advance already reports
    // the end.
    EXPECT_EQ(adm_args_nextr(h), ADM_ERR_ENDOFROWS);
    EXPECT_EQ(adm_args_freeh(h), ADM_SUCCESS);
}

TEST(Perf, RowsOfAMethod) {
    adm_args *in = adm_args_newh(), *out = nullptr;
    adm_args_puta(in, "rows", ADM_STRING, 1, "3");
    adm_args_puta(in, "cols", ADM_STRING, 1, "2");
    adm_err *err = nullptr;
    ASSERT_EQ(adm_perf_method("emit_rows", in, &out, &err, ADM_CLASS, "fwtest", ADM_END), ADM_SUCCESS);
    EXPECT_EQ(err, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(adm_args_htype(out) & ADM_ROWS);
    // The first row is current as soon as the run returns, so each pass reads before it advances.
    // With 3 rows the advances after rows 0 and 1 succeed and the one after row 2 reports the end.
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(value(out, "c0"), std::to_string(r) + ".0");
        EXPECT_EQ(value(out, "c1"), std::to_string(r) + ".1");
        EXPECT_EQ(value(out, "c2"), "<absent>");
        EXPECT_EQ(adm_args_nextr(out), r < 2 ? ADM_SUCCESS : ADM_ERR_ENDOFROWS);
    }
    // The last row stays current once the rows are used up.
    EXPECT_EQ(adm_args_nextr(out), ADM_ERR_ENDOFROWS);
    EXPECT_EQ(value(out, "c0"), "2.0");
    adm_args_freeh(out);
    adm_args_freeh(in);
}

// A method that sets no output still succeeds and still yields a handle the caller must free; it
// just lacks the ADM_ROWS flag.
TEST(Perf, NoRows) {
    adm_args *in = adm_args_newh(), *out = nullptr;
    adm_args_puta(in, "rows", ADM_STRING, 1, "0");
    adm_err *err = nullptr;
    ASSERT_EQ(adm_perf_method("emit_rows", in, &out, &err, ADM_END), ADM_SUCCESS);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(adm_args_htype(out) & ADM_ROWS);
    EXPECT_EQ(value(out, "c0"), "<absent>");
    EXPECT_EQ(adm_args_nextr(out), ADM_ERR_ENDOFROWS);
    adm_args_freeh(out);
    adm_args_freeh(in);
}

TEST(Perf, ErrorRecords) {
    struct Case {
        const char *label, *method, *exit;
        int result, type, code, cleanup;
        const char *message;  // null: any text but the empty one
    } cases[] = {
        {"failure", "set_error", "1", ADM_ERR_METHOD, ADM_ERR_METHOD, 7, 2, "eth9: no route"},
        // A cleanliness set by a method that succeeded says nothing.
        {"warning", "set_error", "0", ADM_SUCCESS, ADM_ERR_METHOD, 7, 0, "eth9: no route"},
        {"unknown method", "no_such_method", "1", ADM_ERR_FRAMEWORK, ADM_ERR_FRAMEWORK, 0, 0, nullptr},
        {"killed", "die", "1", ADM_ERR_FRAMEWORK, ADM_ERR_FRAMEWORK, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        adm_args *in = adm_args_newh(), *out = nullptr;
        // Every case gets the same inputs, and each method picks out those it knows. For "code=7"
        // the name is the text before "=" and the value the one character after it.
        for (const char *a : {"code=7", "text=no route", "detail=eth9", "cleanup=2", "how=kill"}) {
            const char *eq = std::strchr(a, '=');
            adm_args_puta(in, std::string(a, eq).c_str(), ADM_STRING, std::strlen(eq + 1), eq + 1);
        }
        adm_args_puta(in, "exit", ADM_STRING, 1, c.exit);
        adm_err *err = nullptr;
        // The cast gives the variable argument list a character pointer, the type of a host name;
        // the null host has to be accepted like an option left out.
        EXPECT_EQ(adm_perf_method(c.method, in, &out, &err, ADM_CLASS, "fwtest", ADM_HOST,
                                  static_cast<const char *>(nullptr), ADM_END),
                  c.result);
        ASSERT_NE(err, nullptr);
        const err_layout *raw = reinterpret_cast<const err_layout *>(err);
        EXPECT_EQ(raw->type, c.type);
        EXPECT_EQ(err->code, c.code);
        EXPECT_EQ(err->cleanup, c.cleanup);
        ASSERT_NE(raw->message, nullptr);
        if (c.message)
            EXPECT_STREQ(raw->message, c.message);
        else
            EXPECT_STRNE(raw->message, "");
        // Only a warning comes with its rows.
        EXPECT_EQ(out != nullptr, c.result == ADM_SUCCESS);
        if (out) adm_args_freeh(out);
        EXPECT_EQ(adm_err_freeh(err), ADM_SUCCESS);
        adm_args_freeh(in);
    }
}

}  // namespace
