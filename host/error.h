// Errors as values. A failed operation returns an Error whose message is the text the user sees
// (Hebrew for everything a user can act on); success is an Error that is empty. An error of the
// program's own (a browser that did not start, a path a page may not open) is internal: its
// message is for the program, and the pages say only that something went wrong.
#pragma once
#include <string>
#include <utility>

enum class ErrorKind { user, internal };

class [[nodiscard]] Error {
public:
  Error() = default;
  explicit Error(std::string message, ErrorKind kind = ErrorKind::user)
      : failed_(true), kind_(kind), message_(std::move(message)) {}

  // An internal error (see above).
  static Error internal(std::string message) { return Error(std::move(message), ErrorKind::internal); }

  explicit operator bool() const { return failed_; }
  const std::string &message() const { return message_; }
  ErrorKind kind() const { return kind_; }

private:
  bool failed_ = false;
  ErrorKind kind_ = ErrorKind::user;
  std::string message_;
};

// The message for a kit or room that cannot be used, whatever the reason.
inline const char *const kInvalidRoom = "החדר לא תקין";
