// Ratings, the maker's pages and sharing. Until the social services exist, every request runs its
// action and is logged.
#pragma once

#include <functional>
#include <string>

class CommunityController {
  public:
    using Action = std::function<void()>;
    static CommunityController& Get();
    void RateGame();
    void Moregames();
    void ShareGame();
    void ShowFacebook();
    void ShowInstagram();
    int opened() const { return opened_; }

  private:
    int opened_ = 0;
};
