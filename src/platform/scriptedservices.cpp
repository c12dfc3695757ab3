/*
 * Passes Poll, InFlight and SetOnline on to the scripted services that answer later; work is
 * polled and counted but has no online switch.
 */
#include "platform/scriptedservices.h"

#include "platform/ads.h"

Ads::Sdk* ScriptedServices::Advertising(Object& host) {
    // localAds wins even when ads is set; without either, the result is null.
    if (localAds) return &host.AddComponent<Ads::LocalAds>();
    return ads;
}

void ScriptedServices::Poll() {
    http.Poll();
    config.Poll();
    db.Poll();
    social.Poll();
    geo.Poll();
    work.Poll();
}

size_t ScriptedServices::InFlight() const {
    return http.InFlight() + config.InFlight() + db.InFlight() + social.InFlight() + geo.InFlight() +
           work.InFlight();
}

void ScriptedServices::SetOnline(bool online) {
    http.SetOnline(online);
    config.SetOnline(online);
    db.SetOnline(online);
    social.SetOnline(online);
    geo.SetOnline(online);
}
