#pragma once

// The class layer in one include.

#include "afx/ccritical_section.h"
#include "afx/cdialog.h"
#include "afx/crect.h"
#include "afx/cstring.h"
#include "afx/cwinapp.h"
#include "afx/cwnd.h"
#include "afx/dialog_template.h"
#include "afx/message_map.h"
#include "core/clock.h"
#include "core/message.h"
#include "core/sync.h"
#include "core/window.h"
