// Least form: no loader thread runs yet, so the yield point and the guard do nothing.
#include "engine/shell/cLoader_Helper.h"

cLoader* gpLoader = nullptr;

void cLoader::CheckUsedTime() {}

void cLoader::BeginCriticalSection() {}

void cLoader::EndCriticalSection() {}
