/*
 * Starts another program with posix_spawnp, waits for it and reports how it ended in a
 * ProgramResult. One runner collects both outputs through pipes; the other opens no pipe, leaves
 * standard error where the caller's goes and waits for the process alone. In either, started must
 * be looked at before status, which means something only for a program that ran. The helpers after
 * them search PATH without starting anything and make one line of message from a result.
 */
#include "wallpaper/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace skyvale {

ProgramResult runProgram(const std::vector<std::string>& argv)
{
    ProgramResult result;
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of programs that other threads start meanwhile:
    // one holding a write end would keep the reading below from ever ending. The copies made as 1
    // and 2 do not carry the flag, so the program itself keeps those.
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        return result;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        result.error = std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    // The pointers lead into argv's own strings, which must stay unchanged until the spawn
    // returns. argv needs at least the program's name, as args[0] is what gets started.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the write ends must go before the reading starts, or the pipes would never
    // come to their end.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        // posix_spawnp returns the error number itself; errno is not what to read here.
        result.error = spawned == ENOENT ? "not found" : std::strerror(spawned);
        close(out[0]);
        close(err[0]);
        return result;
    }
    result.started = true;
    // Both pipes read together, so that neither fills while the other is waited on.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&result.output, &result.errors};
    // Counts the pipes not yet at their end, which comes when no process holds the write end any
    // more.
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe has fd -1, which poll passes over. A hang-up is read like data, since
            // text may still wait in the pipe; only a read of 0 bytes marks the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // A pipe is still open here only when poll failed and broke off the loop.
    for (pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    int status = 0;
    // An interrupted wait is taken up again: status would still be 0, which reads as success.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProgramResult runProgramShowingErrors(const std::vector<std::string>& argv)
{
    ProgramResult result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Input and output go to /dev/null; descriptor 2 has no action, so it is inherited.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The program gets none of the signals this one blocks (the saves' signal thread
    // takes them here): swaylock ends, and unlocks, on signals.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Without this flag the empty mask set above would be ignored and ours inherited.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        result.error = spawned == ENOENT ? "not found" : std::strerror(spawned);
        return result;
    }
    result.started = true;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool programInPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    // An unset PATH is searched as posix_spawnp searches it.
    std::string folders = path ? path : "/bin:/usr/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        // With no colon left, find gives npos, the largest size_t, so min picks the end of the
        // text. An empty entry means the current folder: "/bin:" gives "/bin" (0 to 4), then "."
        // (start 5, end 5), and start 6 ends the loop.
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        struct stat st{};
        // A folder can pass the X_OK test too, so the candidate must also be a regular file.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    // For " ok\n", first is 1 and last is 2, so two characters are kept. Text of white space alone
    // has neither.
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string toolMessage(const ProgramResult& r)
{
    std::string text = trimmed(r.errors.empty() ? r.output : r.errors);
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text.empty() ? "exit status " + std::to_string(r.status) : text;
}

} // namespace skyvale
