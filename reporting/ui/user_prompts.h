#pragma once
// The dialogs' interface is the framework's (framework/user_prompts.h), shared by every window
// of the console; the report windows keep reaching it under their own namespace.
#include "framework/user_prompts.h"

namespace orv::reporting {
using framework::DialogPrompts;
using framework::UserPrompts;
}  // namespace orv::reporting
