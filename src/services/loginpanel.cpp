/*
 * Collects a name and password and hands them to a single waiting callback. That callback,
 * `done_`, is the panel's state: while it is set, someone is waiting for an answer. Open and
 * Reopen both go through Show, which sets it, and OK, cancel, a second opening and destruction all
 * go through Finish, which clears it and calls it once.
 */
#include "services/loginpanel.h"

namespace KorvanePlayMobileAds {

Ref<LoginPanel> LoginPanel::instance;

void LoginPanel::Awake() {
    ClaimSingleInstance(instance, *this);
}

void LoginPanel::OnDestroy() {
    // The screen went with the panel open: a cancel, so whoever waits is told.
    if (done_) Finish(std::nullopt);
}

std::optional<std::string> LoginPanel::CleanName(const std::string& typed, std::string* why) {
    size_t first = typed.find_first_not_of(" \t");
    size_t last = typed.find_last_not_of(" \t");
    // A name of nothing but blanks needs the test, since substr throws when it starts at npos.
    std::string name = first == std::string::npos ? "" : typed.substr(first, last - first + 1);
    auto fail = [&](const char* text) -> std::optional<std::string> {
        if (why) *why = text;
        return std::nullopt;
    };
    if (name.empty()) return fail("Type the name of your account");
    size_t chars = 0;
    // Read as unsigned, because a signed char from a UTF-8 sequence would be negative and fail the
    // control character test below.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '/') return fail("That is not an account name");
        // Counts characters rather than bytes: UTF-8 continuation bytes (10xxxxxx) add nothing.
        // "é" is the bytes C3 A9 and adds 1, then 0, so 64 of them pass although they take 128
        // bytes.
        chars += (c & 0xc0) != 0x80;
    }
    if (chars > 64) return fail("An account name has at most 64 characters");
    return name;
}

void LoginPanel::Open(Done done) {
    if (clearField) clearField();
    if (message) message->text = "";
    Show(std::move(done));
}

void LoginPanel::Reopen(Done done, const std::string& why) {
    if (clearPassword) clearPassword();
    if (message) message->text = why;
    Show(std::move(done));
}

void LoginPanel::Show(Done done) {
    // The earlier caller gets its cancel before the new callback is stored; otherwise it would be
    // overwritten and never answered.
    if (done_) Finish(std::nullopt);
    done_ = std::move(done);
    gameObject().SetAsLastSibling();  // over the panel that asked for the login
    gameObject().SetActive(true);
}

// A refused name leaves the callback in place and the panel open, with the reason shown, so the
// player can try again. The password is passed on as typed, even when empty.
void LoginPanel::Ok() {
    if (!done_) return;
    std::string why;
    auto name = CleanName(accountName ? accountName() : "", &why);
    if (!name) {
        if (message) message->text = why;
        return;
    }
    Finish(Credentials{*name, password ? password() : ""});
}

void LoginPanel::Cancel() {
    if (done_)
        Finish(std::nullopt);
    else
        gameObject().SetActive(false);
}

// The callback is taken out and the panel hidden before the call, because the callback may open
// the panel again. Were `done_` still set, Show would cancel it; were the hiding done afterwards,
// it would close the new screen.
void LoginPanel::Finish(std::optional<Credentials> typed) {
    Done done = std::move(done_);
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly for the
    // tests of `done_` elsewhere.
    done_ = nullptr;
    // During teardown the fields and the object are left alone, but the callback below still runs.
    if (HasRuntime() && !gameObject().destroyPending()) {
        if (clearPassword) clearPassword();  // not kept in the field once handed over
        gameObject().SetActive(false);
    }
    if (done) done(std::move(typed));
}

}  // namespace KorvanePlayMobileAds
