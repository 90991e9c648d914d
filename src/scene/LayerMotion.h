// The motion of one scene layer (BgMove, ChrMove): a straight move from a
// start to a target position over a number of frames, with its own easing on
// each axis. Motions are counted in frames, not in time, and always end
// exactly on their target. They are never saved: a rebuilt scene has none.
#pragma once
#include <cstddef>
#include <cstdint>

enum LayerEasing : std::int32_t {
    kEaseLinear = 0,
    kEaseAccelerate = 1,  // "+": slow start
    kEaseDecelerate = 2,  // "-": slow end
};

// Distance covered after `step` of `frames` steps when each step is worth
// `perStep` (so the whole distance is perStep * frames):
//   linear       perStep * step
//   accelerate   D * step^2 / frames^2
//   decelerate   D - D * (frames - step)^2 / frames^2      with D = perStep * frames
// and 0 whenever perStep is 0.
double Ease(int easing, int step, int frames, double perStep);

// 80 bytes, laid out as the game main task has always kept it.
struct LayerMotion {
    std::uint8_t active;
    std::uint8_t pad1[3];
    std::int32_t frames;
    std::int32_t step;
    std::int32_t currentX, currentY;
    std::int32_t startX, startY;
    std::int32_t targetX, targetY;
    std::uint8_t unused36[4];
    double perFrameX;  // (target - start) / frames
    double perFrameY;
    std::uint8_t unused56[16];
    std::int32_t easeX;
    std::int32_t easeY;

    void Reset();
    // Replaces any motion in progress; current := start, step 0, active.
    void Start(int frameCount, int sx, int sy, int tx, int ty, int easingX, int easingY);
    // One frame: step + 1 and the new current position; on the last step
    // (step >= frames, so at once for 0 or fewer frames) current := target and
    // the record is reset. Returns true when the motion was active.
    bool Step();
};
static_assert(sizeof(LayerMotion) == 80);
static_assert(offsetof(LayerMotion, frames) == 4);
static_assert(offsetof(LayerMotion, step) == 8);
static_assert(offsetof(LayerMotion, currentX) == 12);
static_assert(offsetof(LayerMotion, startX) == 20);
static_assert(offsetof(LayerMotion, targetX) == 28);
static_assert(offsetof(LayerMotion, perFrameX) == 40);
static_assert(offsetof(LayerMotion, perFrameY) == 48);
static_assert(offsetof(LayerMotion, easeX) == 72);
static_assert(offsetof(LayerMotion, easeY) == 76);
