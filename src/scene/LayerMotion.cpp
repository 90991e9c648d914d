/*
 * Moves a layer along a line one frame at a time: Start fixes the path, and Step works out every
 * position anew from the start point, so rounding errors never build up.
 */
#include "scene/LayerMotion.h"

#include <cstring>

double Ease(int easing, int step, int frames, double perStep) {
    if (perStep == 0.0 || frames <= 0) return 0.0;
    const double a = step;
    const double b = frames;
    const double d = perStep * b;
    switch (easing) {
        case kEaseAccelerate:
            // With 10 frames of 10 units, d is 100; at step 5 this gives 25, the decelerating
            // curve 75 and the linear one 50.
            return d * a * a / (b * b);
        case kEaseDecelerate:
            return d - d * (b - a) * (b - a) / (b * b);
        default:
            return perStep * a;
    }
}

void LayerMotion::Reset() {
    const std::int32_t cx = currentX, cy = currentY;
    std::memset(this, 0, sizeof *this);
    // The position reached stays readable after the end.
    currentX = cx;
    currentY = cy;
}

void LayerMotion::Start(int frameCount, int sx, int sy, int tx, int ty, int easingX, int easingY) {
    std::memset(this, 0, sizeof *this);
    frames = frameCount;
    startX = sx;
    startY = sy;
    targetX = tx;
    targetY = ty;
    currentX = sx;
    currentY = sy;
    if (frameCount > 0) {
        // Widening tx and ty first keeps the subtraction from overflowing int.
        perFrameX = (static_cast<double>(tx) - sx) / frameCount;
        perFrameY = (static_cast<double>(ty) - sy) / frameCount;
    }
    easeX = easingX;
    easeY = easingY;
    active = 1;
}

bool LayerMotion::Step() {
    if (!active) return false;
    ++step;
    if (step >= frames) {
        currentX = targetX;
        currentY = targetY;
        // The target is copied first because Reset keeps nothing but the current position.
        Reset();
        return true;
    }
    currentX = static_cast<std::int32_t>(startX + Ease(easeX, step, frames, perFrameX));
    currentY = static_cast<std::int32_t>(startY + Ease(easeY, step, frames, perFrameY));
    return true;
}
