// The data directories: one master directory and any number of partial directories that override it,
// each optionally with a subdirectory per language, and the current language. A bare data file name
// resolves to the first copy that exists: partial directories, then partial language directories, then
// the master directory, then the master language directory; the bare name when none exists.
#pragma once

#include <cstdint>

#include "sound/engine/data/sndCString.h"

// Directory names hold at most 255 characters and end with the separator (or are empty).
constexpr uint32_t kSndDirectorySize = 256;

void SND_fn_vSetMasterDirectory(const char* directory);
void SND_fn_vAddPartialDirectory(const char* directory);
// A change from one language to another reloads the loaded data; the reload is the project settings'
// (RuloProjectSettings.cpp), which know how the data was loaded.
void SND_fn_vSetCurrentLanguage(const char* language);
void SND_fn_vReloadDataForLanguageChange();
void SND_fn_vSetCurrentLangDirectory(const char* language);
// A copy of the current language (empty: no language subdirectory).
sndCString SND_fn_csGetCurrentLangDirectory();
const char* SND_fn_szGetMasterDirectory();
uint32_t SND_fn_ulGetPartialDirectoryCount();

bool SND_fn_bIsDataDirectoryImpl(const char* name);
// Writes the resolved path (at most size - 2 characters); callers pass 255 or 256.
void SND_fn_vResolveFileName(const char* file, char* out, uint32_t size);
bool fn_bGeneratePath(const char* directory, const char* file, char* out, uint32_t size, bool withLanguage);

void InitSndDataImpl();
void DesInitSndDataImpl();
void PurgeAllDirectoriesImpl();
void InitMasterDirectory();
