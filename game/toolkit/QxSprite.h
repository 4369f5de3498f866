#pragma once
// The toolkit's plain sprite: an engine sprite that game widgets can derive from.
#include <string>

#include "engine/scene/Sprite.h"

namespace game {

class QxSprite : public engine::Sprite {
public:
    static engine::Ref<QxSprite> create();
    static engine::Ref<QxSprite> create(const std::string& file);
    std::string getClassName() const override { return "QxSprite"; }

protected:
    QxSprite() = default;
    bool init() override;
};

} // namespace game
