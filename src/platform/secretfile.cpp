/*
 * Keeps strings by key in one JSON object, held in a file or in memory. Get and Set both start
 * from Load, which parses the stored text anew on each call. Set then edits that object and stores
 * the whole of it again, for a file through a temporary one renamed over it.
 */
#include "platform/secretfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace {
// Like Files::WriteAtomic, but the new file is private from its creation.
bool WritePrivate(const std::string& path, const std::string& text, std::string* error) {
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    // O_EXCL fails on an existing name, so a leftover from a killed run with the same pid has to
    // be unlinked first.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = "cannot create " + tmp;
        return false;
    }
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    *error = "cannot write " + path;
    ::unlink(tmp.c_str());
    return false;
}

nlohmann::json Parse(const std::string& text) {
    // With exceptions off, malformed text gives a discarded value, which is no object and so
    // becomes {}.
    auto j = nlohmann::json::parse(text, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}
}  // namespace

nlohmann::json SecretFile::Load() const {
    if (InMemory()) return Parse(memory_);
    std::optional<std::string> text = Files::ReadAll(path_);
    if (!text && Files::Exists(path_)) {
        unreadable_ = true;
        LogError("cannot read the sign-in in " + path_ +
                 ": it is left as it is, and this run signs in for itself");
        return Parse(memory_);
    }
    return Parse(text.value_or(""));
}

std::string SecretFile::Get(const std::string& key) const {
    nlohmann::json j = Load();
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

void SecretFile::Set(const std::string& key, const std::string& value) {
    Set({{key, value}});
}

void SecretFile::Set(std::initializer_list<std::pair<std::string, std::string>> values) {
    nlohmann::json j = Load();
    for (const auto& [key, value] : values) {
        if (value.empty())
            j.erase(key);
        else
            j[key] = value;
    }
    // Asked only after Load, which may just have set unreadable_; asked earlier, a first Set could
    // replace the unreadable file.
    if (InMemory()) {
        memory_ = j.dump();
        return;
    }
    std::string error;
    if (!WritePrivate(path_, j.dump(), &error)) LogError("cannot keep the sign-in: " + error);
}
