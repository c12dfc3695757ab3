// The leaderboard: the persistent leaderboard object (the facade with the store), the control that
// opens the list, the panel with its rows and the player's own row, and the name entry over it.
//
// Controls: leaderboard-open, leaderboard-close, leaderboard-list (drag up and down to scroll),
// leaderboard-row-N (the rows, best first), leaderboard-me; name-input (type), name-confirm,
// name-facebook. Dump: leaderboard {"rows": [{rank, name, country, score, flag}], "me": {rank,
// name, score}}, myInfo {name, country, score, ID}; panels: leaderboard, createname.
#include <cctype>
#include <map>
#include <mutex>

#include "layout/plainart.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "leaderboard/bridgeleaderboard.h"
#include "leaderboard/createnamepanel.h"
#include "leaderboard/korvaneleaderboard.h"
#include "leaderboard/leaderboadpanel.h"
#include "platform/dumpregistry.h"
#include "platform/files.h"
#include "platform/vector.h"
#include "services/bridgecontroller.h"
#include "services/facebookcontroller.h"
#include "themes/settingpanel.h"

namespace Layout {
namespace {

using KorvanePlay::Bridge::BridgeController;
using KorvanePlay::Bridge::BridgeLeaderBoard;

constexpr float kRowWidth = 900, kRowHeight = 104, kRowStep = 110;
constexpr int kVisibleRows = 10;
constexpr float kNameSize = 40;  // up to 15 characters; longer names get smaller
constexpr Color kRowFill = Color::Hex(0x3a2766);
constexpr Color kMeFill = Color::Hex(0x4b2f86);

std::string Twemoji(const char* code) {
    return Vector::AssetDir() + "/vendor/twemoji/" + code + ".svg";
}

SpriteRef Icon(const char* name, const char* code, Vec2 size) {
    return MakeSprite(name, size, Vector::SvgSource(Twemoji(code)));
}

// The cup on the play screen's button that opens the list.
constexpr Vec2 kOpenIconSize{70, 70};
SpriteRef OpenIcon() {
    static const SpriteRef cup = Icon("cup", "1f3c6", kOpenIconSize);
    return cup;
}

// "NationFlags/FR" -> the flag of svg-country-flags (lower-case file names). The code comes from
// the shared list, so only letters and digits may reach the path.
SpriteRef FlagResource(const std::string& name) {
    static const std::string kPrefix = "NationFlags/";
    if (name.compare(0, kPrefix.size(), kPrefix) != 0) return nullptr;
    std::string code = name.substr(kPrefix.size());
    if (code.empty() || code.size() > 8) return nullptr;
    for (char& c : code) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return nullptr;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    static std::mutex mutex;
    static std::map<std::string, SpriteRef> flags;
    std::lock_guard lock(mutex);
    auto it = flags.find(code);
    if (it != flags.end()) return it->second;
    std::string path = Vector::AssetDir() + "/vendor/flags/svg/" + code + ".svg";
    SpriteRef flag =
        Files::Exists(path) ? MakeSprite("flag-" + code, {72, 54}, Vector::SvgSource(path)) : nullptr;
    flags[code] = flag;
    return flag;
}

// The seven parts of a row (and of the own row) on `row`, left to right.
// The own row has its own rank frame and no country line (its name stands in the middle).
void RowParts(Object& row, LeaderboardRowParts& parts, bool own) {
    Object& rank = Node("rank", &row, {-400, 0}, {84, 84});
    parts.sttImage = &AddImage(rank, own ? PlainArt::Disc(kGreen) : nullptr);
    parts.SttText = &Label("rank-text", &rank, {0, 2}, {84, 84}, "", 40);
    parts.SttText->font = "bold";
    AddImage(Node("avatar-back", &row, {-300, 0}, {84, 84}), PlainArt::Disc(Color::Hex(0xd9ccff)));
    parts.AvataImage = &AddImage(Node("avatar", &row, {-300, 0}, {70, 70}), nullptr);
    parts.AvataImage->preserveAspect = true;
    parts.Nametext = &Label("name", &row, {-45, own ? 0.0f : 16.0f}, {400, 56}, "", kNameSize);
    parts.Nametext->align = TextAlign::Left;
    parts.Nametext->fitWidth = true;  // wide letters outrun the shrinking by length
    parts.countrytext = &Label("country", &row, {-45, -26}, {400, 36}, "", 28, kCaption);
    parts.countrytext->align = TextAlign::Left;
    parts.countrytext->fitWidth = true;  // long country names would run under the flag
    parts.countrytext->gameObject().SetActive(!own);
    parts.Flag = &AddImage(Node("flag", &row, {205, 0}, {72, 54}), nullptr);
    parts.Flag->preserveAspect = true;
    parts.Scoretext = &Label("score", &row, {345, 0}, {190, 60}, "", 46, kGold);
    parts.Scoretext->align = TextAlign::Right;
    parts.Scoretext->font = "bold";
}

Object& MakeRow(Object* parent) {
    Object& row = Node("leaderboard-row", parent, {0, 0}, {kRowWidth, kRowHeight});
    // A raycast target, so a drag that starts on a row scrolls the list.
    AddImage(row, PlainArt::RoundedRect({kRowWidth, kRowHeight}, kRowFill, 0.3f), true);
    RowParts(row, row.AddComponent<PlayerinforLeaderboad>(), false);
    return row;
}

Object& BuildPanel(PlayScreen& s) {
    Modal m = ModalCard("leaderboard", *s.modal, {0, 0}, {980, 1600});
    Object& card = *m.card;
    auto& panel = m.root->AddComponent<LeaderboadPanel>();
    panel.Black = m.root;
    panel.InfomationScoretab = MakeRow;
    panel.LoadResource = FlagResource;
    panel.nomalavatar = Icon("avatar-default", "1f464", {70, 70});
    panel.Khung1 = PlainArt::Disc(kGold);
    panel.Khung2 = PlainArt::Disc(Color::Hex(0x6c5ce7));
    panel.nameFontSize = kNameSize;
    panel.nameFitChars = 15;

    AddImage(Node("leaderboard-cup", &card, {-360, 698}, {96, 96}), Icon("cup", "1f3c6", {96, 96}));
    Title("leaderboard-title", card, {0, 700}, {600, 120}, "LEADERBOARD", 80);
    Object& close = CloseButton("leaderboard-close", card, [] {
        // Shown as the pause menu's view, closing brings the menu back.
        if (SettingPanel* pause = SettingPanel::instance.get(); pause && pause->_leaderboadActive)
            pause->LeaderBoadActive(false);
        else if (LeaderboadPanel::instance)
            LeaderboadPanel::instance->OFF();
    });
    // Over the pause menu it is the way back to the menu, and says so as the list opens.
    RegisterAnimation(close, Anim("leaderbtnsetting", UiAnimation::Property::Scale, {0.6f, 0.6f, 1},
                                  {1, 1, 1}, 0.3f, 0.2f, Ease::OutBack, false));

    const float listHeight = kRowStep * kVisibleRows;
    Object& list = Node("leaderboard-list", &card, {0, 35}, {kRowWidth + 20, listHeight + 10});
    AddImage(list, PlainArt::RoundedRect(list.size(), Color::Hex(0x1b1030, 0.45f), 0.04f), true);
    auto& scroll = list.AddComponent<LeaderboardScroll>();
    Object& rows = Node("leaderboard-rows", &list, {-6, 0}, {kRowWidth, listHeight});
    scroll.content = &rows;
    scroll.rowHeight = kRowStep;
    scroll.visibleRows = kVisibleRows;
    Object& track = Node("leaderboard-track", &list, {kRowWidth * 0.5f + 2, 0}, {10, listHeight - 20});
    AddImage(track, PlainArt::RoundedRect(track.size(), Color::Hex(0xffffff, 0.12f), 0.5f));
    Object& thumb = Node("leaderboard-thumb", &track, {0, 0}, {10, listHeight - 20});
    AddImage(thumb, PlainArt::RoundedRect({10, 200}, Color::Hex(0xffffff, 0.55f), 0.5f));
    scroll.thumb = &thumb;
    scroll.trackHeight = track.size().y;
    panel.ViewareScoreLeader = &rows;
    panel.scroll = &scroll;
    panel.emptyNote = &Label("leaderboard-empty", &list, {0, 0}, {860, 80}, "", 44, kCaption);

    Object& me = Node("leaderboard-me", &card, {0, -660}, {kRowWidth, kRowHeight + 6});
    AddImage(me, PlainArt::RoundedRect(me.size(), kMeFill, 0.3f, kGreen, 6));
    RowParts(me, me.AddComponent<Myinformation>(), true);
    Label("leaderboard-me-caption", &card, {0, -565}, {600, 50}, "YOU", 36, kCaption).font = "bold";

    RegisterAnimation(card, Anim("leaderboad", UiAnimation::Property::Scale, {0.85f, 0.85f, 1}, {1, 1, 1},
                                 0.25f, 0, Ease::OutBack));
    m.root->SetActive(false);
    return *m.root;
}

// Over the list, with its own backdrop: the list waits until the player has a name.
void BuildNameEntry(Object& leaderboardRoot) {
    Object& root = Node("createname", &leaderboardRoot, {0, 0}, {1080, 1920});
    AddImage(root, SolidSprite({1080, 1920}, Color::Hex(0x120a24, 0.6f)), true);
    auto& panel = root.AddComponent<CreatenamePanel>();
    Object& card = Node("createname-card", &root, {0, 120}, {880, 860});
    AddImage(card, PlainArt::RoundedRect(card.size(), kCardFill, 0.08f, kGold, 8));
    Title("createname-title", card, {0, 320}, {800, 110}, "YOUR NAME", 84);
    Label("createname-caption", &card, {0, 225}, {800, 60}, "as the leaderboard shows it", 40, kCaption);

    Object& frame = Node("name-focus", &card, {0, 90}, {724, 144});
    AddImage(frame, PlainArt::RoundedRect(frame.size(), kGold, 0.3f));
    frame.SetActive(false);
    Object& field = Node("name-input", &card, {0, 90}, {700, 120});
    AddImage(field, PlainArt::RoundedRect(field.size(), Color::Hex(0xf4efff), 0.3f), true);
    Text& text = Label("name-input-text", &field, {0, 0}, {660, 110}, "", 52, Color::Hex(0x2a1a4a));
    text.outlineWidth = 0;
    text.fitWidth = true;  // a name of the most characters allowed stays in the field
    auto& input = field.AddComponent<InputField>();
    input.textComponent = &text;
    input.characterLimit = static_cast<int>(Leaderboard::kMaxNameLength);
    panel.Input = &input;
    panel.focusFrame = &frame;
    panel.textColor = Color::Hex(0x2a1a4a);
    panel.placeholderColor = Color::Hex(0x8a7fa8);

    Text& message = Label("name-message", &card, {0, -15}, {800, 60}, "", 40, Color::Hex(0xff8a8a));
    message.gameObject().SetActive(false);
    panel.message = &message;

    TextButton("name-confirm", card, {0, -135}, {420, 124}, "OK", 64, kGreen, [] {
        if (CreatenamePanel::instance) CreatenamePanel::instance->CreateName();
    });
    // The social network's login (its name and picture become the player's).
    Object& facebook =
        TextButton("name-facebook", card, {0, -300}, {560, 110}, "LOG IN WITH FACEBOOK", 40, kGrey, [] {
            if (CreatenamePanel::instance) CreatenamePanel::instance->ConectFacebook();
        });
    panel.facebookButton = facebook.GetComponent<Button>();
}

void EnsureLeaderboardObject() {
    if (BridgeLeaderBoard::instance) return;
    Object& o = NewObject("BridgeLeaderBoard");
    o.AddComponent<KorvaneLeaderBoard>();
    o.AddComponent<BridgeLeaderBoard>();
    o.AddComponent<KorvanePlayMobileAds::FacebookController>();
}

}  // namespace

void BuildLeaderboard(PlayScreen& s) {
    EnsureLeaderboardObject();

    // Beside the deal button: the row at the top holds the skills and the pause button.
    Object& open = Node("leaderboard-open", s.hud, {282, -770}, kHudButtonSize);
    AddImage(open, HudButtonBack(), true);
    AddImage(Node("leaderboard-open-icon", &open, {0, 0}, kOpenIconSize), OpenIcon());
    AddButton(open, [] {
        // The pause menu comes first, so the game waits under the list; like the pause button, the
        // control waits while a deal is under way.
        if (SettingPanel* pause = SettingPanel::instance.get(); pause && !pause->_active) {
            pause->OnSetting(true);
            if (!pause->_Onsetting) return;
        }
        if (BridgeController::instance) BridgeController::instance->ShowLeaderBoard();
    });

    BuildNameEntry(BuildPanel(s));

    Dump::AddMember("leaderboard", [] {
        using json = nlohmann::ordered_json;
        json rows = json::array();
        json me = json::object();
        if (LeaderboadPanel* p = LeaderboadPanel::instance.get()) {
            for (const auto& r : p->rows)
                rows.push_back({{"rank", r.rank},
                                {"name", r.name},
                                {"country", r.country},
                                {"score", r.score},
                                {"flag", r.flag.empty() ? json() : json(r.flag)}});
            me["rank"] = p->myRank == "-" ? json("-") : json(std::stoi(p->myRank));
            me["name"] = p->myName;
            me["score"] = p->myScore;
        }
        return json{{"rows", rows}, {"me", me}};
    });
    Dump::AddMember("myInfo", [] {
        using json = nlohmann::ordered_json;
        BridgeLeaderBoard* door = BridgeLeaderBoard::instance.get();
        if (!door) return json();
        return json{{"name", door->myInfo.name},
                    {"country", door->myInfo.country},
                    {"score", door->myInfo.score},
                    {"ID", door->myInfo.ID}};
    });
    Dump::AddPanel("leaderboard",
                   [] { return LeaderboadPanel::instance && LeaderboadPanel::instance->shown(); });
    Dump::AddPanel("createname", [] {
        return CreatenamePanel::instance && CreatenamePanel::instance->gameObject().activeInHierarchy();
    });
}

void AheadLeaderboard(FirstFrame& ahead) {
    ahead.pictures.push_back({HudButtonBack(), kHudButtonSize});
    ahead.pictures.push_back({OpenIcon(), kOpenIconSize});
}
}  // namespace Layout
