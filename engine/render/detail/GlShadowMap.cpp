#include "engine/render/detail/GlShadowMap.h"

#include "engine/render/detail/GlMeshes.h"
#include "engine/render/detail/GlProgram.h"
#include "engine/render/detail/GlslPreamble.h"
#include "engine/render/detail/ShadowCasterShader.h"

namespace engine::render_detail {

void GlShadowMap::Create() {
    program = Link({kShadowCasterVertexShader}, {kShadowCasterFragmentShader});
    instanced = Link({kDefineInstanced, kShadowCasterVertexShader}, {kShadowCasterFragmentShader});
    const int size = RenderSystem::kShadowMapSize;
    glGenTextures(1, &map);
    glBindTexture(GL_TEXTURE_2D, map);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // Linear filtering of a comparison blends the four nearest results: soft edges for free.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, map, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) throw RenderError("cannot make the shadow map");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlShadowMap::Release() {
    if (program) glDeleteProgram(program);
    if (instanced) glDeleteProgram(instanced);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (map) glDeleteTextures(1, &map);
    program = instanced = fbo = map = 0;
}

// Casters draw their far sides only: a lit surface then never meets its own depth in the map
// (no acne on it), and the sides facing away are dark from the light's angle anyway.
void GlShadowMap::Draw(const DrawShadow& shadow, bool batched, GlMeshes& meshes, GlBatches& batches) {
    on = shadow.enabled && !shadow.casters.empty();
    if (!on) return;
    const int size = RenderSystem::kShadowMapSize;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size, size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);
    if (batched) {
        // Depth only: the order of the casters cannot change the map, so all of one mesh go together.
        glUseProgram(instanced);
        glUniformMatrix4fv(glGetUniformLocation(instanced, "uViewProjection"), 1, GL_FALSE, shadow.viewProjection.m);
        batches.Prepare(shadow.casters, shadow.viewProjection, false, true, meshes, Look(), shadow.texelSize);
        batches.Draw();
    }
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "uViewProjection"), 1, GL_FALSE, shadow.viewProjection.m);
    const GLint model = glGetUniformLocation(program, "uModel");
    for (const DrawItem& d : shadow.casters) {
        if (batched) break;
        if (!d.mesh) continue;
        const GpuMesh& gpu = meshes.ShadowShape(d, shadow.texelSize);
        if (gpu.indexCount == 0) continue;
        glUniformMatrix4fv(model, 1, GL_FALSE, d.model.m);
        glBindVertexArray(gpu.vao);
        glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
    }
    glBindVertexArray(0);
    glCullFace(GL_BACK);
    // From clip space to the map's uv and depth.
    Matrix4x4 bias;
    bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
    bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
    matrix = bias * shadow.viewProjection;
    strength = shadow.strength;
    texelWorld = shadow.texelSize;
}

} // namespace engine::render_detail
