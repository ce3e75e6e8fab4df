/*
 * Turns the position of the microphone and of its position object into calls on the audio manager,
 * for two kinds of modifier. Load fills a zone's message lists and shapes; each Apply tests those
 * shapes in the owner's global frame and launches a list when the state kept in ul_AudioFlags has
 * to change. Reinit and Stop clear the same state bits, so a new bit has to be handled in all
 * three places. The reverb modifier builds a hull from its owner's geometry on first use, then
 * tests the listener against it about once in five calls and switches the manager's reverb type on
 * the way in and out. Nothing is sent unless the manager exists and is active.
 */
#include "engine/modifiers/MDFmodifier_Audio.h"

#include <cstring>
#include <new>
#include <vector>

#include "engine/audio/AudioConvexHull.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/Microphone.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/INTmain.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOvertexbuffer.h"

namespace {

constexpr uint32_t kLogId = 4224;
constexpr uint32_t kListenerFlag = 0x40000u;  // control flag the reverb zone and its listener need

// Has to be true before ms_pInstance is dereferenced; a null or inactive manager gives false.
bool AudioStarted() {
  return CAudioManager::ms_pInstance != nullptr && CAudioManager::ms_pInstance->IsActive() != 0;
}

// Reads a zone's kind and shape.
void ReadZone(MDF_Reader& r, AUDIO_st_ZoneSound_* zone) {
  // The kind decides how much follows: a sphere takes a vector and a radius, a box two vectors
  // with the maximum corner first, another kind nothing. A change here shifts everything read
  // after the zone.
  zone->c_Kind = static_cast<int8_t>(r.U8());
  if (zone->c_Kind == AUDIO_Cc_ZoneSphere) {
    r.Vec(&zone->st_Max);
    zone->f_ShapeRadius = r.F32();
  } else if (zone->c_Kind == AUDIO_Cc_ZoneBox) {
    r.Vec(&zone->st_Max);
    r.Vec(&zone->st_Min);
  }
  // The derived fields have to be refreshed here, because the sphere tests read f_Radius and
  // st_Centre and not the loaded f_ShapeRadius and st_Max.
  AUDIO_ModifierSound_CalculateZoneDimensions(zone);
}

// Replaces a list with the one in the payload. The count is checked first, at 12 bytes a record,
// so a refusal there leaves the old list as it was. After that, pointer and count stay in step: an
// empty list or a failed allocation ends with null and 0.
bool ReadMessages(MDF_Reader& r, int32_t* count, MDF_Audio::Message** messages) {
  const uint32_t n = r.U32();
  // Fixed: the count was taken as it stood; it must fit in the payload's bytes.
  if (!r.Fits(n, 12)) return false;
  delete[] * messages;
  *messages = nullptr;
  *count = 0;
  if (n == 0) return true;
  *messages = new (std::nothrow) MDF_Audio::Message[n];
  if (*messages == nullptr) return false;
  *count = static_cast<int32_t>(n);
  for (uint32_t i = 0; i < n; ++i) {
    MDF_Audio::Message& m = (*messages)[i];
    // The payload order is id, message, type, which is not the member order of the struct, so the
    // records cannot be read as one block.
    m.ul_Id = r.U32();
    m.ul_Message = r.U32();
    m.ul_Type = r.U32();
  }
  return true;
}

// Sends the whole list even after one send has been answered; a reply other than -1 counts as an
// answer. An empty list gives 0 while the manager runs, and the entry side of Apply takes that as
// not entered yet and tries again on its next call.
int32_t Launch(OBJ_tdst_GameObject_* object, MDF_Audio* modifier, const MDF_Audio::Message* messages,
               int32_t count) {
  if (!AudioStarted()) return 1;
  // The flag detaches the messages from the owner: the manager then gets a null object.
  OBJ_tdst_GameObject_* target = (modifier->ul_AudioFlags & AUDIO_Cul_NoGameObject) != 0 ? nullptr : object;
  int32_t answered = 0;
  for (int32_t i = 0; i < count; ++i) {
    const MDF_Audio::Message& m = messages[i];
    // Fixed: the console passed 0xFFFFFFFF (message 8) or null as the parameters, which the audio manager
    // reads as an event record for messages 8, 14 and 15; they get a record that names no event (-1).
    SParams_Event noEvent;
    noEvent.iGlobalId = -1;
    const bool eventRecord = m.ul_Message == CAudioManager::eMsg_StopEvent ||
                             m.ul_Message == CAudioManager::eMsg_PauseEvent ||
                             m.ul_Message == CAudioManager::eMsg_ResumeEvent;
    if (CAudioManager::ms_pInstance->SendMessage(m.ul_Message, m.ul_Id, target, m.ul_Type,
                                                 eventRecord ? &noEvent : nullptr) != -1)
      answered = 1;
  }
  return answered;
}

// The limits are inclusive, so a zone that touches the other one's face still counts as enclosed.
bool Inside(const MATH_tdst_Vector_& p, const AUDIO_st_ZoneSound_& box) {
  return p.x >= box.st_Min.x && p.x <= box.st_Max.x && p.y >= box.st_Min.y && p.y <= box.st_Max.y &&
         p.z >= box.st_Min.z && p.z <= box.st_Max.z;
}

}  // namespace

// Works out the radius or the sizes, and the centre, in the owner's local space. A box from (0, 0,
// 0) to (4, 2, 6) gets the sizes 4, 2, 6 and the centre (2, 1, 3). It has to run again after a
// change to st_Max, st_Min or f_ShapeRadius.
void AUDIO_ModifierSound_CalculateZoneDimensions(AUDIO_st_ZoneSound_* zone) {
  if (zone->c_Kind == AUDIO_Cc_ZoneSphere) {
    zone->f_Radius = zone->f_ShapeRadius;
    zone->st_Centre = zone->st_Max;
  } else if (zone->c_Kind == AUDIO_Cc_ZoneBox) {
    zone->af_Size[0] = zone->st_Max.x - zone->st_Min.x;
    zone->af_Size[1] = zone->st_Max.y - zone->st_Min.y;
    zone->af_Size[2] = zone->st_Max.z - zone->st_Min.z;
    zone->st_Centre = {zone->st_Min.x + zone->af_Size[0] * 0.5f, zone->st_Min.y + zone->af_Size[1] * 0.5f,
                       zone->st_Min.z + zone->af_Size[2] * 0.5f};
  }
}

// Both zones lie in the same local space, so the owner's matrix plays no part. Load uses the
// result only to log a warning; a zone that fails is kept and run.
bool AUDIO_ModifierSound_ValidateZone(const MDF_Audio* m) {
  const AUDIO_st_ZoneSound_* in = &m->st_EntryZone;
  const AUDIO_st_ZoneSound_* out = m->pst_ExitZone;
  if (out == nullptr || out == in) return true;
  const bool inSphere = in->c_Kind == AUDIO_Cc_ZoneSphere, inBox = in->c_Kind == AUDIO_Cc_ZoneBox;
  const bool outSphere = out->c_Kind == AUDIO_Cc_ZoneSphere, outBox = out->c_Kind == AUDIO_Cc_ZoneBox;
  auto inSphereOut = [&](const MATH_tdst_Vector_& p) {
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &p, &out->st_Centre);
    return MATH_f_NormVector(&d) <= out->f_Radius;
  };
  if (inSphere && outSphere) {
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &in->st_Centre, &out->st_Centre);
    // A sphere holds another when the distance of the centres plus the inner radius is at most the
    // outer radius: centres 3 apart and an inner radius of 2 need an outer radius of 5 or more.
    return out->f_Radius >= MATH_f_NormVector(&d) + in->f_Radius;
  }
  if (inSphere && outBox) {
    // A sphere fits in an axis-aligned box exactly when its own bounds do, so two opposite corners
    // of those bounds settle it.
    const float r = in->f_Radius;
    const MATH_tdst_Vector_ lo = {in->st_Centre.x - r, in->st_Centre.y - r, in->st_Centre.z - r};
    const MATH_tdst_Vector_ hi = {in->st_Centre.x + r, in->st_Centre.y + r, in->st_Centre.z + r};
    return Inside(lo, *out) && Inside(hi, *out);
  }
  if (inBox && outSphere) return inSphereOut(in->st_Min) && inSphereOut(in->st_Max);
  if (inBox && outBox) return Inside(in->st_Min, *out) && Inside(in->st_Max, *out);
  LOG_Msg(kLogId, 2,
          "3D sound(%s) : The Entry or Exit zone type is not handled by the sound modifier validation. It is "
          "assumed that the zones are positionned correctly.",
          "object");
  return true;
}

// Takes a global point and a zone in the owner's space. The sphere's centre is carried into the
// global frame while its radius is used unscaled; the box is handed on together with the matrix. A
// null argument or an unknown kind counts as outside.
bool AUDIO_ModifierSound_bIncludeInZone(const MATH_tdst_Vector_* point, const MATH_tdst_Matrix_* owner,
                                        const AUDIO_st_ZoneSound_* zone, bool) {
  if (point == nullptr || owner == nullptr || zone == nullptr) return false;
  if (zone->c_Kind == AUDIO_Cc_ZoneSphere) {
    MATH_tdst_Vector_ c;
    MATH_TransformVertex(&c, owner, &zone->st_Centre);
    return INT_PointSphere(point, zone->f_Radius, &c) != 0;
  }
  if (zone->c_Kind == AUDIO_Cc_ZoneBox)
    return INT_GlobalPointAABBox(&zone->st_Min, &zone->st_Max, owner, point) != 0;
  return false;
}

// The point must be in the zone first; then the sign of its offset from the centre along the axis
// gives the side. With the centre at the origin and the axis (0, 1, 0), the point (0, 2, 0) gives
// 2 and the forward bit, (0, -2, 0) the backward bit. A point exactly on the dividing plane gives
// 0 and counts as backward.
uint32_t AUDIO_ModifierSound_bIncludeInPortalZone(const MATH_tdst_Vector_* point,
                                                  const MATH_tdst_Matrix_* owner,
                                                  const AUDIO_st_ZoneSound_* zone,
                                                  const MATH_tdst_Vector_* axis) {
  if (axis == nullptr || !AUDIO_ModifierSound_bIncludeInZone(point, owner, zone, false)) return 0;
  // The owner can be dereferenced here because the zone test above has already refused null.
  MATH_tdst_Vector_ centre = owner->T;
  if (zone->c_Kind == AUDIO_Cc_ZoneSphere) MATH_TransformVertex(&centre, owner, &zone->st_Centre);
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, point, &centre);
  return MATH_f_DotProduct(&d, axis) > 0.0f ? AUDIO_Cul_CrossedForward : AUDIO_Cul_CrossedBackward;
}

int32_t AUDIO_ModifierSound_LaunchTheEntryEvent(OBJ_tdst_GameObject_* object, MDF_Audio* modifier) {
  return Launch(object, modifier, modifier->dst_Entry, modifier->l_NbEntry);
}

int32_t AUDIO_ModifierSound_LaunchTheExitEvent(OBJ_tdst_GameObject_* object, MDF_Audio* modifier) {
  return Launch(object, modifier, modifier->dst_Exit, modifier->l_NbExit);
}

// Each modifier frees its own lists and exit zone in its destructor, so the copy needs fresh ones.
// Copying onto itself has to return early, since the old lists are deleted before the source's are
// read.
void AUDIO_ModifierSound_Duplicate(MDF_Audio* copy, MDF_Audio* source) {
  if (copy == nullptr || source == nullptr || copy == source) return;
  copy->ul_AudioFlags = source->ul_AudioFlags;
  copy->l_ListenerTest = source->l_ListenerTest;
  auto messages = [](int32_t n, const MDF_Audio::Message* from, int32_t* count, MDF_Audio::Message** to) {
    delete[] * to;
    *to = nullptr;
    *count = 0;
    // An empty source or a failed allocation leaves null and 0, so the count never promises
    // records that are not there.
    if (n <= 0 || from == nullptr) return;
    *to = new (std::nothrow) MDF_Audio::Message[static_cast<uint32_t>(n)];
    if (*to == nullptr) return;
    std::memcpy(*to, from, sizeof(MDF_Audio::Message) * static_cast<uint32_t>(n));
    *count = n;
  };
  messages(source->l_NbEntry, source->dst_Entry, &copy->l_NbEntry, &copy->dst_Entry);
  messages(source->l_NbExit, source->dst_Exit, &copy->l_NbExit, &copy->dst_Exit);
  copy->st_EntryZone = source->st_EntryZone;
  // The exit pointer aims either at the member st_EntryZone, which must not be deleted, or at a
  // heap zone. Aiming it at the copy's own entry zone before the allocation keeps it valid if that
  // allocation fails.
  if (copy->pst_ExitZone != &copy->st_EntryZone) delete copy->pst_ExitZone;
  copy->pst_ExitZone = &copy->st_EntryZone;
  if (source->pst_ExitZone != nullptr && source->pst_ExitZone != &source->st_EntryZone)
    if (auto* own = new (std::nothrow) AUDIO_st_ZoneSound_(*source->pst_ExitZone)) copy->pst_ExitZone = own;
}

// Closes a zone wherever the listener is. The type is checked before the downcast because another
// kind of modifier may be passed. Only an entered zone sends its exit messages; a crossing zone
// sends none. With the state bits cleared, a later Apply can enter afresh.
void AUDIO_ModifierSound_Stop(MDF_Modifier* modifier) {
  if (modifier == nullptr || modifier->ul_Type != MDF_Cul_Type_Audio) return;
  auto* m = static_cast<MDF_Audio*>(modifier);
  if ((m->ul_AudioFlags & AUDIO_Cul_Inside) != 0 && (m->ul_AudioFlags & AUDIO_Cul_Crossing) == 0)
    AUDIO_ModifierSound_LaunchTheExitEvent(m->pst_GO, m);
  m->ul_AudioFlags &= ~(AUDIO_Cul_Inside | AUDIO_Cul_CrossedForward | AUDIO_Cul_CrossedBackward);
}

// ---- Audio zone ----

MDF_Audio::MDF_Audio(OBJ_tdst_GameObject_* owner, MDF_Audio* source) : MDF_Modifier(owner) {
  if (source != nullptr) AUDIO_ModifierSound_Duplicate(this, source);
  l_ListenerTest = 0;
  ul_Flags |= MDF_C_Modifier_ApplyGen;
}

MDF_Audio::~MDF_Audio() {
  delete[] dst_Entry;
  delete[] dst_Exit;
  if (pst_ExitZone != &st_EntryZone) delete pst_ExitZone;
  ChangeFlags(MDF_C_Modifier_Inactive);
}

// Only version 5 is parsed. Versions 1 to 4 read nothing after the two header words, and other
// versions step on by the size word.
uint32_t MDF_Audio::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t size = r.U32();
  const uint32_t version = r.U32();
  if (version == 5) {
    ul_AudioFlags = r.U32();
    if (!ReadMessages(r, &l_NbEntry, &dst_Entry) || !ReadMessages(r, &l_NbExit, &dst_Exit))
      return MDF_Cul_LoadFailed;
    ReadZone(r, &st_EntryZone);
    if (pst_ExitZone != &st_EntryZone) delete pst_ExitZone;
    pst_ExitZone = &st_EntryZone;
    // The payload holds a second shape only when there are exit messages and the zone is not a
    // crossing one; reading it in another case would shift l_ListenerTest. Otherwise entering and
    // leaving share one shape.
    if (l_NbExit != 0 && (ul_AudioFlags & AUDIO_Cul_Crossing) == 0) {
      pst_ExitZone = new (std::nothrow) AUDIO_st_ZoneSound_;
      if (pst_ExitZone == nullptr) {
        pst_ExitZone = &st_EntryZone;
        return MDF_Cul_LoadFailed;
      }
      ReadZone(r, pst_ExitZone);
    }
    l_ListenerTest = r.S32();
    if (r.Ok() && !AUDIO_ModifierSound_ValidateZone(this))
      LOG_Msg(kLogId, 2,
              "3D sound(%s) : exit zone does not completely englobe entry zone. This may cause problems at "
              "runtime.",
              "object");
  } else if (version < 1 || version > 4) {
    r.Skip(size);
  }
  return r.Result();
}

void MDF_Audio::Reinit() {
  ChangeFlags(MDF_C_Modifier_ApplyGen);
  l_ListenerTest = 0;
  // Forgets the state without sending exit messages, unlike AUDIO_ModifierSound_Stop. A listener
  // still in the zone makes the next Apply send the entry messages again.
  ul_AudioFlags &= ~(AUDIO_Cul_Inside | AUDIO_Cul_CrossedForward | AUDIO_Cul_CrossedBackward);
}

// Works with two positions: the microphone's own, and p, that of its position object, null when
// there is none or it has no global matrix. A crossing zone looks only at p. Other zones test the
// entry shape while outside and the exit shape while inside, so a larger exit shape stops toggling
// at the edge: with radii of 5 and 7, a move from 4 to 6 sends nothing.
void MDF_Audio::Apply(GEO_tdst_Object_*) {
  if (!AudioStarted() || (ul_Flags & MDF_C_Modifier_Paused) != 0 || pst_GO == nullptr ||
      pst_GO->pst_GlobalMatrix == nullptr)
    return;
  const MATH_tdst_Matrix_* owner = pst_GO->pst_GlobalMatrix;
  MATH_tdst_Vector_ listener = {0, 0, 0};
  const OBJ_tdst_GameObject_* positionObject = nullptr;
  if (CMicrophone* mic = CMicrophone::m_Instance) {
    SAudioVector l;
    mic->GetPosition(&l);
    listener = {l.x, l.y, l.z};
    positionObject = mic->GetPositionObject();
  }
  const MATH_tdst_Vector_* p = positionObject != nullptr && positionObject->pst_GlobalMatrix != nullptr
                                   ? &positionObject->pst_GlobalMatrix->T
                                   : nullptr;

  if ((ul_AudioFlags & AUDIO_Cul_Crossing) != 0) {
    if (p == nullptr) return;
    // The owner's J axis sets the crossing direction; forward is the half it points into.
    const uint32_t side = AUDIO_ModifierSound_bIncludeInPortalZone(p, owner, &st_EntryZone, &owner->J);
    if (side == AUDIO_Cul_CrossedForward) {
      // The side is stored only after an answered launch, so an unanswered one is tried again on
      // the next call. Clearing the opposite bit lets the way back fire in its turn.
      if ((ul_AudioFlags & AUDIO_Cul_CrossedForward) == 0 &&
          AUDIO_ModifierSound_LaunchTheEntryEvent(pst_GO, this) != 0) {
        ul_AudioFlags |= AUDIO_Cul_CrossedForward;
        ul_AudioFlags &= ~AUDIO_Cul_CrossedBackward;
      }
    } else if (side == AUDIO_Cul_CrossedBackward) {
      if ((ul_AudioFlags & AUDIO_Cul_CrossedBackward) == 0 &&
          AUDIO_ModifierSound_LaunchTheExitEvent(pst_GO, this) != 0) {
        ul_AudioFlags |= AUDIO_Cul_CrossedBackward;
        ul_AudioFlags &= ~AUDIO_Cul_CrossedForward;
      }
    } else {
      // Leaving the zone forgets the side, so coming back on the same side sends again.
      ul_AudioFlags &= ~(AUDIO_Cul_CrossedForward | AUDIO_Cul_CrossedBackward);
    }
    return;
  }
  if ((ul_AudioFlags & AUDIO_Cul_Inside) != 0) {
    const bool outL = !AUDIO_ModifierSound_bIncludeInZone(&listener, owner, pst_ExitZone, false);
    const bool outP = p == nullptr || !AUDIO_ModifierSound_bIncludeInZone(p, owner, pst_ExitZone, false);
    // With l_ListenerTest at 1 only outL counts, at 0 only outP, and at another value either one
    // ends the stay. A missing position object counts as outside.
    if ((l_ListenerTest != 0 && outL) || (l_ListenerTest != 1 && outP)) {
      AUDIO_ModifierSound_LaunchTheExitEvent(pst_GO, this);
      // Cleared whether or not the exit launch was answered, so exit messages are sent once per
      // stay.
      ul_AudioFlags &= ~AUDIO_Cul_Inside;
    }
    return;
  }
  const bool inL = AUDIO_ModifierSound_bIncludeInZone(&listener, owner, &st_EntryZone, false);
  const bool inP = p != nullptr && AUDIO_ModifierSound_bIncludeInZone(p, owner, &st_EntryZone, false);
  if (((l_ListenerTest != 0 && inL) || (l_ListenerTest != 1 && inP)) &&
      AUDIO_ModifierSound_LaunchTheEntryEvent(pst_GO, this) != 0)
    ul_AudioFlags |= AUDIO_Cul_Inside;
}

// ---- Reverb zone ----

MDF_AudioReverbZone::MDF_AudioReverbZone(OBJ_tdst_GameObject_* owner, MDF_AudioReverbZone* source)
    : MDF_Modifier(owner) {
  // MakeDefault clears the reverb type, so it has to run before the source's type is taken. The
  // hull is not copied; a clone builds its own.
  MakeDefault();
  if (source != nullptr) ul_ReverbType = source->ul_ReverbType;
  ul_Flags |= MDF_C_Modifier_ApplyGen;
}

void MDF_AudioReverbZone::MakeDefault() {
  ul_ZoneFlags = 0;
  ul_ReverbType = 0;
  l_FrameCounter = 0;
  l_Inside = 0;
}

MDF_AudioReverbZone::~MDF_AudioReverbZone() {
  CAudioConvexHullBuilder::FreeHull(&dst_Hull);
  // No later Apply will run, so a zone destroyed with the listener inside has to put the reverb
  // back itself.
  if (AudioStarted() && l_Inside != 0) CAudioManager::ms_pInstance->SetReverbType(0);
  ChangeFlags(MDF_C_Modifier_Inactive);
}

uint32_t MDF_AudioReverbZone::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32();
  const uint32_t version = r.U32();
  if (version == 1) ul_ReverbType = r.U32();
  return r.Result();
}

// Two tests in turn: the hull of 2D vertices around the owner's position, then, if the owner has a
// bounding volume, its box on all three axes. The box is only shifted by the owner's position, not
// rotated.
bool MDF_AudioReverbZone::IsActorInsideOfZone(const OBJ_tdst_GameObject_* actor) {
  const OBJ_tdst_GameObject_* owner = pst_GO;
  if (actor == nullptr || owner == nullptr || actor->pst_GlobalMatrix == nullptr ||
      owner->pst_GlobalMatrix == nullptr || (owner->ul_StatusAndControlFlags & kListenerFlag) == 0)
    return false;
  const MATH_tdst_Vector_& a = actor->pst_GlobalMatrix->T;
  const MATH_tdst_Vector_& o = owner->pst_GlobalMatrix->T;
  const SAudio_Vertex3D point = {a.x, a.y, a.z}, centre = {o.x, o.y, o.z};
  if (CAudioConvexHullBuilder::IsVertexInsideHull(&point, &centre, l_NbHull, dst_Hull) == 0) return false;
  const OBJ_tdst_BoundingVolume_* bv = owner->pst_BV;
  if (bv == nullptr) return true;
  uint32_t word;
  // The kind word shares its place with st_GMax.z, so the bits are copied out and compared as an
  // integer. As floats both patterns are NaN, so no real box limit can be taken for them.
  std::memcpy(&word, &bv->st_GMax.z, sizeof word);
  // The bounding volume's kind word: a sphere or a cylinder never holds the listener.
  if (word == 0xFFFFFFFFu || word == 0xFFFFFFFEu) return false;
  return a.x >= o.x + bv->st_GMin.x && a.x <= o.x + bv->st_GMax.x && a.y >= o.y + bv->st_GMin.y &&
         a.y <= o.y + bv->st_GMax.y && a.z >= o.z + bv->st_GMin.z && a.z <= o.z + bv->st_GMax.z;
}

// Bit 0 blocks further tests after a completed one until the counter passes 4: when each test
// completes, calls 1, 5, 10 and 15 do the work. A return before the end leaves the bit clear, and
// the next call tries again at once.
void MDF_AudioReverbZone::Apply(GEO_tdst_Object_*) {
  if (!AudioStarted()) return;
  if (++l_FrameCounter > 4) {
    l_FrameCounter = 0;
    ul_ZoneFlags &= ~1u;
  }
  if ((ul_ZoneFlags & 1u) != 0) return;
  OBJ_tdst_GameObject_* owner = pst_GO;
  // The hull is built once and then kept, so later changes to the vertices do not alter the zone.
  if (dst_Hull == nullptr && owner != nullptr && (owner->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0 &&
      owner->pst_Base != nullptr) {
    auto* visual = static_cast<GRO_tdst_Visu_*>(owner->pst_Base->pst_Visu);
    GRO_tdst_Struct_* g = visual != nullptr ? visual->pst_Object : nullptr;
    if (g != nullptr && g->i_Type == static_cast<int32_t>(GRO_Geometric)) {
      // The geometry's vertices: its points, or, for a geometry whose points went into its vertex buffer
      // at load (as the disc's binary meshes do), the buffer's positions.
      auto* geometry = reinterpret_cast<GEO_tdst_Object_*>(g);
      const bool buffered = geometry->dst_Point == nullptr || geometry->l_NbPoints <= 0;
      const uint32_t count =
          buffered ? geometry->st_VertexBuffer.GetNumPosition() : static_cast<uint32_t>(geometry->l_NbPoints);
      // The builder takes a signed count, so a larger one is refused before the cast.
      if (count != 0 && count <= 0x7FFFFFFFu) {
        std::vector<SAudio_Vertex3D> points(count);
        for (uint32_t i = 0; i < count; ++i) {
          MATH_tdst_Vector_ p = {0.0f, 0.0f, 0.0f};
          if (buffered)
            geometry->st_VertexBuffer.GetPositionCmpr(i, &p);
          else
            p = geometry->dst_Point[i];
          points[i] = {p.x, p.y, p.z};
        }
        if (CAudioConvexHullBuilder::BuildConvexHull(&l_NbHull, &dst_Hull, points.data(),
                                                     static_cast<int32_t>(count)) == 0)
          return;
      }
    }
  }
  // Without a hull, or with a reverb type of 29 or more, the listener is not looked at.
  if (dst_Hull == nullptr || !Validate()) return;
  const CMicrophone* mic = CMicrophone::m_Instance;
  const OBJ_tdst_GameObject_* listener = mic != nullptr ? mic->GetPositionObject() : nullptr;
  if (listener == nullptr || (listener->ul_StatusAndControlFlags & kListenerFlag) == 0) return;
  const bool inside = IsActorInsideOfZone(listener);
  // Only a change of side reaches the manager; l_Inside keeps the type from being set again at
  // each test.
  if (inside && l_Inside == 0) {
    CAudioManager::ms_pInstance->SetReverbType(ul_ReverbType);
    l_Inside = 1;
  } else if (!inside && l_Inside != 0) {
    CAudioManager::ms_pInstance->SetReverbType(0);
    l_Inside = 0;
  }
  ul_ZoneFlags |= 1u;
}
