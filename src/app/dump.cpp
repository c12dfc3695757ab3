/*
 * Builds the dump by asking: the clock, the registered member and panel callbacks, the settings
 * and the sounds are read at the moment of the call, and an ordered JSON type keeps the keys in
 * the order they are set.
 */
#include "app/dump.h"

#include "platform/runtime.h"

namespace Dump {

nlohmann::ordered_json State() {
    using json = nlohmann::ordered_json;
    json d;
    d["time"] = RT().time.time;
    for (auto& [name, fn] : Members())
        d[name] = fn();
    json panels = json::object();
    for (auto& [name, shown] : Panels())
        panels[name] = shown();
    d["panels"] = panels;
    json store = json::object();
    for (const auto& e : RT().store().All()) {
        switch (e.type) {
            case SettingsStore::Type::String:
                store[e.key] = std::get<std::string>(e.value);
                break;
            case SettingsStore::Type::Int:
                store[e.key] = std::get<int>(e.value);
                break;
            case SettingsStore::Type::Float:
                store[e.key] = std::get<float>(e.value);
                break;
        }
    }
    d["store"] = store;
    // With another audio back end than the recording one the array stays empty, but the key is
    // still written.
    json sounds = json::array();
    if (auto* rec = dynamic_cast<RecordingAudio*>(&RT().audio()))
        for (auto& name : rec->TakeStarted())
            sounds.push_back(name);
    d["sounds"] = sounds;
    d["paused"] = RT().appPaused();
    return d;
}

}  // namespace Dump
