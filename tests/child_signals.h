// For tests that interrupt a child process: the child must start with the
// interrupting signals at their defaults, as a shell's foreground command does,
// even when the test run itself was started with them ignored (in the background,
// under nohup); and a child that does not die of the signal must fail the test, not
// hang it.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

// In the child, before it sets anything up.
inline void defaultInterruptSignals()
{
    sigset_t interrupting;
    sigemptyset(&interrupting);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU}) {
        std::signal(s, SIG_DFL);
        sigaddset(&interrupting, s);
    }
    sigprocmask(SIG_UNBLOCK, &interrupting, nullptr);
}

// The child's wait status, or -1 when it is still running after `seconds` (it is
// then killed and reaped).
inline int waitStatusWithin(pid_t child, int seconds)
{
    int status = 0;
    for (int tick = 0; tick < seconds * 100; ++tick) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return status;
        if (done < 0)
            return -1;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}
