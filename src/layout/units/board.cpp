// The board: the frame, five columns with their floors, the ball pool and the burst effects.
//
// Controls: column-0 ... column-4 (a tap lifts the top ball or drops the lifted one).
// Dump: columns, lifted, Score, MaxBallID, numberValue, flags, IDballdelete, IDballdeleteDic,
// _needfix, Combovalue, BallDownCombovalue.
#include "board/ball.h"
#include "board/columcontroll.h"
#include "board/gamecontroll.h"
#include "board/objectpooler.h"
#include "board/poolball.h"
#include "layout/art.h"
#include "layout/diamonds_layout.h"
#include "layout/layout.h"
#include "layout/plainart.h"
#include "layout/styles_layout.h"
#include "layout/units.h"
#include "layout/widgets.h"
#include "platform/dumpregistry.h"
#include "platform/particles.h"

namespace Layout {
namespace {
using json = nlohmann::ordered_json;

// The ball template: picture, number, collider, body, tag.
Object& MakeBall(Object* parent) {
    // Makes one ball under the given parent and returns it. The text in the child node is kept in
    // a local so that the Ball component can be pointed at it at the end.
    Object& o = NewObject("ball", parent);
    o.tag = Ball::kTag;
    o.SetSize({kBallSize, kBallSize});
    // The picture starts empty and the "1" below is only the template's text, so neither tells
    // which number a ball from the pool has.
    AddImage(o, nullptr);
    Object& num = Node("number", &o, {0, 10}, {kBallSize, kBallSize * 0.7f});
    Text& t = AddText(num, StylesLayout::BallNumberLook("1"));
    o.AddComponent<StylesLayout::NumberLook>();
    auto& box = o.AddComponent<BoxCollider>();
    box.SetSize({kBallSize, kBallSize});
    // No friction, so balls slide past what they touch instead of being held by it.
    box.friction = 0;
    auto& body = o.AddComponent<Body>();
    body.SetGravityScale(kBallGravityScale);
    body.SetMass(1);
    // With x frozen a ball can only move up and down in its column, and with rotation frozen its
    // number stays upright.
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
    // White lets a tint from colors come out unchanged; a coloured disc would shift each of them.
    ps.sprite = PlainArt::Disc(Color::White());
    return o;
}

// Each member looks the controller up when it is read, not when it is registered. This matters
// because the board is built before the game controller, so at registration there is none yet;
// until it exists the members give 0, false, null or an empty list.
void AddDumpMembers() {
    auto game = [] { return Gamecontroll::instance.get(); };
    Dump::AddMember("columns", [game] {
        json cols = json::array();
        if (Gamecontroll* g = game())
            for (Object* c : g->Colum) {
                // One inner list per column, holding ball numbers in Balllist order. Empty
                // references are skipped, so positions can shift: numbers 3, an empty entry and 5
                // come out as [3,5]. Each object in Colum must carry a Columcontroll, since the
                // result is used unchecked.
                json col = json::array();
                for (auto& b : c->GetComponent<Columcontroll>()->Balllist)
                    if (b) col.push_back(b->GetComponent<Ball>()->IDBall);
                cols.push_back(col);
            }
        return cols;
    });
    Dump::AddMember("lifted", [game] {
        Gamecontroll* g = game();
        // Null means that no ball is lifted, which keeps it apart from any ball number.
        return (g && g->BallChoise) ? json(g->BallChoise->GetComponent<Ball>()->IDBall) : json(nullptr);
    });
    Dump::AddMember("Score", [game] { return json(game() ? game()->Score : 0); });
    Dump::AddMember("MaxBallID", [game] { return json(game() ? game()->MaxBallID : 0); });
    Dump::AddMember("numberValue", [game] { return game() ? json(game()->numberValue) : json::array(); });
    Dump::AddMember("flags", [game] {
        Gamecontroll* g = game();
        json flags;
        flags["Choise"] = g && g->Choise;
        flags["canmove"] = g && g->canmove;
        flags["moveBall"] = g && g->moveBall;
        flags["DrawActive"] = g && g->DrawActive;
        flags["lost"] = g && g->lost;
        flags["_CheckADS"] = g && g->_CheckADS;
        return flags;
    });
    Dump::AddMember("IDballdelete", [game] { return json(game() ? game()->IDballdelete : 0); });
    Dump::AddMember("IDballdeleteDic", [game] {
        json dic = json::object();
        // JSON keys must be strings, so the number is converted: an entry 3 with value 2 becomes
        // "3": 2.
        if (Gamecontroll* g = game())
            for (auto& [k, v] : g->IDballdeleteDic)
                dic[std::to_string(k)] = v;
        return dic;
    });
    Dump::AddMember("_needfix", [game] { return json(game() && game()->_needfix); });
    Dump::AddMember("Combovalue", [game] { return json(game() ? game()->Combovalue : 0); });
    Dump::AddMember("BallDownCombovalue", [game] { return json(game() ? game()->BallDownCombovalue : 0); });
}
}  // namespace

// Builds the frame, the columns and the pools first, then leaves a function in s.wire for what the
// game controller needs. BuildGameController runs it once that controller exists.
void BuildBoard(PlayScreen& s) {
    Object& board = Node("Board", s.scenery, {0, 0}, {1080, 1920});
    board.AddComponent<CanvasGroup>();
    // Fades the board as a group from 0 to 1 in 0.4 seconds. The balls hang under s.balls, not
    // under this node, so they are outside the group.
    RegisterAnimation(board, Anim("colum", UiAnimation::Property::Fade, {0, 0, 0}, {1, 0, 0}, 0.4f));
    Object& frame = Node("Khung", &board, {0, kColumnY}, {1080, 1100});
    Image& khung = AddImage(frame, Art::Frame());
    std::vector<Object*> columns;
    for (int k = 0; k < 5; ++k) {
        Object& col = Node("column-" + std::to_string(k), &board, {kColumnX[k], kColumnY}, kColumnSize);
        col.tag = "cl";
        AddImage(col, Art::Column(StylesLayout::StoredStyle()), true);  // the style's own at Start
        auto& cc = col.AddComponent<Columcontroll>();
        // The same k names the node, sets IDColum and gives the place in columns, so Colum[k] is
        // the column whose IDColum is k. Keep the three in step.
        cc.IDColum = k;
        cc.spaw = {kColumnX[k], kSpawnY, 0};
        // The tap handler holds a Ref and tests it before the call, rather than keeping a bare
        // pointer to the component.
        Ref<Columcontroll> ref(&cc);
        AddButton(
            col,
            [ref] {
                if (ref) ref->ChoiseBall();
            },
            false);
        // The floor is a strip as wide as the column and 20 high, moved by kFloorOffset. It sits
        // on the column's own object, which gets no Body here, so it stays put while balls land on
        // it.
        auto& floor = col.AddComponent<BoxCollider>();
        floor.SetSize({kColumnSize.x, 20});
        floor.SetOffset(kFloorOffset);
        columns.push_back(&col);
    }

    // The balls sit on their own layer above the band, so a lifted ball is never covered.
    Object& poolObj = NewObject("PoolBall", s.balls);
    auto& pool = poolObj.AddComponent<PoolBall>();
    pool.size = kPoolSize;
    pool.Ball = [](Object* parent) -> Object& { return MakeBall(parent); };
    Object& fxObj = NewObject("ObjectPooler", s.balls);
    auto& fx = fxObj.AddComponent<ObjectPooler>();
    // Each pool entry pairs a name with a function that builds one object under the parent it is
    // given. The burst gets the same name as its pool.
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

    // The list is captured by value because the function runs after BuildBoard has returned, when
    // the local is gone. The frame's image belongs to its node, so a reference is enough as long
    // as that node lives.
    s.wire.push_back([columns, &khung](Gamecontroll& game) {
        game.Colum = columns;
        game.maxBall = kMaxBall;
        game.numberValue = {1, 2, 3};
        game.Khung = &khung;
    });
    AddDumpMembers();
}
}  // namespace Layout
