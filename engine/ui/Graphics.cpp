// Geometry of graphics: the mesh builder that batches it, and the image's simple, sliced and
// filled shapes.
#include <algorithm>
#include <cmath>

#include "engine/ui/Ui.h"
#include "engine/ui/detail/UiDetail.h"

namespace engine {

namespace {
// Collects UI geometry into batches of triangles and works out the shapes of an image.
// PopulateMesh names its picture with SetImage and then adds quads or triangles, which the builder
// transforms, fades and appends to the newest batch. Begin sets the transform, alpha and clip for
// the shapes after it, so it has to come before them. Changes of image or clip only raise a flag;
// AddTriangle decides whether they need a new batch.
bool SameImage(const DrawImage& a, const DrawImage& b) {
    return a.pixels == b.pixels && a.version == b.version;
}
bool SameClip(const std::optional<OverlayClip>& a, const std::optional<OverlayClip>& b) {
    // When either clip is missing, the two match only if both are.
    if (!a || !b) return !a && !b;
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}
} // namespace

void UiMeshBuilder::Begin(const Affine3& localToWorld, float alpha_, const std::optional<OverlayClip>& clip_) {
    map = localToWorld;
    alpha = alpha_;
    clip = clip_;
    // Raised even if the clip is the same as before: AddTriangle compares against the last batch
    // and may still go on with it.
    fresh = true;
}

void UiMeshBuilder::SetImage(const DrawImage& value) {
    if (!SameImage(image, value)) {
        image = value;
        fresh = true;
    }
}

// Places the point at z = 0 and keeps x and y of the result. The builder's alpha scales only the
// colour's alpha, not its red, green and blue.
OverlayVertex UiMeshBuilder::Vertex(const Vec2& p, const Vec2& uv, const Rgba& color) const {
    const Vec3 w = map.MultiplyPoint({p.x, p.y, 0.0f});
    return {{w.x, w.y}, uv, {color.r, color.g, color.b, color.a * alpha}};
}

void UiMeshBuilder::AddTriangle(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& uva, const Vec2& uvb,
                                const Vec2& uvc, const Rgba& color) {
    // The batch is opened by the first triangle, not by Begin or SetImage, so an element that adds
    // no geometry leaves no empty batch behind.
    if (fresh) {
        // A run of the same image and clip goes on in the batch before.
        if (batches.empty() || !SameImage(batches.back().image, image) || !SameClip(batches.back().clip, clip)) {
            OverlayBatch batch;
            batch.image = image;
            batch.clip = clip;
            batches.push_back(std::move(batch));
        }
        fresh = false;
    }
    auto& tris = batches.back().triangles;
    tris.push_back(Vertex(a, uva, color));
    tris.push_back(Vertex(b, uvb, color));
    tris.push_back(Vertex(c, uvc, color));
}

// Corners run counterclockwise from the lower left with y up, and both triangles share the p0-p2
// diagonal, so they wind the same way.
void UiMeshBuilder::AddQuad(const UiRect& r, const UiRect& uv, const Rgba& color) {
    const Vec2 p0{r.XMin(), r.YMin()}, p1{r.XMax(), r.YMin()}, p2{r.XMax(), r.YMax()}, p3{r.XMin(), r.YMax()};
    const Vec2 t0{uv.XMin(), uv.YMin()}, t1{uv.XMax(), uv.YMin()}, t2{uv.XMax(), uv.YMax()}, t3{uv.XMin(), uv.YMax()};
    AddTriangle(p0, p1, p2, t0, t1, t2, color);
    AddTriangle(p0, p2, p3, t0, t2, t3, color);
}

// --- Graphic ---

RectTransform* Graphic::GetRectTransform() const { return RectTransform::Of(GetGameObject()); }

// --- Image ---

Vec2 Image::PreferredSize() const {
    if (!sprite) return {};
    return {static_cast<float>(sprite->width), static_cast<float>(sprite->height)};
}

void Image::SetNativeSize() {
    auto* rt = GetRectTransform();
    // Returns before the anchors are touched, so a missing sprite leaves the rectangle as it was.
    if (!rt || !sprite) return;
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta(PreferredSize());
}

namespace {

// Shrinks the side that is too long for the sprite's ratio and shares out the spare length by the
// pivot. A square sprite in a 200 x 100 rectangle at x = 0 with pivot.x 0.5 gets width 100 and x =
// 50. Empty sprites or rectangles come back unchanged, which also keeps zero out of the divisions.
UiRect PreserveAspect(UiRect r, const Vec2& pivot, const Sprite& sprite) {
    if (sprite.width <= 0 || sprite.height <= 0 || r.width <= 0.0f || r.height <= 0.0f) return r;
    const float spriteRatio = static_cast<float>(sprite.width) / static_cast<float>(sprite.height);
    const float rectRatio = r.width / r.height;
    if (rectRatio > spriteRatio) {
        const float old = r.width;
        r.width = r.height * spriteRatio;
        r.x += (old - r.width) * pivot.x;
    } else {
        const float old = r.height;
        r.height = r.width / spriteRatio;
        r.y += (old - r.height) * pivot.y;
    }
    return r;
}

// A point of the unit square on the ray from its centre at angle a (radians): where the ray leaves it.
Vec2 SquareEdgePoint(float a) {
    const float c = std::cos(a), s = std::sin(a);
    // Stretches the ray until its larger component is 0.5. At 45 degrees both are about 0.707, so
    // k is about 0.707 and the point is (1, 1). The larger one is never below about 0.707, so the
    // division cannot meet zero.
    const float k = 0.5f / std::max(std::fabs(c), std::fabs(s));
    return {0.5f + c * k, 0.5f + s * k};
}

} // namespace

void Image::PopulateMesh(UiMeshBuilder& mesh) const {
    const RectTransform* rt = GetRectTransform();
    if (!rt) return;
    UiRect rect = rt->Rect();
    DrawImage image;
    if (sprite) image.pixels = sprite->pixels;
    mesh.SetImage(image);
    const Rgba c = DrawColor();
    const UiRect fullUv{0.0f, 0.0f, 1.0f, 1.0f};

    // A sliced image with no sprite or no border falls through to the plain quad below, still
    // without its aspect preserved.
    const bool sliced = type == Type::Sliced && sprite && sprite->width > 0 && sprite->height > 0 &&
                        (border.left > 0.0f || border.right > 0.0f || border.top > 0.0f || border.bottom > 0.0f);
    if (sliced) {
        float l = border.left, r = border.right, b = border.bottom, t = border.top;
        // Borders wider than the rectangle shrink together so the corners still meet.
        if (l + r > rect.width && l + r > 0.0f) {
            // With borders 30 and 10 in a width of 20, k is 0.5: they become 15 and 5, and the
            // middle column has no width left.
            const float k = rect.width / (l + r);
            l *= k;
            r *= k;
        }
        if (b + t > rect.height && b + t > 0.0f) {
            const float k = rect.height / (b + t);
            b *= k;
            t *= k;
        }
        const float sw = static_cast<float>(sprite->width), sh = static_cast<float>(sprite->height);
        const float xs[4] = {rect.XMin(), rect.XMin() + l, rect.XMax() - r, rect.XMax()};
        const float ys[4] = {rect.YMin(), rect.YMin() + b, rect.YMax() - t, rect.YMax()};
        // Texture cuts use the unshrunk borders, so a squeezed corner still shows its whole part
        // of the sprite. A left border of 16 on a sprite 64 wide cuts at u = 0.25.
        const float us[4] = {0.0f, border.left / sw, 1.0f - border.right / sw, 1.0f};
        const float vs[4] = {0.0f, border.bottom / sh, 1.0f - border.top / sh, 1.0f};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                if (i == 1 && j == 1 && !fillCenter) continue;
                const UiRect q{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
                // Drops cells that a missing border or a shrunken rectangle left empty.
                if (q.width <= 0.0f || q.height <= 0.0f) continue;
                mesh.AddQuad(q, {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, c);
            }
        }
        return;
    }

    if (preserveAspect && sprite && type != Type::Sliced) rect = PreserveAspect(rect, rt->Pivot(), *sprite);

    if (type != Type::Filled) {
        mesh.AddQuad(rect, fullUv, c);
        return;
    }

    const float amount = Clamp01(fillAmount);
    if (amount <= 0.0f) return;
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        UiRect q = rect, uv = fullUv;
        // Origin 1 fills from the right or the top; other values fill from the left or the bottom.
        const bool fromEnd = fillOrigin == 1;
        if (fillMethod == FillMethod::Horizontal) {
            // Position and texture are cut by the same share, so the picture is uncovered rather
            // than squeezed. At amount 0.25 from the end, a rectangle 200 wide at x = 0 gives x =
            // 150, width 50 and u from 0.75 to 1.
            q.width = rect.width * amount;
            uv.width = amount;
            if (fromEnd) {
                q.x = rect.XMax() - q.width;
                uv.x = 1.0f - amount;
            }
        } else {
            q.height = rect.height * amount;
            uv.height = amount;
            if (fromEnd) {
                q.y = rect.YMax() - q.height;
                uv.y = 1.0f - amount;
            }
        }
        mesh.AddQuad(q, uv, c);
        return;
    }

    // Radial: a sector of the unit square from its centre, mapped onto the rectangle.
    if (amount >= 1.0f) {
        mesh.AddQuad(rect, fullUv, c);
        return;
    }
    const float origins[4] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi}; // bottom, right, top, left
    const float start = origins[std::clamp(fillOrigin, 0, 3)];
    // Angles grow counterclockwise with y up, hence the negative sweep for clockwise.
    const float sweep = amount * 2.0f * kPi * (fillClockwise ? -1.0f : 1.0f);
    const float end = start + sweep;
    std::vector<Vec2> ring;
    ring.push_back(SquareEdgePoint(start));
    std::vector<float> corners;
    // The square's corners lie at 45 degrees plus quarter turns. Starts run from -90 to 180
    // degrees and the sweep stays under a full turn, so angles between -450 and 540 can occur; k
    // from -6 to 6 covers -495 to 585.
    for (int k = -6; k <= 6; ++k) {
        const float a = 0.25f * kPi + 0.5f * kPi * static_cast<float>(k);
        // Without the corners passed on the way, a straight edge would cut them off. A
        // counterclockwise quarter from the bottom runs from -90 to 0 degrees and picks up -45,
        // giving the ring (0.5, 0), (1, 0), (1, 0.5). Strict comparisons keep out a corner equal
        // to either end, which is pushed anyway.
        if (fillClockwise ? (a < start && a > end) : (a > start && a < end)) corners.push_back(a);
    }
    std::sort(corners.begin(), corners.end());
    // The ring must follow the direction of the sweep, or its triangles would overlap.
    if (fillClockwise) std::reverse(corners.begin(), corners.end());
    for (float a : corners) ring.push_back(SquareEdgePoint(a));
    ring.push_back(SquareEdgePoint(end));
    const auto toRect = [&](const Vec2& u) { return Vec2{rect.x + u.x * rect.width, rect.y + u.y * rect.height}; };
    const Vec2 centre{0.5f, 0.5f};
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        // Ring points serve unchanged as texture coordinates; only the positions are mapped to the
        // rectangle.
        mesh.AddTriangle(toRect(centre), toRect(ring[i]), toRect(ring[i + 1]), centre, ring[i], ring[i + 1], c);
    }
}

} // namespace engine
