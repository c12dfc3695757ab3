#include "app/autoplay.h"

#include <chrono>

#include "app/script.h"
#include "app/session.h"
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "platform/replay.h"
#include "platform/runtime.h"
#include "screens/tutorialpanel.h"
#include "skills/itemcontroller.h"
#include "themes/settingpanel.h"

namespace {
// The controls the bot looks at, found once per play screen (a reload empties the references).
Object* Shown(const std::string& name) {
    static std::vector<std::pair<std::string, Ref<Object>>> cache;
    Ref<Object>* slot = nullptr;
    for (auto& [n, r] : cache)
        if (n == name) slot = &r;
    if (!slot) {
        cache.emplace_back(name, Ref<Object>());
        slot = &cache.back().second;
    }
    if (!*slot) *slot = RT().scene.Find(name);
    Object* o = slot->get();
    return (o && o->activeInHierarchy()) ? o : nullptr;
}
bool SettingPanelOpen() {
    return SettingPanel::instance && SettingPanel::instance->_active;
}
int Top(Columcontroll& c) {
    if (c.Balllist.empty() || !c.Balllist.back()) return 0;
    return c.Balllist.back()->GetComponent<Ball>()->IDBall;
}
}  // namespace

AutoPlayer::AutoPlayer(Session& session, Strategy strategy, uint32_t seed)
    : session_(session), strategy_(strategy), random_(seed) {
    mergesAtStart_ = Ball::mergeCount;
}

void AutoPlayer::Tap(const std::string& name) {
    TapNamed(session_, name);
    nextAction_ = Time::unscaledTime() + thinkSeconds;
}

bool AutoPlayer::TapIfShown(const std::string& name) {
    if (!Shown(name)) return false;
    Tap(name);
    return true;
}

// Nothing in the player's hand and taps accepted. `moveBall` is not asked: it only blocks the deal,
// and a move is what clears it when it is left set.
bool AutoPlayer::Idle() const {
    Gamecontroll& g = *Gamecontroll::instance;
    return !g.Choise && !g.BallChoise && g.canmove;
}

void AutoPlayer::EndGame(const std::string& how) {
    current_.score = lastScore_;
    current_.level = lastLevel_;
    current_.maxBallID = lastMax_;
    current_.merges = Ball::mergeCount - mergesAtStart_;
    current_.seconds = Time::time() - gameStart_;
    current_.end = how;
    games_.push_back(current_);
    current_ = {};
    mergesAtStart_ = Ball::mergeCount;
    gameStart_ = Time::time();
    tracking_ = false;
    offered_ = false;
    skillVideo_ = false;
    pendingDrop_ = -1;
}

void AutoPlayer::EndByLimit() {
    EndGame("limit");
    // The restart reloads the play screen a frame or more later; until then it is the old game.
    ended_ = game_;
    game_.reset();
    // A fresh game for the next one: the same restart a player would reach from the game over. No
    // tap does it, so the replay log is told.
    if (Gamecontroll::instance) {
        Replay::Current().Operation("restart");
        Gamecontroll::instance->Restart();
    }
}

bool AutoPlayer::UseASkill() {
    Gamecontroll& g = *Gamecontroll::instance;
    bool full = false;
    for (size_t i = 0; i < g.Colum.size(); ++i)
        full = full || g.ColumAt(static_cast<int>(i)).Count() >= g.maxBall;
    Itemcontroller* items = Itemcontroller::instance.get();
    if (!full || !items || !items->Ready()) return false;
    // The first skill shown whose press would act: skill 3 once spent opens its video offer.
    for (int k = 1; k <= 3; ++k) {
        Object* b = Shown("skill-" + std::to_string(k));
        if (!b || !b->GetComponent<Button>()->interactable || (k < 3 && !items->CanPay(k))) continue;
        Tap("skill-" + std::to_string(k));
        ++current_.skills;
        return true;
    }
    return false;
}

bool AutoPlayer::ChooseMove(int* from, int* to) {
    Gamecontroll& g = *Gamecontroll::instance;
    int n = static_cast<int>(g.Colum.size());
    if (strategy_ == Strategy::Random) {
        *from = random_.Range(0, n);
        *to = random_.Range(0, n);
        return g.ColumAt(*from).Count() > 0 && *from != *to;
    }
    int best = -1, bestFrom = -1, bestTo = -1;
    for (int a = 0; a < n; ++a) {
        Columcontroll& ca = g.ColumAt(a);
        if (ca.Count() == 0 || !ca._canChoise) continue;
        int t = Top(ca);
        for (int b = 0; b < n; ++b) {
            if (b == a) continue;
            Columcontroll& cb = g.ColumAt(b);
            if (!cb._canChoise) continue;
            int u = Top(cb);
            int value = -1;
            if (cb.Count() > 0 && u == t) {
                value = 1000 + t;  // a merge, bigger ones first
            } else if (cb.Count() > 0 && t < u && cb.Count() < g.maxBall) {
                value = 500 - (u - t) * 10 - cb.Count();  // stack on the nearest bigger ball
            } else if (cb.Count() == 0 && ca.Count() > 1) {
                value = 100;
            }
            if (value > best) best = value, bestFrom = a, bestTo = b;
        }
    }
    if (best < 0) return false;
    bool merge = best >= 1000;
    // Without a merge the greedy player deals while any column has room.
    bool room = false;
    for (int a = 0; a < n; ++a)
        room = room || g.ColumAt(a).Count() < g.maxBall;
    if (!merge && room && !g.DrawActive) return false;
    *from = bestFrom;
    *to = bestTo;
    return true;
}

void AutoPlayer::Step() {
    // The bot's own pace is the wall clock of frames: game time stands still under an advertisement.
    double now = Time::unscaledTime();
    Gamecontroll* g = Gamecontroll::instance.get();
    // The play screen changed under the game in progress: the continue offer ran out into a new game.
    if (g && tracking_ && g != game_.get()) EndGame("offer-expired");
    // The figures of a game are read while it is played, before a restart resets them; a game
    // already ended is not taken up again while its reload is on the way.
    if (g && g != ended_.get() && !Shown("continue") && !Shown("gameover")) {
        game_ = g;
        tracking_ = true;
        lastScore_ = g->Score;
        lastLevel_ = Prefs::GetInt("level");
        lastMax_ = g->MaxBallID;
    }
    if (g && g->DrawActive && !wasDealing_) ++current_.deals;
    wasDealing_ = g && g->DrawActive;
    if (now < nextAction_ || !g) {
        session_.Frame();
        return;
    }
    // An advertisement on screen: a rewarded video is watched to its end, then closed.
    if (Object* ad = Shown("ad-close")) {
        (void)ad;
        if (adSince_ < 0) adSince_ = now;
        if (now - adSince_ >= 5.5) {
            Tap("ad-close");
            adSince_ = -1;
        } else {
            session_.Frame();
        }
        return;
    }
    adSince_ = -1;
    if (Shown("gameover")) {
        // The panel stays up for a second after the collect: the game ends once, and its play
        // screen is not taken up again while the next one loads.
        if (tracking_ && g != ended_.get()) EndGame("gameover");
        ended_ = g;
        game_.reset();  // the collect loads a new play screen
        Tap("gameover-collect");
        return;
    }
    if (Shown("continue")) {
        if (!offered_) {
            offered_ = true;
            Tap("watch");
        } else {
            session_.Frame();
        }
        return;
    }
    if (Shown("getitem")) {
        // One try at the skill's video per game; without one the offer is closed.
        Tap(skillVideo_ ? "getitem-close" : "getitem-watch");
        skillVideo_ = true;
        return;
    }
    // The first launch's walkthrough asks for its own taps, and a skill unlock for its claim.
    if (TutorialPanel::instance) {
        if (int hint = TutorialPanel::instance->HintShown()) {
            Tap("tut-" + std::to_string(hint));
            return;
        }
        if (int claim = TutorialPanel::instance->ClaimShown()) {
            Tap("claim-" + std::to_string(claim));
            return;
        }
    }
    if (TapIfShown("congrat-continue") || TapIfShown("congrat-nothanks")) return;
    if (SettingPanelOpen()) {
        Tap("setting-close");
        return;
    }
    if (Time::time() - gameStart_ > maxGameSeconds) {
        EndByLimit();
        session_.Frame();
        return;
    }
    if (g->Choise && g->canmove) {
        // The planned column first; if that tap went nowhere (its column was merging), the ball
        // goes back onto its own column, which takes it or sends it home.
        int target = pendingDrop_;
        if (target < 0 && g->CollumGet)
            if (auto* own = g->CollumGet->GetComponent<Columcontroll>()) target = own->IDColum;
        pendingDrop_ = -1;
        if (target >= 0) {
            Tap("column-" + std::to_string(target));
            ++current_.moves;
            return;
        }
    }
    if (!Idle()) {
        session_.Frame();
        return;
    }
    if (UseASkill()) return;
    int from = -1, to = -1;
    if (ChooseMove(&from, &to)) {
        pendingDrop_ = to;
        Tap("column-" + std::to_string(from));
        return;
    }
    bool room = false;
    for (size_t i = 0; i < g->Colum.size(); ++i)
        room = room || g->ColumAt(static_cast<int>(i)).Count() < g->maxBall;
    if (!g->DrawActive && room) {
        Tap("deal");
        return;
    }
    session_.Frame();
}

nlohmann::ordered_json AutoPlayer::PerGameJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const GameStats& s : games_)
        list.push_back({{"score", s.score},
                        {"level", s.level},
                        {"MaxBallID", s.maxBallID},
                        {"merges", s.merges},
                        {"moves", s.moves},
                        {"deals", s.deals},
                        {"skills", s.skills},
                        {"seconds", s.seconds},
                        {"end", s.end}});
    return list;
}

std::string RunAutoplay(Session& session, int games, AutoPlayer::Strategy strategy, uint32_t seed,
                        const std::function<void()>& afterFrame) {
    auto started = std::chrono::steady_clock::now();
    double simStart = session.rt().time.time;
    AutoPlayer bot(session, strategy, seed);
    while (!bot.finished(games)) {
        bot.Step();
        if (afterFrame) afterFrame();
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double sim = session.rt().time.time - simStart;
    nlohmann::ordered_json out;
    out["games"] = games;
    out["simulated_seconds"] = sim;
    out["wall_seconds"] = wall;
    out["ratio"] = wall > 0 ? sim / wall : 0;
    out["per_game"] = bot.PerGameJson();
    return out.dump();
}
