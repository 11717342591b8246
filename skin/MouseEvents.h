#pragma once
// Mouse event shapes shared by the skinned controls.
#include <Qt>
#include <functional>

#include "engine/Component.h"

using TMouseEvent =
    std::function<void(TComponent* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)>;
using TMouseMoveEvent =
    std::function<void(TComponent* Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y)>;
