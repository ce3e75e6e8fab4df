#include "engine/shell/EOTinit.h"

void EOT_AISortWithPriority(TAB_tdst_PFtable_*) {}
