// admreg as a user runs it: a session of command lines on fresh registries,
// each with its expected output and exit status.
#include "launcher.h"
#include "registry_host.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The status is the exit status, or -1 when the process did not exit normally, for instance when a
// signal ended it.
struct Outcome {
    int status;
    std::string out, err;
};

// Runs the program in a child and collects what it wrote. The two output files have fixed names
// and are truncated by each run, so runs must follow one another and never overlap.
Outcome admreg(const std::vector<std::string> &args) {
    const std::string out = "/tmp/admreg.out", err = "/tmp/admreg.err";
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The statuses 126 (redirection failed) and 127 (program not started) lie outside the 0, 1
        // and 2 that the steps expect, so a broken setup cannot pass for a result. _exit keeps the
        // child from flushing buffers and running exit handlers it inherited from the test
        // process.
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
        // execv wants pointers to non-const characters and a closing null. The strings belong to
        // args, which stays alive until the program replaces this process.
        std::vector<char *> argv{const_cast<char *>(ADMREG_PATH)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(ADMREG_PATH, argv.data());
        _exit(127);
    }
    // The files are read only after the child has ended; earlier, the output could still be
    // incomplete.
    int status = -1;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, lt::read_file(out), lt::read_file(err)};
}

// Takes the wording from the library, so these steps check that the program prints the library's
// text for the code, not what that text is.
std::string failure(int code) {
    return "admreg: " + std::to_string(code) + " " + admin_result_text(code) + "\n";
}

// For failures whose text is more exact than the code's own: -199 with "class T is not registered"
// gives the line "admreg: -199 class T is not registered".
std::string failure(int code, const std::string &why) {
    return "admreg: " + std::to_string(code) + " " + why + "\n";
}

std::string refused(const std::string &value) {
    return failure(-199, "refused value \"" + value +
                             "\": a field holds no blanks or line ends and at "
                             "most 255 characters");
}

// A mark, not real output: Session tests for it and then searches for the usage line instead of
// comparing the whole text.
const std::string kUsage = "usage";

struct Step {
    std::vector<std::string> args;
    int status;
    std::string out;
    // Exact standard error; kUsage: the usage text, whatever precedes it.
    std::string err;
};

using Admreg = lt::Registries;

}  // namespace

// The steps share one pair of registries and build on each other, so their order matters: "class
// children B" gives C and D at first, but only C once T has taken D. A new step can change what
// later ones must expect. Status 0 means done, 1 a failure reported with its code, and 2 a command
// line that is not understood. As with classes, a method already registered is reported before its
// new values are looked at: "/bin/with blank" for "open" gives -102, not a refused value.
TEST_F(Admreg, Session) {
    // clang-format off
  const Step steps[] = {
      {{"class", "register", "B", "Bee", "-", "b.xbm", "xbm", "bi.xbm", "cde"}, 0, "", ""},
      {{"class", "register", "C", "Cee", "B", "c.xbm", "xbm", "ci.xbm", "xbm"}, 0, "", ""},
      {{"class", "register", "C", "Cee", "B", "c.xbm", "xbm", "ci.xbm", "xbm"}, 1, "", failure(-102)},
      {{"class", "register", "D", "Dee", "B", "d.xbm", "cde", "di.xbm", "cde"}, 0, "", ""},
      {{"class", "show", "C"}, 0, "Cee B c.xbm xbm ci.xbm xbm\n", ""},
      {{"class", "children", "B"}, 0, "C\nD\n", ""},
      {{"class", "children", "C"}, 0, "", ""},
      {{"class", "children", "Q"}, 1, "", failure(-199, "class Q is not registered")},
      {{"class", "root"}, 0, "B\n", ""},
      // T is top-level and takes D along.
      {{"class", "register", "T", "Tee", "-", "t", "xbm", "ti", "xbm", "D"}, 0, "", ""},
      {{"class", "show", "D"}, 0, "Dee ROOT d.xbm cde di.xbm cde\n", ""},
      {{"class", "children", "B"}, 0, "C\n", ""},
      {{"class", "unregister", "T"}, 0, "", ""},
      {{"class", "unregister", "T"}, 1, "", failure(-103)},
      {{"class", "show", "T"}, 1, "", failure(-199, "class T is not registered")},
      {{"class", "register", "W", "Two words", "-", "w", "xbm", "w", "xbm"}, 1, "", refused("Two words")},
      // A registered class is reported as such, whatever the new values.
      {{"class", "register", "C", "Two words", "-", "w", "xbm", "w", "xbm"}, 1, "", failure(-102)},
      {{"class", "register", "W", "Wee", "-", "w", "png", "w", "xbm"}, 2, "", kUsage},

      {{"app", "register", "C", "list", "/usr/bin/lsc", "class", "ufs,nis"}, 0, "", ""},
      {{"app", "register", "C", "open", "/usr/bin/oc", "instance", "nisplus"}, 0, "", ""},
      {{"app", "register", "C", "open", "/x", "instance", "ufs"}, 1, "", failure(-102)},
      {{"app", "register", "C", "open", "/bin/with blank", "instance", "ufs"}, 1, "", failure(-102)},
      {{"app", "show", "C", "open"}, 0, "/usr/bin/oc instance nisplus\n", ""},
      {{"app", "show", "C", "list"}, 0, "/usr/bin/lsc class ufs,nis\n", ""},
      {{"app", "methods", "C", "class"}, 0, "list\n", ""},
      {{"app", "methods", "C", "instance"}, 0, "open\n", ""},
      {{"app", "methods", "Q", "class"}, 0, "", ""},
      {{"app", "register", "C", "x", "/x", "sometimes", "ufs"}, 2, "", kUsage},
      {{"app", "register", "C", "x", "/x", "class", "ufs,bogus"}, 2, "", kUsage},
      {{"app", "register", "C", "x", "/x", "class", "ufs,"}, 2, "", kUsage},
      {{"app", "register", "C", "x y", "/x", "class", "ufs"}, 1, "", refused("x y")},
      {{"app", "register", "C", "", "/x", "class", "ufs"}, 1, "", failure(-101)},
      {{"app", "unregister", "C", "list"}, 0, "", ""},
      {{"app", "unregister", "C", "list"}, 1, "", failure(-103)},
      {{"app", "show", "C", "list"}, 1, "", failure(-199, "class C method list is not registered")},

      {{"object", "value", "C", "b1:c1", "B"}, 0, "b1\n", ""},
      {{"object", "value", "C", "b1:c1", "C"}, 0, "c1\n", ""},
      {{"object", "value", "C", "b1:c1", "D"}, 1, "", failure(-199)},
      {{"object", "make", "C", "c1", "B=b1"}, 0, "b1:c1\n", ""},
      {{"object", "make", "C", "c1"}, 0, ":c1\n", ""},
      {{"object", "make", "C", "c1", "B=b=1"}, 0, "b=1:c1\n", ""},
      {{"object", "make", "C", "c1", "B"}, 2, "", kUsage},
      {{"object", "make", "Q", "q"}, 1, "", failure(-199)},

      {{}, 2, "", kUsage},
      {{"app"}, 2, "", kUsage},
      {{"app", "show", "C"}, 2, "", kUsage},
      {{"class", "root", "extra"}, 2, "", kUsage},
      {{"host", "show", "x"}, 2, "", kUsage},
  };
    // clang-format on
    for (const Step &s : steps) {
        // All steps run through the same checks, so the command line is what tells a reader which
        // one failed. An empty argument shows up as two blanks in a row.
        std::string line;
        for (const std::string &a : s.args) line += " " + a;
        Outcome r = admreg(s.args);
        EXPECT_EQ(r.status, s.status) << line;
        EXPECT_EQ(r.out, s.out) << line;
        // The usage text may follow a more specific complaint, so only its presence is checked.
        if (s.err == kUsage) {
            EXPECT_NE(r.err.find("usage: admreg"), std::string::npos) << line;
        } else {
            EXPECT_EQ(r.err, s.err) << line;
        }
    }
}

// With both files gone, every command must name the registry it could not read. The code still
// depends on the command: "class root" gives -101, the others -199.
TEST_F(Admreg, MissingRegistriesAreNamed) {
    unlink(lt::kClass.c_str());
    unlink(lt::kApp.c_str());
    // The ending is the system's text for ENOENT, so these strings match only while the program
    // prints that text untranslated.
    const std::string no_class = "cannot read the registry " + lt::kClass + ": No such file or directory";
    const std::string no_app = "cannot read the registry " + lt::kApp + ": No such file or directory";
    const Step steps[] = {
        {{"class", "root"}, 1, "", failure(-101, no_class)},
        {{"class", "show", "C"}, 1, "", failure(-199, no_class)},
        {{"class", "register", "B", "Bee", "-", "b", "xbm", "bi", "cde"}, 1, "", failure(-199, no_class)},
        {{"app", "register", "C", "m", "/x", "class", "ufs"}, 1, "", failure(-199, no_app)},
        {{"app", "show", "C", "m"}, 1, "", failure(-199, no_app)},
    };
    for (const Step &s : steps) {
        Outcome r = admreg(s.args);
        EXPECT_EQ(r.status, s.status) << s.args[0] << " " << s.args[1];
        EXPECT_EQ(r.err, s.err) << s.args[0] << " " << s.args[1];
    }
    // No lock file is made beside a registry that is missing.
    EXPECT_EQ(lt::dir_names(), std::vector<std::string>{});
}

TEST_F(Admreg, OutputThatCannotBeWrittenIsAFailure) {
    // There must be a top-level class, or "class root" would have nothing to print and no write
    // could fail.
    ASSERT_EQ(admreg({"class", "register", "B", "Bee", "-", "b", "xbm", "bi", "cde"}).status, 0);
    pid_t pid = fork();
    if (pid == 0) {
        // Every write to /dev/full fails for lack of space. An answer this short can wait in a
        // buffer until the program ends, so the failure may show only when the output is flushed.
        int full = open("/dev/full", O_WRONLY);
        int null = open("/dev/null", O_WRONLY);
        if (full < 0 || null < 0 || dup2(full, 1) < 0 || dup2(null, 2) < 0) _exit(126);
        // The arguments are a variable list, so the closing null needs the cast to be passed as a
        // character pointer.
        execl(ADMREG_PATH, ADMREG_PATH, "class", "root", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    // Exactly 1 is required, since 126 or 127 would mean that the child never got as far as
    // running the command.
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
