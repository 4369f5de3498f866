/*
 * Creates the shared listener holder once, on the first request.
 */
#include "game/toolkit/QxLangInstance.h"

namespace game {

engine::Ref<QxLangInstance> QxLangInstance::getInstance() {
    static engine::Ref<QxLangInstance> instance(new QxLangInstance());
    return instance;
}

} // namespace game
