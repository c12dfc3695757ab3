#include "services/communitycontroller.h"

#include "platform/log.h"
#include "platform/runtime.h"

CommunityController& CommunityController::Get() {
    static CommunityController c;
    return c;
}

void CommunityController::RateGame() {
    Prefs::SetInt("Rate", 1);
    ++opened_;
    LogInfo("community: rate prompt requested");
}
void CommunityController::Moregames() {
    ++opened_;
    LogInfo("community: developer page requested");
}
void CommunityController::ShareGame() {
    ++opened_;
    LogInfo("community: share requested");
}
void CommunityController::ShowFacebook() {
    ++opened_;
    LogInfo("community: Facebook page requested");
}
void CommunityController::ShowInstagram() {
    ++opened_;
    LogInfo("community: Instagram page requested");
}
