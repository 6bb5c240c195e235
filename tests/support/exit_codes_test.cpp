// The exit codes of a call that could not start or be handed back are told
// apart from every run-time error the runtime can end with: the DOS error
// number of any system error, and its own fixed ones.
#include "support/exit_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/files.h"
#include "runtime/api/door_access.h"

namespace moki {
namespace {

TEST(ExitCodes, NoRunTimeErrorNumberIsOneOfThem) {
  std::set<int> runTimeErrors = {dos::kInvalidFunction, dos::kFileNotFound,
                                 dos::kPathNotFound,    dos::kTooManyOpenFiles,
                                 dos::kAccessDenied,    dos::kInvalidHandle,
                                 dos::kNotEnoughMemory, dos::kSeekError,
                                 dos::kGeneralFailure,  dos::kSharingViolation,
                                 dos::kLockViolation,   dos::kReadPastEnd,
                                 dos::kDiskWrite,       dos::kFileNotOpen,
                                 kUnhandledException,   255 /* a row below the screen */};
  for (int err = 0; err < 4096; ++err) runTimeErrors.insert(DosErrorFromErrno(err));
  for (int code : exit_code::kAll) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(runTimeErrors.contains(code));
    EXPECT_NE(code, 0);
    EXPECT_STRNE(exit_code::Meaning(code), exit_code::Meaning(0));
  }
  EXPECT_EQ(std::set<int>(std::begin(exit_code::kAll), std::end(exit_code::kAll)).size(),
            std::size(exit_code::kAll));
}

}  // namespace
}  // namespace moki
