// The interface services the engine asks for through the application object's hooks: alerts for
// warnings and errors, the log window's reporters, the alert sound and bringing the application to the
// front. The shell installs them at launch, before the first warning can be shown.
#pragma once

struct SApplicationInterfaceHooks;

namespace ApplicationInterface {

// The hooks of this interface.
SApplicationInterfaceHooks getHooks();
// Installs them in the application object (CMacOSApplication::setInterfaceHooks), and the jobs' question
// tables (JobInterface::installHooks).
void installHooks();

} // namespace ApplicationInterface
