#pragma once
// Holds the one object that hears about language changes (not owned).
#include "engine/base/Ref.h"

namespace game {

class LangListener;

class QxLangInstance : public engine::RefCounted {
public:
    // Created on first use and kept for the program's life.
    static engine::Ref<QxLangInstance> getInstance();

    LangListener* getListener() const { return listener_; }
    void setListener(LangListener* listener) { listener_ = listener; }

private:
    QxLangInstance() = default;
    LangListener* listener_ = nullptr;
};

} // namespace game
