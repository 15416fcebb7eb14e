// SPDX-FileCopyrightText: 2027 The GPIEnumerator authors
// SPDX-License-Identifier: BSD-3-Clause

#include "platform/port/serverlibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// The limit of links the system itself follows in one path.
constexpr int kMaxLinks = 40;

bool trustedOwner(uid_t owner)
{
    return owner == 0 || owner == geteuid();
}

// The names of `path`, the first last, as a stack to follow.
void pushNames(const std::string &path, std::vector<std::string> &names)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    names.insert(names.end(), parts.rbegin(), parts.rend());
}

bool refuse(std::string *reason, const std::string &problem)
{
    *reason = problem;
    return false;
}

bool unreadable(std::string *reason)
{
    return refuse(reason, errno == ENOENT ? std::string("missing")
                                          : std::string("cannot be read: ") + std::strerror(errno));
}

} // namespace

// Whoever may change a name on the way may put their code into this process:
// the owner of a directory or of an entry, and anyone else who may write a
// directory. A sticky directory (as /tmp) is the exception: others may add
// entries there, but not rename or remove one they do not own, so an entry
// owned by root or by this user stays as it is. A link is checked where it
// lives and then followed, so a link in an open directory is refused even
// when it leads somewhere safe: it could lead anywhere the next time.
bool trustedServerLibrary(const std::string &path, std::string *resolved, std::string *reason)
{
    std::vector<std::string> names;
    pushNames(path, names);
    std::string walked; // the link-free path so far; empty for the root
    struct stat here;   // what it names
    if (lstat("/", &here) != 0)
        return unreadable(reason);
    int links = 0;
    while (!names.empty()) {
        const std::string name = names.back();
        names.pop_back();
        if (!S_ISDIR(here.st_mode))
            return refuse(reason, "cannot be read: " + std::string(std::strerror(ENOTDIR)));
        if (name == ".")
            continue;
        if (name == "..") {
            walked.erase(walked.empty() ? 0 : walked.rfind('/'));
            if (lstat(walked.empty() ? "/" : walked.c_str(), &here) != 0)
                return unreadable(reason);
            continue;
        }
        // Its owner was checked when the walk entered it.
        if ((here.st_mode & (S_IWGRP | S_IWOTH)) && !(here.st_mode & S_ISVTX))
            return refuse(reason, "the directory \"" + (walked.empty() ? "/" : walked) +
                                      "\" is writable by group or others, refused");
        const std::string entry = walked + "/" + name;
        struct stat info;
        if (lstat(entry.c_str(), &info) != 0)
            return unreadable(reason);
        if (!trustedOwner(info.st_uid))
            return refuse(reason, "\"" + entry + "\" belongs to another user, refused");
        if (!S_ISLNK(info.st_mode)) {
            walked = entry;
            here = info;
            continue;
        }
        char target[PATH_MAX];
        const ssize_t size = readlink(entry.c_str(), target, sizeof target);
        if (size < 0 || size == ssize_t(sizeof target))
            return unreadable(reason);
        if (++links > kMaxLinks)
            return refuse(reason, "cannot be read: " + std::string(std::strerror(ELOOP)));
        // A relative target goes on from the link's directory, where the walk is.
        if (size > 0 && target[0] == '/') {
            walked.clear();
            if (lstat("/", &here) != 0)
                return unreadable(reason);
        }
        pushNames(std::string(target, size_t(size)), names);
    }
    if (!S_ISREG(here.st_mode))
        return refuse(reason, "not a file");
    // Whoever may write the library may run code in every process that uses it.
    if (here.st_mode & (S_IWGRP | S_IWOTH))
        return refuse(reason, "writable by group or others, refused");
    *resolved = walked;
    return true;
}
