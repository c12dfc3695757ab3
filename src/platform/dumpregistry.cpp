/*
 * Keeps two lists of named callbacks, members and panels, where adding a name again replaces its
 * callback.
 */
#include "platform/dumpregistry.h"

namespace Dump {
namespace {
// Being local statics, the lists are built on first use, so registering during static
// initialisation works in whatever order files start.
std::vector<std::pair<std::string, Member>>& MemberList() {
    static std::vector<std::pair<std::string, Member>> m;
    return m;
}
std::vector<std::pair<std::string, std::function<bool()>>>& PanelList() {
    static std::vector<std::pair<std::string, std::function<bool()>>> p;
    return p;
}
// A replaced entry keeps its place; new names go last, so the lists stay in order of first
// registration.
template <class V, class T>
void Upsert(V& list, const std::string& name, T fn) {
    for (auto& [n, f] : list)
        if (n == name) {
            f = std::move(fn);
            return;
        }
    list.emplace_back(name, std::move(fn));
}
}  // namespace

void AddMember(const std::string& name, Member fn) {
    Upsert(MemberList(), name, std::move(fn));
}
void AddPanel(const std::string& name, std::function<bool()> shown) {
    Upsert(PanelList(), name, std::move(shown));
}
const std::vector<std::pair<std::string, Member>>& Members() {
    return MemberList();
}
const std::vector<std::pair<std::string, std::function<bool()>>>& Panels() {
    return PanelList();
}
}  // namespace Dump
