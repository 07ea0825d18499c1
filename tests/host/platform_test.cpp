// The platform layer's process start on Linux: a started program holds none of our descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/platform.h"

namespace {

// A descriptor of ours without close-on-exec (as a socket the server accepted may be) must not
// reach the child: a browser holding a copy of a page's connection kept it open after we closed
// it, and the page's next request on it was never answered.
TEST(StartProcess, TheChildGetsOnlyItsStandardDescriptors) {
  // Without close-on-exec on purpose, and at a number no shell or listing would pick itself.
  const int opened = ::open("/dev/null", O_RDONLY);
  const int stray = ::fcntl(opened, F_DUPFD, 60);
  ::close(opened);
  ASSERT_GE(stray, 60);
  const std::string out = (std::filesystem::temp_directory_path() / "riddlehall-fds.txt").string();
  std::filesystem::remove(out);
  platform::Process p;
  ASSERT_FALSE(platform::startProcess("/bin/sh", {"-c", "ls /proc/$$/fd > " + out}, true, false, &p));
  platform::waitProcess(p);
  ::close(stray);
  std::ifstream in(out);
  std::vector<int> seen;
  for (int fd; in >> fd;) seen.push_back(fd);
  ASSERT_GE(seen.size(), 3u) << "the listing was written";
  for (int fd : seen) EXPECT_LT(fd, 60) << "descriptor " << fd << " came from us";
  std::filesystem::remove(out);
}

} // namespace
