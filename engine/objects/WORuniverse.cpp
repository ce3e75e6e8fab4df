// The universe record: one for the program, filled by the shell's universe open.
#include "engine/objects/WORstruct.h"

WOR_tdst_Universe_ WOR_gst_Universe = {nullptr, {}, WOR_Cuc_NoChange};
