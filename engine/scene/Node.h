#pragma once
// The scene-graph node. Children are kept ordered by local z, then by insertion; a parent
// holds its children. Transforms are cached with dirty flags. Opacity and colour are the
// node's own and do not cascade to children.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Action;
class Renderer;
class Scene;

class Node : public RefCounted {
public:
    static Ref<Node> create();
    ~Node() override;

    // Name used by the dump ("Node", "Sprite", "Label", or a game class's own name).
    virtual std::string getClassName() const { return "Node"; }

    // ---- hierarchy ----
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    // cleanup: stops the child's actions, schedules and touch listeners (recursively).
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    Node* getChildByTag(int tag) const;
    const std::vector<Ref<Node>>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    void reorderChild(Node* child, int localZOrder);
    // The scene this node is in, or null.
    Scene* getScene() const;

    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& n) { name_ = n; }
    int getLocalZOrder() const { return localZ_; }
    void setLocalZOrder(int z);

    // ---- geometry ----
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    virtual void setAnchorPoint(const Vec2& a);
    const Vec2& getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height}; }
    virtual void setContentSize(const Size& s);
    const Size& getContentSize() const { return contentSize_; }
    // Layers and scenes keep their origin at their position whatever their anchor.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    virtual void setScale(float s);
    void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    float getScale() const { return scaleX_; } // scale x; meaningful when x and y agree
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    virtual void setVisible(bool v);
    bool isVisible() const { return visible_; }

    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(const Color3B& c) { color_ = c; }
    const Color3B& getColor() const { return color_; }

    // Rectangle of the content in the parent's space (axis-aligned bounds of the transformed box).
    Rect getBoundingBox() const;

    const AffineTransform& getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // As above, relative to the anchor point.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;

    // ---- lifecycle ----
    // onEnter: the node became part of the running scene (its actions and schedules resume).
    virtual void onEnter();
    virtual void onExit();
    bool isRunning() const { return running_; }
    // Stops actions, schedules and listeners of this node and its children.
    virtual void cleanup();

    // ---- actions ----
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    int getNumberOfRunningActions() const;
    int getNumberOfRunningActionsByTag(int tag) const;

    // ---- scheduling ----
    // The per-frame update() override runs every frame (scaled dt) while scheduled.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const;
    virtual void update(float dt) { (void)dt; }
    using ScheduleCallback = std::function<void(float)>;
    // interval 0: every frame. repeat: times after the first (-1 forever). delay before the first.
    void schedule(const ScheduleCallback& cb, const std::string& key);
    void schedule(const ScheduleCallback& cb, float interval, const std::string& key);
    void schedule(const ScheduleCallback& cb, float interval, int repeat, float delay, const std::string& key);
    void scheduleOnce(const ScheduleCallback& cb, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks(); // the update too

    // ---- drawing ----
    // Visits children with z < 0, draws self, then the other children. Invisible nodes
    // are skipped with their children.
    virtual void visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty);
    virtual void draw(Renderer& renderer, const AffineTransform& nodeToWorld) { (void)renderer; (void)nodeToWorld; }

    // Draw order of the last visit (used by touch priority): higher is drawn later.
    int getDrawOrder() const { return drawOrder_; }

    // Any value a game wants to keep with a node.
    void setUserValue(int v) { userValue_ = v; }
    int getUserValue() const { return userValue_; }

protected:
    Node();
    virtual bool init() { return true; }
    void markTransformDirty();
    void sortChildrenIfNeeded();
    // The world transform of the last visit.
    const AffineTransform& getVisitedWorldTransform() const { return worldTransform_; }

    template <class T>
    static Ref<T> initOrNull(T* n) {
        Ref<T> r(n);
        // Through Node so that subclasses may keep init() protected.
        return static_cast<Node*>(r.get())->init() ? r : Ref<T>();
    }

private:
    friend class Renderer;
    std::vector<Ref<Node>> children_;
    Node* parent_ = nullptr;
    int tag_ = -1;
    std::string name_;
    int localZ_ = 0;
    unsigned orderOfArrival_ = 0;
    bool childrenNeedSort_ = false;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    bool ignoreAnchor_ = false;
    float rotation_ = 0;
    float scaleX_ = 1, scaleY_ = 1;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_ = Color3B::WHITE;
    bool running_ = false;
    int drawOrder_ = 0;
    int userValue_ = 0;

    mutable AffineTransform transform_;
    mutable bool transformDirty_ = true;
    mutable AffineTransform worldTransform_; // cached by visit
    AffineTransform lastParentToWorld_;      // the parent transform worldTransform_ was made from
    bool worldDirty_ = true;
};

} // namespace engine
