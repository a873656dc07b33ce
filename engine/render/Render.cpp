/*
 * Holds the engine's drawing state and the maths behind it: matrices, materials, the components
 * that show things, and the system that hands them to a graphics backend. Renderers, cameras and
 * lights add their own address to the world's RenderSystem in OnEnable and take it out in
 * OnDisable, so its lists hold borrowed pointers. Render passes a draw list to the backend when
 * one is started and drawing is on, then throws out expired lines. Shared materials are cloned per
 * renderer the first time Materials reaches them. Matrices are column-major, multiply column
 * vectors and look along +z in camera space.
 */
#include "engine/render/Render.h"

#include <algorithm>
#include <cmath>

#include "engine/render/detail/Backend.h"

namespace engine {

// --- Matrix4x4 ---

Matrix4x4 Matrix4x4::TRS(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    // Scales each axis first and rotates it afterwards, so the scale acts along the object's own
    // axes. The three results become the first three columns and the position becomes the fourth.
    const Vec3 x = rotation * Vec3{scale.x, 0, 0};
    const Vec3 y = rotation * Vec3{0, scale.y, 0};
    const Vec3 z = rotation * Vec3{0, 0, scale.z};
    Matrix4x4 r;
    r.m[0] = x.x, r.m[1] = x.y, r.m[2] = x.z, r.m[3] = 0;
    r.m[4] = y.x, r.m[5] = y.y, r.m[6] = y.z, r.m[7] = 0;
    r.m[8] = z.x, r.m[9] = z.y, r.m[10] = z.z, r.m[11] = 0;
    r.m[12] = position.x, r.m[13] = position.y, r.m[14] = position.z, r.m[15] = 1;
    return r;
}

// Maps depth nearClip to -1 and farClip to +1 after the division by w. With near 1 and far 3,
// m[10] is 2 and m[14] is -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 = 1. The clip
// distances must differ and aspect must not be zero, or the divisions blow up.
Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
    const float f = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
    Matrix4x4 r;
    r.m[0] = f / aspect;
    r.m[5] = f;
    r.m[10] = (farClip + nearClip) / (farClip - nearClip);
    r.m[11] = 1.0f; // w = view z: points in front have positive depth
    r.m[14] = -2.0f * farClip * nearClip / (farClip - nearClip);
    r.m[15] = 0.0f;
    return r;
}

// Depth is linear here: with near 1 and far 3, m[10] is 1 and m[14] is -2, so z = 1 gives -1 and z
// = 3 gives 1. Entries not assigned keep the values of a default Matrix4x4, and w stays 1 only
// while that has 1 in m[15].
Matrix4x4 Matrix4x4::Orthographic(float halfHeight, float aspect, float nearClip, float farClip) {
    Matrix4x4 r;
    r.m[0] = 1.0f / (halfHeight * aspect);
    r.m[5] = 1.0f / halfHeight;
    r.m[10] = 2.0f / (farClip - nearClip);
    r.m[14] = -(farClip + nearClip) / (farClip - nearClip);
    return r;
}

// The product applies the right-hand matrix first: (A * B) * v equals A * (B * v). Swapping the
// operands changes the result.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) {
                s += At(row, k) * o.At(k, c);
            }
            r.At(row, c) = s;
        }
    }
    return r;
}

Vec4 Matrix4x4::operator*(const Vec4& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

// Divides by w, so this also works through a projection. A w too close to zero to divide by is
// taken as 1, which leaves the undivided coordinates instead of infinities.
Vec3 Matrix4x4::MultiplyPoint(const Vec3& p) const {
    const Vec4 r = *this * Vec4{p.x, p.y, p.z, 1.0f};
    const float w = std::fabs(r.w) > 1e-12f ? r.w : 1.0f;
    return {r.x / w, r.y / w, r.z / w};
}

// Leaves out the translation column, so moving an object does not change its directions. Scale
// still applies, and the result is not normalised.
Vec3 Matrix4x4::MultiplyVector(const Vec3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// Works in double to limit the rounding of the elimination, and narrows to float only at the end.
// As the left half of each row is reduced to the identity, the right half turns into the inverse.
Matrix4x4 Matrix4x4::Inverse() const {
    // Gauss-Jordan elimination with partial pivoting on [M | I].
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = At(r, c);
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        // Takes the row with the largest entry in this column, from the diagonal down. Dividing by
        // a tiny pivot would magnify rounding errors, and a zero on the diagonal does not by
        // itself mean that the matrix is singular.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        }
        // A singular matrix yields the identity, with no sign to the caller that it failed. A TRS
        // with scale.x = 0, for example, has an all-zero first column and returns here on the
        // first pass.
        if (std::fabs(a[pivot][c]) < 1e-20) return Identity();
        std::swap(a[c], a[pivot]);
        const double inv = 1.0 / a[c][c];
        for (double& x : a[c]) x *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // The factor is copied before the row changes, because k = c overwrites a[r][c]
            // partway through the loop.
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out.At(r, c) = static_cast<float>(a[r][c + 4]);
    }
    return out;
}

Matrix4x4 LocalToWorldMatrix(const Transform& transform) {
    // The transform's own cached map, so that the picture and the physics agree on every pose.
    const Affine3& a = transform.LocalToWorld();
    // The affine map's three axes and its translation become the four columns, and the bottom row
    // is 0, 0, 0, 1. This is the same layout that TRS produces.
    Matrix4x4 r;
    r.m[0] = a.x.x, r.m[1] = a.x.y, r.m[2] = a.x.z, r.m[3] = 0;
    r.m[4] = a.y.x, r.m[5] = a.y.y, r.m[6] = a.y.z, r.m[7] = 0;
    r.m[8] = a.z.x, r.m[9] = a.z.y, r.m[10] = a.z.z, r.m[11] = 0;
    r.m[12] = a.t.x, r.m[13] = a.t.y, r.m[14] = a.t.z, r.m[15] = 1;
    return r;
}

// --- Material ---

void Material::SetFloat(std::string_view property, float value) {
    // A linear search over a list of pairs: an existing name is overwritten in place and a new one
    // goes to the end, so setting a property twice does not make a second entry.
    for (auto& [key, v] : floats.values) {
        if (key == property) {
            v = value;
            return;
        }
    }
    floats.values.emplace_back(std::string(property), value);
}

// A property that was never set gives the fallback. Use HasFloat to tell that apart from a stored
// value that happens to be equal.
float Material::GetFloat(std::string_view property, float fallback) const {
    for (const auto& [key, v] : floats.values) {
        if (key == property) return v;
    }
    return fallback;
}

bool Material::HasFloat(std::string_view property) const {
    return std::any_of(floats.values.begin(), floats.values.end(), [&](const auto& p) { return p.first == property; });
}

// The conditional in parentheses yields a reference to one of the two fields, so the assignment
// lands in the material itself. An outline material is drawn in outlineColor, any other in color.
void Material::SetDrawnColor(const Rgba& c) { (IsOutline() ? outlineColor : color) = c; }

// Goes through the drawn colour, so fading an outline material changes the outline's alpha and
// leaves color alone.
void Material::SetAlpha(float alpha) {
    Rgba c = GetDrawnColor();
    c.a = alpha;
    SetDrawnColor(c);
}

// An alpha below 1 is enough to count as blended, even when transparent is false, so an opaque
// material becomes blended while its alpha is being faded.
bool Material::IsBlended() const {
    const float alpha = IsOutline() ? outlineColor.a : color.a;
    return transparent || alpha < 1.0f;
}

// Moves the red, green and blue of the drawn colour toward switchColor by the "_Switch" float,
// clamped to 0..1. A red of 0.2 with a switch red of 1.0 and "_Switch" at 0.25 gives 0.4. Alpha
// stays that of the base colour, so switching does not alter the transparency.
Rgba Material::DrawColor() const {
    const Rgba base = IsOutline() ? outlineColor : color;
    const float s = Clamp01(GetFloat("_Switch"));
    if (s <= 0.0f) return base;
    return {LerpF(base.r, switchColor.r, s), LerpF(base.g, switchColor.g, s), LerpF(base.b, switchColor.b, s), base.a};
}

void Material::Describe(TypeBuilder<Material>& t) {
    t.Name("Material")
        .Field("name", &Material::name)
        .Field("color", &Material::color)
        .Field("transparent", &Material::transparent)
        .Field("lit", &Material::lit)
        .Field("outlineWidth", &Material::outlineWidth)
        .Field("outlineColor", &Material::outlineColor)
        .Field("switchColor", &Material::switchColor)
        .Field("floats", &Material::floats)
        .Validate([](const Material& m, ReadContext& ctx) {
            // Written as a negated >= so that NaN, which fails every comparison, is refused too.
            if (!(m.outlineWidth >= 0.0f)) ctx.Error("outlineWidth must not be negative");
        });
}

void Codec<MaterialFloats>::Read(const Json& j, MaterialFloats& v, ReadContext& ctx) {
    if (j.is_null()) {
        v.values.clear();
        return;
    }
    // The old values are still in place here, so input of the wrong kind reports an error without
    // wiping them.
    if (!j.is_object()) return ctx.Error(std::string("expected an object of floats, found ") + detail::JsonTypeName(j));
    v.values.clear();
    for (const auto& [key, value] : j.items()) {
        // The key is on the path while its value is read, so an error names the property it
        // belongs to. Each push needs its pop before the next key.
        ctx.PushPath(key);
        float f = 0.0f;
        Codec<float>::Read(value, f, ctx);
        v.values.emplace_back(key, f);
        ctx.PopPath();
    }
}

Json Codec<MaterialFloats>::Write(const MaterialFloats& v, WriteContext& ctx) {
    Json o = Json::object();
    for (const auto& [key, value] : v.values) o[key] = Codec<float>::Write(value, ctx);
    return o;
}

// Accepts null for no material, a string naming an asset, an object with the material's fields, or
// a bare colour. The last two make a new Material on each read, so two places that spell out the
// same values do not share one.
void Codec<MaterialPtr>::Read(const Json& j, MaterialPtr& v, ReadContext& ctx) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    // A string that starts with "#" is a colour, not an asset name, and falls through to the
    // colour codec below.
    if (j.is_string() && !j.get<std::string>().starts_with("#")) {
        // Content assets are made mutable and handed out const; a shared material is meant to be
        // changed for everything that uses it.
        auto asset = ctx.LoadAsset(j.get<std::string>(), std::type_index(typeid(Material)));
        v = std::const_pointer_cast<Material>(std::static_pointer_cast<const Material>(asset));
        return;
    }
    auto material = std::make_shared<Material>();
    if (j.is_object()) {
        ReadRecord(j, *material, ctx);
    } else {
        // Only the colour comes from the input; the other fields keep the defaults of a new
        // Material.
        Codec<Rgba>::Read(j, material->color, ctx);
    }
    v = std::move(material);
}

// Writes the material's fields in place, whether it came from an asset or was spelled out inline;
// a null pointer becomes JSON null.
Json Codec<MaterialPtr>::Write(const MaterialPtr& v, WriteContext& ctx) {
    return v ? TypeOf<Material>().WriteFields(v.get(), ctx) : Json();
}

namespace {

// Leaves out as it was when the key is absent, so the caller puts the default there beforehand.
bool ReadNumber(const Json& j, const char* key, float& out, ReadContext& ctx) {
    if (!j.contains(key)) return false;
    ctx.PushPath(key);
    Codec<float>::Read(j[key], out, ctx);
    ctx.PopPath();
    return true;
}

void ReadCount(const Json& j, const char* key, int& out, int minimum, ReadContext& ctx) {
    if (!j.contains(key)) return;
    ctx.PushPath(key);
    Codec<int>::Read(j[key], out, ctx);
    // A count out of range is reported and then replaced by the minimum, so the mesh built
    // afterwards still gets a usable number. With a minimum of 3, both 2 and 2000 end up as 3.
    if (out < minimum || out > 1024) {
        ctx.Error("must be between " + std::to_string(minimum) + " and 1024");
        out = minimum;
    }
    ctx.PopPath();
}

// [x, y, z], or [x, z] for a plane; a single number is a cube of that side.
Vec3 ReadSize(const Json& j, const Vec3& fallback, ReadContext& ctx) {
    if (!j.contains("size")) return fallback;
    const Json& s = j["size"];
    ctx.PushPath("size");
    Vec3 out = fallback;
    if (s.is_number()) {
        float f = 0.0f;
        Codec<float>::Read(s, f, ctx);
        out = {f, f, f};
    } else if (s.is_array() && s.size() == 2 && s[0].is_number() && s[1].is_number()) {
        // Two numbers are the sides along x and z, with no height: [4, 6] becomes (4, 0, 6).
        out.y = 0.0f;
        Codec<float>::Read(s[0], out.x, ctx);
        Codec<float>::Read(s[1], out.z, ctx);
    } else {
        Codec<Vec3>::Read(s, out, ctx);
    }
    // Reports the error but still returns the size that was read. The negated form catches NaN as
    // well.
    if (!(out.x >= 0.0f && out.y >= 0.0f && out.z >= 0.0f)) ctx.Error("sizes must not be negative");
    ctx.PopPath();
    return out;
}

} // namespace

void Codec<std::shared_ptr<Mesh>>::Read(const Json& j, std::shared_ptr<Mesh>& v, ReadContext& ctx) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_object() || !j.contains("primitive") || !j["primitive"].is_string()) {
        return ctx.Error("expected a mesh {\"primitive\": \"Box\", ...}");
    }
    RefuseUnknownKeys(j, {"primitive", "size", "radius", "height", "segments", "rings"}, "a mesh", ctx);
    const std::string primitive = j["primitive"].get<std::string>();
    float radius = 0.5f;
    // The default height depends on the primitive: 1 for a cone, 2 for the others that use a
    // height.
    float height = primitive == "Cone" ? 1.0f : 2.0f;
    int segments = 16;
    int rings = 12;
    // These four are read and checked before the primitive is looked at, so a bad ring count is an
    // error on a box as well.
    ReadNumber(j, "radius", radius, ctx);
    ReadNumber(j, "height", height, ctx);
    ReadCount(j, "segments", segments, 3, ctx);
    ReadCount(j, "rings", rings, 2, ctx);
    // Returning here leaves the previous mesh in v, as does an unknown primitive further down.
    if (!(radius >= 0.0f && height >= 0.0f)) return ctx.Error("radius and height must not be negative");
    if (primitive == "Box") {
        v = Mesh::Box(ReadSize(j, Vec3::One(), ctx));
    } else if (primitive == "Plane") {
        const Vec3 s = ReadSize(j, {10.0f, 0.0f, 10.0f}, ctx);
        // A plane uses only x and z, so a single number such as 5 makes a plane of 5 by 5.
        v = Mesh::Plane({s.x, s.z});
    } else if (primitive == "Sphere") {
        v = Mesh::Sphere(radius, segments, rings);
    } else if (primitive == "Capsule") {
        v = Mesh::Capsule(radius, height, segments);
    } else if (primitive == "Cylinder") {
        v = Mesh::Cylinder(radius, height, segments);
    } else if (primitive == "Cone") {
        v = Mesh::Cone(radius, height, segments);
    } else {
        ctx.PushPath("primitive");
        ctx.Error("unknown primitive '" + primitive + "' (Box, Sphere, Capsule, Cylinder, Cone or Plane)");
        ctx.PopPath();
    }
}

Json Codec<std::shared_ptr<Mesh>>::Write(const std::shared_ptr<Mesh>& v, WriteContext&) {
    if (!v) return Json();
    Json o = Json::object();
    o["primitive"] = v->name;
    return o;
}

// --- renderers ---

namespace {

// Removes every match and keeps the order of the rest; an item that is not in the list changes
// nothing.
template <typename T>
void RemoveFrom(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Registering twice leaves one entry, so a component is not drawn twice. New items go to the end,
// which keeps the list in order of registration.
template <typename T>
void AddOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Returns null when the component has no world or the world has no RenderSystem. OnDisable relies
// on that to do nothing, and the camera relies on it to fall back to the default size.
RenderSystem* FindRenderSystem(const Component& c) {
    return c.HasWorld() ? c.GetWorld().FindSystem<RenderSystem>() : nullptr;
}

// Transforms all eight corners and wraps them in a new axis-aligned box. Transforming just the
// minimum and maximum would give a wrong box once the matrix rotates.
Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
    Bounds out;
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose minimum or maximum on x, y and z: i = 5 is binary 101, so
        // maximum x, minimum y and maximum z.
        const Vec3 corner{i & 1 ? local.Max().x : local.Min().x, i & 2 ? local.Max().y : local.Min().y,
                          i & 4 ? local.Max().z : local.Min().z};
        const Vec3 p = m.MultiplyPoint(corner);
        // The first corner starts the box, so that whatever a default Bounds covers does not get
        // into the result.
        if (first) {
            out = {p, {}};
            first = false;
        } else {
            out.Encapsulate(p);
        }
    }
    return out;
}

} // namespace

// Does not touch owned: a material set here that is not already this renderer's own copy is cloned
// at the next call of Materials.
void Renderer::SetSharedMaterials(std::vector<MaterialPtr> list) { materials = std::move(list); }

void Renderer::SetSharedMaterial(MaterialPtr material) {
    if (materials.empty()) {
        materials.push_back(std::move(material));
    } else {
        materials.front() = std::move(material);
    }
}

// The slot must exist already; InsertSharedMaterial is the way to add one, and there an index
// equal to the size appends.
void Renderer::SetSharedMaterial(std::size_t index, MaterialPtr material) {
    if (index >= materials.size()) throw std::out_of_range("no material at index " + std::to_string(index));
    materials[index] = std::move(material);
}

void Renderer::InsertSharedMaterial(std::size_t index, MaterialPtr material) {
    if (index > materials.size()) throw std::out_of_range("cannot insert a material at index " + std::to_string(index));
    materials.insert(materials.begin() + static_cast<std::ptrdiff_t>(index), std::move(material));
}

bool Renderer::RemoveSharedMaterial(std::size_t index) {
    if (index >= materials.size()) return false;
    materials.erase(materials.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// Gives this renderer its own copy of each material it does not own yet, so that changes through
// the result do not reach other renderers. A shared material in two slots becomes two separate
// copies, because owned holds the clones and not the original. Empty slots stay null. Later calls
// reuse the copies, and the returned reference is the live list, which the setters change.
const std::vector<MaterialPtr>& Renderer::Materials() {
    for (auto& material : materials) {
        if (!material) continue;
        const bool mine = std::find(owned.begin(), owned.end(), material) != owned.end();
        if (!mine) {
            material = material->Clone();
            owned.push_back(material);
        }
    }
    // Copies that left the list are not kept alive.
    std::erase_if(owned, [&](const MaterialPtr& m) { return std::find(materials.begin(), materials.end(), m) == materials.end(); });
    return materials;
}

// Takes the given materials as this renderer's own, so Materials hands them back uncloned. A
// material that is also used elsewhere therefore stays shared with that place.
void Renderer::SetMaterials(std::vector<MaterialPtr> list) {
    materials = std::move(list);
    owned.clear();
    for (const auto& m : materials) {
        if (m) owned.push_back(m);
    }
}

// Goes through Materials, so asking for one material clones the shared ones in every slot.
MaterialPtr Renderer::GetMaterial() {
    const auto& list = Materials();
    return list.empty() ? nullptr : list.front();
}

MaterialPtr Renderer::GetMaterial(std::size_t index) {
    const auto& list = Materials();
    return index < list.size() ? list[index] : nullptr;
}

void Renderer::OnEnable() { GetWorld().System<RenderSystem>().Register(*this); }

// The system holds a plain pointer to this renderer, so it has to be taken out before the object
// goes away.
void Renderer::OnDisable() {
    if (auto* system = FindRenderSystem(*this)) system->Unregister(*this);
}

// The owned list is not a field, so materials that were read from data count as shared until
// Materials is called.
void Renderer::Describe(TypeBuilder<Renderer>& t) {
    t.Name("Renderer")
        .Field("materials", &Renderer::materials)
        .Field("castShadows", &Renderer::castShadows)
        .Field("receiveShadows", &Renderer::receiveShadows);
}

void MeshFilter::Describe(TypeBuilder<MeshFilter>& t) { t.Name("MeshFilter").Field("mesh", &MeshFilter::mesh); }

// Looks up the filter on every call, so a mesh swapped on the filter takes effect at once. The
// pointer is borrowed from the filter, and is null without a filter or a mesh.
const Mesh* MeshRenderer::GetMesh() const {
    const auto* filter = GetGameObject().GetComponent<MeshFilter>();
    return filter ? filter->mesh.get() : nullptr;
}

Bounds MeshRenderer::WorldBounds() const {
    const Mesh* mesh = GetMesh();
    // Without a mesh the bounds shrink to a box of zero size at the object's position.
    if (!mesh) return {GetTransform().Position(), {}};
    return TransformBounds(mesh->GetBounds(), LocalToWorldMatrix(GetTransform()));
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) { t.Name("MeshRenderer").Base<Renderer>(); }

Bounds SpriteRenderer::WorldBounds() const {
    const Vec3 scale = GetTransform().LossyScale();
    // Uses half the longer scaled side on all three axes, whichever way the sprite faces. Width 2,
    // height 1 and a scale of (1, 3, 1) give 0.5 * max(2, 3) = 1.5. The absolute values keep a
    // mirrored sprite from getting a negative size.
    const float r = 0.5f * std::max(width * std::fabs(scale.x), height * std::fabs(scale.y));
    return {GetTransform().Position(), {r, r, r}};
}

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& t) {
    t.Name("SpriteRenderer")
        .Base<Renderer>()
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("width", &SpriteRenderer::width)
        .Field("height", &SpriteRenderer::height)
        .Field("billboard", &SpriteRenderer::billboard);
}

void TrailRenderer::Sample() {
    if (!HasWorld()) return;
    const float now = GetWorld().GameTime();
    if (!emitting) {
        // Nothing new: what was drawn ages out, down to the last point.
        wasEmitting = false;
        std::erase_if(points, [&](const Point& p) { return p.time < now - time; });
        return;
    }
    if (!wasEmitting) points.clear(); // a new swing starts its own ribbon
    wasEmitting = true;
    const Vec3 position = GetTransform().Position();
    const std::size_t n = points.size();
    // The last point is a movable head, so the distance is measured from the one before it. With a
    // minimum of 0.1 and points at 0 and 0.06, moving to 0.09 shifts the head, and moving to 0.12
    // adds a point, which leaves 0, 0.09 and 0.12.
    if (n >= 2 && Distance(points[n - 2].position, position) < minVertexDistance) {
        points.back() = {position, now}; // the head follows the object between recorded points
    } else {
        points.push_back({position, now});
    }
    // Points are in time order, so everything before the first fresh one can go. The search stops
    // short of the head, which was just written and must survive; the list cannot be empty here,
    // which end() - 1 depends on.
    const auto stale = std::find_if(points.begin(), points.end() - 1, [&](const Point& p) { return p.time >= now - time; });
    points.erase(points.begin(), stale);
}

void TrailRenderer::OnEnable() {
    // Old points are dropped first, or a trail switched on again elsewhere would stretch from
    // where it was last drawn.
    points.clear();
    Renderer::OnEnable();
}

Bounds TrailRenderer::WorldBounds() const {
    if (points.empty()) return {GetTransform().Position(), {}};
    Bounds b{points.front().position, {}};
    for (const auto& p : points) b.Encapsulate(p.position);
    // The points have no thickness of their own, so the box grows by half the width on every side.
    b.extents += Vec3::One() * (width * 0.5f);
    return b;
}

void TrailRenderer::Describe(TypeBuilder<TrailRenderer>& t) {
    t.Name("TrailRenderer")
        .Base<Renderer>()
        .Field("time", &TrailRenderer::time)
        .Field("width", &TrailRenderer::width)
        .Field("endWidth", &TrailRenderer::endWidth)
        .Field("color", &TrailRenderer::color)
        .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
        .Field("emitting", &TrailRenderer::emitting);
}

// --- Camera ---

Camera* Camera::Main() {
    if (!World::HasCurrent()) return nullptr;
    const auto* system = World::Current().FindSystem<RenderSystem>();
    if (!system) return nullptr;
    // When several active cameras are marked as main, the one registered first wins.
    for (Camera* c : system->Cameras()) {
        if (c->isMain && c->IsActiveAndEnabled()) return c;
    }
    return nullptr;
}

int Camera::PixelWidth() const {
    const auto* system = FindRenderSystem(*this);
    return system ? system->Width() : RenderSystem::kDefaultWidth;
}

int Camera::PixelHeight() const {
    const auto* system = FindRenderSystem(*this);
    return system ? system->Height() : RenderSystem::kDefaultHeight;
}

// The lower bound of 1 keeps a zero height from dividing by zero.
float Camera::Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(std::max(1, PixelHeight())); }

Matrix4x4 Camera::WorldToCameraMatrix() const {
    const Transform& t = GetTransform();
    // Uses a scale of one in place of the transform's own, so a scaled camera or parent does not
    // stretch the view.
    return Matrix4x4::TRS(t.Position(), t.Rotation(), Vec3::One()).Inverse();
}

Matrix4x4 Camera::ProjectionMatrix() const {
    return orthographic ? Matrix4x4::Orthographic(orthographicSize, Aspect(), nearClipPlane, farClipPlane)
                        : Matrix4x4::Perspective(fieldOfView, Aspect(), nearClipPlane, farClipPlane);
}

// Gives x and y as 0..1 across the picture, with y growing upward, and z as the distance along the
// view direction. With a 90 degree view and aspect 1, the camera-space point (1, 0, 2) gives x =
// (1 / 2 + 1) / 2 = 0.75. In perspective a point behind the camera has a negative w, which mirrors
// x and y, so check that z is positive before using them.
Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Vec3 view = WorldToCameraMatrix().MultiplyPoint(world);
    const Vec4 clip = ProjectionMatrix() * Vec4{view.x, view.y, view.z, 1.0f};
    const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(PixelWidth()), v.y * static_cast<float>(PixelHeight()), v.z};
}

// Undoes WorldToScreenPoint for a pixel, with y counted from the bottom: at a width of 800, x =
// 600 gives nx = 0.5.
ScreenRay Camera::ScreenPointToRay(const Vec2& screen) const {
    const float nx = screen.x / static_cast<float>(PixelWidth()) * 2.0f - 1.0f;
    const float ny = screen.y / static_cast<float>(PixelHeight()) * 2.0f - 1.0f;
    const Transform& t = GetTransform();
    // Orthographic rays are parallel, so the pixel shifts the origin and the direction stays the
    // same.
    if (orthographic) {
        const Vec3 origin =
            t.Position() + t.Right() * (nx * orthographicSize * Aspect()) + t.Up() * (ny * orthographicSize);
        return {origin, t.Forward()};
    }
    const float tanHalf = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    // At depth 1 the view reaches tanHalf up and down, and that times the aspect to each side. The
    // ray starts at the camera itself, not at the near plane.
    const Vec3 local{nx * tanHalf * Aspect(), ny * tanHalf, 1.0f};
    return {t.Position(), (t.Rotation() * local).Normalized()};
}

void Camera::OnEnable() { GetWorld().System<RenderSystem>().Register(*this); }

void Camera::OnDisable() {
    if (auto* system = FindRenderSystem(*this)) system->Unregister(*this);
}

void Camera::Describe(TypeBuilder<Camera>& t) {
    t.Name("Camera")
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("clearColor", &Camera::clearColor)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("depth", &Camera::depth)
        .Field("isMain", &Camera::isMain)
        .Validate([](const Camera& c, ReadContext& ctx) {
            // Perspective divides by farClip - nearClip, so equal planes cannot be allowed. The
            // negated test also refuses NaN.
            if (!(c.nearClipPlane > 0.0f && c.farClipPlane > c.nearClipPlane)) {
                ctx.Error("needs 0 < nearClipPlane < farClipPlane");
            }
            if (!(c.fieldOfView > 0.0f && c.fieldOfView < 180.0f)) ctx.Error("fieldOfView must be in (0, 180)");
        });
}

void DirectionalLight::OnEnable() { GetWorld().System<RenderSystem>().Register(*this); }

void DirectionalLight::OnDisable() {
    if (auto* system = FindRenderSystem(*this)) system->Unregister(*this);
}

void DirectionalLight::Describe(TypeBuilder<DirectionalLight>& t) {
    t.Name("DirectionalLight")
        .Field("color", &DirectionalLight::color)
        .Field("intensity", &DirectionalLight::intensity)
        .Field("ambient", &DirectionalLight::ambient)
        .Field("shadowStrength", &DirectionalLight::shadowStrength)
        .Field("shadowDistance", &DirectionalLight::shadowDistance)
        .Validate([](const DirectionalLight& l, ReadContext& ctx) {
            if (!(l.shadowStrength >= 0.0f && l.shadowStrength <= 1.0f)) ctx.Error("shadowStrength must be in [0, 1]");
            if (!(l.shadowDistance > 0.0f)) ctx.Error("shadowDistance must be positive");
        });
}

// --- lines ---

void DebugDraw::Line(const Vec3& from, const Vec3& to, const Rgba& color, float seconds) {
    if (!World::HasCurrent()) return;
    World& world = World::Current();
    // A negative duration counts as zero. Such a line expires at the current game time, so it is
    // dropped at the next ExpireLines, which Render calls after drawing.
    world.System<RenderSystem>().AddDebugLine({from, to, color, world.GameTime() + std::max(0.0f, seconds)});
}

namespace {
// One colour for the whole process, not one per world; it stays set until the next SetColor. Each
// line copies it when drawn, so a later change does not recolour lines already added.
Rgba gizmoColor{1, 1, 1, 1};
}

Rgba Gizmos::Color() { return gizmoColor; }
void Gizmos::SetColor(const Rgba& color) { gizmoColor = color; }

void Gizmos::DrawLine(const Vec3& from, const Vec3& to) {
    if (!World::HasCurrent()) return;
    World& world = World::Current();
    world.System<RenderSystem>().AddGizmoLine({from, to, gizmoColor, world.GameTime()});
}

// --- RenderSystem ---

RenderSystem::RenderSystem(World& w) : WorldSystem(w) {}
// Defined here, after Backend.h is included, because destroying a unique_ptr<Backend> needs the
// complete type.
RenderSystem::~RenderSystem() = default;

// The new backend takes the size and sample count stored so far, and is made before the assignment
// destroys any earlier one.
void RenderSystem::StartOffscreen() { backend = render_detail::MakeOffscreenGlBackend(width, height, samples); }

void RenderSystem::StartInWindow(Window& window) {
    backend = render_detail::MakeWindowGlBackend(window, width, height, samples);
}

void RenderSystem::SetSamples(int s) {
    if (s != 1 && s != 2 && s != 4 && s != 8) throw std::invalid_argument("samples must be 1, 2, 4 or 8");
    // Stored even without a backend, so the next start picks it up.
    samples = s;
    if (backend) backend->SetSamples(s);
}

// Size and sample count are not passed on to a backend handed in here. A null pointer has the same
// effect as Stop.
void RenderSystem::StartWith(std::unique_ptr<Backend> other) { backend = std::move(other); }

void RenderSystem::Stop() { backend.reset(); }

bool RenderSystem::IsDrawing() const { return backend != nullptr; }

std::string RenderSystem::BackendName() const { return backend ? backend->Name() : "none"; }

void RenderSystem::SetSize(int w, int h) {
    // Checked before anything is stored, so a refused size leaves the old one in force. The lower
    // bound also keeps the camera's divisions by width and height away from zero.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) {
        throw std::invalid_argument("render size must be between 1 and 8192 pixels a side");
    }
    width = w;
    height = h;
    if (backend) backend->Resize(w, h);
}

FrameImage RenderSystem::ReadFrame() const {
    if (!backend) throw RenderError("no frame to read: nothing is drawn without a renderer");
    if (framesDrawn == 0) throw RenderError("no frame to read: none has been drawn yet");
    return backend->ReadFrame();
}

// Saves the frame drawn last and does not draw a new one. It throws RenderError when there is no
// backend, when no frame has been drawn, or when the file cannot be written.
void RenderSystem::Screenshot(const std::filesystem::path& pngFile) const { WritePng(ReadFrame(), pngFile); }

void RenderSystem::Register(Camera& camera) { AddOnce(cameras, &camera); }
void RenderSystem::Unregister(Camera& camera) { RemoveFrom(cameras, &camera); }
void RenderSystem::Register(Renderer& renderer) { AddOnce(renderers, &renderer); }
void RenderSystem::Unregister(Renderer& renderer) { RemoveFrom(renderers, &renderer); }
void RenderSystem::Register(DirectionalLight& light) { AddOnce(lights, &light); }
void RenderSystem::Unregister(DirectionalLight& light) { RemoveFrom(lights, &light); }

// Filters by active state and by the camera's layers, with no test of the bounds against the view.
// The result keeps the order of registration.
std::vector<Renderer*> RenderSystem::VisibleRenderers(const Camera& camera) const {
    std::vector<Renderer*> out;
    for (Renderer* r : renderers) {
        if (r->IsActiveAndEnabled() && camera.Draws(r->GetGameObject().Layer())) out.push_back(r);
    }
    return out;
}

void RenderSystem::ExpireLines() {
    const float now = world.GameTime();
    // Uses <= so that a line of zero seconds goes away even when game time has not advanced since
    // it was added.
    std::erase_if(debugLines, [now](const DebugLine& l) { return l.expiresAt <= now; });
    gizmoLines.clear();
}

void RenderSystem::DrawNow() {
    if (!backend) return;
    backend->Draw(BuildDrawList());
    // Counted after Draw returns, so a draw that throws does not make ReadFrame believe there is a
    // picture.
    ++framesDrawn;
}

void RenderSystem::Render() {
    if (drawEachFrame) DrawNow();
    // Runs even when nothing is drawn; otherwise lines would pile up in a world without a backend.
    ExpireLines();
}

void RegisterRenderTypes() {
    RegisterType<Material>();
    RegisterType<MeshFilter>();
    RegisterType<MeshRenderer>();
    RegisterType<SpriteRenderer>();
    RegisterType<TrailRenderer>();
    RegisterType<ParticleEmitter>();
    RegisterType<Camera>();
    RegisterType<DirectionalLight>();
}

// --- tweens of a material ---

Tween TweenColor(const MaterialPtr& material, const Rgba& end, float duration) {
    // One tween of the progress 0..1 carries all four channels, from the colour at the start.
    struct State {
        std::weak_ptr<Material> material;
        Rgba from;
        float t = 0.0f;
    };
    // Shared by both functions below, since the first stores the starting colour and the second
    // blends from it. The first therefore has to run before the second.
    auto state = std::make_shared<State>();
    // Held weakly, so a running tween does not keep the material alive. Once the material is gone,
    // the tween runs on without effect.
    state->material = material;
    return To(
        [state] {
            if (auto m = state->material.lock()) state->from = m->GetDrawnColor();
            return 0.0f;
        },
        [state, end](float t) {
            if (auto m = state->material.lock()) {
                const Rgba& a = state->from;
                // Blends from the stored start and not from the current colour, so the steps do
                // not compound: t = 0.5 is halfway however many steps came before.
                m->SetDrawnColor({LerpF(a.r, end.r, t), LerpF(a.g, end.g, t), LerpF(a.b, end.b, t), LerpF(a.a, end.a, t)});
            }
        },
        1.0f, duration);
}

Tween TweenAlpha(const MaterialPtr& material, float end, float duration) {
    std::weak_ptr<Material> weak = material;
    // A material that is already gone reads as alpha 0, which keeps the getter valid without a
    // null access.
    return Fade([weak] { auto m = weak.lock(); return m ? m->GetAlpha() : 0.0f; },
                [weak](float a) {
                    if (auto m = weak.lock()) m->SetAlpha(a);
                },
                end, duration);
}

Tween TweenFloat(const MaterialPtr& material, std::string property, float end, float duration) {
    std::weak_ptr<Material> weak = material;
    // The name is captured by value, since both functions run after the parameter has gone out of
    // scope.
    return To([weak, property] { auto m = weak.lock(); return m ? m->GetFloat(property) : 0.0f; },
              [weak, property](float v) {
                  if (auto m = weak.lock()) m->SetFloat(property, v);
              },
              end, duration);
}

} // namespace engine
