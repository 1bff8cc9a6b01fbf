#pragma once

// The SIP/RTP stack's C headers, with what they need from C++ and with their
// own warnings kept out of ours.

#pragma GCC system_header

#ifndef HAVE_INTTYPES_H
#define HAVE_INTTYPES_H 1
#endif
#ifndef HAVE_STDBOOL_H
#define HAVE_STDBOOL_H 1
#endif

#include <re.h>
#include <rem.h>
