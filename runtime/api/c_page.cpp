// The C calls of the page and the sysop's chat: arguments checked, refused
// where the call could not act, then handed to the runtime's page and chat.
// An end inside (the caller hangs up mid-page or mid-chat) is kept by the
// handle and answers MOKI_ENDED, as every call of the C interface does.
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "runtime/api/c_door.h"
#include "runtime/api/c_guard.h"
#include "runtime/api/door_access.h"
#include "runtime/runtime.h"
#include "support/program_end.h"

namespace {

using moki::c_api::Field;

using moki::DoorAccess;
using moki::ProgramEnd;
using moki::Runtime;

// A call that acts, as the interface's others run: an end already reached
// answers at once, one met inside is kept, any other exception ends the
// door as the runtime's own failure. Refused where a wait cannot be held.
template <typename F>
moki_status Acting(moki_door* d, F&& call) {
  if (d == nullptr) return MOKI_BAD_ARGUMENT;
  if (DoorAccess::EndOf(d->door) != nullptr) return MOKI_ENDED;
  Runtime& rt = DoorAccess::RuntimeOf(d->door);
  if (!rt.flags.runtimeStarted || DoorAccess::InCharSentHook(d->door)) return MOKI_REFUSED;
  return moki::c_api::Guarded(d, [&] { return call(rt); });
}

}  // namespace

moki_status moki_sysop_chat(moki_door* d) {
  return Acting(d, [](Runtime& rt) {
    if (rt.page.Active()) return MOKI_REFUSED;
    return rt.chat.Run() ? MOKI_OK : MOKI_REFUSED;
  });
}

moki_status moki_page_sysop(moki_door* d, const char* reason, uint8_t rings,
                            moki_page_result* result) {
  if (result == nullptr || rings < 1 || rings > moki::SysopPage::kMostRings)
    return MOKI_BAD_ARGUMENT;
  if (result->size != sizeof(moki_page_result)) return MOKI_BAD_SIZE;
  return Acting(d, [&](Runtime& rt) {
    const std::optional<moki::PageAnswer> answer =
        rt.page.Page(reason != nullptr ? reason : "", rings);
    if (!answer) return MOKI_REFUSED;
    moki_page_result out{};
    out.size = sizeof out;
    out.outcome = static_cast<moki_page_outcome>(answer->outcome);
    out.refusal = static_cast<moki_page_refusal>(answer->refusal);
    Field(out.hours_start, answer->hoursStart);
    Field(out.hours_end, answer->hoursEnd);
    *result = out;
    return MOKI_OK;
  });
}
