#include <string>

#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/objectpooler.h"
#include "board/poolball.h"
#include "layout/ads_layout.h"
#include "layout/art.h"
#include "layout/diamonds_layout.h"
#include "layout/layout.h"
#include "layout/panels_layout.h"
#include "layout/plainart.h"
#include "layout/sounds.h"
#include "layout/styles_layout.h"
#include "layout/widgets.h"
#include "platform/particles.h"
#include "player/datacontroll.h"
#include "player/diamonmanager.h"
#include "screens/congratulationpanel.h"
#include "screens/informationgameplay.h"
#include "screens/tutorialpanel.h"
#include "screens/uieffect.h"
#include "services/bridgecontroller.h"
#include "skills/itemcontroller.h"
#include "themes/audiocontroll.h"
#include "themes/settingpanel.h"
#include "themes/shell.h"
#include "themes/shoppanel.h"
#include "themes/stylecontroll.h"

namespace Layout {

Options& options() {
    static Options o;
    return o;
}

namespace {
Object& Canvas(const std::string& name) {
    Object& canvas = NewObject(name);
    canvas.SetSize({1080, 1920});
    canvas.AddComponent<CanvasScaler>();
    canvas.AddComponent<UIscaler>();
    return canvas;
}

// The ball template: picture, number, collider, body, tag.
Object& MakeBall(Object* parent) {
    Object& o = NewObject("ball", parent);
    o.tag = Ball::kTag;
    o.SetSize({kBallSize, kBallSize});
    AddImage(o, nullptr);
    Object& num = Node("number", &o, {0, 10}, {kBallSize, kBallSize * 0.7f});
    // Sized for two digits inside the disc; the outline keeps it readable over the picture.
    Text& t = AddText(num, "1", 58);
    t.font = "bold";
    t.outlineWidth = 4;
    o.AddComponent<StylesLayout::NumberLook>();
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize({kBallSize, kBallSize});
    box.friction = 0;
    auto& body = o.AddComponent<Body>();
    body.SetGravityScale(kBallGravityScale);
    body.SetMass(1);
    body.SetConstraints(FreezePositionX | FreezeRotation);
    auto& ball = o.AddComponent<Ball>();
    ball.NumberText = &t;
    return o;
}

Object& MakeBurst(Object* parent, const std::string& name, std::vector<Color> colors, int count, float size) {
    Object& o = NewObject(name, parent);
    auto& ps = o.AddComponent<ParticleSystem>();
    ps.count = count;
    ps.size = size;
    ps.colors = std::move(colors);
    ps.sprite = PlainArt::Disc(Color::White());
    return o;
}
}  // namespace

void EnsurePersistent() {
    using KorvanePlay::Bridge::BridgeController;
    if (!BridgeController::instance) {
        Object& o = NewObject("BridgeController");
        o.AddComponent<BridgeController>();
    }
    BuildAdvertising();
    if (!AudioBG::instance) {
        Object& o = NewObject("AudioBG");
        o.AddComponent<AudioBG>();
    }
    if (!Holder::instance) {
        Object& o = NewObject("Holder");
        o.AddComponent<Holder>();
    }
}

void BuildLoading() {
    EnsurePersistent();
    Object& canvas = Canvas("LoadingCanvas");
    AddImage(Node("background", &canvas, {0, 0}, {1080, 1920}),
             PlainArt::Gradient({1080, 1920}, Color::Hex(0x5b3cc4), Color::Hex(0x2a1a4a)));
    Label("title", &canvas, {0, 250}, {1000, 240}, "Tumbloo", 190).font = "bold";
    Label("subtitle", &canvas, {0, 80}, {1000, 100}, "merge the numbers", 64, Color::Hex(0xe8dcff));
    AddImage(Node("bar-back", &canvas, {0, -400}, {720, 56}),
             PlainArt::RoundedRect({720, 56}, Color::Hex(0x1b1030, 0.7f), 0.5f));
    Object& fill = Node("loading", &canvas, {0, -400}, {704, 40});
    Image& img = AddImage(fill, PlainArt::RoundedRect({704, 40}, Color::Hex(0xffc94a), 0.5f));
    img.fillMethod = FillMethod::Horizontal;
    img.fillAmount = 0;
    Object& loader = NewObject("GameLoader", &canvas);
    loader.AddComponent<GameLoader>().loadingImg = &img;
}

void BuildGamePlay() {
    EnsurePersistent();
    Object& canvas = Canvas("Canvas");
    Image& playBackground = AddImage(Node("background", &canvas, {0, 0}, {1080, 1920}),
                                     Art::Background(StylesLayout::StoredStyle()));

    // Controllers: the stored values first, so the game controller finds them at its creation.
    Object& managers = NewObject("Managers", &canvas);
    auto& data = NewObject("DataControll", &managers).AddComponent<DataControll>();
    (void)data;
    NewObject("Itemcontroller", &managers).AddComponent<Itemcontroller>();
    Object& audioObj = NewObject("AudioControll", &managers);
    auto& audio = audioObj.AddComponent<AudioControll>();
    audio.Hop = Clip(audioObj, "Hop");
    audio.Len = Clip(audioObj, "Len", 0.7f);
    audio.Draw = Clip(audioObj, "Draw");
    audio.Fail = Clip(audioObj, "Fail");
    audio.Sos = Clip(audioObj, "Sos", 0.8f);
    audio.Sos->loop = true;  // a siren that runs until the countdown ends
    audio.MoveError = Clip(audioObj, "MoveError");
    audio.BallVaCham = Clip(audioObj, "BallVaCham", 0.5f);
    audio.No = Clip(audioObj, "No");
    audio.Demnguoc = Clip(audioObj, "Demnguoc");
    audio.Combo1 = Clip(audioObj, "Combo1");
    audio.Combo2 = Clip(audioObj, "Combo2");
    int track = 0;
    for (auto& clip : Sounds::MusicTracks()) {
        Object& m = NewObject("MusicBG-" + std::to_string(track++), &audioObj);
        auto& s = m.AddComponent<AudioSource>();
        s.clip = clip;
        s.loop = true;
        s.volume = 0.45f;
        audio.MusicBG.push_back(&s);
    }
    auto& style = NewObject("Stylecontroll", &managers).AddComponent<Stylecontroll>();
    StylesLayout::FillTables(style);
    style.background = &playBackground;
    StylesLayout::BuildDecorations(style, canvas);

    // The board: frame, five columns with their floors, the balls above them.
    Object& board = Node("Board", &canvas, {0, 0}, {1080, 1920});
    board.AddComponent<CanvasGroup>();
    RegisterAnimation(board, Anim("colum", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.4f));
    Object& frame = Node("Khung", &board, {0, kColumnY}, {1080, 1100});
    Image& khung = AddImage(frame, Art::Frame());
    std::vector<Object*> columns;
    for (int k = 0; k < 5; ++k) {
        Object& col = Node("column-" + std::to_string(k), &board, {kColumnX[k], kColumnY}, kColumnSize);
        col.tag = "cl";
        AddImage(col, Art::Column(StylesLayout::StoredStyle()), true);  // the style's own at Start
        auto& cc = col.AddComponent<Columcontroll>();
        cc.IDColum = k;
        cc.spaw = {kColumnX[k], kSpawnY, 0};
        Ref<Columcontroll> ref(&cc);
        AddButton(
            col,
            [ref] {
                if (ref) ref->ChoiseBall();
            },
            false);
        auto& floor = col.AddComponent<BoxCollider>();
        floor.SetSize({kColumnSize.x, 20});
        floor.SetOffset(kFloorOffset);
        columns.push_back(&col);
    }
    Object& poolObj = NewObject("PoolBall", &canvas);
    auto& pool = poolObj.AddComponent<PoolBall>();
    pool.size = kPoolSize;
    pool.Ball = [](Object* parent) -> Object& { return MakeBall(parent); };
    Object& fxObj = NewObject("ObjectPooler", &canvas);
    auto& fx = fxObj.AddComponent<ObjectPooler>();
    fx.pools.push_back({"addball",
                        [](Object* p) -> Object& {
                            return MakeBurst(
                                p, "addball",
                                {Color::Hex(0xffe066), Color::Hex(0xffffff), Color::Hex(0xff9ff3)}, 14, 26);
                        },
                        6});
    fx.pools.push_back(
        {"deleteball",
         [](Object* p) -> Object& {
             return MakeBurst(p, "deleteball", {Color::Hex(0xff6b6b), Color::Hex(0xc8d6e5)}, 16, 30);
         },
         8});
    fx.pools.push_back({"diamonimage", [](Object* p) -> Object& { return MakeDiamondImage(p); }, 10});

    // The information bar.
    Object& info = Node("InfoBar", &canvas, {0, 850}, {1080, 180});
    RegisterAnimation(info, Anim("infoingame", UiAnimation::Property::LocalMove, {0, 1250, 0}, {0, 850, 0},
                                 0.45f, 0.1f, Ease::OutBack));
    AddImage(Node("topbar", &info, {0, 10}, {1080, 200}), Art::TopBar());  // flush with the screen top
    auto& bar = info.AddComponent<InformationGamePlay>();
    Label("score-caption", &info, {-300, 40}, {300, 60}, "SCORE", 40, Color::Hex(0xd9ccff));
    Object& scoreObj = Node("score", &info, {-300, -25}, {340, 90});
    bar.Score = &AddText(scoreObj, "0", 76);
    bar.Score->font = "bold";
    RegisterAnimation(scoreObj, Anim("scoretab", UiAnimation::Property::Scale, {1.25f, 1.25f, 1}, {1, 1, 1},
                                     0.2f, 0, Ease::OutQuad, false));
    Label("best-caption", &info, {20, 40}, {260, 60}, "BEST", 40, Color::Hex(0xd9ccff));
    bar.HightestScoreText = &Label("best-score", &info, {20, -25}, {300, 90}, "0", 60);
    Label("level-caption", &info, {330, 40}, {220, 60}, "LEVEL", 40, Color::Hex(0xd9ccff));
    bar.Leveltext = &Label("level", &info, {290, -25}, {120, 90}, "0", 60);
    bar.BestLeveltext = &Label("best-level", &info, {400, -25}, {120, 90}, "0", 44, Color::Hex(0xffc94a));

    // The diamond counter, under the bar on the left.
    BuildDiamondCounter(canvas);

    // Combo label and falling-chain badge (hidden until a combo runs).
    Object& comboObj = Node("combo", &canvas, {0, 560}, {700, 110});
    Text& comboText = AddText(comboObj, "COMBO", 80, Color::Hex(0xffe066));
    comboText.font = "bold";
    Object& comboCount = Node("combo-value", &comboObj, {250, 0}, {200, 110});
    Text& comboValue = AddText(comboCount, "x2", 80, Color::Hex(0xffe066));
    comboObj.SetActive(false);
    RegisterAnimation(comboObj, Anim("combo", UiAnimation::Property::Scale, {0.6f, 0.6f, 1}, {1, 1, 1}, 0.3f,
                                     0, Ease::OutBack, false));
    Object& badge = Node("ComboBallDown", &canvas, {300, 600}, {110, 55});
    Image& badgeImg = AddImage(badge, nullptr);
    badge.SetLocalScale({0, 0, 0});
    RegisterAnimation(badge, Anim("balldowncombo", UiAnimation::Property::RotateZ, {-12, 0, 0}, {0, 0, 0},
                                  0.25f, 0, Ease::OutBack, false));
    std::vector<SpriteRef> badges = Art::ComboBadges();

    // The deal control.
    Object& deal = Node("deal", &canvas, {0, -770}, {420, 130});
    AddImage(deal, Art::DealButton(), true);
    Label("deal-label", &deal, {0, 0}, {400, 120}, "DEAL", 68).font = "bold";
    RegisterAnimation(deal, Anim("drawbtn", UiAnimation::Property::LocalMove, {0, -1250, 0}, {0, -770, 0},
                                 0.45f, 0.15f, Ease::OutBack));
    AddButton(deal, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->CheckColum();
    });

    // The settings control and panel.
    Object& settingsBtn = Node("settings", &canvas, {455, 690}, {110, 110});
    AddImage(settingsBtn, PlainArt::RoundedRect({110, 110}, Color::Hex(0x1b1030, 0.6f), 0.5f), true);
    Label("settings-icon", &settingsBtn, {0, 0}, {110, 110}, "II", 56);
    Object& settingObj = NewObject("SettingPanel", &canvas);
    auto& setting = settingObj.AddComponent<SettingPanel>();
    AddButton(settingsBtn, [] {
        if (SettingPanel::instance) SettingPanel::instance->OnSetting(true);
    });
    Object& settingView = Node("setting-view", &settingObj, {0, 2000}, {860, 900});
    AddImage(settingView,
             PlainArt::RoundedRect({860, 900}, Color::Hex(0x2a1a4a, 0.96f), 0.08f, Color::Hex(0xffc94a), 8),
             true);
    Label("setting-title", &settingView, {0, 330}, {800, 120}, "PAUSED", 96).font = "bold";
    Object& resume = Node("setting-close", &settingView, {0, -250}, {420, 130});
    AddImage(resume, PlainArt::RoundedRect({420, 130}, Color::Hex(0x2ecc71), 0.45f), true);
    Label("resume-label", &resume, {0, 0}, {400, 120}, "RESUME", 64).font = "bold";
    AddButton(resume, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->CheckADSview();
    });
    RegisterAnimation(settingView, Anim("setting", UiAnimation::Property::LocalMove, {0, 2000, 0}, {0, 0, 0},
                                        0.4f, 0, Ease::OutBack));
    setting.Exit = &resume;

    NewObject("ShopPanel", &canvas).AddComponent<ShopPanel>();

    // The lose countdown above the board, the continue offer and game over over everything so far.
    BuildLostClock(canvas);
    LosePanels lose = BuildLosePanels(canvas);

    // The congratulation for a new highest number.
    Object& congrat = Node("congratulation", &canvas, {0, 0}, {1080, 1920});
    AddImage(congrat, SolidSprite({1080, 1920}, Color::Hex(0x120a24, 0.6f)), true);
    auto& congratPanel = congrat.AddComponent<CongratulationPanel>();
    Object& congratCard = Node("congrat-card", &congrat, {0, 100}, {820, 760});
    AddImage(congratCard,
             PlainArt::RoundedRect({820, 760}, Color::Hex(0x2a1a4a), 0.08f, Color::Hex(0xffc94a), 8));
    Label("congrat-title", &congratCard, {0, 260}, {760, 120}, "NEW BALL!", 90).font = "bold";
    Object& congratBall = Node("congrat-ball", &congratCard, {0, 30}, {220, 220});
    AddImage(congratBall, PlainArt::Disc(Color::Hex(0xffc94a)));
    congratPanel.NumberText = &AddText(Node("congrat-number", &congratBall, {0, 0}, {220, 160}), "7", 110);
    congratPanel.NumberText->font = "bold";
    Object& cont = Node("congrat-continue", &congratCard, {0, -250}, {420, 130});
    AddImage(cont, PlainArt::RoundedRect({420, 130}, Color::Hex(0x2ecc71), 0.45f), true);
    Label("congrat-continue-label", &cont, {0, 0}, {400, 120}, "CONTINUE", 60).font = "bold";
    AddButton(cont, [] {
        if (Gamecontroll::instance) Gamecontroll::instance->CongratulationBtn();
    });
    RegisterAnimation(congratCard, Anim("congrat", UiAnimation::Property::Scale, {0.3f, 0.3f, 1}, {1, 1, 1},
                                        0.35f, 0, Ease::OutBack, false));
    congrat.SetActive(false);

    // The first-run hint and the tutorial hand.
    Object& tutObj = NewObject("TutorialPanel", &canvas);
    auto& tutorial = tutObj.AddComponent<TutorialPanel>();
    Object& tut1 = Node("Tut1", &tutObj, {0, 560}, {900, 110});
    AddText(tut1, "Tap a column to lift its top ball", 50);
    tut1.SetActive(false);
    tutorial.Tut1 = &tut1;
    Object& hand = Node("Hand", &canvas, {kColumnX[0], 0}, {120, 120});
    AddImage(hand, PlainArt::Disc(Color::Hex(0xffffff, 0.8f)));
    hand.SetActive(false);
    RegisterAnimation(tut1, Anim("turntab", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.5f, 1.2f));

    // The game controller comes last among the board objects: everything it reaches exists.
    auto& game = NewObject("Gamecontroll", &managers).AddComponent<Gamecontroll>();
    game.Colum = columns;
    game.maxBall = kMaxBall;
    game.numberValue = {1, 2, 3};
    game.Khung = &khung;
    game.combotext = &comboText;
    game.combovalue = &comboValue;
    game.ComboBallDown = &badgeImg;
    game.comboballdownlist = badges;
    game._CongratulationPanel = &congrat;
    game._ContinuePanel = lose.continuePanel;
    game._GameOverPanel = lose.gameOverPanel;
    game.Hand = &hand;

    if (options().fpsOverlay) NewObject("FPSDisplay", &canvas).AddComponent<FPSDisplay>();
}

void RegisterScreens(Runtime& rt) {
    rt.screens.Register("Loading", BuildLoading);
    rt.screens.Register("GamePlay", BuildGamePlay);
}

}  // namespace Layout
