// Rotation matrices: axis and angle, single axes, sight and banking directions, keeping one axis, and
// rotating a matrix about a global or a local axis. Angles are radians; a positive angle about Z turns X
// towards Y. With reset true the builders clear scale and translation; with reset false they only add the
// rotation bit.
#pragma once

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHstruct.h"

// The axis is used as given (not normalised); q, when not null, receives the quaternion.
void MATH_MakeRotationMatrix_AxisAngle(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* axis, float angle,
                                       MATH_tdst_Quaternion_* q, bool reset);
// The same rotation about the line through p, which stays fixed.
void MATH_MakeRotationMatrix_PointAxisAngle(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* p,
                                            const MATH_tdst_Vector_* axis, float angle,
                                            MATH_tdst_Quaternion_* q, bool clearScale);
void MATH_MakeRotationMatrix_XAxis(MATH_tdst_Matrix_* m, float angle, bool reset);
void MATH_MakeRotationMatrix_YAxis(MATH_tdst_Matrix_* m, float angle, bool reset);
void MATH_MakeRotationMatrix_ZAxis(MATH_tdst_Matrix_* m, float angle, bool reset);
// M = M Rx (every row turned about the global axis).
void MATH_RotateMatrix_AroundGlobalXAxis(MATH_tdst_Matrix_* m, float angle);
void MATH_RotateMatrix_AroundGlobalYAxis(MATH_tdst_Matrix_* m, float angle);
void MATH_RotateMatrix_AroundGlobalZAxis(MATH_tdst_Matrix_* m, float angle);
// M = Rx M (turned about the matrix's own axis).
void MATH_RotateMatrix_AroundLocalXAxis(MATH_tdst_Matrix_* m, float angle);
void MATH_RotateMatrix_AroundLocalYAxis(MATH_tdst_Matrix_* m, float angle);
void MATH_RotateMatrix_AroundLocalZAxis(MATH_tdst_Matrix_* m, float angle);
// Objects look along -J. up may be null (M's current K is used); callers pass a non-null up or none.
void MATH_MakeRotationMatrix_UsingSight(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* sight,
                                        const MATH_tdst_Vector_* up, bool reset);
// K = banking; sight may be null (M's current J is used).
void MATH_MakeRotationMatrix_UsingBanking(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* sight,
                                          const MATH_tdst_Vector_* banking, bool reset);
void MATH_MakeRotationMatrix_KeepingXAxis(MATH_tdst_Matrix_* m, bool reset);
void MATH_MakeRotationMatrix_KeepingYAxis(MATH_tdst_Matrix_* m, bool reset);
void MATH_MakeRotationMatrix_KeepingZAxis(MATH_tdst_Matrix_* m, bool reset);
void MATH_OrientMatrix_UsingSight(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* sight,
                                  const MATH_tdst_Vector_* up);
void MATH_OrientMatrix_UsingBanking(MATH_tdst_Matrix_* m, const MATH_tdst_Vector_* sight,
                                    const MATH_tdst_Vector_* banking);
