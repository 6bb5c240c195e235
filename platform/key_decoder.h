// Turns the bytes a terminal sends for its keys (xterm, VT220, the linux
// console, tmux, rxvt) into the PC key stream: a plain key as its character,
// an extended key as NUL then its PC scan code.
//
// A resumable state machine: fed one byte at a time with the time it was
// read, so a sequence split across reads still decodes. A lone Esc can only
// be told from the start of a sequence by waiting; the caller calls Expire
// once the deadline has passed. Unknown sequences are dropped whole and the
// decoder is back in its ground state. Nothing is allocated per byte.
#pragma once

#include <array>
#include <cstdint>

namespace moki {

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence.
  static constexpr int64_t kEscTimeoutMs = 50;
  // The most key bytes one Feed or Expire can produce.
  static constexpr int kMostKeysPerFeed = 6;

  // Decodes one byte that arrived at NowMs.
  void Feed(uint8_t byte, int64_t nowMs);
  // Finishes a pending Esc or sequence whose deadline has passed by NowMs.
  void Expire(int64_t nowMs);
  // True while a sequence is incomplete; Deadline is when Expire acts on it.
  bool Pending() const { return state_ != State::kGround; }
  int64_t Deadline() const { return deadline_; }

  // Whether the next Feed has room for all it may produce.
  bool HasRoom() const { return kQueueSize - count_ >= kMostKeysPerFeed; }
  bool KeyReady() const { return count_ > 0; }
  // Next byte of the key stream; only call when KeyReady.
  uint8_t NextKey();

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,     // ESC seen
    kEscEscape,  // ESC ESC: a second Esc, or Alt with a sequence (rxvt, macOS)
    kCsi,        // ESC [
    kSs3,        // ESC O
    kLinuxFn,    // ESC [ [ (the linux console's F1-F5)
    kUtf8,       // inside a multi-byte character
  };
  static constexpr int kQueueSize = 32;
  static constexpr int kMaxParams = 2;

  void Ground(uint8_t byte);
  void AfterEscape(uint8_t byte);
  void AfterEscEscape(uint8_t byte);
  void CsiByte(uint8_t byte);
  void Ss3Byte(uint8_t byte);
  void LinuxFnByte(uint8_t byte);
  void Utf8Byte(uint8_t byte);
  void Utf8Lead(uint8_t byte);

  void StartSequence(State state, bool alt, int64_t nowMs);
  bool ParameterByte(uint8_t byte);
  void FinishCsi(uint8_t final);
  void FinishSs3(uint8_t final);
  void FunctionKey(int number, int modifier);
  void Abandon(uint8_t byte);

  void Emit(uint8_t key);
  void EmitExtended(uint8_t scanCode);

  State state_ = State::kGround;
  int64_t deadline_ = 0;
  int64_t now_ = 0;

  // Parameters of the sequence being read.
  bool alt_ = false;
  bool unknown_ = false;
  bool anyParameter_ = false;
  int paramIndex_ = 0;
  std::array<uint16_t, kMaxParams> params_{};

  // The character being read.
  char32_t codePoint_ = 0;
  char32_t minimum_ = 0;
  int continuations_ = 0;

  std::array<uint8_t, kQueueSize> queue_{};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace moki
