// SIGTERM, SIGINT and SIGHUP only set flags; the next input poll acts on them.
#pragma once

namespace moki {

class EndSignals {
 public:
  virtual ~EndSignals() = default;
  // SIGTERM or SIGINT arrived (or SIGHUP when the caller is not on stdio).
  virtual bool EndRequested() const = 0;
  // SIGHUP arrived.
  virtual bool HangupReceived() const = 0;
};

class NoSignals final : public EndSignals {
 public:
  bool EndRequested() const override { return false; }
  bool HangupReceived() const override { return false; }
};

}  // namespace moki
