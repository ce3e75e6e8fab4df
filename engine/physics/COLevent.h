// Collision event objects: the line elements (GELine, GEDynLine) that a collision map or collision object
// carries, read at the end of their files, reinitialised with the object, freed with their owner and
// turned with the object's matrix.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

class GEObject;
struct OBJ_tdst_GameObject_;

struct COL_tdst_EventObject_ {
  uint32_t ul_NbElements;
  GEObject** apst_Elements;  // an element of an unknown kind has a null slot
};

// Reads the event objects at the buffer into the destination (null for a count of 0); the bytes read.
// Host: bounded by the end; an element record that does not fit refuses the whole list (the destination
// gets null and *ok, when given, false) and frees what was made.
uint32_t EvtObj_Load(COL_tdst_EventObject_** destination, const char* buffer, const char* end, bool* ok);
// Frees every element and the pointer array and sets the count to 0; the record stays with its owner.
void EvtObj_Clean(COL_tdst_EventObject_* eventObject);
void EvtObj_Reinit(COL_tdst_EventObject_* eventObject);
// A copy of the event objects with elements of its own (each of the same kind, in the same place, a
// dynamic line with its loaded position); null for null, for an empty list or when memory runs out.
COL_tdst_EventObject_* EvtObj_Copy(const COL_tdst_EventObject_* eventObject);
// The map's own event objects when its flag bit 0 is set, else those of its first collision object.
COL_tdst_EventObject_* COL_pst_GetEventObject(OBJ_tdst_GameObject_* object);
// Every dynamic line takes the matrix applied to its loaded vertices (as points) and normal (as a direction).
void EvtObj_Rotate(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* matrix);
// Turns the lines so that the matrix axis nearest the vertical becomes the vertical, about the point.
void EvtObj_FlipForZOnTop(OBJ_tdst_GameObject_* object, const MATH_tdst_Matrix_* matrix,
                          const MATH_tdst_Vector_* point);
