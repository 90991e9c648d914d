/*
 * Fills ImGui's triangles on the CPU into a premultiplied layer, then blends that layer over a
 * picture. SoftLayer::Clear must size the layer first; RenderImGuiSoftware clips each command to
 * it and hands the triangles to Triangle, which tests pixel centres, samples the texture and
 * blends. Triangle also grows the layer's drawn rectangle, and ComposeSoftLayer walks only that
 * part. Composing leaves the layer unchanged, so one rendering can serve many pictures.
 */
#include "platform/ImGuiSoftRaster.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

struct Target {
    SoftLayer* layer;
    int x0, y0, x1, y1;  // clip, right and bottom exclusive
};

struct Rgba {
    float r, g, b, a;
};

Rgba Unpack(ImU32 c) {
    return {static_cast<float>((c >> IM_COL32_R_SHIFT) & 0xFF),
            static_cast<float>((c >> IM_COL32_G_SHIFT) & 0xFF),
            static_cast<float>((c >> IM_COL32_B_SHIFT) & 0xFF),
            static_cast<float>((c >> IM_COL32_A_SHIFT) & 0xFF)};
}

// Texel at (u, v), as 0..255 channels.
Rgba Sample(const SoftTexture* t, float u, float v) {
    // Without a texture the texel is white, which leaves the vertex colour as it is when the two
    // are multiplied.
    if (!t || t->width <= 0 || t->height <= 0) return {255, 255, 255, 255};
    // Truncation picks the nearest texel; the clamp handles the far edge, where u = 1 at width 256
    // would give 256 instead of 255.
    int x = std::clamp(static_cast<int>(u * t->width), 0, t->width - 1);
    int y = std::clamp(static_cast<int>(v * t->height), 0, t->height - 1);
    const std::uint32_t p = t->texels[static_cast<std::size_t>(y) * t->width + x];
    if (t->xrgb)
        return {static_cast<float>((p >> 16) & 0xFF), static_cast<float>((p >> 8) & 0xFF),
                static_cast<float>(p & 0xFF), 255};
    return Unpack(p);
}

// The layer pixel := source (r, g, b at alpha a, 0..255) over it, premultiplied.
void Blend(std::uint32_t& dst, float r, float g, float b, float a) {
    // Alpha that rounds to 0 changes nothing, and alpha that rounds to 255 replaces the pixel
    // without reading it.
    if (a <= 0.5f) return;
    if (a >= 254.5f) {
        dst = 0xFF000000u | (static_cast<std::uint32_t>(r + 0.5f) << 16) |
              (static_cast<std::uint32_t>(g + 0.5f) << 8) | static_cast<std::uint32_t>(b + 0.5f);
        return;
    }
    // The stored colour already carries its alpha, so it is only scaled by 1 - k. Source 200 at
    // alpha 128 over an empty pixel stores colour 100 and alpha 128.
    const float k = a / 255.0f;
    auto over = [k](float s, std::uint32_t d) {
        return static_cast<std::uint32_t>(
            std::clamp(s * k + static_cast<float>(d) * (1.0f - k) + 0.5f, 0.0f, 255.0f));
    };
    dst = (over(255.0f, dst >> 24) << 24) | (over(r, (dst >> 16) & 0xFF) << 16) |
          (over(g, (dst >> 8) & 0xFF) << 8) | over(b, dst & 0xFF);
}

// An edge owns the pixels exactly on it when it is a top or a left edge
// (so two triangles sharing an edge never both draw its pixels).
bool OwnsEdge(float ax, float ay, float bx, float by) {
    // This relies on the positive-area winding Triangle sets up. For (0,0), (10,0), (0,10) the top
    // edge has dx 10 and the left edge dy -10, so both own their pixels; the slanted one, dy 10,
    // does not. A neighbour walks the shared edge the other way, so exactly one of the two owns
    // it.
    const float dx = bx - ax, dy = by - ay;
    return (dy == 0 && dx > 0) || dy < 0;
}

void Triangle(const Target& t, const ImDrawVert& a, ImDrawVert b, ImDrawVert c,
              const SoftTexture* tex) {
    // Counter-clockwise in screen space (y down): swap to one winding.
    float area =
        (b.pos.x - a.pos.x) * (c.pos.y - a.pos.y) - (b.pos.y - a.pos.y) * (c.pos.x - a.pos.x);
    // A triangle without area covers no pixels and would divide by zero at inv.
    if (area == 0) return;
    if (area < 0) {
        // Whole vertices are swapped, so colour and texture coordinates stay with their positions.
        std::swap(b, c);
        area = -area;
    }
    const int minX =
        std::max(t.x0, static_cast<int>(std::floor(std::min({a.pos.x, b.pos.x, c.pos.x}))));
    const int maxX =
        std::min(t.x1, static_cast<int>(std::ceil(std::max({a.pos.x, b.pos.x, c.pos.x}))));
    const int minY =
        std::max(t.y0, static_cast<int>(std::floor(std::min({a.pos.y, b.pos.y, c.pos.y}))));
    const int maxY =
        std::min(t.y1, static_cast<int>(std::ceil(std::max({a.pos.y, b.pos.y, c.pos.y}))));
    if (minX >= maxX || minY >= maxY) return;
    SoftLayer& layer = *t.layer;
    // An empty rectangle is replaced, not merged, as merging with (0,0) would stretch it to the
    // layer's corner. It grows by the clipped bounding box, so it may include pixels the triangle
    // leaves untouched.
    if (layer.right <= layer.left) {
        layer.left = minX, layer.top = minY, layer.right = maxX, layer.bottom = maxY;
    } else {
        layer.left = std::min(layer.left, minX), layer.top = std::min(layer.top, minY);
        layer.right = std::max(layer.right, maxX), layer.bottom = std::max(layer.bottom, maxY);
    }

    const Rgba ca = Unpack(a.col), cb = Unpack(b.col), cc = Unpack(c.col);
    const bool flat = a.col == b.col && b.col == c.col;
    const bool ownBC = OwnsEdge(b.pos.x, b.pos.y, c.pos.x, c.pos.y);
    const bool ownCA = OwnsEdge(c.pos.x, c.pos.y, a.pos.x, a.pos.y);
    const bool ownAB = OwnsEdge(a.pos.x, a.pos.y, b.pos.x, b.pos.y);
    // Gives twice the signed area of p, q and the point. The three values add up to area, so
    // multiplying by inv makes weights that sum to 1: in the triangle (0,0), (10,0), (0,10), pixel
    // (2,3) has centre (2.5,3.5) and gets 40, 25 and 35 of 100.
    auto edge = [](const ImVec2& p, const ImVec2& q, float x, float y) {
        return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
    };
    const float inv = 1.0f / area;
    for (int y = minY; y < maxY; ++y) {
        const float py = static_cast<float>(y) + 0.5f;
        std::uint32_t* row = layer.argb.data() + static_cast<std::size_t>(y) * layer.width;
        for (int x = minX; x < maxX; ++x) {
            const float px = static_cast<float>(x) + 0.5f;
            const float w0 = edge(b.pos, c.pos, px, py);  // weight of a
            const float w1 = edge(c.pos, a.pos, px, py);  // weight of b
            const float w2 = edge(a.pos, b.pos, px, py);  // weight of c
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !ownBC) || (w1 == 0 && !ownCA) || (w2 == 0 && !ownAB)) continue;
            const float l0 = w0 * inv, l1 = w1 * inv, l2 = w2 * inv;
            Rgba col = ca;
            if (!flat)
                col = {ca.r * l0 + cb.r * l1 + cc.r * l2, ca.g * l0 + cb.g * l1 + cc.g * l2,
                       ca.b * l0 + cb.b * l1 + cc.b * l2, ca.a * l0 + cb.a * l1 + cc.a * l2};
            const float u = a.uv.x * l0 + b.uv.x * l1 + c.uv.x * l2;
            const float v = a.uv.y * l0 + b.uv.y * l1 + c.uv.y * l2;
            const Rgba s = Sample(tex, u, v);
            Blend(row[x], col.r * s.r / 255.0f, col.g * s.g / 255.0f, col.b * s.b / 255.0f,
                  col.a * s.a / 255.0f);
        }
    }
}

}  // namespace

// Negative sizes become 0, which RenderImGuiSoftware treats as nothing to draw. Emptying the drawn
// rectangle makes a compose before the next rendering do nothing.
void SoftLayer::Clear(int w, int h) {
    width = std::max(0, w);
    height = std::max(0, h);
    argb.assign(static_cast<std::size_t>(width) * height, 0);
    left = top = right = bottom = 0;
}

void RenderImGuiSoftware(const ImDrawData* data, SoftLayer& layer) {
    if (!data || !data->Valid || layer.width <= 0 || layer.height <= 0) return;
    const ImVec2 origin = data->DisplayPos;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) continue;
            // Cutting the clip to the layer keeps every row and column Triangle writes inside
            // argb, which it does not check itself.
            Target t{
                &layer, std::max(0, static_cast<int>(std::floor(cmd.ClipRect.x - origin.x))),
                std::max(0, static_cast<int>(std::floor(cmd.ClipRect.y - origin.y))),
                std::min(layer.width, static_cast<int>(std::ceil(cmd.ClipRect.z - origin.x))),
                std::min(layer.height, static_cast<int>(std::ceil(cmd.ClipRect.w - origin.y)))};
            if (t.x0 >= t.x1 || t.y0 >= t.y1) continue;
            const auto* tex = static_cast<const SoftTexture*>(cmd.GetTexID());
            const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset;
            const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                // The vertices are copied because the draw list is const and the origin is
                // subtracted from them.
                ImDrawVert a = v[idx[i]], b = v[idx[i + 1]], c = v[idx[i + 2]];
                for (ImDrawVert* p : {&a, &b, &c}) {
                    p->pos.x -= origin.x;
                    p->pos.y -= origin.y;
                }
                Triangle(t, a, b, c, tex);
            }
        }
    }
}

void ComposeSoftLayer(const SoftLayer& layer, std::uint32_t* pixels, int width, int height,
                      int pitch) {
    if (!pixels) return;
    // The picture may be smaller than the layer; the smallest bound wins.
    const int x1 = std::min({layer.right, width, layer.width});
    const int y1 = std::min({layer.bottom, height, layer.height});
    for (int y = std::max(0, layer.top); y < y1; ++y) {
        const std::uint32_t* src = layer.argb.data() + static_cast<std::size_t>(y) * layer.width;
        std::uint32_t* dst = pixels + static_cast<std::size_t>(y) * pitch;
        for (int x = std::max(0, layer.left); x < x1; ++x) {
            const std::uint32_t s = src[x];
            const std::uint32_t a = s >> 24;
            if (a == 0) continue;
            if (a == 255) {
                dst[x] = s & 0xFFFFFFu;
                continue;
            }
            const std::uint32_t d = dst[x];
            std::uint32_t out = 0;
            for (int shift : {16, 8, 0}) {
                // The source is premultiplied, so only the picture's channel is scaled: 100 at
                // alpha 128 over 200 gives 100 + 200 * 127 / 255 = 199. The cap keeps a sum above
                // 255 from spilling into the next channel.
                const std::uint32_t v =
                    ((s >> shift) & 0xFF) + ((d >> shift) & 0xFF) * (255 - a) / 255;
                out |= std::min<std::uint32_t>(v, 255) << shift;
            }
            dst[x] = out;
        }
    }
}

}  // namespace platform
