/*
 * Turns a frame's draw list into few instanced GL calls. Prepare cuts the list into runs at each
 * blended item, and Add drops what cannot be seen, groups the rest by GPU mesh and appends to two
 * shared arrays: the instances, and the batches that index ranges of them. The instances go up in
 * one buffer, and Draw then walks the batches, pointing each mesh's vertex array at its own range.
 * Create must come before Prepare, and Draw uses what the last Prepare left.
 */
#include "engine/render/detail/GlBatches.h"

#include <algorithm>
#include <iterator>

#include "engine/render/detail/GlState.h"

namespace engine::render_detail {

void NormalMatrixOf(const Matrix4x4& model, float out[9]) {
    // Reading the inverse at (c, r) while writing column c, row r is the transpose. A model that
    // scales x by 2 gives out[0] = 0.5.
    const Matrix4x4 inv = model.Inverse();
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv.At(c, r);
    }
}

bool OutsideView(const Bounds& local, const Matrix4x4& model, float grow, const Matrix4x4& viewProjection) {
    Vec3 lo;
    Vec3 hi;
    // The bits of i pick the corner: i = 5 (binary 101) takes max x, min y, max z.
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{i & 1 ? local.Max().x : local.Min().x, i & 2 ? local.Max().y : local.Min().y,
                          i & 4 ? local.Max().z : local.Min().z};
        const Vec3 p = model.MultiplyPoint(corner);
        lo = i == 0 ? p : Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = i == 0 ? p : Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // A margin for the rounding of the projection: a box that grazes a plane is kept.
    grow += 1e-3f * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 1.0f});
    lo = lo - Vec3{grow, grow, grow};
    hi = hi + Vec3{grow, grow, grow};
    // Counted per plane, since corners beyond different planes prove nothing: a large box around
    // the whole view can have every corner outside and still fill the screen.
    int outside[6] = {}; // x < -w, x > w, y < -w, y > w, z < -w, z > w
    for (int i = 0; i < 8; ++i) {
        const Vec4 c = viewProjection * Vec4{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.0f};
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
    }
    return std::any_of(std::begin(outside), std::end(outside), [](int n) { return n == 8; });
}

void GlBatches::Create() {
    // 16 + 9 + 4 + 4 floats without padding, 132 bytes, which BindInstances uses as its stride.
    static_assert(sizeof(Instance) == 33 * sizeof(float));
    glGenBuffers(1, &instanceVbo);
}

void GlBatches::Release() {
    if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
    instanceVbo = 0;
}

// Batches keep pointers to the GpuMesh entries owned by meshes, so Draw has to run before a Sweep
// or Release there can erase them.
void GlBatches::Prepare(const std::vector<DrawItem>& items, const Matrix4x4& viewProjection, bool shaded, bool cull,
                        GlMeshes& meshes, ShadowLook shadow, float shadowTexel) {
    instances.clear();
    batches.clear();
    std::size_t begin = 0;
    while (begin < items.size()) {
        std::size_t end = begin;
        if (items[begin].blended) {
            end = begin + 1;
        } else {
            while (end < items.size() && !items[end].blended) ++end;
        }
        Add(items, begin, end, viewProjection, shaded, cull, meshes, shadow, shadowTexel);
        begin = end;
    }
    // With no instances there are no batches either, so Draw does nothing and the buffer's old
    // contents don't matter.
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)), instances.data(), GL_STREAM_DRAW);
}

void GlBatches::Add(const std::vector<DrawItem>& items, std::size_t begin, std::size_t end, const Matrix4x4& viewProjection,
                    bool shaded, bool cull, GlMeshes& meshes, ShadowLook shadow, float shadowTexel) {
    kept.clear();
    groupOf.clear();
    groupMeshes.clear();
    for (std::size_t i = begin; i < end; ++i) {
        const DrawItem& d = items[i];
        if (!d.mesh) continue;
        // The shape is chosen before grouping, so near and far copies of one mesh can land in
        // different groups. ViewShape measures with the camera last given to SetView.
        const GpuMesh& gpu = shadowTexel > 0.0f ? meshes.ShadowShape(d, shadowTexel) : meshes.ViewShape(d);
        if (gpu.indexCount == 0) continue;
        if (cull && OutsideView(d.mesh->GetBounds(), d.model, std::max(0.0f, d.outlineWidth), viewProjection)) continue;
        const auto [it, added] = groupOf.try_emplace(&gpu, groupMeshes.size());
        if (added) groupMeshes.push_back(&gpu);
        kept.push_back({it->second, &d});
    }
    // Stability keeps list order inside a group. Meshes A, B, A get groups 0, 1, 0 and sort to A,
    // A, B: batches of first 0, count 2 and first 2, count 1.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.group < b.group; });
    const Matrix4x4* lastModel = nullptr;
    float normalMatrix[9] = {};
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const DrawItem& d = *kept[k].item;
        if (k == 0 || kept[k].group != kept[k - 1].group) {
            batches.push_back({groupMeshes[kept[k].group], instances.size(), 0, d.blended});
        }
        ++batches.back().count;
        Instance& in = instances.emplace_back();
        std::copy_n(d.model.m, 16, in.model);
        if (shaded) {
            // A renderer's surface and outline share one model matrix: one inverse for both.
            if (!lastModel || !std::equal(lastModel->m, lastModel->m + 16, d.model.m)) NormalMatrixOf(d.model, normalMatrix);
            lastModel = &d.model;
            std::copy_n(normalMatrix, 9, in.normalMatrix);
            in.color[0] = d.color.r;
            in.color[1] = d.color.g;
            in.color[2] = d.color.b;
            in.color[3] = d.color.a;
            in.look[0] = d.outlineWidth;
            in.look[1] = d.lit ? 1.0f : 0.0f;
            in.look[2] = shadow.on && d.receiveShadows ? shadow.strength : 0.0f;
            in.look[3] = d.coverage;
        } else {
            std::fill_n(in.normalMatrix, 9, 0.0f);
            std::fill_n(in.color, 4, 0.0f);
            std::fill_n(in.look, 4, 0.0f);
        }
    }
}

void GlBatches::Draw() const {
    for (const Batch& b : batches) {
        glBindVertexArray(b.gpu->vao);
        // GL 3.3 has no base instance for draws, so the attribute pointers move instead. They are
        // stored in the bound vertex array, which must therefore be bound first.
        BindInstances(b.first);
        if (b.blended) {
            glEnable(GL_BLEND);
            BlendOver();
        }
        glDrawElementsInstanced(GL_TRIANGLES, b.gpu->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
        if (b.blended) glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
}

void GlBatches::BindInstances(std::size_t first) const {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei stride = sizeof(Instance);
    const std::size_t base = first * sizeof(Instance);
    const auto attribute = [&](GLuint location, GLint size, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offset));
        glVertexAttribDivisor(location, 1);
    };
    // A matrix attribute takes one location per column: 3 to 6 for the model, 7 to 9 for the
    // normal matrix.
    for (GLuint c = 0; c < 4; ++c) attribute(3 + c, 4, offsetof(Instance, model) + c * 4 * sizeof(float));
    for (GLuint c = 0; c < 3; ++c) attribute(7 + c, 3, offsetof(Instance, normalMatrix) + c * 3 * sizeof(float));
    attribute(10, 4, offsetof(Instance, color));
    attribute(11, 4, offsetof(Instance, look));
}

} // namespace engine::render_detail
