// A node with a session for the sysop's side: status colours configured,
// the screen's rows read back as text and colour, and time moved on by
// whole BIOS ticks.
#pragma once

#include <string>

#include "fakes/node_fixture.h"

namespace moki::testing {

class SysopFixture : public NodeFixture {
 protected:
  static constexpr uint8_t kStatusColour = 15 + 16 * 1;           // white on blue
  static constexpr uint8_t kWantsChatColour = 12 + 16 * 4 + 128;  // blinking red on red

  // The configuration every case here runs with.
  Bytes SysopConfig() {
    Bytes b = Config();
    b.U8(ConfigRecord::kStatusForeground, 15).U8(ConfigRecord::kStatusBackground, 1);
    b.U8(ConfigRecord::kWantsChatForeground, 12).U8(ConfigRecord::kWantsChatBackground, 4);
    return b;
  }
  // A session started by hand, without the files: hooks installed, the
  // channel bound, the page shown.
  void Start(bool remote = false, uint8_t page = 1) {
    rt->kit.KitInit();
    rt->flags.runtimeStarted = true;
    rt->flags.localMode = !remote;
    ConfigRecord& c = rt->config.configRecord;
    c.SetU8(ConfigRecord::kStatusForeground, 15);
    c.SetU8(ConfigRecord::kStatusBackground, 1);
    c.SetU8(ConfigRecord::kWantsChatForeground, 12);
    c.SetU8(ConfigRecord::kWantsChatBackground, 4);
    c.SetLogFileName(Dir() + "RA*N.LOG");
    rt->config.systemDirectory = Dir();
    if (remote) {
      rt->port.SetComPort(0);
      line.Init(0);
    }
    ExitInfoRecord& r = rt->exitInfo.record;
    r.SetStr(ExitInfoRecord::kUserName, 35, "Ann Caller");
    r.SetStr(ExitInfoRecord::kLocation, 25, "Townsville");
    r.SetU16(ExitInfoRecord::kSecurity, 100);
    r.SetTimeLeft(30);
    r.SetStatusPage(10);
    rt->out.BindChannel();
    rt->sessionClock.ClockStep();
    rt->status.ShowStatusPage(static_cast<uint8_t>(page + 10));
    rt->sysopKeys.InstallSessionHooks();
  }
  std::string RowText(int row) const { return rt->localScreen.video.RowText(row); }
  uint8_t AttrAt(int column, int row) const { return rt->localScreen.video.At(column, row).attr; }
  // Moves the clock on by exactly n ticks (to the start of the tick).
  void AdvanceTicks(uint32_t n) {
    const uint32_t target = (clock.BiosTicks() + n) % kTicksPerDay;
    while (clock.BiosTicks() != target) clock.Advance(clock.MillisecondsToNextTick());
  }
  void TypeScan(uint8_t scan) { console.Type(std::string{'\0', static_cast<char>(scan)}); }
};

}  // namespace moki::testing
