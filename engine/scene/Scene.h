#pragma once
// The root of a running scene graph; spans the visible screen.
#include "engine/scene/Node.h"

namespace engine {

class Scene : public Node {
public:
    static Ref<Scene> create();
    std::string getClassName() const override { return "Scene"; }

protected:
    Scene();
    bool init() override;
};

} // namespace engine
