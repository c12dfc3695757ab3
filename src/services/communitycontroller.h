// A part of the service object: opens the maker's pages and the game's store page, starts the rate
// prompt, and shares a screenshot of the game (on this desktop the share sheet is the game's own
// share panel). Every address it opens is kept, in order, for the dump.
#pragma once

#include <string>
#include <vector>

#include "platform/opener.h"
#include "platform/runtime.h"

class CommunityController : public Component {
  public:
    static constexpr const char* kScreenshotName = "shared img.png";

    std::string url;  // the game's store page, set when the controller first becomes active

    void Start() override;

    // Stores "Rate" = 1, then shows the rate prompt.
    void RateGame();
    void ShareGame();
    void OpenFacebook();
    void OpenInstagram();
    void OpenMoreGames();
    void OpenStoreGame();
    // Waits for the frame to be drawn, reads the screen, writes "shared img.png" in the cache
    // folder (off the frame thread) and opens the share sheet with it.
    Routine TakeSSAndShare();

    // Opens `address` through the desktop's opener; true when it was started.
    bool OpenAddress(const std::string& address);

    std::vector<std::string> opened;  // every address opened, in order
    ShareItem lastShared;             // the last item handed to the share sheet
    bool shared = false;
};
