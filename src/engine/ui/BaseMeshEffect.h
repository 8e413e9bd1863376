// BaseMeshEffect: a component that edits the mesh of the Graphic on the same object each time that
// mesh is rebuilt (after the graphic filled the VertexHelper, before it is drawn). Effects may add,
// move or recolour vertices. Changing an effect's settings should call SetGraphicDirty().
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/VertexHelper.h"

namespace engine::ui {

class BaseMeshEffect : public Component {
  public:
    virtual void ModifyMesh(VertexHelper& vh) = 0;
    // Enabled on an object that is active in the hierarchy.
    bool IsActive() const;
    // Asks the graphic on this object to rebuild its mesh.
    void SetGraphicDirty();

  protected:
    BaseMeshEffect() = default;
    BaseMeshEffect(const BaseMeshEffect&) = default;
    void OnEnable() override { SetGraphicDirty(); }
    void OnDisable() override { SetGraphicDirty(); }
};

}  // namespace engine::ui
