#include "engine/shell/WiiStrap.h"

void DisplayWiiStrap() {}
