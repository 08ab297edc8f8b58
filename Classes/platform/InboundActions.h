// The game's handlers of the Java side's inbound actions: what each queued action does when the
// bridge's module drains its queue on the GL thread ("LoginResult", "LogoutResult",
// "ExitResult", "ShareSuccess", "FbLoginResult", "FbFeedResult"). The two music actions act on
// the Java thread inside the module and are not in the table.
// Thread safety: the handlers run on the GL thread.
#pragma once

#include "android/platform-mgr/native/NativeModule.h"

NativeModule::ActionTable inboundActionHandlers();
