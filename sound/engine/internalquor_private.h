// Inner parts of the framework copy shared by its source files.
#pragma once

namespace SndQuor {
namespace Private {

// Builds the services in order on the counted start and tears them down in reverse on the stop.
struct PrivateInitializer {
  PrivateInitializer();
  ~PrivateInitializer();
};

void DisableScheduler();
void EnableScheduler();

void TlsConstructor();
void TlsDestructor();
void ThreadRegistryConstructor();
void ThreadRegistryDestructor();

}  // namespace Private
}  // namespace SndQuor
