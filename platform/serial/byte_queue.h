// A bounded first-in first-out queue of bytes, the layer's own transmit and
// receive buffers. The bytes waiting are always contiguous, so the whole
// queue goes to the line in one write; room is made by moving the few bytes
// left to the front, not by wrapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace moki {

class ByteQueue {
 public:
  explicit ByteQueue(size_t capacity) : bytes_(capacity) {}

  size_t Size() const { return tail_ - head_; }
  bool Empty() const { return head_ == tail_; }
  size_t Capacity() const { return bytes_.size(); }
  size_t Room() const { return Capacity() - Size(); }

  // Appends one byte; the caller has made sure there is room.
  void Push(uint8_t byte) {
    if (tail_ == bytes_.size()) Compact();
    bytes_[tail_++] = byte;
  }
  // Appends as much of data as fits; returns how much that was.
  size_t Append(std::span<const uint8_t> data);
  uint8_t Pop() {
    uint8_t byte = bytes_[head_++];
    if (head_ == tail_) head_ = tail_ = 0;
    return byte;
  }
  std::span<const uint8_t> Front() const { return {bytes_.data() + head_, Size()}; }
  void Consume(size_t count);
  void Clear() { head_ = tail_ = 0; }

 private:
  void Compact();
  std::vector<uint8_t> bytes_;
  size_t head_ = 0;
  size_t tail_ = 0;
};

}  // namespace moki
