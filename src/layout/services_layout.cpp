/*
 * Creates the service objects once and registers dump members that report their state. The
 * singleton pointers decide what still has to be made, so BuildServices can be called again
 * without doubling the objects it makes itself. The dump callbacks capture nothing and look the
 * controllers up when they run, so they follow whichever instance exists then.
 */
#include "layout/services_layout.h"

#include "layout/ads_layout.h"
#include "platform/dumpregistry.h"
#include "services/communitycontroller.h"
#include "services/crosspromotioncontroller.h"
#include "services/ironcontroller.h"
#include "services/servicecontroller.h"
#include "services/sharepanel.h"

namespace Layout {

using KorvanePlay::CrossPromotion::CrossPromotionController;
using KorvanePlayMobileAds::IronController;
using KorvanePlayMobileAds::ServiceController;
using KorvanePlayMobileAds::SharePanel;
using json = nlohmann::ordered_json;

namespace {
// Null while there is no service object, so callers have to check the result.
CommunityController* Community() {
    return ServiceController::instance ? ServiceController::instance->Communnity() : nullptr;
}
}  // namespace

void BuildServices() {
    if (!ServiceController::instance) {
        Object& o = NewObject("ServiceController");
        RT().scene.DontDestroyOnLoad(o);
        o.AddComponent<ServiceController>();
        BuildAdvertising(&o);
        o.AddComponent<CommunityController>();
    } else {
        // The service object already exists, so advertising is built without handing it a parent
        // object.
        BuildAdvertising();
    }
    if (!CrossPromotionController::instance)
        NewObject("CrossPromotionController").AddComponent<CrossPromotionController>();

    // Without a community controller this is an empty array, whereas `shared` reports null.
    Dump::AddMember("opened", [] {
        json list = json::array();
        if (CommunityController* c = Community())
            for (const auto& a : c->opened)
                list.push_back(a);
        return list;
    });
    // Null until something has been shared. The copied, saved and posted fields appear only while
    // a share panel exists, and an empty saved or posted text is written as null.
    Dump::AddMember("shared", [] {
        CommunityController* c = Community();
        if (!c || !c->shared) return json(nullptr);
        json j{
            {"file", c->lastShared.file}, {"text", c->lastShared.text}, {"subject", c->lastShared.subject}};
        if (SharePanel* p = SharePanel::instance.get()) {
            j["copied"] = p->copied;
            j["saved"] = p->saved.empty() ? json(nullptr) : json(p->saved);
            j["posted"] = p->posted.empty() ? json(nullptr) : json(p->posted);
        }
        return j;
    });
    Dump::AddMember("remote", [] {
        ServiceController* s = ServiceController::instance.get();
        // The null test comes first, so `applied` is not read without a service object. No service
        // and Source::None both end up as a null source.
        const char* source = !s || s->applied == ServiceController::Source::None ? nullptr
                             : s->applied == ServiceController::Source::Remote   ? "remote"
                                                                                 : "built-in";
        return json{{"applied", s && s->ischeckS3},
                    {"source", source ? json(source) : json(nullptr)},
                    {"levelconditional", Prefs::GetInt("levelconditional")},
                    {"timeIntersitialDefault", IronController::TimeShowAdDefault()},
                    {"firstTime", IronController::OpenAdsOnAwake()}};
    });
}

}  // namespace Layout
