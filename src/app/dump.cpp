#include "app/dump.h"

#include <vector>

#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "platform/runtime.h"
#include "screens/continuepanel.h"
#include "screens/informationgameplay.h"
#include "screens/lostclock.h"
#include "themes/settingpanel.h"
#include "themes/shoppanel.h"

namespace Dump {
namespace {
std::vector<std::pair<std::string, Member>>& Members() {
    static std::vector<std::pair<std::string, Member>> m;
    return m;
}
std::vector<std::pair<std::string, std::function<bool()>>>& Panels() {
    static std::vector<std::pair<std::string, std::function<bool()>>> p = {
        {"setting", [] { return SettingPanel::instance && SettingPanel::instance->_active; }},
        {"shop", [] { return ShopPanel::instance && ShopPanel::instance->inactive; }},
        {"countdown",
         [] {
             return LostClock::instance && LostClock::instance->Clockojb &&
                    LostClock::instance->Clockojb->activeInHierarchy();
         }},
        {"continue",
         [] {
             return Gamecontroll::instance && Gamecontroll::instance->_ContinuePanel &&
                    Gamecontroll::instance->_ContinuePanel->activeInHierarchy();
         }},
        {"gameover",
         [] {
             return Gamecontroll::instance && Gamecontroll::instance->_GameOverPanel &&
                    Gamecontroll::instance->_GameOverPanel->activeInHierarchy();
         }},
        {"congratulation",
         [] {
             return Gamecontroll::instance && Gamecontroll::instance->_CongratulationPanel &&
                    Gamecontroll::instance->_CongratulationPanel->activeInHierarchy();
         }},
    };
    return p;
}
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
    Upsert(Members(), name, std::move(fn));
}
void AddPanel(const std::string& name, std::function<bool()> shown) {
    Upsert(Panels(), name, std::move(shown));
}

nlohmann::ordered_json State() {
    using json = nlohmann::ordered_json;
    json d;
    d["time"] = RT().time.time;
    Gamecontroll* g = Gamecontroll::instance.get();
    json cols = json::array();
    if (g)
        for (Object* c : g->Colum) {
            json col = json::array();
            for (auto& b : c->GetComponent<Columcontroll>()->Balllist)
                if (b) col.push_back(b->GetComponent<Ball>()->IDBall);
            cols.push_back(col);
        }
    d["columns"] = cols;
    d["lifted"] = (g && g->BallChoise) ? json(g->BallChoise->GetComponent<Ball>()->IDBall) : json(nullptr);
    d["Score"] = g ? g->Score : 0;
    d["MaxBallID"] = g ? g->MaxBallID : 0;
    d["numberValue"] = g ? json(g->numberValue) : json::array();
    json flags;
    flags["Choise"] = g && g->Choise;
    flags["canmove"] = g && g->canmove;
    flags["moveBall"] = g && g->moveBall;
    flags["DrawActive"] = g && g->DrawActive;
    flags["lost"] = g && g->lost;
    flags["_CheckADS"] = g && g->_CheckADS;
    d["flags"] = flags;
    json panels;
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
    d["IDballdelete"] = g ? g->IDballdelete : 0;
    json dic = json::object();
    if (g)
        for (auto& [k, v] : g->IDballdeleteDic)
            dic[std::to_string(k)] = v;
    d["IDballdeleteDic"] = dic;
    d["_needfix"] = g && g->_needfix;
    d["Combovalue"] = g ? g->Combovalue : 0;
    d["BallDownCombovalue"] = g ? g->BallDownCombovalue : 0;
    json info = json::object();
    if (auto* bar = InformationGamePlay::instance.get()) {
        auto text = [](Text* t) { return t ? t->text : std::string(); };
        info["Score"] = text(bar->Score);
        info["HightestScoreText"] = text(bar->HightestScoreText);
        info["Leveltext"] = text(bar->Leveltext);
        info["BestLeveltext"] = text(bar->BestLeveltext);
    }
    d["info"] = info;
    d["diamon"] = RT().store().GetFloat("diamon");
    LostClock* clock = LostClock::instance.get();
    d["TimePause"] = clock ? clock->TimePause : 10;
    d["countdown"] = clock && clock->TimeText ? clock->TimeText->text : "";
    json offer = json::object();
    if (auto* c = ContinuePanel::instance.get()) {
        offer["Clocktext"] = c->Clocktext ? c->Clocktext->text : "";
        offer["ScoreText"] = c->ScoreText ? c->ScoreText->text : "";
    }
    d["continue"] = offer;
    json sounds = json::array();
    if (auto* rec = dynamic_cast<RecordingAudio*>(&RT().audio()))
        for (auto& name : rec->TakeStarted())
            sounds.push_back(name);
    d["sounds"] = sounds;
    for (auto& [name, fn] : Members())
        d[name] = fn();
    return d;
}
}  // namespace Dump
