// The byte queue's slow paths; see byte_queue.h.
#include "platform/serial/byte_queue.h"

#include <algorithm>
#include <cstring>

namespace moki {

// The bytes from head_ up to tail_ are the queue; Append moves them to the front when the space
// behind tail_ is too short.
size_t ByteQueue::Append(std::span<const uint8_t> data) {
  size_t count = std::min(data.size(), Room());
  if (count == 0) return 0;
  if (bytes_.size() - tail_ < count) Compact();
  std::memcpy(bytes_.data() + tail_, data.data(), count);
  tail_ += count;
  return count;
}

void ByteQueue::Consume(size_t count) {
  head_ += std::min(count, Size());
  if (head_ == tail_) head_ = tail_ = 0;
}

void ByteQueue::Compact() {
  size_t size = Size();
  // memmove, since the old and new places may overlap.
  if (head_ > 0 && size > 0) std::memmove(bytes_.data(), bytes_.data() + head_, size);
  head_ = 0;
  tail_ = size;
}

}  // namespace moki
