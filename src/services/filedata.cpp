/*
 * Turns the text of a settings document into a FileData record. Parse gives up on the whole
 * document only when the text is blank, is not JSON or is not an object. After that each key is
 * read by itself through the small helpers, so a bad value costs that key alone: a plain field
 * keeps its default, an optional one stays unset, and a warning names the key.
 */
#include "services/filedata.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace KorvanePlayMobileAds {
namespace {
using json = nlohmann::json;

void Skip(const std::string& key, const std::string& why) {
    LogWarning("remote settings: \"" + key + "\" " + why + "; the value in force stays");
}

// A missing key and an explicit null both give nothing without a warning. Whole numbers written as
// floats are taken: 3.0 gives 3, while 3.5 is skipped with a warning.
std::optional<int> Int(const json& j, const std::string& key) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    double v = 0;
    if (it->is_number_integer() || it->is_number_unsigned()) {
        v = it->get<double>();
    } else if (it->is_number_float() && std::floor(it->get<double>()) == it->get<double>()) {
        v = it->get<double>();
    } else {
        Skip(key, "is not a whole number");
        return std::nullopt;
    }
    // The test has to come before the cast, because converting a double outside the range of int
    // is undefined behaviour. With a 32-bit int, 3000000000 is held exactly in the double, fails
    // here and is skipped.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        Skip(key, "is out of range");
        return std::nullopt;
    }
    return static_cast<int>(v);
}

// The field is written only on success, so whatever the caller put there before, here the defaults
// of FileData, survives a missing or unusable key.
void ReadInt(const json& j, const std::string& key, int& field) {
    if (auto v = Int(j, key)) field = *v;
}

void ReadString(const json& j, const std::string& key, std::string& field) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_string()) {
        Skip(key, "is not a string");
        return;
    }
    field = it->get<std::string>();
}

// Only values that can be meant: a negative gap, or a threshold below 4, is left out.
std::optional<int> AtLeast(std::optional<int> v, int lowest, const std::string& key) {
    // An unset value passes through without a second warning. The bound itself is allowed: with a
    // lowest of 4, 4 is kept and 3 becomes unset.
    if (v && *v < lowest) {
        Skip(key, "is below " + std::to_string(lowest));
        return std::nullopt;
    }
    return v;
}
}  // namespace

std::optional<FileData> FileData::Parse(const std::string& text, std::string* error) {
    // Blank text leaves `error` untouched, so a caller that starts with an empty string can tell
    // "nothing there" from "broken".
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next test catches.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        if (error)
            *error = j.is_discarded() ? "the settings document is not JSON"
                                      : "the settings document is not an object";
        return std::nullopt;
    }
    FileData d;
    ReadInt(j, "LevelAllowADS", d.LevelAllowADS);
    // An optional keeps "not given" apart from 0, which is a valid gap. A value of -5 ends up
    // unset, just like a missing key.
    d.timeIntersitialDefault = AtLeast(Int(j, "timeIntersitialDefault"), 0, "timeIntersitialDefault");
    ReadInt(j, "firstTime", d.firstTime);
    ReadInt(j, "enableCrossPromotion", d.enableCrossPromotion);
    ReadString(j, "iconUrl", d.iconUrl);
    ReadString(j, "bannerUrl", d.bannerUrl);
    ReadString(j, "videoUrl", d.videoUrl);
    ReadString(j, "videoUrlEndGame", d.videoUrlEndGame);
    ReadInt(j, "menuShowIcon", d.menuShowIcon);
    ReadInt(j, "endgameShowIcon", d.endgameShowIcon);
    ReadInt(j, "settingShowBanner", d.settingShowBanner);
    ReadInt(j, "endgameShowBanner", d.endgameShowBanner);
    ReadInt(j, "startShowVideo", d.startShowVideo);
    ReadInt(j, "endgameShowVideo", d.endgameShowVideo);
    ReadString(j, "androidApp", d.androidApp);
    ReadString(j, "iosApp", d.iosApp);
    // Retiring the numbers below MaxBallID - threshold + 1 leaves the pool the numbers up to
    // MaxBallID - 3: a threshold below 4 would leave it empty, and every deal would be of 1s.
    d.levelconditional = AtLeast(Int(j, "levelconditional"), 4, "levelconditional");
    if (auto it = j.find("countries"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) {
            Skip("countries", "is not a list");
        } else {
            for (const auto& c : *it) {
                // Entries that are not objects are dropped silently. An object is kept even when
                // some of its keys are missing; those strings stay empty.
                if (!c.is_object()) continue;
                Country country;
                ReadString(c, "code", country.code);
                ReadString(c, "banner", country.banner);
                ReadString(c, "inter", country.inter);
                ReadString(c, "reward", country.reward);
                ReadString(c, "native", country.native);
                d.countries.push_back(std::move(country));
            }
        }
    }
    return d;
}

}  // namespace KorvanePlayMobileAds
