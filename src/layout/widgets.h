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
Text& Label(const std::string& name, Object* parent, Vec2 pos, Vec2 size, std::string text, float fontSize,
            Color color = kText);
// A button (with the press effect unless told otherwise) whose click runs `onClick`.
Button& AddButton(Object& o, std::function<void()> onClick, bool pressEffect = true);
AudioSource* Clip(Object& parent, const std::string& name, float volume = 1);
UiAnimation Anim(std::string id, UiAnimation::Property p, Vec3 from, Vec3 to, float duration, float delay = 0,
                 Ease ease = Ease::OutQuad, bool startAtFrom = true);
}  // namespace Layout
