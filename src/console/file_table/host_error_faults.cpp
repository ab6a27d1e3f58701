#include "console/file_table/host_error_faults.h"

#include <array>
#include <cerrno>

namespace tunlin {
namespace {

// The faults that host errors stand for, in one place for every file call.
// Every open creates a missing file, so ENOENT can only mean a missing
// directory on the path.
struct HostErrorFault {
  HostError error;
  Fault forOutput;
  Fault forByteMode;
};

constexpr std::array<HostErrorFault, 13> kHostErrorFaults{{
    {ENOENT, Fault::pathNotFound, Fault::pathNotFound},
    {EACCES, Fault::pathFileAccessError, Fault::pathFileAccessError},
    {EPERM, Fault::pathFileAccessError, Fault::pathFileAccessError},
    {EISDIR, Fault::pathFileAccessError, Fault::pathFileAccessError},
    {EROFS, Fault::permissionDenied, Fault::permissionDenied},
    {ETXTBSY, Fault::permissionDenied, Fault::permissionDenied},
    {EMFILE, Fault::tooManyFiles, Fault::pathFileAccessError},
    {ENFILE, Fault::tooManyFiles, Fault::pathFileAccessError},
    {ENOSPC, Fault::diskFull, Fault::diskFull},
    {EDQUOT, Fault::diskFull, Fault::diskFull},
    {EFBIG, Fault::diskFull, Fault::diskFull},  // the file size limit (ulimit -f)
    {ENOMEM, Fault::outOfMemory, Fault::outOfMemory},
    {EIO, Fault::deviceIoError, Fault::deviceIoError},
}};

}  // namespace

Fault faultForHostError(HostError error, FileMode mode) {
  for (const HostErrorFault& entry : kHostErrorFaults) {
    if (entry.error == error) return mode == FileMode::output ? entry.forOutput : entry.forByteMode;
  }
  return Fault::deviceIoError;
}

bool refusesAccess(HostError error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

}  // namespace tunlin
