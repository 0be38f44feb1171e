#pragma once
#include <sys/types.h>

#include <string>

// For tests: another process, not an ancestor of the test, that listens on
// a resident marker's name before any copy does, as anyone may, since
// abstract socket names are public.
namespace zcg::terminal {

class MarkerSquatter {
 public:
  // Binds the marker "<pid>:<token>", where pid is the squatter's own when
  // `namesItself`, else `named`. Bound() says whether it managed to.
  MarkerSquatter(bool namesItself, pid_t named, const std::string& token);
  ~MarkerSquatter();
  MarkerSquatter(const MarkerSquatter&) = delete;
  MarkerSquatter& operator=(const MarkerSquatter&) = delete;

  bool Bound() const { return bound_; }
  pid_t Pid() const { return pid_; }
  // The marker value it holds, as a copy would find it in its environment.
  const std::string& Marker() const { return marker_; }

 private:
  pid_t pid_ = -1;
  bool bound_ = false;
  std::string marker_;
};

}  // namespace zcg::terminal
