/*
 * Simulates and draws rain, snow and leaves, each as one task whose particles sit in a nested task
 * list. An effect must be bound to an environment before Start, which loads pictures and creates
 * the particles. From then on Frame sets the camera, runs pass 0 over the particles when a move is
 * due, runs pass 1 to draw them, and takes out surplus ones. The particles hold no shared state of
 * their own: they reach back through their effect for random numbers, wind, view, threshold and
 * mask. Drawing leaves a visibility flag on each particle, which the removal step reads
 * afterwards.
 */
#include "scene/Weather.h"

#include <algorithm>
#include <cmath>

#include "core/Clock.h"
#include "core/ErrorLog.h"
#include "core/PlayState.h"
#include "gfx/EffectTables.h"
#include "platform/System.h"
#include "platform/Trace.h"

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfWorld = CWeatherEffect::kWorldSize / 2.0f;
constexpr float kGround = -kHalfWorld;
// Far beyond any screen, small enough for an int.
constexpr float kCoordLimit = 1.0e6f;

// Converting a float outside the range of int is undefined, so the value is limited before the
// cast.
int ToInt(float v) { return static_cast<int>(std::clamp(v, -kCoordLimit, kCoordLimit)); }

// A value read from a save or a script: finite and of a sane size.
float Sane(float v) { return std::isfinite(v) ? std::clamp(v, -1.0e4f, 1.0e4f) : 0.0f; }

WeatherVec Sane(const WeatherVec& v) { return {Sane(v.x), Sane(v.y), Sane(v.z)}; }

// Liang-Barsky clip of a segment to [lo, hi] on both axes; false when
// nothing is left. Keeps far-off streaks from being walked pixel by pixel.
bool ClipSegment(float& x0, float& y0, float& x1, float& y1, float loX, float loY, float hiX,
                 float hiY) {
    // t0 and t1 bound the part of the segment still inside, as fractions of its length. A negative
    // p means the segment enters across that edge, a positive one that it leaves. Example: x from
    // -11 to 9 with loX = -1 gives p = -20, q = -10, r = 0.5, so the first half is cut and x0
    // becomes -1.
    float t0 = 0, t1 = 1;
    const float dx = x1 - x0, dy = y1 - y0;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {x0 - loX, hiX - x0, y0 - loY, hiY - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment is parallel to this edge: it lies wholly outside or the edge cuts nothing.
        // The test also avoids dividing by zero.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const float r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
    }
    // The start point is copied because both new ends are measured from it and x0, y0 are
    // overwritten first.
    const float ox = x0, oy = y0;
    x0 = ox + t0 * dx;
    y0 = oy + t0 * dy;
    x1 = ox + t1 * dx;
    y1 = oy + t1 * dy;
    return true;
}

bool Overlaps(float left, float top, float right, float bottom, int w, int h) {
    return right >= 0 && bottom >= 0 && left < w && top < h;
}

// ----------------------------------------------------------------- particles

class CWeatherParticle : public CTask {
  public:
    explicit CWeatherParticle(CWeatherEffect& effect) : m_Effect(effect) {
        // The handler numbers must match the passes CWeatherEffect::Frame runs: 0 moves, 1 draws.
        SetHandler(0, static_cast<Handler>(&CWeatherParticle::MovePass));
        SetHandler(1, static_cast<Handler>(&CWeatherParticle::DrawPass));
    }
    // Written by each Draw and read by RemoveInvisible later in the same frame. When the
    // destination has no pixels, Draw is not called and the old value stays.
    bool m_Visible = false;

  protected:
    // Position of a new or fallen particle: anywhere across x and z, above
    // the world in y.
    void ResetPosition() {
        // With a half size of 5, x and z fall just above -5 up to 5 and y between about 5 and 15,
        // so particles reach the ground at different times. The three draws are taken in a fixed
        // order, which keeps seeded runs repeatable.
        m_Pos.x = m_Effect.Uniform(kHalfWorld);
        m_Pos.y = CWeatherEffect::kWorldSize + m_Effect.Uniform(kHalfWorld);
        m_Pos.z = m_Effect.Uniform(kHalfWorld);
    }
    virtual void Move() = 0;
    virtual void Draw(CDirectDrawSurface& dest) = 0;

    CWeatherEffect& m_Effect;
    WeatherVec m_Pos;

  private:
    int MovePass() {
        Move();
        return 0;
    }
    int DrawPass() {
        CDirectDrawSurface* dest = m_Effect.Env().dest;
        if (dest && dest->HasPixels()) Draw(*dest);
        return 0;
    }
};

// A streak falling at constant speed; wind does not affect it, and x and z change only when it
// starts again from above.
class CRainDrop : public CWeatherParticle {
  public:
    explicit CRainDrop(CWeatherEffect& effect) : CWeatherParticle(effect) {
        m_Name = "raindrop";
        Reset();
    }

  private:
    void Reset() {
        ResetPosition();
        // Gives an offset from -1.4 to -2.4. It is negative, so the tail lies below the head.
        m_Tail = -(1.4f + static_cast<float>(m_Effect.Env().Random15()) / 32767.0f);
    }
    void Move() override {
        m_Pos.y -= 1.6f;
        if (m_Pos.y < kGround) Reset();
    }
    void Draw(CDirectDrawSurface& dest) override {
        m_Visible = false;
        const WeatherView& view = m_Effect.View();
        // The tail never reaches below the ground.
        const float tailY = std::max(m_Pos.y + m_Tail, kGround);
        const WeatherVec head = view.ToView({m_Pos.x, m_Pos.y, m_Pos.z + 0.1f});
        const WeatherVec tail = view.ToView({m_Pos.x, tailY, m_Pos.z + 0.1f});
        float hx, hy, hs, tx, ty, ts;
        const int w = dest.Width(), h = dest.Height();
        // A streak with either end behind the camera is dropped whole for this frame; it is not
        // cut at the camera plane.
        if (!WeatherView::Project(head, w / 2, h / 2, hx, hy, hs) ||
            !WeatherView::Project(tail, w / 2, h / 2, tx, ty, ts))
            return;
        if (!ClipSegment(hx, hy, tx, ty, -1.0f, -1.0f, static_cast<float>(w),
                         static_cast<float>(h)))
            return;
        m_Visible = true;
        // The head alone decides the depth, so a streak is never split between masked and unmasked
        // drawing.
        if (m_Effect.Distant(head.z))
            dest.AddLine(ToInt(hx), ToInt(hy), ToInt(tx), ToInt(ty), 64, m_Effect.Mask());
        else
            dest.DrawLine(ToInt(hx), ToInt(hy), ToInt(tx), ToInt(ty), 64);
    }

    float m_Tail = -1.4f;  // the tail's y offset from the head
};

// Snow flakes, and the base of the leaves: velocity, gravity, wind, damping.
class CSnowFlake : public CWeatherParticle {
  public:
    CSnowFlake(CWeatherEffect& effect, float gravity)
        : CWeatherParticle(effect), m_Gravity(gravity) {
        m_Name = "snowflake";
        Reset();
    }

  protected:
    void Reset() {
        ResetPosition();
        m_Vel = {};
    }
    void Move() override {
        const WeatherVec& wind = m_Effect.Wind();
        // Gravity and the damping below settle to a fixed speed of 0.97 / 0.03, about 32.3, times
        // gravity: roughly 0.039 units per move for snow (0.0012) and 0.019 for leaves (0.0006).
        // Steady x or z wind is scaled the same way.
        m_Vel.y -= m_Gravity;
        // The y wind does not push vertically. Any nonzero value just switches on a random jitter
        // of up to 0.002 per axis, and its size has no effect. Switching it on also uses three
        // more random numbers per move.
        if (wind.y != 0) {
            m_Vel.x += m_Effect.Uniform(0.002f);
            m_Vel.y += m_Effect.Uniform(0.002f);
            m_Vel.z += m_Effect.Uniform(0.002f);
        }
        m_Vel.x += wind.x;
        m_Vel.z += wind.z;
        m_Vel.x *= 0.97f;
        m_Vel.y *= 0.97f;
        m_Vel.z *= 0.97f;
        m_Pos.x += m_Vel.x;
        m_Pos.y += m_Vel.y;
        m_Pos.z += m_Vel.z;
        // A landed flake starts again from rest. The new position is already within the world, so
        // wrapping is skipped.
        if (m_Pos.y < kGround) {
            Reset();
            return;
        }
        m_Pos.x = Wrap(m_Pos.x);
        m_Pos.z = Wrap(m_Pos.z);
    }
    // Projected centre and the side of the drawn square; false when behind.
    bool Place(const CDirectDrawSurface& dest, float& sx, float& sy, int& side,
               float& viewZ) const {
        const WeatherVec v = m_Effect.View().ToView({m_Pos.x, m_Pos.y, m_Pos.z + 0.01f});
        float s;
        if (!WeatherView::Project(v, dest.Width() / 2, dest.Height() / 2, sx, sy, s)) return false;
        // The square shrinks with depth: at view z 5 the scale is 80 and the side 6. Beyond about
        // z 16.7 the quotient would drop under 2, so 2 is the least.
        side = std::max(2, ToInt(std::floor(s / 12.0f)));
        viewZ = v.z;
        return true;
    }
    void Draw(CDirectDrawSurface& dest) override {
        m_Visible = false;
        float sx, sy, z;
        int side;
        if (!Place(dest, sx, sy, side, z)) return;
        const int x = ToInt(sx) - side / 2, y = ToInt(sy) - side / 2;
        if (!Overlaps(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + side),
                      static_cast<float>(y + side), dest.Width(), dest.Height()))
            return;
        // Set before the picture is looked up, so a flake within the screen counts as visible even
        // when its picture is missing.
        m_Visible = true;
        // The cast holds because these flakes are created by CSnowEffect; a flake given another
        // kind of effect would break it.
        const CDirectDrawSurface* pic = static_cast<CSnowEffect&>(m_Effect).Picture();
        if (!pic) return;
        dest.AddStretchBlit(x, y, side, side, *pic,
                            m_Effect.Distant(z) ? m_Effect.Mask() : nullptr);
    }

    WeatherVec m_Vel;

  private:
    // Shifts by one world size at most once per move: 5.2 becomes -4.8.
    static float Wrap(float v) {
        if (v < -kHalfWorld) return v + CWeatherEffect::kWorldSize;
        if (v > kHalfWorld) return v - CWeatherEffect::kWorldSize;
        return v;
    }
    float m_Gravity;
};

class CFallingObject : public CSnowFlake {
  public:
    // Picture, spin and animation state are chosen once here and survive each new fall, because
    // Reset changes just position and velocity.
    explicit CFallingObject(CLeafEffect& effect) : CSnowFlake(effect, 0.0006f), m_Leaves(effect) {
        m_Name = "fallingobject";
        const WeatherEnv& env = effect.Env();
        // Each kind owns three consecutive pictures, so kind 2 picks from 6 to 8. A later SetKind
        // affects new leaves, not this one.
        m_Picture = 3 * effect.Kind() + env.Random15() % 3;
        const CLeafEffect::FrameGeometry& g = CLeafEffect::Geometry(m_Picture);
        m_Frame = env.Random15() % g.frames;
        m_Counter = env.Random15() % 3;
        m_Spin = env.Random15() % 10;
        m_Angle = env.Random15() % 1024;
    }

  private:
    void Move() override {
        CSnowFlake::Move();
        // The spin is 0 to 9 and never negative, so leaves turn one way or not at all.
        m_Angle = (m_Angle + m_Spin) % 1024;
        const CLeafEffect::FrameGeometry& g = CLeafEffect::Geometry(m_Picture);
        // The frame changes once the counter exceeds the limit, so a limit of 50 shows each frame
        // for 51 moves.
        if (++m_Counter > g.movesPerFrame) {
            m_Counter = 0;
            m_Frame = (m_Frame + 1) % g.frames;
        }
    }
    void Draw(CDirectDrawSurface& dest) override {
        m_Visible = false;
        float sx, sy, z;
        int side;
        if (!Place(dest, sx, sy, side, z)) return;
        const CLeafEffect::FrameGeometry& g = CLeafEffect::Geometry(m_Picture);
        // The turned frame fits a square of the larger scaled side times sqrt 2.
        const float half = static_cast<float>(side) * std::max(g.width, g.height) / g.width * 0.75f;
        // Every table entry is at least as wide as high, so half is 0.75 times side. The true half
        // diagonal is at most about 0.71 times side, which leaves a small margin.
        if (!Overlaps(sx - half, sy - half, sx + half, sy + half, dest.Width(), dest.Height()))
            return;
        m_Visible = true;
        const CDirectDrawSurface* pic = m_Leaves.LeafPicture(m_Picture);
        if (!pic) return;
        // The ratio of drawn to stored width in 1024ths: side 20 for an 80 wide frame gives 256.
        const float scale = static_cast<float>(side) * 1024.0f / static_cast<float>(g.width);
        // The corner is that of the unscaled frame centred on the projected point; the scale is
        // passed separately.
        const int a = ToInt(sx) - g.width / 2, b = ToInt(sy) - g.height / 2;
        const ::AlphaMap* mask = m_Effect.Distant(z) ? m_Effect.Mask() : nullptr;
        // Frames lie side by side in the picture, so frame 2 of a 48 wide leaf is read from x =
        // 96. Without a usable mask a distant leaf is drawn like a near one.
        if (mask)
            dest.RotateMaskBlit(a, b, *pic, m_Frame * g.width, 0, g.width, g.height, m_Angle, scale,
                                *mask);
        else
            dest.RotateBlit(a, b, *pic, m_Frame * g.width, 0, g.width, g.height, m_Angle, scale);
    }

    CLeafEffect& m_Leaves;
    int m_Picture = 0;
    int m_Frame = 0;
    int m_Counter = 0;
    int m_Spin = 0;
    int m_Angle = 0;
};

}  // namespace

// ---------------------------------------------------------------- environment

int WeatherEnv::Random15() const { return (random ? random() : platform::Random()) & 0x7FFF; }

// The :: is needed: a plain Now() here would name this method and recurse.
std::uint32_t WeatherEnv::Now() const { return clock ? clock() : ::Now(); }

// ---------------------------------------------------------------- view

void WeatherView::SinCos(float radians, float& s, float& c) {
    const int i = CEffectTables::SineIndex(radians);
    const CEffectTables& t = EffectTables();
    if (t.IsBuilt()) {
        s = t.Sine(i);
        // The table step is 2 pi / 4096, so 1024 entries further on is a quarter turn, which turns
        // the sine into the cosine.
        c = t.Sine(i + 1024);
    } else {  // the entries the table holds
        s = static_cast<float>(std::sin(i * 0.00153398046875));
        c = static_cast<float>(std::sin((i + 1024) * 0.00153398046875));
    }
}

void WeatherView::Set(const WeatherVec& position, const WeatherVec& radians) {
    m_Pos = position;
    SinCos(-radians.x, m_Sin[0], m_Cos[0]);
    SinCos(-radians.y, m_Sin[1], m_Cos[1]);
    SinCos(-radians.z, m_Sin[2], m_Cos[2]);
}

// The turns must keep this order, since rotations do not commute. Example: a camera at the origin
// with direction 90 degrees about y sees world (1, 0, 0) at about (0, 0, 1), straight ahead.
WeatherVec WeatherView::ToView(const WeatherVec& world) const {
    float x = world.x - m_Pos.x, y = world.y - m_Pos.y, z = world.z - m_Pos.z;
    // About y.
    float nx = x * m_Cos[1] + z * m_Sin[1];
    float nz = z * m_Cos[1] - x * m_Sin[1];
    x = nx;
    z = nz;
    // About x.
    float ny = y * m_Cos[0] - z * m_Sin[0];
    nz = y * m_Sin[0] + z * m_Cos[0];
    y = ny;
    z = nz;
    // About z.
    nx = x * m_Cos[2] - y * m_Sin[2];
    ny = x * m_Sin[2] + y * m_Cos[2];
    return {nx, ny, z};
}

bool WeatherView::Project(const WeatherVec& v, int cx, int cy, float& sx, float& sy, float& s) {
    // Written as a negated comparison so that a NaN depth is rejected too.
    if (!(v.z > 0)) return false;
    s = kFocal / v.z;
    // A tiny positive z can still overflow the division to infinity.
    if (!std::isfinite(s)) return false;
    sx = static_cast<float>(cx) + s * v.x;
    sy = static_cast<float>(cy) - s * v.y;
    return true;
}

// ---------------------------------------------------------------- effect

CWeatherEffect::CWeatherEffect(const char* traceName, const char* taskName, int defaultInterval)
    : m_TraceName(traceName), m_DefaultInterval(defaultInterval), m_Interval(defaultInterval) {
    m_Name = taskName;
    SetHandler(0, static_cast<Handler>(&CWeatherEffect::Frame));
}

// The particles refer to this effect, so they are removed while it still exists.
CWeatherEffect::~CWeatherEffect() { m_Particles.RemoveAll(); }

int CWeatherEffect::Limit(int n) const {
    if (n <= kMaxParticles) return n;
    ErrorLog().Printf("%s particle count %d limited to %d", m_Name.c_str(), n, kMaxParticles);
    return kMaxParticles;
}

int CWeatherEffect::Start(int count, float threshold) {
    if (count <= 0 || m_On || !m_Env || !m_Env->tasks) return 0;
    count = Limit(count);
    m_On = 1;
    LoadPictures();
    if (m_Env->tasks->Insert(this, kPriority) == 1)
        ErrorLog().Printf("%s::Start not inserted", m_Name.c_str());
    // A NaN or infinite threshold becomes 0, which makes everything in front of the camera
    // distant.
    m_Threshold = std::isfinite(threshold) ? threshold : 0.0f;
    // The counters are cleared first because AddParticles raises m_Live itself for each particle
    // the list accepts.
    m_Count = 0;
    m_ToRemove = 0;
    m_Live = 0;
    AddParticles(count);
    m_Count = count;
    m_View.Set(m_CameraPos, m_CameraDir);
    // The first move therefore comes one full interval after the start.
    m_LastMove = m_Env->Now();
    platform::Trace("WEATHER %s ON %d", m_TraceName, count);
    return 1;
}

void CWeatherEffect::Stop() {
    // Stop may be called on an effect that is off; it still cleans up but traces nothing.
    const bool wasOn = m_On != 0;
    FreePictures();
    m_Particles.RemoveAll();
    m_Live = 0;
    if (m_Owner) m_Owner->Unlink(this);
    m_On = 0;
    m_Count = 0;
    m_ToRemove = 0;
    if (wasOn) platform::Trace("WEATHER %s OFF", m_TraceName);
}

void CWeatherEffect::AddParticles(int n) {
    for (int i = 0; i < n; ++i) {
        CTask* p = NewParticle();
        // A result of 0 means the list took the particle and will delete it; otherwise it still
        // belongs to this loop.
        if (m_Particles.InsertAutoDelete(p, kParticlePriority, 1) == 0)
            ++m_Live;
        else
            delete p;
    }
}

void CWeatherEffect::SetParticleCount(int n) {
    if (!m_On) return;
    if (n <= 0) {
        Stop();
        return;
    }
    n = Limit(n);
    if (n == m_Count) return;
    // Compared with the live particles, not the last count asked for, because removals may still
    // be pending. Example: 100 live, then 60 asked for, leaves 40 to remove; once 10 are gone,
    // asking for 95 cancels the rest and adds 5.
    if (n <= m_Live) {
        m_ToRemove = m_Live - n;
    } else {
        m_ToRemove = 0;
        AddParticles(n - m_Live);
    }
    m_Count = n;
    platform::Trace("WEATHER %s COUNT %d", m_TraceName, n);
}

void CWeatherEffect::SetCameraPosition(const WeatherVec& p) { m_CameraPos = Sane(p); }

void CWeatherEffect::SetCameraDirection(const WeatherVec& degrees) {
    const WeatherVec d = Sane(degrees);
    m_CameraDir = {d.x * kPi / 180.0f, d.y * kPi / 180.0f, d.z * kPi / 180.0f};
}

void CWeatherEffect::SetWind(const WeatherVec& w) { m_Wind = Sane(w); }

const ::AlphaMap* CWeatherEffect::Mask() const {
    return m_Env && m_Env->mask && m_Env->mask->Alpha().Exists() ? &m_Env->mask->Alpha() : nullptr;
}

float CWeatherEffect::Uniform(float half) const {
    // The result runs from just above -half (r = 0) through 0 (r = 16383) to exactly half (r =
    // 32767).
    return (static_cast<float>(m_Env->Random15()) - 16383.0f) / 16384.0f * half;
}

bool CWeatherEffect::Hidden() const {
    return m_Env->play && (m_Env->play->WeatherHidden() || m_Env->play->FastSkip());
}

int CWeatherEffect::Frame() {
    // While hidden nothing moves, is drawn or is removed, and surplus particles keep waiting.
    if (!m_On || !m_Env || Hidden()) return 0;
    m_View.Set(m_CameraPos, m_CameraDir);
    const std::uint32_t now = m_Env->Now();
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x30 is 64 ms.
    // The last move is then set to now, so a long pause yields one move, not a burst.
    if (now - m_LastMove >= static_cast<std::uint32_t>(m_Interval)) {
        m_LastMove = now;
        m_Particles.RunPass(0);
    }
    m_Particles.RunPass(1);
    RemoveInvisible();
    return 0;
}

void CWeatherEffect::RemoveInvisible() {
    CTask* t = m_Particles.Head()->m_Next;
    while (m_ToRemove > 0 && t && t != m_Particles.Tail()) {
        // Read before the unlinking, after which t's links can no longer be relied on.
        CTask* next = t->m_Next;
        if (!static_cast<CWeatherParticle*>(t)->m_Visible) {
            m_Particles.Unlink(t);
            // Both counters fall together, so their difference stays at the number of particles to
            // keep.
            --m_ToRemove;
            --m_Live;
        }
        t = next;
    }
    m_Particles.FlushDeferred();
}

// ---------------------------------------------------------------- the three effects

CTask* CRainEffect::NewParticle() { return new CRainDrop(*this); }

CTask* CSnowEffect::NewParticle() { return new CSnowFlake(*this, 0.0012f); }

void CSnowEffect::LoadPictures() {
    m_Picture.Release();
    if (m_Picture.Load(m_PictureName.c_str(), Env().pictures) != 0)
        ErrorLog().Printf("CSnowEffect::Start picture %s not loaded", m_PictureName.c_str());
}

void CSnowEffect::FreePictures() { m_Picture.Release(); }

const CLeafEffect::FrameGeometry& CLeafEffect::Geometry(int index) {
    // Rows are grouped three per kind, in the order of m_Leaves; sizes are those of one frame. The
    // 500 in each first row holds a frame for 501 moves, about 16 seconds at 32 ms.
    static const FrameGeometry kTable[kPictures] = {
        {"sakura00.bmp", 48, 48, 6, 500},  {"sakura01.bmp", 48, 48, 8, 50},
        {"sakura02.bmp", 48, 48, 8, 50},   {"midoriha00.bmp", 80, 64, 6, 500},
        {"midoriha01.bmp", 80, 80, 8, 50}, {"midoriha02.bmp", 112, 48, 8, 50},
        {"chaha00.bmp", 80, 64, 6, 500},   {"chaha01.bmp", 80, 80, 8, 50},
        {"chaha02.bmp", 112, 48, 8, 50},
    };
    return kTable[std::clamp(index, 0, kPictures - 1)];
}

void CLeafEffect::SetKind(int kind) {
    if (kind < 0 || kind >= kKinds) {
        // Any kind out of range becomes 0, not the nearest valid one: 5 gives 0, not 2.
        ErrorLog().Printf("CLeafEffect::Start leaf kind %d taken as 0", kind);
        kind = 0;
    }
    m_Kind = kind;
}

const CDirectDrawSurface* CLeafEffect::LeafPicture(int index) const {
    if (index < 0 || index >= kPictures) return nullptr;
    return m_Leaves[index].HasPixels() ? &m_Leaves[index] : nullptr;
}

CTask* CLeafEffect::NewParticle() { return new CFallingObject(*this); }

void CLeafEffect::LoadPictures() {
    // All nine pictures are loaded whatever the kind, so a change of kind while running needs no
    // loading.
    for (int i = 0; i < kPictures; ++i) {
        m_Leaves[i].Release();
        if (m_Leaves[i].Load(Geometry(i).picture, Env().pictures) != 0)
            ErrorLog().Printf("CLeafEffect::Start picture %s not loaded", Geometry(i).picture);
    }
}

void CLeafEffect::FreePictures() {
    // The base class picture needs no release here, because LoadPictures of the leaves does not
    // load it.
    for (CDirectDrawSurface& s : m_Leaves) s.Release();
}
