// Sets a flag for the lifetime of the guard and puts back the value it had before on every way
// out, so guards nest: an inner one never clears a flag an outer one still holds.
#pragma once

namespace clipmint {

class TFlagGuard {
 public:
  explicit TFlagGuard(bool& flag, bool value = true) : flag_(flag), previous_(flag) {
    flag_ = value;
  }
  ~TFlagGuard() { flag_ = previous_; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& flag_;
  bool previous_;
};

}  // namespace clipmint
