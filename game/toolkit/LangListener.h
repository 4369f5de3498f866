#pragma once
#include "game/toolkit/QxLanguage.h"

namespace game {

// A screen that follows language changes. The name keeps its historical "languate" spelling:
// the settings panel overrides it under that name.
class LangListener {
public:
    virtual ~LangListener() = default;
    virtual void languate_didChange(lang_type language) { (void)language; }
};

} // namespace game
