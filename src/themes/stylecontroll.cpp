/*
 * Applies one visual style to the balls, columns, decorations, badges and background, and answers
 * the board's questions about how a ball looks. Awake turns the layout tables into one set of maps
 * per style and offers this object as the skin; Start then applies the stored style. A style
 * change goes from key to index to Apply, which first updates the current type and maps and then
 * has the visible objects redrawn from them. For and NumberOutline read that same state, so balls
 * drawn later match.
 */
#include "themes/stylecontroll.h"

#include <algorithm>

#include "board/ball.h"
#include "board/boardevents.h"
#include "board/gamecontroll.h"
#include "board/poolball.h"
#include "platform/log.h"
#include "player/diamonmanager.h"

Ref<Stylecontroll> Stylecontroll::instance;

namespace {
void Fill(const std::vector<Stylecontroll::BallStyle>& list, std::map<int, SpriteRef>& sprites,
          std::map<int, Color>& colors, std::map<int, Color>& outlines) {
    for (const auto& e : list) {
        // A repeated key is a fault of the layout data: keep the first and say so.
        if (!sprites.emplace(e.ID, e.BallSprite).second) {
            LogError("Stylecontroll: ball key " + std::to_string(e.ID) + " appears twice");
            continue;
        }
        colors.emplace(e.ID, e.TextColor);
        outlines.emplace(e.ID, e.TextOutline);
    }
}
}  // namespace

void Stylecontroll::Awake() {
    // Emptied before filling, because an entry left from an earlier fill would be reported as a
    // repeated key.
    for (auto* maps : {&spriteDicts, &bottomSpriteDicts})
        for (auto& m : *maps)
            m.clear();
    for (auto* maps : {&colorDicts, &bottomColorDicts, &outlines_, &bottomOutlines_})
        for (auto& m : *maps)
            m.clear();
    // The remaining steps run either way; only the registered one draws the balls.
    if (ClaimSingleInstance(instance, *this))
        BoardEvents::Get().skin.Provide(*this, [this]() -> const BallSkin* { return this; });
    for (size_t t = 0; t < kTypeCount; ++t) {
        Fill(ballTables[t], spriteDicts[t], colorDicts[t], outlines_[t]);
        Fill(bottomTables[t], bottomSpriteDicts[t], bottomColorDicts[t], bottomOutlines_[t]);
    }
}

// At Start every object of the screen exists and has woken (columns, pool, countdown).
void Stylecontroll::Start() {
    ChangeStyle();
}

void Stylecontroll::ChangeStyle() {
    ChangeStyle(Prefs::GetString(kStoreKey));
}

// Looks for the given key, then for the default key, and uses the animal style if neither is in
// the facts. An empty key never matches in the first loop, even if a style's own key is empty.
void Stylecontroll::ChangeStyle(const std::string& key) {
    for (size_t t = 0; t < kTypeCount; ++t)
        if (!key.empty() && key == facts[t].key) return Apply(Type(t));
    for (size_t t = 0; t < kTypeCount; ++t)
        if (facts[t].key == kDefaultKey) return Apply(Type(t));
    Apply(Type::animal);
}

void Stylecontroll::Apply(Type t) {
    const size_t i = size_t(t);
    // The key saved is that of the style applied, so an unknown stored key is replaced by the
    // fallback's. A style without a key leaves the stored value alone.
    if (!facts[i].key.empty()) Prefs::SetString(kStoreKey, facts[i].key);
    type = t;
    BallSprite = spriteDicts[i];
    BallColor = colorDicts[i];
    // The type and both maps must be set before this: the balls redraw themselves here, and the
    // skin would otherwise answer with the previous style.
    ChangeBallStyle();
    ChangeSprite(decorations[i]);
    ChangeSpriteQue(columns[i]);
    ChaneStatus(facts[i].badge);
    if (background && Backgrounds[i]) background->sprite = Backgrounds[i];
}

void Stylecontroll::ChangeBallStyle() {
    // Without a pool there are no balls to redraw; the new state is still in place for later ones.
    if (!PoolBall::poolball) return;
    // Copy: a redraw never changes the list, but stay safe against a ball returned meanwhile.
    auto active = PoolBall::poolball->BallActive;
    for (auto& b : active)
        if (b)
            if (auto* ball = b->GetComponent<Ball>()) ball->ChangeColor();
}

void Stylecontroll::ChangeSprite(const std::vector<SpriteRef>& sprites) {
    for (size_t i = 0; i < Style.size(); ++i) {
        Image* slot = Style[i].get();
        // Slots beyond the end of the list count as having no sprite. With three slots and two
        // sprites, the third is made transparent, so nothing of the previous style stays visible.
        SpriteRef s = i < sprites.size() ? sprites[i] : nullptr;
        if (s) {
            if (!slot) continue;
            slot->sprite = s;
            slot->color = Color::White();
        } else if (slot) {
            // Only the alpha changes; a later style with a sprite for this slot sets it back to
            // white.
            slot->color = Color(slot->color.r, slot->color.g, slot->color.b, 0);
        }
    }
}

void Stylecontroll::ChangeSpriteQue(const SpriteRef& sprite) {
    if (Gamecontroll::instance)
        for (Object* col : Gamecontroll::instance->Colum)
            if (col)
                if (auto* img = col->GetComponent<Image>()) img->sprite = sprite;
    // Runs after the sprites are set, because the native size is taken from the sprite each column
    // now shows.
    ChangesizeColumn();
}

void Stylecontroll::ChangesizeColumn() {
    if (!Gamecontroll::instance) return;
    // Read from the current type, so Apply has to set that before the columns are resized.
    const Facts& f = facts[size_t(type)];
    Color text = f.darkTexts ? Color::Black() : Color::White();
    for (Object* col : Gamecontroll::instance->Colum) {
        if (!col) continue;
        if (auto* img = col->GetComponent<Image>()) img->SetNativeSize();
        if (auto* box = col->GetComponent<BoxCollider>()) box->SetOffset(f.floorOffset);
        for (Text* t : _colorTextthemme)
            if (t) t->color = text;
        if (countdownColorHook) countdownColorHook(text);
    }
}

void Stylecontroll::ChaneStatus(int k) {
    if (!badgeItemUnlocked) return;
    for (size_t i = 0; i < _listEqiud.size(); ++i) {
        Image* badge = _listEqiud[i];
        // Badges of items that are not unlocked keep their picture. Without the hook there is no
        // way to tell, so none is touched.
        if (!badge || !badgeItemUnlocked(*badge)) continue;
        // With k = 2, the badge at index 2 gets _unEqid and the other unlocked ones get _equid.
        badge->sprite = int(i) == k ? _unEqid : _equid;
    }
}

void Stylecontroll::LoadThemme() {
    if (DiamonManager::instance) {
        TweenRef& tw = DiamonManager::instance->RunDiamonTween;
        // A running diamond tween is brought to its end before the screen load is requested. The
        // load itself is skipped when no screen has that name.
        if (tw.IsActive()) tw.Complete();
    }
    if (RT().screens.IndexOf("GamePlay") >= 0) RT().screens.LoadAsync("GamePlay");
}

BallSkin::Look Stylecontroll::For(int idBall, int idRow) const {
    int k = Key(idBall);
    size_t t = size_t(type);
    bool bottom = InBottomRow(idRow);
    // The bottom row has its own tables, read by style index; other rows use the maps Apply copied
    // for the current style.
    auto& sprites = bottom ? bottomSpriteDicts[t] : BallSprite;
    auto& colors = bottom ? bottomColorDicts[t] : BallColor;
    Look look;
    // A key missing from a map leaves that part of the look at its default, so a ball may have a
    // sprite without a number colour, or the reverse.
    if (auto it = sprites.find(k); it != sprites.end()) look.sprite = it->second;
    if (auto it = colors.find(k); it != colors.end()) look.number = it->second;
    look.numberAt = facts[t].numberAt;
    return look;
}

Color Stylecontroll::NumberOutline(int idBall, int idRow) const {
    size_t t = size_t(type);
    const auto& map = InBottomRow(idRow) ? bottomOutlines_[t] : outlines_[t];
    auto it = map.find(Key(idBall));
    // A ball with no outline entry gets a fully transparent one, so no outline is seen.
    return it == map.end() ? Color(0, 0, 0, 0) : it->second;
}
