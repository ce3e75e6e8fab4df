// The scene the frame tests through the real renderer share: a GX device with a perspective camera, and
// a skinned, textured 10 x 10 quad 10 units ahead, lit by a grey directional light half-way to the right.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/LIGHT.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/STRstruct.h"
#include "graphics/kit/TEXfile.h"
#include "tests/graphics/gx_device_fixture.h"
#include "tools/meshwriter/meshwriter.h"

namespace litscene {

// Two 5 x 10 halves of a quad facing the camera, each on a bone of its own: the left one on bone 0, the
// right one on bone 1. Normals face the camera; the texture's coordinates run over the whole quad.
inline tools::GeometryDesc SkinnedQuad() {
  tools::GeometryDesc g;
  g.skinned = true;
  const float xs[2][2] = {{-5, 0}, {0, 5}};
  for (int half = 0; half < 2; ++half) {
    const float x0 = xs[half][0], x1 = xs[half][1];
    for (const auto& c : {std::pair{x0, -5.0f}, std::pair{x1, -5.0f}, std::pair{x1, 5.0f}, std::pair{x0, 5.0f}}) {
      g.vertices.positions.push_back({c.first, c.second, 0});
      g.vertices.normals.push_back({0, 0, -1});
      g.vertices.uv0.push_back({(c.first + 5) / 10, (c.second + 5) / 10});
    }
  }
  for (uint16_t bone = 0; bone < 2; ++bone) {
    tools::SkinList l;
    l.bone = static_cast<uint16_t>(1 - bone);  // the file's first list is the skin's last
    l.words = {1};
    g.skin.lists.push_back(l);
  }
  g.blends = {{{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}};
  tools::BucketDesc bucket;
  bucket.blends[0] = 0;
  bucket.blends[1] = 1;
  bucket.indices = tools::TriangleList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 1 | 2 | 8 | 32);
  // Matrix slot 0 for the left half, slot 1 for the right.
  bucket.indices.matrices = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
  tools::ElementDesc e;
  e.indices = tools::TriangleList({0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, 1 | 2 | 8);
  e.buckets = {bucket};
  g.elements = {e};
  return g;
}

// The graphics kit and a GX device for each test, lights among the kit's draws.
class RenderFrameTest : public gx_test::KitDrawTest<> {
 protected:
  void BeforeDevice() override {
    KitDrawTest::BeforeDevice();
    LIGHT_Init();
  }
};

// The quad 10 units ahead with an 8 x 8 texture of red texels, yellow where `yellow(x, y)`, on a lit,
// repeated material level, its bone 1 raised by `bone1Up`, and the light in the device's list.
// Everything it made is freed when it goes.
struct LitQuadScene {
  MAT_tdst_MultiTexture_* material = nullptr;
  MAT_tdst_MTLevel_ level = {};
  GEO_tdst_Object_* mesh = nullptr;
  MATH_tdst_Matrix_ placement;
  MATH_tdst_Matrix_ bones[2];
  OBJ_tdst_GizmoSet_ gizmos{};
  GRO_tdst_Visu_ visual{};
  OBJ_tdst_BasicParts_ base{};
  OBJ_tdst_GameObject_ object{};
  LIGHT_tdst_Light_* light = nullptr;
  MATH_tdst_Matrix_ lightMatrix;
  OBJ_tdst_ExtraParts_ lightParts{};
  OBJ_tdst_GameObject_ lightObject{};
  GXInterface* device = nullptr;

  LitQuadScene() = default;
  LitQuadScene(const LitQuadScene&) = delete;
  LitQuadScene& operator=(const LitQuadScene&) = delete;

  // Fails the test (and leaves what it made for the destructor) when a part cannot be made.
  void Build(GXInterface* d, bool (*yellow)(int x, int y), float bone1Up) {
    device = d;
    // Blue, green, red, alpha a texel; the device takes a copy.
    uint8_t texels[8 * 8 * 4];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        uint8_t* t = &texels[(y * 8 + x) * 4];
        t[0] = 0, t[1] = yellow(x, y) ? 255 : 0, t[2] = 255, t[3] = 255;
      }
    ASSERT_EQ(d->InitTexture(4, 0), 1);
    TEX_tdst_File_Desc_ tex = {};
    tex.uw_Width = tex.uw_Height = 8;
    tex.uc_BPP = 32;
    tex.p_Bitmap = texels;
    tex.ul_BitmapSize = 8 * 8 * 4;
    d->LoadTexture(nullptr, &tex, 1);

    // One level on texture 1, lit (lighting mode 0), repeated.
    material = MAT_pst_CreateMultiTexture(nullptr);
    ASSERT_NE(material, nullptr);
    level.l_TextureId = 1;
    level.ul_Flags = MAT_Cul_LF_TileU | MAT_Cul_LF_TileV;
    level.ul_UVAnimU = level.ul_UVAnimV = 0x3F800000u;
    level.pst_NextLevel = nullptr;
    material->pst_FirstLevel = &level;
    MAT_Validate_Multitexture(material);

    std::string record = tools::GeometryRecord(SkinnedQuad(), tools::DataForm::kScript);
    mesh = static_cast<GEO_tdst_Object_*>(
        GEO_p_CreateFromRecord(record.data(), static_cast<uint32_t>(record.size()), 1, nullptr));
    ASSERT_NE(mesh, nullptr);
    MATH_SetIdentityMatrix(&placement);
    placement.T.z = 10.0f;
    MATH_SetIdentityMatrix(&bones[0]);
    MATH_SetIdentityMatrix(&bones[1]);
    if (bone1Up != 0.0f) {
      bones[1].T.y = bone1Up;
      bones[1].lType |= MATH_Ci_Translation;
    }
    gizmos.l_NbGizmos = 2;
    gizmos.p_Gizmos = bones;
    gizmos.ul_SkinFrame = 0xFFFFFFFFu;
    visual.pst_Object = &mesh->st_Id;
    visual.pst_Material = &material->st_Id;
    visual.ul_DrawMask = 0x20;  // lit by the lights
    visual.w_TextureIndex = -1;
    base.pst_Visu = &visual;
    base.pst_AddMatrix = &gizmos;
    object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    object.pst_GlobalMatrix = &placement;
    object.pst_Base = &base;

    // A grey directional light from the camera's side, half-way to the right.
    light = LIGHT_pst_Create();
    ASSERT_NE(light, nullptr);
    light->st_Id.ul_Flags = LIGHT_Cul_LF_Direct | LIGHT_Cul_LF_On | LIGHT_Cul_LF_Listed;
    light->ul_Color = 0xFFC0C0C0u;
    MATH_SetIdentityMatrix(&lightMatrix);
    lightMatrix.J = {0.7071068f, 0.0f, -0.7071068f};
    lightMatrix.K = {0.7071068f, 0.0f, 0.7071068f};
    lightMatrix.lType |= MATH_Ci_Rotation;
    lightParts.pst_Light = &light->st_Id;
    lightObject.ul_IdentityFlags = OBJ_IdFlag_Light | OBJ_IdFlag_Extended;
    lightObject.pst_GlobalMatrix = &lightMatrix;
    lightObject.pst_Extended = &lightParts;
    LIGHT_List_AddLight(&d->st_LightList, &lightObject);
  }

  ~LitQuadScene() {
    if (device == nullptr) return;
    LIGHT_List_Reset(&device->st_LightList);
    if (light != nullptr) LIGHT_Free(light);
    if (material != nullptr) {
      material->pst_FirstLevel = nullptr;
      _MEM_Free(material);
    }
    _MEM_Free(gizmos.dst_Deform);
    _MEM_Free(visual.pul_Occlusion);
    device->pst_CurrentGraphicObject = nullptr;
    device->pst_CurrentObject = nullptr;
    if (mesh != nullptr) GEO_Free(mesh);
  }
};

}  // namespace litscene
