// The shell's object operations that the script library's object families call (engine/script/AIshell.h).
#pragma once

void ENG_FillShellServices();
