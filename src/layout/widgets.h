// Small builders the layout files share: positioned nodes, images, texts, buttons, animations.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime.h"

namespace Layout {
constexpr Color kText = Color::Hex(0xffffff);
constexpr Color kTextShadow = Color::Hex(0x2a1650, 0.85f);

Object& Node(const std::string& name, Object* parent, Vec2 pos, Vec2 size);
Image& AddImage(Object& o, SpriteRef sprite, bool raycast = false, Color color = Color::White());
Text& AddText(Object& o, std::string text, float size, Color color = kText);
// A text as AddText makes it (its outline the shadow every text has), for a renderer to compose
// before the text is on screen; and a text made from one.
TextToPrepare TextLook(std::string text, float size, Color color = kText);
// The same in the bold font, as Title makes it.
TextToPrepare TitleLook(std::string text, float size, Color color = kText);
Text& AddText(Object& o, const TextToPrepare& look);
Text& Label(const std::string& name, Object* parent, Vec2 pos, Vec2 size, std::string text, float fontSize,
            Color color = kText);
// A button (with the press effect unless told otherwise) whose click runs `onClick`.
Button& AddButton(Object& o, std::function<void()> onClick, bool pressEffect = true);
AudioSource* Clip(Object& parent, const std::string& name, float volume = 1);
UiAnimation Anim(std::string id, UiAnimation::Property p, Vec3 from, Vec3 to, float duration, float delay = 0,
                 Ease ease = Ease::OutQuad, bool startAtFrom = true);

// ---- the parts every panel is made of ----

inline constexpr Color kCardFill = Color::Hex(0x2a1a4a);
inline constexpr Color kGold = Color::Hex(0xffc94a);
inline constexpr Color kGreen = Color::Hex(0x2ecc71);
inline constexpr Color kGrey = Color::Hex(0x576574);
inline constexpr Color kCaption = Color::Hex(0xd9ccff);

struct Modal {
    Object* root = nullptr;  // covers the screen; its dimmed backdrop takes every tap
    Object* card = nullptr;  // the panel's card, centred at `cardPos`
};
// A panel that covers the game: a full-screen dimmed backdrop named `name` with a rounded card
// `name-card` (its border in `border`). Starts shown; the caller hides it.
Modal ModalCard(const std::string& name, Object& parent, Vec2 cardPos, Vec2 cardSize, Color border = kGold,
                float dim = 0.72f);
// A rounded button with a bold label `name-label`; the press runs `onClick`.
Object& TextButton(const std::string& name, Object& parent, Vec2 pos, Vec2 size, const std::string& label,
                   float fontSize, Color fill, std::function<void()> onClick);
// The dark rounded square behind the play screen's small buttons, one picture for all of them (the
// loader's wait makes it before they are built).
inline constexpr Vec2 kHudButtonSize{110, 110};
SpriteRef HudButtonBack();
// The round close button in the card's top right corner.
Object& CloseButton(const std::string& name, Object& card, std::function<void()> onClick);
// A bold title text.
Text& Title(const std::string& name, Object& parent, Vec2 pos, Vec2 size, std::string text, float fontSize);
}  // namespace Layout
