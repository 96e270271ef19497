#pragma once

// The kinds of event a canvas reports. A left click follows every left button up.
enum class CanvasEvent {
    Enter,
    Leave,
    Move,
    LeftDown,
    LeftUp,
    RightDown,
    RightUp,
    LeftClick,
    Other
};
