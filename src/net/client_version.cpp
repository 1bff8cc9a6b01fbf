/*
 * Supplies the version text as a literal that callers never free.
 */
#include "net/client_version.h"

namespace app_version {

const char16_t* VersionText() { return u"3.05"; }

}  // namespace app_version
