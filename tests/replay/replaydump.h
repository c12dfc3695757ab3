// A state dump as a replay can reproduce it: without what only the world outside the game decides
// (the advertising SDK's own state, the leaderboard identity, the settings record and what the
// server sent) and without the sounds, which a dump takes away.
#pragma once

#include "app/replaygame.h"

template <class Json>
Json Comparable(Json dump) {
    dump.erase("ads");
    dump.erase("sounds");
    dump.erase("myInfo");
    dump.erase("remote");  // which settings record the world gave
    if (dump.contains("store")) {
        Json store = Json::object();
        for (auto it = dump["store"].begin(); it != dump["store"].end(); ++it)
            if (!Replay::ChangedOutside(it.key())) store[it.key()] = it.value();
        dump["store"] = store;
    }
    return dump;
}
