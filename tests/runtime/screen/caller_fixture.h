// A runtime with a caller on line in a chosen emulation, its channel bound,
// without going through session start; what the caller received is taken
// from the fake line.
#pragma once

#include <string>

#include "fakes/node_fixture.h"

namespace moki::testing {

class CallerFixture : public NodeFixture {
 protected:
  void Connect(Emulation mode) {
    rt->flags.runtimeStarted = true;
    rt->flags.ansiCaller = mode == Emulation::kAnsi;
    rt->flags.avatarCaller = mode == Emulation::kAvatar;
    rt->port.SetComPort(0);
    line.Init(0);
    rt->exitInfo.record.SetStatusPage(10);
    rt->out.BindChannel();
  }
  std::string TakeSent() {
    rt->port.Flush();
    std::string s = line.transmitted;
    line.transmitted.clear();
    return s;
  }
  void Place(int column, int row) { rt->localScreen.GotoXY(column, row); }
  std::string Row(int row) const { return rt->localScreen.video.RowText(row - 1); }
};

}  // namespace moki::testing
