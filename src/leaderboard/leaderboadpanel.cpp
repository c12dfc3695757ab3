/*
 * Shows the cached leaderboard as rows and the player's own row with them. Open makes the panel
 * visible and calls ViewScoreLeader, which discards the old rows, has CreateScoreLeader build new
 * ones from the facade's list and then resets the scroll view. While building, CreateScoreLeader
 * works out the player's rank and hands it to LoadMyinformation. LeaderboardScroll turns drags
 * into whole-row offsets and places the rows by them. The rows vector records what was put on
 * screen.
 */
#include "leaderboard/leaderboadpanel.h"

#include <algorithm>
#include <cmath>

#include "board/boardevents.h"
#include "leaderboard/bridgeleaderboard.h"
#include "leaderboard/createnamepanel.h"
#include "player/datacontroll.h"
#include "services/bridgecontroller.h"

using KorvanePlay::Bridge::BridgeController;
using KorvanePlay::Bridge::BridgeLeaderBoard;
using KorvanePlay::Bridge::Users;

Ref<LeaderboadPanel> LeaderboadPanel::instance;

namespace {
int BestScore() {
    return DataControll::instance ? DataControll::instance->hightestScore() : Prefs::GetInt("hightestscore");
}

void ShowPicture(Image* image, const SpriteRef& sprite) {
    if (!image) return;
    image->sprite = sprite;
    // No picture shows nothing rather than a blank box.
    image->enabled = sprite != nullptr;
}

void SetText(Text* text, const std::string& value) {
    if (text) text->text = value;
}

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10: "é" takes two
// bytes but counts as one.
size_t Characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}
}  // namespace

// ---- the scroll view ----

int LeaderboardScroll::maxOffset() const {
    // Rows waiting to be destroyed are still among the children and must not count. With 25 live
    // rows and 10 visible the largest offset is 15; with 10 or fewer it is 0.
    int rows = 0;
    if (content)
        for (Object* ch : content->Children())
            rows += ch->destroyPending() ? 0 : 1;
    return std::max(0, rows - visibleRows);
}

void LeaderboardScroll::SetOffset(int rows) {
    offset_ = std::clamp(rows, 0, maxOffset());
    Layout();
}

// Centres the window of visible rows on the content's origin. With 10 rows of height 110, top is 9
// * 110 * 0.5 = 495, so slot 0 sits at 495 and slot 9 at -495. An offset of 3 puts the fourth live
// row in slot 0, and rows outside slots 0 to 9 are hidden.
void LeaderboardScroll::Layout() {
    if (!content) return;
    const float top = (static_cast<float>(visibleRows) - 1) * rowHeight * 0.5f;
    int i = 0;
    for (Object* ch : content->Children()) {
        // Skipped before i advances, so dying rows leave no gaps between the live ones.
        if (ch->destroyPending()) continue;
        int slot = i++ - offset_;
        ch->SetLocalPosition({0, top - static_cast<float>(slot) * rowHeight, 0});
        ch->SetActive(slot >= 0 && slot < visibleRows);
    }
    if (!thumb) return;
    thumb->SetActive(i > visibleRows);
    if (i <= visibleRows) return;
    // The thumb takes the visible share of the track: 10 of 25 rows give 40 percent of its height,
    // which leaves 60 percent as travel. The offset's share of maxOffset() then moves it down from
    // the top.
    float h = trackHeight * static_cast<float>(visibleRows) / static_cast<float>(i);
    float travel = trackHeight - h;
    float at = maxOffset() > 0 ? static_cast<float>(offset_) / static_cast<float>(maxOffset()) : 0;
    thumb->SetSize({thumb->size().x, h});
    Vec3 p = thumb->localPosition();
    thumb->SetLocalPosition({p.x, trackHeight * 0.5f - h * 0.5f - travel * at, p.z});
}

void LeaderboardScroll::OnPointerDown(PointerEvent& e) {
    pressY_ = e.position.y;
    pressOffset_ = offset_;
}

// The distance is measured from the press and not from the last event, so rounding errors do not
// add up. At a row height of 110, moving up 50 rounds to no row and moving up 60 to one. SetOffset
// clamps at both ends.
void LeaderboardScroll::OnDrag(PointerEvent& e) {
    // A finger moving up brings the lower rows in.
    int rows = static_cast<int>(std::lround((e.position.y - pressY_) / rowHeight));
    if (pressOffset_ + rows != offset_) SetOffset(pressOffset_ + rows);
}

// ---- the panel ----

void LeaderboadPanel::GiveFirstRunName() {
    // The stored flag makes this a one-time step; without it a later call would replace the name
    // the player has chosen.
    if (isFirstRunLeaderBoard() == "true") return;
    isFirstRunLeaderBoard("true");
    std::string name = "Player" + std::to_string(Rand().Range(100000, 999999));
    if (BridgeLeaderBoard::instance)
        BridgeLeaderBoard::instance->SetMyName(name);
    else
        Prefs::SetString("MyName", name);
}

void LeaderboadPanel::Awake() {
    if (!ClaimSingleInstance(instance, *this)) return;
    BridgeController::leaderBoardRequested.Connect(*this, [this] { Open(); });
    BoardEvents::Get().leaderboardShown.Add(*this, [this] { return shown(); });
    // No list has been read yet, so the player's own row starts with "-" for a rank.
    LoadMyinformation(false, 0);
}

void LeaderboadPanel::Start() {
    leaderboadlistAvatar.clear();
    playerinforlist.clear();
}

bool LeaderboadPanel::shown() const {
    return gameObject().activeInHierarchy();
}

void LeaderboadPanel::Open() {
    if (Black) Black->SetActive(true);
    // Comes before ViewScoreLeader so that the rows are built in an active panel; the scale is
    // restored because OFF sets it to zero.
    gameObject().SetActive(true);
    gameObject().SetLocalScale({1, 1, 1});
    RestartAnimation("leaderboad");
    ViewScoreLeader();
    // The name may have changed since the panel was made (a social login).
    if (CreatenamePanel::instance) CreatenamePanel::instance->Checkname();
}

void LeaderboadPanel::ViewScoreLeader() {
    if (!ViewareScoreLeader) return;
    ViewareScoreLeader->SetActive(true);
    auto old = ViewareScoreLeader->Children();
    for (Object* row : old) {
        // A destroyed row can remain among the children for a while, so it is hidden at once;
        // maxOffset and Layout pass over it by destroyPending.
        row->SetActive(false);
        row->scene().Destroy(*row);
    }
    CreateScoreLeader();
    if (scroll) {
        scroll->content = ViewareScoreLeader;
        // Runs after the rows exist, because SetOffset also calls Layout, which gives the new rows
        // their places.
        scroll->SetOffset(0);
    }
}

// Shrinks long names in proportion to their length: with nameFitChars at 15 and nameFontSize at
// 40, a name of 20 characters gets size 30.
void LeaderboadPanel::ShowName(Text* text, const std::string& name) const {
    if (!text) return;
    text->text = name;
    size_t n = Characters(name);
    text->fontSize = n > nameFitChars
                         ? nameFontSize * static_cast<float>(nameFitChars) / static_cast<float>(n)
                         : nameFontSize;
}

// Returns an empty name along with the empty picture when no flag is found, so Shown::flag names
// only flags that are really shown.
std::pair<std::string, SpriteRef> LeaderboadPanel::FlagOf(const std::string& country) const {
    std::string name = "NationFlags/" + BridgeLeaderBoard::GetCountryCode(country);
    SpriteRef flag = LoadResource ? LoadResource(name) : nullptr;
    return {flag ? name : "", flag};
}

void LeaderboadPanel::CreateScoreLeader() {
    rows.clear();
    answered_ = false;
    // Rows of earlier builds are gone; their avatars need not be kept for them.
    std::erase_if(leaderboadlistAvatar, [](const auto& e) { return !e.first; });
    std::erase_if(playerinforlist, [](const auto& r) { return !r; });

    bool _inleader = false;
    int64_t _score = 0;
    int _stt = 0;
    const int best = BestScore();
    if (BridgeLeaderBoard* door = BridgeLeaderBoard::instance.get()) {
        // The lambda captures locals by reference, and _inleader and _stt are read straight after
        // the call, so the callback has to run before GetLeaderBoard returns. If it does not run
        // at all, answered_ stays false and the note below tells that case from an empty list.
        door->GetLeaderBoard(true, [&](const std::vector<std::shared_ptr<Users>>& list) {
            answered_ = true;
            for (size_t i = 0; i < list.size(); ++i) {
                const Users& record = *list[i];
                if (!InfomationScoretab) break;
                Object& rowObj = InfomationScoretab(ViewareScoreLeader);
                rowObj.name = "leaderboard-row-" + std::to_string(i);
                auto* row = rowObj.GetComponentInChildren<PlayerinforLeaderboad>();
                if (!row) continue;
                if (record.avatar) {
                    ShowPicture(row->AvataImage, record.avatar);
                    leaderboadlistAvatar.emplace_back(row, record.avatar);
                    playerinforlist.emplace_back(row);
                } else {
                    ShowPicture(row->AvataImage, nomalavatar);
                }
                ShowPicture(row->sttImage, i == 0 ? Khung1 : Khung2);
                SetText(row->SttText, std::to_string(i + 1));
                // Drawn apart from the game's generator: what the list holds comes from outside and
                // must not change the deals that follow (a replay sees no list).
                std::string name = record.name.empty()
                                       ? "Player " + std::to_string(nameDraws_.Range(100000, 999999))
                                       : record.name;
                ShowName(row->Nametext, name);
                SetText(row->Scoretext, std::to_string(record.score));
                // An empty country shows no text and looks for "NationFlags/", which is not there.
                SetText(row->countrytext, record.country);
                auto [flagName, flag] = FlagOf(record.country);
                ShowPicture(row->Flag, flag);

                // The rank is the place of the highest listed score that is not above the player's
                // best, and among equal scores the later row wins. With a best of 500 and a list
                // of 900, 500, 500, 300, _stt goes from 1 to 2 and stays there, so the rank shown
                // is 3.
                if (record.score <= best) {
                    _inleader = true;
                    if (record.score >= _score) {
                        _stt = static_cast<int>(i);
                        _score = record.score;
                    }
                }
                rows.push_back({static_cast<int>(i) + 1, name, record.country, record.score, flagName});
            }
        });
    }
    LoadMyinformation(_inleader, _stt);
    if (emptyNote) {
        emptyNote->gameObject().SetActive(rows.empty());
        emptyNote->text = answered_ ? "No scores yet" : "The list comes with the next game online";
    }
}

// Fills myRank, myName and myScore even when the panel has no own row to show them. stttext counts
// from 0, so 4 is shown as "5"; it is ignored when _inleader is false.
void LeaderboadPanel::LoadMyinformation(bool _inleader, int stttext) {
    Myinformation* me = gameObject().GetComponentInChildren<Myinformation>();
    BridgeLeaderBoard* door = BridgeLeaderBoard::instance.get();
    // Where the player stands is known only from a list: otherwise no rank rather than a made-up one.
    myRank = _inleader ? std::to_string(stttext + 1) : "-";
    myName = door ? door->GetMyName() : Prefs::GetString("MyName");
    myScore = BestScore();
    if (!me) return;
    SetText(me->SttText, myRank);
    ShowPicture(me->AvataImage, door && door->GetMyAvatarFB() ? door->GetMyAvatarFB() : nomalavatar);
    ShowName(me->Nametext, myName);
    SetText(me->Scoretext, std::to_string(myScore));
    ShowPicture(me->Flag, FlagOf(BridgeLeaderBoard::MyCountry()).second);
}

void LeaderboadPanel::ReturnAvatar() {
    // Only rows that came with an avatar are in this list, and those destroyed since are skipped
    // through their Ref.
    for (auto& [row, avatar] : leaderboadlistAvatar)
        if (row) ShowPicture(row->AvataImage, avatar);
}

void LeaderboadPanel::OFF() {
    gameObject().SetLocalScale({0, 0, 0});
    if (Black) Black->SetActive(false);
    gameObject().SetActive(false);
}
