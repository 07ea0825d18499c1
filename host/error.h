// Errors as values. A failed operation returns an Error whose message is the text the user sees
// (Hebrew for everything a user can act on); success is an Error that is empty.
#pragma once
#include <string>
#include <utility>

class [[nodiscard]] Error {
public:
  Error() = default;
  explicit Error(std::string message) : failed_(true), message_(std::move(message)) {}

  explicit operator bool() const { return failed_; }
  const std::string &message() const { return message_; }

private:
  bool failed_ = false;
  std::string message_;
};

// The message for a kit or room that cannot be used, whatever the reason.
inline const char *const kInvalidRoom = "החדר לא תקין";
