// The maker of the segmenters that tidy recorded moves on the training side; it holds the start
// threshold given to every segmenter it builds.
#pragma once

namespace lm {

class segmenterFactory {
 public:
  explicit segmenterFactory(float startThreshold) : m(startThreshold) {}
  float getStartThreshold() const { return m; }

 private:
  float m;
};

}  // namespace lm
