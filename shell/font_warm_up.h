#pragma once

#include <thread>

namespace velquo::shell {

// Reads fontconfig's configuration and its list of installed faces on a thread of its own,
// from construction, so that the work overlaps Qt's connection to the display and the first
// caption measured finds the faces ready. Joins the thread when it goes.
class FontWarmUp {
  public:
    FontWarmUp();

  private:
    std::jthread thread_;
};

}  // namespace velquo::shell
