// How many file descriptors a process holds, read from its /proc entry.
#pragma once

#include <dirent.h>

#include <string>

// Entries in /proc/<process>/fd ("self" or a process id); -1 if the process is
// gone. The listing's own "." and ".." and, for "self", the descriptor of the
// listing itself are counted too: only differences between counts mean anything.
inline int openFileDescriptors(const std::string& process = "self") {
    DIR* fds = opendir(("/proc/" + process + "/fd").c_str());
    if (!fds) return -1;
    int count = 0;
    while (readdir(fds)) ++count;
    closedir(fds);
    return count;
}
