// What the alpha-fade and alpha-occluder tests share: an object with a visual whose multi-texture
// material has one texture level, and a display whose camera the tests place.
#pragma once

#include <cstring>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/MATstruct.h"

// Builds a drawable object out of members that point at one another, and makes its own clock and
// display the engine's current ones for as long as it lives. Code under test finds them through
// those globals and through the object; a test moves the camera and looks at the material the
// visual then holds. The destructor releases that material and puts both globals back.
struct AlphaScene {
  AlphaScene() {
    MATH_InitModule();
    savedClock = CTimeManager::sm_pInstance;
    CTimeManager::sm_pInstance = &clock;
    clock.SetDT(0.1f);
    savedDisplay = GDInterface::GetCurrent();
    GDInterface::SetCurrent(&display);
    MATH_SetIdentityMatrix(&matrix);
    object.pst_GlobalMatrix = &matrix;
    object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    object.pst_Base = &base;
    base.pst_Visu = &visual;
    material = MAT_pst_CreateMultiTexture(nullptr);
    material->st_Id.l_NbRef = 1;  // the visual's
    material->ul_Flags = 0xC0;
    // Raw memory, so it is cleared before its one flag is set; it then hangs from the material and
    // gets no release of its own here.
    level = static_cast<MAT_tdst_MTLevel_*>(_MEM_p_Alloc(sizeof(MAT_tdst_MTLevel_), "test level"));
    std::memset(level, 0, sizeof *level);
    level->ul_AdditionalFlags = MAT_Cul_AF_CustomTexture;
    material->pst_FirstLevel = level;
    visual.pst_Material = &material->st_Id;
  }
  ~AlphaScene() {
    // Releases whatever the visual holds by now, which a test may have replaced or emptied, not
    // the material made above.
    if (visual.pst_Material != nullptr)
      MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(visual.pst_Material));
    GDInterface::SetCurrent(savedDisplay);
    CTimeManager::sm_pInstance = savedClock;
  }
  AlphaScene(const AlphaScene&) = delete;
  AlphaScene& operator=(const AlphaScene&) = delete;
  void Camera(float x, float y, float z) { display.st_Camera.st_Matrix.T = {x, y, z}; }
  GRO_tdst_Struct_* Shown() const { return visual.pst_Material; }
  // The 5-bit alpha of a material's first level.
  static uint32_t LevelAlpha(GRO_tdst_Struct_* m) {
    // Bits 11 to 15: 0x8000 gives 16, and 0xF800 gives 31, the highest.
    return (reinterpret_cast<MAT_tdst_MultiTexture_*>(m)->pst_FirstLevel->ul_AdditionalFlags >> 11) & 31u;
  }

  CTimeManager clock;
  CTimeManager* savedClock = nullptr;
  GDInterface display;
  GDInterface* savedDisplay = nullptr;
  OBJ_tdst_GameObject_ object{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visual{};
  MATH_tdst_Matrix_ matrix{};
  MAT_tdst_MultiTexture_* material = nullptr;
  MAT_tdst_MTLevel_* level = nullptr;
};
