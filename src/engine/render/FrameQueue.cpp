/*
 * Empties all lists together, so no index outlives its target; settings, camera and light keep
 * their last values.
 */
#include "engine/render/FrameQueue.h"

namespace engine::render {

void FrameQueue::Clear() {
    opaque.clear();
    transparentMeshes.clear();
    quads.clear();
    transparent.clear();
    opaqueOrder.clear();
    opaqueBatches.clear();
    transparentBatches.clear();
    shadows.clear();
    uiVertices.clear();
    uiIndices.clear();
    uiBatches.clear();
}

}  // namespace engine::render
