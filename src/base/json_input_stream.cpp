// The refill of the buffered JSON input stream.
#include "base/json_input_stream.h"

namespace korvane {

void BufferedJsonStream::Refill() {
  if (ended_) return;
  consumed_ += chunk_;
  chunk_ = 0;
  pos_ = 0;
  buffer_[0] = '\0';  // the parser's end mark
  auto n = in_.Read(buffer_.get(), kSize);
  if (!n) error_ = n.error();
  if (!n || *n == 0) {
    ended_ = true;
    return;
  }
  chunk_ = *n;
}

}  // namespace korvane
