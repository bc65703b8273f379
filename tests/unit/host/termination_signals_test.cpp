// Terminating signals: the first is a request taken once, a second ends the
// process after the immediate-exit hooks, by that first signal, with no core.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/termination_signals.h"

namespace kesto::host {
namespace {

// Raises real signals and checks how the process reacts. Signal handling is state of the whole
// process, so the fixture resets it before and after each test, and cases that may end the process
// run in a child made by inChild. The parent judges the child by its wait status, and by a byte
// sent through a pipe where a hook has to be seen running. In each case installTerminationSignals
// comes before the first raise, whose default action would otherwise end the process.
class TerminationSignalsTest : public ::testing::Test {
protected:
    void SetUp() override { resetTerminationSignalsForTests(); }
    void TearDown() override { resetTerminationSignalsForTests(); }
};

// Runs body in a child process; returns its wait status.
template <typename Body>
int inChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        // _exit skips the exit handlers and stdio buffers copied from the parent, so the child
        // does not print test output a second time.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The hook takes no arguments, so the pipe reaches it through this variable. It is set in the
// child after the fork; the parent's copy stays -1.
int hookPipe = -1;
// Uses only write and _exit, which may be called while a signal is being handled. Exit code 99
// would fail the parent's check for an end by signal.
void reportFlush() {
    const char mark = 'F';
    if (write(hookPipe, &mark, 1) != 1) _exit(99);
}

TEST_F(TerminationSignalsTest, TheFirstSignalIsOneRequestAndNamesTheSignal) {
    installTerminationSignals();
    EXPECT_FALSE(terminationPending());
    EXPECT_FALSE(takeTerminationRequest());
    // raise returns only after the handler has run, so the checks can follow without waiting.
    raise(SIGHUP);
    EXPECT_TRUE(terminationPending());
    EXPECT_EQ(terminationSignal(), SIGHUP);
    EXPECT_TRUE(takeTerminationRequest());
    EXPECT_FALSE(takeTerminationRequest());
    EXPECT_TRUE(terminationPending());  // blocking reads keep giving up
}

TEST_F(TerminationSignalsTest, ASecondSignalRunsTheHooksAndEndsByTheFirst) {
    for (int first : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const int status = inChild([&] {
            hookPipe = fds[1];
            installTerminationSignals();
            addImmediateExitHook(&reportFlush);
            addImmediateExitHook(&reportFlush);  // once only
            raise(first);
            raise(SIGTERM);
            _exit(1);  // not reached
        });
        // The parent must close its own write end, or the read below would wait forever when no
        // hook had written.
        close(fds[1]);
        // Room for more than one byte, so that a hook registered twice and run twice would show as
        // a count of 2.
        char got[4] = {};
        EXPECT_EQ(read(fds[0], got, sizeof got), 1) << "signal " << first;
        EXPECT_EQ(got[0], 'F');
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << first;
        EXPECT_EQ(WTERMSIG(status), first);
        // SIGQUIT dumps core by default, so for that signal the check does not hold by itself.
        EXPECT_FALSE(WCOREDUMP(status));
    }
}

// endBySignalIfAny does not return once a signal has come, so exit code 1 would mean failure. With
// no signal it returns, and the program's own code 7 gets through.
TEST_F(TerminationSignalsTest, TheNormalEndGoesByTheSignalThatCame) {
    const int ended = inChild([] {
        installTerminationSignals();
        raise(SIGQUIT);
        endBySignalIfAny();
        _exit(1);
    });
    ASSERT_TRUE(WIFSIGNALED(ended));
    EXPECT_EQ(WTERMSIG(ended), SIGQUIT);
    EXPECT_FALSE(WCOREDUMP(ended));
    const int normal = inChild([] {
        installTerminationSignals();
        endBySignalIfAny();
        _exit(7);
    });
    ASSERT_TRUE(WIFEXITED(normal));
    EXPECT_EQ(WEXITSTATUS(normal), 7);
}

TEST_F(TerminationSignalsTest, SigpipeIsIgnoredSoAWriteToAClosedPipeFails) {
    const int status = inChild([] {
        installTerminationSignals();
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        close(fds[0]);
        // With the default action the write would kill the child, and WIFEXITED would be false.
        // Code 2 means that no pipe could be made, 3 that the write did not fail with EPIPE.
        _exit(write(fds[1], "x", 1) < 0 && errno == EPIPE ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kesto::host
