/*
 * Turns the running game into plain values the replay code can store and compare, and turns such
 * values back into game state. StateDigest and CurrentFigures read the live play screen and cope
 * with its absence; Snapshot and Restore carry the settings store to a list and back, and
 * FirstDifference compares such lists. ToRecord and ToEvent are two halves of one mapping, so a
 * field packed one way in the first has to be unpacked the same way in the second.
 */
#include "app/replaygame.h"

#include <cstring>
#include <ctime>

#include "board/ball.h"
#include "board/boardevents.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "player/datacontroll.h"
#include "player/diamonmanager.h"

namespace Replay {

const char* Version() {
    return TUMBLOO_VERSION;
}

namespace {
// 32-bit FNV-1a over the numbers added. Shifting takes the low byte first whatever the machine's
// byte order, so the same numbers in the same order give the same digest.
struct Fnv {
    uint32_t h = 2166136261u;
    void Add(uint32_t v) {
        for (int i = 0; i < 4; ++i, v >>= 8) {
            h ^= v & 0xff;
            h *= 16777619u;
        }
    }
};
}  // namespace

uint32_t StateDigest() {
    Gamecontroll* g = Gamecontroll::instance.get();
    if (!g) return 0;
    Fnv f;
    for (size_t i = 0; i < g->Colum.size(); ++i) {
        const Columcontroll& col = g->ColumAt(static_cast<int>(i));
        // The count goes in ahead of the balls to keep the column borders in the digest: one ball
        // 5 in the first of two columns adds 1, 5, 0, in the second 0, 1, 5. An empty slot adds 0.
        f.Add(static_cast<uint32_t>(col.Count()));
        for (const Ref<Object>& b : col.Balllist)
            f.Add(b ? static_cast<uint32_t>(b->GetComponent<Ball>()->IDBall) : 0u);
    }
    const Object* held = g->BallChoise.get();
    f.Add(held ? static_cast<uint32_t>(held->GetComponent<Ball>()->IDBall) : 0u);
    f.Add(static_cast<uint32_t>(g->Score));
    f.Add(static_cast<uint32_t>(g->MaxBallID));
    f.Add(static_cast<uint32_t>(g->numberValue.size()));
    for (int v : g->numberValue)
        f.Add(static_cast<uint32_t>(v));
    float balance = Prefs::GetFloat(DiamonManager::kKey);
    uint32_t bits;
    static_assert(sizeof bits == sizeof balance);
    // The bits are hashed, not a rounded number, so even the smallest drift in the balance goes
    // into the digest.
    std::memcpy(&bits, &balance, sizeof bits);
    f.Add(bits);
    return f.h;
}

Figures CurrentFigures() {
    Figures out;
    if (Gamecontroll* g = Gamecontroll::instance.get()) {
        out.score = g->Score;
        out.maxBallID = g->MaxBallID;
    }
    // Without the player data object the level comes from the stored setting; score and highest
    // number stay 0 without a play screen.
    out.level = DataControll::instance ? DataControll::instance->Level() : Prefs::GetInt("level");
    return out;
}

bool GameOver() {
    return BoardEvents::Get().gameLost.Any();
}

std::vector<ReplayLog::Setting> Snapshot(const SettingsStore& store) {
    std::vector<ReplayLog::Setting> out;
    for (auto& e : store.All()) {
        ReplayLog::Setting s{e.key, 0};
        switch (e.type) {
            case SettingsStore::Type::String:
                s.value = std::get<std::string>(e.value);
                break;
            case SettingsStore::Type::Int:
                s.value = std::get<int>(e.value);
                break;
            case SettingsStore::Type::Float:
                s.value = std::get<float>(e.value);
                break;
        }
        out.push_back(std::move(s));
    }
    return out;
}

void Restore(SettingsStore& store, const std::vector<ReplayLog::Setting>& settings) {
    // Cleared first, or keys that are missing from `settings` would survive from before.
    store.DeleteAll();
    for (const auto& s : settings) {
        if (auto* v = std::get_if<std::string>(&s.value))
            store.SetString(s.key, *v);
        else if (auto* i = std::get_if<int>(&s.value))
            store.SetInt(s.key, *i);
        else
            store.SetFloat(s.key, std::get<float>(s.value));
    }
}

bool ChangedOutside(const std::string& key) {
    // Remote settings, and what the leaderboard and the social login keep of the player.
    static const char* const kOutside[] = {
        "levelconditional",
        "TimeShowAdDefault",
        "OpenAdsOnAwake",
        "EnableVideoOnStart",
        "EnableVideoOnEndgame",
        "EnableIconOnMenu",
        "EnableIconOnEndgame",
        "EnableBannerOnSetting",
        "EnableBannerOnEndGame",
        "myCountry",
        "mUserID",
        "MyName",
        "RandomName",
        "userIDfacebook",
        "setNameAfterLoggedInFB",
        "isFirstRunLeaderBoard",
        "DateTimeRefreshLeaderBoard",
        "LeaderBoardPending",
        "LeaderBoardSubmitted",
    };
    for (const char* k : kOutside)
        if (key == k) return true;
    return false;
}

std::optional<std::string> FirstDifference(const std::vector<ReplayLog::Setting>& a,
                                           const std::vector<ReplayLog::Setting>& b,
                                           const std::vector<ReplayLog::Setting>* orWas) {
    auto find = [](const std::vector<ReplayLog::Setting>& list, const std::string& key) {
        for (const auto& s : list)
            if (s.key == key) return &s;
        return static_cast<const ReplayLog::Setting*>(nullptr);
    };
    auto same = [&](const std::vector<ReplayLog::Setting>& list, const std::string& key) {
        const auto* x = find(list, key);
        const auto* y = find(b, key);
        // Missing on both sides counts as equal, missing on one side as a difference.
        return x && y ? *x == *y : !x && !y;
    };
    // Keys are gathered from the three lists in turn, so one that only `b` or `orWas` has is
    // compared too. With 2 in `a`, 1 in `orWas` and 1 in `b` a key passes; with 3 in `b` its name
    // is returned.
    for (const auto* list : {&a, &b, orWas})
        for (const auto& s : list ? *list : std::vector<ReplayLog::Setting>{}) {
            if (ChangedOutside(s.key)) continue;
            if (!same(a, s.key) && !(orWas && same(*orWas, s.key))) return s.key;
        }
    return std::nullopt;
}

bool ToRecord(const InputEvent& e, int64_t frame, ReplayLog::Record* out) {
    using T = InputEvent::Type;
    using K = ReplayLog::Kind;
    ReplayLog::Record r;
    r.frame = frame;
    Vec2 c = e.canvas.value_or(Vec2{});
    switch (e.type) {
        case T::PointerDown:
            r.kind = K::Down, r.x = c.x, r.y = c.y;
            break;
        case T::PointerUp:
            r.kind = K::Up, r.x = c.x, r.y = c.y;
            break;
        case T::PointerMove:
            r.kind = K::Move, r.x = c.x, r.y = c.y;
            break;
        case T::Key:
            r.kind = K::Key, r.name = KeyName(e.key);
            break;
        case T::Text:
            r.kind = K::Text, r.name = e.text;
            break;
        case T::Pause:
            r.kind = K::Pause;
            break;
        case T::Resume:
            r.kind = K::Resume;
            break;
        case T::Resize:
            r.kind = K::Resize, r.width = e.width, r.height = e.height;
            break;
        case T::Slide:
            // The slider's value travels in x; ToEvent reads it back from there.
            r.kind = K::Slide, r.name = e.control, r.x = e.value;
            break;
        case T::TypeInto:
            r.kind = K::Type, r.name = e.control, r.text = e.text;
            break;
        case T::Quit:
        case T::Call:
            // `out` is left as it was.
            return false;
    }
    *out = std::move(r);
    return true;
}

InputEvent ToEvent(const ReplayLog::Record& r) {
    using T = InputEvent::Type;
    using K = ReplayLog::Kind;
    // Kinds without a case below keep this type, so a caller has to deal with Ad, Op and the
    // checking records itself, as Player does, or the result would be a quit event.
    InputEvent e{T::Quit, {}};
    switch (r.kind) {
        case K::Down:
        case K::Up:
        case K::Move:
            e.type = r.kind == K::Down ? T::PointerDown : r.kind == K::Up ? T::PointerUp : T::PointerMove;
            e.canvas = Vec2{r.x, r.y};
            break;
        case K::Key:
            e.type = T::Key;
            // A key name that is not known still becomes a key event, as Key::Other.
            if (!KeyFromName(r.name, &e.key)) e.key = Key::Other;
            break;
        case K::Text:
            e.type = T::Text, e.text = r.name;
            break;
        case K::Pause:
            e.type = T::Pause;
            break;
        case K::Resume:
            e.type = T::Resume;
            break;
        case K::Resize:
            e.type = T::Resize, e.width = r.width, e.height = r.height;
            break;
        case K::Slide:
            e.type = T::Slide, e.control = r.name, e.value = r.x;
            break;
        case K::Type:
            e.type = T::TypeInto, e.control = r.name, e.text = r.text;
            break;
        default:
            break;
    }
    return e;
}

int LocalUtcOffset() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Includes daylight saving time when it is in force: a zone one hour east of UTC gives 3600 in
    // winter and 7200 in summer time.
    return static_cast<int>(local.tm_gmtoff);
}

}  // namespace Replay
