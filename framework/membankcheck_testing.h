// What only tests may change of the bank checks.
#pragma once

namespace Quor {
namespace BankCheck {

// Turns the quarantine on (the default) or off, for tests that check the order in which an allocator
// reuses its blocks. Blocks already waiting stay until their allocator needs the space.
void SetQuarantineEnabledForTesting(bool enabled);
bool QuarantineEnabledForTesting();

// For its life, the quarantine is on or off as asked; then as before.
class QuarantineScopeForTesting {
 public:
  explicit QuarantineScopeForTesting(bool enabled) : m_Previous(QuarantineEnabledForTesting()) {
    SetQuarantineEnabledForTesting(enabled);
  }
  ~QuarantineScopeForTesting() { SetQuarantineEnabledForTesting(m_Previous); }
  QuarantineScopeForTesting(const QuarantineScopeForTesting&) = delete;
  QuarantineScopeForTesting& operator=(const QuarantineScopeForTesting&) = delete;

 private:
  bool m_Previous;
};

}  // namespace BankCheck
}  // namespace Quor
