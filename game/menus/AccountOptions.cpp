/*
 * Builds a panel of account controls: a display name, a link code to show or enter, and deletion
 * behind a yes or no. A press or a finished entry sends a request to the games service and sets
 * asked_; the answer turns up later in the account record, which update() compares with seen_. One
 * message line carries the prompts, the delete question and the answers, so typing_ and
 * confirming_ hold answers back while the player is busy. The typed text and the two answer
 * buttons share one place, so starting either ends the other. Once closed_ is set, presses and
 * updates do nothing.
 */
#include "game/menus/AccountOptions.h"

#include <algorithm>
#include <cctype>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/TextEntry.h"
#include "game/access/Narrator.h"
#include "game/frame/SpaceDirector.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

namespace {
constexpr engine::Color3B kTextTint{208, 193, 160};
constexpr engine::Color3B kMessageTint{230, 225, 211};
constexpr float kFontSize = 20;
// Above the row of pictures: the name, the other controls, the line that answers, and the
// confirmation or the text being typed.
constexpr float kNameY = 0.84f, kRowY = 0.76f, kMessageY = 0.675f, kAnswerY = 0.605f;
constexpr float kColumns[] = {0.25f, 0.5f, 0.75f};
// The columns stand 0.25 apart, so this width leaves a gap of 0.01 of the screen between
// neighbours.
constexpr float kWidth = 0.24f; // of the screen's width, each control
constexpr size_t kMaxCode = 12;

std::string word(lang_key key) { return QxLanguage::getValue(key); }
// A service must be in place from the panel's creation until it closes, as initWithScreen() and
// update() read the account through this.
services::GamesService* games() { return services::GamesService::get(); }
} // namespace

AccountOptions::~AccountOptions() = default;

// Gives an empty Ref when the node's own init fails.
engine::Ref<AccountOptions> AccountOptions::create(const engine::Size& screen) {
    engine::Ref<AccountOptions> o(new AccountOptions());
    return o->initWithScreen(screen) ? o : engine::Ref<AccountOptions>();
}

bool AccountOptions::initWithScreen(const engine::Size& screen) {
    if (!engine::Node::init()) return false;
    screen_ = screen;
    setContentSize(screen);
    const float W = screen.width, H = screen.height;
    add("name", 0.5f * W, kNameY * H, 0.5f, [this] { type(Typing::Name); });
    add("show code", kColumns[0] * W, kRowY * H, kWidth, [this] {
        asked_ = true;
        games()->newLinkCode();
    });
    add("enter code", kColumns[1] * W, kRowY * H, kWidth, [this] { type(Typing::Code); });
    add("delete", kColumns[2] * W, kRowY * H, kWidth, [this] { confirm(true); });
    // The question is dropped before asked_ is set: on a first request confirm(false) still clears
    // the line, which it leaves alone once asked_ is true.
    add("yes", 0.42f * W, kAnswerY * H, 0.12f, [this] {
        confirm(false);
        asked_ = true;
        games()->deleteAccount();
    });
    add("no", 0.58f * W, kAnswerY * H, 0.12f, [this] { confirm(false); });

    auto line = [&](float y, const engine::Color3B& color) {
        auto label = engine::Label::createWithTTF("", QxLanguage::getFontName(),
                                                  SpaceDirector::getInstance()->getScaledFontSize(kFontSize));
        label->setAnchorPoint({0.5f, 0.5f});
        label->setPosition(W / 2, y * H);
        label->setColor(color);
        addChild(label);
        return label.get();
    };
    message_ = line(kMessageY, kMessageTint);
    typed_ = line(kAnswerY, kMessageTint);
    // The account as it stands on opening counts as already seen, so an outcome left from earlier
    // is not announced as news. This comes before updates are scheduled.
    seen_ = games()->account();
    relabel();
    scheduleUpdate();
    return true;
}

// Makes one control centred on x and y, given in screen units, while width is a share of the
// screen. The button itself stays transparent and its label is what shows. The name is the key
// that relabel(), textOf() and confirm() find the control by.
QxButton* AccountOptions::add(const char* name, float x, float y, float width, std::function<void()> press) {
    auto label = engine::Label::createWithTTF("", QxLanguage::getFontName(),
                                              SpaceDirector::getInstance()->getScaledFontSize(kFontSize));
    label->setColor(kTextTint);
    auto button = QxButton::createWithSize({width * screen_.width, 0.08f * screen_.height});
    button->setAnchorPoint({0.5f, 0.5f});
    button->setOpacity(0);
    button->pressType = BUTTON_PRESS_TYPE::OPACITY;
    button->getContentSprite()->setOpacity(0);
    button->addChild(label);
    button->addNodeForOpacityPressType(label.get());
    button->setPosition(x, y);
    button->setActive(false);
    label->setOpacity(0);
    QxButton* raw = button.get();
    // As the row of pictures: in after half a second, pressable once fully shown.
    const bool answer = name == std::string("yes") || name == std::string("no");
    // The two answers skip the fade: they wait hidden and inactive at full opacity until
    // confirm(true) shows them and makes them pressable at once.
    if (answer) {
        raw->setVisible(false);
        label->setOpacity(255);
    } else {
        label->runAction(engine::Sequence::create(engine::DelayTime::create(0.5f), engine::FadeTo::create(1.4f, 255),
                                                  engine::CallFunc::create([raw] { raw->setActive(true); })));
    }
    button->setVoidTouchDownCallback([this, press = std::move(press)] {
        if (closed_) return;
        // Another control pressed while typing lets the typing go.
        if (typing_ != Typing::None) engine::TextEntry::get().cancel();
        // The press comes after the cancel, since it may open a new entry that a later cancel
        // would end.
        press();
        relabel();
    });
    addChild(button);
    options_.push_back({raw, label.get(), name});
    buttons_.emplace_back(raw, name);
    return raw;
}

// Rewrites the controls' texts from the current account and fits each to its button: a text 300
// wide in a box 240 wide is scaled by 240 / 300 = 0.8. A name not listed here reads as "no".
void AccountOptions::relabel() {
    const services::OnlineAccount a = games()->account();
    for (Option& o : options_) {
        const std::string n = o.name;
        std::string text = n == "name"         ? word(KEY_NAME) + ": " + (a.name.empty() ? "—" : a.name)
                           : n == "show code"  ? word(KEY_SHOW_CODE)
                           : n == "enter code" ? word(KEY_ENTER_CODE)
                           : n == "delete"     ? word(KEY_DELETE_ACCOUNT)
                           : n == "yes"        ? word(KEY_YES)
                                               : word(KEY_NO);
        o.label->setString(text);
        const engine::Size box = o.button->getContentSize();
        const engine::Size size = o.label->getContentSize();
        // A long name or a long language is made smaller, never cut.
        o.label->setScale(size.width > box.width ? box.width / size.width : 1.0f);
        o.label->setAnchorPoint({0.5f, 0.5f});
        o.label->setPosition(box.width / 2, box.height / 2);
    }
}

std::string AccountOptions::textOf(const char* name) const {
    for (const Option& o : options_)
        if (o.name == std::string(name)) return o.label->getString();
    return "";
}

// The comparison with the old text has to come before setString, so that a line already showing is
// not spoken twice. An empty text clears the line silently. On a screen 1000 wide the room is 900,
// so a text 1200 wide is scaled to 0.75.
void AccountOptions::say(const std::string& text) {
    // What the server answered, and what to type, are said aloud too when speech is on.
    if (!text.empty() && text != message_->getString()) Narrator::sayShown(text);
    message_->setString(text);
    const float room = 0.9f * screen_.width, width = message_->getContentSize().width;
    message_->setScale(width > room ? room / width : 1.0f);
}

void AccountOptions::showTyped(const std::string& text) { typed_->setString(text + "_"); }

// Any open question goes first, because its buttons stand where the typed text will appear and
// confirm(false) may blank the line that is about to hold the prompt. A name starts from the
// present one, a code from nothing.
void AccountOptions::type(Typing what) {
    confirm(false);
    typing_ = what;
    say(word(what == Typing::Name ? KEY_TYPE_NAME : KEY_TYPE_CODE));
    const std::string start = what == Typing::Name ? games()->account().name : "";
    showTyped(start);
    // The callback keeps a bare pointer to the panel, so close() and onExit() end an entry still
    // under way.
    engine::TextEntry::get().open(start, what == Typing::Name ? kMaxName : kMaxCode,
                                  [this, what](const std::string& text, engine::TextEntry::Event e) {
                                      using Event = engine::TextEntry::Event;
                                      if (e == Event::Changed) {
                                          // A code reads in capitals, as the other device shows it.
                                          std::string shown = text;
                                          // Only the text on screen is raised to capitals; what
                                          // goes to the service is as typed. The cast to unsigned
                                          // char is needed because toupper is undefined for
                                          // negative values.
                                          if (what == Typing::Code)
                                              for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                                          showTyped(shown);
                                          return;
                                      }
                                      // Typing is marked as over before the request is sent, or
                                      // update() would keep the answer off the line.
                                      typing_ = Typing::None;
                                      typed_->setString("");
                                      say("");
                                      // Spaces at either end are no part of a name or a code.
                                      const auto first = text.find_first_not_of(' ');
                                      // For "  AB 12 " the first letter is at 2 and the last at 6,
                                      // so 5 characters are kept: "AB 12". Inner spaces stay, and
                                      // a text of spaces alone becomes empty and sends nothing.
                                      const std::string trimmed =
                                          first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
                                      if (e != Event::Done || trimmed.empty()) return;
                                      asked_ = true;
                                      if (what == Typing::Name)
                                          games()->setDisplayName(trimmed);
                                      else
                                          games()->joinWithLinkCode(trimmed);
                                  });
}

void AccountOptions::confirm(bool on) {
    // The entry ends first, since its ending blanks the message line that the question is about to
    // take.
    if (on && engine::TextEntry::get().isOpen()) engine::TextEntry::get().cancel();
    confirming_ = on;
    for (Option& o : options_) {
        const std::string n = o.name;
        if (n != "yes" && n != "no") continue;
        o.button->setVisible(on);
        o.button->setActive(on);
    }
    if (on) {
        typed_->setString("");
        say(word(KEY_DELETE_CONFIRM));
    } else if (!asked_) {
        say("");
    }
}

// Only the shown code takes data from the account; the other outcomes are fixed words in the
// player's language. None gives an empty text, which clears the line.
std::string AccountOptions::outcomeText(const services::OnlineAccount& a) const {
    using O = services::OnlineAccount::Outcome;
    switch (a.outcome) {
    case O::None: return "";
    case O::Working: return word(KEY_ASKING);
    case O::NameSet: return word(KEY_NAME_SET);
    case O::NameTaken: return word(KEY_NAME_TAKEN);
    case O::NameRefused: return word(KEY_NAME_REFUSED);
    case O::CodeShown: return QxLanguage::format(KEY_CODE_FOR, {a.linkCode});
    case O::Joined: return word(KEY_JOINED);
    case O::CodeUnknown: return word(KEY_CODE_UNKNOWN);
    case O::Deleted: return word(KEY_DELETED);
    case O::Offline: return word(KEY_SERVER_OFFLINE);
    case O::TooMany: return word(KEY_TOO_MANY);
    case O::Failed: return word(KEY_SERVER_REFUSED);
    }
    return "";
}

void AccountOptions::update(float) {
    if (closed_) return;
    // The server's answers come in over frames: the line says each as it arrives, unless the
    // player is typing or asked a question meanwhile.
    const services::OnlineAccount a = games()->account();
    const bool changed = a.outcome != seen_.outcome || a.name != seen_.name || a.linkCode != seen_.linkCode;
    if (!changed) return;
    // Taken up even when nothing is said, so an answer that came during typing or a question is
    // not announced afterwards.
    seen_ = a;
    relabel();
    if (asked_ && typing_ == Typing::None && !confirming_) say(outcomeText(a));
}

void AccountOptions::close() {
    if (closed_) return;
    closed_ = true;
    if (typing_ != Typing::None) {
        typing_ = Typing::None;
        engine::TextEntry::get().close();
    }
    for (Option& o : options_) {
        o.button->setActive(false);
        // Stopping the fade-in also drops its last step, which would make the button pressable
        // again after the close.
        o.label->stopAllActions();
        o.label->runAction(engine::FadeTo::create(0.8f, 0));
    }
    for (engine::Label* l : {message_, typed_}) {
        l->stopAllActions();
        l->runAction(engine::FadeTo::create(0.8f, 0));
    }
}

// Covers a panel removed without close(); after close() typing_ is already None, so the entry is
// not closed twice.
void AccountOptions::onExit() {
    // A field still open goes with the panel.
    if (typing_ != Typing::None) engine::TextEntry::get().close();
    typing_ = Typing::None;
    engine::Node::onExit();
}

} // namespace game
