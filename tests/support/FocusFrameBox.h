#pragma once
// Where the keys' focus frame stands on its screen, and where a node is drawn there, both in
// the screen's own points, to check what the frame goes round.
#include "engine/scene/Node.h"

namespace test_support {

// The rectangle the frame's bars enclose on host (empty when host shows no frame).
inline engine::Rect focusFrameBox(engine::Node* host) {
    for (const auto& child : host->getChildren()) {
        if (child->getClassName() != "FocusFrame" || !child->isVisible() || child->getChildren().empty()) continue;
        engine::Rect box = child->getChildren()[0]->getBoundingBox();
        for (const auto& bar : child->getChildren()) box = box.unionWithRect(bar->getBoundingBox());
        return box;
    }
    return {};
}

// The node's own rectangle (its content size) as host sees it.
inline engine::Rect boxOn(engine::Node* host, engine::Node* node) {
    const engine::Size s = node->getContentSize();
    return host->getWorldToNodeTransform().apply(
        node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height)));
}

inline bool encloses(const engine::Rect& outer, const engine::Rect& inner) {
    return outer.getMinX() < inner.getMinX() && outer.getMaxX() > inner.getMaxX() && outer.getMinY() < inner.getMinY() &&
           outer.getMaxY() > inner.getMaxY();
}

} // namespace test_support
