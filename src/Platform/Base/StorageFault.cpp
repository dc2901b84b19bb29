/*
 * Sorts errno values into the coarser faults by a single switch. No errno leads to `damaged`,
 * `newerVersion` or `wrongKey`; those need knowledge of the file's content.
 */
#include "Platform/Base/StorageFault.h"

#include <cerrno>

namespace morvelt {

StorageFault storageFaultOfErrno(int error) noexcept {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return StorageFault::readOnly;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return StorageFault::diskFull;
    case EIO: return StorageFault::ioError;
    case ENOENT:
    case ENOTDIR: return StorageFault::missing;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return StorageFault::inUse;
    default: return StorageFault::unknown;
  }
}

}  // namespace morvelt
