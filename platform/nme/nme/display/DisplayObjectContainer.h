#pragma once

#include <vector>

#include "nme/display/InteractiveObject.h"

namespace nme::display {

class DisplayObjectContainer : public InteractiveObject {
    BRIM_CLASS(DisplayObjectContainer, InteractiveObject)
public:
    DisplayObjectContainer() = default;
    ~DisplayObjectContainer() override;

    // Adding a child that has a parent moves it. When this container is on the stage, the child
    // and its descendants receive ADDED_TO_STAGE before addChild returns.
    rt::Ref<DisplayObject> addChild(const rt::Ref<DisplayObject>& child);
    // `index` is clamped to [0, numChildren].
    rt::Ref<DisplayObject> addChildAt(const rt::Ref<DisplayObject>& child, int index);
    // Removing an object that is not a child does nothing and gives null.
    rt::Ref<DisplayObject> removeChild(const rt::Ref<DisplayObject>& child);
    rt::Ref<DisplayObject> removeChildAt(int index);
    // Null outside [0, numChildren).
    rt::Ref<DisplayObject> getChildAt(int index) const;
    int getChildIndex(const rt::Ref<DisplayObject>& child) const;
    void setChildIndex(const rt::Ref<DisplayObject>& child, int index);
    bool contains(const rt::Ref<DisplayObject>& child) const;
    int get_numChildren() const { return int(_children.size()); }
    const std::vector<rt::Ref<DisplayObject>>& children() const { return _children; }

    bool get_mouseChildren() const { return _mouseChildren; }
    void set_mouseChildren(bool v) { _mouseChildren = v; }

    DisplayObject* hitTarget(double stageX, double stageY) override;

protected:
    bool unmaskedBoundsIn(const Affine& toSpace, double& x0, double& y0, double& x1, double& y1) const override;

private:
    std::vector<rt::Ref<DisplayObject>> _children;
    bool _mouseChildren = true;
};

}  // namespace nme::display
