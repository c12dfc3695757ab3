#include "platform/secretfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace {
// Like Files::WriteAtomic, but the new file is private from its creation.
bool WritePrivate(const std::string& path, const std::string& text, std::string* error) {
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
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
    auto j = nlohmann::json::parse(text, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}
}  // namespace

std::string SecretFile::Get(const std::string& key) const {
    std::string text = memory_;
    if (!path_.empty()) text = Files::ReadAll(path_).value_or("");
    nlohmann::json j = Parse(text);
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

void SecretFile::Set(const std::string& key, const std::string& value) {
    nlohmann::json j = Parse(path_.empty() ? memory_ : Files::ReadAll(path_).value_or(""));
    if (value.empty())
        j.erase(key);
    else
        j[key] = value;
    if (path_.empty()) {
        memory_ = j.dump();
        return;
    }
    std::string error;
    if (!WritePrivate(path_, j.dump(), &error)) LogError("cannot keep the sign-in: " + error);
}
