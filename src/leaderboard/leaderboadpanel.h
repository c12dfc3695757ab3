// The leaderboard panel: the cached list as rows (rank, avatar, name, score, country and flag) and
// the player's own row at the bottom. It opens from its own control and from the game-over and
// settings panels (through BridgeController::ShowLeaderBoard).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime.h"

// The seven parts of a row.
struct LeaderboardRowParts {
    Image* sttImage = nullptr;  // rank frame
    Text* SttText = nullptr;    // rank
    Image* AvataImage = nullptr;
    Text* Nametext = nullptr;
    Text* Scoretext = nullptr;
    Text* countrytext = nullptr;
    Image* Flag = nullptr;
};
class PlayerinforLeaderboad : public Component, public LeaderboardRowParts {};
class Myinformation : public Component, public LeaderboardRowParts {};

// The list's rows scroll by whole rows under a drag; rows outside the window are hidden.
class LeaderboardScroll : public Component {
  public:
    Object* content = nullptr;  // the rows, in order
    float rowHeight = 110;
    int visibleRows = 10;
    Object* thumb = nullptr;  // the scroll bar's thumb, sized and placed by Layout
    float trackHeight = 0;

    int offset() const { return offset_; }
    void SetOffset(int rows);
    int maxOffset() const;
    // Places the rows after they changed.
    void Layout();

    bool WantsPointer() const override { return true; }
    void OnPointerDown(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;

  private:
    int offset_ = 0, pressOffset_ = 0;
    float pressY_ = 0;
};

class LeaderboadPanel : public Component {
  public:
    static Ref<LeaderboadPanel> instance;

    // Layout data.
    Prefab InfomationScoretab;             // a row, holding a PlayerinforLeaderboad
    Object* ViewareScoreLeader = nullptr;  // the rows' parent
    LeaderboardScroll* scroll = nullptr;   // the scroll view of the rows
    SpriteRef nomalavatar, Khung1, Khung2;
    Object* Black = nullptr;    // the dark backdrop
    Text* emptyNote = nullptr;  // says why there are no rows
    float nameFontSize = 40;    // names longer than nameFitChars get smaller
    size_t nameFitChars = 15;
    // Flag pictures by resource name ("NationFlags/FR"); none when there is no such picture.
    std::function<SpriteRef(const std::string&)> LoadResource;

    std::vector<std::pair<Ref<PlayerinforLeaderboad>, SpriteRef>> leaderboadlistAvatar;
    std::vector<Ref<PlayerinforLeaderboad>> playerinforlist;

    // What the rows show, for the dump.
    struct Shown {
        int rank = 0;
        std::string name, country;
        long long score = 0;
        std::string flag;  // the flag's resource name, empty when none is shown
    };
    std::vector<Shown> rows;
    std::string myRank = "-", myName;
    long long myScore = 0;

    // The first run (given by the tutorial): "true" once the player has a first name.
    static std::string isFirstRunLeaderBoard() { return Prefs::GetString("isFirstRunLeaderBoard"); }
    static void isFirstRunLeaderBoard(const std::string& v) { Prefs::SetString("isFirstRunLeaderBoard", v); }
    // The tutorial's first run calls this: a new player gets the name "Player" and six digits.
    static void GiveFirstRunName();

    void Awake() override;
    void Start() override;

    // Shows the panel over the game with fresh rows.
    void Open();
    bool shown() const;
    void ViewScoreLeader();
    void CreateScoreLeader();
    void LoadMyinformation(bool _inleader, int stttext);
    void ReturnAvatar();
    void OFF();

  private:
    void ShowName(Text* text, const std::string& name) const;
    // The flag of a country text ("FR-France"), as a resource name and its picture.
    std::pair<std::string, SpriteRef> FlagOf(const std::string& country) const;
    // The facade answered this build: there is a cache (else the game has not been online yet).
    bool answered_ = false;
    Random nameDraws_{RT().seed()};  // names for nameless rows
};
